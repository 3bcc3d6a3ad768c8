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

// A host holds a note while the map is rebuilt: the walk reads every preset beside the instance,
// so every block rendered through it goes on sounding the held note, unsilenced and unrestarted,
// however the walk's reads and the blocks interleave.
TEST(MapBuildAudioTest, TheHeldNoteSoundsThroughTheWholeWalk)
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

    // Through the walk the audio thread renders two blocks before each read, so the walk and the
    // blocks interleave whatever the speed of either.
    render.gate(true);
    SupportProxy proxy(*plugin);
    proxy.beforeRead = [&](int, int) {
        const long count = render.count();
        render.allow(2);
        render.waitFor(count + 2);
    };
    Silent progress;
    MapBuildJob job(&proxy, progress);
    const long firstDuring = render.count();
    const MapBuildOutcome& outcome = job.run();
    const long lastDuring = render.count();
    EXPECT_TRUE(outcome.bothFilesWritten());
    EXPECT_EQ(outcome.presets, 30);
    render.gate(false);
    render.stop();
    const auto blocks = render.blocks();

    ASSERT_GE(lastDuring - firstDuring, 2 * 30) << "blocks rendered during the walk";
    int locked = 0, quiet = 0;
    for (long i = firstDuring; i < lastDuring; ++i)
    {
        const auto& b = blocks[static_cast<std::size_t>(i)];
        locked += b.lockBefore > 0 || b.lockAfter > 0;
        quiet += !(b.rms > 0.01);
    }
    EXPECT_EQ(locked, 0) << "blocks silenced by the process lock";
    EXPECT_EQ(quiet, 0) << "blocks where the held note did not sound";
}
