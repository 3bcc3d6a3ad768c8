/*
 * Builds the preset browser out of a map, a list and a morpher that share one area, and keeps its
 * parts on the same current preset. Choices end in loadPreset, which loads the sound where needed,
 * then updates the highlights and the name; selectPreset and externalSelectPreset record history
 * before it. Commands arrive as strings in actionListenerCallback. Presets are held as pointers to
 * cache entries, whose numbers can change with the library, so followLibrary refreshes the numbers
 * before a load uses one.
 */
#include "CPresetBrowser.h"

#include "CInstSelectorComponent.h"
#include "CMDSScalerEngine.h"
#include "CMorpherComponent.h"
#include "CPresetCache.h"
#include "CPresetListComponent.h"
#include "CPresetMapComponent.h"
#include "ISoundMapSupport.h"
#include "MapBuilderSettings.h"
#include "SoundMapDialogs.h"
#include "ViewportNavigator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// Snapshot index (north, east, south, west) to its load command, and the store commands.
const juce::String* const kLoadCommand[4] = {&CPresetBrowserBar::kCmdSnapNorth, &CPresetBrowserBar::kCmdSnapEast,
                                             &CPresetBrowserBar::kCmdSnapSouth, &CPresetBrowserBar::kCmdSnapWest};
const juce::String* const kSaveCommand[4] = {&CPresetBrowserBar::kCmdSnapNorthAlt,
                                             &CPresetBrowserBar::kCmdSnapEastAlt,
                                             &CPresetBrowserBar::kCmdSnapSouthAlt,
                                             &CPresetBrowserBar::kCmdSnapWestAlt};

const char* const kNotEnough = "Not Enough Snapshots";
const char* const kPresetGone = "Preset Not Found";
const char* const kPresetGoneText = "This preset is no longer in the library. Rebuild the map to see the library as "
                                    "it is now.";

// The caller owns the button; the browser's destructor deletes it.
juce::ImageButton* zoomButton(const char* up, int upSize, const char* down,
                              int downSize)
{
    auto* button = new juce::ImageButton();
    // With no hover image of its own, the button shows the normal one under the pointer, at 0.8428
    // opacity with a tint over it.
    button->setImages(false, true, true, juce::ImageCache::getFromMemory(up, upSize), 1.0f,
                      juce::Colours::transparentBlack, juce::Image(), 0.8428f, juce::Colour(0x6c49dbab),
                      juce::ImageCache::getFromMemory(down, downSize), 1.0f, juce::Colours::transparentBlack);
    return button;
}

// Keeps a count raised for a scope, a throw included.
struct DepthHold
{
    int& depth;
    explicit DepthHold(int& d) : depth(d) { depth = 1; }
    ~DepthHold() { --depth; }
};
}  // namespace

