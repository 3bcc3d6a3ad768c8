// Oscillator rendering cost: 32 voices of the engine's three oscillators, every waveform in
// use and oscillators 2 and 3 hard-synced to oscillator 1, at a low and a high pitch and with
// a per-sample pitch modulation. Reported as nanoseconds per voice-sample (one voice of all
// three oscillators for one sample), per oscillator-sample, and as a real-time factor.
#include "COscillateur.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kVoices = 32;
constexpr long kBlock = 44;
constexpr long kHistory = 9;

enum class Pitch
{
    Low,
    High,
    Modulated,
};

struct Bank
{
    COscillateur osc[3];  // oscillators 1, 2, 3
    ParamOscillateur rec;
    std::vector<float> modStore = std::vector<float>(kHistory + kBlock);
    BufferAudio mod;
    long rate;

    Bank(long sampleRate, Pitch pitch) : rate(sampleRate)
    {
        for (int o = 0; o < 3; ++o)
        {
            rec.squareOrPolarity = o == 2 ? 1 : 0;
            osc[o].Init(&rec, sampleRate, o + 1);
            osc[o].Parametrage(&rec, COscillateur::kCodeAllVoicesOff);
        }
        mod.kind = BufferAudio::kSamples;
        mod.history = kHistory;
        mod.length = kBlock;
        mod.samples = modStore.data() + kHistory;
        mod.constant = 0;
        const float base = pitch == Pitch::High ? 3500.0f : 110.0f;
        for (int v = 0; v < kVoices; ++v)
        {
            // Spread the voices over an octave so that their edges do not line up.
            const float f = base * std::pow(2.0f, static_cast<float>(v) / kVoices);
            for (int o = 0; o < 3; ++o)
            {
                osc[o].GetAdrOutput(COscillateur::kOutputAudio, v);
                rec.voice = v;
                rec.voiceState = COscillateur::kIdle;
                rec.frequency = f;
                rec.width = 0.3f + 0.01f * o;
                rec.syncMode = 0;
                osc[o].Parametrage(&rec, COscillateur::kCodeVoice);
                rec.saw = 1;
                rec.pulse = 1;
                rec.triangle = o == 0 ? 1 : 0;  // the triangle would switch sync off
                rec.triangleShape = o == 0 ? 1 : 0;
                rec.squareOrPolarity = 0;
                osc[o].Parametrage(&rec, COscillateur::kCodeWaveform);
                if (pitch == Pitch::Modulated)
                {
                    osc[o].SetAdrBufferModulation(COscillateur::kInputModMix, &mod, v, 10);
                    rec.modMixAmount = -0.05f;  // about one semitone per unit
                    osc[o].Parametrage(&rec, COscillateur::kCodeModMixAmount);
                }
            }
            BufferAudio* starts = osc[0].GetAdrOutput(COscillateur::kOutputCycleStarts, v);
            osc[1].SetAdrBufferModulation(COscillateur::kInputSync, starts, v, 1);
            osc[2].SetAdrBufferModulation(COscillateur::kInputSync, starts, v, 1);
            const float ratio[3] = {1.0f, 1.53f, 2.31f};
            const int64_t syncMode[3] = {0, 1, 2};
            for (int o = 0; o < 3; ++o)
            {
                rec.voice = v;
                rec.voiceState = COscillateur::kPlaying;
                rec.frequency = f * ratio[o];
                rec.width = 0.3f + 0.01f * o;
                rec.syncMode = syncMode[o];
                osc[o].Parametrage(&rec, COscillateur::kCodeVoice);
            }
        }
    }

    // One block in the engine's order; a vibrato of a few hertz when modulated.
    void block(long index)
    {
        const double w = 2.0 * M_PI * 5.0 / static_cast<double>(rate);
        for (long i = -kHistory; i < kBlock; ++i)
            mod.samples[i] = static_cast<float>(std::sin(w * static_cast<double>(index * kBlock + i)));
        osc[2].Synthese();
        osc[0].Synthese();
        osc[1].Synthese();
    }
};

void BM_ThreeOscillators(benchmark::State& state, Pitch pitch)
{
    const long rate = state.range(0);
    Bank bank(rate, pitch);
    long index = 0;
    for (int b = 0; b < 20; ++b)
        bank.block(index++);
    for (auto _ : state)
    {
        bank.block(index++);
        benchmark::ClobberMemory();
    }
    const double voiceSamples = static_cast<double>(state.iterations()) * kVoices * kBlock;
    state.counters["voice_sample"] = benchmark::Counter(voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["osc_sample"] =
        benchmark::Counter(3.0 * voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio rendered per second of work, for all 32 voices.
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / static_cast<double>(rate),
                                                      benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE(BM_ThreeOscillators, low_pitch, Pitch::Low)->Arg(44100)->Arg(96000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ThreeOscillators, high_pitch, Pitch::High)->Arg(44100)->Arg(96000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ThreeOscillators, per_sample_pitch, Pitch::Modulated)
    ->Arg(44100)
    ->Arg(96000)
    ->Unit(benchmark::kMicrosecond);
