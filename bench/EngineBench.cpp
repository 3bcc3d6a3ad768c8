// The engine alone on the benchmark patches (tests/support/KleoBenchmarkPatches.h), each given
// to a bare engine through the parameter layer as the plug-in gives it a chunk: nanoseconds per
// voice-sample and real-time factor, by patch, voice count and sample rate; and a check that
// rendering allocates nothing.
#ifdef KLEO_HAVE_PLUGIN_LIBRARY

#include "CKleo.h"
#include "CKleoEngineCommands.h"
#include "KleoBenchmarkPatches.h"
#include "KleoVarnVParameters.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace
{
std::atomic<long> g_allocations{0};
} // namespace

// Counting replacements of the global allocation functions (malloc and free underneath, so
// GCC's pairing check cannot see that they match).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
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
using kleo::bench::PatchKind;

// An engine with its parameter layer (which owns the record whose curves the engine reads),
// set to a benchmark patch, its notes held and its envelopes settled.
struct PatchedEngine
{
    CKleo engine;
    CKleoEngineCommands commands{engine};
    KleoVarnVParameters params{KleoVarnVParameters::Links{&commands}};
    float L[CKleo::kBlock] = {}, R[CKleo::kBlock] = {};

    bool start(PatchKind kind, int voices, float rate)
    {
        ParamKleo p;
        p.count = 2;
        if (engine.Init(&p) != 0)
            return false;
        p.sampleRate = rate;
        engine.Parametrage(&p, kEngineSampleRate);
        engine.SeedRandomSource(12345, 67890);
        params.SetAutomationCurves();
        engine.Synthese(L, R);  // this thread renders: every later command applies at once
        auto record = std::make_unique<ParamProgramme>();
        std::memset(record.get(), 0, sizeof(ParamProgramme));
        kleo::bench::makePatch(*record, kind, voices);
        params.setChunk(record.get(), static_cast<int>(sizeof(ParamProgramme)), false);
        for (int i = 0; i < voices; ++i)
        {
            p.op = kEngineNoteOn;
            p.note = kleo::bench::heldNote(i);
            p.velocity = 100;
            engine.Parametrage(&p, kEngineNote);
        }
        for (long done = 0; done < static_cast<long>(rate); done += CKleo::kBlock)  // one second
            engine.Synthese(L, R);
        return true;
    }
};

void BM_EnginePatch(benchmark::State& state)
{
    const auto kind = static_cast<PatchKind>(state.range(0));
    const int voices = static_cast<int>(state.range(1));
    const float rate = static_cast<float>(state.range(2));
    auto e = std::make_unique<PatchedEngine>();
    if (!e->start(kind, voices, rate))
    {
        state.SkipWithError("the engine did not start");
        return;
    }
    state.SetLabel(kleo::bench::kindName(kind));
    const long before = g_allocations.load();
    for (auto _ : state)
    {
        e->engine.Synthese(e->L, e->R);
        benchmark::DoNotOptimize(e->L[0]);
    }
    const long allocations = g_allocations.load() - before;
    if (allocations != 0)
        state.SkipWithError("rendering allocated memory");
    const double samples = static_cast<double>(state.iterations()) * CKleo::kBlock;
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(samples * voices * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio rendered per second of CPU.
    state.counters["realtime_x"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
}
// Arguments: patch (0 typical, 1 resonant, 2 full), voices, sample rate.
BENCHMARK(BM_EnginePatch)
    ->ArgNames({"patch", "voices", "rate"})
    ->ArgsProduct({{0, 1, 2}, {1, 8, 32}, {44100}})
    ->Args({0, 32, 96000})
    ->Unit(benchmark::kMicrosecond);
} // namespace

#endif
