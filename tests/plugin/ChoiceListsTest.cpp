// The choice lists of the registry: what a stored choice patches in the engine, and the lists
// against the engine's patch bay.
#include "ParamRegistry.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

TEST(ChoiceLists, StoredValuesPatchTheirPorts)
{
    struct Case
    {
        const char* name;
        const ParamChoiceList& list;
        float stored;
        long target;
        const char* shown;
    };
    const Case cases[] = {
        {"first source", kModSources, 0.0f, kOutOsc3, "VCO 3"},
        {"LFO source", kModSources, 8.0f, kOutLfo, "Lfo"},
        {"source off", kModSources, 12.0f, kNoPort, "Off"},
        {"last source", kModSources, 15.0f, kOutSampleHold2, "Trigged S&H2"},
        {"first destination", kModDestinations, 0.0f, kInOsc1Pitch, "VCO1 FM"},
        {"LFO rate", kModDestinations, 25.0f, kInLfoRate, "LFO FM"},
        {"LFO amount", kModDestinations, 26.0f, kInLfoAmount, "LFO AM"},
        {"destination off", kModDestinations, 32.0f, kNoPort, "Off"},
        {"last destination", kModDestinations, 35.9f, kInVowelY, "Vocal Filter Y"},
        {"no quantisation", kQuantisations, 0.0f, 0, "Off"},
        {"eighths", kQuantisations, 3.0f, 8, "/8"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int index = c.list.indexOf(c.stored);
        ASSERT_GE(index, 0);
        EXPECT_EQ(c.list.entries[index].target, c.target);
        EXPECT_STREQ(c.list.entries[index].text, c.shown);
    }
    for (float bad : {-1.0f, -0.5f, 16.0f, 1000.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(kModSources.indexOf(bad), -1) << bad;
    EXPECT_EQ(kModDestinations.indexOf(36.0f), -1);
    EXPECT_EQ(kQuantisations.indexOf(8.0f), -1);
}

// Every entry names a distinct port of the engine's patch bay, and a matrix row's output is
// never offered as a row's source nor its input as a destination (no loops through the matrix).
TEST(ChoiceLists, MatrixListsNameDistinctPortsOutsideTheMatrix)
{
    std::set<long> seen;
    for (int i = 0; i < kModSources.count; ++i)
    {
        const ParamChoice& e = kModSources.entries[i];
        SCOPED_TRACE(e.text);
        if (i == kSrcNone)
        {
            EXPECT_EQ(e.target, kNoPort);
            continue;
        }
        EXPECT_TRUE(seen.insert(e.target).second);
        EXPECT_TRUE(e.target >= 0 && e.target < kPatchSourceCount);
        EXPECT_FALSE(e.target >= kOutMatrixRow && e.target < kOutMatrixRow + kPatchMatrixRows);
    }
    seen.clear();
    for (int i = 0; i < kModDestinations.count; ++i)
    {
        const ParamChoice& e = kModDestinations.entries[i];
        SCOPED_TRACE(e.text);
        if (i == kDstNone)
        {
            EXPECT_EQ(e.target, kNoPort);
            continue;
        }
        EXPECT_TRUE(seen.insert(e.target).second);
        EXPECT_TRUE(e.target >= 0 && e.target < kPatchDestinationCount);
        EXPECT_FALSE(e.target >= kInMatrixRow && e.target < kInMatrixRow + kPatchMatrixRows);
    }
}
