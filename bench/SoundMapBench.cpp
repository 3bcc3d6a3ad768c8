// The sound map's map view with 1,000 markers against a whole instance: a drag step (the four
// weights, the blended programme, the automatable values sent live), a press (the four nearest
// loaded, the blend loaded whole under one hold of the process lock), and the whole map painted
// with its markers and background at zoom 1 and zoom 5. A map of 100,000 presets: the view
// opened (the cache read and its markers made), scrolled (the browser's 512 by 512 view repainted
// at each step of a pan) and hovered (the marker under the pointer found).
//
// BM_MapPictureRead: the map's background picture read back as the map view reads it when it
// opens, from a picture the builder wrote (1024 by 1024) and from the smallest damaged file whose
// text chunk claims 2^31 - 1 bytes in 41. Counters: ms per read and peak_MB, the highest resident
// memory during the reads above what the process held before them. Goal for the damaged file:
// refused within goal_ms (1 ms) and goal_MB (1 MB).
//
// The library is a generated one of twelve instrument types; the markers sit at seeded places
// over a background of our own, so every run draws and morphs the same map.
#include "CPresetCache.h"
#include "CPresetMapComponent.h"
#include "DamagedPicture.h"
#include "GeneratedLibrary.h"
#include "LiveInstance.h"
#include "MapPicture.h"
#include "ProcessMemory.h"
#include "TempDataFolder.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace kleo::test;

constexpr int kPresets = 1000;

// A data folder with the library, its map (cache file and background) and an instance reading
// them; the map view is made by each benchmark at the zoom it wants.
class MapFixture
{
public:
    MapFixture()
    {
        writeGeneratedLibrary(home.dataFolder(), {.presets = kPresets, .types = 12, .seed = 5});
        plugin = makeInstance();
        if (plugin == nullptr)
            return;
        ISoundMapSupport& support = *plugin;

        std::mt19937 random(11);
        std::uniform_real_distribution<float> place(0.0f, 1000.0f);
        CPresetCache cache;
        for (int id = support.getNextPresetID(-1); id >= 0; id = support.getNextPresetID(id))
        {
            CPresetCacheEntry e;
            e.presetId = id;
            e.instType = support.getPresetInstrument(id);
            e.x = place(random);
            e.y = place(random);
            std::strncpy(e.name, support.getPresetName(id).c_str(), sizeof e.name - 1);
            cache.getEntries().push_back(e);
        }
        entries = static_cast<int>(cache.getEntries().size());
        // The cache's name is the product's, inside the data folder the library went to.
        cacheWritten = cache.saveCache(support.getDefPresetCacheFName().c_str(), support.getPluginSpecific());

        // A background of our own: diagonal bands of colour.
        const std::filesystem::path picture = support.getDefMapImageFName(true);
        std::filesystem::create_directories(picture.parent_path());
        juce::Image back(juce::Image::RGB, 1024, 1024, true);
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
                back.setPixelAt(x, y, juce::Colour::fromHSV(static_cast<float>((x + y) % 512) / 512.0f, 0.3f, 0.9f, 1.0f));
        juce::FileOutputStream out{juce::File(juce::String(picture.string()))};
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(back, out);
    }

    bool ready(benchmark::State& state) const
    {
        if (plugin == nullptr || !cacheWritten || entries != kPresets)
        {
            state.SkipWithError("the map could not be made");
            return false;
        }
        return true;
    }

    // A block of the instance on the caller's thread, as a host's audio thread plays it between
    // mouse moves: it takes the commands the moves queued.
    void renderBlock()
    {
        float* outputs[2] = {left.data(), right.data()};
        plugin->processReplacing(nullptr, outputs, static_cast<VstInt32>(left.size()));
    }

    TempDataFolder home;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KleoVarnV> plugin;
    int entries = 0;
    bool cacheWritten = false;
    std::vector<float> left = std::vector<float>(512), right = std::vector<float>(512);
};

// The one fixture of the run, made at the first use (writing the library takes a while) and
// removed at exit before the GUI library's own statics go.
MapFixture& sharedFixture()
{
    static MapFixture* fixture = [] {
        auto* made = new MapFixture;
        std::atexit([] { delete &sharedFixture(); });
        return made;
    }();
    return *fixture;
}

// A point of the map a quick circling drag passes at step i (view pixels at zoom 1).
juce::Point<float> circlePoint(long i)
{
    const float a = 0.05f * static_cast<float>(i);
    return {512.0f + 300.0f * std::sin(a), 512.0f + 300.0f * std::cos(a)};
}

