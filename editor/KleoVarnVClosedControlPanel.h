#pragma once

#include "APanel.h"

#include <vector>

class AKnob;
class KleoVarnVGuiInterface;
class KleoVarnVInterface;

// The front page: the classic front panel of the instrument (controllers, oscillator bank, mixer,
// filter and envelopes, output), built from its layout table (KleoVarnVFrontLayout.h): every
// control bound to its parameter through the facades and drawn in the product's styles. The main
// panel draws the page's background. A press on the top band opens the open page.
//
// Thread: the editor's thread.
class KleoVarnVClosedControlPanel : public APanel
{
public:
    KleoVarnVClosedControlPanel(KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui);
    ~KleoVarnVClosedControlPanel() override;

    void idle() override;
    // The top band was pressed: the open page, and an open MIDI learn window closes.
    void pageButtonPressed();

    // The control built for row `number` of the layout table (1-based), null when none is.
    AComponent* getControl(int number) const;
    const std::vector<AKnob*>& getKnobs() const { return knobs; }
    AComponent* getPageButton() const { return pageButton; }

private:
    void createComponents();
    void deleteComponents();

    KleoVarnVInterface* instrument = nullptr;
    KleoVarnVGuiInterface* gui = nullptr;
    std::vector<AKnob*> knobs;
    std::vector<AComponent*> byNumber;
    AComponent* pageButton = nullptr;
};
