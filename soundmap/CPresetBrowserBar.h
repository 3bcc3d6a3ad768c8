#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The sound-map window's toolbar: history back and forward, the current preset's name, the four
// snapshot memories (#1 to #4, with a taken look over the empty one), the view buttons. It only
// turns clicks into command strings for the browser; the browser tells it what to enable and show.
class CPresetBrowserBar : public juce::Component, public juce::ActionBroadcaster, public juce::Button::Listener
{
public:
    static const juce::String kCmdPrev, kCmdNext, kCmdZoomIn, kCmdZoomOut, kCmdZoomActual, kCmdZoomFill,
        kCmdShowMap, kCmdShowList, kCmdShowMorpher, kCmdSnapWest, kCmdSnapNorth, kCmdSnapSouth, kCmdSnapEast,
        kCmdSnapWestAlt, kCmdSnapNorthAlt, kCmdSnapSouthAlt, kCmdSnapEastAlt, kCmdTools;

#define KLEO_BAR_IMAGE(n)            \
    static const char* const n##_png; \
    static const int n##_pngSize;
    KLEO_BAR_IMAGE(snap1)
    KLEO_BAR_IMAGE(snap2)
    KLEO_BAR_IMAGE(snap3)
    KLEO_BAR_IMAGE(snap4)
    KLEO_BAR_IMAGE(snap1on)
    KLEO_BAR_IMAGE(snap2on)
    KLEO_BAR_IMAGE(snap3on)
    KLEO_BAR_IMAGE(snap4on)
    KLEO_BAR_IMAGE(snap1down)
    KLEO_BAR_IMAGE(snap2down)
    KLEO_BAR_IMAGE(snap3down)
    KLEO_BAR_IMAGE(snap4down)
    KLEO_BAR_IMAGE(arrowprevious)
    KLEO_BAR_IMAGE(arrowpreviousdown)
    KLEO_BAR_IMAGE(arrownext)
    KLEO_BAR_IMAGE(arrownextdown)
    KLEO_BAR_IMAGE(map)
    KLEO_BAR_IMAGE(mapdown)
    KLEO_BAR_IMAGE(columns)
    KLEO_BAR_IMAGE(columnsdown)
    KLEO_BAR_IMAGE(compassIcon)
    KLEO_BAR_IMAGE(compassIcondown)
    KLEO_BAR_IMAGE(toola)
    KLEO_BAR_IMAGE(tbbackground)
#undef KLEO_BAR_IMAGE

    static constexpr int kWidth = 640;
    static constexpr int kHeight = 30;

    CPresetBrowserBar();
    ~CPresetBrowserBar() override;

    void setPresetName(const juce::String& name);
    // "FW", "FN", "FS", "FE": shows or hides the taken look of that snapshot.
    void toggleAction(const juce::String& command, bool on);
    // Enables or disables the button that sends `command`.
    void enableAction(const juce::String& command, bool enable);

    void buttonClicked(juce::Button* button) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // The command a click on `button` sends (shift: the snapshot store), empty for none.
    juce::String commandFor(juce::Button* button, bool shift) const;

    juce::ImageButton* snapWestButton = nullptr;
    juce::ImageButton* snapNorthButton = nullptr;
    juce::ImageButton* snapSouthButton = nullptr;
    juce::ImageButton* snapEastButton = nullptr;
    juce::ImageButton* snapWestOnButton = nullptr;
    juce::ImageButton* snapNorthOnButton = nullptr;
    juce::ImageButton* snapSouthOnButton = nullptr;
    juce::ImageButton* snapEastOnButton = nullptr;
    juce::ImageButton* prevButton = nullptr;
    juce::ImageButton* nextButton = nullptr;
    juce::TextEditor* presetNameEditor = nullptr;
    juce::ImageButton* showMapButton = nullptr;
    juce::ImageButton* showListButton = nullptr;
    juce::ImageButton* toolsButton = nullptr;
    juce::ImageButton* showMorpherButton = nullptr;

private:
    juce::ImageButton* makeButton(const char* name, const char* tooltip, const char* up, int upSize,
                                  const char* down, int downSize, juce::Colour downOverlay);

    juce::OwnedArray<juce::Component> m_children;
    juce::Image m_background;
};

// The zoom slider: its value printed with two decimals.
class SliderExt : public juce::Slider
{
public:
    using juce::Slider::Slider;
    juce::String getTextFromValue(double value) override;
};
