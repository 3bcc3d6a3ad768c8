// Host calls against a render thread that never pauses, as in an offline bounce or a freewheeling
// export: the host's audio thread calls the plug-in back to back, with no wait between blocks,
// while its other thread restores a chunk. These tests also run under ThreadSanitizer.
#include "VstAbi.h"
#include "KleoVarnV.h"
#include "KleoVarnVParameters.h"
#include "KleoVarnVTestSupport.h"
#include "Spectrum.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace kleo::test;

namespace
{
constexpr int kFrames = 256;
constexpr double kRate = 44100.0;
// How long a chunk restore may take before the test gives up on it. Paced as a real-time host
// the restore takes milliseconds; this only has to tell "ends" from "never ends" under load.
constexpr auto kWatchdog = std::chrono::seconds(20);

// One host event list of note events at frame 0.
class NoteList
{
public:
    explicit NoteList(int note, int velocity)
    {
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.midiData[0] = static_cast<char>(velocity > 0 ? 0x90 : 0x80);
        event.midiData[1] = static_cast<char>(note);
        event.midiData[2] = static_cast<char>(velocity);
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&event);
    }
    VstEvents* get() { return reinterpret_cast<VstEvents*>(&list); }

private:
    VstMidiEvent event{};
    struct
    {
        VstInt32 numEvents = 0;
        VstIntPtr reserved = 0;
        VstEvent* events[2] = {};
    } list;
};

// One host block through the plug-in's record, as a host makes it: the events, then the
// replacing process call. Appends the left channel to `left` when given.
void hostBlock(AEffect* fx, VstEvents* events, std::vector<float>* left = nullptr)
{
    static thread_local std::vector<float> l(kFrames), r(kFrames);
    VstEvents none{};
    fx->dispatcher(fx, effProcessEvents, 0, 0, events != nullptr ? events : &none, 0.0f);
    float* outputs[2] = {l.data(), r.data()};
    fx->processReplacing(fx, nullptr, outputs, kFrames);
    if (left != nullptr)
        left->insert(left->end(), l.begin(), l.end());
}

// The host's audio thread of an offline bounce: blocks back to back, never a pause. Between two
// blocks it makes the calls it is asked for (a note, the host's parameter changes) and records
// what it is asked to record; everything else about it is read through counters.
class UnpacedRenderThread
{
public:
    using BetweenBlocks = std::function<void(long block)>;

    explicit UnpacedRenderThread(AEffect* fx, BetweenBlocks between = nullptr)
        : m_fx(fx), m_between(std::move(between)), m_thread([this] { run(); })
    {
    }
    ~UnpacedRenderThread() { stop(); }

    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

    long blocks() const { return m_blocks.load(); }

    // Waits until `n` more blocks than now have been rendered; false when that did not happen
    // within the watchdog.
    bool waitBlocks(long n)
    {
        const long until = blocks() + n;
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, kWatchdog, [&] { return m_blocks.load() >= until; });
    }

    // Plays `note` at the next block and answers the left channel of the `frames` samples from
    // that block on (empty when they did not come within the watchdog).
    std::vector<float> play(int note, std::size_t frames)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_recorded.clear();
            m_wanted = frames;
            m_note = note;
        }
        std::unique_lock<std::mutex> hold(m_lock);
        if (!m_changed.wait_for(hold, kWatchdog, [&] { return m_wanted == 0; }))
            return {};
        return m_recorded;
    }

private:
    void run()
    {
        std::vector<float> left;
        left.reserve(kFrames);
        while (!m_stop.load())
        {
            int note = -1;
            bool recording = false;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                std::swap(note, m_note);
                recording = m_wanted > 0;
            }
            NoteList on(note, 100);
            left.clear();
            hostBlock(m_fx, note >= 0 ? on.get() : nullptr, recording ? &left : nullptr);
            if (m_between)
                m_between(m_blocks.load());
            {
                std::lock_guard<std::mutex> hold(m_lock);
                if (recording && m_wanted > 0)
                {
                    const std::size_t take = std::min(m_wanted, left.size());
                    m_recorded.insert(m_recorded.end(), left.begin(), left.begin() + static_cast<long>(take));
                    m_wanted -= take;
                }
                m_blocks.fetch_add(1);
            }
            m_changed.notify_all();
        }
    }

    AEffect* m_fx;
    BetweenBlocks m_between;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_blocks{0};
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_note = -1;
    std::size_t m_wanted = 0;
    std::vector<float> m_recorded;
    std::thread m_thread;  // last: starts once everything above is built
};