// One move of a drag already pressed: weights, the blend of the four programmes, the automatable
// values sent to the instance. A block renders (untimed) every ten moves, a quick mouse against
// a host's buffer.
void BM_SoundMapDragStep(benchmark::State& state)
{
    MapFixture& map = sharedFixture();
    if (!map.ready(state))
        return;
    CPresetMapComponent view(map.plugin.get());
    if (!view.pressAt(512, 512))
    {
        state.SkipWithError("the press found no markers");
        return;
    }
    map.renderBlock();
    long step = 0;
    for (auto _ : state)
    {
        view.morphingMove(circlePoint(step));
        if (++step % 10 == 0)
        {
            state.PauseTiming();
            map.renderBlock();
            state.ResumeTiming();
        }
    }
    view.morphingRelease();
    benchmark::DoNotOptimize(view.getMorphedProgramme());
}

// A press between markers: the nearest four of 1,000 found, each preset loaded, the blend loaded
// whole, all under one hold of the process lock.
void BM_SoundMapPress(benchmark::State& state)
{
    MapFixture& map = sharedFixture();
    if (!map.ready(state))
        return;
    CPresetMapComponent view(map.plugin.get());
    std::mt19937 random(3);
    std::uniform_int_distribution<int> place(40, 980);
    int missed = 0;
    for (auto _ : state)
    {
        missed += !view.pressAt(place(random), place(random));
        state.PauseTiming();
        view.morphingRelease();
        map.renderBlock();
        state.ResumeTiming();
    }
    if (missed > 0)
        state.SkipWithError("a press found fewer than two markers");
}

// The map with its background, 1,000 markers (the press's four highlighted) and the trail, at
// a zoom, painted whole (the view's full size, 1024 pixels square times the zoom), or only the
// 512 by 512 the browser's viewport shows at the map's centre (what a scroll or a marker change
// repaints at most). Zoom 5 is the largest the browser's slider gives.
void BM_SoundMapRepaint(benchmark::State& state)
{
    MapFixture& map = sharedFixture();
    if (!map.ready(state))
        return;
    const float zoom = static_cast<float>(state.range(0));
    const bool whole = state.range(1) != 0;
    CPresetMapComponent view(map.plugin.get());
    view.pressAt(512, 512);
    view.morphingMove({600.0f, 450.0f});
    view.morphingRelease();
    view.setZoomFactor(zoom);
    const juce::Rectangle<int> area = whole ? view.getLocalBounds()
                                            : juce::Rectangle<int>(512, 512).withCentre(view.getLocalBounds().getCentre());
    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.setOrigin(-area.getPosition());
        g.reduceClipRegion(area);
        view.paintEntireComponent(g, true);
    }
    benchmark::DoNotOptimize(image.getPixelAt(256, 256));
    state.counters["pixels"] = static_cast<double>(area.getWidth()) * area.getHeight();
}

constexpr int kLargeMap = 100000;

// While it lives, the instance's map cache holds 100,000 presets (its own presets over and over, at
// seeded places), as a large library gives; the usual cache comes back at the end.
class LargeCache
{
public:
    explicit LargeCache(MapFixture& map) : support(*map.plugin)
    {
        const std::string path = support.getDefPresetCacheFName();
        usual.loadCache(path.c_str(), support.getPluginSpecific());
        CPresetCache large;
        std::mt19937 random(17);
        std::uniform_real_distribution<float> place(0.0f, 1008.0f);
        const auto& source = usual.getEntries();
        for (int i = 0; i < kLargeMap && !source.empty(); ++i)
        {
            CPresetCacheEntry e = source[static_cast<std::size_t>(i) % source.size()];
            e.x = place(random);
            e.y = place(random);
            large.getEntries().push_back(e);
        }
        written = large.saveCache(path.c_str(), support.getPluginSpecific());
    }
    ~LargeCache() { usual.saveCache(support.getDefPresetCacheFName().c_str(), support.getPluginSpecific()); }

    bool ready(benchmark::State& state) const
    {
        if (!written)
            state.SkipWithError("the large cache could not be written");
        return written;
    }

private:
    ISoundMapSupport& support;
    CPresetCache usual;
    bool written = false;
};

