#pragma once

// A whole instrument instance in-process, as a host holds it, with a render thread that plays it
// block after block, for tests and benchmarks of what other threads do to the audio (the map
// builder's preset walk). Header-only; users link the plug-in library and its storage.

#include "ISoundMapSupport.h"
#include "KleoVarnV.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kleo::test
{
// A host that answers its version and vendor and nothing else, and keeps no state: the audio
// thread and the builder's thread may call it at once.
inline VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    if (opcode == audioMasterVersion)
        return kVstVersion;
    if (opcode == audioMasterGetVendorString && ptr != nullptr)
    {
        std::strcpy(static_cast<char*>(ptr), "Test Host");
        return 1;
    }
    return 0;
}

inline std::unique_ptr<KleoVarnV> makeInstance()
{
    return std::unique_ptr<KleoVarnV>(static_cast<KleoVarnV*>(createEffectInstance(quietHost)));
}

// Calls processEvents and processReplacing in a loop on a thread of its own, as a host's audio
// thread does, and keeps what each block gave. Blocks follow each other as fast as they render,
// every `period` when one is given (a host's pace), or, while the thread is gated, one for each
// block allowed. Started gated, no block renders before the first one allowed, so block numbers
// are known exactly.
class RenderThread
{
public:
    struct Block
    {
        int lockBefore = 0;  // the process lock as the block started and ended
        int lockAfter = 0;
        double rms = 0.0;    // left channel
        double seconds = 0.0;  // the plug-in's time in the block
        bool noteOnSent = false;
    };

    explicit RenderThread(KleoVarnV& plugin, int frames = 512,
                          std::chrono::nanoseconds period = std::chrono::nanoseconds(0), bool startGated = false)
        : m_plugin(plugin), m_frames(frames), m_period(period), m_gated(startGated)
    {
        m_blocks.reserve(1 << 16);
        m_thread = std::thread([this] { loop(); });
    }
    ~RenderThread() { stop(); }

    // While gated, a block is rendered only when allowed.
    void gate(bool on)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_gated = on;
        }
        m_allowed.notify_all();
    }
    void allow(int blocks)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_allowance += blocks;
        }
        m_allowed.notify_all();
    }

    // The note is played at the start of the next block.
    void noteOn(int note) { m_note.store(note); }
    void stop()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_running = false;
        }
        m_allowed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    long count() const { return m_count.load(); }
    // Waits until at least `count` blocks have been rendered in all.
    void waitFor(long count)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_rendered.wait(hold, [&] { return m_count.load() >= count || !m_running; });
    }
    std::vector<Block> blocks()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_blocks;
    }

private:
    void loop()
    {
        std::vector<float> left(static_cast<std::size_t>(m_frames)), right(static_cast<std::size_t>(m_frames));
        std::atomic<int32_t>* lock = m_plugin.getProcessLock();
        auto next = std::chrono::steady_clock::now();
        while (m_running)
        {
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_allowed.wait(hold, [&] { return !m_gated || m_allowance > 0 || !m_running; });
                if (!m_running)
                    break;
                if (m_gated)
                    --m_allowance;
            }
            if (m_period.count() > 0)
            {
                next += m_period;
                std::this_thread::sleep_until(next);
            }
            Block b;
            VstMidiEvent midi{};
            VstEvents list{};
            const int note = m_note.exchange(-1);
            if (note >= 0)
            {
                midi.type = kVstMidiType;
                midi.byteSize = sizeof(VstMidiEvent) - 8;
                midi.midiData[0] = static_cast<char>(0x90);
                midi.midiData[1] = static_cast<char>(note);
                midi.midiData[2] = 100;
                list.numEvents = 1;
                list.events[0] = reinterpret_cast<VstEvent*>(&midi);
                b.noteOnSent = true;
            }
            float* outputs[2] = {left.data(), right.data()};
            b.lockBefore = lock->load();
            const auto started = std::chrono::steady_clock::now();
            if (note >= 0)
                m_plugin.processEvents(&list);
            m_plugin.processReplacing(nullptr, outputs, m_frames);
            b.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            b.lockAfter = lock->load();
            double sum = 0.0;
            for (float v : left)
                sum += double(v) * v;
            b.rms = std::sqrt(sum / m_frames);
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_blocks.push_back(b);
                ++m_count;
            }
            m_rendered.notify_all();
        }
        m_rendered.notify_all();
    }

    KleoVarnV& m_plugin;
    const int m_frames;
    const std::chrono::nanoseconds m_period;
    std::atomic<bool> m_running{true};
    bool m_gated = false;
    int m_allowance = 0;
    std::condition_variable m_allowed;
    std::atomic<int> m_note{-1};
    std::atomic<long> m_count{0};
    std::mutex m_lock;
    std::condition_variable m_rendered;
    std::vector<Block> m_blocks;
    std::thread m_thread;
};
}  // namespace kleo::test
