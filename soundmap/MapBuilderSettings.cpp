/*
 * Lets the user edit the sound map's four weights in a modal dialog. editWeights is the way in: it
 * copies CPresetCache::sWeights into the sliders, blocks while the dialog is open and copies the
 * sliders back if OK ended it. The constructor builds the rows from one table, while setWeight and
 * getWeight reach a slider through its key. Table, key lists and sWeights share one order, so an
 * index r means the same weight throughout.
 */
#include "MapBuilderSettings.h"

#include "CPresetCache.h"

const char* const MapBuilderSettings::kWeightInst = "Inst";
const char* const MapBuilderSettings::kWeightAttribs = "Att";
const char* const MapBuilderSettings::kWeightParams = "Par";
const char* const MapBuilderSettings::kWeightMatrix = "Matx";

namespace
{
const juce::Colour kBack(41, 43, 42);
const juce::Colour kFore(220, 224, 223);

struct Row
{
    const char* label;
    const char* slider;
};
// In the order of CPresetCache::sWeights.
constexpr Row kRows[4] = {
    {"Instrument Weight:", "slider inst"},
    {"Attributes Weight:", "slider attribs"},
    {"Parameters Weight:", "slider params"},
    {"Matrix Weight:", "slider matrix"},
};
// Rows start at y = 8, 32, 56 and 80, so the last one ends at 104, clear of the OK button at 144.
constexpr int kLabelX = 8, kLabelWidth = 150;
constexpr int kSliderX = 184, kSliderWidth = 280;
constexpr int kRowTop = 8, kRowHeight = 24;
const juce::Rectangle<int> kOkBounds(209, 144, 150, 24);
}  // namespace

MapBuilderSettings::MapBuilderSettings()
{
    for (std::size_t r = 0; r < 4; ++r)
    {
        auto label = std::make_unique<juce::Label>("new label", kRows[r].label);
        label->setFont(juce::Font(15.0f, juce::Font::plain));
        label->setJustificationType(juce::Justification::centredLeft);
        label->setEditable(false, false, false);
        label->setColour(juce::Label::textColourId, kFore);
        label->setColour(juce::TextEditor::textColourId, juce::Colours::black);
        label->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
        addAndMakeVisible(*label);
        m_labels[r] = std::move(label);

        auto slider = std::make_unique<juce::Slider>(kRows[r].slider);
        // An interval of 0 leaves the value continuous; the two decimals set below only round what
        // the text box shows.
        slider->setRange(0.0, 10.0, 0.0);
        slider->setSliderStyle(juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle(juce::Slider::TextBoxRight, false, 80, 20);
        slider->setNumDecimalPlacesToDisplay(2);
        slider->addListener(this);
        addAndMakeVisible(*slider);
        m_sliders[r] = std::move(slider);
    }
    m_ok = std::make_unique<juce::TextButton>("new button");
    m_ok->setButtonText("OK");
    m_ok->setTooltip({});
    m_ok->setColour(juce::TextButton::buttonColourId, kBack);
    m_ok->setColour(juce::TextButton::textColourOnId, kFore);
    m_ok->addListener(this);
    addAndMakeVisible(*m_ok);

    setSize(kWidth, kHeight);
}

MapBuilderSettings::~MapBuilderSettings()
{
    for (auto& s : m_sliders)
        s->removeListener(this);
    m_ok->removeListener(this);
}

juce::Slider* MapBuilderSettings::sliderFor(const juce::String& key) const
{
    // A key's position here is its slider's index, so this order must follow kRows.
    const char* const keys[4] = {kWeightInst, kWeightAttribs, kWeightParams, kWeightMatrix};
    for (std::size_t r = 0; r < 4; ++r)
        if (key == keys[r])
            return m_sliders[r].get();
    return nullptr;
}

void MapBuilderSettings::setWeight(const juce::String& key, float value)
{
    // The slider clamps to its range, so 12 reads back as 10. Its value changes at once and only
    // the change message is deferred, so getWeight may follow directly.
    if (juce::Slider* s = sliderFor(key))
        s->setValue(value, juce::sendNotificationAsync);
}

float MapBuilderSettings::getWeight(const juce::String& key) const
{
    const juce::Slider* s = sliderFor(key);
    return s != nullptr ? static_cast<float>(s->getValue()) : 0.0f;
}

void MapBuilderSettings::paint(juce::Graphics& g)
{
    g.fillAll(kBack);
}

void MapBuilderSettings::resized()
{
    for (int r = 0; r < 4; ++r)
    {
        const int y = kRowTop + r * kRowHeight;
        m_labels[static_cast<std::size_t>(r)]->setBounds(kLabelX, y, kLabelWidth, kRowHeight);
        m_sliders[static_cast<std::size_t>(r)]->setBounds(kSliderX, y, kSliderWidth, kRowHeight);
    }
    m_ok->setBounds(kOkBounds);
}

void MapBuilderSettings::buttonClicked(juce::Button* button)
{
    if (button != m_ok.get())
        return;
    // Ending the modal state makes runModal in editWeights return kOkResult. Without an enclosing
    // dialog window the click has no effect.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState(kOkResult);
}

int MapBuilderSettings::editWeights(juce::Component* centreAround)
{
    // Lives on the stack, which is why the dialog gets it as non-owned content and must not delete
    // it. runModal blocks until the dialog has ended, so the sliders can still be read afterwards.
    MapBuilderSettings settings;
    const char* const keys[4] = {kWeightInst, kWeightAttribs, kWeightParams, kWeightMatrix};
    for (std::size_t r = 0; r < 4; ++r)
        settings.setWeight(keys[r], CPresetCache::sWeights[r]);

    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned(&settings);
    options.dialogTitle = "Generation settings";
    options.dialogBackgroundColour = juce::Colours::white;
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    const int result = options.runModal();

    // Closing by Escape gives another result, so the edits are dropped and sWeights keeps its old
    // values.
    if (result == kOkResult)
        for (std::size_t r = 0; r < 4; ++r)
            CPresetCache::sWeights[r] = settings.getWeight(keys[r]);
    return result;
}
