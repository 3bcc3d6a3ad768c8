#include "SMToolbarSupport.h"

#include "CFrame.h"
#include "COnOffButton.h"
#include "CPresetBrowser.h"
#include "CPresetBrowserWindow.h"
#include "JuceStartup.h"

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
        return;
    }
    soundMapWindow->setVisible(!soundMapWindow->isVisible());
}

void SMToolbarSupport::presetChangedSoundMap(int presetId)
{
    pendingPresetId = presetId;
    presetChangePending = true;
}

void SMToolbarSupport::idleSoundMap()
{
    if (soundMapWindow == nullptr || !soundMapWindow->isVisible() || !presetChangePending)
        return;
    presetChangePending = false;
    if (auto* browser = dynamic_cast<CPresetBrowser*>(soundMapWindow->getContentComponent()))
        browser->externalLoadPreset(pendingPresetId);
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
