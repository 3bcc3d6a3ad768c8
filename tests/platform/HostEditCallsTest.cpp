// The edit calls a plug-in makes to its host (begin edit, automate, end edit), driven through the
// AEffect record by a host that notes the thread of every call: in Ardour (vendor "Linux Audio
// Systems") the calls made on the editor's thread reach the host from the audio thread at its next
// process call, in order and with their values, and a host that runs no audio for a while loses
// no gesture; every other host gets them at once on the thread that makes them. Gestures left
// open by a closed or replaced editor are ended.
#include "AEffEditor.h"
#include "AllocationCounter.h"
#include "AudioEffectX.h"
#include "FakeVstHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr VstInt32 kBegin = audioMasterBeginEdit;
constexpr VstInt32 kAutomate = audioMasterAutomate;
constexpr VstInt32 kEnd = audioMasterEndEdit;

class EditProbe : public AudioEffectX
{
public:
    explicit EditProbe(audioMasterCallback host) : AudioEffectX(host, 1, 4)
    {
        setNumInputs(0);
        setNumOutputs(2);
        canProcessReplacing();
    }
    void setParameter(VstInt32, float) override {}
    void processReplacing(float**, float** outputs, VstInt32 frames) override
    {
        if (duringProcess)
            duringProcess(*this);
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[0][i] = outputs[1][i] = 0.0f;
    }
    VstInt32 processEvents(VstEvents*) override
    {
        if (duringEvents)
            duringEvents(*this);
        return 1;
    }
    std::function<void(EditProbe&)> duringProcess;
    std::function<void(EditProbe&)> duringEvents;
};

class NoEditor : public AEffEditor
{
public:
    explicit NoEditor(AudioEffect* effect) : AEffEditor(effect) {}
};

// One block on the calling thread, as a host's audio thread runs it.
void processBlock(EditProbe& effect)
{
    float left[16], right[16];
    float* outs[2] = {left, right};
    AEffect* e = effect.getAeffect();
    e->processReplacing(e, nullptr, outs, 16);
}

struct Seen
{
    VstInt32 opcode, index;
    float value;
    bool operator==(const Seen& o) const { return opcode == o.opcode && index == o.index && value == o.value; }
};

std::vector<Seen> editCalls(const FakeVstHost& host)
{
    std::vector<Seen> out;
    for (const auto& c : host.callsOf({kBegin, kAutomate, kEnd}))
        out.push_back({c.opcode, c.index, c.opcode == kAutomate ? c.opt : 0.0f});
    return out;
}

// A drag as the editor makes it: begin, three values, end.
void drag(EditProbe& effect)
{
    effect.beginEdit(2);
    effect.setParameterAutomated(2, 0.25f);
    effect.setParameterAutomated(2, 0.5f);
    effect.setParameterAutomated(2, 0.75f);
    effect.endEdit(2);
}

const std::vector<Seen> kDrag = {{kBegin, 2, 0}, {kAutomate, 2, 0.25f}, {kAutomate, 2, 0.5f},
                                 {kAutomate, 2, 0.75f}, {kEnd, 2, 0}};
} // namespace

TEST(HostEditCalls, InArdourTheEditorsCallsReachTheHostFromTheAudioThreadInOrder)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> vendor;
        bool onAudioThread;
    };
    const Case cases[] = {
        {"Ardour", std::string(AudioEffect::kArdourVendor), true},
        {"another host", std::string("Some Host"), false},
        {"a host that does not say", std::nullopt, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeVstHost host;
        host.vendor = c.vendor;
        EditProbe effect(FakeVstHost::callback);
        EXPECT_EQ(effect.editCallsOnAudioThread(), c.onAudioThread);

        std::thread::id editorThread;
        std::thread editor([&] {
            editorThread = std::this_thread::get_id();
            drag(effect);
        });
        editor.join();
        if (c.onAudioThread)
            EXPECT_TRUE(editCalls(host).empty()) << "nothing before the audio thread's next block";

        std::thread::id audioThread;
        host.calls.reserve(host.calls.size() + 64);  // the host's own record of the calls
        kleo::test::g_allocations = 0;
        std::thread audio([&] {
            audioThread = std::this_thread::get_id();
            kleo::test::t_countAllocations = true;
            processBlock(effect);
            kleo::test::t_countAllocations = false;
        });
        audio.join();
        EXPECT_EQ(kleo::test::g_allocations.load(), 0) << "the audio thread allocates nothing";

        EXPECT_EQ(editCalls(host), kDrag);
        for (const auto& call : host.callsOf({kBegin, kAutomate, kEnd}))
            EXPECT_EQ(call.thread, c.onAudioThread ? audioThread : editorThread);
    }
}

TEST(HostEditCalls, InArdourCallsMadeOnTheAudioThreadGoAtOnce)
{
    FakeVstHost host;
    host.vendor = AudioEffect::kArdourVendor;
    EditProbe effect(FakeVstHost::callback);
    // An editor gesture waits; the block delivers it first, then what the block itself reports.
    effect.beginEdit(1);
    effect.duringProcess = [&](EditProbe& e) {
        EXPECT_EQ(editCalls(host), (std::vector<Seen>{{kBegin, 1, 0}}));
        e.setParameterAutomated(3, 0.5f);
        EXPECT_EQ(editCalls(host).size(), 2u) << "an automate from the audio thread is not held";
    };
    processBlock(effect);
    EXPECT_EQ(editCalls(host), (std::vector<Seen>{{kBegin, 1, 0}, {kAutomate, 3, 0.5f}}));
}

