// The hand-over of the message-thread role to a host's editor thread: while an editor is open the
// thread that opened it runs the library's pending work at each idle; after the last close our
// own thread takes the role back, and the library is never restarted on the way.
#include "IEditorEventLoop.h"
#include "KleoMessageThread.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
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