// The host's side: answers its version and hands every other call to the test's hook. It keeps
// no record of the calls: a render thread without pauses makes millions of them.
class QuietHost
{
public:
    using Hook = std::function<VstIntPtr(VstInt32 opcode, VstInt32 index)>;

    QuietHost() { current() = this; }
    ~QuietHost() { current() = nullptr; }
    QuietHost(const QuietHost&) = delete;
    QuietHost& operator=(const QuietHost&) = delete;

    // Set while no instance calls the host.
    Hook hook;

    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float)
    {
        if (opcode == audioMasterVersion)
            return kVstVersion;
        QuietHost* h = current();
        return h != nullptr && h->hook ? h->hook(opcode, index) : 0;
    }

private:
    static QuietHost*& current()
    {
        static QuietHost* host = nullptr;
        return host;
    }
};

class KleoVarnVRenderWithoutPause : public TempDataFolderTest
{
protected:
    std::unique_ptr<KleoVarnV> make()
    {
        AudioEffect* e = createEffectInstance(QuietHost::callback);
        EXPECT_NE(e, nullptr);
        return std::unique_ptr<KleoVarnV>(static_cast<KleoVarnV*>(e));
    }

    static std::vector<std::uint8_t> chunkOf(AEffect* fx)
    {
        void* data = nullptr;
        const auto size = fx->dispatcher(fx, effGetChunk, 0, 0, &data, 0.0f);
        return std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }

    static void restore(AEffect* fx, std::vector<std::uint8_t>& chunk)
    {
        fx->dispatcher(fx, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data(), 0.0f);
    }

    QuietHost host;
};
} // namespace

// The restore ends in bounded time while the render thread renders without a pause, and the
// instrument then plays the restored sound as an instance that restored it in peace does.
TEST_F(KleoVarnVRenderWithoutPause, AChunkRestoreEndsAndTheSoundIsRestored)
{
    auto k = make();
    AEffect* fx = k->getAeffect();
    auto chunk = editChunk(chunkOf(fx), [](ParamProgramme& r) {
        r.CUT_OFF = 0.8f;
        r.EMPHASIS = 0.3f;
        r.VOLUME = 0.6f;
        r.LEVEL_OSC2 = 0.0f;
    });
    constexpr std::size_t kListen = 16384;

    // The same restore and note with nothing rendering meanwhile.
    std::vector<float> expected;
    auto calm = make();
    {
        AEffect* cfx = calm->getAeffect();
        hostBlock(cfx, nullptr);
        restore(cfx, chunk);
        NoteList on(69, 100);
        hostBlock(cfx, on.get(), &expected);
        while (expected.size() < kListen)
            hostBlock(cfx, nullptr, &expected);
        expected.resize(kListen);
    }

    UnpacedRenderThread render(fx);
    ASSERT_TRUE(render.waitBlocks(64));
    const long before = render.blocks();
    const auto start = std::chrono::steady_clock::now();
    auto restored = std::async(std::launch::async, [&] {
        restore(fx, chunk);
        return std::chrono::steady_clock::now();
    });
    const bool ended = restored.wait_for(kWatchdog) == std::future_status::ready;
    const long during = render.blocks() - before;
    if (!ended)
        render.stop();  // the restore can only end once the blocks stop
    const auto took = std::chrono::duration<double, std::milli>(restored.get() - start).count();
    ASSERT_TRUE(ended) << "the restore was still running after " << kWatchdog.count() << " s, while "
                       << during << " blocks were rendered";
    RecordProperty("restore_ms", std::to_string(took));
    RecordProperty("blocks_during_restore", std::to_string(during));
    std::printf("restore under an unpaced render thread: %.1f ms, %ld blocks rendered meanwhile\n", took, during);

    for (int id = 0; id <= CParamManager::kMaxId; ++id)
        EXPECT_EQ(k->getParameter(id), calm->getParameter(id)) << "parameter " << id;

    const std::vector<float> heard = render.play(69, kListen);
    ASSERT_EQ(heard.size(), kListen) << "the render thread stopped";
    render.stop();
    ASSERT_TRUE(allFinite(heard));
    const double level = rms(heard, kListen / 4, kListen);
    const double want = rms(expected, kListen / 4, kListen);
    ASSERT_GT(want, 1e-3);
    EXPECT_GT(level, 1e-3) << "silent after the restore";
    EXPECT_NEAR(toDb(level), toDb(want), 1.0) << "level of the note after the restore";
    const std::vector<float> tail(heard.begin() + kListen / 4, heard.end());
    const std::vector<float> wantTail(expected.begin() + kListen / 4, expected.end());
    EXPECT_NEAR(dominantFrequency(tail, kRate, 50.0), dominantFrequency(wantTail, kRate, 50.0), 3.0);
}

