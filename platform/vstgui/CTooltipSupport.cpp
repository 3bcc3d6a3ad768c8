/*
 * Turns the frame's mouse and idle calls into a small label for the view under the pointer. Moves
 * record the view, the point and the time the rest began; idle compares that time with the clock
 * and builds the label once the delay is over. A restSince of -1 means that no rest is being
 * timed, as after a press, an exit or the removal of the view. At most one label exists, since
 * idle returns early while one is shown and hide deletes it.
 */
#include "CTooltipSupport.h"

#include "CFrame.h"
#include "FramePeer.h"
#include "VSTGUIClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace vstgui_detail;

struct CTooltipSupport::Label : juce::Component
{
    explicit Label(const juce::String& text) : text(text)
    {
        setInterceptsMouseClicks(false, false);
        font = makeFont(kNormalFontSmall, 11, 0);
        // The 8 leaves 4 pixels on each side, which paint takes off again with reduced(4, 0): a
        // text 50.2 wide gives 51 + 8 = 59.
        setSize(static_cast<int>(std::ceil(font.getStringWidthFloat(text))) + 8,
                static_cast<int>(std::ceil(font.getHeight())) + 6);
    }
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(255, 255, 225));
        g.setColour(juce::Colours::black);
        g.drawRect(getLocalBounds());
        g.setFont(font);
        g.drawText(text, getLocalBounds().reduced(4, 0), juce::Justification::centredLeft, false);
    }
    juce::String text;
    juce::Font font;
};

namespace
{
bool isInside(const CView* view, const CView* ancestor)
{
    for (const CView* v = view; v != nullptr; v = v->getParentView())
        if (v == ancestor)
            return true;
    return false;
}

std::string tooltipOf(const CView* view)
{
    long size = 0;
    if (view == nullptr || !view->getAttributeSize(kCViewTooltipAttribute, size) || size <= 0)
        return {};
    std::string text(static_cast<size_t>(size), '\0');
    long got = 0;
    view->getAttribute(kCViewTooltipAttribute, size, text.data(), got);
    // Cuts at the first zero byte, so a stored terminator does not count as text.
    text.resize(std::strlen(text.c_str()));
    return text;
}
} // namespace

CTooltipSupport::CTooltipSupport(CFrame* frame, CBitmap* background, long delay)
    : frame(frame), background(background), delay(std::max(0L, delay))
{
    if (frame)
        frame->setTooltipSupport(this);
}

CTooltipSupport::~CTooltipSupport()
{
    hide();
    if (frame && frame->getTooltipSupport() == this)
        frame->setTooltipSupport(nullptr);
}

void CTooltipSupport::onMouseMoved(CFrame* f, const CPoint& where)
{
    if (f != frame)
        return;
    CView* view = frame->getViewAt(where, true);
    if (view != currentView)
    {
        hide();
        currentView = view;
        restSince = vstguiMillis();
    }
    else if (label == nullptr && where != lastPoint)
    {
        // Resting means not moving: a move restarts the delay until the tip shows.
        restSince = vstguiMillis();
    }
    lastPoint = where;
}

void CTooltipSupport::onMouseDown(CFrame* f, const CPoint&)
{
    if (f != frame)
        return;
    hide();
    // Stops the timing, so a pointer held still after the press brings no tip; the next move to
    // another point starts the delay anew.
    restSince = -1;
}

void CTooltipSupport::onMouseExited(CFrame* f)
{
    if (f != frame)
        return;
    hide();
    currentView = nullptr;
    restSince = -1;
}

void CTooltipSupport::idle(CFrame* f)
{
    if (f != frame || label != nullptr || currentView == nullptr || restSince < 0)
        return;
    if (vstguiMillis() - restSince < delay)
        return;
    const std::string text = tooltipOf(currentView);
    if (text.empty())
        return;
    checkMessageThread("CTooltipSupport::idle");
    auto& peer = frame->peer();
    label = new Label(toJuceString(text.c_str()));
    int x = static_cast<int>(lastPoint.x) + 4;
    int y = static_cast<int>(lastPoint.y) + 20;
    x = std::max(0, std::min(x, peer.getWidth() - label->getWidth()));
    // A label that would pass the bottom edge goes above the pointer: at y 50 in a frame 80 high,
    // a label 20 high would end at 90, so it starts at 26.
    if (y + label->getHeight() > peer.getHeight())
        y = static_cast<int>(lastPoint.y) - label->getHeight() - 4;
    label->setTopLeftPosition(x, std::max(0, y));
    peer.addAndMakeVisible(label);
}

void CTooltipSupport::viewRemoved(CView* view)
{
    // The removed view may be a container around the current one, so the whole parent chain is
    // tested.
    if (currentView && isInside(currentView, view))
    {
        hide();
        currentView = nullptr;
        restSince = -1;
    }
}

void CTooltipSupport::frameGone(CFrame* f)
{
    if (f != frame)
        return;
    hide();
    currentView = nullptr;
    restSince = -1;
    // With this null, the destructor no longer calls into the frame.
    frame = nullptr;
}

const char* CTooltipSupport::shownText() const
{
    return label ? label->text.toRawUTF8() : nullptr;
}

void CTooltipSupport::hide()
{
    if (label == nullptr)
        return;
    if (auto* parent = label->getParentComponent())
        parent->removeChildComponent(label);
    delete label;
    label = nullptr;
}
