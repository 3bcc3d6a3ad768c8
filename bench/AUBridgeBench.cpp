// What the Audio Unit bridge costs per render block: a unit of the built instrument bridge, driven
// through its component entry, hosting a plug-in that does nothing, so the time is the bridge's
// own (the entry, the render checks, zeroing the outputs, the queue handing each event to the
// plug-in in a dispatcher call of its own, the accumulating process call). Beside it the
// instrument itself through the bridge and through the offline VST host on the same patch.
#if defined(KLEO_AU_BRIDGE_PATH) && defined(KLEO_NULL_PLUGIN_PATH)

#include "KleoAUHost.h"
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
using kleo::auhost::KleoAUHost;

constexpr double kRate = 44100.0;

// A home of the benchmark's own whose plug-in folder holds the object the bridge is to load.
class BridgeHome
{
public:
    BridgeHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kleo-aubench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
        {
            root = pattern;
            std::filesystem::create_directories(root / "vst");
        }
    }
    ~BridgeHome()
    {
        std::error_code ec;
        if (!root.empty())
            std::filesystem::remove_all(root, ec);
    }
    // Puts `object` in the plug-in folder under the instrument's name and points KLEO_HOME here.
    void use(const char* object)
    {
        const auto link = root / "vst" / "kleovarn V Trelline.so";
        std::error_code ec;
        std::filesystem::remove(link, ec);
        std::filesystem::create_symlink(object, link, ec);
        ::setenv("KLEO_HOME", root.c_str(), 1);
    }

private:
    std::filesystem::path root;
};

BridgeHome& home()
{
    static BridgeHome h;
    return h;
}

void BM_AUBridgeOverhead(benchmark::State& state)
{
    const auto block = static_cast<UInt32>(state.range(0));
    const auto events = static_cast<int>(state.range(1));
    home().use(KLEO_NULL_PLUGIN_PATH);
    KleoAUHost host;
    if (!host.load(KLEO_AU_BRIDGE_PATH) || host.initialize() != noErr)
    {
        state.SkipWithError("the bridge did not load");
        return;
    }
    std::vector<float> left(block), right(block);
    for (auto _ : state)
    {
        for (int i = 0; i < events; ++i)
            host.midi(0x90, static_cast<std::uint8_t>(60 + i), 100, static_cast<UInt32>(i * block / (events + 1)));
        host.render(left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
    }
}
// Arguments: block size, MIDI events per block. The time is per block.
BENCHMARK(BM_AUBridgeOverhead)
    ->ArgNames({"block", "events"})
    ->ArgsProduct({{64, 512}, {0, 8}})
    ->Unit(benchmark::kNanosecond);

std::vector<std::uint8_t> typicalChunk(int voices)
{
    auto r = std::make_unique<ParamProgramme>();
    std::memset(r.get(), 0, sizeof(ParamProgramme));
    kleo::bench::makePatch(*r, kleo::bench::PatchKind::kTypical, voices);
    std::vector<std::uint8_t> out(sizeof(ParamProgramme));
    std::memcpy(out.data(), r.get(), sizeof(ParamProgramme));
    return out;
}

// The instrument on the typical patch with 8 held notes, one 512-frame block per iteration:
// through the bridge (argument 1) or the offline VST host (argument 0).
void BM_InstrumentBlock(benchmark::State& state)
{
    constexpr int kVoices = 8;
    constexpr std::int32_t kBlock = 512;
    home().use(KLEO_PLUGIN_PATH);
    std::vector<float> left(kBlock), right(kBlock);
    const std::vector<std::uint8_t> chunk = typicalChunk(kVoices);
    if (state.range(0) == 1)
    {
        KleoAUHost host;
        if (!host.load(KLEO_AU_BRIDGE_PATH) || host.initialize() != noErr)
        {
            state.SkipWithError("the bridge did not load");
            return;
        }
        PlistHolder saved;
        host.saveState(saved);
        PlistHolder data(plistNewData(chunk.data(), chunk.size()));
        plistDictSet(saved.get(), "data", data.get());
        host.restoreState(saved.get());
        for (int i = 0; i < kVoices; ++i)
            host.midi(0x90, static_cast<std::uint8_t>(kleo::bench::heldNote(i)), 100, 0);
        for (std::int64_t done = 0; done < static_cast<std::int64_t>(kRate); done += kBlock)
            host.render(left.data(), right.data(), kBlock);
        for (auto _ : state)
        {
            host.render(left.data(), right.data(), kBlock);
            benchmark::DoNotOptimize(left.data());
        }
        state.SetLabel("through the bridge");
    }
    else
    {
        kleo::host::KleoOfflineHost host;
        if (!host.load(KLEO_PLUGIN_PATH))
        {
            state.SkipWithError(host.error().c_str());
            return;
        }
        host.setChunk(chunk);
        std::vector<kleo::host::BlockMidi> chord;
        for (int i = 0; i < kVoices; ++i)
            chord.push_back({0, 0x90, static_cast<std::uint8_t>(kleo::bench::heldNote(i)), 100});
        host.processBlock(chord, left.data(), right.data(), kBlock);
        for (std::int64_t done = kBlock; done < static_cast<std::int64_t>(kRate); done += kBlock)
            host.processBlock({}, left.data(), right.data(), kBlock);
        const std::vector<kleo::host::BlockMidi> none;
        for (auto _ : state)
        {
            host.processBlock(none, left.data(), right.data(), kBlock);
            benchmark::DoNotOptimize(left.data());
        }
        state.SetLabel("offline VST host");
    }
}
BENCHMARK(BM_InstrumentBlock)->ArgName("bridge")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace

#endif
