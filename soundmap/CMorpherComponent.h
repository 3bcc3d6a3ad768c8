#pragma once

#include "CMorpherUtil.h"
#include "PresetMapButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class ISoundMapSupport;

// The morpher: a compass with the browser's four snapshots at North, East, South and West. A press
// anywhere on it blends the snapshots by the pointer's distances to the four points; a click on a
// snapshot's marker asks the browser (an action message) to load that snapshot.
class CMorpherComponent : public juce::Component,
                          public CMorpherUtil,
                          public juce::ActionBroadcaster,
                          public juce::Button::Listener
{
public:
    static const char* const compass3inverted_png;
    static const int compass3inverted_pngSize;
    static constexpr int kSize = 512;

    // Snapshot index: 0 North, 1 East, 2 South, 3 West.
    struct Point
    {
        const char* name;  // "North"...
        juce::Point<float> position;
        juce::Rectangle<int> marker;
        juce::Rectangle<int> label;
        const char* command;  // the browser's snapshot-load command
    };
    static const std::array<Point, 4> kPoints;
    static constexpr const char* kNoPreset = "<no preset loaded>";

    explicit CMorpherComponent(ISoundMapSupport* support);
    ~CMorpherComponent() override;

    // Stores `entry` as the source of snapshot `index` with the plug-in's current programme (edits
    // since its load included), names it and shows its marker.
    void updatePreset(const CPresetCacheEntry* entry, int index);
    using CMorpherUtil::updatePreset;

    void buttonClicked(juce::Button* button) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void resized() override;
    void paint(juce::Graphics& g) override;

    // The snapshots' distances on the map, as text on the clipboard.
    void debugDumpSnapshots();
    void debugShowInfos() {}
    // The text debugDumpSnapshots copies.
    juce::String snapshotDistances() const;

    juce::Label& getLabel(int index) { return *m_labels[static_cast<std::size_t>(index & 3)]; }
    PresetMapButton& getMarker(int index) { return *m_markers[static_cast<std::size_t>(index & 3)]; }

private:
    std::array<std::unique_ptr<juce::Label>, 4> m_labels;    // by snapshot index
    std::array<std::unique_ptr<PresetMapButton>, 4> m_markers;  // by snapshot index
    juce::Image m_compass;
};
