#pragma once

#include "AComponent.h"

class ASwitchStyle;
class InstrumentInterface;

// An indicator lamp: a frame of its style's strip per state (0 = off). Lit by any non-zero value,
// it stays lit at least 100 ms however short the pulse, going dark at a later idle. Bound to a
// lamp of the plug-in it polls it at every idle; without one its owner drives it with setValue.
// It paints no background and draws even when hidden.
//
// Thread: the editor's thread only.
class ALamp : public AComponent
{
public:
    static constexpr long kHoldTime = 100;

    ALamp(ASwitchStyle* style, InstrumentInterface* instrumentInterface, int lampIndex);
    explicit ALamp(ASwitchStyle* style);

    void paint(CDrawContext* context, int x, int y) override;
    void idle() override;

    void setValue(int value);
    void setStyle(ASwitchStyle* style);
    int getState() const { return state; }
    bool isOffPending() const { return offPending; }
    // The strip frame the lamp draws: its state (from the end for a reversed style) within the
    // style's positions.
    int getDrawnFrame() const;

private:
    void switchOff();

    ASwitchStyle* style = nullptr;
    InstrumentInterface* instrumentInterface = nullptr;
    int lampIndex = 0;
    int state = 0;
    long holdUntil = 0;
    bool offPending = false;
};
