#pragma once

#include "AButton.h"
#include "AKeyboard.h"
#include "AWindow.h"

class ACloseButton;

// Told of the range clicks made on the keyboard window: the octave (0 for the leftmost), the white
// key within it (0 = C … 6 = B) and a black flag (1 = the black key right of that white key).
class AKeyboardWindowListener
{
public:
    virtual ~AKeyboardWindowListener() = default;
    virtual void noteMinClicked(int octave, int whiteKey, int black) = 0;
    virtual void noteMaxClicked(int octave, int whiteKey, int black) = 0;
};

// The "Keyboard range Setup" window: a titled grey box holding a range keyboard, its octaves
// labelled C0 to C7 beneath it, and a close box. Clicks on the keyboard go unchanged to the
// listener, which decides what the range becomes (setMinRange/setMaxRange show it); the close box
// hides the window shown on the panel. The window owns its keyboard and close box.
//
// Thread: the editor's thread only.
class AKeyboardWindow : public AWindow, public AButtonListener, public AKleoKeyboardListener
{
public:
    static constexpr int kKeyboardX = 4;
    static constexpr int kKeyboardY = 16;
    static constexpr int kWidth = AKleoKeyboard::kWidth + 8;
    static constexpr int kHeight = AKleoKeyboard::kHeight + 28;

    explicit AKeyboardWindow(AKeyboardWindowListener* listener);
    ~AKeyboardWindow() override;
    AKeyboardWindow(const AKeyboardWindow&) = delete;
    AKeyboardWindow& operator=(const AKeyboardWindow&) = delete;

    void paint(CDrawContext* context, int x, int y) override;

    // ---- AButtonListener (the close box) ---------------------------------------------------------
    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton* button) override;
    // ---- AKleoKeyboardListener ----------------------------------------------------------------------
    void noteMinClicked(int octave, int whiteKey, int black) override;
    void noteMaxClicked(int octave, int whiteKey, int black) override;

    void setMinRange(int octave, int whiteKey, int black);
    void setMaxRange(int octave, int whiteKey, int black);
    void setListener(AKeyboardWindowListener* l) { listener = l; }

    AKleoKeyboard* getRangeKeyboard() const { return keyboard; }
    ACloseButton* getCloseButton() const { return closeButton; }

private:
    AKleoKeyboard* keyboard = nullptr;
    ACloseButton* closeButton = nullptr;
    AKeyboardWindowListener* listener = nullptr;
};
