// Every factory sound played through the instrument as a host plays it (the built shared object in
// the offline host, the sound sent as a host chunk) with a table of phrases: held and repeated
// notes, a 4-note chord and the demo's phrase. Each phrase is played as a user who loads the sound
// and plays it hears it, and as kleo_factory_demo plays it: by a new instance of its own; and all
// three in turn by one instance, where each later phrase meets the oscillators and LFOs at the
// phases the earlier ones left. The louder of the two counts: each phrase stays finite, peaks at or
// below -1 dBFS, sounds within a quarter second of its first note, keeps at most a tenth of its
// energy above 16 kHz and has no click (a one-sample step several times the largest before it);
// the sound's loudest second lies between -24 and -1 dBFS. A sound that a player plays with touch
// answers it: one note at velocity 30 against 127 differs by 6 dB or more, or is clearly darker,
// and every phrase played at velocity 127 stays under the same line. A sound that takes the host's
// input is played with the demo's input. No two sounds of the library sound alike.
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

std::vector<std::uint8_t> chunkOf(const ParamProgramme& record)
{
    std::vector<std::uint8_t> chunk(sizeof record);
    std::memcpy(chunk.data(), &record, sizeof record);
    return chunk;
}

// The sounds a player plays with touch and expects a harder note to sound louder or brighter:
// keyboards (not the organs, whose keys are switches), basses, leads, brass, plucked and struck
// sounds, and every sound named for touch.
bool playedWithTouch(const FactorySound& s)
{
    static const std::vector<std::string> touchSubBanks = {"Basses", "Leads", "Brass", "Guitars", "Percussion"};
    static const std::vector<std::string> struckOrPlucked = {"FM/Tube_Bell", "FM/Tine_Keys", "FM/Metal_Pluck",
                                                             "FM/Ice_Chime", "FM/Gong", "FM/FM_Horn",
                                                             "FM/Filter_FM", "FM/Bell_Tree", "Tolvane/Pizzicato"};
    const auto has = [](const std::vector<std::string>& list, const std::string& x) {
        return std::find(list.begin(), list.end(), x) != list.end();
    };
    return s.name.find("Touch") != std::string::npos || has(touchSubBanks, s.subBank)
           || (s.subBank == "Keyboards" && s.name.find("Organ") == std::string::npos)
           || has(struckOrPlucked, s.subBank + "/" + s.name);
}

std::vector<std::size_t> soundIndices(bool touchOnly)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < library().size(); ++i)
        if (!touchOnly || playedWithTouch(library()[i]) || readsVelocity(library()[i].record))
            out.push_back(i);
    return out;
}

std::string testName(const ::testing::TestParamInfo<std::size_t>& info)
{
    const FactorySound& s = library().at(info.param);
    return s.subBank + "_" + s.name;
}

// The phrases every sound is played with. The levels were once set on two notes, where a chord of
// the same sound went past full scale; the chord and the demo's phrase hold them to the voices a
// player adds up.
const std::vector<Phrase> kPhrases = {Phrase::kHeldAndRepeated, Phrase::kChord, Phrase::kDemo};

// What every phrase is held to, and the range of the sound's loudest second over its phrases.
constexpr double kMaxPeakDb = -1.0;
constexpr double kMinOnsetDb = -60.0;     // RMS of the quarter second after the first note
constexpr double kMaxHighBandShare = 0.10;  // of the energy, above kHighBandHz
constexpr double kMinLoudestDb = -24.0;
constexpr double kMaxLoudestDb = -1.0;
// A click: a step of one sample this many times the largest step before it. A note's own attack,
// a louder or a higher note stay well under it (1.9 at most over the library on the demo's phrase);
// Basses/Tine_Bass, whose filter envelope drove its cut-off to the top of its range, clicked at 2.8.
constexpr double kMaxStepRatio = 2.5;
// What a harder touch gives a sound that answers it: this much more level, or a spectral centroid
// this many times higher (some four and a half semitones of brightness; Touch_Bass's velocity on
// its cut-off alone moved it by 1.26 and its level by half a decibel, which a player hardly hears).
constexpr double kMinTouchDb = 6.0;
constexpr double kMinTouchBrightness = 1.3;

// Each phrase by a new instance of its own and all of them in turn by one instance; the louder of
// the two counts. The held phrase is the first of the turn, so its new instance is that one.
struct Heard
{
    std::vector<Audition> fresh, inTurn;
};

Heard hear(const FactorySound& s, const Playing& playing, std::string* error)
{
    Heard h;
    h.inTurn = auditionInTurn(KLEO_PLUGIN_PATH, chunkOf(s.record), kPhrases, error, playing);
    const std::vector<Audition> later =
        auditionFresh(KLEO_PLUGIN_PATH, chunkOf(s.record), {kPhrases.begin() + 1, kPhrases.end()}, error, playing);
    if (h.inTurn.size() == kPhrases.size() && later.size() + 1 == kPhrases.size())
    {
        h.fresh.push_back(h.inTurn.front());
        h.fresh.insert(h.fresh.end(), later.begin(), later.end());
    }
    return h;
}

