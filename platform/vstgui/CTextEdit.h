#pragma once

#include "CParamDisplay.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A text field. Shown, it draws like a parameter display (its text over its background). A left
// press (or takeFocus, or the frame making it the focus view) starts editing: a JUCE text editor
// with the field's font and colours opens over it inside the frame (so it is in a headless render
// too). Return, or the focus moving elsewhere (a click outside, looseFocus), ends editing: the
// typed text becomes the field's text and the listener is told valueChanged. Escape ends editing
// and keeps the old text without telling the listener.
//
// Keyboard: in a host's window the host holds the server's input focus. While the field edits, the
// frame's window takes it and its keys (and gives them back to the host's window when the edit
// ends). A host that sends its keys through the editor instead reaches the field the same way:
// onKeyDown and onKeyUp answer 1 for the keys the field takes while it edits, -1 (not used) for
// every other key, so that the host keeps those for its own shortcuts. Either way the field takes
// Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V (and Shift+Insert) with the X clipboard, as a desktop's own
// fields do, also from a host that sends its modifier keys as keys of their own; a paste keeps its
// first line and stops at the field's length.
class CTextEdit : public CParamDisplay
{
public:
    static constexpr long kMaxTextLength = 255;

    CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* text = nullptr,
              CBitmap* background = nullptr, const long style = 0);
    ~CTextEdit() override;

    // Keeps at most kMaxTextLength bytes; while editing, the editor shows the new text too.
    virtual void setText(const char* text);
    // Copies the text into `text`, at most capacity bytes with the terminator.
    virtual void getText(char* text, long capacity = kMaxTextLength + 1) const;
    const char* getText() const { return text.c_str(); }
    // While editing, what is typed or pasted stops at `characters` characters, a leading
    // `uncounted` (a mark the field shows before its value) left out of the count; 0: no limit
    // of its own. Taken at the next edit.
    void setMaxLength(long characters, const char* uncounted = nullptr);
    long getMaxLength() const { return maxLength; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    long onKeyUp(VstKeyCode& keyCode) override;
    void takeFocus() override;
    void looseFocus() override;
    bool wantsFocus() const override { return true; }
    bool removed(CView* parent) override;
    void setViewSize(const CRect& rect, bool invalid = true) override;
    void setVisible(bool state) override;
    bool isEditing() const;

    struct Editor;
    Editor* editor() const { return active.get(); }

private:
    friend struct Editor;
    // Ends editing; keep decides whether the typed text is taken.
    void endEditing(bool keep);

    std::string text;
    long maxLength = 0;
    std::string uncountedPrefix;
    std::unique_ptr<Editor> active;
    // Keys whose press the field took (character, virtual code): their release is the field's too,
    // also when the press ended the edit.
    std::vector<std::pair<VstInt32, unsigned char>> keysTaken;
    // Modifier keys the host sent as keys of their own and has not released (MODIFIER_ bits).
    unsigned char hostModifiers = 0;
};
