#pragma once

class AComponent;
class AWindow;
class InstrumentInterface;

// What a knob's or a slider's value popup shares: the hover delay that shows it (the pointer held
// still over the control for more than a second, seen through the frame host's idle), and its
// place beside the control on the panel that holds the control: right of and below it, or left of
// it past a given absolute x and above it past a given absolute y. The popup itself belongs to the
// control.
//
// Every delay reads getTimeMillis. Thread: the editor's thread only.
class AHoverPopup
{
public:
    static constexpr long kHoverDelay = 1000;

    // A pointer move over the control: starts the delay when none runs and the facade shows hover
    // popups.
    void pointerMoved(InstrumentInterface* facade);
    // At idle: true once, when the delay has run out (the delay then stops).
    bool due();
    // A press or an exit: the delay stops.
    void cancel()
    {
        pending = false;
        start = 0;
    }
    bool isPending() const { return pending; }

    // The popup is the window the panel shows now.
    static bool isShown(AWindow* popup);
    // Places the popup beside the control and shows it on the control's panel; nothing when the
    // control is in no panel or the popup is shown already.
    static void showBeside(AComponent* control, AWindow* popup, int maxX, int maxY);
    // Hides the popup wherever it is shown, the control still in the tree or not.
    static void hide(AComponent* control, AWindow* popup);
    // For the control's destructor: a popup still shown would stay with the panel after it went.
    static void forget(AWindow* popup);

private:
    long start = 0;
    bool pending = false;
};
