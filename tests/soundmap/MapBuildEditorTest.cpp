// The map builder against an instance whose real editor is open, the user's sound edited and not
// saved: the walk reads every preset beside the instance, so the editor's widgets and toolbar
// hear nothing of it and, the build over, still show the sound the instance plays: the same
// record, names and modified mark.
#include "AParameterReceptor.h"
#include "CTextEdit.h"
#include "GeneratedLibrary.h"
#include "KleoVarnVBar.h"
#include "KleoVarnVBarLayout.h"
#include "KleoVarnVEdit.h"
#include "KleoVarnVGuiInterface.h"
#include "LiveInstance.h"
#include "MapBuildJob.h"
#include "TempDataFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace
{
using namespace kleo::test;

// A widget bound to a parameter: what it was told, and on which thread.
struct ThreadReceptor : AParameterReceptor
{
    std::vector<std::thread::id> threads;
    float last = -1.0f;
    void setParameter(int, float value) override
    {
        threads.push_back(std::this_thread::get_id());
        last = value;
    }
    void setHighlight(float) override { threads.push_back(std::this_thread::get_id()); }
};

class StopAt : public MapBuildJob::Progress
{
public:
    explicit StopAt(int stopAfterSteps) : stopAfter(stopAfterSteps) {}
    bool shouldStop() override { return steps > stopAfter; }
    void showStep(double, const std::string&) override { ++steps; }
    std::atomic<int> steps{0};
    int stopAfter;
};

std::string shownText(KleoVarnVBar& bar, long tag)
{
    auto* edit = dynamic_cast<CTextEdit*>(bar.getControl(tag));
    return edit != nullptr ? edit->getText() : "(none)";
}
}  // namespace

TEST(MapBuildEditorTest, AFinishedOrStoppedRebuildLeavesTheEditedSoundAndTheToolbarAsTheyWere)
{
    juce::ScopedJuceInitialiser_GUI gui;  // this thread is the message thread
    TempDataFolder temp;
    writeGeneratedLibrary(temp.dataFolder(), {.presets = 30, .types = 3, .seed = 4});
    KleoVarnV::setEditorFactory(&createKleoVarnVEdit);
    auto plugin = makeInstance();
    ASSERT_NE(plugin, nullptr);
    auto* edit = dynamic_cast<KleoVarnVEdit*>(plugin->getEditor());
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->openOffscreen());
    AEffect* effect = plugin->getAeffect();
    KleoVarnVBar* bar = edit->getToolbar();
    ASSERT_NE(bar, nullptr);

    // The user picks a preset and turns the cut-off: the toolbar marks the preset modified.
    plugin->loadPreset(1001003);
    plugin->programChanged();
    effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    plugin->setParameterValue(kParamCutOff, nullptr, 0.123f);
    effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    ASSERT_TRUE(bar->isModified());
    const std::string presetShown = shownText(*bar, kleo::editor::kTagPresetName);
    const std::string bankShown = shownText(*bar, kleo::editor::kTagBankName);
    ASSERT_EQ(presetShown.rfind("* ", 0), 0u) << presetShown;

    ThreadReceptor cutOff, emphasis;
    edit->getGuiFacade()->addParameterListener(26, &cutOff);
    edit->getGuiFacade()->addParameterListener(27, &emphasis);

    // A whole rebuild (up to "Completed !") and one stopped in the walk.
    for (const int stopAfter : {4, 1})
    {
        SCOPED_TRACE(stopAfter == 4 ? "whole" : "stopped");
        const ParamProgramme before = plugin->getCurrentChunk();
        std::atomic<bool> done{false};
        MapBuildOutcome outcome;
        std::thread builder([&] {
            StopAt progress(stopAfter);
            MapBuildJob job(plugin.get(), progress);
            outcome = job.run();
            done = true;
        });
        // The host keeps idling its editor while the map is rebuilt.
        while (!done)
        {
            effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
            std::this_thread::yield();
        }
        builder.join();
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        // The map view closes the sound map once the build is over, on this thread.
        plugin->closeSoundMap();
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);

        EXPECT_EQ(outcome.bothFilesWritten(), stopAfter == 4);
        EXPECT_EQ(outcome.cancelled, stopAfter != 4);
        EXPECT_EQ(plugin->getProcessLock()->load(), 0);
        const ParamProgramme after = plugin->getCurrentChunk();
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the sound changed";
        EXPECT_FLOAT_EQ(plugin->getParameterValue(kParamCutOff, after), 0.123f);
        EXPECT_TRUE(cutOff.threads.empty() && emphasis.threads.empty()) << "the widgets heard the walk";
        EXPECT_TRUE(bar->isModified());
        EXPECT_EQ(shownText(*bar, kleo::editor::kTagPresetName), presetShown);
        EXPECT_EQ(shownText(*bar, kleo::editor::kTagBankName), bankShown);
    }

    edit->getGuiFacade()->removeParameterListener(26, &cutOff);
    edit->getGuiFacade()->removeParameterListener(27, &emphasis);
    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    plugin.reset();
    KleoVarnV::setEditorFactory(nullptr);
}
