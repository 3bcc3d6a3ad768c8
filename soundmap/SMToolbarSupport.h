#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class COnOffButton;
class CPresetBrowserWindow;
class ISoundMapSupport;

// The toolbar's share of the sound map: it makes the window on first use and shows or hides it,
// keeps the toolbar's sound-map button in step with the window's visibility, hands a preset change
// made outside the window to the browser at the next editor idle, and deletes the window when the
// editor closes or the plug-in asks. Everything here runs on the editor's (message) thread.
class SMToolbarSupport : public juce::ComponentListener
{
public:
    static constexpr int kWindowX = 20;
    static constexpr int kWindowY = 50;

    SMToolbarSupport();
    ~SMToolbarSupport() override;

    SMToolbarSupport(const SMToolbarSupport&) = delete;
    SMToolbarSupport& operator=(const SMToolbarSupport&) = delete;

    // The sound-map button was operated: makes and shows the window, or toggles the one that
    // exists (the pointer is then ignored).
    void showPresetBrowser(ISoundMapSupport* support);
    // The preset now current; delivered to a visible window at the next idleSoundMap.
    void presetChangedSoundMap(int presetId);
    // Every editor idle, after the toolbar's display refresh of that idle.
    void idleSoundMap();

    void componentVisibilityChanged(juce::Component& component) override;

    // The window was hidden: the toolbar decides whether it goes.
    virtual void processWindowVisibilityChanged(juce::DocumentWindow* window) = 0;
    // The plug-in asked for the window to go (after a map rebuild): deleted at once.
    virtual void removePresetBrowser();
    // Editor close: takes the window off the desktop, lets pending messages run, deletes it.
    void deleteSoundMapComponents();

    bool isPresetChangePending() const { return presetChangePending; }
    int getPendingPresetId() const { return pendingPresetId; }
    CPresetBrowserWindow* getSoundMapWindow() const { return soundMapWindow; }

protected:
    CPresetBrowserWindow* soundMapWindow = nullptr;
    COnOffButton* soundMapButton = nullptr;
    bool presetChangePending = false;
    int pendingPresetId = 0;

private:
    void setButton(float value);
    // Takes the window out of this object (listener and pointer), so nothing reaches it twice.
    CPresetBrowserWindow* releaseWindow();
};
