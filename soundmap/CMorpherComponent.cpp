/*
 * Shows the compass, its four snapshot places and the trail of the last blend, and passes mouse
 * gestures to CMorpherUtil. updatePreset fills a slot with an entry and the sound of that moment;
 * from two filled slots on, a press starts a blend, a drag moves it and a release leaves the
 * trail. Slots, labels, markers and source points share one index, 0 to 3, so equal positions in
 * these arrays belong to the same snapshot.
 */
#include "CMorpherComponent.h"

#include "CPresetCacheEntry.h"
#include "ISoundMapSupport.h"
#include "SoundMapDialogs.h"

#include <charconv>
#include <cmath>

namespace
{
const juce::Colour kCaption(220, 224, 223);

struct Caption
{
    const char* text;
    int x, y;
};
// West, North, South, East as the user numbers the snapshot memories.
constexpr Caption kCaptions[] = {{"Snap #1", 59, 204}, {"Snap #2", 295, 55}, {"Snap #3", 151, 424}, {"Snap #4", 403, 276}};

// Marker n ("Preset Map btn<n>") stands at this snapshot index: 1 West, 2 North, 3 South, 4 East.
constexpr int kMarkerIndex[4] = {3, 0, 2, 1};
}  // namespace

// Coordinates are pixels of the kSize square. The blend measures its distances from the positions,
// 32 pixels inside each edge; the marker and label boxes are for display and clicks.
const std::array<CMorpherComponent::Point, 4> CMorpherComponent::kPoints = {{
    {"North", {256.0f, 32.0f}, {240, 33, 32, 32}, {272, 72, 104, 16}, "FN"},
    {"East", {480.0f, 256.0f}, {447, 240, 32, 32}, {360, 296, 104, 16}, "FE"},
    {"South", {256.0f, 480.0f}, {240, 447, 32, 32}, {128, 440, 104, 16}, "FS"},
    {"West", {32.0f, 256.0f}, {34, 240, 32, 32}, {40, 224, 104, 16}, "FW"},
}};

CMorpherComponent::CMorpherComponent(ISoundMapSupport* support)
{
    for (auto& label : m_labels)
    {
        label = std::make_unique<juce::Label>();
        label->setText(kNoPreset, juce::dontSendNotification);
        label->setFont(juce::Font(15.0f, juce::Font::plain));
        label->setJustificationType(juce::Justification::centredLeft);
        label->setEditable(false, false, false);
        label->setColour(juce::Label::textColourId, kCaption);
        label->setColour(juce::TextEditor::textColourId, juce::Colours::black);
        label->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible(*label);
    }
    for (int n = 0; n < 4; ++n)
    {
        auto marker = std::make_unique<PresetMapButton>("Preset Map btn" + juce::String(n + 1));
        marker->setButtonText("new button");
        marker->addListener(this);
        addChildComponent(*marker);
        // Made in the order of their numbers but stored by snapshot index: marker 1 goes to slot
        // 3, West.
        m_markers[static_cast<std::size_t>(kMarkerIndex[n])] = std::move(marker);
    }
    m_compass = juce::ImageCache::getFromMemory(compass3inverted_png, compass3inverted_pngSize);

    m_support = support;
    for (std::size_t i = 0; i < kSlots; ++i)
        m_positions[i] = kPoints[i].position;
    // Empties the slots and resets the sources, so it must come before any updatePreset with an
    // entry.
    morphingInit(this, support);
    for (auto& marker : m_markers)
        marker->setVisible(false);
    // Calls resized() at once, which needs the labels and markers to exist.
    setSize(kSize, kSize);
}

// CMorpherUtil's destructor takes the arrow overlay off this component; it runs while the
// juce::Component base still exists, because it is listed after it.
CMorpherComponent::~CMorpherComponent()
{
    for (auto& marker : m_markers)
        marker->removeListener(this);
}

