// The instrument's and the effect's shared objects in one process, as a host that offers both
// loads them: each holds a private copy of the plug-in, JUCE and our libraries, and only its three
// entry points are visible, so the two never bind to each other's symbols. Instances of both
// render at once on two threads, the objects unload in either order (really leaving the process)
// and load again, and both see the same preset library on disk.
//
// Nothing here pins the objects: unloading must leave nothing behind for AddressSanitizer to find.
#include "KleoOfflineHost.h"
#include "KleoVarnVTestSupport.h"
#include "ParamProgramme.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace kleo::host;
using namespace kleo::test;

namespace
{
struct Build
{
    const char* name;
    const char* path;
    VstInt32 uniqueId;
    const char* effectName;
};
const Build kInstrument{"instrument", KLEO_PLUGIN_PATH, 0x004B564E, "Kleovarn V Trelline 64"};
const Build kEffect{"effect", KLEO_EFFECT_PATH, 0x004B5645, "Kleovarn V Trelline Efx 64"};

VstInt32 fourCC(const char (&c)[5])
{
    return kleoFourCC(c[0], c[1], c[2], c[3]);
}

std::unique_ptr<KleoOfflineHost> load(const Build& build)
{
    auto host = std::make_unique<KleoOfflineHost>();
    if (!host->load(build.path))
        ADD_FAILURE() << build.name << ": " << host->error();
    return host;
}

// True while the dynamic linker still has the object in the process.
bool isMapped(const char* path)
{
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

void seed(KleoOfflineHost& host, float value)
{
    std::int32_t bits;
    std::memcpy(&bits, &value, 4);
    host.dispatch(effVendorSpecific, fourCC("VelX"), bits, const_cast<char*>("randomSeed"), 11.0f);
}

// A phrase on the plug-in's own oscillators and the external input together, so both paths are
// heard: the default sound with the input added at full level.
std::vector<std::uint8_t> busyChunk(KleoOfflineHost& host)
{
    return editChunk(host.getChunk(), [](ParamProgramme& r) {
        r.ON_EXT = 1.0f;
        r.LEVEL_EXT = 1.0f;
        r.ON_CHORUS = 1.0f;
    });
}

const std::vector<TimedMidi> kPhrase = {
    {0, 0x90, 48, 100}, {3000, 0x90, 55, 90}, {9000, 0x80, 48, 0}, {12000, 0x90, 60, 80}, {20000, 0x80, 55, 0},
};

HostInput rampInput(std::size_t frames)
{
    HostInput in;
    in.left.resize(frames);
    in.right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        in.left[i] = 0.2f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        in.right[i] = 0.2f * static_cast<float>(std::sin(0.031 * static_cast<double>(i)));
    }
    return in;
}

constexpr std::int64_t kFrames = 24000;

RenderedAudio renderPhrase(KleoOfflineHost& host)
{
    host.setChunk(busyChunk(host));
    seed(host, 7.0f);
    return host.render(kPhrase, kFrames, {}, rampInput(kFrames));
}

class KleoVarnVTwoObjects : public TempDataFolderTest
{
};
} // namespace

TEST_F(KleoVarnVTwoObjects, OnlyTheThreeEntriesAreVisibleAndNoSymbolIsUnique)
{
    for (const Build& build : {kInstrument, kEffect})
    {
        SCOPED_TRACE(build.name);
        const std::string command = std::string("readelf --dyn-syms -W '") + build.path + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string text;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        ASSERT_EQ(pclose(pipe), 0) << text;

        // "Num: Value Size Type Bind Vis Ndx Name": the defined symbols are those whose section
        // index is not UND.
        std::set<std::string> defined;
        int unique = 0;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
        {
            std::istringstream fields(line);
            std::string num, value, size, type, bind, vis, ndx, name;
            if (!(fields >> num >> value >> size >> type >> bind >> vis >> ndx) || num.size() < 2 ||
                num.back() != ':' || !std::isdigit(static_cast<unsigned char>(num[0])))
                continue;
            fields >> name;
            if (bind == "UNIQUE")
                ++unique;
            if (ndx != "UND" && !name.empty())
                defined.insert(name.substr(0, name.find('@')));
        }
        EXPECT_EQ(defined, (std::set<std::string>{"VSTPluginMain", "main", "main_macho"}));
        EXPECT_EQ(unique, 0);
    }
}

