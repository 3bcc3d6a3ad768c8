/*
 * Runs the map build job over generated preset libraries and checks what it shows, what it writes
 * and what it leaves alone. A recording progress object collects the step texts and bar positions
 * and can ask for a stop, while a proxy in front of the instance counts the preset reads and lets
 * a test act before each one. Stops, write errors and a throw are then judged by the outcome flags
 * and by comparing the two map files with the bytes they held before. Further tests compare the
 * instance's state before and after a build, and a preset read beside the instance with the same
 * preset loaded.
 */
#include "CPresetCache.h"
#include "MapBuildJob.h"
#include "MapRig.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

namespace
{
using namespace kleo::test;

// Records what the job shows; asks it to stop once `stopWhen` says so.
class RecordingProgress : public MapBuildJob::Progress
{
public:
    // Left empty in runs that are to finish; shouldStop tests it before calling.
    std::function<bool()> stopWhen;  // asked from the picture's threads too
    // Not locked, so a stopWhen that reads it from the picture's threads needs the job to show no
    // step at that moment.
    std::vector<std::pair<double, std::string>> shown;
    std::atomic<bool> stop{false};

    bool shouldStop() override
    {
        // The answer latches: after the first yes the condition is not asked again, so a stop
        // holds even if the condition would later turn false.
        if (!stop && stopWhen && stopWhen())
            stop = true;
        return stop;
    }
    void showStep(double progress, const std::string& text) override { shown.emplace_back(progress, text); }
    // Kept apart from the steps, so that the 30 bar positions of a walk do not mix into texts().
    void showProgress(double progress) override { walk.push_back(progress); }
    std::vector<double> walk;
    std::vector<std::string> texts() const
    {
        std::vector<std::string> t;
        for (const auto& s : shown)
            t.push_back(s.second);
        return t;
    }
};

// In the order the job shows them. An interrupted run is expected to show a leading part of this
// list, so a stop while placing gives the first two.
const std::vector<std::string> kAllTexts = {"Analysing all presets (1-2 min.)...", "Placing presets on map (~10 min.)...",
                                            "Computing map background (~5 min.)...", "Completed !"};

class MapBuildJobTest : public MapLibraryTest
{
protected:
    // Files from an earlier build, which an interrupted one must leave as they are.
    void writeOldFiles()
    {
        // The contents need not be a usable cache or picture: they are compared as bytes, and
        // differ from what a build would write.
        writeBytes(data() / "save" / "presetCache.dat", "1001001,1,1,1,0,0,old,map\n");
        writeBytes(data() / "save" / "mapBackground.png", "an old picture");
        oldCache = cacheFile();
        oldImage = imageFile();
    }
    std::string oldCache, oldImage;
};
}  // namespace

TEST_F(MapBuildJobTest, AFullRunShowsEveryStepAndWritesBothFiles)
{
    PresetRig& r = startWith({.presets = 30, .types = 3});
    writeOldFiles();
    RecordingProgress progress;
    MapBuildJob job(&r.soundMap, progress);
    const MapBuildOutcome& outcome = job.run();

    EXPECT_EQ(progress.texts(), kAllTexts);
    // With four steps shown, the last is the completion text at 0.75 and the second is the placing
    // step at 0.25.
    EXPECT_EQ(progress.shown.back().first, 0.75);
    EXPECT_EQ(progress.shown[1].first, 0.25);
    EXPECT_TRUE(outcome.bothFilesWritten());
    EXPECT_FALSE(outcome.cancelled || outcome.failed);
    EXPECT_EQ(outcome.presets, 30);
    EXPECT_EQ(r.soundMap.getProcessLock()->load(), 0);
    // The bar moves with the walk: one step per preset, from above 0 up to the next step's 0.25.
    ASSERT_EQ(progress.walk.size(), 30u);
    EXPECT_GT(progress.walk.front(), 0.0);
    EXPECT_TRUE(std::is_sorted(progress.walk.begin(), progress.walk.end()));
    // The walk fills the first quarter evenly: entry 14 is the 15th of 30 presets, so 15 / 30 *
    // 0.25 = 0.125.
    EXPECT_DOUBLE_EQ(progress.walk[14], 0.125);
    EXPECT_DOUBLE_EQ(progress.walk.back(), 0.25);

    CPresetCache cache;
    ASSERT_TRUE(cache.loadCache("save/presetCache.dat", &product));
    ASSERT_EQ(cache.getEntries().size(), 30u);
    // Each starts at the opposite end, so the entries pull them apart. The map must span its full
    // width exactly: an x of -1 or 1024 would fail as surely as an unused margin.
    float left = 1023, right = 0;
    for (const auto& e : cache.getEntries())
    {
        left = std::min(left, e.x);
        right = std::max(right, e.x);
    }
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 1023.0f);
    // A missing or undecodable file gives a null image of width 0, so the width check covers those
    // too.
    const juce::Image picture = juce::ImageFileFormat::loadFrom(juce::File((data() / "save" / "mapBackground.png").string()));
    EXPECT_EQ(picture.getWidth(), 1024);
}