CPresetBrowser::CPresetBrowser(ISoundMapSupport* support) : juce::Component("Preset Browser")
{
    presetList = new CPresetListComponent(support);
    addAndMakeVisible(presetList);
    morpher = new CMorpherComponent(support);
    addAndMakeVisible(morpher);

    mapViewport = new ListeningViewport("map viewport");
    addAndMakeVisible(mapViewport);
    mapView = new CPresetMapComponent(support);
    // true hands the map view to the viewport, which deletes it; the destructor must not do so
    // again.
    mapViewport->setViewedComponent(mapView, true);
    // Over the viewport, whatever its zoom and scroll; the map below still takes every click.
    emptyMapNote = new juce::Label("empty map", kEmptyMapText);
    emptyMapNote->setJustificationType(juce::Justification::centred);
    emptyMapNote->setFont(juce::Font(15.0f));
    emptyMapNote->setColour(juce::Label::textColourId, juce::Colour(0xff292b2a));
    emptyMapNote->setInterceptsMouseClicks(false, false);
    addChildComponent(emptyMapNote);

    instSelector = new CInstSelectorComponent();
    addAndMakeVisible(instSelector);
    mapNavigator = new CMapNavigator(nullptr);
    addAndMakeVisible(mapNavigator);

    zoomSlider = new SliderExt("zoom slider");
    addAndMakeVisible(zoomSlider);
    zoomSlider->setTooltip("Map Zoom Factor");
    // An interval of 0 makes the range continuous, and the slider clamps to it: zooming out from
    // 1.0 asks for 0.0 and gets 0.5, and zooming in again gives 1.5.
    zoomSlider->setRange(0.5, 5.0, 0.0);
    zoomSlider->setSliderStyle(juce::Slider::LinearHorizontal);
    zoomSlider->setTextBoxStyle(juce::Slider::TextBoxRight, true, 32, 20);
    zoomSlider->setColour(juce::Slider::backgroundColourId, juce::Colour(0xff292b2a));
    zoomSlider->setColour(juce::Slider::textBoxTextColourId, juce::Colour(0xffdce0df));
    zoomSlider->setColour(juce::Slider::textBoxBackgroundColourId, juce::Colour(0xff292b2a));
    zoomSlider->addListener(this);

    browserBar = new CPresetBrowserBar();
    addAndMakeVisible(browserBar);

    zoomOutButton = zoomButton(zoomout_png, zoomout_pngSize, zoomoutdown_png, zoomoutdown_pngSize);
    zoomInButton = zoomButton(zoomin_png, zoomin_pngSize, zoomindown_png, zoomindown_pngSize);
    zoomActualButton =
        zoomButton(zoomactual_png, zoomactual_pngSize, zoomactualdown_png, zoomactualdown_pngSize);
    zoomFitButton = zoomButton(zoomfill_png, zoomfill_pngSize, zoomfilldown_png, zoomfilldown_pngSize);
    zoomOutButton->setTooltip("Zoom out");
    zoomInButton->setTooltip("Zoom in");
    zoomActualButton->setTooltip("Actual size");
    zoomFitButton->setTooltip("Fit the map");
    for (auto* button : {zoomOutButton, zoomInButton, zoomActualButton, zoomFitButton})
    {
        addAndMakeVisible(button);
        button->addListener(this);
    }

    soundMapSupport = support;
    mapNavigator->setViewedViewport(mapViewport);
    instSelector->addChangeListener(this);
    browserBar->addActionListener(this);
    morpher->addActionListener(this);

    mapView->setPresetSelector(this);
    // Captures this, so the destructor clears it before the map view goes.
    mapView->onBuildRunningChanged = [this] { updateEmptyMapNote(); };
    // The list is given the map view's own cache, so it must not outlive the map view.
    presetList->setPresetCache(&mapView->getPresetCache());
    presetList->setPresetSelector(this);
    // A pointer to the member: a saved snapshot is there for the list at once, and saveSnap only
    // has to repaint the table.
    presetList->setSnapshotSlots(&snapshots);

    // The listener is called later from the message loop, when the browser has its size, and
    // brings the map to zoom 1.0.
    zoomSlider->setValue(1.0, juce::sendNotificationAsync);
    // All three views were added visible; this leaves only the map shown.
    setView(kMapView);
    // Last, because resized() places the children and needs them all to exist.
    setSize(kWidth, kHeight);
}

CPresetBrowser::~CPresetBrowser()
{
    // Stops calls into this object before its parts are taken down.
    instSelector->removeChangeListener(this);
    browserBar->removeActionListener(this);
    morpher->removeActionListener(this);
    zoomSlider->removeListener(this);
    // The navigator refers to the viewport: it goes first.
    delete mapNavigator;
    // The list and the morpher hold pointers into the map view's cache, so they go before the
    // viewport that owns the map view.
    delete presetList;
    delete morpher;
    // Deleting the map view must not call back into a half-destroyed browser.
    mapView->onBuildRunningChanged = nullptr;
    delete mapViewport;  // and the map view it owns
    delete instSelector;
    delete zoomSlider;
    delete browserBar;
    delete emptyMapNote;
    for (auto* button : {zoomOutButton, zoomInButton, zoomActualButton, zoomFitButton})
        delete button;
}

