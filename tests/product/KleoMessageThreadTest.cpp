// The hand-over of the message-thread role to a host's editor thread: while an editor is open the
// thread that opened it runs the library's pending work at each idle; after the last close our
// own thread takes the role back, and the library is never restarted on the way.
#include "IEditorEventLoop.h"
#include "KleoMessageThread.h"
#include "PrivateXServer.h"
#include "ThreadWakeUps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

namespace
{
// Where (and whether) a message posted now runs.
struct Posted
{
    std::atomic<bool> ran{false};
    std::thread::id thread;
};

void post(Posted& p)
{
    juce::MessageManager::callAsync([&p] {
        p.thread = std::this_thread::get_id();
        p.ran = true;
    });
}

std::thread::id messageThreadId()
{
    std::thread::id id;
    KleoMessageThread::runOnMessageThread([&] { id = std::this_thread::get_id(); });
    return id;
}

pid_t messageThreadTid()
{
    pid_t tid = 0;
    KleoMessageThread::runOnMessageThread([&] { tid = gettid(); });
    return tid;
}

// An idle interval long enough for a polling loop to show (hundreds of sleeps), with room for the
// one sleep a thread may still be on its way into when the interval starts.
constexpr auto kIdle = std::chrono::milliseconds(500);
constexpr long kAtMostWhenIdle = 2;

// Only ends a hung run: the waits below wait for a behaviour, they do not time it.
constexpr auto kHung = std::chrono::seconds(60);

class KleoMessageThreadTest : public ::testing::Test
{
protected:
    void SetUp() override { KleoMessageThread::start([] {}); }
    void TearDown() override { KleoMessageThread::stop([] {}); }
    IEditorEventLoop& loop = KleoMessageThread::editorEventLoop();
};
} // namespace

TEST_F(KleoMessageThreadTest, TheOpeningThreadRunsPendingWorkAtEachIdleUntilTheLastClose)
{
    ASSERT_TRUE(KleoMessageThread::ownsMessageThread());
    const auto ours = messageThreadId();
    ASSERT_NE(ours, std::this_thread::get_id());
    auto* library = juce::MessageManager::getInstanceWithoutCreating();

    loop.editorOpening();
    EXPECT_TRUE(KleoMessageThread::isHandedOver());
    EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());

    // Posted from elsewhere while handed over: nothing runs it until the host idles.
    Posted fromAudio;
    std::thread([&] { post(fromAudio); }).join();
    EXPECT_FALSE(fromAudio.ran);
    loop.hostIdle();
    EXPECT_TRUE(fromAudio.ran);
    EXPECT_EQ(fromAudio.thread, std::this_thread::get_id());

    // A second editor: the first close keeps the hand-over.
    loop.editorOpening();
    loop.editorClosed();
    EXPECT_TRUE(KleoMessageThread::isHandedOver());
    loop.editorClosed();
    EXPECT_FALSE(KleoMessageThread::isHandedOver());
    EXPECT_FALSE(juce::MessageManager::getInstance()->isThisTheMessageThread());

    // Our thread again, running posted work without any idle; the same library throughout.
    Posted afterwards;
    post(afterwards);
    EXPECT_NE(messageThreadId(), std::this_thread::get_id());
    EXPECT_TRUE(afterwards.ran);   // ran before the call above, which queued behind it
    EXPECT_NE(afterwards.thread, std::this_thread::get_id());
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), library);
    // An extra close changes nothing.
    loop.editorClosed();
    EXPECT_FALSE(KleoMessageThread::isHandedOver());
}

TEST_F(KleoMessageThreadTest, IdlesFromAnotherHostThreadMakeThatThreadTheMessageThread)
{
    loop.editorOpening();
    Posted p;
    post(p);
    std::thread::id idler;
    std::thread([&] {
        idler = std::this_thread::get_id();
        loop.hostIdle();
    }).join();
    EXPECT_TRUE(p.ran);
    EXPECT_EQ(p.thread, idler);
    loop.editorClosed();
}

