#include "SMToolbarSupport.h"

#include "CFrame.h"
#include "COnOffButton.h"
#include "CPresetBrowser.h"
#include "CPresetBrowserWindow.h"
#include "CPresetMapComponent.h"
#include "ISoundMapSupport.h"
#include "JuceStartup.h"
#include "MapBuildJob.h"
#include "PresetMapBuilder.h"

SMToolbarSupport::SMToolbarSupport() = default;

SMToolbarSupport::~SMToolbarSupport()
{
    deleteSoundMapComponents();
}

void SMToolbarSupport::setButton(float value)
{
    if (soundMapButton == nullptr)
        return;
    // Marked for the frame's next redraw: the toolbar's idle draws only what its views mark.
    soundMapButton->setValue(value);
    soundMapButton->setDirty();
}

void SMToolbarSupport::showPresetBrowser(ISoundMapSupport* support)
{
    if (soundMapWindow == nullptr)
    {
        soundMapWindow = new CPresetBrowserWindow(support);
        soundMapWindow->addToDesktop(soundMapWindow->getDesktopWindowStyleFlags());
        soundMapWindow->setTopLeftPosition(kWindowX, kWindowY);
        // The button lives in the editor's frame, and the frame in the host's window: the map
        // belongs to that window and stays above it.
        if (soundMapButton != nullptr && soundMapButton->getFrame() != nullptr)
            soundMapButton->getFrame()->makeOwnerOf(*soundMapWindow);
        soundMapWindow->addComponentListener(this);
        soundMapWindow->setVisible(true);
        buildFirstMap(support);
        return;
    }
    soundMapWindow->setVisible(!soundMapWindow->isVisible());
}

void SMToolbarSupport::buildFirstMap(ISoundMapSupport* support)
{
    if (firstMapOffered || support == nullptr || soundMapWindow == nullptr || soundMapWindow->getBrowser() == nullptr)
        return;
    if (!soundMapWindow->getBrowser()->getMapView().getPresetCache().getEntries().empty()
        || !support->isFactoryLibraryOnly())
        return;
    firstMapOffered = true;
    firstMapBuilding = true;
    // The empty map behind the progress window is about to be replaced, not one to build by hand.
    soundMapWindow->getBrowser()->getMapView().setBuildRunning(true);
    const std::weak_ptr<SMToolbarSupport*> toolbar = liveness;
    PresetMapBuilder::launch(support, [toolbar, support](const MapBuildOutcome& outcome, bool) {
        if (const auto self = toolbar.lock())
            (*self)->firstMapBuilt(support, outcome.bothFilesWritten() && !outcome.cancelled && !outcome.failed);
    });
}

void SMToolbarSupport::firstMapBuilt(ISoundMapSupport* support, bool completed)
{
    firstMapBuilding = false;
    if (soundMapWindow == nullptr)
        return;
    if (!completed)
    {
        // The map stays empty: now it says how to build it.
        if (CPresetBrowser* browser = soundMapWindow->getBrowser())
            browser->getMapView().setBuildRunning(false);
        return;
    }
    // The window's map was read when it was made: a new window reads the built one. A window
    // hidden meanwhile goes too, and the next show makes the new one.
    const bool shown = soundMapWindow->isVisible();
    removePresetBrowser();
    if (!shown)
        return;
    showPresetBrowser(support);
    // The new browser learns the instance's preset at the next idle, as a first window does.
    presetChangePending = true;
}

void SMToolbarSupport::presetChangedSoundMap(int presetId, bool marked)
{
    pendingPresetId = presetId;
    pendingPresetMarked = marked;
    presetChangePending = true;
}

void SMToolbarSupport::idleSoundMap()
{
    if (soundMapWindow == nullptr || !soundMapWindow->isVisible() || !presetChangePending)
        return;
    presetChangePending = false;
    if (auto* browser = dynamic_cast<CPresetBrowser*>(soundMapWindow->getContentComponent()))
        browser->externalLoadPreset(pendingPresetId, pendingPresetMarked);
}

void SMToolbarSupport::componentVisibilityChanged(juce::Component&)
{
    const bool visible = soundMapWindow != nullptr && soundMapWindow->isVisible();
    setButton(visible ? 1.0f : 0.0f);
    if (soundMapWindow != nullptr && !visible)
        processWindowVisibilityChanged(soundMapWindow);
}

CPresetBrowserWindow* SMToolbarSupport::releaseWindow()
{
    CPresetBrowserWindow* window = soundMapWindow;
    soundMapWindow = nullptr;
    if (window != nullptr)
        window->removeComponentListener(this);
    return window;
}

void SMToolbarSupport::removePresetBrowser()
{
    CPresetBrowserWindow* window = releaseWindow();
    if (window == nullptr)
        return;
    delete window;
    setButton(0.0f);
}

void SMToolbarSupport::deleteSoundMapComponents()
{
    // Out of this object before the message loop runs: a callback delivered meanwhile (a close
    // request among them) finds no window to delete a second time.
    CPresetBrowserWindow* window = releaseWindow();
    if (window == nullptr)
        return;
    window->removeFromDesktop();
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        for (int i = 0; i < 50; ++i)
            mm->runDispatchLoopUntil(1);
    delete window;
    jucePostDeletePeerHandling();
    setButton(0.0f);
}
