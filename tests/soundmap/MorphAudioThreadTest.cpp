// A morph against a live instance playing on its audio thread: a press on the map reads its four
// sources beside the instance while it plays on and loads only the blend, and a long drag sends
// the automatable values live without ever silencing a block or giving a non-finite sample;
// between moves the instance holds the press's programme with that move's automatable values.
// Runs under ThreadSanitizer too.
#include "CMorpherComponent.h"
#include "CPresetCache.h"
#include "CPresetCacheEntry.h"
#include "CPresetMapComponent.h"
#include "GeneratedLibrary.h"
#include "LiveInstance.h"
#include "MapRig.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
using namespace kleo::test;

CPresetCacheEntry source(int id)
{
    CPresetCacheEntry e;
    e.presetId = id;
    std::strncpy(e.name, "source", sizeof e.name - 1);
    return e;
}

// Blocks in runs of silence (left channel exactly 0): each run's first and last block.
std::vector<std::pair<std::size_t, std::size_t>> silentRuns(const std::vector<RenderThread::Block>& blocks,
                                                            std::size_t from)
{
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = from; i < blocks.size(); ++i)
    {
        if (blocks[i].rms != 0.0)
            continue;
        if (!runs.empty() && runs.back().second + 1 == i)
            runs.back().second = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}
}  // namespace

// A note sounds while the map is pressed between four markers. The audio thread renders two
// blocks before each of the four sources is read: the sources are read beside the instance, which
// plays on (no block of the press is silent, none under the lock) and stays on its preset; the
// blend is loaded byte for byte, and the next note sounds in its first block.
TEST(MorphAudioThreadTest, AMapPressReadsItsSourcesWhileTheInstancePlaysOn)
{
    TempDataFolder temp;
    SubBankSpec pads{"Pads", {}};
    for (int k = 0; k < 4; ++k)
        pads.presets.push_back({"p" + std::to_string(k), setValues({26, 27}, {0.4f + 0.15f * k, 0.1f + 0.1f * k})});
    writeBank(temp.dataFolder(), 0, "Press", {pads});
    juce::ScopedJuceInitialiser_GUI gui;
    auto plugin = makeInstance();
    ASSERT_NE(plugin, nullptr);
    ISoundMapSupport& support = *plugin;
    {
        // The four at the corners of a square on the map.
        CPresetCache cache;
        const float corners[4][2] = {{400, 400}, {600, 400}, {400, 600}, {600, 600}};
        for (int k = 0; k < 4; ++k)
        {
            CPresetCacheEntry e = source(1001001 + k);
            e.instType = 1;
            e.x = corners[k][0];
            e.y = corners[k][1];
            cache.getEntries().push_back(e);
        }
        ASSERT_TRUE(cache.saveCache(support.getDefPresetCacheFName().c_str(), support.getPluginSpecific()));
    }
    SupportProxy proxy(support);
    CPresetMapComponent view(&proxy);
    ASSERT_EQ(view.getMarkers().size(), 4u);
    const ParamProgramme before = support.getCurrentChunk();

    RenderThread render(*plugin, 512, std::chrono::nanoseconds(0), true);
    render.noteOn(60);
    render.allow(8);
    render.waitFor(8);
    proxy.beforeRead = [&](int, int) {
        const long count = render.count();
        render.allow(2);
        render.waitFor(count + 2);
    };
    const long firstDuring = render.count();
    ASSERT_EQ(firstDuring, 8);
    ASSERT_TRUE(view.pressAt(520, 470));
    EXPECT_EQ(proxy.reads, 4);
    EXPECT_EQ(proxy.loads, 0);
    EXPECT_EQ(plugin->getProcessLock()->load(), 0);
    const ParamProgramme loaded = support.getCurrentChunk();
    EXPECT_EQ(std::memcmp(&loaded, &view.getMorphedProgramme(), sizeof loaded), 0);
    EXPECT_EQ(std::memcmp(loaded.originPath, before.originPath, sizeof loaded.originPath), 0)
        << "the instance stays on its preset";

    const long afterPress = render.count();
    render.noteOn(64);
    render.gate(false);
    render.waitFor(afterPress + 8);
    render.stop();
    const auto blocks = render.blocks();
    ASSERT_GE(afterPress - firstDuring, 8);
    for (long i = firstDuring; i < afterPress; ++i)
    {
        const auto& b = blocks[static_cast<std::size_t>(i)];
        EXPECT_TRUE(b.lockBefore == 0 && b.lockAfter == 0) << "block " << i << " rendered outside any hold";
        EXPECT_GT(b.rms, 0.01) << "block " << i << ": the note plays on while the sources are read";
    }
    EXPECT_TRUE(silentRuns(blocks, 0).empty()) << "no silent block";
    EXPECT_TRUE(blocks[static_cast<std::size_t>(afterPress)].noteOnSent);
    EXPECT_GT(blocks.back().rms, 0.01);
}

