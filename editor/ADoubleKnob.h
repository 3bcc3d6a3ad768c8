#pragma once

#include "AKnob.h"
#include "AWindow.h"

// The value popup of a double knob: its name, then the coarse and the fine value, as the
// plug-in words them. Every text is copied into the popup's own buffer before it is drawn.
class AOscFreqPopup : public AWindow
{
public:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 43;
    static constexpr int kTextSize = 1024;

    AOscFreqPopup(const char* name, InstrumentInterface* instrumentInterface, int mainId, int secondId);
    ~AOscFreqPopup() override;
    AOscFreqPopup(const AOscFreqPopup&) = delete;
    AOscFreqPopup& operator=(const AOscFreqPopup&) = delete;

    void paint(CDrawContext* context, int x, int y) override;
    // A value changed: shown at the next draw, the popup as wide as its lines need.
    void valueChanged();
    // The last line drawn (0 name, 1 coarse, 2 fine).
    const char* getLine(int i) const;

private:
    void compose();

    const char* name = nullptr;
    InstrumentInterface* facade = nullptr;
    int mainId = -1;
    int secondId = -1;
    char* text = nullptr;
    char lines[3][kTextSize] = {};
};

// A knob that turns two parameters: a plain drag its main one (fine tune), a drag begun with Shift
// or the right button its second one (coarse tune). It shows, and its wheel steps, whichever of
// the two last changed. The parameter a press picked holds until its release, whatever values
// arrive meanwhile, so that every gesture the host sees begins and ends on the same id.
//
// Thread: the editor's thread only.
class ADoubleKnob : public AKnob
{
public:
    static constexpr int kNameSize = 32;

    ADoubleKnob(AKnobStyle* style, InstrumentInterface* instrumentInterface, int mainId, int secondId,
                bool assignable);
    ~ADoubleKnob() override;

    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    void setValue(float value) override;
    float getValue() override;
    void setParameter(int id, float value) override;
    void showControlPopup() override;
    void hideControlPopup() override;

    // 1 the main parameter, 2 the second.
    int getActiveParameter() const { return activeParameter; }
    int getDoubleSecondId() const { return doubleSecondId; }
    const char* getDoubleName() const { return doubleName; }
    AOscFreqPopup* getFreqPopup() const { return freqPopup; }

private:
    int activeId() const;
    int frameOf(float value) const;
    bool isFreqPopupShown() const;

    int doubleSecondId = -1;
    int activeParameter = 1;
    // The id a press opened its gesture on, -1 outside a gesture.
    int pressedId = -1;
    AOscFreqPopup* freqPopup = nullptr;
    char doubleName[kNameSize] = {};
};
