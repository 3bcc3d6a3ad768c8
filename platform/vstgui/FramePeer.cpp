#include "FramePeer.h"

#include "VSTGUIClock.h"

#include <algorithm>
#include <cmath>

using namespace vstgui_detail;

namespace vstgui_detail
{
long buttonsOf(const juce::ModifierKeys& mods)
{
    long b = 0;
    if (mods.isLeftButtonDown())
        b |= kLButton;
    if (mods.isMiddleButtonDown())
        b |= kMButton;
    if (mods.isRightButtonDown())
        b |= kRButton;
    if (mods.isShiftDown())
        b |= kShift;
    if (mods.isCtrlDown())
        b |= kControl;
    if (mods.isAltDown())
        b |= kAlt;
    return b;
}

float notchesOf(const juce::MouseWheelDetails& wheel)
{
    // The library reports one click of a Linux wheel as 50/256.
    return wheel.deltaY * 256.0f / 50.0f * (wheel.isReversed ? -1.0f : 1.0f);
}

namespace
{
struct Special
{
    int juceKey;
    unsigned char virt;
};
const Special kSpecials[] = {
    {juce::KeyPress::backspaceKey, VKEY_BACK},    {juce::KeyPress::tabKey, VKEY_TAB},
    {juce::KeyPress::returnKey, VKEY_RETURN},     {juce::KeyPress::escapeKey, VKEY_ESCAPE},
    {juce::KeyPress::spaceKey, VKEY_SPACE},       {juce::KeyPress::endKey, VKEY_END},
    {juce::KeyPress::homeKey, VKEY_HOME},         {juce::KeyPress::leftKey, VKEY_LEFT},
    {juce::KeyPress::upKey, VKEY_UP},             {juce::KeyPress::rightKey, VKEY_RIGHT},
    {juce::KeyPress::downKey, VKEY_DOWN},         {juce::KeyPress::pageUpKey, VKEY_PAGEUP},
    {juce::KeyPress::pageDownKey, VKEY_PAGEDOWN}, {juce::KeyPress::insertKey, VKEY_INSERT},
    {juce::KeyPress::deleteKey, VKEY_DELETE},
};
} // namespace

VstKeyCode keyCodeOf(const juce::KeyPress& key)
{
    VstKeyCode code{};
    const int k = key.getKeyCode();
    for (const auto& s : kSpecials)
        if (k == s.juceKey)
            code.virt = s.virt;
    if (code.virt == 0 || code.virt == VKEY_SPACE)
    {
        juce::juce_wchar c = key.getTextCharacter();
        // With Ctrl held the text character is a control code; the key code names the letter.
        if (c < 32 && k < 128)
            c = static_cast<juce::juce_wchar>(k);
        if (c >= 'A' && c <= 'Z' && !key.getModifiers().isShiftDown())
            c += 'a' - 'A';
        code.character = static_cast<VstInt32>(c);
    }
    const auto mods = key.getModifiers();
    if (mods.isShiftDown())
        code.modifier |= MODIFIER_SHIFT;
    if (mods.isAltDown())
        code.modifier |= MODIFIER_ALTERNATE;
    if (mods.isCtrlDown())
        code.modifier |= MODIFIER_CONTROL;
    return code;
}

juce::KeyPress keyPressOf(const VstKeyCode& code)
{
    int mods = 0;
    VstInt32 c = code.virt == VKEY_SPACE ? ' ' : code.character;
    // A host that passes a key as the text it types gives Ctrl and a letter as the letter's
    // control code (Ctrl+V: 22); the line and tab codes are their own keys.
    if (code.virt == 0 && c >= 1 && c <= 26 && c != '\b' && c != '\t' && c != '\n' && c != '\r')
    {
        mods |= juce::ModifierKeys::ctrlModifier;
        c += 'a' - 1;
    }
    if (code.modifier & MODIFIER_SHIFT)
        mods |= juce::ModifierKeys::shiftModifier;
    if (code.modifier & MODIFIER_ALTERNATE)
        mods |= juce::ModifierKeys::altModifier;
    if (code.modifier & MODIFIER_CONTROL)
        mods |= juce::ModifierKeys::ctrlModifier;
    const juce::ModifierKeys modifiers(mods);
    // The keypad's Enter is Return to a text field.
    const unsigned char virt = code.virt == VKEY_ENTER ? static_cast<unsigned char>(VKEY_RETURN) : code.virt;
    if (virt != 0 && virt != VKEY_SPACE)
    {
        for (const auto& s : kSpecials)
            if (s.virt == virt)
                return juce::KeyPress(s.juceKey, modifiers, 0);
        return {};
    }
    // Hosts on X pass the key's symbol: a Unicode one is the character plus 0x1000000, and the
    // block from 0xfe00 holds the keys that type nothing (keypad, functions, modifiers).
    if (c >= 0x1000000 && c <= 0x110ffff)
        c -= 0x1000000;
    if (c < ' ' || c == 0x7f || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff) || (c >= 0xfe00 && c <= 0xffff))
        return {};
    const bool typed = (mods & (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier)) == 0;
    return juce::KeyPress(static_cast<int>(c), modifiers, typed ? static_cast<juce::juce_wchar>(c) : 0);
}
} // namespace vstgui_detail

