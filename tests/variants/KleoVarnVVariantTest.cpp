// The two builds' records side by side: what differs between the instrument and the effect,
// value by value. The built shared objects answering these to a host is checked through the
// offline host (tests/plugin/KleoVarnVBuildsTest.cpp).
#include "KleoVarnVVariant.h"

#include <gtest/gtest.h>

#include <string>

TEST(KleoVarnVVariant, EachBuildCarriesItsOwnSettings)
{
    struct Case
    {
        const char* build;
        const KleoVarnVVariant& record;
        bool synth;
        std::int32_t category;
        std::int32_t uniqueId;
        std::string effectName, aboutEdition, aboutBuildTime;
        const char* startPreset;
    };
    const Case cases[] = {
        {"instrument", kKleoVarnVInstrument, true, 2, 0x004B564E, "Kleovarn V Trelline 64", "", "18:06:19", nullptr},
        {"effect", kKleoVarnVEffect, false, 1, 0x004B5645, "Kleovarn V Trelline Efx 64", " EFX", "18:10:00",
         "Input_Filter"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.build);
        EXPECT_EQ(c.record.synth, c.synth);
        EXPECT_EQ(c.record.category, c.category);
        EXPECT_EQ(c.record.uniqueId, c.uniqueId);
        EXPECT_EQ(c.record.effectName, c.effectName);
        EXPECT_EQ(c.record.aboutEdition, c.aboutEdition);
        EXPECT_EQ(c.record.aboutBuildTime, c.aboutBuildTime);
        if (c.startPreset == nullptr)
            EXPECT_EQ(c.record.startPreset, nullptr);
        else
            EXPECT_STREQ(c.record.startPreset, c.startPreset);
    }
}

TEST(KleoVarnVVariant, ProgramsThatNameNoBuildGetTheInstrument)
{
    EXPECT_EQ(&kleoVarnVBuild(), &kKleoVarnVInstrument);
}
