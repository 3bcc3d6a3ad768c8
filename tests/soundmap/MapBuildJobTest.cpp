#include "CPresetCache.h"
#include "MapBuildJob.h"
#include "MapRig.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace kleo::test;

// Records what the job shows; asks it to stop once `stopWhen` says so.
class RecordingProgress : public MapBuildJob::Progress
{
public:
    std::function<bool()> stopWhen;  // asked from the picture's threads too
    std::vector<std::pair<double, std::string>> shown;
    std::atomic<bool> stop{false};

    bool shouldStop() override
    {
        if (!stop && stopWhen && stopWhen())
            stop = true;
        return stop;
    }
    void showStep(double progress, const std::string& text) override { shown.emplace_back(progress, text); }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> t;
        for (const auto& s : shown)
            t.push_back(s.second);
        return t;
    }
};

const std::vector<std::string> kAllTexts = {"Analysing all presets (1-2 min.)...", "Placing presets on map (~10 min.)...",
                                            "Computing map background (~5 min.)...", "Completed !"};

class MapBuildJobTest : public MapLibraryTest
{
protected:
    // Files from an earlier build, which an interrupted one must leave as they are.
    void writeOldFiles()
    {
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
    EXPECT_EQ(progress.shown.back().first, 0.75);
    EXPECT_EQ(progress.shown[1].first, 0.25);
    EXPECT_TRUE(outcome.bothFilesWritten());
    EXPECT_FALSE(outcome.cancelled || outcome.failed);
    EXPECT_EQ(outcome.presets, 30);
    EXPECT_EQ(r.soundMap.getProcessLock()->load(), 0);

    // The plug-in is left on the last preset of the walk.
    int last = -1;
    for (int id = r.soundMap.getNextPresetID(-1); id >= 0; id = r.soundMap.getNextPresetID(id))
        last = id;
    EXPECT_EQ(GetId(static_cast<int>(r.nav.GetIndiceFichier()), static_cast<int>(r.nav.GetIndiceBanque()),
                    static_cast<int>(r.nav.GetIndiceInstrument())),
              last);

    CPresetCache cache;
    ASSERT_TRUE(cache.loadCache("save/presetCache.dat", &product));
    ASSERT_EQ(cache.getEntries().size(), 30u);
    float left = 1023, right = 0;
    for (const auto& e : cache.getEntries())
    {
        left = std::min(left, e.x);
        right = std::max(right, e.x);
    }
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 1023.0f);
    const juce::Image picture = juce::ImageFileFormat::loadFrom(juce::File((data() / "save" / "mapBackground.png").string()));
    EXPECT_EQ(picture.getWidth(), 1024);
}

// Where the job stops decides what it leaves: nothing in step 0, the cache after step 1 (which
// always runs to its end), the cache but not the picture in step 2.
TEST_F(MapBuildJobTest, AStopLeavesTheFilesOfTheStepsNotReached)
{
    struct Case
    {
        const char* name;
        std::function<bool(const RecordingProgress&, const SupportProxy&)> stopWhen;
        std::vector<std::string> texts;
        bool cacheNew, imageNew;
    };
    std::atomic<int> picturesRows{0};
    const Case cases[] = {
        {"before the first step", [](auto&, auto&) { return true; }, {}, false, false},
        {"in the preset walk", [](auto&, const SupportProxy& s) { return s.loads >= 10; }, {kAllTexts[0]}, false, false},
        {"while placing",
         [](const RecordingProgress& p, auto&) { return p.shown.size() >= 2; },
         {kAllTexts[0], kAllTexts[1]},
         true,
         false},
        {"while drawing the picture",
         [&](const RecordingProgress& p, auto&) { return p.shown.size() >= 3 && ++picturesRows > 100; },
         {kAllTexts[0], kAllTexts[1], kAllTexts[2]},
         true,
         false},
    };
    PresetRig& r = startWith({.presets = 30, .types = 3});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeOldFiles();
        SupportProxy proxy(r.soundMap);
        RecordingProgress progress;
        progress.stopWhen = [&] { return c.stopWhen(progress, proxy); };
        MapBuildJob job(&proxy, progress);
        const MapBuildOutcome& outcome = job.run();

        EXPECT_TRUE(outcome.cancelled);
        EXPECT_FALSE(outcome.failed);
        EXPECT_EQ(progress.texts(), c.texts);
        EXPECT_EQ(outcome.cacheWritten, c.cacheNew);
        EXPECT_EQ(cacheFile() != oldCache, c.cacheNew);
        EXPECT_EQ(imageFile() != oldImage, c.imageNew);
        EXPECT_EQ(r.soundMap.getProcessLock()->load(), 0);
        // A stopped job shows nothing more.
        const auto shown = progress.shown.size();
        EXPECT_FALSE(job.startNewStep(3));
        EXPECT_EQ(progress.shown.size(), shown);
    }
}

