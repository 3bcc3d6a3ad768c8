// What a stopped transport costs: a host goes on calling processReplacing with no notes and no
// input, and the plug-in has nothing to play once the last chord has died away. The built
// instrument (and the effect, its inputs silent) in the offline host, at 48 kHz in host blocks of
// 128 and 1024 samples, on the typical benchmark patch with the chorus and the echo off, each on
// its own, and both on, and on the sound a fresh instance starts on (the factory bank installed,
// as a user has it): an 8-note chord held half a second and released, then rendered until the
// output has stayed under -120 dBFS for the echo's longest line, then timed. "CPU per s of audio"
// is the seconds of CPU a second of silence costs (goal: at most "goal CPU per s of audio",
// 0.004: a peer's cost over a host running no plug-in, some 4 ms a second); "tail s" is how long
// the chord and its effects took to fall under -120 dBFS.
#ifdef KLEO_PLUGIN_PATH

#include "BenchHome.h"
#include "KleoBenchmarkPatches.h"
#include "KleoOfflineHost.h"
#include "ParamProgramme.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace kleo::host;

constexpr double kRate = 48000.0;
constexpr double kGoalCpuPerSecond = 0.004;
constexpr float kSilence = 1e-6f;        // -120 dBFS
constexpr double kQuietSeconds = 5.5;    // longer than the echo's longest line (5 s)
constexpr double kMostTailSeconds = 60.0;

enum Sound
{
    kNoEffect = 0,
    kChorus = 1,
    kEcho = 2,
    kStartSound = 4,  // no chunk: the instance's own first sound
};

std::vector<std::uint8_t> chunkWith(int effects)
{
    auto r = std::make_unique<ParamProgramme>();
    std::memset(r.get(), 0, sizeof(ParamProgramme));
    kleo::bench::makePatch(*r, kleo::bench::PatchKind::kTypical, 8);
    r->ON_CHORUS = (effects & kChorus) != 0 ? 1.0f : 0.0f;
    r->DRY_WET_CHORUS = 0.5f;
    r->ON_DELAI = (effects & kEcho) != 0 ? 1.0f : 0.0f;
    r->DRY_WET_DELAI = 0.4f;
    r->SPEED_DELAI_LEFT = r->SPEED_DELAI_RIGHT = 0.3f;
    r->DEPTH_DELAI_LEFT = r->DEPTH_DELAI_RIGHT = 0.6f;
    std::vector<std::uint8_t> out(sizeof(ParamProgramme));
    std::memcpy(out.data(), r.get(), sizeof(ParamProgramme));
    return out;
}

const char* soundName(int sound)
{
    switch (sound)
    {
    case kNoEffect: return "dry";
    case kChorus: return "chorus";
    case kEcho: return "echo";
    case kStartSound: return "start sound";
    default: return "chorus+echo";
    }
}

// Arguments: sound (0 typical, 1 with chorus, 2 with echo, 3 with both, 4 the start sound), host
// block size, 1 for the effect build.
void BM_Silence(benchmark::State& state)
{
    static const kleo::bench::BenchHome home("kleo-silence", kleo::bench::BenchHome::Factory::kInstalled);
    home.useInThisProcess();
    const int sound = static_cast<int>(state.range(0));
    const auto block = static_cast<std::int32_t>(state.range(1));
    const bool effect = state.range(2) != 0;
    HostOptions options;
    options.sampleRate = kRate;
    options.blockSize = block;
    KleoOfflineHost host(options);
    if (!host.load(effect ? KLEO_EFFECT_PATH : KLEO_PLUGIN_PATH))
    {
        state.SkipWithError(host.error().c_str());
        return;
    }
    if (sound != kStartSound)
        host.setChunk(chunkWith(sound));
    state.SetLabel(std::string(effect ? "effect " : "instrument ") + soundName(sound));

    std::vector<float> left(static_cast<std::size_t>(block)), right(static_cast<std::size_t>(block));
    const std::vector<float> silentInput(static_cast<std::size_t>(block), 0.0f);
    const float* inL = effect ? silentInput.data() : nullptr;
    const float* inR = effect ? silentInput.data() : nullptr;
    std::vector<BlockMidi> chord, release;
    for (int i = 0; i < 8; ++i)
    {
        const auto note = static_cast<std::uint8_t>(kleo::bench::heldNote(i));
        chord.push_back({0, 0x90, note, 100});
        release.push_back({0, 0x80, note, 0});
    }
    const std::vector<BlockMidi> none;
    host.processBlock(chord, left.data(), right.data(), block, inL, inR);
    double done = block;
    while (done < 0.5 * kRate)
    {
        host.processBlock(none, left.data(), right.data(), block, inL, inR);
        done += block;
    }
    host.processBlock(release, left.data(), right.data(), block, inL, inR);
    // The tail: until the output has stayed under -120 dBFS for longer than the echo's line.
    const double released = done;
    double quietSince = -1.0;
    while (done - released < kMostTailSeconds * kRate)
    {
        host.processBlock(none, left.data(), right.data(), block, inL, inR);
        float peak = 0.0f;
        for (std::int32_t i = 0; i < block; ++i)
            peak = std::max({peak, std::fabs(left[static_cast<std::size_t>(i)]), std::fabs(right[static_cast<std::size_t>(i)])});
        if (peak >= kSilence)
            quietSince = -1.0;
        else if (quietSince < 0.0)
            quietSince = done;
        done += block;
        if (quietSince >= 0.0 && done - quietSince >= kQuietSeconds * kRate)
            break;
    }
    if (quietSince < 0.0)
    {
        state.SkipWithError("the tail did not fall under -120 dBFS");
        return;
    }

    for (auto _ : state)
    {
        host.processBlock(none, left.data(), right.data(), block, inL, inR);
        benchmark::DoNotOptimize(left.data());
    }
    const double audioSeconds = static_cast<double>(state.iterations()) * block / kRate;
    // Seconds of CPU per second of audio.
    state.counters["CPU per s of audio"] =
        benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["goal CPU per s of audio"] = kGoalCpuPerSecond;
    state.counters["tail s"] = (quietSince - released) / kRate;
}
BENCHMARK(BM_Silence)
    ->ArgNames({"sound", "block", "effect_build"})
    ->ArgsProduct({{kNoEffect, kChorus, kEcho, kChorus | kEcho, kStartSound}, {128, 1024}, {0}})
    ->Args({kChorus | kEcho, 1024, 1})
    ->Args({kStartSound, 1024, 1})
    ->Unit(benchmark::kMicrosecond);
} // namespace

#endif
