// What the instrument costs while it waits: loaded, opened and resumed, no editor, no calls. Each
// case runs the rest probe (rest/KleoRestProbe.cpp), a host process of its own with the factory
// bank installed, and reports its figures beside the goals:
//  - BM_RestIdle/instances:N: the process's CPU time over an idle interval, as "% of a core"
//    (goal: at most "goal % of a core", 0.1, for any number of instances), and its threads'
//    wake-ups per second;
//  - BM_RestAfterEditor/<case>: the same figures once every editor of the process has been open
//    for a second and closed, as a host leaves a plug-in whose window the user looked at (goal: at
//    most "goal wake-ups/s", 1); the instrument alone, four instruments, and the instrument with
//    the effect in one process. Needs an X display (the benchmark command gives it one);
//  - BM_OpenEditor/<case>: an editor open in an X window and idled by its host at 30 Hz, the user
//    touching nothing: every thread of the process, the host's own included, its "% of a core"
//    (goal: at most "goal % of a core", 1.5) and "wake-ups/s" (goal: at most "goal wake-ups/s",
//    60; the host's idle alone is 30 of them), the waits among them ("waits/s": the rest are
//    the scheduler's, more on a busy machine), each thread's share ("<name> wake-ups/s"), and
//    the same host loop's own figures with nothing loaded ("host alone ..."), for comparison.
//    The instrument alone, and the instrument with the effect in one process. Needs an X display;
//  - BM_RestMemory/instances:8: resident memory of the first instance and of each further one
//    (goal: at most "goal MB per further", 8, at 44.1 kHz), the time of an open, and what each
//    instance adds while the host plays silence through it.
// The benchmark's own time is the probe's run; only the counters are the measure.
#if defined(KLEO_PLUGIN_PATH) && defined(KLEO_REST_PROBE_PATH)

