#include "CMapLookAndFeel.h"
#include "JuceStartup.h"
#include "JuceUserDialogs.h"
#include "KleoMessageThread.h"
#include "PrivateXServer.h"
#include "ThreadWakeUps.h"
#include "UserDialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace
{
// Woken by the timer's first callback. The minute only ends a hung run: this waits for a
// behaviour, it does not measure a duration.
class FlagTimer : public juce::Timer
{
public:
    void timerCallback() override
    {
        stopTimer();
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        fired.signal();
    }
    bool waitUntilFired() { return fired.wait(60000); }

    juce::WaitableEvent fired;
    std::atomic<bool> onMessageThread{ false };
};

class CountedWindow : public juce::TopLevelWindow
{
public:
    explicit CountedWindow(std::atomic<int>& alive) : juce::TopLevelWindow("w", false), alive_(alive) { ++alive_; }
    ~CountedWindow() override { --alive_; }

private:
    std::atomic<int>& alive_;
};

TEST(JuceStartupTest, RepeatedStartAndStopRunAMessageLoopEachTime)
{
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE(cycle);
        juceInit();
        ASSERT_TRUE(KleoMessageThread::ownsMessageThread());
        ASSERT_NE(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
        EXPECT_FALSE(juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread());

        juce::LookAndFeel* defaultLaf = nullptr;
        KleoMessageThread::runOnMessageThread([&] { defaultLaf = &juce::LookAndFeel::getDefaultLookAndFeel(); });
        EXPECT_NE(dynamic_cast<CMapLookAndFeel*>(defaultLaf), nullptr);
        EXPECT_EQ(defaultLaf, getProcessLookAndFeel()); // the same object in every cycle
        EXPECT_EQ(juce::Font::getFallbackFontName(), "Verdana");

        // Timers (the preferences' delayed save relies on them) fire on the loop's thread.
        FlagTimer timer;
        timer.startTimer(10);
        EXPECT_TRUE(timer.waitUntilFired());
        EXPECT_TRUE(timer.onMessageThread);
        timer.stopTimer();

        juceTerminate();
        EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
        EXPECT_FALSE(KleoMessageThread::isStarted());
    }
}

// Storage and the windows reach the GUI library's dialogs through storage's slot, handed over at
// the start and kept after the stop (they show nothing without a message thread).
TEST(JuceStartupTest, StartHandsStorageTheLibrarysDialogs)
{
    juceInit();
    IUserDialogs* handed = &UserDialogs::get();
    EXPECT_NE(dynamic_cast<JuceUserDialogs*>(handed), nullptr);
    juceTerminate();
    EXPECT_EQ(&UserDialogs::get(), handed);
    EXPECT_EQ(UserDialogs::get().chooseFileToOpen("Open", juce::File(), "*"), juce::File());
}

TEST(JuceStartupTest, TerminateDeletesEveryTopLevelWindow)
{
    juceInit();
    std::atomic<int> alive{ 0 };
    KleoMessageThread::runOnMessageThread([&] {
        for (int i = 0; i < 3; ++i)
            new CountedWindow(alive);
    });
    ASSERT_EQ(alive.load(), 3);
    int before = 0;
    KleoMessageThread::runOnMessageThread([&] { before = juce::TopLevelWindow::getNumTopLevelWindows(); });
    EXPECT_EQ(before, 3);
    juceTerminate();
    EXPECT_EQ(alive.load(), 0);
}

// The tooltip window asks the display where the pointer is several times a second for as long as it
// exists. The editor draws tooltips of its own; the library's are for its top-level windows (the
// sound map and its dialogs): the tooltip window lives only while an editor is open and such a
// window is on the screen, so that neither a plug-in nobody looks at nor an open editor alone is
// woken by it. The editors' idle looks.
TEST(JuceStartupUnderX, TheTooltipWindowLivesOnlyWhileAnEditorShowsAWindowOfTheLibrary)
{
    using namespace std::chrono_literals;
    using kleo::test::wakeUpsOver;
    KLEO_PRIVATE_X_SERVER(server);
    juceInit();
    pid_t tid = 0;
    KleoMessageThread::runOnMessageThread([&] { tid = gettid(); });
    constexpr long kAtMostWhenIdle = 2;  // the one sleep the thread may still be on its way into
    std::unique_ptr<juce::DocumentWindow> map;
    const auto showWindow = [&] {
        KleoMessageThread::runOnMessageThread([&] {
            map = std::make_unique<juce::DocumentWindow>("Sound MAP", juce::Colours::grey, 0);
            map->setBounds(10, 10, 200, 100);
            map->setVisible(true);
        });
    };
    const auto closeWindow = [&] { KleoMessageThread::runOnMessageThread([&] { map.reset(); }); };
    // What a change set going (a window's last paints, a poll the library's timer had already
    // sent) ends before a count.
    const auto settle = [] {
        std::this_thread::sleep_for(300ms);
        KleoMessageThread::runOnMessageThread([] {});
    };

    EXPECT_LE(wakeUpsOver(tid, 500ms), kAtMostWhenIdle) << "no editor yet";
    juceStartWindowing();
    juceWindowingIdle();
    EXPECT_FALSE(juceHasTooltipWindow()) << "an editor open, no window of the library";
    settle();
    EXPECT_LE(wakeUpsOver(tid, 1000ms), kAtMostWhenIdle) << "an editor open, no window of the library";
    showWindow();
    juceWindowingIdle();
    EXPECT_TRUE(juceHasTooltipWindow()) << "an editor shows a window of the library";
    juceStartWindowing();
    juceEndWindowing();
    juceWindowingIdle();
    EXPECT_TRUE(juceHasTooltipWindow()) << "one of two editors closed";
    closeWindow();
    juceWindowingIdle();
    EXPECT_FALSE(juceHasTooltipWindow()) << "the window closed";
    settle();
    EXPECT_LE(wakeUpsOver(tid, 1000ms), kAtMostWhenIdle) << "the window closed";
    showWindow();
    juceWindowingIdle();
    EXPECT_TRUE(juceHasTooltipWindow()) << "a window shown again";
    juceEndWindowing();
    EXPECT_FALSE(juceHasTooltipWindow()) << "every editor closed, the window still there";
    // An extra close changes nothing; the next opening with the window shown has tooltips again.
    juceEndWindowing();
    juceStartWindowing();
    EXPECT_TRUE(juceHasTooltipWindow()) << "an editor open again";
    closeWindow();
    juceWindowingIdle();
    EXPECT_FALSE(juceHasTooltipWindow()) << "the window closed again";
    juceTerminate();
    EXPECT_FALSE(juceHasTooltipWindow()) << "the library stopped";
}

// The id of this process's thread of that name (the library names its threads), or 0.
pid_t threadNamed(const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name)
            return static_cast<pid_t>(std::stol(task.path().filename().string()));
    }
    return 0;
}

