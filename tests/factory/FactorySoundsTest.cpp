// Every factory sound played through the instrument as a host plays it (the built shared object in
// the offline host, the sound sent as a host chunk), with one short phrase of held and repeated
// notes: finite, its loudest second between -24 and -1 dBFS, sounding within a quarter second of
// its first note, and unlike every other sound of the library.
#include "FactoryAudition.h"
#include "FactoryLibrary.h"
#include "KleoOfflineHost.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace kleo::factory;
using kleo::host::KleoOfflineHost;
using kleo::test::TempDataFolder;

const std::vector<FactorySound>& library()
{
    static const std::vector<FactorySound> sounds = readFactoryLibrary(KLEO_FACTORY_SOURCE);
    return sounds;
}

std::vector<std::string> subBanks()
{
    std::vector<std::string> names;
    for (const auto& s : library())
        if (names.empty() || names.back() != s.subBank)
            names.push_back(s.subBank);
    return names;
}

std::vector<std::uint8_t> chunkOf(const ParamProgramme& record)
{
    std::vector<std::uint8_t> chunk(sizeof record);
    std::memcpy(chunk.data(), &record, sizeof record);
    return chunk;
}

// One sub-bank per test, so the sub-banks render side by side.
class FactorySoundsTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(FactorySoundsTest, EverySoundIsFiniteInRangeAndSpeaksAtItsFirstNote)
{
    TempDataFolder home;  // whatever the plug-in writes stays in the test's folder
    KleoOfflineHost host;
    ASSERT_TRUE(host.load(KLEO_PLUGIN_PATH)) << host.error();
    int sounds = 0;
    for (const FactorySound& s : library())
    {
        if (s.subBank != GetParam())
            continue;
        ++sounds;
        SCOPED_TRACE(s.subBank + "/" + s.name);
        const Audition a = audition(host, chunkOf(s.record));
        ASSERT_TRUE(a.finite);
        EXPECT_GE(a.loudestSecondDb, -24.0);
        EXPECT_LE(a.loudestSecondDb, -1.0);
        EXPECT_GT(a.onsetDb, -60.0) << "silent in the quarter second after its first note";
    }
    EXPECT_GT(sounds, 0);
}

INSTANTIATE_TEST_SUITE_P(SubBanks, FactorySoundsTest, ::testing::ValuesIn(subBanks()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// No two sounds alike: over the first seconds of the phrase (the held notes and the first repeats)
// their level and brightness curves differ somewhere by a decibel or more.
TEST(FactoryLibraryTest, NoTwoSoundsHaveTheSameFeatureVector)
{
    TempDataFolder home;
    KleoOfflineHost host;
    ASSERT_TRUE(host.load(KLEO_PLUGIN_PATH)) << host.error();
    constexpr double kSeconds = 2.0;
    std::vector<std::vector<float>> features;
    for (const FactorySound& s : library())
        features.push_back(audition(host, chunkOf(s.record), kSeconds).features);
    for (std::size_t a = 0; a < features.size(); ++a)
        for (std::size_t b = a + 1; b < features.size(); ++b)
            EXPECT_GE(featureDistance(features[a], features[b]), 1.0f)
                << library()[a].name << " and " << library()[b].name << " sound alike";
}
}  // namespace