// Wherever the job stops or fails, it leaves both files as they were: they are written only at
// its end, together.
TEST_F(MapBuildJobTest, AStopOrAFailureLeavesBothFilesAsTheyWere)
{
    struct Case
    {
        const char* name;
        // Empty for the cases where writing fails. Those set a blocker instead, and the checks
        // below tell the two kinds apart by it.
        std::function<bool(const RecordingProgress&, const SupportProxy&)> stopWhen;
        std::vector<std::string> texts;
        const char* blocker;  // a folder (not empty) under this name in the preset folder
    };
    // Atomic because the picture's threads raise it together. It counts once three steps are
    // shown, so the stop comes on the 101st question asked during the drawing.
    std::atomic<int> picturesRows{0};
    const Case cases[] = {
        {"stopped before the first step", [](auto&, auto&) { return true; }, {}, nullptr},
        {"stopped in the preset walk", [](auto&, const SupportProxy& s) { return s.reads >= 10; }, {kAllTexts[0]}, nullptr},
        {"stopped while placing",
         [](const RecordingProgress& p, auto&) { return p.shown.size() >= 2; },
         {kAllTexts[0], kAllTexts[1]},
         nullptr},
        {"stopped while drawing the picture",
         [&](const RecordingProgress& p, auto&) { return p.shown.size() >= 3 && ++picturesRows > 100; },
         {kAllTexts[0], kAllTexts[1], kAllTexts[2]},
         nullptr},
        // The picture cannot be written beside its target, after the cache was.
        {"the new picture cannot be written", {}, {kAllTexts[0], kAllTexts[1], kAllTexts[2]}, ".mapBackground.png.rebuilt"},
        // The old picture cannot be moved aside, after the new cache was put in place.
        {"the picture cannot be put in place", {}, {kAllTexts[0], kAllTexts[1], kAllTexts[2]}, ".mapBackground.png.previous"},
    };
    // One instance serves all the cases, so each pass writes the old files afresh and removes its
    // blocker at the end.
    PresetRig& r = startWith({.presets = 30, .types = 3});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeOldFiles();
        // A folder cannot be opened as a file to write, and one that holds something also
        // withstands a plain remove.
        if (c.blocker != nullptr)
            writeBytes(data() / "save" / c.blocker / "kept", "a file of the user's");
        SupportProxy proxy(r.soundMap);
        RecordingProgress progress;
        if (c.stopWhen)
            progress.stopWhen = [&] { return c.stopWhen(progress, proxy); };
        MapBuildJob job(&proxy, progress);
        const MapBuildOutcome& outcome = job.run();

        EXPECT_EQ(outcome.cancelled, c.blocker == nullptr);
        // A file that cannot be written does not count as failed; it shows in the two written
        // flags. A throw out of a read sets failed, as the next test checks.
        EXPECT_FALSE(outcome.failed);
        EXPECT_EQ(progress.texts(), c.texts);
        EXPECT_FALSE(outcome.cacheWritten || outcome.imageWritten);
        EXPECT_EQ(cacheFile(), oldCache);
        EXPECT_EQ(imageFile(), oldImage);
        EXPECT_EQ(r.soundMap.getProcessLock()->load(), 0);
        // Nothing of the job's own is left beside them.
        std::vector<std::string> left;
        // Matching on part of the name also catches temporary files such as
        // .mapBackground.png.rebuilt, and passes over unrelated files in the folder.
        for (const auto& entry : std::filesystem::directory_iterator(data() / "save"))
            if (const std::string name = entry.path().filename().string();
                name.find("presetCache") != std::string::npos || name.find("mapBackground") != std::string::npos)
                left.push_back(name);
        std::vector<std::string> expected{"mapBackground.png", "presetCache.dat"};
        // The blocking folder belongs to the user, so the job must not clear it away.
        if (c.blocker != nullptr)
            expected.push_back(c.blocker);
        // Directory order is unspecified, so both lists are sorted before they are compared.
        std::sort(left.begin(), left.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        // A stopped job shows nothing more.
        const auto shown = progress.shown.size();
        if (outcome.cancelled)
        {
            EXPECT_FALSE(job.startNewStep(3));
            EXPECT_EQ(progress.shown.size(), shown);
        }
        if (c.blocker != nullptr)
            std::filesystem::remove_all(data() / "save" / c.blocker);
    }
}

