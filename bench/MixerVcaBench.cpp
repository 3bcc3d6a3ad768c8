// Cost of the voice path after the sources: the waveshaper alone, the mixer (five inputs into
// the audio mix plus the two-channel modulation mix), the amplifier, and both together, by
// sounding voices, with the waveshapers off and on. Counters: nanoseconds per voice-sample and
// real-time factor (seconds of audio per second of CPU). The silence soak compares the block
// cost of a fresh amplifier with one that has rendered 60 s of exact silence after a note:
// a state running into denormals would show as a slower soaked block.
#include "CSuperMixe.h"
#include "CVca.h"
#include "CWaveShape.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr long kN = 44;
constexpr long kG = 9;
constexpr float kFs = 44100.0f;
constexpr int kVoices = 32;

struct Source
{
    std::vector<float> storage = std::vector<float>(kG + kN, 0.0f);
    BufferAudio record;
    explicit Source(float freq = 0.0f, float amp = 0.0f)
    {
        record.samples = storage.data() + kG;
        record.history = kG;
        record.length = kN;
        for (long k = 0; k < kN; ++k)
            record.samples[k] = amp * std::sin(2.0f * 3.14159265f * freq * k / kFs);
    }
};

void setCounters(benchmark::State& state, long voices)
{
    const double samples = static_cast<double>(state.iterations()) * kN;
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(samples * voices * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(samples / kFs, benchmark::Counter::kIsRate);
}

// Per-voice sources: three oscillators, noise and the external input, plus the filter output
// and the amplifier envelope.
struct VoiceSources
{
    Source osc[3] = {Source(110.0f, 0.8f), Source(165.0f, 0.8f), Source(220.0f, 0.8f)};
    Source noise = Source(5000.0f, 0.3f);
    Source external = Source(60.0f, 0.1f);
    Source filtered = Source(330.0f, 0.9f);
    Source envelope = Source(0.0f, 0.0f);
    VoiceSources() { std::fill(envelope.storage.begin(), envelope.storage.end(), 0.8f); }
};

struct Path
{
    CSuperMixe mixer;
    CVca vca;
    std::unique_ptr<VoiceSources[]> sources{new VoiceSources[kVoices]};

    Path(long voices, bool shapers)
    {
        ParamSuperMixe m;
        mixer.Init(&m, CSuperMixe::kInit, kFs);
        ParamVca a;
        vca.Init(&a, CVca::kInit, kFs);
        for (long c : {1, 2, 3, 4, 6})
        {
            m.channel = c;
            m.addToPrevious = 1;
            mixer.Parametrage(&m, CSuperMixe::kAddToPrevious);
        }
        for (long c = 0; c < 5; ++c)
        {
            m.channel = c;
            m.waveShaper = shapers ? 1 : 0;
            mixer.Parametrage(&m, CSuperMixe::kWaveShaper);
        }
        a.softClip = shapers ? 1 : 0;
        vca.Parametrage(&a, CVca::kSoftClip);
        a.level = 1.0f;
        vca.Parametrage(&a, CVca::kMasterLevel);
        for (long v = 0; v < kVoices; ++v)
        {
            VoiceSources& s = sources[v];
            BufferAudio* inputs[7] = {&s.osc[0].record, &s.osc[1].record, &s.osc[2].record,
                                      &s.noise.record,  &s.external.record, &s.osc[2].record,
                                      &s.noise.record};
            for (long c = 0; c < 7; ++c)
            {
                mixer.SetAdrBufferInput(c, inputs[c], v);
                m.channel = c;
                m.voice = v;
                m.level = c == 5 ? 0.7f : (c == 6 ? 0.3f : 0.6f);
                mixer.Parametrage(&m, CSuperMixe::kLevel);
            }
            mixer.GetAdrOutput(0, v);
            mixer.GetAdrOutput(5, v);
            vca.GetAdrOutput(CVca::kOutputVoice, v);
            vca.SetAdrBufferInput(CVca::kInputAudio, &s.filtered.record, v);
            vca.SetAdrModulation(CVca::kModulationEnvelope, &s.envelope.record, v, 8);
            const int64_t state = v < voices ? CSuperMixe::kPlaying : CSuperMixe::kIdle;
            m.voice = v;
            m.voiceState = state;
            mixer.Parametrage(&m, CSuperMixe::kVoiceState);
            a.voice = v;
            a.voiceState = state;
            vca.Parametrage(&a, CVca::kVoiceState);
        }
        for (int i = 0; i < 100; ++i)  // ramps settle
        {
            mixer.GestionSuperMixe();
            vca.GestionVca();
        }
    }
};

void BM_WaveShapeBlock(benchmark::State& state)
{
    CWaveShape s;
    s.Init(kFs);
    Source in(7000.0f, 3.0f);
    std::vector<float> block(kN);
    for (auto _ : state)
    {
        std::copy(in.record.samples, in.record.samples + kN, block.begin());
        s.Traitement(block.data(), kN, 0);
        benchmark::DoNotOptimize(block.data());
    }
    setCounters(state, 1);
}
BENCHMARK(BM_WaveShapeBlock);

// Arguments: sounding voices, waveshapers (five mixer channels and the soft clip) off/on.
void BM_Mixer(benchmark::State& state)
{
    const long voices = state.range(0);
    Path p(voices, state.range(1) != 0);
    for (auto _ : state)
    {
        p.mixer.GestionSuperMixe();
        benchmark::ClobberMemory();
    }
    setCounters(state, voices);
}
BENCHMARK(BM_Mixer)->ArgsProduct({{1, 8, 32}, {0, 1}});

// The mixer with channel 0's gain modulated by a value that moves every block, so its level
// glides all the time (as under a recorder or the matrix). Argument: sounding voices.
void BM_MixerGliding(benchmark::State& state)
{
    const long voices = state.range(0);
    Path p(voices, false);
    Source modulation;
    modulation.record.constant = 1;
    for (long v = 0; v < kVoices; ++v)
        p.mixer.SetAdrBufferModulation(0, &modulation.record, v, 32);
    long block = 0;
    for (auto _ : state)
    {
        modulation.record.samples[0] = 0.1f * static_cast<float>(++block % 3);
        p.mixer.GestionSuperMixe();
        benchmark::ClobberMemory();
    }
    setCounters(state, voices);
}
BENCHMARK(BM_MixerGliding)->Arg(1)->Arg(8)->Arg(32);

void BM_Vca(benchmark::State& state)
{
    const long voices = state.range(0);
    Path p(voices, state.range(1) != 0);
    for (auto _ : state)
    {
        p.vca.GestionVca();
        benchmark::ClobberMemory();
    }
    setCounters(state, voices);
}
BENCHMARK(BM_Vca)->ArgsProduct({{1, 8, 32}, {0, 1}});

void BM_MixerAndVca(benchmark::State& state)
{
    const long voices = state.range(0);
    Path p(voices, state.range(1) != 0);
    for (auto _ : state)
    {
        p.mixer.GestionSuperMixe();
        p.vca.GestionVca();
        benchmark::ClobberMemory();
    }
    setCounters(state, voices);
}
BENCHMARK(BM_MixerAndVca)->ArgsProduct({{1, 8, 32}, {0, 1}});

// Argument: seconds of exact silence rendered (outside the timing) after a note, 0 or 60.
// Every voice keeps playing so its states keep being updated on zero input.
void BM_VcaSilenceSoak(benchmark::State& state)
{
    const long seconds = state.range(0);
    Path p(kVoices, true);
    for (long v = 0; v < kVoices; ++v)
        std::fill(p.sources[v].filtered.storage.begin(), p.sources[v].filtered.storage.end(), 0.0f);
    const long blocks = static_cast<long>(seconds * kFs / kN);
    for (long b = 0; b < blocks; ++b)
    {
        p.mixer.GestionSuperMixe();
        p.vca.GestionVca();
    }
    for (auto _ : state)
    {
        p.vca.GestionVca();
        benchmark::ClobberMemory();
    }
    setCounters(state, kVoices);
}
BENCHMARK(BM_VcaSilenceSoak)->Arg(0)->Arg(60)->Unit(benchmark::kMicrosecond);
} // namespace
