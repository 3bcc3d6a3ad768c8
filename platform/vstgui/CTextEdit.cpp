#include "CTextEdit.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "FramePeer.h"
#include "OneLineInput.h"
#include "VSTGUIJuce.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace vstgui_detail;

namespace
{
// The modifier bit of a modifier key a host sends as a key of its own, or 0.
unsigned char modifierOfKey(unsigned char virt)
{
    switch (virt)
    {
        case VKEY_SHIFT: return MODIFIER_SHIFT;
        case VKEY_CONTROL: return MODIFIER_CONTROL;
        case VKEY_ALT: return MODIFIER_ALTERNATE;
        default: return 0;
    }
}
}  // namespace

struct CTextEdit::Editor : juce::TextEditor::Listener
{
    explicit Editor(CTextEdit& owner) : owner(owner) {}
    ~Editor() override
    {
        if (auto* parent = field.getParentComponent())
            parent->removeChildComponent(&field);
    }

    void textEditorReturnKeyPressed(juce::TextEditor&) override { owner.endEditing(true); }
    void textEditorEscapeKeyPressed(juce::TextEditor&) override { owner.endEditing(false); }
    // The library tells a focus loss with a posted message: by the time it comes the field may
    // have the focus again (the window's own focus event passed through), and only a loss that
    // still holds ends the edit.
    void textEditorFocusLost(juce::TextEditor&) override
    {
        if (!field.hasKeyboardFocus(true))
            owner.endEditing(true);
    }

    CTextEdit& owner;
    juce::TextEditor field;
};

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* initial,
                     CBitmap* background, const long style)
    : CParamDisplay(size, background, style)
{
    setListener(listener);
    setTag(tag);
    setText(initial);
}

CTextEdit::~CTextEdit()
{
    active.reset();
}

void CTextEdit::setText(const char* newText)
{
    text = newText ? newText : "";
    if (text.size() > static_cast<size_t>(kMaxTextLength))
        text.resize(static_cast<size_t>(kMaxTextLength));
    if (active)
        active->field.setText(toJuceString(text.c_str()), false);
    setDirty(true);
}

void CTextEdit::setMaxLength(long characters, const char* uncounted)
{
    maxLength = std::clamp(characters, 0L, kMaxTextLength);
    uncountedPrefix = uncounted != nullptr ? uncounted : "";
}