// A host hands the block's MIDI over before it asks for the block: a program change there tells
// the host its values at once, while a drag the editor made just before still waits for the
// block. The host must end with the audio thread's value, the last one said.
TEST(HostEditCalls, InArdourWhatWaitsGoesBeforeTheAudioThreadsOwnCalls)
{
    FakeVstHost host;
    host.vendor = AudioEffect::kArdourVendor;
    EditProbe effect(FakeVstHost::callback);
    drag(effect);
    effect.duringEvents = [](EditProbe& e) { e.setParameterAutomated(2, 0.125f); };
    AEffect* e = effect.getAeffect();
    VstEvents none{};
    host.calls.reserve(host.calls.size() + 64);
    kleo::test::g_allocations = 0;
    kleo::test::t_countAllocations = true;
    e->dispatcher(e, effProcessEvents, 0, 0, &none, 0.0f);
    kleo::test::t_countAllocations = false;
    EXPECT_EQ(kleo::test::g_allocations.load(), 0) << "the audio thread allocates nothing";
    std::vector<Seen> want = kDrag;
    want.push_back({kAutomate, 2, 0.125f});
    EXPECT_EQ(editCalls(host), want);
    processBlock(effect);
    EXPECT_EQ(editCalls(host), want) << "nothing said twice";
}

TEST(HostEditCalls, AHostThatRunsNoAudioForAWhileGetsEveryGestureAndTheLastValues)
{
    FakeVstHost host;
    host.vendor = AudioEffect::kArdourVendor;
    EditProbe effect(FakeVstHost::callback);
    AEffect* e = effect.getAeffect();
    // Far more than the ring holds, with no block in between: short gestures, then a long drag.
    constexpr int kPresses = 400;
    constexpr int kDragSteps = 3000;
    std::vector<Seen> made;
    for (int i = 0; i < kPresses; ++i)
    {
        const VstInt32 index = i % 4;
        effect.beginEdit(index);
        effect.setParameterAutomated(index, static_cast<float>(i) / kPresses);
        effect.endEdit(index);
        made.insert(made.end(), {{kBegin, index, 0}, {kAutomate, index, static_cast<float>(i) / kPresses}, {kEnd, index, 0}});
    }
    effect.beginEdit(0);
    for (int i = 0; i <= kDragSteps; ++i)
        effect.setParameterAutomated(0, static_cast<float>(i) / kDragSteps);
    effect.endEdit(0);

    // Blocks and editor idles take turns until everything is through.
    for (int round = 0; round < 100; ++round)
    {
        processBlock(effect);
        e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
    }
    const std::vector<Seen> seen = editCalls(host);
    ASSERT_GE(seen.size(), made.size() + 3);
    // Every short gesture whole and in order...
    EXPECT_EQ(std::vector<Seen>(seen.begin(), seen.begin() + static_cast<long>(made.size())), made);
    // ...then the drag: one begin, its values rising to the last, one end.
    const std::vector<Seen> tail(seen.begin() + static_cast<long>(made.size()), seen.end());
    EXPECT_EQ(tail.front(), (Seen{kBegin, 0, 0}));
    EXPECT_EQ(tail.back(), (Seen{kEnd, 0, 0}));
    EXPECT_EQ(tail[tail.size() - 2], (Seen{kAutomate, 0, 1.0f}));
    for (std::size_t i = 1; i + 1 < tail.size(); ++i)
    {
        ASSERT_EQ(tail[i].opcode, kAutomate);
        if (i > 1)
            EXPECT_GT(tail[i].value, tail[i - 1].value);
    }
}

TEST(HostEditCalls, GesturesLeftOpenEndWhenTheEditorClosesOrIsReplaced)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> vendor;
        std::function<void(EditProbe&)> closeEditor;
    };
    const Case cases[] = {
        {"closed", std::nullopt, [](EditProbe& p) { p.getAeffect()->dispatcher(p.getAeffect(), effEditClose, 0, 0, nullptr, 0.0f); }},
        {"replaced", std::nullopt, [](EditProbe& p) { p.setEditor(new NoEditor(&p)); }},
        {"closed in Ardour", std::string(AudioEffect::kArdourVendor),
         [](EditProbe& p) { p.getAeffect()->dispatcher(p.getAeffect(), effEditClose, 0, 0, nullptr, 0.0f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeVstHost host;
        host.vendor = c.vendor;
        EditProbe effect(FakeVstHost::callback);
        effect.setEditor(new NoEditor(&effect));
        // A drag held on 1, a finished one on 2, a second hold on 1 (two controls of one parameter).
        effect.beginEdit(1);
        effect.setParameterAutomated(1, 0.5f);
        effect.beginEdit(2);
        effect.endEdit(2);
        effect.beginEdit(1);
        c.closeEditor(effect);
        processBlock(effect);
        EXPECT_EQ(editCalls(host), (std::vector<Seen>{{kBegin, 1, 0}, {kAutomate, 1, 0.5f}, {kBegin, 2, 0}, {kEnd, 2, 0},
                                                      {kBegin, 1, 0}, {kEnd, 1, 0}, {kEnd, 1, 0}}));
        // Nothing is open any more: a second close sends nothing.
        c.closeEditor(effect);
        processBlock(effect);
        EXPECT_EQ(host.count(kEnd), 3);
    }
}
