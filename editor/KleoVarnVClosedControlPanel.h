#pragma once

#include "APanel.h"

class KleoVarnVGuiInterface;
class KleoVarnVInterface;

// The front page: the classic front panel of the instrument (controllers, oscillator bank, mixer,
// filter and envelopes, output), built from its layout table (KleoVarnVFrontLayout.h). The main
// panel draws the page's background.
//
// Thread: the editor's thread.
class KleoVarnVClosedControlPanel : public APanel
{
public:
    KleoVarnVClosedControlPanel(KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui);
    ~KleoVarnVClosedControlPanel() override;

private:
    KleoVarnVInterface* instrument = nullptr;
    KleoVarnVGuiInterface* gui = nullptr;
};
