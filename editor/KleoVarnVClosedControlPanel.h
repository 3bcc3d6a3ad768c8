#pragma once

#include "AButton.h"
#include "APanel.h"

#include <vector>

class AButtonStyle;
class AKnob;
class ALamp;
class ASwitch;
class KleoVarnVGuiInterface;
class KleoVarnVInterface;

// The front page: the classic front panel of the instrument (controllers, oscillator bank, mixer,
// filter and envelopes, output), built from its layout table (KleoVarnVFrontLayout.h): every
// control bound to its parameter through the facades and drawn in the product's styles, and the
// clip lamp, which follows the plug-in's output at each idle. The main panel draws the page's
// background. A press on the top band (an invisible button) opens the open page.
//
// Thread: the editor's thread.
class KleoVarnVClosedControlPanel : public APanel, public AButtonListener
{
public:
    KleoVarnVClosedControlPanel(KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui);
    ~KleoVarnVClosedControlPanel() override;

    // The clip lamp follows the plug-in's output, then the controls' idle.
    void idle() override;

    // The page button (the top band) was pressed: the open page, and an open MIDI learn window
    // closes.
    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton*) override {}

    // The control built for row `number` of the layout table (1-based), null when none is.
    AComponent* getControl(int number) const;
    const std::vector<AKnob*>& getKnobs() const { return knobs; }
    const std::vector<ASwitch*>& getSwitches() const { return switches; }
    ALamp* getClipLamp() const { return clipLamp; }
    AButton* getPageButton() const { return pageButton; }

private:
    void createComponents();
    void deleteComponents();

    KleoVarnVInterface* instrument = nullptr;
    KleoVarnVGuiInterface* gui = nullptr;
    std::vector<AKnob*> knobs;
    std::vector<ASwitch*> switches;
    std::vector<AComponent*> byNumber;
    ALamp* clipLamp = nullptr;
    AButton* pageButton = nullptr;
    AButtonStyle* pageButtonStyle = nullptr;
};