juce::Viewport& CPresetBrowser::getMapViewport()
{
    return *mapViewport;
}

juce::Slider& CPresetBrowser::getZoomSlider()
{
    return *zoomSlider;
}

int CPresetBrowser::getSnapshotCount() const
{
    // Counts filled slots, not different presets: one preset stored in two places counts as two.
    return static_cast<int>(std::count_if(snapshots.begin(), snapshots.end(), [](auto* s) { return s != nullptr; }));
}

void CPresetBrowser::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
}

void CPresetBrowser::resized()
{
    browserBar->setBounds(0, 0, 640, 30);
    // The three views share one 512-pixel square, of which setView shows one. The note is a
    // 32-pixel band across its middle: 240 + 16 = 256.
    presetList->setBounds(0, 30, 512, 512);
    morpher->setBounds(0, 30, 512, 512);
    mapViewport->setBounds(0, 30, 512, 512);
    emptyMapNote->setBounds(0, 30 + 240, 512, 32);
    // The right column stacks without gaps: navigator down to 158, slider to 182, zoom buttons to
    // 205, type filter to 541.
    mapNavigator->setBounds(512, 30, 128, 128);
    zoomSlider->setBounds(512, 158, 128, 24);
    zoomOutButton->setBounds(512, 182, 34, 23);
    zoomInButton->setBounds(544, 182, 34, 23);
    zoomActualButton->setBounds(576, 182, 34, 23);
    zoomFitButton->setBounds(608, 182, 34, 23);
    instSelector->setBounds(512, 205, 128, 336);
}

// Shows the view whose number matches and hides the other two; an unknown number hides all three.
void CPresetBrowser::setView(int view)
{
    mapViewport->setVisible(view == kMapView);
    presetList->setVisible(view == kListView);
    morpher->setVisible(view == kMorpherView);
    // Comes after the visibility is set, since the note depends on whether the map is shown.
    updateEmptyMapNote();
}

void CPresetBrowser::updateEmptyMapNote()
{
    // While a build runs, the map it will replace says nothing of how to build one.
    emptyMapNote->setVisible(mapViewport->isVisible() && mapView->getPresetCache().getEntries().empty()
                             && !mapView->isBuildRunning());
}

void CPresetBrowser::saveSnap(int index)
{
    // Without a current preset there is nothing to store. A filled slot is overwritten.
    if (currentPreset == nullptr || index < 0 || index > 3)
        return;
    snapshots[static_cast<std::size_t>(index)] = currentPreset;
    browserBar->toggleAction(*kLoadCommand[index], true);
    // The browser keeps the entry alone, while the morpher also takes the sound as it is now, so
    // both must be filled in the same step.
    morpher->updatePreset(currentPreset, index);
    presetList->getTable().repaint();  // its Snap column
}

// One command both stores and recalls: an empty slot takes the current preset, a filled one loads
// its own. The recall loads the stored preset, not the edited sound the morpher may hold, and adds
// no history step.
void CPresetBrowser::loadSnap(int index)
{
    if (index < 0 || index > 3)
        return;
    const CPresetCacheEntry* snap = snapshots[static_cast<std::size_t>(index)];
    if (snap == nullptr)
        saveSnap(index);
    else
        loadPreset(snap, false);
}

