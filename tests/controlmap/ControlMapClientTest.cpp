#include "ChildProcess.h"
#include "ControlFolder.h"
#include "ControlFolderLock.h"
#include "ControlManager.h"
#include "ControlMapAlreadyExists.h"
#include "ControlMapClient.h"
#include "ControlMapInvalidName.h"
#include "ControlMapNotFound.h"
#include "ControlMapTestSupport.h"
#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <filesystem>
#include <set>
#include <string>
#include <memory>
#include <thread>

namespace
{
using T = ControlMapInterface;
using kleo::test::HandlerSpy;
using kleo::test::TempHome;
using Repository = ControlMapClient::Repository;

// What a plug-in instance does at construction: take the repository, initialise it with the
// control folder, load the default configuration into its client.
class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        repository = Repository::getInstance();
        ASSERT_NE(repository, nullptr);
        repository->init(kleo::controlmap::getControlFolder());
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            repository->add(name, ControlMap(repository->takeAvailableId(), name));
        repository->setDefault("Alpha");
        client = std::make_unique<ControlMapClient>();
        client->load(ControlMapClient::getDefault()->getName());
    }

    void TearDown() override
    {
        client.reset();
        repository = nullptr;
    }

    // Learns `id` for `param` the way the plug-in's MIDI intake and the editor idle do.
    void teach(ControlMapClient& c, int param, T::Type type, int id, float value)
    {
        c.setLearntParameter(param);
        c.setLearning(true);
        c.learn(type, id, value);
        c.processControl(type, id, value);
        c.handleAssignmentRequest();
    }

    TempHome home;
    Repository::Ptr repository;
    std::unique_ptr<ControlMapClient> client;
};

TEST_F(ClientTest, LearningAssignsTheMovedControllerAndTheParameterGlidesFromZero)
{
    client->setLearntParameter(20);
    client->setLearning(true);
    client->learn(T::kCC, 74, 0.5f);
    client->processControl(T::kCC, 74, 0.5f);
    EXPECT_EQ(client->getControlType(20), T::kNone) << "applied at the editor idle, not on the audio thread";
    EXPECT_EQ(client->getLearntControlId(), 74);

    client->handleAssignmentRequest();
    EXPECT_EQ(client->getControlType(20), T::kCC);
    EXPECT_EQ(client->getControlId(20), 74);
    EXPECT_EQ(client->getMin(T::kCC, 74, 20), 0.0f);
    EXPECT_EQ(client->getMax(T::kCC, 74, 20), 1.0f);

    HandlerSpy spy;
    for (int i = 0; i < 2000; ++i)
        client->processMapping(&spy);
    const auto v = spy.valuesOf(20);
    ASSERT_GT(v.size(), 10u);
    EXPECT_LT(v.front(), 0.02f) << "starts from 0, not from the parameter's value";
    EXPECT_EQ(v.back(), 0.5f);
}

