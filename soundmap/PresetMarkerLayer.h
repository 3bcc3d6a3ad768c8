#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

struct CPresetCacheEntry;

// One preset's marker on the map: the entry it stands for, where it is drawn at the map's zoom,
// whether the type filter shows it and whether it is highlighted.
struct MapMarker
{
    const CPresetCacheEntry* entry = nullptr;
    juce::Rectangle<int> bounds;
    bool visible = true;
    bool highlighted = false;

    const CPresetCacheEntry* getEntry() const { return entry; }
    juce::Rectangle<int> getBounds() const { return bounds; }
    bool isVisible() const { return visible; }
    bool getToggleState() const { return highlighted; }
    // The instrument type it is drawn in (0 when outside 0..11).
    int getType() const;
    // The preset's name, shown while the pointer is over the marker.
    juce::String getTooltip() const;
};

// Every marker of the map in one component laid over the map: drawn from the cache's entries in
// cache order (later ones over earlier ones), each in the look of `PresetMapButton`, with hit
// testing of its own. A point outside every visible marker is not this layer's, so a press there
// reaches the map below (the morph); a click on a marker (press and release on the same marker)
// chooses its preset. The look of each type, size and state is drawn once and then copied, so a
// map of 100,000 presets paints and scrolls without one component per preset.
class PresetMarkerLayer : public juce::Component, public juce::TooltipClient
{
public:
    explicit PresetMarkerLayer(const std::vector<CPresetCacheEntry>& entries);

    // A marker was clicked.
    std::function<void(const CPresetCacheEntry*)> onClick;

    // Places every marker at zoom times its map position, the smaller of 16 times the zoom and
    // 32 pixels square.
    void setZoomFactor(float zoom);
    void updateInstVisibility(int mask);
    void highlightPresets(const CPresetCacheEntry* const* entries, int count, bool show);

    // The marker drawn on top at a point of the layer, or -1.
    int markerAt(juce::Point<int> point) const;
    const std::vector<MapMarker>& getMarkers() const { return m_markers; }
    int getHoveredMarker() const { return m_hovered; }
    int getPressedMarker() const { return m_pressed; }

    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    juce::String getTooltip() override;

private:
    static constexpr int kMaxSide = 32;
    static constexpr int kLooks = 8;  // over, down, highlighted

    const juce::Image& sprite(int type, int side, int look);
    void setHovered(int index);
    void setPressedLook(bool down);
    void repaintMarker(int index);

    std::vector<MapMarker> m_markers;
    std::vector<juce::Image> m_sprites;  // by type, side and look; made when first drawn
    int m_hovered = -1;
    int m_pressed = -1;
    bool m_pressedLook = false;
};
