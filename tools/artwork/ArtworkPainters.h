#pragma once

// Drawing of every bitmap of the manifest, frame by frame, in JUCE Graphics.
//
// A painter draws one frame of one look into a frame-sized ARGB image. Opaque looks fill the
// whole frame (knobs on the well colour); looks flagged transparent leave the outside clear,
// and renderArtwork then blends the soft edges into the colour the control sits on and turns
// the rest magenta, so that the colour key of the editor leaves no fringe.
//
// To add a look: a Look value in resources/ArtworkManifest.h, a painter here (the table in
// ArtworkPainters.cpp). To add something to the page backgrounds: a layer (BackgroundLayer).

#include "ArtworkManifest.h"
#include "ArtworkStyle.h"
#include "LabelLayout.h"
#include "ParameterTexts.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>
#include <span>

namespace kleo::artwork
{
// What painters share while one run draws the whole manifest: the plug-in's texts, the labels
// of each panel (laid out once) and the finished page backgrounds (the transitions are made of
// them).
class ArtworkContext
{
public:
    ArtworkContext();
    ~ArtworkContext();

    ParameterTexts& texts() { return *m_texts; }
    // The labels of a panel, laid out with the plug-in's names on first use.
    const PanelLabels& labels(const editor::PanelLayout& panel);
    // The label text of a control: its table text, else its parameter's display name.
    std::string labelText(const editor::PanelControl& control);
    // A finished page background (1000 + skin + page), drawn on first use.
    const juce::Image& background(int skin, int page);
    // The bitmap of a manifest entry (renderArtwork), drawn on first use.
    const juce::Image& artwork(const ArtworkEntry& entry);
    // Hands over a bitmap drawn elsewhere (by another context, on another thread).
    void adoptArtwork(int number, juce::Image image) { m_artwork[number] = std::move(image); }
    // A page with its controls at rest on its background, drawn on first use.
    const juce::Image& pageSnapshot(int skin, int page);
    // What the labels of a panel keep clear of: the seen part of each control (from its
    // artwork) and the lines the page background draws.
    const LabelObstacles& obstacles(const editor::PanelLayout& panel);
    // A painter's part that every frame of a bitmap shares, made once per bitmap number.
    const juce::Image& sharedLayer(int number, const std::function<juce::Image()>& make);

private:
    std::unique_ptr<ParameterTexts> m_texts;
    std::map<const void*, PanelLabels> m_labels;
    std::map<const void*, LabelObstacles> m_obstacles;
    std::map<int, juce::Image> m_backgrounds;
    std::map<int, juce::Image> m_artwork;
    std::map<int, juce::Image> m_snapshots;
    std::map<int, juce::Image> m_layers;
};

using Painter = void (*)(juce::Graphics& g, const ArtworkEntry& entry, int frame, ArtworkContext& context);

// The painter of a look, or null.
Painter painterFor(Look look);

// Whether a look draws text. Looks without text share nothing between contexts and may be
// drawn on several threads at once, each with its own context; text goes through the GUI
// library's glyph cache and stays on one thread.
bool drawsText(Look look);

// The whole bitmap of an entry: its frames stacked vertically, opaque RGB, magenta where the
// look is transparent.
juce::Image renderArtwork(const ArtworkEntry& entry, ArtworkContext& context);

// The PNG bytes of an entry's bitmap.
juce::MemoryBlock encodePng(const juce::Image& image);

// Layers of the page backgrounds, drawn in order in editor coordinates (the page starts at row
// 31, under the toolbar). A layer draws on the front page's background, the open page's or
// both.
enum class PageSet : unsigned char
{
    Front,
    Open,
    Both,
};

struct BackgroundLayer
{
    const char* name;
    PageSet pages;
    void (*paint)(juce::Graphics& g, int skin, int page, ArtworkContext& context);
};

std::span<const BackgroundLayer> backgroundLayers();

// Lines and texts a panel's background draws besides labels (section dividers, notes), in
// panel coordinates.
std::vector<juce::Rectangle<int>> pageLines(const editor::PanelLayout& panel);

// Where a page whose sections stack (the open page) writes their titles, in panel coordinates;
// empty for the other panels.
std::vector<juce::Rectangle<int>> sectionTitles(const editor::PanelLayout& panel);

// A page with every control at rest, for people to look at.
juce::Image pagePreview(int skin, int page, ArtworkContext& context);

// The transition frame f (1..10) between the two backgrounds of a skin.
juce::Image renderTransition(int skin, int frame, ArtworkContext& context);

// Editor geometry the backgrounds and the tests share.
// The main panel's row 0 is drawn from background row 26: the main panel is placed 5 rows above
// the frame host, whose first row is the editor's row 31, and backgrounds are drawn from the
// panel's position plus 31. So a background's rows 0..25 are never seen, and a control at y in
// the main panel sits on background row y + 26 (shown at the editor's row y + 31).
inline constexpr int kPageTop = 26;
// Transition bitmaps are drawn from 4 rows above the main panel's row 0.
inline constexpr int kTransitionTop = kPageTop - 4;
}  // namespace kleo::artwork
