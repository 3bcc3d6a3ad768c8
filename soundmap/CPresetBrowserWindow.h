#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CPresetBrowser;
class ISoundMapSupport;

// The desktop window "Sound MAP" around the preset browser. Its close button only hides it: the
// browser keeps its view, zoom, history and snapshots for the next show.
class CPresetBrowserWindow : public juce::DocumentWindow
{
public:
    static constexpr const char* kTitle = "Sound MAP";

    explicit CPresetBrowserWindow(ISoundMapSupport* support);
    ~CPresetBrowserWindow() override;

    void closeButtonPressed() override;
    CPresetBrowser* getBrowser() const { return browser; }

private:
    CPresetBrowser* browser = nullptr;
};
