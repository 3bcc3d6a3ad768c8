/*
 * Declares the filter as a component that keeps its state in one public mask and tells listeners
 * only that it changed, so they read instMask from the sender. Writing instMask directly neither
 * moves the toggles nor notifies; updateInst and buttonClicked do both where needed.
 */
#pragma once

#include "PresetMapButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The instrument-type filter: twelve toggles (bit t of the mask shows type t), a shift-click shows
// one type alone, and an all/none pair. Every change is broadcast synchronously.
class CInstSelectorComponent : public juce::Component, public juce::ChangeBroadcaster, public juce::Button::Listener
{
public:
    static const char* const all_png;
    static const int all_pngSize;
    static const char* const alldown_png;
    static const int alldown_pngSize;
    static const char* const none_png;
    static const int none_pngSize;
    static const char* const nonedown_png;
    static const int nonedown_pngSize;
    // The twelve low bits, 2^12 - 1, one for each type; a thirteenth type would need a wider mask.
    static constexpr int kAllTypes = 4095;

    CInstSelectorComponent();
    ~CInstSelectorComponent() override;

    int instMask = kAllTypes;

    void updateInstButtons(int mask);
    void updateInst(int type, bool on);
    void buttonClicked(juce::Button* button) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // type must be 0 to 11: the index is not checked here.
    juce::ToggleButton& getTypeButton(int type) { return *m_types[static_cast<std::size_t>(type)]; }
    PresetMapButton& getTypeIcon(int type) { return *m_icons[static_cast<std::size_t>(type)]; }
    juce::ImageButton& getSelectAllButton() { return *m_all; }
    juce::ImageButton& getSelectNoneButton() { return *m_none; }

private:
    void sendMask();

    std::unique_ptr<juce::ImageButton> m_all;
    std::unique_ptr<juce::ImageButton> m_none;
    std::array<std::unique_ptr<juce::ToggleButton>, PresetMapButton::kTypes> m_types;
    std::array<std::unique_ptr<PresetMapButton>, PresetMapButton::kTypes> m_icons;
};
