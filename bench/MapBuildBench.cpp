// The sound map's rebuild against a live instance: a generated library of twelve instrument types
// walked preset by preset, placed and drawn, both files written, while a render thread plays
// the instance at a host's pace. Seconds per step, the peak memory of the rebuild and the longest
// audio callback during the walk beside an ordinary one.
//
// The library sizes come from KLEO_MAP_BENCH_SIZES (comma-separated, default 100, the short run
// of the test command); for the large ones: KLEO_MAP_BENCH_SIZES=100,1000,5000.
#include "CMDSScalerEngine.h"
#include "GeneratedLibrary.h"
#include "LiveInstance.h"
#include "MapBuildJob.h"
#include "ScopedProcessLock.h"
#include "TempDataFolder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace kleo::test;

// Peak and current resident memory of the process in MB (the peak can be reset).
double statusMb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::strlen(field)) / 1024.0;
    return 0.0;
}

void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Seconds of processor time of the whole process (every thread).
double processCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Notes the processor time at each step, so that the steps' costs show apart from how busy the
// machine is.
class StepClock : public MapBuildJob::Progress
{
public:
    bool shouldStop() override { return false; }
    void showStep(double, const std::string&) override { marks.push_back(processCpu()); }
    std::vector<double> marks;
};

void BM_MapRebuild(benchmark::State& state)
{
    const int presets = static_cast<int>(state.range(0));
    TempDataFolder home;
    writeGeneratedLibrary(home.dataFolder(), {.presets = presets, .types = 12, .seed = 3});
    auto plugin = makeInstance();
    if (plugin == nullptr)
    {
        state.SkipWithError("no instance");
        return;
    }
    // A host's pace: 512 frames at 44.1 kHz, a held note.
    RenderThread render(*plugin, 512, std::chrono::nanoseconds(11609977));
    render.noteOn(60);
    render.waitFor(20);

    MapBuildOutcome outcome;
    double peak = 0.0, before = 0.0;
    for (auto _ : state)
    {
        before = statusMb("VmRSS:");
        resetPeakMemory();
        StepClock progress;
        MapBuildJob job(plugin.get(), progress);
        outcome = job.run();
        progress.marks.push_back(processCpu());
        peak = statusMb("VmHWM:");
        if (progress.marks.size() == 5)
        {
            state.counters["walk_cpu_s"] = progress.marks[1] - progress.marks[0];
            state.counters["place_cpu_s"] = progress.marks[2] - progress.marks[1];
            state.counters["picture_cpu_s"] = progress.marks[3] - progress.marks[2];
        }
    }
    render.waitFor(render.count() + 4);
    render.stop();

    // Ordinary blocks: those before the walk, the note sounding. Walk blocks: any part of them
    // under the process lock.
    const auto blocks = render.blocks();
    std::vector<double> ordinary, walk;
    for (const auto& b : blocks)
    {
        if (b.lockBefore > 0 || b.lockAfter > 0)
            walk.push_back(b.seconds);
        else if (ordinary.size() < 20)
            ordinary.push_back(b.seconds);
    }
    std::sort(ordinary.begin(), ordinary.end());
    std::sort(walk.begin(), walk.end());
    const double longestInWalk = walk.empty() ? 0.0 : walk.back();
    // The walk no longer holds the lock: blocks rendered meanwhile that came out silent.
    int silent = 0;
    for (const auto& b : blocks)
        silent += b.rms == 0.0;

    state.counters["presets"] = outcome.presets;
    state.counters["walk_s"] = outcome.stepSeconds[0];
    state.counters["place_s"] = outcome.stepSeconds[1];
    state.counters["picture_s"] = outcome.stepSeconds[2];
    state.counters["rebuild_s"] = outcome.stepSeconds[0] + outcome.stepSeconds[1] + outcome.stepSeconds[2];
    state.counters["peak_MB"] = peak;
    state.counters["extra_MB"] = peak - before;
    state.counters["longest_walk_cb_us"] = longestInWalk * 1e6;
    state.counters["median_walk_cb_us"] = walk.empty() ? 0.0 : walk[walk.size() / 2] * 1e6;
    state.counters["walk_blocks"] = static_cast<double>(walk.size());
    state.counters["silent_blocks"] = silent;
    state.counters["ordinary_cb_us"] = ordinary.empty() ? 0.0 : ordinary[ordinary.size() / 2] * 1e6;
    state.counters["ordinary_max_cb_us"] = ordinary.empty() ? 0.0 : ordinary.back() * 1e6;
    if (!outcome.bothFilesWritten())
        state.SkipWithError("the rebuild did not write both files");
}

// One preset of the rebuild's walk: read beside the instance (what the walk does; the instance
// plays on) against loaded into the live instance under one process lock for the whole walk
// (what it did before, the audio silent throughout). Seconds per preset over a library of 100.
void BM_MapWalkPreset(benchmark::State& state)
{
    const bool beside = state.range(0) == 1;
    TempDataFolder home;
    writeGeneratedLibrary(home.dataFolder(), {.presets = 100, .types = 12, .seed = 3});
    auto plugin = makeInstance();
    if (plugin == nullptr)
    {
        state.SkipWithError("no instance");
        return;
    }
    std::vector<int> ids;
    for (int id = plugin->getNextPresetID(-1); id >= 0; id = plugin->getNextPresetID(id))
        ids.push_back(id);
    ParamProgramme record{};
    std::size_t k = 0;
    {
        std::optional<ScopedProcessLock> hold;
        if (!beside)
            hold.emplace(plugin->getProcessLock());
        for (auto _ : state)
        {
            const int id = ids[k++ % ids.size()];
            if (beside)
                plugin->readPreset(id, record);
            else
            {
                plugin->loadPreset(id);
                record = plugin->getCurrentChunk();
            }
            benchmark::DoNotOptimize(&record);
        }
    }
    state.SetLabel(beside ? "read beside the instance" : "loaded into the instance");
}

// The scaling alone on clustered vectors as long as the plug-in's (12 type values and 179
// parameters): distances, centring and the eigenpairs.
void BM_MapScale(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 2.0f);
    std::uniform_real_distribution<float> centre(0.0f, 70.0f);
    std::vector<std::vector<float>> centres(12, std::vector<float>(191));
    for (auto& c : centres)
        for (float& v : c)
            v = centre(random);
    CMDSScalerEngine::Features vectors;
    for (int i = 0; i < n; ++i)
    {
        std::vector<float> v = centres[static_cast<std::size_t>(i % 12)];
        for (float& x : v)
            x += noise(random);
        vectors.push_back(std::move(v));
    }
    for (auto _ : state)
    {
        std::vector<MapPoint> points;
        CMDSScalerEngine().scale(points, vectors);
        benchmark::DoNotOptimize(points.data());
    }
}

const bool registered = [] {
    const char* env = std::getenv("KLEO_MAP_BENCH_SIZES");
    std::stringstream sizes(env != nullptr && *env != '\0' ? env : "100");
    std::string size;
    while (std::getline(sizes, size, ','))
        if (const int n = std::atoi(size.c_str()); n > 0)
            benchmark::RegisterBenchmark("BM_MapRebuild", BM_MapRebuild)
                ->Arg(n)
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseRealTime();
    benchmark::RegisterBenchmark("BM_MapWalkPreset", BM_MapWalkPreset)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
    sizes.clear();
    sizes.str(env != nullptr && *env != '\0' ? env : "100");
    while (std::getline(sizes, size, ','))
        if (const int n = std::atoi(size.c_str()); n > 0)
            benchmark::RegisterBenchmark("BM_MapScale", BM_MapScale)->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();
}  // namespace
