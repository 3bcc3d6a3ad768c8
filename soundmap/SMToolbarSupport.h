#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class COnOffButton;
class CPresetBrowserWindow;
class ISoundMapSupport;

// The toolbar's share of the sound map: it makes the window on first use and shows or hides it,
// keeps the toolbar's sound-map button in step with the window's visibility, hands a preset change
// made outside the window to the browser at the next editor idle, and deletes the window when the
// editor closes or the plug-in asks. Everything here runs on the editor's (message) thread.
//
// A first map: when the window opens on an empty map over a library that holds only factory
// banks (a fresh install), the map is built at once, on the builder's own thread under its
// progress window as a rebuild runs, so the host is never kept waiting; the window then opens
// again on the built map. Offered once per toolbar; a cancelled build leaves the empty map, which
// says how to build it.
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
    // The preset now current and whether the toolbar shows it marked "*"; delivered to a visible
    // window at the next idleSoundMap.
    void presetChangedSoundMap(int presetId, bool marked);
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
    bool isFirstMapBuilding() const { return firstMapBuilding; }
    int getPendingPresetId() const { return pendingPresetId; }
    bool isPendingPresetMarked() const { return pendingPresetMarked; }
    CPresetBrowserWindow* getSoundMapWindow() const { return soundMapWindow; }

protected:
    CPresetBrowserWindow* soundMapWindow = nullptr;
    COnOffButton* soundMapButton = nullptr;
    bool presetChangePending = false;
    int pendingPresetId = 0;
    bool pendingPresetMarked = false;

private:
    void setButton(float value);
    void buildFirstMap(ISoundMapSupport* support);
    void firstMapBuilt(ISoundMapSupport* support, bool completed);
    // Takes the window out of this object (listener and pointer), so nothing reaches it twice.
    CPresetBrowserWindow* releaseWindow();

    bool firstMapOffered = false;
    bool firstMapBuilding = false;
    // The build's end comes on the message thread, maybe after this toolbar went with its editor.
    std::shared_ptr<SMToolbarSupport*> liveness = std::make_shared<SMToolbarSupport*>(this);
};