// Brings the preset numbers up to date with the library, then runs work, which may be empty. The
// numbers can shift, but the code relies on an entry keeping its address, so that the pointers in
// the history and the snapshots stay usable.
void CPresetBrowser::followLibrary(const std::function<void()>& work)
{
    // The id kept beside the entries (where the instance stands) names the same preset as its
    // entry does: it moves with it.
    const CPresetCache& cache = mapView->getPresetCache();
    // Looked up by the old number before the numbers move: if the instance stood at 40 and its
    // entry is now 41, the entry found here yields 41.
    const CPresetCacheEntry* instance = cache.lookupEntry(instancePresetId);
    const std::uint64_t generation = cache.getGeneration();
    mapView->withPresetsFollowed([&] {
        // A new generation means the old number may name another preset. An instance that had no
        // entry in the map therefore becomes -1.
        if (cache.getGeneration() != generation)
            instancePresetId = instance != nullptr ? instance->presetId : -1;
        if (work)
            work();
    });
}

// Refreshes the numbers first, then answers, and tells the user when the entry is gone. Callers
// ask before they touch the history, so a refused choice leaves the history and the current preset
// as they were. entry must not be null.
bool CPresetBrowser::stillInLibrary(const CPresetCacheEntry* entry)
{
    followLibrary({});
    if (entry->presetId != CPresetCache::kGonePreset)
        return true;
    SoundMapDialogs::get().showMessage(kPresetGone, kPresetGoneText, "OK");
    return false;
}

void CPresetBrowser::selectPreset(const CPresetCacheEntry* entry)
{
    if (entry == nullptr)
        return;
    // The current preset chosen again: the way back from an edit or a blend (the instance marks
    // its sound "*") to the preset as stored, loaded again with no history step. Unmarked, the
    // instance already sounds as the stored preset, and nothing happens.
    const bool again = entry == currentPreset;
    if (again && (soundMapSupport == nullptr || !soundMapSupport->isPresetModified()))
        return;
    if (!stillInLibrary(entry))
        return;
    if (again)
    {
        loadPreset(entry, false);
        return;
    }
    if (currentPreset != nullptr)
    {
        backHistory.push_back(currentPreset);
        browserBar->enableAction(CPresetBrowserBar::kCmdPrev, true);
    }
    // A new choice ends the forward path. After A, B, C and one step back, A is behind B and C
    // ahead of it; choosing D leaves A and B behind and nothing ahead.
    forwardHistory.clear();
    browserBar->enableAction(CPresetBrowserBar::kCmdNext, false);
    loadPreset(entry, false);
}

// Takes the same history step as selectPreset, but for a preset the instance already has:
// loadPreset gets true and leaves the sound alone. The current preset reported again is no step.
void CPresetBrowser::externalSelectPreset(const CPresetCacheEntry* entry)
{
    if (entry == nullptr || entry == currentPreset)
        return;
    if (currentPreset != nullptr)
    {
        backHistory.push_back(currentPreset);
        browserBar->enableAction(CPresetBrowserBar::kCmdPrev, true);
    }
    forwardHistory.clear();
    browserBar->enableAction(CPresetBrowserBar::kCmdNext, false);
    loadPreset(entry, true);
}

void CPresetBrowser::externalLoadPreset(int presetId, bool marked)
{
    // The toolbar reports the instance's preset at every refresh of its display; only a move the
    // browser did not make itself is the user's choice elsewhere.
    if (presetId != instancePresetId)
    {
        // The instance's preset at a new place (the library changed) is no move of the instance.
        followLibrary({});
        // Compared again, because following the library may have moved instancePresetId to the
        // reported number.
        if (presetId != instancePresetId)
        {
            // Kept even when the map has no such entry, so the next report of this number is not
            // taken for a new move. The current preset then stays, and its mark is dropped below.
            instancePresetId = presetId;
            if (const CPresetCacheEntry* entry = mapView->getPresetCache().lookupEntry(presetId))
                externalSelectPreset(entry);
        }
    }
    // The mark is the instance's preset's: shown on the current preset only while that is where
    // the instance stands (a preset the map does not hold leaves the field on the last one known).
    const bool shown = marked && currentPreset != nullptr && currentPreset->presetId == instancePresetId;
    // Spares the name field a rewrite at reports that change nothing.
    if (shown != presetMarked)
    {
        presetMarked = shown;
        showPresetName();
    }
}