TEST_F(ClientTest, LearnScenarios)
{
    struct Move
    {
        T::Type type;
        int id;
    };
    struct Case
    {
        const char* name;
        int preassigned; // cc number already driving parameter 5, or -1
        bool learning;
        int learntParam;
        std::vector<Move> moves;
        unsigned queued;
        T::Type finalType;
        int finalId;
    };
    const Case cases[] = {
        {"the controller that already drives the parameter queues nothing", 7, true, 5, {{T::kCC, 7}}, 0, T::kCC, 7},
        {"a second controller then moves the parameter", 7, true, 5, {{T::kCC, 7}, {T::kCC, 8}}, 1, T::kCC, 8},
        {"the same new controller many times queues one request", -1, true, 5,
         {{T::kCC, 9}, {T::kCC, 9}, {T::kCC, 9}, {T::kCC, 9}}, 1, T::kCC, 9},
        {"alternating controllers queue each change", -1, true, 5, {{T::kCC, 9}, {T::kNRPN, 300}, {T::kCC, 9}}, 3, T::kCC, 9},
        {"learning off queues nothing", -1, false, 5, {{T::kCC, 9}}, 0, T::kNone, -1},
        {"no learnt parameter queues nothing", -1, true, -1, {{T::kCC, 9}}, 0, T::kNone, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        client->create("Scratch");
        if (c.preassigned >= 0)
            client->assign(T::kCC, c.preassigned, 5);
        client->setLearntParameter(c.learntParam);
        client->setLearning(c.learning);
        for (const Move& m : c.moves)
            client->learn(m.type, m.id, 0.5f);
        EXPECT_EQ(client->getCurrent()->getPendingRequestCount(), c.queued);
        client->handleAssignmentRequest();
        EXPECT_EQ(client->getControlType(5), c.finalType);
        EXPECT_EQ(client->getControlId(5), c.finalId);
        client->setLearning(false);
    }
}

TEST_F(ClientTest, ALearnDroppedByAFullRingStillBecomesTheLearntControl)
{
    client->setLearntParameter(5);
    client->setLearning(true);
    for (int cc = 1; cc <= 17; ++cc)
        client->learn(T::kCC, cc, 0.5f);
    EXPECT_EQ(client->getCurrent()->getPendingRequestCount(), 16u);
    EXPECT_EQ(client->getLearntControlId(), 17);
    client->learn(T::kCC, 17, 0.5f); // not queued again
    client->handleAssignmentRequest();
    EXPECT_EQ(client->getControlId(5), 16) << "the sixteenth request was the last one kept";
    client->learn(T::kCC, 17, 0.5f);
    EXPECT_EQ(client->getCurrent()->getPendingRequestCount(), 0u);
}

// What a learn teaches is in the configuration's file as soon as the editor idle applies it,
// while the instance (and the repository) still live, as another process would read it: a host
// that crashes later keeps it. Each case learns into a configuration whose file is in a different
// state; the control folder itself does not exist yet in the first case (a fresh data folder).
TEST_F(ClientTest, ALearnIsOnDiskAsSoonAsTheEditorIdleAppliesIt)
{
    const juce::File folder = kleo::controlmap::getControlFolder();
    // The configurations the fixture added are on disk; without the folder the learns start as
    // on a fresh data folder.
    ASSERT_TRUE(folder.getChildFile("Beta.xml").existsAsFile());
    ASSERT_TRUE(folder.deleteRecursively());
    struct Case
    {
        const char* name;
        const char* configuration;
        int param;
        int cc;
    };
    const Case cases[] = {
        {"the default, never written before, in a folder not made yet", "Alpha", 20, 74},
        {"a second learn into the same configuration", "Alpha", 21, 75},
        {"another configuration, its file written at the learn", "Gamma", 5, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        client->load(c.configuration);
        teach(*client, c.param, T::kCC, c.cc, 0.5f);
        client->setLearning(false);

        ControlMap onDisk(-1, {});
        ASSERT_TRUE(onDisk.load(folder.getChildFile(juce::String(c.configuration) + ".xml")));
        EXPECT_EQ(onDisk.getControlType(c.param), T::kCC);
        EXPECT_EQ(onDisk.getControlId(c.param), c.cc);
        EXPECT_EQ(onDisk.compare(*repository->get(c.configuration)), 0) << "the whole configuration";
    }
    // Written through a temporary file that replaced the old one: nothing else is left.
    auto filesInFolder = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.getFullPathName().toStdString()))
            names.insert(entry.path().filename().string());
        return names;
    };
    EXPECT_EQ(filesInFolder(), (std::set<std::string>{"Alpha.xml", "Gamma.xml"}));

    // A learn that taught nothing new (the controller already drives the parameter) writes
    // nothing, and neither does learning into the shared empty configuration.
    const juce::File gamma = folder.getChildFile("Gamma.xml");
    const juce::Time earlier = gamma.getLastModificationTime() - juce::RelativeTime::hours(1);
    ASSERT_TRUE(gamma.setLastModificationTime(earlier));
    teach(*client, 5, T::kCC, 7, 0.5f);
    EXPECT_EQ(gamma.getLastModificationTime(), earlier);
    client->load(42);
    teach(*client, 6, T::kCC, 9, 0.5f);
    EXPECT_EQ(client->getControlId(6), 9);
    EXPECT_EQ(filesInFolder(), (std::set<std::string>{"Alpha.xml", "Gamma.xml"}));
}

