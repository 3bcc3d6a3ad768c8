#include "KleoVarnVClosedControlPanel.h"

#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"

KleoVarnVClosedControlPanel::KleoVarnVClosedControlPanel(KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui)
    : APanel(instrument, gui), instrument(instrument), gui(gui)
{
}

KleoVarnVClosedControlPanel::~KleoVarnVClosedControlPanel()
{
    removeAllComponents();
}