// Makes entry the current preset. With alreadyLoaded the sound is left alone and only the browser
// follows.
void CPresetBrowser::loadPreset(const CPresetCacheEntry* entry, bool alreadyLoaded)
{
    // A load caused by this load (through the plug-in's notifications) is dropped.
    if (loadDepth != 0 || entry == nullptr)
        return;
    DepthHold hold(loadDepth);
    if (!alreadyLoaded && soundMapSupport != nullptr)
    {
        bool gone = false;
        // The check and the load share one followLibrary call, so the number loaded is the one
        // just brought up to date.
        followLibrary([&] {
            gone = entry->presetId == CPresetCache::kGonePreset;
            if (!gone)
                soundMapSupport->loadPreset(entry->presetId);
        });
        if (gone)
        {
            // The current preset, its mark and the highlights are still the old ones here, and
            // they stay.
            SoundMapDialogs::get().showMessage(kPresetGone, kPresetGoneText, "OK");
            return;
        }
    }
    // Set before programChanged(): should a report of this preset come back through it,
    // externalLoadPreset finds the number unchanged and sees no new move.
    currentPreset = entry;
    instancePresetId = entry->presetId;
    // A load leaves the instance on the stored preset; the preset the instance already had keeps
    // the mark the toolbar reported.
    if (!alreadyLoaded)
        presetMarked = false;
    if (soundMapSupport != nullptr)
        soundMapSupport->programChanged();
    mapView->highlightPresets(&entry, 1, true);
    // The trail belongs to the last blend on the map, which the newly current preset replaces.
    // hideTrail only clears a flag, so the map is repainted.
    if (mapView->isTrailShown())
    {
        mapView->hideTrail();
        mapView->repaint();
    }
    mapNavigator->highlightPreset(entry);
    presetList->highlightPreset(entry);
    showPresetName();
}

void CPresetBrowser::showPresetName()
{
    // With no current preset the field keeps its text.
    if (currentPreset == nullptr)
        return;
    // strnlen stops at the end of the array, so a name that fills it with no closing zero is still
    // read within bounds.
    const juce::String name = juce::String::fromUTF8(currentPreset->name,
                                                     static_cast<int>(strnlen(currentPreset->name, sizeof currentPreset->name)));
    // The toolbar's form of the mark, so that both name the sound alike.
    browserBar->setPresetName(presetMarked ? "* " + name : name);
}

void CPresetBrowser::forceReloading()
{
    // Deletes the window and this browser: nothing of it is touched afterwards.
    if (soundMapSupport != nullptr)
        soundMapSupport->closeSoundMap();
}

// The buttons follow from the two stacks alone, so one call after a change is enough.
void CPresetBrowser::updateHistoryButtons()
{
    browserBar->enableAction(CPresetBrowserBar::kCmdPrev, !backHistory.empty());
    browserBar->enableAction(CPresetBrowserBar::kCmdNext, !forwardHistory.empty());
}