// What the learn window changes (an assignment, a clear, a range) is written at the editor's next
// idle, once however many changes came since; a change to a configuration removed meanwhile is
// not written at all.
TEST_F(ClientTest, LearnWindowChangesAreOnDiskAfterTheNextIdle)
{
    const juce::File alpha = kleo::controlmap::getControlFolder().getChildFile("Alpha.xml");
    auto onDisk = [&] {
        ControlMap map(-1, {});
        EXPECT_TRUE(map.load(alpha));
        return map;
    };
    client->setLearntParameter(20);
    client->assign(T::kCC, 74, 20);
    for (int step = 1; step <= 50; ++step) // a knob's drag
        client->setMax(1.0f - 0.01f * static_cast<float>(step));
    client->setMin(0.1f);
    client->assign(T::kCC, 75, 21);
    client->clear(21);
    EXPECT_EQ(onDisk().getControlType(20), T::kNone) << "not before the idle";

    // The stamp as the file system keeps it (whole seconds).
    ASSERT_TRUE(alpha.setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::hours(1)));
    const juce::Time earlier = alpha.getLastModificationTime();
    client->handleAssignmentRequest();
    const ControlMap written = onDisk();
    EXPECT_EQ(written.compare(*repository->get("Alpha")), 0) << "the whole configuration";
    EXPECT_EQ(written.getControlId(20), 74);
    EXPECT_FLOAT_EQ(written.getMax(T::kCC, 74, 20), 0.5f);
    EXPECT_FLOAT_EQ(written.getMin(T::kCC, 74, 20), 0.1f);
    EXPECT_EQ(written.getControlType(21), T::kNone);

    // Nothing changed since: the next idles write nothing.
    const juce::Time writtenAt = alpha.getLastModificationTime();
    ASSERT_NE(writtenAt, earlier);
    ASSERT_TRUE(alpha.setLastModificationTime(earlier));
    client->handleAssignmentRequest();
    EXPECT_EQ(alpha.getLastModificationTime(), earlier);

    // Changed, then removed before the idle: its file stays gone.
    client->load("Gamma");
    client->assign(T::kCC, 9, 3);
    client->remove();
    client->handleAssignmentRequest();
    EXPECT_FALSE(kleo::controlmap::getControlFolder().getChildFile("Gamma.xml").exists());
    EXPECT_TRUE(client->takeWriteProblem().isEmpty());
}

// A learn the disk refuses stays in use; the reason is told once, and again only after a write
// has succeeded since.
TEST_F(ClientTest, ALearnTheDiskRefusesIsToldOnceUntilAWriteSucceeds)
{
    int cc = 10;
    auto learnAgain = [&] { teach(*client, 20, T::kCC, ++cc, 0.5f); };
    const juce::String refused = "could not save configuration, Alpha.xml: File too large";
    {
        kleo::test::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.set());
        learnAgain();
        EXPECT_EQ(client->getControlId(20), cc) << "in use all the same";
        EXPECT_EQ(client->takeWriteProblem(), refused);
        EXPECT_EQ(client->takeWriteProblem(), "") << "told once";
        learnAgain();
        EXPECT_EQ(client->takeWriteProblem(), "") << "the disk still refuses: not told at every learn";
    }
    learnAgain();
    EXPECT_EQ(client->takeWriteProblem(), "");
    ControlMap onDisk(-1, {});
    ASSERT_TRUE(onDisk.load(kleo::controlmap::getControlFolder().getChildFile("Alpha.xml")));
    EXPECT_EQ(onDisk.getControlId(20), cc) << "written with the next learn";
    {
        kleo::test::FileSizeLimit limit(16);
        learnAgain();
        EXPECT_EQ(client->takeWriteProblem(), refused) << "told again after a write succeeded";
    }
}

TEST_F(ClientTest, PendingBoundsAreShownButNeverApplied)
{
    client->setLearntParameter(5);
    client->setMin(0.2f);
    client->setMax(0.6f);
    EXPECT_EQ(client->getMin(T::kNone, -1, 5), 0.2f);
    EXPECT_EQ(client->getMax(T::kNone, -1, 5), 0.6f);
    EXPECT_EQ(client->getCurrent()->getContent().getEntryCount(), 0u);

    teach(*client, 5, T::kCC, 11, 1.0f);
    EXPECT_EQ(client->getMin(T::kCC, 11, 5), 0.0f) << "an assignment starts with 0..1";
    EXPECT_EQ(client->getMax(T::kCC, 11, 5), 1.0f);

    // Now the learnt control exists: the bounds go to that mapping.
    client->setMin(0.25f);
    EXPECT_EQ(client->getMin(T::kCC, 11, 5), 0.25f);
    EXPECT_EQ(client->getMin(T::kNone, -1, 5), 0.2f);
}