TEST(MorphAudioThreadTest, APressIsOneSilenceAndAThousandMovesNeverSilenceABlock)
{
    TempDataFolder temp;
    SubBankSpec pads{"Pads", {}};
    // Two sounds apart in their filter (automatable) and in a value a drag never sends.
    pads.presets.push_back({"dark", setValues({26, 27}, {0.2f, 0.1f})});
    pads.presets.push_back({"bright", setValues({26, 27}, {0.9f, 0.6f})});
    writeBank(temp.dataFolder(), 0, "Morph", {pads});
    juce::ScopedJuceInitialiser_GUI gui;
    auto plugin = makeInstance();
    ASSERT_NE(plugin, nullptr);
    ISoundMapSupport& support = *plugin;

    const CPresetCacheEntry dark = source(1001001), bright = source(1001002);
    CMorpherComponent morpher(&support);
    support.loadPreset(dark.presetId);
    morpher.updatePreset(&dark, 0);
    support.loadPreset(bright.presetId);
    morpher.updatePreset(&bright, 2);

    RenderThread render(*plugin);
    render.gate(true);
    const long beforePress = render.count();
    morpher.morphingPress({256.0f, 200.0f});
    const ParamProgramme pressed = support.getCurrentChunk();
    EXPECT_EQ(std::memcmp(&pressed, &morpher.getMorphedProgramme(), sizeof pressed), 0)
        << "the press loads the blend byte for byte";
    EXPECT_EQ(plugin->getProcessLock()->load(), 0);

    render.noteOn(60);
    render.allow(8);
    render.waitFor(beforePress + 8);

    const long firstMove = render.count();
    int mismatches = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const float a = 0.05f * static_cast<float>(i);
        morpher.morphingMove({256.0f + 200.0f * std::sin(a), 256.0f + 200.0f * std::cos(a)});
        const ParamProgramme live = support.getCurrentChunk();
        const ParamProgramme& blend = morpher.getMorphedProgramme();
        for (int id = support.getNextParameterID(-1); id >= 0; id = support.getNextParameterID(id))
        {
            const float expected = support.getParameterValue(id, support.isParameterAutomated(id) ? blend : pressed);
            if (std::abs(support.getParameterValue(id, live) - expected) > 1e-6f)
                ++mismatches;
        }
        // Moves outrun the blocks ten to one, as a quick mouse does against a large buffer.
        if (i % 10 == 9)
        {
            const long count = render.count();
            render.allow(1);
            render.waitFor(count + 1);
        }
    }
    morpher.morphingRelease();
    render.stop();
    EXPECT_EQ(mismatches, 0);

    const auto blocks = render.blocks();
    ASSERT_GE(blocks.size(), static_cast<std::size_t>(firstMove + 100));
    int silent = 0, broken = 0;
    for (std::size_t i = static_cast<std::size_t>(firstMove); i < blocks.size(); ++i)
    {
        silent += blocks[i].rms < 1e-4;
        broken += !std::isfinite(blocks[i].rms);
    }
    EXPECT_EQ(silent, 0) << "no block of the drag is silenced";
    EXPECT_EQ(broken, 0);
}
