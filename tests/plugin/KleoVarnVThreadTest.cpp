// The instance's audio callbacks against other threads: they never wait for the engine or for a
// whole-record rewrite, and a MIDI program change that meets a rewrite is deferred, not raced.
// These tests also run under ThreadSanitizer.
#include "ContractViolations.h"
#include "FakeVstHost.h"
#include "KleoVarnV.h"
#include "KleoVarnVParameters.h"
#include "KleoVarnVPresets.h"
#include "KleoVarnVTestSupport.h"
#include "ScopedProcessLock.h"
#include "TempDataFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kleo::test;

namespace
{
struct Midi
{
    unsigned char status, data1, data2;
};

// One host event list of MIDI events at frame 0.
class EventList
{
public:
    explicit EventList(const std::vector<Midi>& midi) : store(midi.size()), raw(sizeof(VstEvents) + midi.size() * sizeof(VstEvent*))
    {
        auto* list = reinterpret_cast<VstEvents*>(raw.data());
        list->numEvents = static_cast<VstInt32>(midi.size());
        for (std::size_t i = 0; i < midi.size(); ++i)
        {
            store[i].type = kVstMidiType;
            store[i].byteSize = sizeof(VstMidiEvent) - 8;
            store[i].midiData[0] = static_cast<char>(midi[i].status);
            store[i].midiData[1] = static_cast<char>(midi[i].data1);
            store[i].midiData[2] = static_cast<char>(midi[i].data2);
            list->events[i] = reinterpret_cast<VstEvent*>(&store[i]);
        }
    }
    VstEvents* get() { return reinterpret_cast<VstEvents*>(raw.data()); }

private:
    std::vector<VstMidiEvent> store;
    std::vector<unsigned char> raw;
};

class KleoVarnVThreads : public TempDataFolderTest
{
protected:
    // Three presets of distinct volumes in the first bank's only sub-bank.
    void writeLibrary()
    {
        writeBank(temp.dataFolder(), 0, "First",
                  {{"Alpha", {{"P1", [](ParamProgramme& r) { r.VOLUME = 0.2f; }},
                              {"P2", [](ParamProgramme& r) { r.VOLUME = 0.4f; }},
                              {"P3", [](ParamProgramme& r) { r.VOLUME = 0.6f; }}}}});
    }

    std::unique_ptr<KleoVarnV> make()
    {
        AudioEffect* e = createEffectInstance(FakeVstHost::callback);
        EXPECT_NE(e, nullptr);
        return std::unique_ptr<KleoVarnV>(static_cast<KleoVarnV*>(e));
    }

    // One host block: the events, then processReplacing. Returns the left channel's peak, or -1
    // when a sample was not finite.
    static float block(KleoVarnV& k, const std::vector<Midi>& midi, int frames = 256)
    {
        EventList list(midi);
        k.processEvents(list.get());
        std::vector<float> left(frames), right(frames);
        float* outputs[2] = {left.data(), right.data()};
        k.processReplacing(nullptr, outputs, frames);
        float peak = 0.0f;
        for (float x : left)
        {
            if (!std::isfinite(x))
                return -1.0f;
            peak = std::max(peak, std::fabs(x));
        }
        return peak;
    }

    FakeVstHost host;
};

// Fails (instead of hanging) when the work does not finish while the other thread holds on.
constexpr auto kHang = std::chrono::seconds(60);
} // namespace

// The audio callbacks count as the render thread wherever they run, before the first block too:
// with an editor's load holding the engine, they queue their notes and output silence at once.
TEST_F(KleoVarnVThreads, AudioCallbacksNeverWaitForALoadHoldingTheEngine)
{
    for (bool renderedBefore : {false, true})
    {
        SCOPED_TRACE(renderedBefore ? "processing moved to a new worker thread" : "first events before any block");
        auto k = make();
        // The earlier worker stays alive, so no later thread can reuse its id.
        std::promise<void> rendered, retire;
        std::thread earlier([&] {
            if (renderedBefore)
                block(*k, {});
            rendered.set_value();
            retire.get_future().wait();
        });
        rendered.get_future().wait();

        std::promise<void> held, audioDone;
        std::thread editor([&] {
            CKleo::ExclusiveSection load(k->getEngine());
            held.set_value();
            audioDone.get_future().wait();
        });
        held.get_future().wait();
        std::promise<float> peak;
        auto result = peak.get_future();
        std::thread worker([&] { peak.set_value(block(*k, {{0x90, 69, 100}})); });
        const bool finished = result.wait_for(kHang) == std::future_status::ready;
        audioDone.set_value();
        worker.join();
        editor.join();
        ASSERT_TRUE(finished) << "the audio callback waited for the editor's load";
        EXPECT_EQ(result.get(), 0.0f) << "silence while the engine is held";

        // The queued note is delivered with the next block on yet another worker.
        float later = 0.0f;
        std::thread([&] {
            for (int b = 0; b < 8; ++b)
                later = std::max(later, block(*k, {}));
        }).join();
        EXPECT_GT(later, 0.0f);
        retire.set_value();
        earlier.join();
    }
}