TEST_F(ClientTest, ClearAndAssign)
{
    client->assign(T::kNRPN, 400, 30);
    EXPECT_EQ(client->getLearntControlId(), 400);
    EXPECT_EQ(client->getLearntControlType(), T::kNRPN);
    EXPECT_EQ(client->getControlType(30), T::kNRPN);
    client->clear(30);
    EXPECT_EQ(client->getControlType(30), T::kNone);
    EXPECT_EQ(client->getControlId(30), -1);
    EXPECT_EQ(client->getLearntControlId(), -1);
    EXPECT_EQ(client->getLearntControlType(), T::kNone);
}

TEST_F(ClientTest, RequestsWaitInTheirConfigurationUntilItIsCurrentAgain)
{
    client->setLearntParameter(3);
    client->setLearning(true);
    client->learn(T::kCC, 21, 0.4f);
    client->load("Beta");
    client->handleAssignmentRequest();
    EXPECT_EQ(repository->get("Alpha")->getControlType(3), T::kNone);
    EXPECT_EQ(repository->get("Beta")->getControlType(3), T::kNone);

    client->load("Alpha");
    client->handleAssignmentRequest();
    EXPECT_EQ(repository->get("Alpha")->getControlId(3), 21);
}

TEST_F(ClientTest, CreateDuplicateLoadAndRemove)
{
    // Ids 0..2 are taken: a new configuration gets 3 and becomes current, empty.
    client->create("Delta");
    EXPECT_EQ(client->getCurrent()->getName(), "Delta");
    EXPECT_EQ(client->getCurrent()->getId(), 3);
    EXPECT_TRUE(client->currentIsSaveable());

    // Creating an existing name loads and empties it, without error.
    client->load("Beta");
    client->assign(T::kCC, 1, 1);
    client->create("Beta");
    EXPECT_EQ(client->getCurrent()->getName(), "Beta");
    EXPECT_EQ(client->getCurrent()->getContent().getEntryCount(), 0u);

    // Duplicate copies the current content under a new name and id.
    client->assign(T::kCC, 2, 2);
    client->duplicate("Beta copy");
    EXPECT_EQ(client->getCurrent()->getName(), "Beta copy");
    EXPECT_EQ(client->getControlId(2), 2);
    EXPECT_NE(client->getCurrent(), repository->get("Beta"));

    // A taken name: the error reaches the caller and nothing changes.
    EXPECT_THROW(client->duplicate("Alpha"), ControlMapAlreadyExists);
    EXPECT_EQ(client->getCurrent()->getName(), "Beta copy");
    EXPECT_THROW(client->create("../x"), ControlMapInvalidName);
    EXPECT_THROW(client->duplicate("a/b"), ControlMapInvalidName);
    EXPECT_EQ(client->getCurrent()->getName(), "Beta copy");
    std::thread([] {
        // The recursive lock would let this thread back in even if a throw had left it held.
        ASSERT_TRUE(gControlMapClientMutex.tryEnter()) << "every way out releases the client lock";
        gControlMapClientMutex.exit();
    }).join();

    // Unknown ids end on the shared empty configuration, which cannot be removed.
    client->load(42);
    EXPECT_EQ(client->getCurrent(), ControlMapRepository::getEmptyMap());
    EXPECT_EQ(client->getCurrent()->getId(), -1);
    EXPECT_FALSE(client->currentIsSaveable());
    EXPECT_THROW(client->remove(), ControlMapNotFound);
    EXPECT_EQ(client->getCurrent(), ControlMapRepository::getEmptyMap());

    client->load(1);
    EXPECT_EQ(client->getCurrent()->getName(), "Beta");
    EXPECT_TRUE(client->isCurrent(repository->get("Beta").get()));
    EXPECT_TRUE(client->isDefault(repository->get("Beta copy").get())) << "the last one made, not one loaded";

    // Removing the default makes the next name the default and the current configuration.
    client->select("Alpha");
    EXPECT_TRUE(client->isDefault(repository->get("Alpha").get())) << "the user's choice";
    client->remove();
    EXPECT_FALSE(repository->exists("Alpha"));
    EXPECT_EQ(client->getCurrent()->getName(), "Beta");
    EXPECT_EQ(client->getConfigNames(), juce::StringArray({"Beta", "Beta copy", "Delta", "Gamma"}));
}

