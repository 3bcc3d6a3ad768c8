#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

// The sound-map window's own modal pieces: its popup menus, its message boxes (no icon, one
// button), the clipboard and the weights dialog. Tests replace them so the window runs headless.
class ISoundMapDialogs
{
public:
    virtual ~ISoundMapDialogs() = default;

    // A popup menu at the mouse, shown synchronously: the chosen item's id, 0 when dismissed.
    virtual int showMenu(const std::vector<std::pair<int, juce::String>>& items) = 0;
    virtual void showMessage(const juce::String& title, const juce::String& message,
                             const juce::String& button) = 0;
    virtual void copyToClipboard(const juce::String& text) = 0;
    // The "Generation settings" dialog over CPresetCache::sWeights; answers the dialog's result
    // (MapBuilderSettings::kOkResult when accepted, the weights then read back).
    virtual int editWeights(juce::Component* centreAround) = 0;
};

class SoundMapDialogs
{
public:
    static ISoundMapDialogs& get();
    // Replaces them (null restores the library's); answers the previous replacement or null. The
    // caller keeps ownership and restores before the object goes.
    static ISoundMapDialogs* set(ISoundMapDialogs* dialogs);
};
