// What the size of the preset library costs a host for each instance it opens and closes: the
// built instrument loaded by the offline host (VSTPluginMain, the instance's construction, open
// and resume) and unloaded again (close), on a data folder whose library holds `presets` presets
// and whose auto-load folder holds nothing, against the same on an empty library in the same run.
//
// Counters, in seconds per instance: construct_s and close_s on the large library,
// empty_construct_s and empty_close_s on the empty one, and construct_over_s and close_over_s,
// what the large library adds. The goal is each of the two within goal_s (0.3 s) of the empty
// library's; the label says whether the run met it. first_construct_s is the large library's
// first start, which has no tree cache yet and reads every name file.
//
// The library is written once per process, file by file as the preset tree keeps it (banks of ten
// sub-banks of 1,000 presets, the sub-bank names shared between banks as instrument types are),
// each preset with the same small parameter file, on a RAM file system where there is one: on a
// busy disk, removing 100,000 files took two minutes, writing them seconds. Every load after the
// first finds the library as the last close left it, as a host that opens one instance after
// another does; the library was last changed a few seconds before the first (the start trusts a
// tree cache only when the folders are older than the walk that wrote it, less a margin).
#ifdef KLEO_PLUGIN_PATH

#include "KleoOfflineHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace kleo::host;
namespace fs = std::filesystem;

constexpr double kGoalSeconds = 0.3;
constexpr int kPresetsPerSubBank = 1000;
constexpr int kSubBanksPerBank = 10;

bool makeFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0755) == 0;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = bytes.empty() || ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && ok;
}

// A few parameter lines, as a saved preset begins.
const std::string& parameterFile()
{
    static const std::string text = "VOLUME 0.5\nCUT_OFF 0.6\nRESONANCE 0.2\nATTACK_VCA 0.1\n";
    return text;
}

fs::path scratchFolder()
{
    std::error_code ec;
    const fs::path ram = "/dev/shm";
    if (fs::is_directory(ram, ec) && ::access(ram.c_str(), W_OK) == 0)
        return ram;
    return fs::temp_directory_path();
}

