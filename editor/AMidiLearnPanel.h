#pragma once

#include "AButton.h"
#include "AChoice.h"
#include "APanel.h"

class AChoiceStyle;
class ADisplay;
class ADisplayStyle;
class AButtonStyle;
class ASlider;
class ASliderStyle;

// The content of the MIDI learn window: which controller or NRPN drives the learnt parameter and
// the range its 0..127 covers. It reads and changes the assignment only through the instrument
// facade; the two range sliders are bound to the facade's bound ids, which stand for the learnt
// control's range. It follows the assignment at every idle, so a controller learnt meanwhile
// shows up.
//
// Identities: a controller is type 1, id 0..119; an NRPN is type 2, id = MSB × 128 + LSB + 128
// (128..16511); an unassigned parameter has id -1.
//
// Thread: the editor's thread, as every widget.
class AMidiLearnPanel : public APanel, public AChoiceListener, public AButtonListener
{
public:
    static constexpr int kWidth = 272;
    static constexpr int kHeight = 94;
    static constexpr int kMaxId = 16511;
    static constexpr int kNrpnBase = 128;
    enum State
    {
        kUnassigned = 1,
        kAssigned = 2,
    };

    AMidiLearnPanel(InstrumentInterface* instrument, int learntParameter, int minId, int maxId);
    ~AMidiLearnPanel() override;

    AMidiLearnPanel(const AMidiLearnPanel&) = delete;
    AMidiLearnPanel& operator=(const AMidiLearnPanel&) = delete;

    void getState();
    void showCtrlValue();
    // Stops a learn still running, so later controller moves assign nothing.
    void close();

    void paint(CDrawContext* context, int x, int y) override;
    void idle() override;
    void choiceChanged(AChoice* choice, int index) override;
    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton* button) override;

    // ---- for tests ------------------------------------------------------------------------------------
    int getStateValue() const { return state; }
    int getControlType() const { return controlType; }
    int getControlId() const { return controlId; }
    int getLearntParameter() const { return learntParameter; }
    float getLowerBound() const { return lowerBound; }
    float getUpperBound() const { return upperBound; }
    AChoice* getControlMenu() const { return controlMenu; }
    AChoice* getMsbMenu() const { return msbMenu; }
    AChoice* getLsbMenu() const { return lsbMenu; }
    AButton* getNrpnBox() const { return nrpnBox; }
    AButton* getClearButton() const { return clearButton; }
    ADisplay* getStateDisplay() const { return stateDisplay; }
    ASlider* getLowerSlider() const { return lowerSlider; }
    ASlider* getUpperSlider() const { return upperSlider; }

private:
    void assign();
    int currentMsb() const;
    int currentLsb() const;

    char name[64] = {};
    char** controlTexts = nullptr;
    char** msbTexts = nullptr;
    char** lsbTexts = nullptr;
    AChoiceStyle* controlStyle = nullptr;
    AChoiceStyle* msbStyle = nullptr;
    AChoiceStyle* lsbStyle = nullptr;
    ADisplayStyle* assignedStyle = nullptr;
    ADisplayStyle* unassignedStyle = nullptr;
    AButtonStyle* clearStyle = nullptr;
    AButtonStyle* nrpnStyle = nullptr;
    ASliderStyle* sliderStyle = nullptr;

    AChoice* controlMenu = nullptr;
    AChoice* lsbMenu = nullptr;
    AChoice* msbMenu = nullptr;
    AButton* nrpnBox = nullptr;
    ADisplay* stateDisplay = nullptr;
    AButton* clearButton = nullptr;
    ASlider* lowerSlider = nullptr;
    ASlider* upperSlider = nullptr;

    int state = kUnassigned;
    int controlType = 1;
    int controlId = -1;
    int learntParameter = -1;
    float lowerBound = 0.0f;
    float upperBound = 0.0f;
};
