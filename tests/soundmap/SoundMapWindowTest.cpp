// The sound map's windows shown for real, each test on an X server of its own: the map builder's
// progress window over a whole build and a cancelled one, and the generation settings dialog. The
// test's thread is the GUI library's message thread; events reach the windows through their peers
// as the window system delivers them.
#include "CMapLookAndFeel.h"
#include "ComponentClick.h"
#include "CPresetCache.h"
#include "MapBuilderSettings.h"
#include "MapRig.h"
#include "MessageLoop.h"
#include "PresetMapBuilder.h"
#include "LiveInstance.h"
#include "PrivateXServer.h"
#include "VstguiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// The GUI library leaves X errors to the host inside a plug-in; with none here, Xlib's default
// handler would end the process at the first harmless one (a property atom that no window
// manager created on the bare virtual server).
extern "C" {
using XErrorHandlerFunction = int (*)(void*, void*);
XErrorHandlerFunction XSetErrorHandler(XErrorHandlerFunction);
}

namespace
{
using namespace kleo::test;

int ignoreXError(void*, void*)
{
    return 0;
}

// Asks a condition on the message thread until it holds, then acts once.
class WhenReady : public juce::Timer
{
public:
    WhenReady(std::function<bool()> ready, std::function<void()> act) : ready_(std::move(ready)), act_(std::move(act))
    {
        startTimer(5);
    }
    void timerCallback() override
    {
        if (!ready_())
            return;
        stopTimer();
        act_();
    }

private:
    std::function<bool()> ready_;
    std::function<void()> act_;
};

juce::Button* findButton(juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* b = dynamic_cast<juce::Button*>(child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

void savePng(const juce::Image& image, const char* name)
{
    juce::FileOutputStream out(juce::File((outputFolder() / name).string()));
    out.setPosition(0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// The GUI library started on the test's private screen (so after the server), with the plug-in's
// look and an X error handler as a host keeps one.
class Gui
{
public:
    Gui()
    {
        XSetErrorHandler(ignoreXError);
        juce::LookAndFeel::setDefaultLookAndFeel(&laf);
    }
    ~Gui()
    {
        // Whatever was posted runs before the objects it names go.
        runPostedMessages();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }

private:
    juce::ScopedJuceInitialiser_GUI init;
    CMapLookAndFeel laf;
};

// The share of the progress bar's width drawn in its fill colour, along a row above its text.
double barFill(juce::AlertWindow& window)
{
    for (auto* child : window.getChildren())
        if (auto* bar = dynamic_cast<juce::ProgressBar*>(child))
        {
            const juce::Image shown = bar->createComponentSnapshot(bar->getLocalBounds());
            const juce::Colour fill = bar->findColour(juce::ProgressBar::foregroundColourId);
            const int y = std::max(2, shown.getHeight() / 5);
            int filled = 0;
            for (int x = 0; x < shown.getWidth(); ++x)
                filled += sameRGB(shown.getPixelAt(x, y), fill, 6);
            return static_cast<double>(filled) / shown.getWidth();
        }
    return -1.0;
}

using SoundMapWindowTest = MapLibraryTest;
}  // namespace

TEST_F(SoundMapWindowTest, ABuildShowsItsStepsAndReachesTheEditorOnlyOnTheMessageThread)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    Gui gui;
    PresetRig& r = startWith({.presets = 30, .types = 3});
    MailboxEditor editor;  // this thread is the message thread
    // The editor's idle, as the host gives it while the build runs.
    struct Idle : juce::Timer
    {
        explicit Idle(MailboxEditor& e) : editor(e) { startTimer(10); }
        void timerCallback() override { editor.drain(); }
        MailboxEditor& editor;
    } idle(editor);
    r.params.setEditor(&editor);
    r.soundMap.setEditor(&editor);

    // Halfway through the walk the window is photographed with its first step showing and its
    // bar moved on with the walk (15 of 30 presets: an eighth of the bar); the walk waits for it.
    SupportProxy proxy(r.soundMap);
    std::atomic<bool> photographed{false};
    std::unique_ptr<WhenReady> camera;
    PresetMapBuilder* builder = nullptr;
    proxy.beforeRead = [&](int reads, int) {
        if (reads != 15)
            return;
        juce::MessageManager::callAsync([&] {
            camera = std::make_unique<WhenReady>(
                [&] {
                    juce::AlertWindow& w = *builder->getAlertWindow();
                    return w.getDescription().contains("Analysing all presets") && barFill(w) >= 0.1;
                },
                [&] {
                    juce::AlertWindow& w = *builder->getAlertWindow();
                    EXPECT_TRUE(w.isShowing());
                    EXPECT_TRUE(w.isCurrentlyModal());
                    EXPECT_LT(barFill(w), 0.2);
                    savePng(w.createComponentSnapshot(w.getLocalBounds()), "map-builder-progress.png");
                    photographed = true;
                });
        });
        // A limit only ends a hung run: a bar that never moves leaves the photograph untaken.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!photographed && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
    };

    bool finished = false, userCancelled = true;
    MapBuildOutcome outcome;
    std::vector<std::pair<double, std::string>> shown;
    builder = PresetMapBuilder::launch(&proxy, [&](const MapBuildOutcome& o, bool cancelled) {
        outcome = o;
        userCancelled = cancelled;
        shown = builder->getShownSteps();
        finished = true;
        // The map view then closes the sound map, on this thread.
        r.soundMap.closeSoundMap();
    });
    ASSERT_TRUE(pumpMessagesUntil([&] { return finished; }));
    editor.drain();

    EXPECT_TRUE(photographed);
    EXPECT_FALSE(userCancelled);
    EXPECT_TRUE(outcome.bothFilesWritten());
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].second, "Analysing all presets (1-2 min.)...");
    EXPECT_EQ(shown[3].second, "Completed !");
    EXPECT_EQ(shown[3].first, 0.75);
    EXPECT_EQ(r.soundMap.getProcessLock()->load(), 0);
    EXPECT_EQ(editor.postedParameters, 0) << "the walk reads beside the instance";
    EXPECT_EQ(editor.postedOthers, 0) << "the build asks nothing else of the editor";
    EXPECT_EQ(editor.offThread, 0);
    EXPECT_EQ(editor.editorCalls, std::vector<std::string>{"closeSoundMap"});
    r.params.setEditor(nullptr);
    r.soundMap.setEditor(nullptr);
}

TEST_F(SoundMapWindowTest, CancelDuringTheWalkLeavesBothFilesAsTheyWere)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    Gui gui;
    PresetRig& r = startWith({.presets = 30, .types = 3});
    writeBytes(data() / "save" / "presetCache.dat", "1001001,1,1,1,0,0,old,map\n");
    writeBytes(data() / "save" / "mapBackground.png", "an old picture");
    const std::string oldCache = cacheFile(), oldImage = imageFile();

