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
    switch (id)
    {
    case kParamPitchWheelControl:
    case kParamArpSync:  // tempo sync of arpeggiator, delay, LFO
    case kParamSyncDelai:
    case kParamLfoSync:
    case kParamOnFormantFilter:  // vowel filter on, motion recorder on
    case kParamOnMotionRecorder:
    case kParamOpenPageTick:
    case kParamCourbe1Recorder:  // curve-display refresh of recorders 1 to 4
    case kParamCourbe2Recorder:
    case kParamCourbe3Recorder:
    case kParamCourbe4Recorder:
    case kParamCourbe1Write:  // record state of recorders 1 to 4
    case kParamCourbe2Write:
    case kParamCourbe3Write:
    case kParamCourbe4Write:
        return false;
    default:
        return id <= kParamLastRecordId;
    }
}

void KleoVarnVGuiInterface::presetClean()
{
    if (modifListener != nullptr)
        modifListener->presetClean();
}

void KleoVarnVGuiInterface::presetModified(int id)
{
    if (modifListener != nullptr && isSoundParameter(id))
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