TEST_F(MapBuildJobTest, AThrowingReadEndsTheJobAndLeavesBothFiles)
{
    PresetRig& r = startWith({.presets = 30, .types = 3});
    writeOldFiles();
    SupportProxy proxy(r.soundMap);
    // The exception leaves through the job's own read call, in the middle of the walk. run() must
    // catch it and hand its message on in the outcome.
    proxy.beforeRead = [](int reads, int) {
        if (reads == 12)
            throw std::runtime_error("preset file unreadable");
    };
    RecordingProgress progress;
    MapBuildJob job(&proxy, progress);
    const MapBuildOutcome& outcome = job.run();
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.error, "preset file unreadable");
    EXPECT_FALSE(outcome.cacheWritten || outcome.imageWritten);
    EXPECT_EQ(progress.texts(), std::vector<std::string>{kAllTexts[0]});
    EXPECT_EQ(r.soundMap.getProcessLock()->load(), 0);
    EXPECT_EQ(cacheFile(), oldCache);
    EXPECT_EQ(imageFile(), oldImage);
}

// The user played with the sound and renamed it, unsaved, before rebuilding the map: afterwards,
// finished or stopped, the instance holds the same record, indices and names, the host heard no
// automation, the editor no parameter and no program change, and the audio was never silenced.
TEST_F(MapBuildJobTest, TheInstancePlaysOnWhatItPlayedThroughAWholeOrStoppedRebuild)
{
    PresetRig& r = startWith({.presets = 30, .types = 3});
    r.nav.SetIndicePreset(0, 1, 2);
    r.params.setParameter(kParamCutOff, 0.123f);
    r.params.setParameter(kParamEmphasis, 0.877f);
    r.nav.SetNouveauxNoms("Edited bank", "Edited sub", "Edited preset");
    MailboxEditor editor;
    r.params.setEditor(&editor);
    r.soundMap.setEditor(&editor);
    // Clears what the edits above may have sent, so that anything found later comes from the
    // build.
    r.host.automated.clear();

    for (const bool stopped : {false, true})
    {
        SCOPED_TRACE(stopped ? "stopped in the walk" : "whole");
        const ParamProgramme before = r.soundMap.getCurrentChunk();
        const auto indices = r.indices();
        const auto newNames = r.newNames(), savedNames = r.savedNames();
        const int loads = r.loads();
        r.display.lockSeen.clear();

        SupportProxy proxy(r.soundMap);
        std::vector<int> lockInWalk;
        // Samples the lock at each read. The list's length doubles as the number of reads.
        proxy.beforeRead = [&](int, int) { lockInWalk.push_back(r.soundMap.getProcessLock()->load()); };
        RecordingProgress progress;
        if (stopped)
            progress.stopWhen = [&] { return proxy.reads >= 20; };
        std::thread builder([&] { MapBuildJob(&proxy, progress).run(); });
        builder.join();
        // Delivers on this thread whatever the builder thread posted, so a late message cannot
        // escape the checks below.
        editor.drain();

        EXPECT_EQ(std::memcmp(&before, &r.params.getRecord(), sizeof before), 0) << "the record changed";
        EXPECT_EQ(r.indices(), indices);
        EXPECT_EQ(r.newNames(), newNames);
        EXPECT_EQ(r.savedNames(), savedNames);
        EXPECT_EQ(r.loads(), loads) << "the engine was restarted";
        EXPECT_TRUE(r.display.lockSeen.empty()) << "the host was asked to refresh";
        EXPECT_TRUE(r.host.automated.empty()) << "the host heard automation";
        EXPECT_EQ(editor.postedParameters, 0);
        EXPECT_EQ(editor.postedOthers, 0);
        EXPECT_TRUE(editor.widgets.empty());
        EXPECT_EQ(lockInWalk, std::vector<int>(lockInWalk.size(), 0)) << "the audio was silenced";
        // An empty list would pass the check above, so the length matters. A stop wanted at 20
        // reads must end the walk after exactly 20, which needs the job to ask before each further
        // read.
        EXPECT_EQ(lockInWalk.size(), stopped ? 20u : 30u);
    }
    // The editor is a local of this test and the rig outlives it, so both pointers must be dropped
    // here.
    r.params.setEditor(nullptr);
    r.soundMap.setEditor(nullptr);
}

