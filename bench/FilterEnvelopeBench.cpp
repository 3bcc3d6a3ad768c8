// Cost of the voice filter and the two envelopes, per block of 44 samples at 44.1 kHz.
// Counters: ns per voice-sample and real-time factor (audio time rendered / time spent).

#include "CAdsr.h"
#include "CFiltrage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr long kN = 44;
constexpr long kG = 9;
constexpr double kFs = 44100.0;

struct Buffer
{
    std::vector<float> store = std::vector<float>(kG + kN, 0.0f);
    BufferAudio buf;
    Buffer()
    {
        buf.samples = store.data() + kG;
        buf.history = kG;
        buf.length = kN;
    }
};

// Both envelopes and the filter of `voices` voices, wired as in the engine's fixed patch:
// trigger into both envelopes, filter envelope into the filter's cut-off, a bright
// sawtooth-like signal as the filter input.
struct VoicePath
{
    CAdsr filterEnv, ampEnv;
    CFiltrage filter;
    ParamAdsr pa;
    ParamFiltrage pf;
    GateRecord gates[32];
    BufferAudio trig[32];
    Buffer input[32];
    double phase[32] = {};
    long voices;

    VoicePath(long voiceCount, float resonance, bool allVoices) : voices(voiceCount)
    {
        pa.blockLength = kN;
        pa.history = kG;
        pa.kind = CAdsr::kFilterEnvelope;
        filterEnv.Init(&pa, CAdsr::kCodeVoiceCount, static_cast<float>(kFs));
        pa.kind = CAdsr::kAmplifierEnvelope;
        ampEnv.Init(&pa, CAdsr::kCodeVoiceCount, static_cast<float>(kFs));
        pf.blockLength = kN;
        pf.history = kG;
        filter.Init(&pf, 2, static_cast<long>(kFs));
        filter.Parametrage(&pf, allVoices ? CFiltrage::kCodeAllVoicesOn : CFiltrage::kCodeAllVoicesOff);
        pf.voiceCount = voices;
        filter.Parametrage(&pf, CFiltrage::kCodeVoiceCount);
        pf.driftSmoothing = 2e-6f;
        pf.driftDepth = 1.0f;
        filter.Parametrage(&pf, CFiltrage::kCodeDrift);

        for (long v = 0; v < 32; ++v)
        {
            trig[v].constant = 1;
            trig[v].kind = BufferAudio::kGates;
            trig[v].elements = &gates[v];
            filterEnv.SetAdrBufferTrigg(CAdsr::kInputTrigger, &trig[v], v, 12);
            ampEnv.SetAdrBufferTrigg(CAdsr::kInputTrigger, &trig[v], v, 12);
            ampEnv.GetAdrOutput(v);
            filter.SetAdrBufferModulation(CFiltrage::kInputEnvelope, filterEnv.GetAdrOutput(v), v, 7);
            filter.SetAdrBufferInput(&input[v].buf, v);
            filter.GetAdrOutput(v);

            pa.voice = v;
            pa.attackMs = 5.0f;
            pa.decayMs = 800.0f;
            pa.releaseMs = 800.0f;
            pa.sustain = 0.3f;
            filterEnv.Parametrage(&pa, CAdsr::kCodeTimes);
            ampEnv.Parametrage(&pa, CAdsr::kCodeTimes);

            pf.voice = v;
            pf.cutOff = 300.0f + 150.0f * v;
            pf.resonance = resonance;
            filter.Parametrage(&pf, CFiltrage::kCodeCutOffResonance);
            pf.envelopeAmount = 0.5f;
            filter.Parametrage(&pf, CFiltrage::kCodeEnvelopeAmount);
        }
    }

    void state(long v, long s)
    {
        pf.voice = v;
        pf.voiceState = s;
        filter.Parametrage(&pf, CFiltrage::kCodeVoiceState);
    }

    void noteOn()
    {
        for (long v = 0; v < voices; ++v)
        {
            gates[v].gate = 1;
            state(v, CFiltrage::kPlaying);
        }
    }

    void noteOff()
    {
        for (long v = 0; v < voices; ++v)
            gates[v].gate = 0;
    }

