/*
 * Checks how the cache is built from the presets of a plugin rig: a walk gives each preset an
 * entry and, at the same index, a feature vector of twelve type values followed by one value per
 * parameter. The walk reads beside the instance, whose lock, load count and indices must not
 * change. Positions are a second step: they are 0 after the walk, and updateCache then sets them
 * by index and writes the file. The weights are static and so shared by the tests, which is why
 * the fixture restores them.
 */
#include "CPresetCache.h"
#include "MapRig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace kleo::test;

class PresetCacheBuildTest : public MapLibraryTest
{
protected:
    // The destructor runs even when an ASSERT ends the test early, so changed weights do not reach
    // the next test.
    ~PresetCacheBuildTest() override { CPresetCache::sWeights = {1.0f, 10.0f, 7.0f, 2.0f}; }

    // Passing -1 asks for the first id, and a negative answer ends the walk.
    std::vector<int> presetIds(ISoundMapSupport& s)
    {
        std::vector<int> ids;
        for (int id = s.getNextPresetID(-1); id >= 0; id = s.getNextPresetID(id))
            ids.push_back(id);
        return ids;
    }
    std::vector<int> parameterIds(ISoundMapSupport& s)
    {
        std::vector<int> ids;
        for (int id = s.getNextParameterID(-1); id >= 0; id = s.getNextParameterID(id))
            ids.push_back(id);
        return ids;
    }
};
}  // namespace

TEST_F(PresetCacheBuildTest, TheWalkMeasuresEveryPresetInOrderBesideTheInstance)
{
    PresetRig& r = startWith({.presets = 12, .typeList = {3, 1, 0}});
    const std::vector<int> ids = presetIds(r.soundMap);
    ASSERT_EQ(ids.size(), 12u);
    const std::vector<int> params = parameterIds(r.soundMap);
    const int loadsBefore = r.loads();
    const auto indices = r.indices();
    // Cleared just before the walk, so that what it holds afterwards was seen during the walk
    // alone.
    r.display.lockSeen.clear();

    CPresetCache cache;
    CPresetCache::Features vectors;
    std::vector<std::pair<int, int>> walked;
    ASSERT_TRUE(cache.buildCache(&r.soundMap, vectors, {}, [&](int done, int total) { walked.emplace_back(done, total); }));

    ASSERT_EQ(cache.getEntries().size(), 12u);
    ASSERT_EQ(vectors.size(), 12u);
    // Nothing was loaded into the instance, nor silenced: it stays on its own preset.
    EXPECT_EQ(r.loads(), loadsBefore);
    EXPECT_TRUE(r.display.lockSeen.empty());
    EXPECT_EQ(r.soundMap.getProcessLock()->load(), 0);
    EXPECT_EQ(r.indices(), indices);
    ASSERT_EQ(walked.size(), 12u);
    EXPECT_EQ(walked.front(), std::make_pair(1, 12));
    EXPECT_EQ(walked.back(), std::make_pair(12, 12));

    // Parameters stand in the vector in the order of the id walk, so the cut-off's place in that
    // walk, plus the twelve type values, is its index.
    const std::size_t cutOff = static_cast<std::size_t>(std::find(params.begin(), params.end(), 26) - params.begin());
    for (std::size_t k = 0; k < ids.size(); ++k)
    {
        SCOPED_TRACE(k);
        const CPresetCacheEntry& e = cache.getEntries()[k];
        EXPECT_EQ(e.presetId, ids[k]);
        EXPECT_EQ(e.instType, walk[k].type);
        EXPECT_EQ(e.x, 0.0f);
        EXPECT_EQ(e.y, 0.0f);
        EXPECT_EQ(e.name, r.soundMap.getPresetName(ids[k]));
        EXPECT_STREQ(e.author, "Generated");

        const std::vector<float>& v = vectors[k];
        ASSERT_EQ(v.size(), 12 + params.size());
        for (int t = 0; t < 12; ++t)
            EXPECT_EQ(v[static_cast<std::size_t>(t)], t == walk[k].type ? 7.0f : 0.0f) << "type value " << t;
        // Parameter part: value x sound-map weight (10 for the cut-off) x the parameter weight 7.
        EXPECT_NEAR(v[12 + cutOff], walk[k].values[0] * 10.0f * 7.0f, 1e-3f);
    }
}

TEST_F(PresetCacheBuildTest, TheWeightsScaleTheirPartsOfTheVector)
{
    PresetRig& r = startWith({.presets = 2, .typeList = {3}});
    CPresetCache::sWeights = {2.0f, 10.0f, 0.0f, 5.0f};
    CPresetCache cache;
    CPresetCache::Features vectors;
    ASSERT_TRUE(cache.buildCache(&r.soundMap, vectors));
    ASSERT_EQ(vectors.size(), 2u);
    // The first weight scales the type value, 2 * 7 = 14, found at index 3 for type 3; the third
    // weight is 0 and clears the parameter values.
    EXPECT_EQ(vectors[0][3], 14.0f);
    EXPECT_TRUE(std::all_of(vectors[0].begin() + 12, vectors[0].end(), [](float v) { return v == 0.0f; }));
}

TEST_F(PresetCacheBuildTest, AStoppedOrFailingWalkEndsWhereItWas)
{
    PresetRig& r = startWith({.presets = 9});
    SupportProxy proxy(r.soundMap);

    CPresetCache cache;
    CPresetCache::Features vectors;
    int asked = 0;
    // The callback is asked before each preset: four answers of true allow four reads, and the
    // fifth answer ends the walk with false while the four entries stay.
    EXPECT_FALSE(cache.buildCache(&proxy, vectors, [&] { return ++asked <= 4; }));
    EXPECT_EQ(proxy.reads, 4);
    EXPECT_EQ(cache.getEntries().size(), 4u);
    EXPECT_EQ(r.soundMap.getProcessLock()->load(), 0);

    proxy.beforeRead = [](int reads, int) {
        if (reads == 5)
            throw std::runtime_error("unreadable preset");
    };
    vectors.clear();
    // An exception from a read passes through the walk to the caller.
    EXPECT_THROW(cache.buildCache(&proxy, vectors), std::runtime_error);
    EXPECT_EQ(r.soundMap.getProcessLock()->load(), 0);
}

TEST_F(PresetCacheBuildTest, PositionsGoToTheEntriesOfTheirWalkByIndex)
{
    PresetRig& r = startWith({.presets = 3});
    CPresetCache cache;
    CPresetCache::Features vectors;
    ASSERT_TRUE(cache.buildCache(&r.soundMap, vectors));
    // Fewer points than entries (as if a preset vanished): the rest keep their place at 0.
    ASSERT_TRUE(cache.updateCache(&r.soundMap, {{10.0f, 20.0f}, {1023.0f, 0.5f}}));
    EXPECT_EQ(cache.getEntries()[0].x, 10.0f);
    EXPECT_EQ(cache.getEntries()[1].y, 0.5f);
    EXPECT_EQ(cache.getEntries()[2].x, 0.0f);
    EXPECT_EQ(cache.getEntries()[2].y, 0.0f);

    // A second cache reads the file, which shows that updateCache saved the positions and did not
    // only set them in memory.
    CPresetCache read;
    ASSERT_TRUE(read.loadCache("save/presetCache.dat", &product));
    ASSERT_EQ(read.getEntries().size(), 3u);
    EXPECT_EQ(read.getEntries()[0].presetId, cache.getEntries()[0].presetId);
    EXPECT_EQ(read.getEntries()[0].x, 10.0f);
    EXPECT_EQ(read.getEntries()[2].y, 0.0f);
}