TEST_F(KleoMessageThreadTest, StopWhileHandedOverEndsTheHandOverFirst)
{
    loop.editorOpening();
    bool ranOnOurs = false;
    KleoMessageThread::stop([&] {
        ranOnOurs = juce::MessageManager::getInstance()->isThisTheMessageThread() &&
                    !KleoMessageThread::isHandedOver();
    });
    EXPECT_TRUE(ranOnOurs);
    EXPECT_FALSE(KleoMessageThread::isHandedOver());
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    // The next start is a fresh library with nothing handed over.
    KleoMessageThread::start([] {});
    EXPECT_FALSE(KleoMessageThread::isHandedOver());
    loop.editorOpening();
    EXPECT_TRUE(KleoMessageThread::isHandedOver());
    loop.editorClosed();
}

// A plug-in that nobody plays or looks at: our thread sleeps until a message comes, runs it at
// once, and a stop ends it at once, however long it slept.
TEST_F(KleoMessageThreadTest, AnIdleLoopSleepsUntilAMessageOrAStopComes)
{
    ASSERT_TRUE(KleoMessageThread::ownsMessageThread());
    const pid_t tid = messageThreadTid();
    const long idle = kleo::test::wakeUpsOver(tid, kIdle);
    ASSERT_GE(idle, 0);
    EXPECT_LE(idle, kAtMostWhenIdle);

    // Posted from another thread while the loop sleeps.
    std::promise<std::thread::id> ran;
    auto ranOn = ran.get_future();
    std::thread([&] { juce::MessageManager::callAsync([&] { ran.set_value(std::this_thread::get_id()); }); }).join();
    ASSERT_EQ(ranOn.wait_for(kHung), std::future_status::ready);
    EXPECT_EQ(ranOn.get(), messageThreadId());

    // Asleep again, then stopped from another thread.
    EXPECT_LE(kleo::test::wakeUpsOver(tid, kIdle), kAtMostWhenIdle);
    auto stopped = std::async(std::launch::async, [] { KleoMessageThread::stop([] {}); });
    if (stopped.wait_for(kHung) != std::future_status::ready)
    {
        ADD_FAILURE() << "the stop did not end the loop";
        std::abort();  // the process could not end either
    }
    EXPECT_FALSE(KleoMessageThread::isStarted());
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
}

// A window on our thread while no editor has the loop: what the display sends it wakes the loop
// (the display's connection is among what the loop sleeps on), a real click through the X server.
TEST(KleoMessageThreadUnderX, AClickReachesAWindowOfAnIdleLoop)
{
    KLEO_PRIVATE_X_SERVER(server);
    KleoMessageThread::start([] {});
    ASSERT_TRUE(KleoMessageThread::ownsMessageThread());

    struct Target : juce::Component
    {
        std::promise<void> pressed;
        std::atomic<bool> once{false};
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }
        void mouseDown(const juce::MouseEvent&) override
        {
            if (!once.exchange(true))
                pressed.set_value();
        }
    };
    Target* target = nullptr;
    const std::string title = "idle-loop-" + std::to_string(getpid());
    KleoMessageThread::runOnMessageThread([&] {
        target = new Target();
        target->setName(title);
        target->setBounds(100, 100, 200, 150);
        target->addToDesktop(0);
        target->setVisible(true);
    });
    auto pressed = target->pressed.get_future();
    const std::string find = "timeout 60 xdotool search --sync --onlyvisible --name '" + title + "' >/dev/null";
    ASSERT_EQ(std::system(find.c_str()), 0);
    ASSERT_EQ(std::system("xdotool mousemove --sync 200 175 click 1"), 0);
    EXPECT_EQ(pressed.wait_for(kHung), std::future_status::ready);

    KleoMessageThread::runOnMessageThread([&] { delete target; });
    KleoMessageThread::stop([] {});
}

TEST(KleoMessageThreadForeign, AMessageThreadThatIsNotOursIsNeverHandedOver)
{
    juce::ScopedJuceInitialiser_GUI library;
    KleoMessageThread::start([] {});
    auto& loop = KleoMessageThread::editorEventLoop();
    std::thread([&] {
        loop.editorOpening();
        loop.hostIdle();
    }).join();
    EXPECT_FALSE(KleoMessageThread::isHandedOver());
    EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
    loop.editorClosed();
    KleoMessageThread::stop([] {});
}
