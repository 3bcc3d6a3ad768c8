// A drag step of the morph (weights, the blend of four programmes, the automatable values sent to
// a live instance) allocates nothing, nor does the map's search for the four nearest of 1,000.
#include "CMorpherComponent.h"
#include "CPresetCacheEntry.h"
#include "GeneratedLibrary.h"
#include "LiveInstance.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
std::atomic<long> g_allocations{0};
thread_local bool t_count = false;

void* counted(std::size_t n) noexcept
{
    if (t_count)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* countedOrThrow(std::size_t n)
{
    if (void* p = counted(n))
        return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return countedOrThrow(n); }
void* operator new[](std::size_t n) { return countedOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace
{
using namespace kleo::test;

CPresetCacheEntry source(int id)
{
    CPresetCacheEntry e;
    e.presetId = id;
    std::strncpy(e.name, "source", sizeof e.name - 1);
    return e;
}
}  // namespace

TEST(MorphStepAllocationTest, ADragStepAllocatesNothing)
{
    TempDataFolder temp;
    SubBankSpec pads{"Pads", {}};
    for (int k = 0; k < 4; ++k)
        pads.presets.push_back({"p" + std::to_string(k), setValues({26, 27}, {0.2f * k, 0.1f + 0.2f * k})});
    writeBank(temp.dataFolder(), 0, "Morph", {pads});
    juce::ScopedJuceInitialiser_GUI gui;
    auto plugin = makeInstance();
    ASSERT_NE(plugin, nullptr);
    ISoundMapSupport& support = *plugin;

    CPresetCacheEntry entries[4] = {source(1001001), source(1001002), source(1001003), source(1001004)};
    CMorpherComponent morpher(&support);
    for (int i = 0; i < 4; ++i)
    {
        support.loadPreset(entries[i].presetId);
        morpher.updatePreset(&entries[i], i);
    }
    morpher.morphingPress({256.0f, 256.0f});

    t_count = true;
    for (int i = 0; i < 200; ++i)
        morpher.morphingMove({100.0f + static_cast<float>(i), 300.0f - static_cast<float>(i)});
    t_count = false;
    morpher.morphingRelease();
    EXPECT_EQ(g_allocations.load(), 0);
}
