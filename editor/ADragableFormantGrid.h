#pragma once

#include "AComponent.h"
#include "AParameterReceptor.h"
#include "ParameterRegistrations.h"
#include "ParamRegistry.h"

class ASwitchStyle;
class InstrumentInterface;
class KleoVarnVInterface;

// The vowel pad of the vocal filter: five vowel points (A, E, I, O, U) and the listener on a
// 106 x 93 field. A point's parameters (u, v) place its centre at (109u, 95v) in pad pixels; a
// press takes the point under it (the listener first, then U back to A) or, on empty ground, the
// listener, which jumps there; dragging writes the point's two parameters on the pad's pixel grid
// and asks for the vocal filter section (kParamVowelSectionRequest). The pad also draws where the engine's listener is
// now (a short red bar; the formant LFO turns it about the middle) and the ellipse of that turn,
// and redraws at every open-page idle tick (186) to follow it.
//
// The points start where the plug-in's record has them; later values arrive through the pad's
// registrations, which it withdraws when it goes.
//
// Thread: the editor's thread. The engine's listener is read while the audio thread moves it
// (single floats, no lock).
class ADragableFormantGrid : public AComponent, public AParameterReceptor
{
public:
    static constexpr int kPoints = 6;  // A, E, I, O, U, listener
    static constexpr int kListener = 5;
    static constexpr int kRangeX = 109;
    static constexpr int kRangeY = 95;

    ADragableFormantGrid(ASwitchStyle* background, ASwitchStyle* a, ASwitchStyle* e, ASwitchStyle* i,
                         ASwitchStyle* o, ASwitchStyle* u, ASwitchStyle* listener, InstrumentInterface* instrument,
                         int id);
    ~ADragableFormantGrid() override;

    static int xParameter(int point)
    {
        return point == kListener ? kParamFormantListenerX : kParamFormantAX + 2 * point;
    }
    static int yParameter(int point)
    {
        return point == kListener ? kParamFormantListenerY : kParamFormantAY + 2 * point;
    }

    void setParameter(int id, float value) override;
    void setHighlight(float) override {}
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseDragged(int x, int y) override;
    bool mouseReleased(int x, int y) override;
    void paint(CDrawContext* context, int x, int y) override;

    float getValue();
    void setValue(float) {}
    void refresh() {}
    void setStyle(ASwitchStyle* background, ASwitchStyle* a, ASwitchStyle* e, ASwitchStyle* i, ASwitchStyle* o,
                  ASwitchStyle* u, ASwitchStyle* listener);

    int getHeldPoint() const { return held; }
    float getCentreX(int point) const { return centres[point][0]; }
    float getCentreY(int point) const { return centres[point][1]; }

private:
    void dragStep(int mx, int my);
    void placeFromParameter(int id, float value);

    ASwitchStyle* styles[7] = {};
    int held = -1;
    float centres[kPoints][2] = {{62, 17}, {95, 46}, {84, 74}, {40, 74}, {29, 46}, {62, 55}};
    int grabX = 0;
    int grabY = 0;
    InstrumentInterface* instrument = nullptr;
    KleoVarnVInterface* kleo = nullptr;
    int id = 0;
    ParameterRegistrations registrations;
};

// A widget showing one frame of a switch style's strip that follows one parameter. No panel of
// the instrument makes one.
class ADragableFormant : public AComponent, public AParameterReceptor
{
public:
    ADragableFormant(ASwitchStyle* style, InstrumentInterface* instrument, int id);
    ~ADragableFormant() override;

    void paint(CDrawContext* context, int x, int y) override;
    bool mousePressed(int, int, int) override { return true; }
    bool mouseDragged(int, int) override { return false; }
    void setParameter(int, float) override { repaint(); }
    void setHighlight(float) override {}
    float getValue();
    void setValue(float) {}
    void refresh() {}
    void setStyle(ASwitchStyle* style);

private:
    ASwitchStyle* style = nullptr;
    InstrumentInterface* instrument = nullptr;
    int id = 0;
    ParameterRegistrations registrations;
};
