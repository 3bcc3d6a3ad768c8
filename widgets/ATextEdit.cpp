/*
 * Places a native text edit over the component's area and ties its text to a parameter or, as free
 * text, to a listener. idle attaches the edit once a frame can be found and afterwards keeps it at
 * the component's position. setParameter formats a value into the edit, and valueChanged parses
 * the typed text and writes it to the plug-in; textType decides the format both ways. attach and
 * detach must keep the edit's reference count balanced, as the component holds one reference and
 * the frame another.
 */
#include "ATextEdit.h"

#include "ADisplayStyle.h"
#include "AFrame.h"
#include "CFontDesc.h"
#include "CFrame.h"
#include "CTextEdit.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
GuiInterface* guiOf(InstrumentInterface* facade, int parameter)
{
    // A negative parameter means the edit is bound to none, so there is nothing to register with.
    return facade != nullptr && parameter >= 0 ? facade->getGuiInterface() : nullptr;
}

// The text without the spaces around it, as [begin, end).
void trim(const char* text, const char*& begin, const char*& end)
{
    begin = text;
    end = text + std::strlen(text);
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    // from_chars accepts a minus sign but no plus, so "+5" is passed on as "5".
    if (begin < end && *begin == '+')
        ++begin;
}
} // namespace

ATextEdit::ATextEdit(ADisplayStyle* style, InstrumentInterface* instrumentInterface, int parameter)
    : instrumentInterface(instrumentInterface), parameter(parameter), style(style),
      registrations(guiOf(instrumentInterface, parameter), this)
{
    if (style != nullptr)
    {
        width = style->width;
        height = style->height;
    }
    edit = new CTextEdit(CRect(0, 0, width, height), this, 0, "", style != nullptr ? style->background : nullptr);
    edit->setFont(kNormalFontSmall);
    edit->setFontColor(kWhiteCColor);
    edit->setBackColor(kBlackCColor);
    if (parameter >= 0)
        registrations.add(parameter);
}

ATextEdit::~ATextEdit()
{
    // Unregistered first, so that no parameter value arrives for an edit that is being released.
    registrations.removeAll();
    detach();
    // The frame's reference went with detach; this is the edit's only other one.
    edit->forget();
}

void ATextEdit::attach()
{
    if (host == nullptr)
        host = getFrame();
    if (host == nullptr)
        return;
    if (frame == nullptr)
        frame = host->getFrame();
    host->addVstView(edit);
    // The child test lets attach run repeatedly without adding the edit, or counting a reference,
    // twice.
    if (frame != nullptr && !frame->isChild(edit))
    {
        // The frame holds a reference of its own, dropped when the edit leaves it.
        edit->remember();
        frame->addView(edit);
    }
    edit->setVisible(true);
    place();
}

void ATextEdit::detach()
{
    if (host != nullptr)
        host->removeVstView(edit);
    edit->setVisible(false);
    // An edit without a parent is in no frame, so detach may also run when attach never succeeded.
    // Passing true drops the reference taken in attach.
    if (CView* parent = edit->getParentView())
        static_cast<CViewContainer*>(parent)->removeView(edit, true);
}

void ATextEdit::place()
{
    if (host == nullptr)
        return;
    // The edit is a child of the frame and not of this component's panel, so it needs absolute
    // coordinates.
    const int ax = getAbsolutePosX(true);
    const int ay = getAbsolutePosY(true);
    const CRect where(ax, ay, ax + width, ay + height);
    // idle comes here again and again; an unchanged rectangle is not set anew.
    if (edit->getViewSize() != where)
        edit->setViewSize(where);
}

void ATextEdit::idle()
{
    if (!visible)
        return;
    if (host == nullptr || !edit->isAttached())
        attach();
    else
        place();
    // A focus request waits until the edit is attached and is then cleared, so it takes the focus
    // once.
    if (focusRequested && frame != nullptr && edit->isAttached())
    {
        focusRequested = false;
        frame->setFocusView(edit);
        edit->takeFocus();
    }
}

