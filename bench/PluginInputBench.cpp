// The effect build as a host runs it on an audio track: the built shared object loaded by the
// offline host, a sound that takes the host's input in place of the oscillators, one note held,
// and stereo input in every block. Host blocks from 64 to 16,384 frames, the largest far beyond
// the engine's input buffer (its input goes in in slices): real-time factor and nanoseconds per
// sample.
#ifdef KLEO_EFFECT_PATH

#include "BenchHome.h"
#include "KleoOfflineHost.h"
#include "ParamProgramme.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace kleo::host;

constexpr double kRate = 44100.0;

std::vector<std::uint8_t> inputPatch()
{
    ParamProgramme r{};
    r.setToDefault();
    r.ON_OSC1 = r.ON_OSC2 = r.ON_OSC3 = r.ON_NOISE = 0.0f;
    r.LEVEL_OSC1 = r.LEVEL_OSC2 = r.LEVEL_OSC3 = r.LEVEL_NOISE = 0.0f;
    r.ON_EXT = 1.0f;
    r.LEVEL_EXT = 1.0f;
    r.LEVEL_SUSTAIN_VCA = 1.0f;
    r.ON_CHORUS = 1.0f;
    r.ON_DELAI = 1.0f;
    r.DRY_WET_DELAI = 0.3f;
    r.upgrade();
    std::vector<std::uint8_t> out(sizeof r);
    std::memcpy(out.data(), &r, sizeof r);
    return out;
}

void BM_EffectInput(benchmark::State& state)
{
    static const kleo::bench::BenchHome home("kleo-bench-input");
    home.useInThisProcess();
    const auto block = static_cast<std::int32_t>(state.range(0));
    HostOptions options;
    options.sampleRate = kRate;
    options.blockSize = block;
    KleoOfflineHost host(options);
    if (!host.load(KLEO_EFFECT_PATH))
    {
        state.SkipWithError(host.error().c_str());
        return;
    }
    host.setChunk(inputPatch());

    const auto n = static_cast<std::size_t>(block);
    std::vector<float> left(n), right(n), inLeft(n), inRight(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        inLeft[i] = static_cast<float>(0.3 * std::sin(0.0627 * static_cast<double>(i)));
        inRight[i] = static_cast<float>(0.3 * std::sin(0.0411 * static_cast<double>(i)));
    }
    host.processBlock({{0, 0x90, 60, 100}}, left.data(), right.data(), block, inLeft.data(), inRight.data());
    const std::vector<BlockMidi> none;
    for (auto _ : state)
    {
        host.processBlock(none, left.data(), right.data(), block, inLeft.data(), inRight.data());
        benchmark::DoNotOptimize(left.data());
    }
    const double samples = static_cast<double>(state.iterations()) * block;
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EffectInput)->ArgName("block")->Arg(64)->Arg(512)->Arg(4096)->Arg(16384)->Unit(benchmark::kMicrosecond);
} // namespace

#endif
