#include "CPresetMapComponent.h"

#include "IPresetSelector.h"
#include "ISoundMapSupport.h"
#include "IUserDialogs.h"
#include "MapPicture.h"
#include "UserDialogs.h"
#include "PresetMapBuilder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace
{
const CPresetCache& loadedCache(CPresetCache& cache, ISoundMapSupport* support)
{
    // Read with the library held: the ids in the file and the library they name are read as one.
    if (support != nullptr)
        support->withLibraryHeld([&] {
            cache.loadCache(support->getDefPresetCacheFName().c_str(), support->getPluginSpecific());
            cache.setGeneration(support->getLibraryGeneration());
        });
    return cache;
}
}  // namespace

CPresetMapComponent::CPresetMapComponent(ISoundMapSupport* support)
    : m_markers(loadedCache(m_cache, support).getEntries())
{
    m_support = support;
    m_engine.setSupport(support);
    m_markers.onClick = [this](const CPresetCacheEntry* entry) { markerClicked(entry); };
    addAndMakeVisible(m_markers);

    morphingInit(this, support);
    setSize(kMapSize, kMapSize);

    if (support != nullptr)
    {
        // A missing, damaged or foreign picture leaves the map on its plain colour.
        const std::string path = support->getDefMapImageFName(true);
        m_background = MapPicture::load(path);
        std::error_code error;
        if (!m_background.isValid() && std::filesystem::is_regular_file(path, error))
            repairPicture(path);
    }
}

// A picture file that is there but cannot be read (damaged on disk, cut, not ours) would stay so
// until the user rebuilds the map: it is drawn again from the cache the view has just read, as
// the browser's "Build background image" draws it, on a thread of its own (a large library's
// picture takes seconds), and shown when it is written. A missing picture is left missing.
void CPresetMapComponent::repairPicture(const std::string& path)
{
    m_repairRunning = true;
    // The view's weak reference is made here, on the message thread that owns the view.
    juce::Component::SafePointer<CPresetMapComponent> view(this);
    m_repair = std::thread([this, view, path, cache = m_cache] {
        const bool written = cache.computeBackImage(m_support, [this] { return !m_stopRepair.load(); });
        if (written && !m_stopRepair.load())
        {
            juce::MessageManager::callAsync([view, path] {
                if (view != nullptr)
                {
                    view->m_background = MapPicture::load(path);
                    view->repaint();
                }
            });
        }
        m_repairRunning = false;
    });
}

CPresetMapComponent::~CPresetMapComponent()
{
    m_stopRepair = true;
    if (m_repair.joinable())
        m_repair.join();
    m_markers.onClick = nullptr;
    removeAllChildren();
}

void CPresetMapComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(218, 218, 225));
    if (m_background.getWidth() > 0)
        g.drawImage(m_background, getLocalBounds().toFloat());
    drawMorphBackground(g);
}

void CPresetMapComponent::resized()
{
    m_markers.setBounds(getLocalBounds());
}

void CPresetMapComponent::setZoomFactor(float zoom)
{
    if (!std::isfinite(zoom) || zoom <= 0.0f)
        return;
    m_markers.setZoomFactor(zoom);
    setSize(static_cast<int>(zoom * kMapSize), static_cast<int>(zoom * kMapSize));
    m_zoom = zoom;
    repaint();
}

void CPresetMapComponent::updateInstVisibility(int mask)
{
    m_markers.updateInstVisibility(mask);
}

void CPresetMapComponent::highlightPresets(const CPresetCacheEntry* const* entries, int count, bool show)
{
    m_markers.highlightPresets(entries, count, show);
}

void CPresetMapComponent::findNearestPresets(int x, int y, const CPresetCacheEntry* entries[4],
                                             juce::Point<float> points[4]) const
{
    float best[4];
    for (int i = 0; i < 4; ++i)
    {
        entries[i] = nullptr;
        points[i] = {};
        best[i] = 100000.0f;
    }
    const float z = m_zoom;
    const float px = static_cast<float>(x) / z;
    const float py = static_cast<float>(y) / z;

    int half = -1;
    float halfMap = 0.0f;
    int filled = 0;
    for (const MapMarker& marker : m_markers.getMarkers())
    {
        if (!marker.visible)
            continue;
        if (half < 0)
        {
            half = std::max(1, marker.bounds.getWidth() / 2);
            halfMap = static_cast<float>(half) / z;
        }
        const CPresetCacheEntry* e = marker.entry;
        const float dx = e->x - px + halfMap;
        const float dy = e->y - py + halfMap;
        const float d2 = dx * dx + dy * dy;
        const juce::Point<float> centre(static_cast<float>(marker.bounds.getX() + half),
                                        static_cast<float>(marker.bounds.getY() + half));
        int slot = -1;
        if (filled < 4)
            slot = filled++;
        else
            for (int i = 0; i < 4; ++i)
                if (best[i] > d2 && (slot < 0 || best[i] > best[slot]))
                    slot = i;
        if (slot >= 0)
        {
            entries[slot] = e;
            best[slot] = d2;
            points[slot] = centre;
        }
    }
}

void CPresetMapComponent::withPresetsFollowed(const std::function<void()>& work)
{
    if (m_support == nullptr)
    {
        work();
        return;
    }
    m_support->withLibraryHeld([&] {
        m_cache.followLibrary(m_support);
        work();
    });
}

bool CPresetMapComponent::pressAt(int x, int y)
{
    bool pressed = false;
    withPresetsFollowed([&] { pressed = pressFollowed(x, y); });
    return pressed;
}