// A home (KLEO_HOME) of the benchmark's own, kept for the process and removed at its end.
class LibraryHome
{
public:
    explicit LibraryHome(int presets)
    {
        std::string pattern = (scratchFolder() / "kleo-bench-library-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        root = pattern;
        const fs::path data = fs::path(root) / "data" / "kleovarn V";
        std::error_code ec;
        fs::create_directories(data / "autoload", ec);
        if (ec || !writeLibrary(data / "save", presets))
        {
            fs::remove_all(root, ec);
            root.clear();
        }
        written = std::chrono::steady_clock::now();
    }
    ~LibraryHome()
    {
        std::error_code ec;
        if (!root.empty())
            fs::remove_all(root, ec);
    }
    LibraryHome(const LibraryHome&) = delete;
    LibraryHome& operator=(const LibraryHome&) = delete;

    bool ok() const { return !root.empty(); }
    void use() const { ::setenv("KLEO_HOME", root.c_str(), 1); }
    // Waits until the library is three seconds old.
    void settle() const { std::this_thread::sleep_until(written + std::chrono::seconds(3)); }

private:
    static bool writeLibrary(const fs::path& save, int presets)
    {
        static const char* const types[kSubBanksPerBank] = {"Pads", "Bass", "Leads", "Effects", "FM",
                                                            "Brass", "Percussion", "Arpeggio", "Guitar", "Keyboards"};
        bool ok = makeFolder(save.string());
        for (int n = 0, i = 0; ok && n < presets; ++i)
        {
            const std::string bank = (save / ("P" + std::to_string(i))).string();
            ok = makeFolder(bank) && writeFile(bank + "/NomPreset", "Library" + std::to_string(i));
            for (int j = 0; ok && j < kSubBanksPerBank && n < presets; ++j)
            {
                const std::string sub = bank + "/B" + std::to_string(j);
                ok = makeFolder(sub) && writeFile(sub + "/NomBanque", types[j]);
                for (int k = 0; ok && k < kPresetsPerSubBank && n < presets; ++k, ++n)
                {
                    const std::string preset = sub + "/I" + std::to_string(k);
                    ok = makeFolder(preset)
                      && writeFile(preset + "/NomInstrument", "L" + std::to_string(i) + "_" + std::to_string(j) + "_"
                                                                  + std::to_string(k))
                      && writeFile(preset + "/Parametres", parameterFile());
                }
            }
        }
        return ok;
    }

    std::string root;
    std::chrono::steady_clock::time_point written = std::chrono::steady_clock::now();
};

// One home per library size for the whole process: writing 50,000 presets takes seconds.
const LibraryHome& homeWith(int presets)
{
    static std::map<int, std::unique_ptr<LibraryHome>> homes;
    auto& home = homes[presets];
    if (home == nullptr)
        home = std::make_unique<LibraryHome>(presets);
    return *home;
}

struct OpenClose
{
    double construct = 0.0;
    double close = 0.0;
    bool ok = false;
    std::string error;
};

OpenClose openAndClose(const LibraryHome& home)
{
    using Clock = std::chrono::steady_clock;
    OpenClose out;
    home.use();
    KleoOfflineHost host;
    const auto start = Clock::now();
    out.ok = host.load(KLEO_PLUGIN_PATH);
    const auto loaded = Clock::now();
    if (!out.ok)
    {
        out.error = host.error();
        return out;
    }
    host.unload();
    const auto closed = Clock::now();
    out.construct = std::chrono::duration<double>(loaded - start).count();
    out.close = std::chrono::duration<double>(closed - loaded).count();
    return out;
}

void BM_LargeLibraryInstance(benchmark::State& state)
{
    const int presets = static_cast<int>(state.range(0));
    const LibraryHome& empty = homeWith(0);
    const LibraryHome& large = homeWith(presets);
    if (!empty.ok() || !large.ok())
    {
        state.SkipWithError("cannot write the library");
        return;
    }
    // The first start on each writes its tree cache; the iterations are the starts after it.
    double firstConstruct = 0.0;
    for (const LibraryHome* home : {&empty, &large})
    {
        home->settle();
        const OpenClose first = openAndClose(*home);
        if (!first.ok)
        {
            state.SkipWithError(first.error.c_str());
            return;
        }
        firstConstruct = first.construct;
    }
    OpenClose sumEmpty, sumLarge;
    for (auto _ : state)
    {
        const OpenClose e = openAndClose(empty);
        const OpenClose l = openAndClose(large);
        if (!e.ok || !l.ok)
        {
            state.SkipWithError((e.ok ? l.error : e.error).c_str());
            return;
        }
        sumEmpty.construct += e.construct;
        sumEmpty.close += e.close;
        sumLarge.construct += l.construct;
        sumLarge.close += l.close;
        state.SetIterationTime(l.construct + l.close);
    }
    const double n = static_cast<double>(state.iterations());
    const double constructOver = (sumLarge.construct - sumEmpty.construct) / n;
    const double closeOver = (sumLarge.close - sumEmpty.close) / n;
    state.counters["construct_s"] = sumLarge.construct / n;
    state.counters["close_s"] = sumLarge.close / n;
    state.counters["empty_construct_s"] = sumEmpty.construct / n;
    state.counters["empty_close_s"] = sumEmpty.close / n;
    state.counters["construct_over_s"] = constructOver;
    state.counters["close_over_s"] = closeOver;
    state.counters["goal_s"] = kGoalSeconds;
    state.counters["first_construct_s"] = firstConstruct;
    char label[96];
    std::snprintf(label, sizeof label, "goal: each within %.1f s of empty: %s", kGoalSeconds,
                  constructOver <= kGoalSeconds && closeOver <= kGoalSeconds ? "met" : "MISSED");
    state.SetLabel(label);
}
// Argument: presets in the library.
BENCHMARK(BM_LargeLibraryInstance)
    ->ArgName("presets")
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
} // namespace

#endif