void expectUnderFullScaleWithoutClicks(const Heard& h)
{
    for (std::size_t i = 0; i < kPhrases.size(); ++i)
        for (const Audition* a : {&h.fresh[i], &h.inTurn[i]})
        {
            SCOPED_TRACE(std::string(phraseName(kPhrases[i])) + (a == &h.fresh[i] ? ", new instance" : ", in turn"));
            ASSERT_TRUE(a->finite);
            EXPECT_LE(a->peakDb, kMaxPeakDb);
            EXPECT_LE(a->stepRatio, kMaxStepRatio) << "a click";
        }
}

// One sound per test, so the sounds render side by side (each plays some half a minute). The
// plug-in stays loaded for the test, so each new instance does not load the shared object again.
class FactorySoundsTest : public ::testing::TestWithParam<std::size_t>
{
protected:
    void SetUp() override { ASSERT_TRUE(holder.load(KLEO_PLUGIN_PATH)) << holder.error(); }

    TempDataFolder home;  // whatever the plug-in writes stays in the test's folder
    KleoOfflineHost holder;
};

TEST_P(FactorySoundsTest, EveryPhraseIsFiniteUnderFullScaleAndHeardAndTheSoundInRange)
{
    const FactorySound& s = library().at(GetParam());
    Playing playing;
    playing.input = takesInput(s.record);
    std::string error;
    const Heard h = hear(s, playing, &error);
    ASSERT_EQ(h.fresh.size(), kPhrases.size()) << error;
    expectUnderFullScaleWithoutClicks(h);
    double loudest = -200.0;
    for (std::size_t i = 0; i < kPhrases.size(); ++i)
    {
        SCOPED_TRACE(phraseName(kPhrases[i]));
        const Audition& a = h.fresh[i];
        EXPECT_GT(a.onsetDb, kMinOnsetDb) << "silent in the quarter second after its first note";
        EXPECT_LE(std::max(a.highBandShare, h.inTurn[i].highBandShare), kMaxHighBandShare)
            << "too much of its energy lies above 16 kHz";
        loudest = std::max(loudest, a.loudestSecondDb);
    }
    EXPECT_GE(loudest, kMinLoudestDb);
    EXPECT_LE(loudest, kMaxLoudestDb);
}

INSTANTIATE_TEST_SUITE_P(Sounds, FactorySoundsTest, ::testing::ValuesIn(soundIndices(false)), testName);

// The sounds played with touch, and any other whose matrix reads the velocity.
class FactoryTouchTest : public FactorySoundsTest
{
};

TEST_P(FactoryTouchTest, AHarderNoteIsLouderOrBrighterAndStaysUnderFullScale)
{
    const FactorySound& s = library().at(GetParam());
    Playing soft, hard;
    soft.input = hard.input = takesInput(s.record);
    soft.velocity = 30;
    hard.velocity = 127;
    std::string error;
    const auto softNote = auditionFresh(KLEO_PLUGIN_PATH, chunkOf(s.record), {Phrase::kOneNote}, &error, soft);
    const auto hardNote = auditionFresh(KLEO_PLUGIN_PATH, chunkOf(s.record), {Phrase::kOneNote}, &error, hard);
    ASSERT_EQ(softNote.size(), 1u) << error;
    ASSERT_EQ(hardNote.size(), 1u) << error;
    if (playedWithTouch(s))
    {
        const double louder = hardNote[0].loudestSecondDb - softNote[0].loudestSecondDb;
        const double brighter = softNote[0].centroidHz > 0.0 ? hardNote[0].centroidHz / softNote[0].centroidHz : 0.0;
        EXPECT_TRUE(louder >= kMinTouchDb || brighter >= kMinTouchBrightness)
            << "velocity 127 against 30: " << louder << " dB louder, spectral centroid x" << brighter;
    }

    const Heard h = hear(s, hard, &error);
    ASSERT_EQ(h.fresh.size(), kPhrases.size()) << error;
    SCOPED_TRACE("every note at velocity 127");
    expectUnderFullScaleWithoutClicks(h);
}

INSTANTIATE_TEST_SUITE_P(Sounds, FactoryTouchTest, ::testing::ValuesIn(soundIndices(true)), testName);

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
    {
        Playing playing;
        playing.input = takesInput(s.record);
        features.push_back(audition(host, chunkOf(s.record), kSeconds, nullptr, playing).features);
    }
    for (std::size_t a = 0; a < features.size(); ++a)
        for (std::size_t b = a + 1; b < features.size(); ++b)
            EXPECT_GE(featureDistance(features[a], features[b]), 1.0f)
                << library()[a].name << " and " << library()[b].name << " sound alike";
}
}  // namespace
