#pragma once

#include "AAssignableComponent.h"
#include "AHoverPopup.h"
#include "AParameterReceptor.h"
#include "LinearDrag.h"
#include "ParameterRegistrations.h"

#include <string>

class AChoice;
class AControlPopup;
class AKnobStyle;
class InstrumentInterface;

// The rotary knob: a frame of its style's strip shows the value of one parameter; a second
// parameter may be edited with Shift or the right button. Turned by a linear drag (128 pixels for
// the whole range, 2000 fine) or a circular one (the value follows the pointer's angle around the
// centre, never jumping across the gap at the bottom unless the style is stepped); reset by a
// double click, stepped by a click, sprung back to the centre after release, with a value popup
// (hover or press), a highlight outline and a MIDI-learn entry.
//
// Values written are always within 0..1. Every delay (double click, hover, spring) reads
// getTimeMillis. The knob removes its registrations with the GUI facade when it goes.
//
// Thread: the editor's thread only.
class AKnob : public AAssignableComponent, public AParameterReceptor
{
public:
    static constexpr float kNormalSensitivity = 128.0f;
    static constexpr float kFineSensitivity = 2000.0f;
    static constexpr float kWheelStep = 0.0625f;
    static constexpr long kHoverDelay = AHoverPopup::kHoverDelay;
    static constexpr long kSpringDuration = 200;
    // The popup goes left of a knob whose absolute x is past this, above one past kPopupMaxY.
    static constexpr int kPopupMaxX = 500;
    static constexpr int kPopupMaxY = 400;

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
    // Levels 0 to 3 outline the knob red, yellow, green or blue; others draw no outline.
    void setHighlight(float level) override;
    virtual void changeParameterId(int id);
    // Reads value and several-values flag from the facade.
    virtual void refresh();
    virtual void showControlPopup();
    virtual void hideControlPopup();

    // ---- AComponent -------------------------------------------------------------------------------
    void paint(CDrawContext* context, int x, int y) override;
    void idle() override;
    bool mouseMoved(int x, int y) override;
    bool mouseDragged(int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool mouseExited() override;
    bool onWheel(int x, int y, float distance) override;

    void setName(const char* text) { name = text != nullptr ? text : ""; }
    const char* getName() const { return name.c_str(); }
    // Two choices (a matrix row's source and destination) whose texts the popup shows as a pair.
    void setRelativeChoices(AChoice* c1, AChoice* c2);
    // The value for the pointer at (x, y) in the knob, by its angle around the centre.
    float getValueFromPosition(int x, int y, float current);
    // The frame of a value: the integer part of frameCount × value within 0 .. frameCount - 1;
    // NaN and a count below 1 give frame 0.
    static int computeFrame(float value, int frameCount);
    // Whether a press's modifiers switch the drag to the other mode (linear instead of circular,
    // or back). Alt, and Ctrl beside it: Linux window managers take Alt+drag to move the window
    // under the pointer, while no desktop binds Ctrl to a pointer drag.
    static bool switchesDragMode(int buttons);

    // ---- state, for owners and tests -----------------------------------------------------------------
    int getParameterId() const { return parameterId; }
    int getSecondId() const { return secondId; }
    int getEditedId() const { return editedId; }
    int getFrameIndex() const { return frameIndex; }
    int getHighlight() const { return highlight; }
    bool isMixed() const { return mixed; }
    bool isDragging() const { return dragging; }
    bool isSpringing() const { return springActive; }
    bool isCircularDrag() const { return dragMode == kCircular; }
    AControlPopup* getPopup() const { return popup; }
    AKnobStyle* getStyle() const { return style; }

protected:
    static constexpr int kCircular = 0;
    static constexpr int kLinear = 2;

    // Shows the frame of v for the bound id, repainting when it changed.
    void showFrame(float value);
    bool isPopupShown() const;

    AKnobStyle* style = nullptr;
    InstrumentInterface* instrumentInterface = nullptr;
    ParameterRegistrations registrations;
    int parameterId = -1;
    int editedId = -1;
    int secondId = -1;
    int frameIndex = 0;
    LinearDrag drag;
    bool dragging = false;
    int dragMode = kCircular;
    double sensitivity = kNormalSensitivity;
    float normalSensitivity = kNormalSensitivity;
    float fineSensitivity = kFineSensitivity;
    bool springBack = false;
    float springTarget = 0.5f;
    long springDuration = kSpringDuration;
    bool springActive = false;
    long springStartTime = 0;
    float springStartValue = 0.0f;
    AControlPopup* popup = nullptr;
    std::string name = "Unnamed knob";
    int highlight = -1;
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    int centerX = 0;
    int centerY = 0;
    bool circularAllowed = true;
    bool midiControllable = false;
    bool mixed = false;
    long lastClickTime = 0;
    bool clickedBefore = false;
    AHoverPopup hover;
    AChoice* relativeChoice1 = nullptr;
    AChoice* relativeChoice2 = nullptr;
};