// The host changes its parameters from the render thread, between blocks rendered without a
// pause, while its other thread restores chunks: no restore waits without end, nothing races
// (ThreadSanitizer), and afterwards every host parameter holds a value that one side wrote.
TEST_F(KleoVarnVRenderWithoutPause, HostParametersOnTheRenderThreadDuringChunkRestores)
{
    auto k = make();
    AEffect* fx = k->getAeffect();
    hostBlock(fx, nullptr);
    auto chunk = editChunk(chunkOf(fx), [](ParamProgramme& r) {
        r.CUT_OFF = 0.75f;
        r.VOLUME = 0.25f;
        r.TEMPS_DECAY_VCA = 0.125f;
    });

    // Block b sets host parameter b % 48 to a value that names the block.
    auto hostValue = [](long b) { return static_cast<float>(b % 997) / 997.0f; };
    UnpacedRenderThread render(fx, [&](long b) { fx->setParameter(fx, static_cast<VstInt32>(b % kParamHostCount), hostValue(b)); });
    ASSERT_TRUE(render.waitBlocks(kParamHostCount));
    constexpr int kRestores = 40;
    auto restores = std::async(std::launch::async, [&] {
        for (int i = 0; i < kRestores; ++i)
            restore(fx, chunk);
    });
    const bool ended = restores.wait_for(kWatchdog) == std::future_status::ready;
    if (!ended)
        render.stop();
    restores.get();
    ASSERT_TRUE(ended) << "the restores were still running after " << kWatchdog.count() << " s";
    ASSERT_TRUE(render.waitBlocks(2 * kParamHostCount));
    render.stop();

    std::set<float> written;
    for (long b = 0; b < 997; ++b)
        written.insert(hostValue(b));
    KleoVarnVParameters fresh;
    fresh.setChunk(chunk.data(), static_cast<int>(chunk.size()), false);
    for (int id = 0; id < kParamHostCount; ++id)
    {
        const float v = k->getParameter(id);
        EXPECT_TRUE(written.count(v) > 0 || v == fresh.getParameter(id)) << "parameter " << id << ": " << v;
    }
}

// A host parameter change made on the render thread while a load is still under way on another
// thread (the load tells the host of the parameters it moved, here a morph's blend to a host that
// does not read them again) neither waits for the load nor is lost under it: it lands once the
// load is done, with no block needed to carry it.
TEST_F(KleoVarnVRenderWithoutPause, AHostParameterChangeDuringARestoreLandsAfterIt)
{
    auto k = make();
    AEffect* fx = k->getAeffect();
    hostBlock(fx, nullptr);
    ParamProgramme blend = k->getParameters().getRecord();
    blend.CUT_OFF = 0.75f;

    std::mutex lock;
    std::condition_variable changed;
    bool asked = false, made = false;
    // The load tells the host of the cut-off: the change is asked for right then, and the load
    // goes on only once it was made (or after the watchdog, when the change waits for the load).
    bool madeInTime = false;
    host.hook = [&](VstInt32 opcode, VstInt32 index) -> VstIntPtr {
        if (opcode != audioMasterAutomate || index != kParamCutOff || asked)
            return 0;
        std::unique_lock<std::mutex> hold(lock);
        asked = true;
        changed.notify_all();
        madeInTime = changed.wait_for(hold, kWatchdog, [&] { return made; });
        return 0;
    };
    // The host's audio thread: it rendered, then makes the change when asked (a load that never
    // asks fails below rather than leaving the thread waiting).
    std::thread audio([&] {
        hostBlock(fx, nullptr);
        std::unique_lock<std::mutex> hold(lock);
        if (!changed.wait_for(hold, kWatchdog, [&] { return asked; }))
            return;
        hold.unlock();
        fx->setParameter(fx, kParamCutOff, 0.125f);
        hold.lock();
        made = true;
        changed.notify_all();
    });

    k->setChunk(blend);
    audio.join();
    host.hook = nullptr;
    ASSERT_TRUE(asked);
    EXPECT_TRUE(madeInTime) << "the host's audio thread waited for the load";
    EXPECT_EQ(k->getParameter(kParamCutOff), 0.125f) << "the change was lost under the load";
}
