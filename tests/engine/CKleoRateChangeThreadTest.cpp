// A host sets its rate from its own thread while the render thread never pauses: the change is
// applied on the host's thread, which sizes the effects' lines for the new rate (allocation is
// kept off the render thread), so the echo's longest times hold at once.
#include "CKleo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr float kRate = 96000.0f;
// Longer than a line sized for 44.1 kHz holds at 96 kHz (5 s x 44.1 / 96 = 2.3 s).
constexpr float kEchoMs = 3000.0f;

void command(CKleo& engine, ParamKleo& p, long code) { engine.Parametrage(&p, code); }

// Oscillator 1 as a sawtooth through the open filter, a 1 ms attack, 50 ms release.
void soundingPatch(CKleo& engine, ParamKleo& p)
{
    for (long v = 0; v < CKleo::kMaxVoices; ++v)
    {
        p.voice = v;
        p.width = 0.5f;
        p.saw = 1;
        p.pulse = 0;
        p.triangle = 0;
        p.triShape = 0;
        command(engine, p, kEngineWaveOsc1);
        p.range = 3;
        p.coarse = 0;
        p.option = 0;
        command(engine, p, kEngineRangeOsc1);
        p.row = 0;
        p.level = 0.8f;
        command(engine, p, kEngineMixerLevel);
        p.cutOff = 20000.0f;
        p.emphasis = 0.0f;
        command(engine, p, kEngineFilter);
        const float amp[6] = {1.0f, 10.0f, 50.0f, 0.0f, 1.0f, 1.0f};
        std::copy(amp, amp + 6, p.envelope);
        p.row = 1;
        command(engine, p, kEngineEnvelope);
    }
}

long firstAbove(const std::vector<float>& x, std::size_t from, float threshold)
{
    for (std::size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold)
            return static_cast<long>(i);
    return -1;
}
} // namespace

TEST(CKleoRateChangeThread, ARateSetWhileTheRenderThreadRunsSizesTheLinesAtOnce)
{
    CKleo engine;
    ParamKleo p;
    p.count = 2;
    ASSERT_EQ(engine.Init(&p), 0);
    p.sampleRate = 44100.0f;
    command(engine, p, kEngineSampleRate);

    // The host's audio thread: blocks without a pause; once armed it plays a 10 ms note at the
    // rate it is then given and records what follows.
    const std::size_t recordLength = static_cast<std::size_t>(kRate * (kEchoMs + 400.0f) / 1000.0f);
    std::vector<float> recorded(recordLength);
    std::atomic<int> blocks{0};
    std::atomic<bool> armed{false}, stop{false}, done{false};
    std::thread audio([&] {
        CKleo::RenderScope scope(engine);
        ParamKleo note;
        float L[256], R[256];
        std::size_t at = 0;
        long armedBlocks = 0;
        while (!stop.load())
        {
            if (armed.load() && !done.load())
            {
                // A tenth of a second for the delay's settings to settle, then the note.
                if (armedBlocks == 40 || armedBlocks == 44)
                {
                    note.op = armedBlocks == 40 ? kEngineNoteOn : kEngineNoteOff;
                    note.note = 69;
                    note.velocity = 126;
                    engine.Parametrage(&note, kEngineNote);
                }
                ++armedBlocks;
            }
            long filled = 0;
            while (filled < 256)
            {
                long count = 256 - filled, more = 0;
                engine.SortieEchantillons(L + filled, R + filled, &count, &more);
                filled += count;
            }
            if (armedBlocks > 40 && !done.load())
            {
                for (long i = 0; i < 256 && at < recorded.size(); ++i)
                    recorded[at++] = L[i];
                if (at == recorded.size())
                    done = true;
            }
            blocks.fetch_add(1);
        }
    });

    const auto hung = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (blocks.load() < 50 && std::chrono::steady_clock::now() < hung)
        std::this_thread::yield();
    p.sampleRate = kRate;
    command(engine, p, kEngineSampleRate);
    EXPECT_EQ(engine.GetSampleRate(), kRate) << "applied before the call returned";
    soundingPatch(engine, p);
    p.sync = 0;
    p.tempo = 120.0f;
    p.ratio = 1.0f;
    p.period = kEchoMs;
    p.level = 0.0f;
    command(engine, p, kEngineDelayRight);
    command(engine, p, kEngineDelayLeft);
    p.amount = 0.5f;
    p.option = 1;
    command(engine, p, kEngineDelayLevel);
    armed = true;
    while (!done.load() && std::chrono::steady_clock::now() < hung)
        std::this_thread::yield();
    stop = true;
    audio.join();
    ASSERT_TRUE(done.load()) << "the audio thread did not finish its recording";

    const long dry = firstAbove(recorded, 0, 1e-3f);
    ASSERT_GE(dry, 0);
    // The note is over within 0.1 s; its echo comes alone.
    const long echo = firstAbove(recorded, static_cast<std::size_t>(dry) + static_cast<std::size_t>(kRate * 0.5f), 1e-3f);
    ASSERT_GE(echo, 0) << "no echo";
    EXPECT_NEAR(static_cast<double>(echo - dry), std::floor(kEchoMs * (kRate * 0.001)), 2.0);
}
