// A drag step of the morph (weights, the blend of four programmes, the automatable values sent to
// a live instance) allocates nothing, nor does the map's search for the four nearest of 1,000.
#include "AllocationCounter.h"
#include "CMorpherComponent.h"
#include "CPresetCache.h"
#include "CPresetCacheEntry.h"
#include "CPresetMapComponent.h"
#include "GeneratedLibrary.h"
#include "LiveInstance.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>
#include <random>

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

// A bank of four presets apart in two values: the sources of the drags.
void writeFourPads(const TempDataFolder& temp)
{
    SubBankSpec pads{"Pads", {}};
    for (int k = 0; k < 4; ++k)
        pads.presets.push_back({"p" + std::to_string(k), setValues({26, 27}, {0.2f * k, 0.1f + 0.2f * k})});
    writeBank(temp.dataFolder(), 0, "Morph", {pads});
}
}  // namespace

TEST(MorphStepAllocationTest, ADragStepAllocatesNothing)
{
    TempDataFolder temp;
    writeFourPads(temp);
    juce::ScopedJuceInitialiser_GUI gui;
    auto plugin = makeInstance();
    ASSERT_NE(plugin, nullptr);
    ISoundMapSupport& support = *plugin;

    CPresetCacheEntry entries[4] = {source(1001001), source(1001002), source(1001003), source(1001004)};
    CMorpherComponent morpher(&support);
    for (int i = 0; i < 4; ++i)
    {
        support.loadPreset(entries[i].presetId);
        morpher.updatePreset(&entries[i], i);
    }
    morpher.morphingPress({256.0f, 256.0f});

    t_countAllocations = true;
    for (int i = 0; i < 200; ++i)
        morpher.morphingMove({100.0f + static_cast<float>(i), 300.0f - static_cast<float>(i)});
    t_countAllocations = false;
    morpher.morphingRelease();
    EXPECT_EQ(g_allocations.load(), 0);
}

// The same on the map view with 1,000 markers: after a press, each move and each search for the
// four nearest markers allocates nothing.
TEST(MorphStepAllocationTest, AMapDragStepAndTheNearestSearchAllocateNothing)
{
    TempDataFolder temp;
    writeFourPads(temp);
    juce::ScopedJuceInitialiser_GUI gui;
    auto plugin = makeInstance();
    ASSERT_NE(plugin, nullptr);
    ISoundMapSupport& support = *plugin;
    {
        // A thousand markers over the four presets.
        CPresetCache cache;
        std::mt19937 random(5);
        std::uniform_real_distribution<float> place(0.0f, 1000.0f);
        for (int i = 0; i < 1000; ++i)
        {
            CPresetCacheEntry e = source(1001001 + i % 4);
            e.instType = i % 12;
            e.x = place(random);
            e.y = place(random);
            cache.getEntries().push_back(e);
        }
        ASSERT_TRUE(cache.saveCache(support.getDefPresetCacheFName().c_str(), support.getPluginSpecific()));
    }
    CPresetMapComponent map(&support);
    ASSERT_EQ(map.getMarkers().size(), 1000u);
    ASSERT_TRUE(map.pressAt(500, 500));

    const CPresetCacheEntry* nearest[4];
    juce::Point<float> points[4];
    const long before = g_allocations.load();
    t_countAllocations = true;
    for (int i = 0; i < 200; ++i)
    {
        map.morphingMove({300.0f + static_cast<float>(i), 700.0f - static_cast<float>(i)});
        map.findNearestPresets(100 + 4 * i, 900 - 4 * i, nearest, points);
    }
    t_countAllocations = false;
    map.morphingRelease();
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_NE(nearest[3], nullptr);
}