    // At the fifth preset the user presses Cancel; the walk goes on until the window, having
    // seen it, asks the thread to stop.
    SupportProxy proxy(r.soundMap);
    PresetMapBuilder* builder = nullptr;
    std::atomic<bool> pressed{false};
    proxy.beforeRead = [&](int reads, int) {
        if (reads == 4)
        {
            juce::MessageManager::callAsync([&] {
                juce::Button* cancel = findButton(*builder->getAlertWindow(), "Cancel");
                ASSERT_NE(cancel, nullptr);
                click(*cancel);
                pressed = true;
            });
            // On the build thread, which may get here before `launch` has returned the builder.
            while (!juce::Thread::currentThreadShouldExit())
                std::this_thread::yield();
        }
    };

    bool finished = false, userCancelled = false;
    MapBuildOutcome outcome;
    builder = PresetMapBuilder::launch(&proxy, [&](const MapBuildOutcome& o, bool cancelled) {
        outcome = o;
        userCancelled = cancelled;
        finished = true;
    });
    ASSERT_TRUE(pumpMessagesUntil([&] { return finished; }));

    EXPECT_TRUE(pressed);
    EXPECT_TRUE(userCancelled);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.cacheWritten || outcome.imageWritten);
    EXPECT_LT(proxy.reads, 30);
    EXPECT_EQ(r.soundMap.getProcessLock()->load(), 0);
    EXPECT_EQ(cacheFile(), oldCache);
    EXPECT_EQ(imageFile(), oldImage);
}

