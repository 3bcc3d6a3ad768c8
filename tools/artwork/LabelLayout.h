#pragma once

// Where each control's label goes on the page background. The layout starts from the side the
// panel's table prefers and tries the other sides, smaller type and wrapped lines until the
// label touches no control, no other label and stays inside the panel; a label is also kept
// nearer to its own control than to any other where that is possible, so it cannot be read as
// another control's name: in no pass does a label beside its control stand directly over or
// under another control, nor run on under or over another control's label nearer that label's
// middle than its own control's. The generator draws what this returns and the tests check it.

#include "PanelLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>
#include <vector>

namespace kleo::artwork
{
struct PlacedLabel
{
    int control = -1;             // index into the panel's table
    juce::Rectangle<int> box;     // panel coordinates
    juce::StringArray lines;
    float fontHeight = 0.0f;
    float horizontalScale = 1.0f;
    juce::Justification justification = juce::Justification::centred;
    bool inside = false;          // drawn inside its own control (zones)

    juce::Font font() const;
};

struct PanelLabels
{
    std::vector<PlacedLabel> labels;
    std::vector<int> unplaced;  // controls that want a label and found no room
};

// The text of a control's label: its table text, else the display name of its parameter.
using LabelText = std::function<std::string(const editor::PanelControl&)>;

// What labels must keep clear of, in panel coordinates: for each control (in table order) the
// part of it that is seen (a switch's art may leave margins of its box transparent, where a
// label can sit; zones and the keyboard count whole), lines drawn on the page, and where another
// panel shows on the same part of the background (the open page's cut-away corner, where the
// keyboard strip shows). A page whose sections stack keeps each label inside the section of
// its control: `areas` holds that section for each control, an empty rectangle the whole page.
struct LabelObstacles
{
    std::vector<juce::Rectangle<int>> controls;
    std::vector<juce::Rectangle<int>> lines;
    std::vector<juce::Rectangle<int>> others;
    std::vector<juce::Rectangle<int>> areas;
};

// Labels for every control of the panel whose side is not None. The preferred side is tried
// first in every size; then the other sides, where the label must be nearer its own control
// than any other; then anything that fits, down to the smallest type.
PanelLabels layoutPanelLabels(const editor::PanelLayout& panel, const LabelText& text,
                              const LabelObstacles& obstacles);

// The controls' rectangles (their whole boxes) in panel coordinates, in table order.
std::vector<juce::Rectangle<int>> controlRects(const editor::PanelLayout& panel);

// The part of the panel below the toolbar that the editor shows, in panel coordinates.
juce::Rectangle<int> visibleArea(const editor::PanelLayout& panel);

// The glyphs of a label whose panel's top-left corner is at origin, where drawPanelLabels draws
// them: each line on the baseline nearest its centred place that puts the top of an i's stem on a
// row's edge.
juce::GlyphArrangement labelGlyphs(const PlacedLabel& label, juce::Point<int> origin);
// The outline drawPanelLabels fills: the glyphs, with the dot of each i and j raised so that a
// whole clear row parts it from the stem. At these sizes the face's gap is less than a pixel and
// the dot ran into the stem: "Voices" read "Volces".
juce::Path labelOutline(const PlacedLabel& label, juce::Point<int> origin);

// Draws the labels of a panel whose top-left corner is at origin.
void drawPanelLabels(juce::Graphics& g, const PanelLabels& labels, juce::Point<int> origin,
                     juce::Colour colour);
}  // namespace kleo::artwork
