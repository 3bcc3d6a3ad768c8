// What a bank file in the auto-load folder costs a host: the built instrument loaded by the
// offline host (VSTPluginMain, the instance's construction, open and resume) on a fresh data
// folder whose auto-load folder holds one bank, against the same load with no bank.
//
// BM_AutoLoadImport: banks of small generated presets (a few parameter lines each); seconds per
// load and microseconds per imported preset.
//
// BM_AutoLoadFactorySized: banks of presets as large as the factory's (the packed factory bank's
// own presets, repeated under new names: about 35 KB each, a 355 MB file for 10,000). Besides the
// load it follows the import to its end, as a host that never opens the editor would: one cheap
// dispatcher call on the host's thread every few milliseconds until the bank is in the library.
// Counters: load_s (what the host waits for in its load), import_s (from the load's end until the
// bank is in), joined (1 when it arrived within the time allowed), and peak_MB, the process's
// highest resident memory from just before the load to the bank's arrival, above what it held
// before the load (for presets 0, the instance's own). KLEO_AUTOLOAD_BENCH_SIZES lists other
// sizes (for example "0,132,10000,50000"; 132 is the factory bank itself). The case "again" loads
// the factory bank's data folder a second time: the same library, nothing to import.
#ifdef KLEO_PLUGIN_PATH

#include "KleoOfflineHost.h"
#include "ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
using namespace kleo::host;
using kleo::bench::resetPeak;
using kleo::bench::statusKb;
namespace fs = std::filesystem;

void record(std::string& out, const char* id, const std::string& data)
{
    out.append(id, 4);
    out.push_back(static_cast<char>((data.size() >> 8) & 0xFF));
    out.push_back(static_cast<char>(data.size() & 0xFF));
    out += data;
}

std::string count(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", n);
    return text;
}

// An exchange file of subBanks sub-banks sharing presets presets, each with a few parameter lines.
std::string bankFile(int presets, int subBanks)
{
    std::string out;
    record(out, "KLEO", "0000");
    record(out, "BANK", "Big");
    record(out, "NBSB", count(subBanks));
    for (int j = 0; j < subBanks; ++j)
    {
        const int here = presets / subBanks + (j < presets % subBanks ? 1 : 0);
        record(out, "SBNK", "Sub" + std::to_string(j));
        record(out, "NBPR", count(here));
        for (int k = 0; k < here; ++k)
        {
            record(out, "PRST", "P" + std::to_string(j) + "_" + std::to_string(k));
            record(out, "NBPA", count(4));
            for (const char* id : {"VOLUME", "CUT_OFF", "RESONANCE", "ATTACK_VCA"})
            {
                record(out, "PARA", id);
                record(out, "PARV", "5.000000e-01");
            }
        }
    }
    return out;
}

fs::path dataFolderOf(const std::string& root)
{
    return fs::path(root) / "data" / "kleovarn V";
}

