// Every factory sound played through the instrument as a host plays it (the built shared object in
// the offline host, the sound sent as a host chunk) with a table of phrases: held and repeated
// notes, a 4-note chord and the demo's phrase. Each phrase stays finite, peaks at or below -1 dBFS,
// sounds within a quarter second of its first note and keeps at most a tenth of its energy above
// 16 kHz; the sound's loudest second lies between -24 and -1 dBFS; and no two sounds of the
// library sound alike.
#include "FactoryAudition.h"
#include "FactoryLibrary.h"
#include "KleoOfflineHost.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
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

std::vector<std::size_t> soundIndices()
{
    std::vector<std::size_t> out(library().size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = i;
    return out;
}

std::vector<std::uint8_t> chunkOf(const ParamProgramme& record)
{
    std::vector<std::uint8_t> chunk(sizeof record);
    std::memcpy(chunk.data(), &record, sizeof record);
    return chunk;
}

// The phrases every sound is played with. The levels were once set on two notes, where a chord of
// the same sound went past full scale; the chord and the demo's phrase hold them to the voices a
// player adds up.
const Phrase kPhrases[] = {Phrase::kHeldAndRepeated, Phrase::kChord, Phrase::kDemo};

// What every phrase is held to, and the range of the sound's loudest second over its phrases.
constexpr double kMaxPeakDb = -1.0;
constexpr double kMinOnsetDb = -60.0;     // RMS of the quarter second after the first note
constexpr double kMaxHighBandShare = 0.10;  // of the energy, above kHighBandHz
constexpr double kMinLoudestDb = -24.0;
constexpr double kMaxLoudestDb = -1.0;

// One sound per test, so the sounds render side by side (each plays some twenty seconds).
class FactorySoundsTest : public ::testing::TestWithParam<std::size_t>
{
};

TEST_P(FactorySoundsTest, EveryPhraseIsFiniteUnderFullScaleAndHeardAndTheSoundInRange)
{
    const FactorySound& s = library().at(GetParam());
    TempDataFolder home;  // whatever the plug-in writes stays in the test's folder
    std::string error;
    const std::vector<Audition> heard =
        auditionFresh(KLEO_PLUGIN_PATH, chunkOf(s.record), {std::begin(kPhrases), std::end(kPhrases)}, &error);
    ASSERT_EQ(heard.size(), std::size(kPhrases)) << error;
    double loudest = -200.0;
    for (std::size_t i = 0; i < heard.size(); ++i)
    {
        SCOPED_TRACE(phraseName(kPhrases[i]));
        const Audition& a = heard[i];
        ASSERT_TRUE(a.finite);
        EXPECT_LE(a.peakDb, kMaxPeakDb);
        EXPECT_GT(a.onsetDb, kMinOnsetDb) << "silent in the quarter second after its first note";
        EXPECT_LE(a.highBandShare, kMaxHighBandShare) << "too much of its energy lies above 16 kHz";
        loudest = std::max(loudest, a.loudestSecondDb);
    }
    EXPECT_GE(loudest, kMinLoudestDb);
    EXPECT_LE(loudest, kMaxLoudestDb);
}

INSTANTIATE_TEST_SUITE_P(Sounds, FactorySoundsTest, ::testing::ValuesIn(soundIndices()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             const FactorySound& s = library().at(info.param);
                             return s.subBank + "_" + s.name;
                         });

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
