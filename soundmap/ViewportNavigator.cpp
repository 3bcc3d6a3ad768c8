/*
 * Draws a scaled-down picture of a viewport's content with a frame over the visible part, and
 * scrolls the viewport when that frame is dragged. Scrolls and content changes arrive through the
 * listening viewport, size changes through the component listener; both end in m_area, the visible
 * part as fractions of the content, which painting, hit tests and dragging share. A drag writes
 * only to the viewport, and the frame moves when the viewport reports back. Repainting the
 * thumbnail is the costly step, so scrolling skips it and a resize of the navigator delays it by a
 * one-shot timer.
 */
#include "ViewportNavigator.h"

#include "CPresetCacheEntry.h"

#include <algorithm>

// Also runs for a scroll the navigator itself caused by setViewPosition, which closes the loop of
// a drag.
void ListeningViewport::visibleAreaChanged(const juce::Rectangle<int>& area)
{
    m_listeners.call([&](ViewportListener& l) { l.visibleAreaChanged(area); });
}

void ListeningViewport::viewedComponentChanged(juce::Component* component)
{
    m_listeners.call([&](ViewportListener& l) { l.viewedComponentChanged(component); });
}

ViewportNavigator::ViewportNavigator(juce::Viewport* viewport)
{
    // Opaque means paint must cover the whole area: the thumbnail is stretched over it, or black
    // fills it.
    setOpaque(true);
    setWantsKeyboardFocus(false);
    setViewedViewport(viewport);
}

ViewportNavigator::~ViewportNavigator()
{
    stopTimer();
    detach();
}

// Harmless when nothing is attached, but an attached viewport must still exist here, since it is
// dereferenced to unregister.
void ViewportNavigator::detach()
{
    if (m_viewport != nullptr)
    {
        m_viewport->removeComponentListener(this);
        if (auto* listening = dynamic_cast<ListeningViewport*>(m_viewport))
            listening->removeViewportListener(this);
    }
    if (m_content != nullptr)
        m_content->removeComponentListener(this);
    m_viewport = nullptr;
    m_content = nullptr;
}

void ViewportNavigator::setViewedViewport(juce::Viewport* viewport)
{
    detach();
    if (viewport != nullptr)
    {
        m_viewport = viewport;
        m_content = viewport->getViewedComponent();
        if (m_content != nullptr)
            m_content->addComponentListener(this);
        // A plain juce::Viewport is accepted too, but it sends no scroll reports, so the frame
        // then follows size changes only.
        if (auto* listening = dynamic_cast<ListeningViewport*>(viewport))
            listening->addViewportListener(this);
        viewport->addComponentListener(this);
    }
    // Called for its timer: the first picture of the new content comes after the delay.
    resized();
}

bool ViewportNavigator::isPointInsideCurrentViewArea(float x, float y) const
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    return w * m_area.getX() <= x && x <= w * (m_area.getX() + m_area.getWidth()) && h * m_area.getY() <= y &&
           y <= h * (m_area.getY() + m_area.getHeight());
}

void ViewportNavigator::updateViewPosition()
{
    if (m_viewport == nullptr)
        return;
    const auto* content = m_viewport->getViewedComponent();
    // An empty content has no proportions: the frame stays as it was.
    if (content == nullptr || content->getWidth() <= 0 || content->getHeight() <= 0)
        return;
    const auto view = m_viewport->getViewArea().toFloat();
    const float cw = static_cast<float>(content->getWidth());
    const float ch = static_cast<float>(content->getHeight());
    // A view at x 500, 1000 wide, over content 2000 wide gives 0.25 and 0.5.
    m_area = {view.getX() / cw, view.getY() / ch, view.getWidth() / cw, view.getHeight() / ch};
}