// Takes the bar's commands, the morpher's marker clicks and the zoom buttons alike. The tools
// branch returns by itself; the others, an unknown command included, end in a refresh of the
// history buttons.
void CPresetBrowser::actionListenerCallback(const juce::String& command)
{
    using Bar = CPresetBrowserBar;
    if (command == Bar::kCmdPrev)
    {
        // The library check comes before the stacks are changed, so a preset that is gone moves
        // nothing.
        if (!backHistory.empty() && stillInLibrary(backHistory.back()))
        {
            // The current preset moves to the other stack: from A and B behind and C current, one
            // step back gives A behind, B current and C ahead.
            if (currentPreset != nullptr)
                forwardHistory.push_back(currentPreset);
            // Copied before pop_back, which destroys the element.
            const CPresetCacheEntry* back = backHistory.back();
            backHistory.pop_back();
            loadPreset(back, false);
        }
    }
    else if (command == Bar::kCmdNext)
    {
        // The mirror of the step back: the current preset goes behind, and the top of the forward
        // stack becomes current.
        if (!forwardHistory.empty() && stillInLibrary(forwardHistory.back()))
        {
            if (currentPreset != nullptr)
                backHistory.push_back(currentPreset);
            const CPresetCacheEntry* next = forwardHistory.back();
            forwardHistory.pop_back();
            loadPreset(next, false);
        }
    }
    else if (command == Bar::kCmdZoomIn)
        zoomSlider->setValue(zoomSlider->getValue() + 1.0, juce::sendNotificationSync);
    else if (command == Bar::kCmdZoomOut)
        zoomSlider->setValue(zoomSlider->getValue() - 1.0, juce::sendNotificationSync);
    else if (command == Bar::kCmdZoomActual)
        zoomSlider->setValue(1.0, juce::sendNotificationSync);
    else if (command == Bar::kCmdZoomFill)
        zoomSlider->setValue(0.5, juce::sendNotificationSync);
    else if (command == Bar::kCmdShowMap)
        setView(kMapView);
    else if (command == Bar::kCmdShowList)
        setView(kListView);
    else if (command == Bar::kCmdShowMorpher)
    {
        // The morpher ignores presses with fewer than two filled slots, so the view is refused
        // beforehand.
        if (getSnapshotCount() >= 2)
            setView(kMorpherView);
        else
            SoundMapDialogs::get().showMessage(
                kNotEnough, "You have to take at least two snapshots before entering the morphing view", "OK");
    }
    else if (command == Bar::kCmdSnapWest)
        loadSnap(3);
    else if (command == Bar::kCmdSnapNorth)
        loadSnap(0);
    else if (command == Bar::kCmdSnapSouth)
        loadSnap(2);
    else if (command == Bar::kCmdSnapEast)
        loadSnap(1);
    else if (command == Bar::kCmdSnapWestAlt)
        saveSnap(3);
    else if (command == Bar::kCmdSnapNorthAlt)
        saveSnap(0);
    else if (command == Bar::kCmdSnapSouthAlt)
        saveSnap(2);
    else if (command == Bar::kCmdSnapEastAlt)
        saveSnap(1);
    else if (command == Bar::kCmdTools)
    {
        // "MDS" ends by closing the window: it returns here only when nothing of this browser may
        // be touched any more.
        showTools();
        return;
    }
    // loadPreset leaves the history buttons to its callers.
    updateHistoryButtons();
}

void CPresetBrowser::showTools()
{
    const int chosen = SoundMapDialogs::get().showMenu({{kComparePresets, "Compare presets"},
                                                        {kBuildMdsData, "Build preset data for MDS"},
                                                        {kInsertCoordinates, "Insert coordinates and save"},
                                                        {kBuildBackground, "Build background image"},
                                                        {kMds, "MDS"},
                                                        {kShowInfos, "Show infos"}});
    switch (chosen)
    {
        case kComparePresets:
            // With fewer than two snapshots there is no pair, and the clipboard would get a bare
            // heading.
            if (getSnapshotCount() >= 2)
                morpher->debugDumpSnapshots();
            else
                SoundMapDialogs::get().showMessage(
                    kNotEnough, "You have to take at least two snapshots before comparing presets", "OK");
            break;
        case kBuildBackground:
            buildBackgroundImage();
            break;
        case kMds:
            runMds();
            return;  // the window may be gone
        case kShowInfos:
            morpher->debugShowInfos();
            break;
        case kInsertCoordinates:
            return;
        default:
            break;
    }
    updateHistoryButtons();
}

void CPresetBrowser::buildBackgroundImage()
{
    if (soundMapSupport == nullptr)
        return;
    // A cache of its own, loaded from the default cache file, so the entries that the views and
    // the history point to are not disturbed.
    CPresetCache cache;
    cache.loadCache(soundMapSupport->getDefPresetCacheFName().c_str(), soundMapSupport->getPluginSpecific());
    cache.computeBackImage(soundMapSupport);
}