TEST_F(ClientTest, WithoutAnyConfigurationEverythingIsQuiet)
{
    while (client->getConfigCount() > 0)
    {
        client->load(client->getConfigNames()[0]);
        client->remove();
    }
    EXPECT_EQ(client->getCurrent(), nullptr);
    EXPECT_EQ(ControlMapClient::getDefault(), nullptr);

    client->setLearntParameter(4);
    client->setMin(0.3f);
    client->assign(T::kCC, 1, 4);
    client->setLearning(true);
    client->learn(T::kCC, 2, 1.0f);
    HandlerSpy spy;
    client->processControl(T::kCC, 1, 1.0f);
    client->processMapping(&spy);
    client->handleAssignmentRequest();
    EXPECT_TRUE(spy.calls.empty());
    EXPECT_EQ(client->getControlType(4), T::kNone);
    EXPECT_EQ(client->getControlId(4), -1);
    EXPECT_EQ(client->getMin(T::kCC, 1, 4), 0.0f) << "no current configuration: the pending bound, untouched";
    EXPECT_EQ(client->getLearntParameter(), -1);

    // Duplicate without a current configuration copies the empty one.
    client->duplicate("Fresh");
    EXPECT_EQ(client->getCurrent()->getName(), "Fresh");
    EXPECT_EQ(client->getCurrent()->getContent().getEntryCount(), 0u);
}

TEST_F(ClientTest, ARemovedConfigurationLeavesEveryClientThatHadIt)
{
    ControlMapClient other;
    other.load("Gamma");
    client->load("Gamma");
    client->assign(T::kCC, 7, 1);

    const std::shared_ptr<ControlMap> gamma = repository->get("Gamma");
    client->remove();
    EXPECT_FALSE(other.isCurrent(gamma.get()));
    EXPECT_EQ(gamma.use_count(), 1) << "no client or repository holds it any more";
    ASSERT_NE(other.getCurrent(), nullptr);
    EXPECT_EQ(other.getCurrent()->getName(), "Alpha") << "falls back to the default";

    // The other instance's audio calls now work on its new configuration only.
    HandlerSpy spy;
    other.processControl(T::kCC, 7, 1.0f);
    other.processMapping(&spy);
    EXPECT_TRUE(spy.calls.empty());
}

TEST_F(ClientTest, ThreadAudioCallsSkipWhileTheClientLockIsBusy)
{
    client->assign(T::kCC, 7, 1);
    client->setLearntParameter(2);
    client->setLearning(true);
    HandlerSpy spy;

    {
        const juce::ScopedLock held(gControlMapClientMutex);
        std::thread([&] {
            client->processControl(T::kCC, 7, 1.0f);
            client->processMapping(&spy);
            client->learn(T::kCC, 8, 1.0f);
        }).join();
    }
    EXPECT_TRUE(spy.calls.empty());
    EXPECT_EQ(client->getCurrent()->getPendingRequestCount(), 0u);
    EXPECT_EQ(client->getLearntControlId(), -1);

    // Only the configuration lock busy: learning skips its step too (the editor may be changing
    // the content it would look at), and the next message of the controller tries again.
    {
        const juce::ScopedLock held(gControlMapMutex);
        std::thread([&] { client->learn(T::kCC, 8, 1.0f); }).join();
    }
    EXPECT_EQ(client->getCurrent()->getPendingRequestCount(), 0u);
    std::thread([&] {
        client->learn(T::kCC, 8, 1.0f);
        client->processControl(T::kCC, 7, 1.0f);
        client->processMapping(&spy);
    }).join();
    EXPECT_EQ(client->getCurrent()->getPendingRequestCount(), 1u);
    EXPECT_EQ(spy.calls.size(), 1u);
}

