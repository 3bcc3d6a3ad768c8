#pragma once

#include "AAssignableComponent.h"
#include "AParameterReceptor.h"
#include "ParameterRegistrations.h"

class ASwitchStyle;
class InstrumentInterface;

// An n-position switch: a frame of its style's strip shows the position of one parameter's value,
// read from the plug-in whenever it paints (the switch keeps no value of its own). A click
// advances one position (wrapping) or, in the style's click mode 1, picks the value by the click's
// height; a disabled switch shows the strip's extra frame when it has one. Clicks bracket nothing
// with edit gestures. The switch removes its registration with the GUI facade when it goes.
//
// Thread: the editor's thread only.
class ASwitch : public AAssignableComponent, public AParameterReceptor
{
public:
    ASwitch(ASwitchStyle* style, InstrumentInterface* instrumentInterface, int parameterId, bool assignable);
    ~ASwitch() override;

    // ---- AParameterReceptor and the switch's own ---------------------------------------------------
    // Any value of the bound id repaints.
    void setParameter(int id, float value) override;
    void setHighlight(float) override {}
    virtual void refresh();

    // ---- AComponent -------------------------------------------------------------------------------
    void paint(CDrawContext* context, int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;

    float getValue();
    // Writes the value to the plug-in and repaints.
    void setValue(float value);
    void setStyle(ASwitchStyle* style);
    ASwitchStyle* getStyle() const { return style; }
    // Binds the switch to another parameter (moving its registration) and shows its value.
    void setParameterIndex(int id);
    int getParameterIndex() const { return parameterId; }

    // The strip frame a value shows: the integer part of positions × value within 0 .. positions − 1
    // (NaN and fewer than one position give 0), counted from the end for a reversed style.
    static int positionFrame(float value, int positions, bool reversed);
    // The frame the switch draws now, as paint picks it.
    int getDrawnFrame();

protected:
    // Draws frame `frame` of the strip (and the style's shadow strip at half strength) at (x, y).
    void paintFrame(CDrawContext* context, int x, int y, int frame);
    bool learnPress();

    ASwitchStyle* style = nullptr;
    InstrumentInterface* instrumentInterface = nullptr;
    ParameterRegistrations registrations;
    int parameterId = -1;
};

// A momentary switch: pressed it writes 1 and shows frame 0, released it writes 0 and shows frame
// 1 (swapped for a reversed style). Always MIDI-assignable; a learn press and its release write
// nothing.
class AKickButton : public ASwitch
{
public:
    AKickButton(ASwitchStyle* style, InstrumentInterface* instrumentInterface, int parameterId);

    void paint(CDrawContext* context, int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;

    bool isPressed() const { return pressed; }

private:
    bool pressed = false;
};
