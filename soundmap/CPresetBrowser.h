#pragma once

#include "CPresetBrowserBar.h"
#include "IPresetSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class CInstSelectorComponent;
class CMapNavigator;
class CMorpherComponent;
class CPresetCache;
class CPresetListComponent;
class CPresetMapComponent;
class ISoundMapSupport;
class ListeningViewport;
struct CPresetCacheEntry;

// The whole of the sound-map window: the map (in a scrolling viewport), the list or the morpher,
// the type filter, the map's overview, the zoom controls and the toolbar. It keeps the current
// preset, the browsing history and the four snapshots, acts on the toolbar's commands, loads the
// chosen presets into the plug-in and follows the preset changes made elsewhere.
class CPresetBrowser : public juce::Component,
                       public juce::ChangeListener,
                       public juce::ActionListener,
                       public IPresetSelector,
                       public juce::Slider::Listener,
                       public juce::Button::Listener
{
public:
#define KLEO_ZOOM_IMAGE(n)            \
    static const char* const n##_png; \
    static const int n##_pngSize;
    KLEO_ZOOM_IMAGE(zoomout)
    KLEO_ZOOM_IMAGE(zoomoutdown)
    KLEO_ZOOM_IMAGE(zoomin)
    KLEO_ZOOM_IMAGE(zoomindown)
    KLEO_ZOOM_IMAGE(zoomactual)
    KLEO_ZOOM_IMAGE(zoomactualdown)
    KLEO_ZOOM_IMAGE(zoomfill)
    KLEO_ZOOM_IMAGE(zoomfilldown)
#undef KLEO_ZOOM_IMAGE

    // What an empty map says, over it: the words of its context menu.
    static constexpr const char* kEmptyMapText = "This map is empty: right-click it and choose \"Rebuild map...\"";

    static constexpr int kWidth = 640;
    static constexpr int kHeight = 542;
    enum View
    {
        kMapView = 0,
        kListView = 1,
        kMorpherView = 2
    };
    enum ToolsItem
    {
        kComparePresets = 1,
        kBuildMdsData,
        kInsertCoordinates,
        kBuildBackground,
        kMds,
        kShowInfos
    };

    explicit CPresetBrowser(ISoundMapSupport* support);
    ~CPresetBrowser() override;

    void setView(int view);
    void saveSnap(int index);
    void loadSnap(int index);
    void selectPreset(const CPresetCacheEntry* entry) override;
    void externalSelectPreset(const CPresetCacheEntry* entry);
    // The instance's preset as its toolbar reports it, with the toolbar's "*" mark (an edit or a
    // blend not stored): a choice made outside the window when the instance moved since the
    // browser last knew where it stood. The window's name field shows the mark as the toolbar does.
    void externalLoadPreset(int presetId, bool marked);
    void loadPreset(const CPresetCacheEntry* entry, bool alreadyLoaded);
    void forceReloading() override;
    bool editMapSettings(CPresetCache* cache);

    void actionListenerCallback(const juce::String& command) override;
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    const std::vector<const CPresetCacheEntry*>& getBackHistory() const { return backHistory; }
    const std::vector<const CPresetCacheEntry*>& getForwardHistory() const { return forwardHistory; }
    const CPresetCacheEntry* getCurrentPreset() const { return currentPreset; }
    const std::array<const CPresetCacheEntry*, 4>& getSnapshots() const { return snapshots; }
    int getSnapshotCount() const;

    CPresetListComponent& getPresetList() { return *presetList; }
    CMorpherComponent& getMorpher() { return *morpher; }
    juce::Viewport& getMapViewport();
    CPresetMapComponent& getMapView() { return *mapView; }
    CInstSelectorComponent& getInstSelector() { return *instSelector; }
    CMapNavigator& getMapNavigator() { return *mapNavigator; }
    juce::Slider& getZoomSlider();
    CPresetBrowserBar& getBrowserBar() { return *browserBar; }
    juce::ImageButton& getZoomOutButton() { return *zoomOutButton; }
    juce::ImageButton& getZoomInButton() { return *zoomInButton; }
    juce::ImageButton& getZoomActualButton() { return *zoomActualButton; }
    juce::ImageButton& getZoomFitButton() { return *zoomFitButton; }
    juce::Label& getEmptyMapNote() { return *emptyMapNote; }

private:
    // Runs work (none: nothing) with the library held, once every entry's id (and the id kept
    // beside them) names its preset's place now. See CPresetMapComponent::withPresetsFollowed.
    void followLibrary(const std::function<void()>& work);
    // Whether the entry's preset is still in the library (its id followed first); when not, the
    // user is told, and nothing else happens.
    bool stillInLibrary(const CPresetCacheEntry* entry);
    void showTools();
    void runMds();
    void buildBackgroundImage();
    void updateHistoryButtons();
    // The empty map's line shows on the map view when the map has no marker and no build runs.
    void updateEmptyMapNote();
    // The current preset's name in the window's name field, after the mark when it is marked.
    void showPresetName();

    ISoundMapSupport* soundMapSupport = nullptr;
    std::vector<const CPresetCacheEntry*> backHistory;
    std::vector<const CPresetCacheEntry*> forwardHistory;
    const CPresetCacheEntry* currentPreset = nullptr;
    std::array<const CPresetCacheEntry*, 4> snapshots{};
    int loadDepth = 0;
    int instancePresetId = -1;  // where the instance stands, as this browser last knew it; -1 unknown
    bool presetMarked = false;  // the current preset's "*" as the toolbar last showed it
    CPresetListComponent* presetList = nullptr;
    CMorpherComponent* morpher = nullptr;
    ListeningViewport* mapViewport = nullptr;
    CPresetMapComponent* mapView = nullptr;
    CInstSelectorComponent* instSelector = nullptr;
    CMapNavigator* mapNavigator = nullptr;
    SliderExt* zoomSlider = nullptr;
    CPresetBrowserBar* browserBar = nullptr;
    juce::ImageButton* zoomOutButton = nullptr;
    juce::ImageButton* zoomInButton = nullptr;
    juce::ImageButton* zoomActualButton = nullptr;
    juce::ImageButton* zoomFitButton = nullptr;
    juce::Label* emptyMapNote = nullptr;
};
