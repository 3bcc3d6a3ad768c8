#include "KleoVarnVGuiInterface.h"

#include "KleoVarnVInterface.h"
#include "KleoVarnVPresetModifListener.h"
#include "KleoVarnVpanel.h"
#include "PageChangedListener.h"
#include "ParamRegistry.h"

int KleoVarnVGuiInterface::register_count = 0;

KleoVarnVGuiInterface::KleoVarnVGuiInterface()
{
    ++register_count;
}

KleoVarnVGuiInterface::~KleoVarnVGuiInterface()
{
    // The last facade of the process takes the shared looks with it; a later editor builds them anew.
    if (--register_count == 0)
        deleteStyles();
}

bool KleoVarnVGuiInterface::isSoundParameter(int id)
{
    return isPresetSoundParam(id);
}

void KleoVarnVGuiInterface::presetClean()
{
    if (modifListener != nullptr)
        modifListener->presetClean();
}

void KleoVarnVGuiInterface::presetModified(int id)
{
    if (modifListener == nullptr || !isSoundParameter(id))
        return;
    // The instance tells an edit from a value sent again as it is stored (a host restoring its
    // session sends every control): both reach the widgets, only the edit marks the preset.
    auto* instrument = dynamic_cast<KleoVarnVInterface*>(instrumentInterface);
    if (instrument != nullptr && instrument->getKleoVarnV() != nullptr && !instrument->isPresetModified())
        return;
    modifListener->presetModified(id);
}

void KleoVarnVGuiInterface::setParameter(int id, float value)
{
    GuiInterface::setParameter(id, value);
    presetModified(id);
}

void KleoVarnVGuiInterface::setHighlight(int id, float level)
{
    GuiInterface::setHighlight(id, level);
}

int KleoVarnVGuiInterface::getPage()
{
    auto* instrument = dynamic_cast<KleoVarnVInterface*>(instrumentInterface);
    return instrument != nullptr ? instrument->getGuiPage() : 0;
}

void KleoVarnVGuiInterface::setPage(int page)
{
    if (mainPanel != nullptr)
        mainPanel->setPage(page);
    if (pageListener != nullptr)
        pageListener->pageChanged(page);
}

void KleoVarnVGuiInterface::forgetWidgets()
{
    removeAllParameterListeners();
    mainPanel = nullptr;
    modifListener = nullptr;
    pageListener = nullptr;
}
