#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// "Generation settings": four sliders (0 to 10) for the weights of the sound map's feature vector
// (CPresetCache::sWeights) and an OK button that ends the enclosing modal dialog with 1234.
// Message thread only.
class MapBuilderSettings : public juce::Component, public juce::Slider::Listener, public juce::Button::Listener
{
public:
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 220;
    static constexpr int kOkResult = 1234;

    static const char* const kWeightInst;     // "Inst"
    static const char* const kWeightAttribs;  // "Att"
    static const char* const kWeightParams;   // "Par"
    static const char* const kWeightMatrix;   // "Matx"

    MapBuilderSettings();
    ~MapBuilderSettings() override;

    // The slider of a key (its change message goes out asynchronously); other keys do nothing.
    void setWeight(const juce::String& key, float value);
    // The slider's value of a key, 0 for any other key.
    float getWeight(const juce::String& key) const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged(juce::Slider*) override {}
    void buttonClicked(juce::Button* button) override;

    // Shows a settings dialog modally: titled "Generation settings", white, centred on
    // `centreAround`, closed by Escape, not resizable. The sliders start from sWeights and, only
    // when the dialog ends with 1234, go back into sWeights. Answers the dialog's result.
    static int editWeights(juce::Component* centreAround);

    juce::Button& getOkButton() { return *m_ok; }
    juce::Slider& getSlider(int index) { return *m_sliders[static_cast<std::size_t>(index)]; }
    juce::Label& getLabel(int index) { return *m_labels[static_cast<std::size_t>(index)]; }

private:
    juce::Slider* sliderFor(const juce::String& key) const;

    std::array<std::unique_ptr<juce::Label>, 4> m_labels;
    std::array<std::unique_ptr<juce::Slider>, 4> m_sliders;
    std::unique_ptr<juce::TextButton> m_ok;
};
