#pragma once

#include "AValueControl.h"

class ASliderStyle;

// A slider: its style's cursor bitmap moves along a travel of pixels over an optional background,
// showing the value of one parameter (value 1 at the top, or at the right of a horizontal slider).
// Dragged (128 pixels for the whole range, 2000 fine; a stepped slider its height), stepped by a
// click when the style says so, turned by the wheel, with a value popup (hover or press), a
// highlight outline and a MIDI-learn entry. A stepped slider shows one of its style's positions.
//
// Values written always lie within 0..1; NaN or out-of-range values from the plug-in map into the
// travel. Every delay reads getTimeMillis. The slider removes its registration with the GUI facade
// when it goes.
//
// Thread: the editor's thread only.
class ASlider : public AValueControl
{
public:
    ASlider(ASliderStyle* style, InstrumentInterface* instrumentInterface, int parameterId, bool assignable);
    ~ASlider() override;

    // ---- AParameterReceptor and the slider's own ---------------------------------------------------
    // A value of the bound id: the cursor moves (and repaints) when its pixel position changed.
    void setParameter(int id, float value) override;
    // Reads value and several-values flag from the facade.
    virtual void refresh();
    // Shown only for a parameter with a display name.
    void showControlPopup() override;

    // ---- AComponent -------------------------------------------------------------------------------
    void paint(CDrawContext* context, int x, int y) override;
    bool mouseDragged(int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool onWheel(int x, int y, float distance) override;

    // Pixels from the top of the travel for a value (travel for 0, 0 for 1); stepped styles show
    // one position per range of 1/steps, the last range including 1. One step draws continuous.
    int value2CursorPos(float value) const;
    // Writes v (when it differs from the plug-in's) and moves the cursor.
    void setValue(float value);
    float getValue();

    // ---- state, for owners and tests ----------------------------------------------------------------
    int getCursorPosition() const { return cursorPosition; }
    float getSensitivity() const { return sensitivity; }
    ASliderStyle* getStyle() const { return style; }
    // The cursor's rectangle for a slider drawn at (x, y).
    CRect cursorRect(int x, int y) const;

private:
    void moveCursor(float value);

    ASliderStyle* style = nullptr;
    int cursorPosition = 0;
    float sensitivity = kNormalSensitivity;
};
