#pragma once

#include "CMorpherUtil.h"
#include "CPresetCache.h"
#include "PresetMapButton.h"
#include "PresetMarkerLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class IPresetSelector;

// The map: one marker per cached preset over the background picture, zoomable and filtered by
// instrument type. A click on a marker chooses its preset; a press between markers morphs the four
// nearest and goes on morphing while dragged; the context menu rebuilds the map. The markers are
// drawn and hit by one layer over the map (PresetMarkerLayer), not one component each.
class CPresetMapComponent : public juce::Component, public CMorpherUtil
{
public:
    static constexpr int kMapSize = 1024;
    static constexpr int kMaxMarker = 32;

    explicit CPresetMapComponent(ISoundMapSupport* support);
    ~CPresetMapComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // A click on a marker: the preset selector chooses its preset.
    void markerClicked(const CPresetCacheEntry* entry);

    void setZoomFactor(float zoom);
    float getZoomFactor() const { return m_zoom; }
    void updateInstVisibility(int mask);
    void highlightPresets(const CPresetCacheEntry* const* entries, int count, bool show);
    // The four visible markers nearest to (x, y) in view pixels: entries and marker centres.
    void findNearestPresets(int x, int y, const CPresetCacheEntry* entries[4], juce::Point<float> points[4]) const;

    // A press between markers: the morph of the four nearest (at least two), their programmes
    // read beside the instance (which stays on its preset) and only the blend loaded, under the
    // process lock. False when fewer than two could be read.
    bool pressAt(int x, int y);

    void setPresetSelector(IPresetSelector* selector) { m_selector = selector; }
    // Whether a build of the map runs (under its progress window): the map shown is still the one
    // read when the view was made, and an empty one is about to be replaced. Told to
    // onBuildRunningChanged.
    void setBuildRunning(bool running);
    bool isBuildRunning() const { return m_buildRunning; }
    std::function<void()> onBuildRunningChanged;
    // How a rebuild ended: both files replaced, stopped by the user, or its files could not be
    // stored (a read-only data folder, a full disk; the old files stay).
    enum class RebuildEnd
    {
        completed,
        cancelled,
        notStored
    };
    // Runs a chosen "Rebuild map..." (the map builder with its progress window); replaceable so
    // tests need no window. Answers how it ended.
    std::function<void(std::function<void(RebuildEnd)> finished)> startRebuild;
    void rebuildChosen();

    // Runs work with the library held and every marker's id first given its preset's place now
    // (CPresetCache::followLibrary), so a load in work goes to the marker's own preset whatever
    // this process or another renamed, created or deleted since.
    void withPresetsFollowed(const std::function<void()>& work);

    const CPresetCache& getPresetCache() const { return m_cache; }
    const juce::Image& getBackground() const { return m_background; }
    // Whether a damaged picture file is being drawn again (for tests: the new picture reaches the
    // view by a message once it is on disk).
    bool isRepairingPicture() const { return m_repairRunning.load(); }
    const std::vector<MapMarker>& getMarkers() const { return m_markers.getMarkers(); }
    PresetMarkerLayer& getMarkerLayer() { return m_markers; }

private:
    void repairPicture(const std::string& path);
    void defaultRebuild(std::function<void(RebuildEnd)> finished);
    bool pressFollowed(int x, int y);

    CPresetCache m_cache;
    juce::Image m_background;
    IPresetSelector* m_selector = nullptr;
    float m_zoom = 1.0f;
    bool m_buildRunning = false;
    PresetMarkerLayer m_markers;
    // The damaged picture's replacement, drawn from the cache's entries off the message thread.
    std::thread m_repair;
    std::atomic<bool> m_stopRepair{false};
    std::atomic<bool> m_repairRunning{false};
};