void CMorpherComponent::updatePreset(const CPresetCacheEntry* entry, int index)
{
    if (entry == nullptr || index < 0 || index >= kSlots)
        return;
    const auto i = static_cast<std::size_t>(index);
    m_slots[i] = entry;
    m_labels[i]->setText(juce::String::fromUTF8(entry->name), juce::dontSendNotification);
    m_markers[i]->setType(entry->instType);
    m_markers[i]->repaint();
    m_markers[i]->setVisible(true);
    // The source is a copy of what the plug-in holds now, so later edits do not reach it. With no
    // support it keeps the default programme.
    if (m_support != nullptr)
        m_sources[i] = m_support->getCurrentChunk();
}

void CMorpherComponent::buttonClicked(juce::Button* button)
{
    for (std::size_t i = 0; i < kSlots; ++i)
        if (button == m_markers[i].get())
        {
            sendActionMessage(kPoints[i].command);
            return;
        }
}

void CMorpherComponent::mouseDown(const juce::MouseEvent& e)
{
    juce::Component::mouseDown(e);
    // With fewer than two sources every weight but one is 0: there is nothing to blend.
    int sources = 0;
    for (const auto* slot : m_slots)
        sources += slot != nullptr;
    if (sources < 2)
        return;
    morphingMouseDown(e);
    // Wipes the previous trail, which the press has just hidden.
    repaint();
}

void CMorpherComponent::mouseDrag(const juce::MouseEvent& e)
{
    juce::Component::mouseDrag(e);
    // Does nothing unless the press started a blend.
    morphingMouseDrag(e);
}

void CMorpherComponent::mouseUp(const juce::MouseEvent& e)
{
    juce::Component::mouseUp(e);
    // A press refused for lack of sources must not end in a trail: morphingRelease would show one.
    if (!isDragging())
        return;
    morphingMouseUp(e);
    repaint();
}

void CMorpherComponent::resized()
{
    for (std::size_t i = 0; i < kSlots; ++i)
    {
        m_labels[i]->setBounds(kPoints[i].label);
        m_markers[i]->setBounds(kPoints[i].marker);
    }
}

void CMorpherComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    if (m_compass.isValid())
        g.drawImage(m_compass, 0, 0, kSize, kSize, 0, 0, m_compass.getWidth(), m_compass.getHeight());
    g.setColour(kCaption);
    g.setFont(juce::Font(15.0f));
    for (const auto& caption : kCaptions)
        g.drawFittedText(caption.text, caption.x, caption.y, 57, 14, juce::Justification::centred, 1, 1.0f);
    // Last, so that the trail lies over the compass.
    drawMorphBackground(g);
}

juce::String CMorpherComponent::snapshotDistances() const
{
    juce::String text("\n\n\nCouple, Dist. carte\n");
    // Takes each pair once, i below j: with all four slots filled that makes six lines.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i + 1; j < 4; ++j)
        {
            if (m_slots[i] == nullptr || m_slots[j] == nullptr)
                continue;
            const double dx = static_cast<double>(m_slots[i]->x) - static_cast<double>(m_slots[j]->x);
            const double dy = static_cast<double>(m_slots[i]->y) - static_cast<double>(m_slots[j]->y);
            // Six significant digits without trailing zeros, whatever the locale.
            char number[32];
            const auto done = std::to_chars(number, number + sizeof number, std::sqrt(dx * dx + dy * dy),
                                            std::chars_format::general, 6);
            // to_chars writes no closing zero, so the length comes from its end pointer. North and
            // East 3 apart in x and 4 in y give "North-East, 5".
            text << kPoints[i].name << "-" << kPoints[j].name << ", "
                 << juce::String(number, static_cast<std::size_t>(done.ptr - number)) << "\n";
        }
    return text;
}

void CMorpherComponent::debugDumpSnapshots()
{
    SoundMapDialogs::get().copyToClipboard(snapshotDistances());
}