bool CPresetBrowser::editMapSettings(CPresetCache*)
{
    // True when the dialog is confirmed; with another result runMds stops.
    return SoundMapDialogs::get().editWeights(this) == MapBuilderSettings::kOkResult;
}

void CPresetBrowser::runMds()
{
    // The dialog comes first: cancelling it ends the run before anything is built.
    if (!editMapSettings(nullptr) || soundMapSupport == nullptr)
        return;
    {
        // Again a local cache, apart from the one on screen. The block ends its life before the
        // window closes and this browser is deleted.
        CPresetCache cache;
        std::vector<MapPoint> points;
        {
            // buildCache fills the feature vectors and scale turns them into points; the inner
            // block then frees the vectors before the cache is updated with the points.
            CPresetCache::Features vectors;
            cache.buildCache(soundMapSupport, vectors);
            CMDSScalerEngine engine;
            engine.scale(points, vectors);
        }
        cache.updateCache(soundMapSupport, points);
    }
    // Closes the window and deletes this browser.
    forceReloading();
}

// Translates each zoom button into its bar command, so both ways act alike.
void CPresetBrowser::buttonClicked(juce::Button* button)
{
    if (button == zoomOutButton)
        actionListenerCallback(CPresetBrowserBar::kCmdZoomOut);
    else if (button == zoomInButton)
        actionListenerCallback(CPresetBrowserBar::kCmdZoomIn);
    else if (button == zoomActualButton)
        actionListenerCallback(CPresetBrowserBar::kCmdZoomActual);
    else if (button == zoomFitButton)
        actionListenerCallback(CPresetBrowserBar::kCmdZoomFill);
}

// Changes the zoom while the point at the middle of the view stays there. The centre is taken as a
// fraction of the old side before setZoomFactor and turned into pixels of the new side after it;
// read later, it would be measured against the wrong side.
void CPresetBrowser::sliderValueChanged(juce::Slider* slider)
{
    if (slider != zoomSlider || mapViewport->getViewedComponent() != mapView)
        return;
    const auto area = mapViewport->getViewArea();
    // The map is 1024 pixels wide at zoom 1. The lower limit of 1 keeps the two divisions below
    // from dividing by zero.
    const int oldSide = std::max(1, static_cast<int>(1024.0f * mapView->getZoomFactor()));
    const double cx = (area.getX() + area.getWidth() * 0.5) / oldSide;
    const double cy = (area.getY() + area.getHeight() * 0.5) / oldSide;

    mapView->setZoomFactor(static_cast<float>(zoomSlider->getValue()));

    // Read back from the map view rather than the slider, so the side fits the factor the map
    // really has.
    const int newSide = static_cast<int>(1024.0f * mapView->getZoomFactor());
    const int largest = newSide - 512;
    // With a 512-pixel view at 256 and zoom 1, the centre is 512 / 1024 = 0.5; at zoom 2 that is
    // pixel 1024 of 2048, so the view starts at 768.
    int x = static_cast<int>(cx * newSide) - area.getWidth() / 2;
    int y = static_cast<int>(cy * newSide) - area.getHeight() / 2;
    // Keeps the view on the map: at zoom 0.5 the side is 512, largest is 0 and the view starts at
    // 0. A negative largest ends at 0 too, because the outer max has the last word.
    x = std::max(0, std::min(x, largest));
    y = std::max(0, std::min(y, largest));
    mapViewport->setViewPosition(x, y);
}

void CPresetBrowser::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source != instSelector)
        return;
    // Both views get the mask, the hidden one too, so a later change of view needs no update. The
    // selector sets instMask before it sends, so the value read here is the new one.
    mapView->updateInstVisibility(instSelector->instMask);
    presetList->updateInstVisibility(instSelector->instMask);
}