void ViewportNavigator::updateSnapshot()
{
    if (m_viewport == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;
    auto* content = m_viewport->getViewedComponent();
    if (content == nullptr || content->getWidth() <= 0 || content->getHeight() <= 0)
        return;
    // The content's own painting, its children (the markers) left out, drawn straight at the
    // navigator's size: a zoomed map is never copied whole.
    juce::Image thumbnail(juce::Image::RGB, getWidth(), getHeight(), true);
    juce::Graphics g(thumbnail);
    g.addTransform(juce::AffineTransform::scale(static_cast<float>(getWidth()) / static_cast<float>(content->getWidth()),
                                                static_cast<float>(getHeight()) / static_cast<float>(content->getHeight())));
    content->paint(g);
    // Replaced only once fully drawn; the early returns above keep the previous picture.
    m_thumbnail = thumbnail;
}

void ViewportNavigator::paint(juce::Graphics& g)
{
    if (m_thumbnail.getWidth() > 0)
        g.drawImage(m_thumbnail, getLocalBounds().toFloat());
    else
        g.fillAll(juce::Colours::black);
    if (m_viewport != nullptr)
    {
        const float w = static_cast<float>(getWidth());
        const float h = static_cast<float>(getHeight());
        g.setColour(juce::Colours::red.withAlpha(0.55f));
        g.drawRect(juce::Rectangle<float>(w * m_area.getX(), h * m_area.getY(), w * m_area.getWidth(),
                                          h * m_area.getHeight()),
                   2.0f);
    }
}

void ViewportNavigator::resized()
{
    // Restarting a running timer resets its countdown, so a burst of resizes costs one snapshot;
    // until then paint stretches the old one.
    startTimer(kRefreshMs);
}

void ViewportNavigator::timerCallback()
{
    // Stopped first, as a juce::Timer would otherwise repeat.
    stopTimer();
    updateSnapshot();
    updateViewPosition();
    repaint();
}

void ViewportNavigator::visibleAreaChanged(const juce::Rectangle<int>&)
{
    updateViewPosition();
    repaint();
}

void ViewportNavigator::viewedComponentChanged(juce::Component* newComponent)
{
    // Follow the new content's size changes, not the old one's.
    if (m_content != nullptr)
        m_content->removeComponentListener(this);
    m_content = newComponent;
    if (m_content != nullptr)
        m_content->addComponentListener(this);
    resized();
}

void ViewportNavigator::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    // A viewport scrolls by moving its content, so pure moves are dropped here; otherwise each
    // scroll step would redraw the thumbnail.
    if (!wasResized || m_viewport == nullptr)
        return;
    if (&component == m_viewport)
    {
        updateViewPosition();
        repaint();
    }
    else if (&component == m_viewport->getViewedComponent())
    {
        updateSnapshot();
        updateViewPosition();
        repaint();
    }
}

// The library's own dragging hand is decoded from a picture whose decoder reads outside its
// table on this platform; the system's hand says the same.
static constexpr auto kHandCursor = juce::MouseCursor::PointingHandCursor;

void ViewportNavigator::updateCursor(juce::Point<float> p)
{
    setMouseCursor(m_viewport != nullptr && isPointInsideCurrentViewArea(p.x, p.y) ? kHandCursor
                                                                                   : juce::MouseCursor::NormalCursor);
}

void ViewportNavigator::mouseDown(const juce::MouseEvent& e)
{
    if (m_viewport == nullptr || !e.mods.isLeftButtonDown())
        return;
    if (isPointInsideCurrentViewArea(e.position.x, e.position.y))
    {
        // Any x from 0 up marks a drag in progress for isDragging; a press outside the frame
        // leaves -1, and mouseDrag then does nothing.
        m_dragStart = {m_area.getX(), m_area.getY()};
        setMouseCursor(kHandCursor);
    }
}

void ViewportNavigator::mouseDrag(const juce::MouseEvent& e)
{
    if (!isDragging() || m_viewport == nullptr || !e.mods.isLeftButtonDown())
        return;
    const auto* content = m_viewport->getViewedComponent();
    if (content == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto offset = e.getOffsetFromDragStart().toFloat();
    // The offset counts from the press, so it is added to the stored start, not to m_area, which
    // moves during the drag. With navigator width 200, start 0.25, frame width 0.5 and 100 pixels
    // of drag, 0.75 is capped at 0.5; content 1000 wide scrolls to 500.
    const float nx = std::max(0.0f, std::min(m_dragStart.x + offset.x / static_cast<float>(getWidth()),
                                             1.0f - m_area.getWidth()));
    const float ny = std::max(0.0f, std::min(m_dragStart.y + offset.y / static_cast<float>(getHeight()),
                                             1.0f - m_area.getHeight()));
    m_viewport->setViewPosition(static_cast<int>(nx * static_cast<float>(content->getWidth())),
                                static_cast<int>(ny * static_cast<float>(content->getHeight())));
}

void ViewportNavigator::mouseUp(const juce::MouseEvent& e)
{
    m_dragStart = {-1.0f, -1.0f};
    updateCursor(e.position);
}

void ViewportNavigator::mouseMove(const juce::MouseEvent& e)
{
    updateCursor(e.position);
}

CMapNavigator::CMapNavigator(juce::Viewport* viewport) : ViewportNavigator(viewport)
{
    m_marker = std::make_unique<PresetMapButton>(nullptr, 0);
    m_marker->setSize(kMarkerSize, kMarkerSize);
    m_marker->setToggleState(true, juce::dontSendNotification);
    // Clicks pass through the marker, so a drag can begin on top of it.
    m_marker->setInterceptsMouseClicks(false, false);
    // Adds the marker without showing it; it stays hidden until highlightPreset gets an entry.
    addChildComponent(*m_marker);
}

CMapNavigator::~CMapNavigator()
{
    removeChildComponent(m_marker.get());
}

void CMapNavigator::highlightPreset(const CPresetCacheEntry* entry)
{
    m_marker->setVisible(entry != nullptr);
    if (entry == nullptr)
        return;
    m_marker->setType(entry->instType);
    m_marker->repaint();
    // Places the marker's top-left corner, using the navigator's size at this call: x 512 at width
    // 256 gives 128.
    m_marker->setTopLeftPosition(static_cast<int>(static_cast<float>(getWidth()) * entry->x / 1024.0f),
                                 static_cast<int>(static_cast<float>(getHeight()) * entry->y / 1024.0f));
}