TEST_F(MapBuildJobTest, AThrowingLoadEndsTheJobWithTheLockGivenBack)
{
    PresetRig& r = startWith({.presets = 30, .types = 3});
    writeOldFiles();
    SupportProxy proxy(r.soundMap);
    proxy.beforeLoad = [](int loads, int) {
        if (loads == 12)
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

TEST_F(MapBuildJobTest, ACacheThatCannotBeWrittenIsNeverCompleted)
{
    PresetRig& r = startWith({.presets = 6});
    // A folder where the cache file should be: the file cannot be opened for writing.
    std::filesystem::create_directories(data() / "save" / "presetCache.dat");
    RecordingProgress progress;
    MapBuildJob job(&r.soundMap, progress);
    const MapBuildOutcome& outcome = job.run();
    EXPECT_FALSE(outcome.cacheWritten);
    EXPECT_TRUE(outcome.imageWritten);
    EXPECT_FALSE(outcome.failed || outcome.cancelled);
    EXPECT_EQ(progress.texts().back(), kAllTexts[2]);
}

// The loads of the walk re-send every parameter to the editor from the builder's thread; an
// editor built on a mailbox takes them to the message thread, and nothing else of the build
// touches the editor off that thread.
TEST_F(MapBuildJobTest, TheEditorIsReachedOnlyOnItsOwnThread)
{
    PresetRig& r = startWith({.presets = 30, .types = 3});
    MailboxEditor editor;  // made here: this thread is the message thread
    r.params.setEditor(&editor);
    r.soundMap.setEditor(&editor);

    std::atomic<bool> done{false};
    MapBuildOutcome outcome;
    std::thread builder([&] {
        RecordingProgress progress;
        MapBuildJob job(&r.soundMap, progress);
        outcome = job.run();
        done = true;
    });
    while (!done)
    {
        editor.drain();
        std::this_thread::yield();
    }
    builder.join();
    editor.drain();
    // As the map view does once the build is over.
    r.soundMap.closeSoundMap();

    EXPECT_TRUE(outcome.bothFilesWritten());
    EXPECT_GT(editor.postedParameters, 30);
    EXPECT_EQ(editor.postedOthers, 0) << "the build asks nothing else of the editor";
    EXPECT_EQ(editor.offThread, 0);
    EXPECT_EQ(editor.editorCalls, std::vector<std::string>{"closeSoundMap"});
    // The widgets show the preset the walk ended on.
    const ParamProgramme record = r.soundMap.getCurrentChunk();
    EXPECT_EQ(editor.widgets.at(26), r.soundMap.getParameterValue(26, record));
    EXPECT_EQ(editor.widgets.at(27), r.soundMap.getParameterValue(27, record));
    r.params.setEditor(nullptr);
    r.soundMap.setEditor(nullptr);
}

TEST_F(MapBuildJobTest, AnEmptyLibraryGivesAnEmptyMap)
{
    makeBank(0, "Hollow", {{"Nothing", {}}});
    PresetRig& r = start();
    RecordingProgress progress;
    MapBuildJob job(&r.soundMap, progress);
    EXPECT_TRUE(job.run().bothFilesWritten());
    EXPECT_EQ(cacheFile(), "");
    EXPECT_EQ(progress.texts(), kAllTexts);
}