// Under the process lock of another thread's rewrite, a program change waits for the next block
// instead of loading over the rewrite (or being lost).
TEST_F(KleoVarnVThreads, AProgramChangeDuringARewriteIsDeferredToTheNextBlock)
{
    writeLibrary();
    auto k = make();
    block(*k, {{0xC0, 0, 0}});
    ASSERT_FLOAT_EQ(k->getParameter(kParamVolume), 0.2f);
    {
        ScopedProcessLock rewrite(k->getProcessLock(), std::chrono::milliseconds(0));
        block(*k, {{0xC0, 2, 0}});
        EXPECT_FLOAT_EQ(k->getParameter(kParamVolume), 0.2f) << "nothing loaded during the rewrite";
        block(*k, {{0xC0, 1, 0}});  // a later change replaces the deferred one
    }
    block(*k, {});
    EXPECT_FLOAT_EQ(k->getParameter(kParamVolume), 0.4f);
}

// Program changes on the audio thread against chunk restores and preset selections on two other
// threads: every rewrite is whole (the record ends as one of the states that were written), the
// output stays finite, and ThreadSanitizer sees no race.
TEST_F(KleoVarnVThreads, ProgramChangesAgainstChunkRestoresAndSelections)
{
    writeLibrary();
    auto k = make();
    block(*k, {});
    std::vector<std::uint8_t> base(static_cast<std::size_t>(KleoVarnVParameters::kChunkSize));
    {
        void* data = nullptr;
        const VstInt32 size = k->getChunk(&data);
        ASSERT_GT(size, 0);
        base.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }
    const auto chunk = editChunk(base, [](ParamProgramme& r) { r.VOLUME = 0.8f; });

    std::atomic<bool> stop{false};
    std::atomic<bool> bad{false};
    std::thread audio([&] {
        for (int b = 0; b < 300; ++b)
        {
            const auto program = static_cast<unsigned char>(b % 3);
            if (block(*k, {{0xC0, program, 0}, {0x90, static_cast<unsigned char>(60 + b % 12), 90}}) < 0.0f)
                bad = true;
            if (b % 5 == 4)
                block(*k, {{0xB0, 123, 0}});
        }
        stop = true;
    });
    std::thread restorer([&] {
        for (int i = 0; i < 200 && !stop; ++i)
            k->setChunk(const_cast<std::uint8_t*>(chunk.data()), static_cast<VstInt32>(chunk.size()));
    });
    std::thread selector([&] {
        for (int i = 0; i < 200 && !stop; ++i)
            k->getPresets()->SetIndiceInstrument(i % 3);
    });
    audio.join();
    restorer.join();
    selector.join();
    EXPECT_FALSE(bad);
    const float volume = k->getParameter(kParamVolume);
    EXPECT_TRUE(volume == 0.2f || volume == 0.4f || volume == 0.6f || volume == 0.8f) << volume;

    // Whatever was deferred is settled by the next blocks; a last change loads as usual.
    block(*k, {});
    block(*k, {{0xC0, 2, 0}});
    EXPECT_FLOAT_EQ(k->getParameter(kParamVolume), 0.6f);
}

