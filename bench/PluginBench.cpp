// The whole instrument as a host runs it: the built shared object loaded by the offline host,
// a patch given as a chunk, 32 held voices, and host blocks of processReplacing with the time
// info, the event walk and the control mapping around the engine. Microseconds per host block,
// nanoseconds per voice-sample and real-time factor, beside the engine's own benchmark.
#ifdef KLEO_PLUGIN_PATH

#include "KleoOfflineHost.h"
#include "ParamProgramme.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace kleo::host;

constexpr int kVoices = 32;
constexpr double kRate = 44100.0;

// The plug-in keeps its data and preferences below KLEO_HOME: a folder of the benchmark's own,
// removed at exit, so a run never touches the user's library.
class BenchHome
{
public:
    BenchHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kleo-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
        {
            root = pattern;
            ::setenv("KLEO_HOME", root.c_str(), 1);
        }
    }
    ~BenchHome()
    {
        std::error_code ec;
        if (!root.empty())
            std::filesystem::remove_all(root, ec);
    }

private:
    std::string root;
};

void ensureHome()
{
    static BenchHome home;
}

// A typical patch: two oscillators into the filter, 32 voices. The full patch has every module
// and effect at work: three oscillators with sync, noise, soft clipping, the LFO and
// sample-and-hold through the matrix, chorus, delay, the vocal filter and the motion recorders.
std::vector<std::uint8_t> patch(const std::vector<std::uint8_t>& chunk, bool full)
{
    ParamProgramme r;
    std::memcpy(&r, chunk.data(), std::min(chunk.size(), sizeof r));
    r.POLY_ON = 1.0f;
    r.NBR_VOIES = 9.0f;  // 32 voices
    r.LEVEL_SUSTAIN_VCA = 1.0f;
    if (full)
    {
        r.ON_OSC3 = 1.0f;
        r.ON_NOISE = 1.0f;
        r.SYNCHRO_OSC1 = 1.0f;
        r.SOFT_DIST = 1.0f;
        r.TRAPPE_MODUL = 1.0f;
        r.Modulation[0] = {11.0f, 8.0f, 0.7f};   // LFO onto the cut-off
        r.Modulation[1] = {28.0f, 14.0f, 0.6f};  // sample-and-hold onto all pitches
        r.Modulation[2] = {33.0f, 13.0f, 0.8f};  // voice spread onto the pan
        r.ON_CHORUS = 1.0f;
        r.ON_DELAI = 1.0f;
        r.DRY_WET_DELAI = 0.4f;
        r.ON_FORMANT_FILTER = 1.0f;
        r.ON_MOTION_RECORDER = 1.0f;
    }
    std::vector<std::uint8_t> out(sizeof r);
    std::memcpy(out.data(), &r, sizeof r);
    return out;
}

void BM_PluginBlock(benchmark::State& state)
{
    ensureHome();
    const auto block = static_cast<std::int32_t>(state.range(0));
    HostOptions options;
    options.sampleRate = kRate;
    options.blockSize = block;
    KleoOfflineHost host(options);
    if (!host.load(KLEO_PLUGIN_PATH))
    {
        state.SkipWithError(host.error().c_str());
        return;
    }
    host.setChunk(patch(host.getChunk(), state.range(1) != 0));

    std::vector<BlockMidi> chord;
    for (int i = 0; i < kVoices; ++i)
        chord.push_back({0, 0x90, static_cast<std::uint8_t>(36 + (i * 7) % 60), 100});
    std::vector<float> left(static_cast<std::size_t>(block)), right(static_cast<std::size_t>(block));
    host.processBlock(chord, left.data(), right.data(), block);
    // Let the envelopes reach their sustain.
    for (std::int64_t done = block; done < static_cast<std::int64_t>(kRate / 5); done += block)
        host.processBlock({}, left.data(), right.data(), block);

    const std::vector<BlockMidi> none;
    for (auto _ : state)
    {
        host.processBlock(none, left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
    }
    const double blocks = static_cast<double>(state.iterations());
    state.counters["us_per_block"] =
        benchmark::Counter(blocks * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_voice_sample"] = benchmark::Counter(
        blocks * block * kVoices * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio per second of CPU.
    state.counters["realtime_x"] = benchmark::Counter(blocks * block / kRate, benchmark::Counter::kIsRate);
}
// Arguments: host block size, 1 for the full patch.
BENCHMARK(BM_PluginBlock)
    ->ArgNames({"block", "full"})
    ->ArgsProduct({{64, 512}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
} // namespace

#endif
