#include "CChorus.h"
#include "CDelai.h"
#include "Formant2DInterpolator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <array>

// The three effects on the engine's stereo mix, one 44-sample block per iteration.
// Counters: "per_sample" (time per stereo sample) and "realtime" (seconds of audio rendered
// per second of CPU).
namespace
{
constexpr long kN = 44;

// One block of the engine's stereo mix; refilled before every call since the effects work
// in place.
struct Mix
{
    std::array<float, kN> left{}, right{};
    static Mix Signal()
    {
        Mix m;
        for (long i = 0; i < kN; ++i)
        {
            m.left[i] = 0.3f * std::sin(0.031f * i) + 0.1f * std::sin(0.17f * i);
            m.right[i] = 0.3f * std::sin(0.029f * i) + 0.1f * std::sin(0.13f * i);
        }
        return m;
    }
};

void SetCounters(benchmark::State& state, double fs)
{
    const double samples = static_cast<double>(state.iterations()) * kN;
    state.counters["per_sample"] = benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(samples / fs, benchmark::Counter::kIsRate);
}

// Arguments: sample rate, chorus type (0..2: one to three taps per channel).
void BM_Chorus(benchmark::State& state)
{
    const float fs = static_cast<float>(state.range(0));
    ParamChorus p;
    p.sampleRate = fs;
    p.blockLength = kN;
    CChorus chorus;
    if (chorus.Init(&p) != 0)
    {
        state.SkipWithError("chorus Init failed");
        return;
    }
    p.type = state.range(1);
    p.rate = 0.8f;
    p.depth = 0.6f;
    p.dryWet = 0.5f;
    chorus.Parametrage(&p, CChorus::kCodeSettings);
    const Mix in = Mix::Signal();
    Mix buf;
    for (auto _ : state)
    {
        buf = in;
        chorus.Traitement(buf.left.data(), buf.right.data(), buf.left.data(), buf.right.data(), kN);
        benchmark::DoNotOptimize(buf.left.data());
    }
    SetCounters(state, fs);
    chorus.Fin();
}
BENCHMARK(BM_Chorus)->ArgsProduct({{44100, 96000}, {0, 1, 2}});

// Arguments: sample rate, 1 to keep the delay moving (a crossfade in every block).
void BM_Delay(benchmark::State& state)
{
    const float fs = static_cast<float>(state.range(0));
    const bool moving = state.range(1) != 0;
    CDelai delay;
    if (delay.Init(fs, kN) != 0)
    {
        state.SkipWithError("delay Init failed");
        return;
    }
    ParamDelaiSte p;
    p.wet = 0.4f;
    delay.Parametrage(&p, CDelai::kCodeWet);
    p.timeMs = 375.0f;
    p.feedback = 0.6f;
    delay.Parametrage(&p, CDelai::kCodeLeft);
    p.timeMs = 500.0f;
    delay.Parametrage(&p, CDelai::kCodeRight);
    const Mix in = Mix::Signal();
    Mix buf;
    // Let the start-up crossfade finish so the steady case is steady.
    for (int b = 0; b < 100; ++b)
    {
        buf = in;
        delay.TraitementStereo(buf.left.data(), buf.right.data(), buf.left.data(), buf.right.data(), kN);
    }
    long block = 0;
    for (auto _ : state)
    {
        if (moving)
        {
            p.timeMs = (++block & 1) ? 375.0f : 380.0f;
            delay.Parametrage(&p, CDelai::kCodeLeft);
        }
        buf = in;
        delay.TraitementStereo(buf.left.data(), buf.right.data(), buf.left.data(), buf.right.data(), kN);
        benchmark::DoNotOptimize(buf.left.data());
    }
    SetCounters(state, fs);
    delay.Fin();
}
BENCHMARK(BM_Delay)->ArgsProduct({{44100, 96000}, {0, 1}});

// Arguments: sample rate, 1 with the listener LFO on.
void BM_Formant(benchmark::State& state)
{
    const float fs = static_cast<float>(state.range(0));
    Formant2DInterpolator pad;
    pad.ChgtFreq(fs);
    pad.SetEtat(1);
    pad.SetQ(0.6f);
    pad.SetDryWet(0.7f);
    pad.SetPointCoordonates(5, 0.7f, 0.6f);
    pad.SetLfoRate(0.5f);
    pad.SetLfoState(state.range(1) != 0 ? 1.0f : 0.0f);
    pad.SetNbrVoies(32, 8);
    const Mix in = Mix::Signal();
    Mix buf;
    for (auto _ : state)
    {
        buf = in;
        pad.DoStereoProcess(buf.left.data(), buf.right.data(), kN);
        benchmark::DoNotOptimize(buf.left.data());
    }
    SetCounters(state, fs);
}
BENCHMARK(BM_Formant)->ArgsProduct({{44100, 96000}, {0, 1}});
} // namespace