void ATextEdit::paint(CDrawContext*, int, int)
{
    // The edit draws itself, as one of the frame host's extra views.
}

void ATextEdit::setVisible(bool value)
{
    if (value == visible)
        return;
    AComponent::setVisible(value);
    if (value)
        attach();
    else
        detach();
}

void ATextEdit::setBounds(int px, int py, int w, int h)
{
    AComponent::setBounds(px, py, w, h);
    place();
}

void ATextEdit::setText(const char* text)
{
    edit->setText(text != nullptr ? text : "");
}

const char* ATextEdit::getText() const
{
    return edit->getText();
}

void ATextEdit::looseFocus()
{
    focusRequested = false;
    edit->looseFocus();
}

void ATextEdit::setEditBackColor(CColor colour)
{
    edit->setBackColor(colour);
}

void ATextEdit::setTextType(int type)
{
    textType = type;
    // Shows the current value again in the new format.
    if (parameter >= 0 && instrumentInterface != nullptr)
        setParameter(parameter, instrumentInterface->getParameter(parameter));
}

void ATextEdit::setParameter(int, float value)
{
    // to_chars writes no terminator; the zeroed array and the byte held back from it provide one.
    char text[64] = {};
    if (textType == kInteger)
    {
        // Truncated towards 0; what cannot be an int shows as the nearest one (NaN as 0).
        double v = std::isnan(value) ? 0.0 : std::trunc(static_cast<double>(value));
        // A double holds both int limits exactly, so after this the cast cannot overflow.
        v = std::fmax(std::fmin(v, std::numeric_limits<int>::max()), std::numeric_limits<int>::min());
        std::to_chars(text, text + sizeof text - 1, static_cast<int>(v));
    }
    else if (textType == kReal)
    {
        // Two decimals with a point whatever the locale: 0.5 shows as 0.50.
        const auto r = std::to_chars(text, text + sizeof text - 1, static_cast<double>(value), std::chars_format::fixed, 2);
        if (r.ec != std::errc())
            std::strcpy(text, "0.00");
    }
    else
    {
        // Free text belongs to the user, so a parameter value does not replace it.
        return;
    }
    edit->setText(text);
}

void ATextEdit::valueChanged(CControl*)
{
    if (textType == kFreeText)
    {
        if (listener != nullptr)
            listener->textEditChanged(this);
        return;
    }
    if ((textType != kInteger && textType != kReal) || parameter < 0 || instrumentInterface == nullptr)
        return;
    // Text that cannot be parsed leaves 0 here, and the plug-in's current value is then put back
    // into the edit.
    float value = 0.0f;
    if (textType == kInteger)
    {
        int n = 0;
        if (parseInteger(edit->getText(), n))
            value = static_cast<float>(n);
    }
    else if (!parseReal(edit->getText(), value))
    {
        value = 0.0f;
    }
    if (value != 0.0f)
        instrumentInterface->setParameter(parameter, value);
    else
        setParameter(parameter, instrumentInterface->getParameter(parameter));
}

bool ATextEdit::parseInteger(const char* text, int& out)
{
    if (text == nullptr)
        return false;
    const char* begin = nullptr;
    const char* end = nullptr;
    trim(text, begin, end);
    int v = 0;
    const auto r = std::from_chars(begin, end, v, 10);
    // The whole text must be a number: "12a" stops before the end and is refused, as are empty
    // text and values beyond int. out is then left untouched.
    if (begin == end || r.ec != std::errc() || r.ptr != end)
        return false;
    out = v;
    return true;
}

bool ATextEdit::parseReal(const char* text, float& out)
{
    if (text == nullptr)
        return false;
    const char* begin = nullptr;
    const char* end = nullptr;
    trim(text, begin, end);
    double v = 0.0;
    const auto r = std::from_chars(begin, end, v, std::chars_format::general);
    // from_chars also reads "inf" and "nan", and 1e39 fits a double but not a float; all three are
    // refused before the cast.
    if (begin == end || r.ec != std::errc() || r.ptr != end || !std::isfinite(v) ||
        std::fabs(v) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(v);
    return true;
}
