#pragma once

#include "AValueControl.h"
#include "CircularDrag.h"

class AChoice;
class AKnobStyle;

// The rotary knob: a frame of its style's strip shows the value of one parameter; a second
// parameter may be edited with Shift or the right button. Turned by a linear drag (128 pixels for
// the whole range, 2000 fine) or a circular one (the value turns with the pointer around the
// centre from where it stood at the press: a press never sets a value, CircularDrag); reset by a
// double click, stepped by a click, sprung back to the centre after release, with a value popup
// (hover or press), a highlight outline and a MIDI-learn entry.
//
// Values written are always within 0..1. Every delay (double click, hover, spring) reads
// getTimeMillis. The knob removes its registrations with the GUI facade when it goes.
//
// Thread: the editor's thread only.
class AKnob : public AValueControl
{
public:
    static constexpr long kSpringDuration = 200;

    AKnob(AKnobStyle* style, InstrumentInterface* instrumentInterface, int parameterId, int secondId = -1,
          bool assignable = false);
    ~AKnob() override;

    // ---- the knob's own --------------------------------------------------------------------------
    virtual void setStyle(AKnobStyle* style);
    // Writes v to the id being edited and shows its frame.
    virtual void setValue(float value);
    virtual float getValue();
    // As receptor: values of the bound id move the frame; any value refreshes the popup.
    void setParameter(int id, float value) override;
    virtual void changeParameterId(int id);
    // Reads value and several-values flag from the facade.
    virtual void refresh();
    void showControlPopup() override;

    // ---- AComponent -------------------------------------------------------------------------------
    void paint(CDrawContext* context, int x, int y) override;
    void idle() override;
    bool mouseDragged(int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool onWheel(int x, int y, float distance) override;
    // Two choices (a matrix row's source and destination) whose texts the popup shows as a pair.
    void setRelativeChoices(AChoice* c1, AChoice* c2);
    // The value for the pointer at (x, y) in the knob, by its angle around the centre (not what a
    // drag sets: a circular drag turns the value by the angle the pointer travels).
    float getValueFromPosition(int x, int y, float current);
    // The frame of a value: the integer part of frameCount × value within 0 .. frameCount - 1;
    // NaN and a count below 1 give frame 0.
    static int computeFrame(float value, int frameCount);
    // Whether a press's modifiers switch the drag to the other mode (linear instead of circular,
    // or back). Alt, and Ctrl beside it: Linux window managers take Alt+drag to move the window
    // under the pointer, while no desktop binds Ctrl to a pointer drag.
    static bool switchesDragMode(int buttons);

    // ---- state, for owners and tests -----------------------------------------------------------------
    int getSecondId() const { return secondId; }
    int getEditedId() const { return editedId; }
    int getFrameIndex() const { return frameIndex; }
    bool isSpringing() const { return springActive; }
    bool isCircularDrag() const { return dragMode == kCircular; }
    AKnobStyle* getStyle() const { return style; }

protected:
    static constexpr int kCircular = 0;
    static constexpr int kLinear = 2;

    // Shows the frame of v for the bound id, repainting when it changed.
    void showFrame(float value);
    // A circular drag starts from the edited id's value and the pointer at (x, y) in the knob.
    void beginCircularDrag(int x, int y);

    AKnobStyle* style = nullptr;
    int editedId = -1;
    int secondId = -1;
    int frameIndex = 0;
    int dragMode = kCircular;
    CircularDrag circularDrag;
    double sensitivity = kNormalSensitivity;
    bool springBack = false;
    float springTarget = 0.5f;
    long springDuration = kSpringDuration;
    bool springActive = false;
    long springStartTime = 0;
    float springStartValue = 0.0f;
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    int centerX = 0;
    int centerY = 0;
    bool circularAllowed = true;
    bool midiControllable = false;
    long lastClickTime = 0;
    bool clickedBefore = false;
    AChoice* relativeChoice1 = nullptr;
    AChoice* relativeChoice2 = nullptr;
};