TEST_F(KleoVarnVTwoObjects, InstancesOfBothRenderAtOnceOnTwoThreads)
{
    // What each object renders alone.
    RenderedAudio alone[2];
    {
        auto instrument = load(kInstrument);
        alone[0] = renderPhrase(*instrument);
    }
    {
        auto effect = load(kEffect);
        alone[1] = renderPhrase(*effect);
    }
    ASSERT_GT(windowRms(alone[0].left, 0, kFrames), 0.01);
    ASSERT_EQ(alone[0].left, alone[1].left);  // the same sound: only the identity differs

    // Two instances of each, loaded before any renders; each thread plays one of each, block by
    // block in turn, while the other thread does the same.
    std::vector<std::unique_ptr<KleoOfflineHost>> hosts;
    for (const Build* b : {&kInstrument, &kEffect, &kInstrument, &kEffect})
        hosts.push_back(load(*b));
    for (const auto& h : hosts)
        ASSERT_TRUE(h->isLoaded());

    struct Result
    {
        RenderedAudio audio[2];
        VstInt32 ids[2] = {};
        std::string names[2];
    };
    Result results[2];
    auto play = [&](int thread) {
        Result& out = results[thread];
        KleoOfflineHost* mine[2] = {hosts[2 * thread].get(), hosts[2 * thread + 1].get()};
        const HostInput input = rampInput(kFrames);
        std::vector<BlockMidi> block;
        for (int k = 0; k < 2; ++k)
        {
            mine[k]->setChunk(busyChunk(*mine[k]));
            seed(*mine[k], 7.0f);
            out.audio[k].left.assign(kFrames, 0.0f);
            out.audio[k].right.assign(kFrames, 0.0f);
        }
        for (std::int64_t pos = 0; pos < kFrames; pos += 512)
        {
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(512, kFrames - pos));
            block.clear();
            for (const TimedMidi& e : kPhrase)
                if (e.frame >= pos && e.frame < pos + n)
                    block.push_back({static_cast<std::int32_t>(e.frame - pos), e.status, e.data1, e.data2});
            for (int k = 0; k < 2; ++k)
                mine[k]->processBlock(block, &out.audio[k].left[pos], &out.audio[k].right[pos], n,
                                      &input.left[pos], &input.right[pos]);
        }
        for (int k = 0; k < 2; ++k)
        {
            out.ids[k] = mine[k]->aeffect().uniqueID;
            out.names[k] = mine[k]->effectName();
        }
    };
    std::thread first(play, 0);
    std::thread second(play, 1);
    first.join();
    second.join();

    for (int t = 0; t < 2; ++t)
    {
        for (int k = 0; k < 2; ++k)
        {
            SCOPED_TRACE(testing::Message() << "thread " << t << ", " << (k == 0 ? "instrument" : "effect"));
            const Build& b = k == 0 ? kInstrument : kEffect;
            EXPECT_EQ(results[t].ids[k], b.uniqueId);
            EXPECT_EQ(results[t].names[k], b.effectName);
            EXPECT_EQ(results[t].audio[k].left, alone[k].left);
            EXPECT_EQ(results[t].audio[k].right, alone[k].right);
        }
    }
}

TEST_F(KleoVarnVTwoObjects, EitherUnloadsFirstAndBothLoadAgain)
{
    struct Case
    {
        const char* name;
        const Build& first;
        const Build& second;
    };
    const Case cases[] = {
        {"instrument first", kInstrument, kEffect},
        {"effect first", kEffect, kInstrument},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto a = load(c.first);
        auto b = load(c.second);
        ASSERT_TRUE(a->isLoaded() && b->isLoaded());
        EXPECT_GT(windowRms(renderPhrase(*a).left, 0, kFrames), 0.01);

        // The first goes out of the process; the other plays on, unaffected.
        a.reset();
        EXPECT_FALSE(isMapped(c.first.path));
        EXPECT_TRUE(isMapped(c.second.path));
        EXPECT_EQ(b->aeffect().uniqueID, c.second.uniqueId);
        EXPECT_GT(windowRms(renderPhrase(*b).left, 0, kFrames), 0.01);

        // Back again, beside the one that stayed.
        a = load(c.first);
        ASSERT_TRUE(a->isLoaded());
        EXPECT_EQ(a->effectName(), c.first.effectName);
        EXPECT_GT(windowRms(renderPhrase(*a).left, 0, kFrames), 0.01);
        a.reset();
        b.reset();
        EXPECT_FALSE(isMapped(c.first.path));
        EXPECT_FALSE(isMapped(c.second.path));
    }
}

TEST_F(KleoVarnVTwoObjects, BothListTheSamePresetsFromOneDataFolder)
{
    writeBank(temp.dataFolder(), 0, "Shared", {{"Pads", {{"Warm", {}}, {"Wide", {}}}}, {"Bass", {{"Deep", {}}}}});
    auto instrument = load(kInstrument);
    auto effect = load(kEffect);
    ASSERT_TRUE(instrument->isLoaded() && effect->isLoaded());

    // Each walks the library by preset id ('VelX' option 12) and names each preset (option 14).
    auto walk = [](KleoOfflineHost& host) {
        std::vector<std::pair<VstIntPtr, std::string>> presets;
        VstIntPtr id = host.dispatch(effVendorSpecific, fourCC("VelX"), -1, nullptr, 12.0f);
        for (int guard = 0; id != -1 && guard < 100; ++guard)
        {
            char name[40] = {};
            host.dispatch(effVendorSpecific, fourCC("VelX"), id, name, 14.0f);
            presets.emplace_back(id, name);
            id = host.dispatch(effVendorSpecific, fourCC("VelX"), id, nullptr, 12.0f);
        }
        return presets;
    };
    const auto expected = std::vector<std::pair<VstIntPtr, std::string>>{
        {1001001, "Warm"}, {1001002, "Wide"}, {1002001, "Deep"}};
    EXPECT_EQ(walk(*instrument), expected);
    EXPECT_EQ(walk(*effect), expected);
}