CFrame::Peer::Peer(CFrame& owner) : owner(owner)
{
    setOpaque(true);
    // The keyboard is the host's: a text field being edited takes it for itself (updateKeyboard).
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

CFrame::Peer::~Peer()
{
    cancelPopups();
    detach();
}

void CFrame::Peer::resizeBacking(int width, int height)
{
    width = std::max(1, width);
    height = std::max(1, height);
    if (backing.isValid() && backing.getWidth() == width && backing.getHeight() == height)
        return;
    backing = juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    backing.clear(backing.getBounds(), juce::Colours::black);
    setSize(width, height);
}

void CFrame::Peer::showChanged(juce::Rectangle<int> area)
{
    if (painting)
        drawnWhilePainting.add(area);
    else
        repaint(area);
}

bool CFrame::Peer::embed(void* systemWindow)
{
    if (!x11WindowExists(systemWindow))
        return false;
    setVisible(false);
    if (!x11AddToDesktop(*this, systemWindow) || !x11Reparent(*this, systemWindow))
    {
        removeFromDesktop();
        return false;
    }
    setVisible(true);
    embedded = true;
    holdingKeys = false;
    x11SelectKeys(*this, false);
    updateKeyboard();
    return true;
}

void CFrame::Peer::detach()
{
    forgetHeldButtons();
    if (isOnDesktop())
        removeFromDesktop();
    embedded = false;
    holdingKeys = false;
    focusToReturn = 0;
}

void CFrame::Peer::forgetHeldButtons()
{
    auto* peer = getPeer();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    if (peer == nullptr || !source.isDragging())
        return;
    auto* under = source.getComponentUnderMouse();
    if (under != this && !isParentOf(under))
        return;
    const auto released = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    forgettingButtons = true;
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                           peer->globalToLocal(source.getScreenPosition()), released,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
    forgettingButtons = false;
    juce::ModifierKeys::currentModifiers = released;
}

void CFrame::Peer::setTextEditing(bool editing)
{
    textEditing = editing;
    updateKeyboard();
}

bool CFrame::Peer::anyPopupShown() const
{
    for (const auto& weak : popups)
        if (auto popup = weak.lock(); popup && popup->menu != nullptr)
            return true;
    return false;
}

void CFrame::Peer::updateKeyboard()
{
    const bool wanted = embedded && isOnDesktop() && (textEditing || anyPopupShown());
    if (wanted == holdingKeys)
        return;
    holdingKeys = wanted;
    x11SelectKeys(*this, wanted);
    if (wanted)
    {
        focusToReturn = x11TakeInputFocus(*this);
        return;
    }
    const unsigned long previous = focusToReturn;
    focusToReturn = 0;
    x11ReturnInputFocus(*this, previous);
}

void CFrame::Peer::cancelPopups()
{
    bool anyShown = false;
    for (auto& weak : popups)
        if (auto popup = weak.lock())
        {
            anyShown = true;
            if (popup->menu)
                popup->menu->forgetPopup();
        }
    popups.clear();
    pendingChoices.clear();
    if (anyShown)
        juce::PopupMenu::dismissAllActiveMenus();
    updateKeyboard();
}

void CFrame::Peer::deliverPendingChoices()
{
    auto choices = std::move(pendingChoices);
    pendingChoices.clear();
    for (auto& pending : choices)
        if (COptionMenu* menu = pending.popup->menu)
        {
            menu->forgetPopup();
            if (pending.choice.menu != nullptr)
                menu->choose(pending.choice.menu, pending.choice.index);
            else
                menu->dismissed();
        }
}

void CFrame::Peer::paint(juce::Graphics& g)
{
    // The library paints when the window system asks (an area uncovered, the first show), which
    // can come before the frame's idle: what waits for that idle is drawn here first. This paint
    // puts only its own area on screen, though, and a view marked dirty elsewhere (a button
    // switched off by the close of another window, in a window event just before this paint) is
    // then drawn but not shown, and no longer dirty: the next idle would find nothing to do, and
    // the window would keep the old picture. So what was drawn is asked for again: the library
    // shows it at its next pass (a following idle of the frame, or its own paint timer), from the
    // backing image alone.
    painting = true;
    owner.updateBackingImage();
    painting = false;
    g.drawImageAt(backing, 0, 0);
    shownSinceIdle = true;
    const juce::RectangleList<int> drawn = std::move(drawnWhilePainting);
    drawnWhilePainting.clear();
    for (const auto& area : drawn)
        repaint(area);
}

void CFrame::Peer::mouseDown(const juce::MouseEvent& e)
{
    CPoint where(e.x, e.y);
    owner.onMouseDown(where, buttonsOf(e.mods));
    // The library gave this window the server's focus for the press: unless the press opened a
    // text field or a list, it goes back to the host's window, so that the host's keys (Space for
    // its transport) keep working after a click in the editor.
    if (embedded && !holdingKeys && isOnDesktop())
        x11ReturnInputFocus(*this, x11HostWindowOf(*this));
}

void CFrame::Peer::mouseDrag(const juce::MouseEvent& e)
{
    if (forgettingButtons)
        return;
    CPoint where(e.x, e.y);
    owner.onMouseMoved(where, buttonsOf(e.mods));
}

void CFrame::Peer::mouseUp(const juce::MouseEvent& e)
{
    // The frame is closing and already ended the drag that the release belonged to.
    if (forgettingButtons)
        return;
    CPoint where(e.x, e.y);
    owner.onMouseUp(where, buttonsOf(e.mods));
}

void CFrame::Peer::mouseMove(const juce::MouseEvent& e)
{
    if (forgettingButtons)
        return;
    CPoint where(e.x, e.y);
    owner.onMouseMoved(where, buttonsOf(e.mods));
}

void CFrame::Peer::mouseExit(const juce::MouseEvent& e)
{
    if (forgettingButtons)
        return;
    CPoint where(e.x, e.y);
    owner.onMouseExited(where, buttonsOf(e.mods));
}

void CFrame::Peer::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float notches = notchesOf(wheel);
    if (notches == 0.0f)
        return;
    owner.onWheel(CPoint(e.x, e.y), notches, buttonsOf(e.mods));
}

bool CFrame::Peer::keyPressed(const juce::KeyPress& key)
{
    // A key the field being edited left: the host's key calls reach the field through the frame,
    // and this one was the field's already.
    if (textEditing)
        return false;
    VstKeyCode code = keyCodeOf(key);
    return owner.editorKeyDown(code);
}