#include "BenchHome.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace
{
constexpr double kIdleSeconds = 3.0;
constexpr double kSilenceSeconds = 6.0;  // longer than the echo's longest line
constexpr double kGoalCorePercent = 0.1;
constexpr double kGoalMbPerFurther = 8.0;
constexpr double kGoalWakeUpsAfterEditor = 1.0;
constexpr double kGoalOpenEditorCorePercent = 1.5;
constexpr double kGoalOpenEditorWakeUps = 60.0;

// Runs the probe and reads its "key value" lines; empty with `error` set when it failed.
std::map<std::string, double> runProbe(const std::vector<std::string>& args, std::string& error)
{
    // A data folder of the probe's own, with the factory bank where a user's install puts it.
    const kleo::bench::BenchHome home("kleo-restbench", kleo::bench::BenchHome::Factory::kInstalled);
    if (home.path().empty())
    {
        error = "no temporary folder";
        return {};
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("KLEO_HOME=", 0) != 0)
            env.emplace_back(*e);
    env.push_back("KLEO_HOME=" + home.path().string());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore{KLEO_REST_PROBE_PATH};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0)
    {
        error = "no pipe";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    if (spawned == 0)
    {
        char buffer[512];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        error = "the rest probe failed";
        return {};
    }
    std::map<std::string, double> values;
    std::istringstream lines(text);
    std::string key;
    double value = 0.0;
    while (lines >> key >> value)
        values[key] = value;
    return values;
}

void BM_RestIdle(benchmark::State& state)
{
    const auto instances = std::to_string(state.range(0));
    for (auto _ : state)
    {
        std::string error;
        auto v = runProbe({"idle", KLEO_PLUGIN_PATH, instances, std::to_string(kIdleSeconds)}, error);
        if (v.empty())
        {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(v["seconds"]);
        state.counters["% of a core"] = v["cpu_percent"];
        state.counters["goal % of a core"] = kGoalCorePercent;
        state.counters["wake-ups/s"] = v["wakeups"];
    }
}
BENCHMARK(BM_RestIdle)->ArgName("instances")->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Runs the probe's editor mode `mode` over the plug-ins given, once; empty, with the benchmark
// skipped, when it failed.
std::map<std::string, double> runEditorProbe(benchmark::State& state, const char* mode,
                                             const std::vector<std::string>& plugins)
{
    std::string error;
    std::vector<std::string> args{mode, std::to_string(kIdleSeconds)};
    args.insert(args.end(), plugins.begin(), plugins.end());
    auto v = runProbe(args, error);
    if (v.empty())
        state.SkipWithError((error + " (an X display is needed)").c_str());
    else
        state.SetIterationTime(v["seconds"]);
    return v;
}

void BM_RestAfterEditor(benchmark::State& state, std::vector<std::string> plugins)
{
    for (auto _ : state)
    {
        auto v = runEditorProbe(state, "editor", plugins);
        if (v.empty())
            return;
        state.counters["wake-ups/s"] = v["wakeups"];
        state.counters["goal wake-ups/s"] = kGoalWakeUpsAfterEditor;
        state.counters["% of a core"] = v["cpu_percent"];
    }
}
BENCHMARK_CAPTURE(BM_RestAfterEditor, instrument, std::vector<std::string>{KLEO_PLUGIN_PATH})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RestAfterEditor, four_instruments,
                  std::vector<std::string>{KLEO_PLUGIN_PATH, KLEO_PLUGIN_PATH, KLEO_PLUGIN_PATH, KLEO_PLUGIN_PATH})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#ifdef KLEO_EFFECT_PATH
BENCHMARK_CAPTURE(BM_RestAfterEditor, instrument_and_effect, std::vector<std::string>{KLEO_PLUGIN_PATH, KLEO_EFFECT_PATH})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#endif

void BM_OpenEditor(benchmark::State& state, std::vector<std::string> plugins)
{
    for (auto _ : state)
    {
        auto v = runEditorProbe(state, "open", plugins);
        if (v.empty())
            return;
        state.counters["% of a core"] = v["cpu_percent"];
        state.counters["goal % of a core"] = kGoalOpenEditorCorePercent;
        state.counters["wake-ups/s"] = v["wakeups"];
        state.counters["goal wake-ups/s"] = kGoalOpenEditorWakeUps;
        state.counters["waits/s"] = v["voluntary"];
        state.counters["host alone % of a core"] = v["host_cpu_percent"];
        state.counters["host alone wake-ups/s"] = v["host_wakeups"];
        const std::string prefix = "thread_";
        for (const auto& [key, value] : v)
            if (key.compare(0, prefix.size(), prefix) == 0 && value > 0.0)
                state.counters[key.substr(prefix.size()) + " wake-ups/s"] = value;
    }
}
BENCHMARK_CAPTURE(BM_OpenEditor, instrument, std::vector<std::string>{KLEO_PLUGIN_PATH})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#ifdef KLEO_EFFECT_PATH
BENCHMARK_CAPTURE(BM_OpenEditor, instrument_and_effect, std::vector<std::string>{KLEO_PLUGIN_PATH, KLEO_EFFECT_PATH})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#endif

void BM_RestMemory(benchmark::State& state)
{
    const auto instances = std::to_string(state.range(0));
    for (auto _ : state)
    {
        std::string error;
        auto v = runProbe({"memory", KLEO_PLUGIN_PATH, instances, std::to_string(kSilenceSeconds)}, error);
        if (v.empty())
        {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(v["open_ms"] * 1e-3);
        state.counters["MB first"] = v["first_mb"];
        state.counters["MB per further"] = v["further_mb"];
        state.counters["MB per further, most"] = v["further_max_mb"];
        state.counters["goal MB per further"] = kGoalMbPerFurther;
        state.counters["open ms"] = v["open_ms"];
        state.counters["first open ms"] = v["first_open_ms"];
        state.counters["MB per instance in silence"] = v["silence_mb"];
    }
}
// The time reported is that of an open after the first.
BENCHMARK(BM_RestMemory)->ArgName("instances")->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

#endif
