// What a bank file in the auto-load folder costs a host: the built instrument loaded by the
// offline host (VSTPluginMain, the instance's construction, open and resume) on a fresh data
// folder whose auto-load folder holds one bank of the given size, against the same load with no
// bank (presets 0). Seconds per load and microseconds per imported preset.
#ifdef KLEO_PLUGIN_PATH

#include "KleoOfflineHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using namespace kleo::host;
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

// A data folder of the benchmark's own per load, removed afterwards.
class LoadHome
{
public:
    explicit LoadHome(const std::string& bank)
    {
        std::string pattern = (fs::temp_directory_path() / "kleo-bench-import-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        root = pattern;
        ::setenv("KLEO_HOME", root.c_str(), 1);
        if (bank.empty())
            return;
        const fs::path folder = fs::path(root) / "data" / "kleovarn V" / "autoload";
        fs::create_directories(folder);
        std::ofstream(folder / "Big.kleobank", std::ios::binary) << bank;
    }
    ~LoadHome()
    {
        std::error_code ec;
        if (!root.empty())
            fs::remove_all(root, ec);
    }
    bool ok() const { return !root.empty(); }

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
        LoadHome home(bank);
        if (!home.ok())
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
} // namespace

#endif
