// The map builder's preset walk against a live instance playing on its audio thread.
#include "GeneratedLibrary.h"
#include "LiveInstance.h"
#include "MapBuildJob.h"
#include "MapRig.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace kleo::test;

class Silent : public MapBuildJob::Progress
{
public:
    bool shouldStop() override { return false; }
    void showStep(double, const std::string&) override {}
};
}  // namespace

// A host holds a note while the map is rebuilt: every block rendered while the walk holds the
// process lock is silent, however the walk's loads and the blocks interleave; the lock is free
// again at once after the walk and the next note sounds in its first block. (Each preset load
// restarts the engine, so the note held before the walk does not outlive it.)
TEST(MapBuildAudioTest, TheWalkSilencesTheAudioAndTheNextNoteSounds)
{
    TempDataFolder temp;
    // Presets that differ in their filter only, so every one of them speaks at once.
    SubBankSpec pads{"Pads", {}};
    for (int k = 0; k < 30; ++k)
        pads.presets.push_back({"p" + std::to_string(k), setValues({26, 27}, {0.5f + 0.015f * k, 0.1f})});
    writeBank(temp.dataFolder(), 0, "Walked", {pads});

    auto plugin = makeInstance();
    ASSERT_NE(plugin, nullptr);
    // Counts are taken before each note: the render thread runs free, and blocks rendered before
    // the note (however many the scheduler lets through) must not count as blocks after it.
    RenderThread render(*plugin);
    const long beforeNote = render.count();
    render.noteOn(60);
    render.waitFor(beforeNote + 8);
    {
        const auto before = render.blocks();
        EXPECT_GT(before.back().rms, 0.01) << "the held note sounds before the walk";
    }

    // Through the walk the audio thread renders two blocks before each load, so the walk and the
    // blocks interleave whatever the speed of either. (Unpaced, it would restart the silenced
    // engine far faster than a host's audio thread ever does.)
    render.gate(true);
    SupportProxy proxy(*plugin);
    proxy.beforeLoad = [&](int, int) {
        const long count = render.count();
        render.allow(2);
        render.waitFor(count + 2);
    };
    Silent progress;
    MapBuildJob job(&proxy, progress);
    const long firstDuring = render.count();
    const MapBuildOutcome& outcome = job.run();
    EXPECT_TRUE(outcome.bothFilesWritten());
    EXPECT_EQ(outcome.presets, 30);
    EXPECT_EQ(plugin->getProcessLock()->load(), 0);

    render.gate(false);
    const long afterWalk = render.count();
    render.noteOn(64);
    render.waitFor(afterWalk + 8);
    render.stop();
    const auto blocks = render.blocks();

    int locked = 0, lockedLoud = 0;
    for (std::size_t i = static_cast<std::size_t>(firstDuring); i < blocks.size(); ++i)
        if (blocks[i].lockBefore > 0 && blocks[i].lockAfter > 0)
        {
            ++locked;
            lockedLoud += blocks[i].rms != 0.0;
        }
    EXPECT_GE(locked, 2 * 30) << "blocks rendered during the walk";
    EXPECT_EQ(lockedLoud, 0);

    std::size_t noteBlock = blocks.size();
    for (std::size_t i = static_cast<std::size_t>(afterWalk); i < blocks.size(); ++i)
        if (blocks[i].noteOnSent)
        {
            noteBlock = i;
            break;
        }
    ASSERT_LT(noteBlock, blocks.size());
    EXPECT_EQ(blocks[noteBlock].lockBefore, 0);
    EXPECT_GT(blocks[noteBlock].rms, 0.001) << "the note sounds in its first block";
    EXPECT_GT(blocks.back().rms, 0.01);
}