// What the walk reads beside the instance is what a load would have put in it.
TEST_F(MapBuildJobTest, AReadBesideTheInstanceGivesTheRecordALoadGives)
{
    PresetRig& r = startWith({.presets = 12, .types = 4, .seed = 9});
    for (int id = r.soundMap.getNextPresetID(-1); id >= 0; id = r.soundMap.getNextPresetID(id))
    {
        SCOPED_TRACE(id);
        ParamProgramme read{};
        // Read before the load, while the instance does not yet hold this preset from the loop, so
        // a copy of the current record would not pass.
        ASSERT_TRUE(r.soundMap.readPreset(id, read));
        r.soundMap.loadPreset(id);
        const ParamProgramme loaded = r.soundMap.getCurrentChunk();
        // The vectors give a readable difference on failure; the memcmp then covers the whole
        // record.
        std::vector<float> fromRead, fromLoad;
        r.soundMap.getPresetVector(fromRead, read);
        r.soundMap.getPresetVector(fromLoad, loaded);
        EXPECT_EQ(fromRead, fromLoad);
        EXPECT_EQ(std::memcmp(&read, &loaded, sizeof read), 0);
    }
    ParamProgramme none{};
    // No preset 500 exists among twelve. The failed read must still overwrite the zeroed record,
    // with the defaults.
    EXPECT_FALSE(r.soundMap.readPreset(GetId(0, 0, 500), none));
    const ParamProgramme defaults = r.soundMap.getDefaultChunk();
    EXPECT_EQ(std::memcmp(&none, &defaults, sizeof none), 0);
}

TEST_F(MapBuildJobTest, AnEmptyLibraryGivesAnEmptyMap)
{
    // One bank with one sub-bank and no presets: the job still goes through all four steps and
    // writes both files, the cache with no lines.
    makeBank(0, "Hollow", {{"Nothing", {}}});
    PresetRig& r = start();
    RecordingProgress progress;
    MapBuildJob job(&r.soundMap, progress);
    EXPECT_TRUE(job.run().bothFilesWritten());
    EXPECT_EQ(cacheFile(), "");
    EXPECT_EQ(progress.texts(), kAllTexts);
}
