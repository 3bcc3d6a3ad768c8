// The map builder against an instance whose real editor is open: every load of the walk re-sends
// the whole program from the builder's thread, and the editor's widgets still hear only the
// message thread.
#include "AParameterReceptor.h"
#include "GeneratedLibrary.h"
#include "KleoVarnVEdit.h"
#include "KleoVarnVGuiInterface.h"
#include "LiveInstance.h"
#include "MapBuildJob.h"
#include "TempDataFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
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

class Silent : public MapBuildJob::Progress
{
public:
    bool shouldStop() override { return false; }
    void showStep(double, const std::string&) override {}
};
}  // namespace

TEST(MapBuildEditorTest, TheOpenEditorHearsTheWalkOnlyOnTheMessageThread)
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
    ThreadReceptor cutOff, emphasis;
    edit->getGuiFacade()->addParameterListener(26, &cutOff);
    edit->getGuiFacade()->addParameterListener(27, &emphasis);
    AEffect* effect = plugin->getAeffect();

    std::atomic<bool> done{false};
    MapBuildOutcome outcome;
    std::thread builder([&] {
        Silent progress;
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

    EXPECT_TRUE(outcome.bothFilesWritten());
    EXPECT_EQ(outcome.presets, 30);
    EXPECT_EQ(plugin->getProcessLock()->load(), 0);
    ASSERT_FALSE(cutOff.threads.empty());
    for (const ThreadReceptor* r : {&cutOff, &emphasis})
        for (std::thread::id id : r->threads)
            EXPECT_EQ(id, std::this_thread::get_id());
    // The widgets show the preset the walk ended on.
    const ParamProgramme record = plugin->getCurrentChunk();
    EXPECT_EQ(cutOff.last, plugin->getParameterValue(26, record));
    EXPECT_EQ(emphasis.last, plugin->getParameterValue(27, record));

    edit->getGuiFacade()->removeParameterListener(26, &cutOff);
    edit->getGuiFacade()->removeParameterListener(27, &emphasis);
    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    plugin.reset();
    KleoVarnV::setEditorFactory(nullptr);
}
