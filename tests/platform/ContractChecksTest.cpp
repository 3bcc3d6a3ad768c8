// The thread contracts' checks (ThreadContract.h): the render role a host's audio callback holds
// through the plug-in's entry, what a broken contract reports (or the abort without a recorder),
// and the edit-call queue held to its two sides: filled off the audio thread, emptied on it.
#include "AudioEffectX.h"
#include "ContractViolations.h"
#include "FakeVstHost.h"
#include "HostEditQueue.h"
#include "ThreadContract.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using kleo::test::ContractViolations;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// Notes, in each of its calls, whether it ran as the render thread.
class RoleProbe : public AudioEffectX
{
public:
    explicit RoleProbe(audioMasterCallback host) : AudioEffectX(host, 1, 1)
    {
        setNumInputs(0);
        setNumOutputs(2);
        canProcessReplacing();
        canDoubleReplacing();
    }
    void processReplacing(float**, float**, VstInt32) override { seen.push_back(kleo::threads::onRenderThread()); }
    void processDoubleReplacing(double**, double**, VstInt32) override
    {
        seen.push_back(kleo::threads::onRenderThread());
    }
    VstInt32 processEvents(VstEvents*) override
    {
        seen.push_back(kleo::threads::onRenderThread());
        return 1;
    }
    void setParameter(VstInt32, float) override { seen.push_back(kleo::threads::onRenderThread()); }
    std::vector<bool> seen;
};
} // namespace

TEST(ContractChecks, TheHostsAudioCallbacksAndOnlyTheyRunAsTheRenderThread)
{
    FakeVstHost host;
    host.vendor = "Test Host";
    RoleProbe probe(FakeVstHost::callback);
    AEffect* fx = probe.getAeffect();
    float left[4] = {}, right[4] = {};
    float* outs[2] = {left, right};
    double dl[4] = {}, dr[4] = {};
    double* douts[2] = {dl, dr};
    VstEvents events{};

    fx->processReplacing(fx, nullptr, outs, 4);
    fx->processDoubleReplacing(fx, nullptr, douts, 4);
    fx->dispatcher(fx, effProcessEvents, 0, 0, &events, 0.0f);
    fx->setParameter(fx, 0, 0.5f);  // any thread: automation from the GUI as from the audio
    EXPECT_THAT(probe.seen, ElementsAre(true, true, true, false));
    EXPECT_FALSE(kleo::threads::onRenderThread()) << "the role ends with the call";

    // Roles nest, and belong to their thread alone.
    kleo::threads::RenderRole outer;
    {
        kleo::threads::RenderRole inner;
        bool other = true;
        std::thread([&] { other = kleo::threads::onRenderThread(); }).join();
        EXPECT_FALSE(other);
    }
    EXPECT_TRUE(kleo::threads::onRenderThread());
}

#if KLEO_THREAD_CHECKS
TEST(ContractChecks, TheEditQueueIsFilledOffTheRenderThreadAndEmptiedOnIt)
{
    ContractViolations broken;
    HostEditQueue queue;
    std::vector<VstInt32> delivered;
    auto deliver = [&](const HostEditQueue::Call& c) { delivered.push_back(c.index); };

    // Each side keeping to its thread: nothing reported, the call goes through.
    queue.push({audioMasterBeginEdit, 7, 0.0f});
    queue.flush();
    {
        kleo::threads::RenderRole audio;
        queue.drain(deliver);
    }
    EXPECT_TRUE(queue.empty());
    EXPECT_THAT(delivered, ElementsAre(7));
    EXPECT_THAT(broken.seen(), IsEmpty());

    // The audio thread adding (it would take the adders' lock) or asking, and another thread
    // taking out (it would race the audio thread's reads): each is reported with its entry.
    {
        kleo::threads::RenderRole audio;
        queue.push({audioMasterEndEdit, 7, 0.0f});
        queue.flush();
        (void) queue.empty();
    }
    queue.drain(deliver);
    EXPECT_THAT(broken.seen(), ElementsAre("HostEditQueue::push: any thread but the render thread",
                                           "HostEditQueue::flush: any thread but the render thread",
                                           "HostEditQueue::empty: any thread but the render thread",
                                           "HostEditQueue::drain: the render thread only"));
}

TEST(ContractChecksDeathTest, ABrokenContractStopsTheProcessNamingTheCallWithoutARecorder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            HostEditQueue queue;
            kleo::threads::RenderRole audio;
            queue.push({audioMasterAutomate, 1, 0.5f});
        },
        "HostEditQueue::push is for any thread but the render thread");
}
#endif