    void fillInput(bool silent)
    {
        for (long v = 0; v < voices; ++v)
        {
            float* x = input[v].buf.samples;
            if (silent)
            {
                std::fill(x, x + kN, 0.0f);
                continue;
            }
            const double inc = (110.0 + 7.0 * v) / kFs;
            for (long i = 0; i < kN; ++i)
            {
                phase[v] += inc;
                if (phase[v] >= 0.5)
                    phase[v] -= 1.0;
                x[i] = static_cast<float>(phase[v]);
            }
        }
    }

    void block()
    {
        filterEnv.GestionAdsr();
        ampEnv.GestionAdsr();
        filter.Filtrage();
    }
};

void setCounters(benchmark::State& st, long voices)
{
    const double samples = static_cast<double>(st.iterations()) * kN;
    st.counters["ns/voice-sample"] =
        benchmark::Counter(samples * voices * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    st.counters["realtime-x"] = benchmark::Counter(samples / kFs, benchmark::Counter::kIsRate);
}

// Filter alone, cut-off swept by the envelope every sample; range(1) is the resonance x 10.
void BM_Filter(benchmark::State& st)
{
    const long voices = st.range(0);
    VoicePath p(voices, static_cast<float>(st.range(1)) / 10.0f, false);
    p.noteOn();
    for (int b = 0; b < 4; ++b)
        p.block();
    long n = 0;
    for (auto _ : st)
    {
        // Keep the envelope moving: a fresh attack every 500 blocks.
        if (++n % 500 == 0)
            for (long v = 0; v < voices; ++v)
                p.gates[v].retrigger = 1;
        p.fillInput(false);
        p.filterEnv.GestionAdsr();
        p.filter.Filtrage();
        for (long v = 0; v < voices; ++v)
            p.gates[v].retrigger = 0;
    }
    setCounters(st, voices);
}
BENCHMARK(BM_Filter)->ArgsProduct({{1, 8, 32}, {0, 30}});

// Two envelopes alone, cycling through attack, decay, sustain and release.
void BM_Envelopes(benchmark::State& st)
{
    const long voices = st.range(0);
    VoicePath p(voices, 0.0f, false);
    long n = 0;
    for (auto _ : st)
    {
        const long phase = n++ % 1200;
        if (phase == 0)
            p.noteOn();
        else if (phase == 900)
            p.noteOff();
        p.filterEnv.GestionAdsr();
        p.ampEnv.GestionAdsr();
    }
    setCounters(st, voices);
}
BENCHMARK(BM_Envelopes)->Arg(1)->Arg(8)->Arg(32);

// Envelopes and filter of a played voice together (resonance 2).
void BM_FilterEnvelopeVoice(benchmark::State& st)
{
    const long voices = st.range(0);
    VoicePath p(voices, 2.0f, false);
    p.noteOn();
    long n = 0;
    for (auto _ : st)
    {
        if (++n % 2000 == 0)
            for (long v = 0; v < voices; ++v)
                p.gates[v].retrigger = 1;
        p.fillInput(false);
        p.block();
        for (long v = 0; v < voices; ++v)
            p.gates[v].retrigger = 0;
    }
    setCounters(st, voices);
}
BENCHMARK(BM_FilterEnvelopeVoice)->Arg(1)->Arg(8)->Arg(32);

// Silence soak: 32 voices play a note, release it, and the modules keep rendering silent
// input (the variant that renders idle voices, at zero resonance so no input noise keeps
// the states alive). range(0) is the seconds of silence rendered before timing starts; the
// cost per block must not grow with it (a decay sinking into denormals would).
void BM_SilenceSoak(benchmark::State& st)
{
    const long voices = 32;
    auto p = std::make_unique<VoicePath>(voices, 0.0f, true);
    p->noteOn();
    for (int b = 0; b < 200; ++b)
    {
        p->fillInput(false);
        p->block();
    }
    p->noteOff();
    const long soakBlocks = static_cast<long>(st.range(0) * kFs / kN);
    for (long b = 0; b < soakBlocks; ++b)
    {
        p->fillInput(true);
        p->block();
    }
    for (auto _ : st)
    {
        p->fillInput(true);
        p->block();
    }
    setCounters(st, voices);
}
BENCHMARK(BM_SilenceSoak)->Arg(0)->Arg(60);
} // namespace