// The editor's commands write files, and a write may wait for another process that holds the
// control folder: meanwhile the audio thread's controllers still reach their parameters (the
// commands hold the client lock only for what changes in memory, never while the disk works).
TEST_F(ClientTest, ThreadAudioCallsGoOnWhileACommandWaitsForTheDisk)
{
    client->assign(T::kCC, 7, 1);
    client->handleAssignmentRequest();
    const juce::File folder = kleo::controlmap::getControlFolder();
    struct Case
    {
        const char* name;
        std::function<void()> command;
        const char* current; // afterwards
    };
    const Case cases[] = {
        {"New Config", [&] { client->create("Delta"); }, "Delta"},
        {"Save Config As", [&] { client->duplicate("Epsilon"); }, "Epsilon"},
        {"a configuration chosen", [&] { client->select("Alpha"); }, "Alpha"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int held[2];
        int release[2];
        ASSERT_EQ(::pipe(held), 0);
        ASSERT_EQ(::pipe(release), 0);
        kleo::test::PausedChild holder([&] {
            const ControlFolderLock lock(folder, std::chrono::milliseconds(0));
            char b = lock.isHeld() ? 'h' : '-';
            [[maybe_unused]] const ssize_t told = ::write(held[1], &b, 1);
            while (::read(release[0], &b, 1) < 0 && errno == EINTR)
            {
            }
            return std::string();
        });
        char b = 0;
        ASSERT_EQ(::read(held[0], &b, 1), 1);
        ASSERT_EQ(b, 'h');

        std::atomic<bool> done{false};
        std::thread editor([&] {
            c.command();
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the command waits for the folder
        HandlerSpy spy;
        for (int i = 0; i < 50; ++i)
        {
            client->processControl(T::kCC, 7, 1.0f);
            client->processMapping(&spy);
        }
        EXPECT_FALSE(done.load()) << "the command was still waiting";
        EXPECT_FALSE(spy.valuesOf(1).empty()) << "the controller reached its parameter meanwhile";

        ASSERT_EQ(::write(release[1], "r", 1), 1);
        editor.join();
        EXPECT_EQ(client->getCurrent()->getName(), c.current);
        for (const int fd : {held[0], held[1], release[0], release[1]})
            ::close(fd);
        client->load("Alpha"); // the configuration the controller drives
    }
}

TEST_F(ClientTest, ThreadRemovalWhileAnotherInstancePlaysNeverTouchesFreedMemory)
{
    // Instance B plays (audio thread: controllers, mapping, learning) on whatever configuration
    // is current for it, while instance A's editor keeps creating configurations, making them
    // B's current one, learning into them and removing them. Under AddressSanitizer any use of
    // a freed configuration fails the run.
    ControlMapClient b;
    b.setLearntParameter(9);
    b.setLearning(true);
    std::atomic<bool> stop{false};
    std::atomic<long> passes{0};

    std::thread audio([&] {
        HandlerSpy spy;
        for (int i = 0; !stop.load(); ++i)
        {
            const int cc = 1 + i % 100;
            b.learn(T::kCC, cc, 0.5f);
            b.processControl(T::kCC, cc, (i % 128) / 127.0f);
            b.processMapping(&spy);
            spy.calls.clear();
            passes.fetch_add(1);
        }
    });

    // Each step waits for the audio thread to complete a pass, so the two threads overlap in
    // every round however the machine schedules them (no step relies on a sleep or a count).
    auto audioPass = [&] {
        const long seen = passes.load();
        while (passes.load() == seen)
            std::this_thread::yield();
    };
    for (int round = 0; round < 150; ++round)
    {
        audioPass();
        const juce::String name = "Temp" + juce::String(round);
        client->create(name);
        b.load(name);
        b.setLearntParameter(9);
        for (int p = 0; p < 20; ++p)
            client->assign(T::kCC, 1 + (round + p) % 100, p);
        b.handleAssignmentRequest();
        client->handleAssignmentRequest();
        client->remove();
        audioPass();
        ASSERT_NE(b.getCurrent(), nullptr);
        EXPECT_FALSE(b.getCurrent()->getName().startsWith("Temp"));
    }
    stop = true;
    audio.join();
    EXPECT_GT(passes.load(), 0);
}

TEST(ControlManager, OwnsADecoderAndAClient)
{
    TempHome home;
    kleo::test::NRPNListenerSpy listener;
    ControlManager manager(&listener);
    EXPECT_EQ(manager.handleNRPNCtrlMessage(99, 0), 1);
    EXPECT_EQ(manager.handleNRPNCtrlMessage(98, 5), 1);
    EXPECT_EQ(manager.handleNRPNCtrlMessage(6, 64), 1);
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].a, 5);

    ASSERT_NE(manager.getControlMapClient().getRepository(), nullptr);
    EXPECT_EQ(manager.getControlMapClient().getCurrent(), nullptr) << "nothing current until the plug-in loads one";
}
} // namespace