// A data folder of the benchmark's own per load, removed afterwards. The bank is written into
// its auto-load folder, or linked there from a file made once.
class LoadHome
{
public:
    explicit LoadHome(const std::string& bank, const fs::path& bankFile = {})
    {
        std::string pattern = (fs::temp_directory_path() / "kleo-bench-import-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        root = pattern;
        ::setenv("KLEO_HOME", root.c_str(), 1);
        if (bank.empty() && bankFile.empty())
            return;
        const fs::path folder = dataFolderOf(root) / "autoload";
        fs::create_directories(folder);
        if (!bankFile.empty())
        {
            std::error_code ec;
            fs::create_hard_link(bankFile, folder / "Big.kleobank", ec);
            if (ec)
                fs::copy_file(bankFile, folder / "Big.kleobank", ec);
            if (ec)
                root.clear();
            return;
        }
        std::ofstream(folder / "Big.kleobank", std::ios::binary) << bank;
    }
    ~LoadHome()
    {
        std::error_code ec;
        if (!root.empty())
            fs::remove_all(root, ec);
    }
    bool ok() const { return !root.empty(); }
    // The auto-load record lists the bank: it is in the library (or was given up as unreadable).
    bool imported() const
    {
        std::ifstream in(dataFolderOf(root) / "autoload.imported");
        std::string line;
        while (std::getline(in, line))
            if (line == "Big.kleobank")
                return true;
        return false;
    }

private:
    std::string root;
};

void BM_AutoLoadImport(benchmark::State& state)
{
    const int presets = static_cast<int>(state.range(0));
    const int subBanks = static_cast<int>(state.range(1));
    const std::string bank = presets > 0 ? bankFile(presets, subBanks) : std::string();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto home = std::make_unique<LoadHome>(bank);
        if (!home->ok())
        {
            state.SkipWithError("no temporary folder");
            return;
        }
        KleoOfflineHost host;
        state.ResumeTiming();
        const bool loaded = host.load(KLEO_PLUGIN_PATH);
        state.PauseTiming();
        if (!loaded)
        {
            state.SkipWithError(host.error().c_str());
            return;
        }
        host.unload();
        home.reset();
        state.ResumeTiming();
    }
    if (presets > 0)
        state.counters["us_per_preset"] = benchmark::Counter(
            static_cast<double>(state.iterations()) * presets * 1e-6,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Arguments: presets in the bank, sub-banks they are spread over (0 presets: the load alone).
BENCHMARK(BM_AutoLoadImport)
    ->ArgNames({"presets", "subbanks"})
    ->Args({0, 1})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({9000, 300})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

#ifdef KLEO_FACTORY_BANK

// ---- presets of the factory's size ---------------------------------------------------------

struct Record
{
    std::string id;
    std::string data;
};

std::vector<Record> readRecords(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Record> out;
    std::size_t at = 0;
    while (at + 6 <= bytes.size())
    {
        const std::size_t length = (static_cast<unsigned char>(bytes[at + 4]) << 8) | static_cast<unsigned char>(bytes[at + 5]);
        if (at + 6 + length > bytes.size())
            break;
        out.push_back({bytes.substr(at, 4), bytes.substr(at + 6, length)});
        at += 6 + length;
    }
    return out;
}

// The factory bank's presets, each as its records after its name (the count and the parameters).
const std::vector<std::string>& factoryPresetBodies()
{
    static const std::vector<std::string> bodies = [] {
        std::vector<std::string> out;
        for (const Record& r : readRecords(KLEO_FACTORY_BANK))
        {
            if (r.id == "PRST")
                out.emplace_back();
            else if (r.id == "SBNK" || r.id == "NBPR")
                continue;
            else if (!out.empty())
                record(out.back(), r.id.c_str(), r.data);
        }
        return out;
    }();
    return bodies;
}

// A bank file of presets presets of the factory's size in sub-banks of at most 1,000, written
// once per size under the temporary folder (streamed: it never is in memory whole). Empty when
// it cannot be made.
fs::path factorySizedBank(int presets)
{
    const auto& bodies = factoryPresetBodies();
    if (bodies.empty())
        return {};
    const fs::path path = fs::temp_directory_path()
                        / ("kleo-bench-bank-" + std::to_string(::getpid()) + "-" + std::to_string(presets) + ".kleobank");
    if (fs::exists(path))
        return path;
    std::ofstream out(path, std::ios::binary);
    const int subBanks = std::max(1, (presets + 999) / 1000);
    std::string head;
    record(head, "KLEO", "0000");
    record(head, "BANK", "Big");
    record(head, "NBSB", count(subBanks));
    out << head;
    for (int j = 0, n = 0; j < subBanks; ++j)
    {
        const int here = presets / subBanks + (j < presets % subBanks ? 1 : 0);
        std::string sub;
        record(sub, "SBNK", "Sub" + std::to_string(j));
        record(sub, "NBPR", count(here));
        out << sub;
        for (int k = 0; k < here; ++k, ++n)
        {
            std::string name;
            record(name, "PRST", "F" + std::to_string(j) + "_" + std::to_string(k));
            out << name << bodies[static_cast<std::size_t>(n) % bodies.size()];
        }
    }
    out.close();
    if (!out)
    {
        std::error_code ec;
        fs::remove(path, ec);
        return {};
    }
    return path;
}

void BM_AutoLoadFactorySized(benchmark::State& state)
{
    const int presets = static_cast<int>(state.range(0));
    const bool again = state.range(1) != 0;
    fs::path bank;
    if (presets == 132)
        bank = KLEO_FACTORY_BANK;
    else if (presets > 0 && (bank = factorySizedBank(presets)).empty())
    {
        state.SkipWithError("cannot write the bank file");
        return;
    }
    double loadSeconds = 0.0;
    double importSeconds = 0.0;
    double peakMb = 0.0;
    double joined = 0.0;
    bool peakKnown = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto home = std::make_unique<LoadHome>(std::string(), bank);
        if (!home->ok())
        {
            state.SkipWithError("no temporary folder");
            break;
        }
        // The data folder of a second start: the bank was imported by an earlier load.
        bool in = presets == 0;
        const auto importAll = [&](KleoOfflineHost& host, std::chrono::steady_clock::time_point from) {
            // The host goes on with its own calls on its thread; the bank arrives at one of them.
            const auto deadline = from + std::chrono::minutes(5);
            while (!in && std::chrono::steady_clock::now() < deadline)
            {
                host.dispatch(effGetProgram);
                in = home->imported();
                if (!in)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        };
        if (again)
        {
            KleoOfflineHost first;
            if (first.load(KLEO_PLUGIN_PATH))
                importAll(first, std::chrono::steady_clock::now());
            first.unload();
        }
        KleoOfflineHost host;
        peakKnown = resetPeak() && peakKnown;
        const long before = statusKb("VmRSS");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const bool loaded = host.load(KLEO_PLUGIN_PATH);
        const auto loadedAt = std::chrono::steady_clock::now();
        state.PauseTiming();
        if (!loaded)
        {
            state.SkipWithError(host.error().c_str());
            break;
        }
        importAll(host, loadedAt);
        const auto done = std::chrono::steady_clock::now();
        peakMb += static_cast<double>(statusKb("VmHWM") - before) / 1024.0;
        loadSeconds += std::chrono::duration<double>(loadedAt - start).count();
        importSeconds += std::chrono::duration<double>(done - loadedAt).count();
        joined += in ? 1.0 : 0.0;
        host.unload();
        home.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["load_s"] = loadSeconds / n;
    state.counters["import_s"] = importSeconds / n;
    state.counters["joined"] = joined / n;
    if (peakKnown)
        state.counters["peak_MB"] = peakMb / n;
    if (presets > 0 && presets != 132)
    {
        std::error_code ec;
        fs::remove(bank, ec);
    }
}

// What a host waits for when it closes an instance that is still writing a large bank (a host that
// scans plug-ins closes each at once): the timed part is the close alone, 0.2 s after the load.
void BM_AutoLoadCloseWhileWriting(benchmark::State& state)
{
    const int presets = static_cast<int>(state.range(0));
    const fs::path bank = factorySizedBank(presets);
    if (bank.empty())
    {
        state.SkipWithError("cannot write the bank file");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        auto home = std::make_unique<LoadHome>(std::string(), bank);
        KleoOfflineHost host;
        if (!home->ok() || !host.load(KLEO_PLUGIN_PATH))
        {
            state.SkipWithError("cannot load");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state.ResumeTiming();
        host.unload();
        state.PauseTiming();
        home.reset();
        state.ResumeTiming();
    }
    std::error_code ec;
    fs::remove(bank, ec);
}
BENCHMARK(BM_AutoLoadCloseWhileWriting)
    ->ArgName("presets")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// Arguments: presets in the bank (0: no bank, 132: the factory bank itself), and 1 for a second
// start, the bank imported by a first one (the same library without the import).
void factorySizes(benchmark::internal::Benchmark* b)
{
    std::string sizes = "0,132,10000";
    if (const char* env = std::getenv("KLEO_AUTOLOAD_BENCH_SIZES"))
        sizes = env;
    std::stringstream list(sizes);
    std::string item;
    while (std::getline(list, item, ','))
        if (!item.empty())
            b->Args({std::atoi(item.c_str()), 0});
    b->Args({132, 1});
}
BENCHMARK(BM_AutoLoadFactorySized)
    ->ArgNames({"presets", "again"})
    ->Apply(factorySizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

#endif
} // namespace

#endif
