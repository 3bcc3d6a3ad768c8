// The whole instrument as a host runs it, on the benchmark patches
// (tests/support/KleoBenchmarkPatches.h): the built shared object loaded by the offline host,
// the patch given as its chunk, the notes held, and host blocks of processReplacing with the
// time info, the event walk and the control mapping around the engine. Nanoseconds per
// voice-sample and real-time factor, beside the engine's own benchmark (EngineBench.cpp).
#ifdef KLEO_PLUGIN_PATH

#include "BenchHome.h"
#include "KleoBenchmarkPatches.h"
#include "KleoOfflineHost.h"
#include "ParamProgramme.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace kleo::host;
using kleo::bench::PatchKind;

constexpr double kRate = 44100.0;

void ensureHome()
{
    static const kleo::bench::BenchHome home("kleo-bench");
    home.useInThisProcess();
}

std::vector<std::uint8_t> chunkOf(PatchKind kind, int voices)
{
    auto r = std::make_unique<ParamProgramme>();
    std::memset(r.get(), 0, sizeof(ParamProgramme));
    kleo::bench::makePatch(*r, kind, voices);
    std::vector<std::uint8_t> out(sizeof(ParamProgramme));
    std::memcpy(out.data(), r.get(), sizeof(ParamProgramme));
    return out;
}

void BM_PluginPatch(benchmark::State& state)
{
    ensureHome();
    const auto kind = static_cast<PatchKind>(state.range(0));
    const int voices = static_cast<int>(state.range(1));
    const auto block = static_cast<std::int32_t>(state.range(2));
    HostOptions options;
    options.sampleRate = kRate;
    options.blockSize = block;
    KleoOfflineHost host(options);
    if (!host.load(KLEO_PLUGIN_PATH))
    {
        state.SkipWithError(host.error().c_str());
        return;
    }
    host.setChunk(chunkOf(kind, voices));
    state.SetLabel(kleo::bench::kindName(kind));

    std::vector<BlockMidi> chord;
    for (int i = 0; i < voices; ++i)
        chord.push_back({0, 0x90, static_cast<std::uint8_t>(kleo::bench::heldNote(i)), 100});
    std::vector<float> left(static_cast<std::size_t>(block)), right(static_cast<std::size_t>(block));
    host.processBlock(chord, left.data(), right.data(), block);
    // One second for the envelopes to settle.
    for (std::int64_t done = block; done < static_cast<std::int64_t>(kRate); done += block)
        host.processBlock({}, left.data(), right.data(), block);

    const std::vector<BlockMidi> none;
    for (auto _ : state)
    {
        host.processBlock(none, left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
    }
    const double samples = static_cast<double>(state.iterations()) * block;
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(samples * voices * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio per second of CPU.
    state.counters["realtime_x"] = benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
}
// Arguments: patch (0 typical, 1 resonant, 2 full), voices, host block size.
BENCHMARK(BM_PluginPatch)
    ->ArgNames({"patch", "voices", "block"})
    ->ArgsProduct({{0, 1, 2}, {1, 8, 32}, {44}})
    ->Args({0, 32, 512})
    ->Unit(benchmark::kMicrosecond);
} // namespace

#endif
