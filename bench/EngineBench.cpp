// Whole-engine rendering cost: microseconds per 44-sample block and real-time factor, by
// voice count and sample rate; and a check that rendering allocates nothing.
#include "CKleo.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace
{
std::atomic<long> g_allocations{0};
} // namespace

void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace
{
// A busy patch: all three oscillators, noise, filter with envelope, chorus and delay.
// Patches: 0 typical (a sawtooth on oscillators 1 and 2, a pulse on 3, filter and envelopes,
// no effects); 1 busy (all three waves on every oscillator, chorus and delay); 2 everything.
std::unique_ptr<CKleo> makeEngine(float rate, long voices, int patch)
{
    const bool everything = patch == 2;
    auto k = std::make_unique<CKleo>();
    ParamKleo p;
    p.count = 2;
    k->Init(&p);
    p.sampleRate = rate;
    k->Parametrage(&p, 2);
    for (long v = 0; v < CKleo::kMaxVoices; ++v)
    {
        p.voice = v;
        p.width = 0.3f;
        for (long code : {16L, 17L, 18L})
        {
            p.saw = patch > 0 || code != 18 ? 1 : 0;
            p.pulse = patch > 0 || code == 18 ? 1 : 0;
            p.triangle = patch > 0 ? 1 : 0;
            k->Parametrage(&p, code);
        }
        for (long row = 0; row < 4; ++row)
        {
            p.row = row;
            p.level = 0.7f;
            k->Parametrage(&p, 87);
        }
        p.cutOff = 2500.0f;
        p.emphasis = 2.0f;
        k->Parametrage(&p, 3);
        p.level = 1.0f;
        k->Parametrage(&p, 39);
        const float env[6] = {5.0f, 300.0f, 300.0f, 0.0f, 1.0f, 0.8f};
        std::copy(env, env + 6, p.envelope);
        p.row = 0;
        k->Parametrage(&p, 55);
        p.row = 1;
        k->Parametrage(&p, 55);
    }
    if (patch > 0)
    {
        p.amount = 0.5f;
        p.speed = 0.5f;
        p.shape = 2;
        p.dryWet = 0.4f;
        p.option = 1;
        k->Parametrage(&p, 80);
        p.amount = 0.3f;
        p.option = 1;
        k->Parametrage(&p, 263);
    }
    if (everything)
    {
        // Every module and effect at work: oscillator 2 synced, the LFO through a matrix row
        // onto the cut-off, waveshapers in the mixer and the amplifier, pan modulation from
        // the voice spread, the vowel filter and the motion recorders.
        p.option = 1;
        for (long row = 0; row < 4; ++row)
        {
            p.row = row;
            k->Parametrage(&p, 260);
        }
        for (long v = 0; v < CKleo::kMaxVoices; ++v)
        {
            p.voice = v;
            p.syncOsc2 = 1;
            k->Parametrage(&p, 261);
            k->ValideConnection(18, 46, v);
            k->ValideConnection(19, 16, v);
            k->ValideConnection(29, 62, v);
            p.row = 0;
            p.level = 0.5f;
            k->Parametrage(&p, 51);
        }
        p.speed = 3.0f;
        p.shape = 64;
        p.sync = 0;
        k->Parametrage(&p, 262);
        k->SetEtat2DFormantFilter(1);
        k->SetFormantDryWet(0.7f);
        k->SetEtatAutomationRecorder(1.0f);
        p.op = 5;
        k->Parametrage(&p, 257);
    }
    p.count = voices;
    k->Parametrage(&p, 21);
    p.voiceMode = 3;
    k->Parametrage(&p, 82);
    for (long i = 0; i < voices; ++i)
    {
        p.op = 104;
        p.note = 36 + (i * 7) % 60;
        p.velocity = 100;
        k->Parametrage(&p, 1);
    }
    return k;
}

void BM_EngineBlock(benchmark::State& state)
{
    const long voices = state.range(0);
    const float rate = static_cast<float>(state.range(1));
    auto k = makeEngine(rate, voices, static_cast<int>(state.range(2)));
    float L[CKleo::kBlock], R[CKleo::kBlock];
    for (int i = 0; i < 200; ++i)  // let the envelopes reach sustain
        k->Synthese(L, R);
    const long before = g_allocations.load();
    for (auto _ : state)
    {
        k->Synthese(L, R);
        benchmark::DoNotOptimize(L[0]);
    }
    const long allocations = g_allocations.load() - before;
    if (allocations != 0)
        state.SkipWithError("rendering allocated memory");
    // Real-time factor: seconds of audio rendered per second of CPU.
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * CKleo::kBlock / rate, benchmark::Counter::kIsRate);
    state.counters["allocations"] = static_cast<double>(allocations);
}
// Arguments: voices, sample rate, patch (0 typical, 1 busy, 2 every module and effect).
BENCHMARK(BM_EngineBlock)
    ->ArgNames({"voices", "rate", "patch"})
    ->ArgsProduct({{1, 8, 32}, {44100, 96000}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
} // namespace