// Mapped controllers move the matrix, the waveforms, the mixer and input switches and a recorder's
// destination on the audio thread while the editor's thread moves the same and more: no race
// (ThreadSanitizer), and afterwards every connection is the one the record asks for, as an
// instance given the same record from scratch patches it.
TEST_F(KleoVarnVThreads, MappedControllersAndTheEditorPatchTheSameConnections)
{
    auto k = make();
    block(*k, {});
    k->getControlMapClient().create("Routing");
    const int mapped[] = {119, 126, 127, 134, 137, 138, 168, 169, 188};
    constexpr int kFirstController = 20;
    for (int i = 0; i < static_cast<int>(std::size(mapped)); ++i)
        k->assignControl(ControlMapInterface::kCC, kFirstController + i, mapped[i]);

    std::atomic<bool> done{false};
    std::atomic<int> nonFinite{0};
    std::thread audio([&] {
        for (int b = 0; b < 400; ++b)
        {
            std::vector<Midi> midi;
            for (int i = 0; i < static_cast<int>(std::size(mapped)); ++i)
                midi.push_back({0xB0, static_cast<unsigned char>(kFirstController + i),
                                static_cast<unsigned char>((b * (5 + 2 * i)) % 128)});
            if (b % 40 == 0)
                midi.push_back({0x90, static_cast<unsigned char>(48 + b % 24), 100});
            if (block(*k, midi) < 0.0f)
                nonFinite.fetch_add(1);
        }
        done.store(true, std::memory_order_release);
    });

    // The editor's thread: switches, waveforms and matrix rows, as its knobs and menus set them.
    struct Edit
    {
        int id;
        int choices;  // 0: a value from 0 to 1
    };
    const Edit edits[] = {{119, 0}, {126, 0}, {127, 0}, {128, 0}, {134, 0}, {135, 0}, {136, 0}, {137, 0}, {138, 0},
                          {168, 36}, {169, 16}, {170, 36}, {171, 16}, {188, 36}, {200, 36}};
    int pass = 0;
    while (!done.load(std::memory_order_acquire) || pass < 20)
    {
        ++pass;
        for (const Edit& e : edits)
        {
            const float value = e.choices > 0 ? static_cast<float>((pass * 7 + e.id) % e.choices)
                                              : static_cast<float>((pass * 37 + e.id) % 101) / 100.0f;
            k->setParameter(e.id, value);
        }
    }
    audio.join();
    EXPECT_EQ(nonFinite.load(), 0);
    block(*k, {});  // a change left for the next block is made there

    KleoVarnVParameters& live = k->getParameters();
    void* data = nullptr;
    const long size = live.getChunk(&data, false);
    ASSERT_GT(size, 0);
    KleoVarnVParameters fresh;
    fresh.setChunk(data, static_cast<int>(size), false);
    for (int e = 0; e < KleoVarnVParameters::kConnections; ++e)
        EXPECT_EQ(live.getConnection(e), fresh.getConnection(e)) << "connection " << e;
    for (int s = 0; s < KleoVarnVParameters::kMixerSwitches; ++s)
        EXPECT_EQ(live.isMixerSourceConnected(s), fresh.isMixerSourceConnected(s)) << "mixer source " << s;
    EXPECT_EQ(live.getExternalInputState(), fresh.getExternalInputState());
}

#if KLEO_THREAD_CHECKS
// A chunk restore, a preset selection and a save wait for the process lock or for the disk, which
// the audio thread never does: a host that calls them from inside its audio callback is reported,
// at once, in debug builds. A MIDI program change's preset load on the audio thread takes no such
// lock, and the same calls from the host's own thread are in order: neither is reported.
TEST_F(KleoVarnVThreads, RewritesAndSavesFromInsideTheAudioCallbackAreReported)
{
    writeLibrary();
    ContractViolations broken;
    auto k = make();
    AEffect* fx = k->getAeffect();
    void* data = nullptr;
    const VstIntPtr size = fx->dispatcher(fx, effGetChunk, 0, 0, &data, 0.0f);
    ASSERT_GT(size, 0);
    std::vector<char> chunk(static_cast<char*>(data), static_cast<char*>(data) + size);

    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    auto hostBlock = [&](const std::vector<Midi>& midi) {
        EventList list(midi);
        fx->dispatcher(fx, effProcessEvents, 0, 0, list.get(), 0.0f);
        fx->processReplacing(fx, nullptr, outputs, 256);
    };

    struct Case
    {
        const char* name;
        std::function<void()> call;
        std::vector<std::string> reported;  // from inside the audio callback
    };
    const std::string notRender = ": any thread but the render thread";
    const Case cases[] = {
        {"chunk restore", [&] { fx->dispatcher(fx, effSetChunk, 0, size, chunk.data(), 0.0f); },
         {"setChunk" + notRender, "ScopedProcessLock" + notRender}},
        {"preset selection", [&] { k->getPresets()->SetIndicePreset(0, 0, 2); },
         {"a preset selection" + notRender, "ScopedProcessLock" + notRender}},
        {"save", [&] { k->getPresets()->WriteModularParameter(); }, {"a preset save" + notRender}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        hostBlock({{0xC0, 1, 0}});
        EXPECT_FLOAT_EQ(k->getParameter(0), 0.4f) << "the program change loaded its preset";
        c.call();
        EXPECT_THAT(broken.seen(), ::testing::IsEmpty());

        // The host's time request comes from inside the block: this host calls from there.
        bool called = false;
        host.other = [&](VstInt32 opcode, VstInt32, VstIntPtr, void*, float) -> VstIntPtr {
            if (opcode == audioMasterGetTime && !called)
            {
                called = true;
                c.call();
            }
            return 0;
        };
        hostBlock({});
        host.other = nullptr;
        ASSERT_TRUE(called);
        EXPECT_EQ(broken.seen(), c.reported);
        broken.clear();
    }
}
#endif
