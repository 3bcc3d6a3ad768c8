// The patch bay's names against the engine's routing: every port the enums name is one the
// engine can patch, so a port added to the list without its route shows here.
#include "EngineFixture.h"
#include "PatchPorts.h"

#include <gtest/gtest.h>

TEST(PatchPorts, EverySourceHandsOutARecord)
{
    EngineFixture f;
    CKleo& e = *f.engine;
    constexpr long v = 1;
    for (long s = 0; s < kPatchSourceCount; ++s)
    {
        SCOPED_TRACE(s);
        ASSERT_EQ(e.ValideConnection(s, kInFilterCutOff, v), 0);
        EXPECT_EQ(e.GetPatch(kInFilterCutOff, v, 0), s);
        e.LibereConnectionEntree(kInFilterCutOff, s, v);
        EXPECT_EQ(e.GetPatch(kInFilterCutOff, v, 0), -1);
    }
    EXPECT_EQ(e.ValideConnection(kPatchSourceCount, kInFilterCutOff, v), 1);
}

TEST(PatchPorts, EveryDestinationTakesItsSlotsAndGivesThemBack)
{
    EngineFixture f;
    CKleo& e = *f.engine;
    constexpr long v = 2;
    auto held = [&](long d) {
        int n = 0;
        for (int s = 0; s < CKleo::kSlots; ++s)
            n += e.GetPatch(d, v, s) != -1 ? 1 : 0;
        return n;
    };
    for (long d = 0; d < kPatchDestinationCount; ++d)
    {
        SCOPED_TRACE(d);
        // What the fixed patch holds stays; the rest of the port's one slot or six takes sources.
        const int before = held(d);
        int taken = 0;
        while (taken <= CKleo::kSlots && e.ValideConnection(kOutModWheel, d, v) == 0)
            ++taken;
        EXPECT_TRUE(before + taken == 1 || before + taken == CKleo::kSlots) << before << " + " << taken;
        e.LibereConnectionEntree(d, kOutModWheel, v);
        EXPECT_EQ(held(d), before);
    }
    EXPECT_EQ(e.ValideConnection(kOutModWheel, kPatchDestinationCount, v), 1);
}