// The host closes the plug-in (effClose) while a rebuild walks its presets, the progress window
// up: the plug-in stops the build and joins its thread before anything of the instance or the
// GUI library goes, and deletes the builder with its window without reporting to the map view.
// (Before, the thread went on into the freed instance, and the library's teardown deleted the
// builder's window under it.)
TEST_F(SoundMapWindowTest, ClosingThePlugInDuringARebuildStopsAndJoinsTheBuildFirst)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    Gui gui;
    walk = writeGeneratedLibrary(data(), {.presets = 30, .types = 3});
    writeBytes(data() / "save" / "presetCache.dat", "1001001,1,1,1,0,0,old,map\n");
    writeBytes(data() / "save" / "mapBackground.png", "an old picture");
    const std::string oldCache = cacheFile(), oldImage = imageFile();
    std::unique_ptr<KleoVarnV> plugin = makeInstance();
    ASSERT_NE(plugin, nullptr);
    AEffect* effect = plugin->getAeffect();

    // At the tenth preset the host closes the plug-in, on the message thread; the walk waits
    // until it is told to stop (or, without anyone to tell it, until the close is over).
    SupportProxy proxy(*plugin);
    std::atomic<bool> closed{false}, toldToStop{false};
    std::atomic<int> readsAfterClose{0};
    proxy.beforeRead = [&](int reads, int) {
        readsAfterClose += closed ? 1 : 0;
        if (reads != 10)
            return;
        juce::MessageManager::callAsync([&] {
            plugin.release();  // the close deletes the instance
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
            closed = true;
        });
        // This runs on the build thread, which may get here before `launch` has returned.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!closed && !juce::Thread::currentThreadShouldExit() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        toldToStop = juce::Thread::currentThreadShouldExit() && !closed;
    };

    bool finished = false;
    PresetMapBuilder::launch(&proxy, [&](const MapBuildOutcome&, bool) { finished = true; });
    ASSERT_TRUE(pumpMessagesUntil([&] { return closed.load(); }));

    EXPECT_TRUE(toldToStop) << "the close did not stop the build before it went on";
    EXPECT_EQ(readsAfterClose, 0) << "the build read presets of a closed instance";
    EXPECT_FALSE(finished) << "the builder reported to a map view on its way out";
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0) << "the progress window outlived the plug-in";
    EXPECT_EQ(cacheFile(), oldCache);
    EXPECT_EQ(imageFile(), oldImage);
    // Whatever the builder left queued runs now, with nothing of it left to reach.
    runPostedMessages();
    EXPECT_FALSE(finished);
}

TEST_F(SoundMapWindowTest, SettingsOkGivesTheWeightsAndEscapeKeepsThem)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    Gui gui;
    CPresetCache::sWeights = {1.0f, 10.0f, 7.0f, 2.0f};
    auto settingsShown = [] {
        auto* dialog = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
        return dialog != nullptr && dialog->isShowing() && dialog->getPeer() != nullptr
            && dynamic_cast<MapBuilderSettings*>(dialog->getContentComponent()) != nullptr;
    };
    auto current = [] {
        auto* dialog = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
        return std::pair{dialog, dynamic_cast<MapBuilderSettings*>(dialog->getContentComponent())};
    };

    // OK, clicked: 1234, and the sliders go back into the weights.
    WhenReady pressOk(settingsShown, [&] {
        auto [dialog, settings] = current();
        EXPECT_EQ(dialog->getName(), "Generation settings");
        EXPECT_FLOAT_EQ(settings->getWeight("Par"), 7.0f) << "the sliders start from the weights";
        settings->setWeight("Par", 3.5f);
        savePng(dialog->createComponentSnapshot(dialog->getLocalBounds()), "map-builder-settings-window.png");
        click(settings->getOkButton());
    });
    EXPECT_EQ(MapBuilderSettings::editWeights(nullptr), MapBuilderSettings::kOkResult);
    EXPECT_EQ(CPresetCache::sWeights, (std::array<float, 4>{1.0f, 10.0f, 3.5f, 2.0f}));

    // Escape: another result, and the weights stay as they were.
    WhenReady pressEscape(settingsShown, [&] {
        auto [dialog, settings] = current();
        settings->setWeight("Inst", 9.0f);
        dialog->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    });
    EXPECT_NE(MapBuilderSettings::editWeights(nullptr), MapBuilderSettings::kOkResult);
    EXPECT_EQ(CPresetCache::sWeights, (std::array<float, 4>{1.0f, 10.0f, 3.5f, 2.0f}));
    CPresetCache::sWeights = {1.0f, 10.0f, 7.0f, 2.0f};
}