bool CPresetMapComponent::pressFollowed(int x, int y)
{
    const CPresetCacheEntry* found[4];
    juce::Point<float> points[4];
    findNearestPresets(x, y, found, points);
    int count = 0;
    for (int i = 0; i < 4; ++i)
    {
        // A marker whose preset left the library has nothing to give to a blend.
        if (found[i] != nullptr && found[i]->presetId == CPresetCache::kGonePreset)
            found[i] = nullptr;
        count += found[i] != nullptr;
    }
    if (count < 2)
        return false;

    // The sources' programmes are read beside the instance, not loaded into it: the preset the
    // user chose stays the instance's current one (its names, the toolbar, the window's history),
    // and the blend below becomes an unsaved edit of it. (Loaded, each source would become current
    // in turn, and a Save would then write the blend over the last of them.)
    int read = 0;
    for (std::size_t i = 0; i < kSlots; ++i)
    {
        m_slots[i] = found[i];
        m_positions[i] = points[i];
        if (m_slots[i] == nullptr)
            continue;
        // A source whose file cannot be read has nothing to give either.
        if (m_support != nullptr && !m_support->readPreset(m_slots[i]->presetId, m_sources[i]))
            m_slots[i] = nullptr;
        read += m_slots[i] != nullptr;
    }
    if (read < 2)
    {
        m_slots.fill(nullptr);
        return false;
    }
    highlightPresets(m_slots.data(), kSlots, true);
    morphingPress({static_cast<float>(x), static_cast<float>(y)});
    repaint();
    return true;
}

void CPresetMapComponent::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        menu.addItem(1, "Rebuild map...");
        juce::Component::SafePointer<CPresetMapComponent> self(this);
        // At the pointer, wherever on the (possibly much larger, scrolled) map the click was.
        auto options = juce::PopupMenu::Options().withTargetComponent(this).withTargetScreenArea(
            juce::Rectangle<int>(1, 1).withPosition(e.getScreenPosition()));
        // Inside the map's own window, not in a window of its own: the library dismisses a menu
        // window at any reconfiguration of the window it blocks, and the map's window is
        // reconfigured at the first paint after a few idle seconds (the library lets its image go
        // and places the window again as it makes a new one), which under a window manager comes
        // back just after this press. The first right-click on a map left alone for a moment
        // showed nothing; a menu window could also open under the map's window when the manager
        // raised it for the same click.
        if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
            options = options.withParentComponent(window);
        menu.showMenuAsync(options, [self](int chosen) {
            if (chosen == 1 && self != nullptr)
                self->rebuildChosen();
        });
        return;
    }
    pressAt(e.x, e.y);
}

void CPresetMapComponent::mouseDrag(const juce::MouseEvent& e)
{
    morphingMouseDrag(e);
}

void CPresetMapComponent::mouseUp(const juce::MouseEvent& e)
{
    morphingMouseUp(e);
    repaint();
}

void CPresetMapComponent::setBuildRunning(bool running)
{
    if (running == m_buildRunning)
        return;
    m_buildRunning = running;
    if (onBuildRunningChanged)
        onBuildRunningChanged();
}

void CPresetMapComponent::markerClicked(const CPresetCacheEntry* entry)
{
    if (m_selector != nullptr && entry != nullptr)
        m_selector->selectPreset(entry);
}

void CPresetMapComponent::rebuildChosen()
{
    static const char* const kTitle = "Rebuild Preset Map";
    static const char* const kMessage =
        "This will recalculate the preset locations on the map, and is the only way to see recently added "
        "preset.This operation may take a long time (10-30 min.), are you sure you want to proceed now ?";
    if (!UserDialogs::get().askOkCancelWithoutIcon(kTitle, kMessage, "OK", "Cancel"))
        return;

    // The window closes when the rebuild ends, deleting this view: the callback reaches only the
    // selector and the dialogs, never this object. A selector that is a component (the browser)
    // is followed: when its window went while the build ran (the editor closing), it is not
    // reached either.
    IPresetSelector* selector = m_selector;
    const juce::Component::SafePointer<juce::Component> selectorComponent(dynamic_cast<juce::Component*>(selector));
    const bool followed = selectorComponent != nullptr;
    const juce::Component::SafePointer<CPresetMapComponent> self(this);
    setBuildRunning(true);
    auto finished = [selector, selectorComponent, followed, self](RebuildEnd end) {
        if (end == RebuildEnd::completed)
        {
            static const char* const kDone = "Rebuild complete";
            static const char* const kDoneText = "The Preset Map window will close now, and the updated map will "
                                                 "be available next time you open the Preset Map.";
            UserDialogs::get().showMessageWithoutIcon(kDone, kDoneText, "OK");
        }
        else if (end == RebuildEnd::notStored)
        {
            // The window still closes: the user is told why no new map comes with the next one.
            UserDialogs::get().showWarning("Unable to rebuild", "The preset map could not be stored.");
        }
        if (selector != nullptr && (!followed || selectorComponent != nullptr))
            selector->forceReloading();
        else if (self != nullptr)
            self->setBuildRunning(false);
    };
    if (startRebuild)
    {
        // A local copy: the call may delete this view, and with it the member.
        auto start = startRebuild;
        start(std::move(finished));
    }
    else
        defaultRebuild(std::move(finished));
}

void CPresetMapComponent::defaultRebuild(std::function<void(RebuildEnd)> finished)
{
    // The host's GUI thread keeps its event loop: the build runs with the progress window and
    // reports on the message thread once its thread has ended.
    PresetMapBuilder::launch(m_support, [finished = std::move(finished)](const MapBuildOutcome& outcome, bool) {
        if (outcome.cancelled)
            finished(RebuildEnd::cancelled);
        else
            finished(outcome.bothFilesWritten() && !outcome.failed ? RebuildEnd::completed : RebuildEnd::notStored);
    });
}