// Once a timer has run, the library's timer thread lives as long as the library: while no timer
// runs it sleeps until one starts, instead of looking every 100 ms for good. A timer started after
// such a sleep still waits its whole period before its first call.
TEST(JuceStartupTest, TheLibrarysTimerThreadSleepsWhileNoTimerRuns)
{
#if !KLEO_JUCE_TIMER_THREAD_CHANGED
    GTEST_SKIP() << "the build could not change the library's timer thread (see the configure warning)";
#endif
    using namespace std::chrono_literals;
    using kleo::test::wakeUpsOver;
    juceInit();
    FlagTimer first;
    first.startTimer(10);
    ASSERT_TRUE(first.waitUntilFired());
    const pid_t timerThread = threadNamed("JUCE Timer");
    ASSERT_NE(timerThread, 0);
    constexpr long kAtMostWhenIdle = 2;  // the one sleep the thread may still be on its way into
    EXPECT_LE(wakeUpsOver(timerThread, 1500ms), kAtMostWhenIdle) << "no timer runs";

    FlagTimer second;
    const auto started = std::chrono::steady_clock::now();
    second.startTimer(400);
    ASSERT_TRUE(second.waitUntilFired());
    // Late under load perhaps, never early: the rest before the start is not counted.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 350ms);
    juceTerminate();
}

// A window of the library that shows no change wakes nobody: its paint timer, which would call
// its paint pass at the display's frame rate for as long as it exists, stops when nothing is left
// to paint. A repaint starts it again: the window is painted without anyone's help (here the
// library runs on our own thread, which only sleeps until a message comes), and then it stops.
TEST(JuceStartupUnderX, AWindowThatShowsNoChangeWakesNobody)
{
#if !KLEO_JUCE_WINDOW_PAINT_TIMER_CHANGED
    GTEST_SKIP() << "the build could not change the library's window paint timer (see the configure warning)";
#endif
    using namespace std::chrono_literals;
    KLEO_PRIVATE_X_SERVER(server);
    juceInit();
    struct Counted : juce::Component
    {
        void paint(juce::Graphics& g) override
        {
            g.fillAll(juce::Colours::darkblue);
            ++paints;
        }
        std::atomic<int> paints{0};
    };
    std::unique_ptr<Counted> window;
    pid_t messageThread = 0;
    KleoMessageThread::runOnMessageThread([&] {
        messageThread = gettid();
        window = std::make_unique<Counted>();
        window->setBounds(20, 20, 160, 90);
        window->addToDesktop(0);
        window->setVisible(true);
    });
    // The limit only ends a hung run.
    const auto paintedAfter = [&](int count) {
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (window->paints.load() <= count && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        return window->paints.load() > count;
    };
    ASSERT_TRUE(paintedAfter(0)) << "the window's first paint";
    const pid_t timerThread = threadNamed("JUCE Timer");
    ASSERT_NE(timerThread, 0) << "the paint went through the window's timer";
    // Both threads' sleeps over an interval; at the display's frame rate they would be some 200.
    const auto wakeUps = [&] {
        std::this_thread::sleep_for(300ms);  // what the last paint set going ends first
        const long before = kleo::test::voluntarySwitches(messageThread) + kleo::test::voluntarySwitches(timerThread);
        std::this_thread::sleep_for(1000ms);
        return kleo::test::voluntarySwitches(messageThread) + kleo::test::voluntarySwitches(timerThread) - before;
    };
    constexpr long kAtMostWhenIdle = 3;  // a sleep each thread may still be on its way into, and one
    EXPECT_LE(wakeUps(), kAtMostWhenIdle) << "after the first paint";

    int painted = 0;
    KleoMessageThread::runOnMessageThread([&] {
        painted = window->paints.load();
        window->repaint();
    });
    EXPECT_TRUE(paintedAfter(painted)) << "a repaint is painted by the window's own timer";
    EXPECT_LE(wakeUps(), kAtMostWhenIdle) << "after the repaint";
    KleoMessageThread::runOnMessageThread([&] { window.reset(); });
    juceTerminate();
}

TEST(JuceStartupTest, PostDeleteHandlingWithoutTheLibraryDoesNothing)
{
    jucePostDeletePeerHandling();
    SUCCEED();
}
} // namespace