void CTextEdit::getText(char* out, long capacity) const
{
    if (out == nullptr || capacity <= 0)
        return;
    const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

void CTextEdit::draw(CDrawContext* context)
{
    // While editing, the editor over the field shows the text.
    drawText(context, active ? nullptr : text.c_str(), background);
    setDirty(false);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint&, const long& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    if (frame)
        frame->setFocusView(this);
    else
        takeFocus();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

long CTextEdit::onKeyDown(VstKeyCode& keyCode)
{
    if (!active)
        return -1;
    // A host that hands its keys over key by key (Ardour) sends Ctrl as a key of its own and the
    // V after it with no modifier bits: held here, Ctrl+V is a paste, not a "v". The host keeps
    // the modifier key for itself too.
    if (const unsigned char held = modifierOfKey(keyCode.virt))
    {
        hostModifiers |= held;
        return -1;
    }
    VstKeyCode withHeld = keyCode;
    withHeld.modifier |= hostModifiers;
    const juce::KeyPress key = keyPressOf(withHeld);
    // The field may end the edit for Return or Escape; it does so from a posted message.
    if (!key.isValid() || !active->field.keyPressed(key))
        return -1;
    if (keysTaken.size() < 16)
        keysTaken.emplace_back(keyCode.character, keyCode.virt);
    return 1;
}

long CTextEdit::onKeyUp(VstKeyCode& keyCode)
{
    if (const unsigned char held = modifierOfKey(keyCode.virt))
    {
        hostModifiers &= static_cast<unsigned char>(~held);
        return -1;
    }
    const auto taken = std::find(keysTaken.begin(), keysTaken.end(), std::make_pair(keyCode.character, keyCode.virt));
    if (taken == keysTaken.end())
        return -1;
    keysTaken.erase(taken);
    return 1;
}

bool CTextEdit::isEditing() const
{
    return active != nullptr;
}

void CTextEdit::takeFocus()
{
    if (active || frame == nullptr || !isVisible())
        return;
    checkMessageThread("CTextEdit::takeFocus");
    active = std::make_unique<Editor>(*this);
    hostModifiers = 0;
    auto& field = active->field;
    field.setFont(makeFont(font, 0, -1));
    field.setColour(juce::TextEditor::textColourId, toJuce(fontColor));
    const bool clear = textTransparent || transparent || backColor == kTransparentCColor;
    field.setColour(juce::TextEditor::backgroundColourId,
                    clear ? juce::Colours::transparentBlack : toJuce(backColor));
    field.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour(juce::TextEditor::focusedOutlineColourId, toJuce(fontColor).withAlpha(0.6f));
    field.setColour(juce::TextEditor::highlightColourId, toJuce(fontColor).withAlpha(0.3f));
    field.setColour(juce::CaretComponent::caretColourId, toJuce(fontColor));
    field.setIndents(2, 0);
    field.setBorder(juce::BorderSize<int>(1));
    field.setJustification(horiAlign == kLeftText    ? juce::Justification::centredLeft
                           : horiAlign == kRightText ? juce::Justification::centredRight
                                                     : juce::Justification::centred);
    field.setText(toJuceString(text.c_str()), false);
    field.setInputFilter(new OneLineInput(static_cast<int>(maxLength), toJuceString(uncountedPrefix.c_str())), true);
    field.addListener(active.get());
    CPoint topLeft = size.getTopLeft();
    localToFrame(topLeft);
    field.setBounds(static_cast<int>(topLeft.x), static_cast<int>(topLeft.y), static_cast<int>(size.width()),
                    static_cast<int>(size.height()));
    auto& peer = frame->peer();
    peer.addAndMakeVisible(field);
    field.selectAll();
    // Inside a host's window the host holds the server's focus; the keys reach the field only
    // once the frame's own window has it, for as long as the field edits.
    peer.setTextEditing(true);
    if (peer.isOnDesktop())
        field.grabKeyboardFocus();
    if (frame->getFocusView() != this)
        frame->setFocusView(this);
    setDirty(true);
}

void CTextEdit::looseFocus()
{
    endEditing(true);
}

void CTextEdit::endEditing(bool keep)
{
    if (!active)
        return;
    checkMessageThread("CTextEdit::endEditing");
    // Taken out first: what follows (the focus change, the listener) finds no editor.
    std::unique_ptr<Editor> ending = std::move(active);
    hostModifiers = 0;
    ending->field.removeListener(ending.get());
    const juce::String typed = ending->field.getText();
    if (frame && frame->getFocusView() == this)
        frame->setFocusView(nullptr);
    // The library may be inside one of the editor's own calls: it checks for deletion itself.
    ending.reset();
    // The keys and the server's focus go back to the host's window.
    if (frame)
        frame->peer().setTextEditing(false);
    setDirty(true);
    if (keep)
    {
        setText(typed.toRawUTF8());
        valueChanged();
    }
}

bool CTextEdit::removed(CView* parent)
{
    endEditing(false);
    return CParamDisplay::removed(parent);
}

void CTextEdit::setViewSize(const CRect& rect, bool invalidate)
{
    CParamDisplay::setViewSize(rect, invalidate);
    if (active && frame)
    {
        CPoint topLeft = size.getTopLeft();
        localToFrame(topLeft);
        active->field.setBounds(static_cast<int>(topLeft.x), static_cast<int>(topLeft.y),
                                static_cast<int>(size.width()), static_cast<int>(size.height()));
    }
}

void CTextEdit::setVisible(bool state)
{
    if (!state)
        endEditing(true);
    CParamDisplay::setVisible(state);
}

juce::TextEditor* vstgui_juce::textEditorOf(CTextEdit& edit)
{
    return edit.editor() ? &edit.editor()->field : nullptr;
}