// The map window's view opened on 100,000 presets: the cache file read and every marker made.
void BM_SoundMapOpenLarge(benchmark::State& state)
{
    MapFixture& map = sharedFixture();
    if (!map.ready(state))
        return;
    LargeCache large(map);
    if (!large.ready(state))
        return;
    for (auto _ : state)
    {
        CPresetMapComponent view(map.plugin.get());
        if (view.getMarkers().size() != static_cast<std::size_t>(kLargeMap))
            state.SkipWithError("not every marker was made");
        benchmark::DoNotOptimize(view.getMarkers().data());
    }
}

// A pan over 100,000 presets: at each step the browser's 512 by 512 view moves by 24 pixels along
// a circle and is painted whole (background, markers, the press's highlights), at zoom 1 (the
// whole map is only twice the view) and zoom 5.
void BM_SoundMapPanLarge(benchmark::State& state)
{
    MapFixture& map = sharedFixture();
    if (!map.ready(state))
        return;
    LargeCache large(map);
    if (!large.ready(state))
        return;
    const float zoom = static_cast<float>(state.range(0));
    CPresetMapComponent view(map.plugin.get());
    view.pressAt(512, 512);
    view.morphingRelease();
    view.setZoomFactor(zoom);
    juce::Image image(juce::Image::ARGB, 512, 512, true, juce::SoftwareImageType());
    const int span = view.getWidth() - 512;
    long step = 0;
    for (auto _ : state)
    {
        const float a = 0.05f * static_cast<float>(step++);
        const juce::Point<int> corner(static_cast<int>(0.5f * span * (1.0f + std::sin(a))),
                                      static_cast<int>(0.5f * span * (1.0f + std::cos(a))));
        juce::Graphics g(image);
        g.setOrigin(-corner);
        g.reduceClipRegion({corner.x, corner.y, 512, 512});
        view.paintEntireComponent(g, true);
    }
    benchmark::DoNotOptimize(image.getPixelAt(256, 256));
}

// The pointer moving over 100,000 presets: the marker under it found, as every mouse move does.
void BM_SoundMapHoverLarge(benchmark::State& state)
{
    MapFixture& map = sharedFixture();
    if (!map.ready(state))
        return;
    LargeCache large(map);
    if (!large.ready(state))
        return;
    CPresetMapComponent view(map.plugin.get());
    std::mt19937 random(23);
    std::uniform_int_distribution<int> place(0, 1023);
    for (auto _ : state)
        benchmark::DoNotOptimize(view.getMarkerLayer().markerAt({place(random), place(random)}));
}

void BM_MapPictureRead(benchmark::State& state)
{
    constexpr double kGoalMs = 1.0;
    constexpr double kGoalMb = 1.0;
    const bool damaged = state.range(0) != 0;
    MapFixture& map = sharedFixture();
    if (!map.ready(state))
        return;
    std::string path = static_cast<ISoundMapSupport&>(*map.plugin).getDefMapImageFName(true);
    if (damaged)
    {
        path = (map.home.root() / "damaged-mapBackground.png").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << pictureWithALongChunk();
    }
    const bool peakKnown = kleo::bench::resetPeak();
    const long before = kleo::bench::statusKb("VmRSS");
    double seconds = 0.0;
    bool decoded = false;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const juce::Image picture = MapPicture::load(path);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        decoded = picture.isValid();
        benchmark::DoNotOptimize(picture);
    }
    const double ms = seconds * 1000.0 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ms"] = ms;
    const double peakMb = static_cast<double>(kleo::bench::statusKb("VmHWM") - before) / 1024.0;
    if (peakKnown)
        state.counters["peak_MB"] = peakMb;
    char label[160];
    if (damaged)
    {
        state.counters["goal_ms"] = kGoalMs;
        state.counters["goal_MB"] = kGoalMb;
        std::snprintf(label, sizeof label, "41 bytes, %s; goal: refused within %.0f ms and %.0f MB: %s",
                      decoded ? "decoded" : "refused", kGoalMs, kGoalMb,
                      !decoded && ms <= kGoalMs && (!peakKnown || peakMb <= kGoalMb) ? "met" : "MISSED");
    }
    else
        std::snprintf(label, sizeof label, "the builder's 1024 by 1024 picture, %s", decoded ? "decoded" : "refused");
    state.SetLabel(label);
}

BENCHMARK(BM_SoundMapDragStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundMapPress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundMapRepaint)->ArgNames({"zoom", "whole"})->Args({1, 1})->Args({5, 1})->Args({1, 0})->Args({5, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundMapOpenLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundMapPanLarge)->ArgName("zoom")->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundMapHoverLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapPictureRead)->ArgName("damaged")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}  // namespace
