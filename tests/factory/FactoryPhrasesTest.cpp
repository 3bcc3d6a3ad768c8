// Every factory sound played with the phrases players use beyond the audition's, each by a new
// instance of the plug-in as a host loads it (hearAsPlayers in FactoryAudition): fast repeated
// notes and one held note at 44.1, 48 and 96 kHz, a two-hand chord and the keyboard's ends at 44.1
// and 96 kHz, and single notes across the keyboard for a sound with the vowel filter.
//
// Every phrase peaks at or below 0 dBFS, and below -1 dBFS at velocity 100. A sound plays alike at
// every rate: what is heard of the fast repeated notes and of the held note at 48 and at 96 kHz lies
// within a decibel of 44.1 kHz, and the differences' median within 0.3 dB.
//
// The renders are split so that they run side by side, as the audition's check does: the chord, the
// keyboard's ends and the single notes one sound per test; the rates' phrases four sounds of a
// sub-bank per test, whose median is taken over those four (where at least half of every group lies
// within 0.3 dB, at least half of the library does, so the library's median does too).
#include "FactoryAudition.h"
#include "FactoryLibrary.h"
#include "KleoOfflineHost.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>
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

std::string identifierOf(std::string x)
{
    for (char& c : x)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return x;
}

constexpr double kMaxRateDifferenceDb = 1.0;
constexpr double kMaxMedianDifferenceDb = 0.3;
constexpr std::size_t kSoundsPerRatesTest = 4;

double median(std::vector<double> x)
{
    std::sort(x.begin(), x.end());
    const std::size_t n = x.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? x[n / 2] : 0.5 * (x[n / 2 - 1] + x[n / 2]));
}

PlayersHearing hear(const FactorySound& s, PlayersPart part, std::string* error)
{
    return hearAsPlayers(KLEO_PLUGIN_PATH, chunkOf(s.record), takesInput(s.record), readsVelocity(s.record),
                         s.record.ON_FORMANT_FILTER > 0.5f, error, part);
}

void expectUnderTheLines(const PlayersHearing& h)
{
    for (const auto& p : h.peaks)
        EXPECT_LE(p.peakDb, p.lineDb) << phraseName(p.phrase) << (p.velocity == 127 ? " at velocity 127" : "")
                                      << " at " << p.sampleRate << " Hz";
}

// The plug-in stays loaded for the test, so each new instance does not load it again.
template <typename Param>
class PlaysTheFactory : public ::testing::TestWithParam<Param>
{
protected:
    void SetUp() override { ASSERT_TRUE(holder.load(KLEO_PLUGIN_PATH)) << holder.error(); }

    TempDataFolder home;  // whatever the plug-in writes stays in the test's folder
    KleoOfflineHost holder;
};

using FactoryPhrasePeaksTest = PlaysTheFactory<std::size_t>;

TEST_P(FactoryPhrasePeaksTest, TheChordAndTheKeyboardsEndsStayUnderTheirLines)
{
    const FactorySound& s = library().at(GetParam());
    std::string error;
    const PlayersHearing h = hear(s, PlayersPart::kPeaks, &error);
    ASSERT_FALSE(h.peaks.empty()) << error;
    ASSERT_TRUE(h.finite);
    expectUnderTheLines(h);
}

std::vector<std::size_t> everySound()
{
    std::vector<std::size_t> out(library().size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = i;
    return out;
}

INSTANTIATE_TEST_SUITE_P(Sounds, FactoryPhrasePeaksTest, ::testing::ValuesIn(everySound()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             const FactorySound& s = library().at(info.param);
                             return identifierOf(s.subBank + "_" + s.name);
                         });

// Up to kSoundsPerRatesTest sounds of one sub-bank, in the library's order.
struct SoundGroup
{
    std::string name;
    std::vector<std::size_t> sounds;
};

void PrintTo(const SoundGroup& g, std::ostream* os) { *os << g.name; }

std::vector<SoundGroup> groupsOfSounds()
{
    std::vector<SoundGroup> out;
    std::size_t part = 0;
    const std::vector<FactorySound>& sounds = library();
    for (std::size_t i = 0; i < sounds.size(); ++i)
    {
        const bool sameBank = i > 0 && sounds[i - 1].subBank == sounds[i].subBank;
        if (!sameBank || out.back().sounds.size() == kSoundsPerRatesTest)
        {
            part = sameBank ? part + 1 : 1;
            out.push_back({identifierOf(sounds[i].subBank) + "_" + std::to_string(part), {}});
        }
        out.back().sounds.push_back(i);
    }
    return out;
}

using FactoryRatesTest = PlaysTheFactory<SoundGroup>;

TEST_P(FactoryRatesTest, EverySoundPlaysAlikeAtEveryRateAndStaysUnderItsLines)
{
    std::vector<double> differences;
    for (std::size_t index : GetParam().sounds)
    {
        const FactorySound& s = library().at(index);
        SCOPED_TRACE(s.subBank + "/" + s.name);
        std::string error;
        const PlayersHearing h = hear(s, PlayersPart::kRates, &error);
        ASSERT_FALSE(h.peaks.empty()) << error;
        ASSERT_TRUE(h.finite);
        expectUnderTheLines(h);
        for (int k = 1; k < 3; ++k)
        {
            SCOPED_TRACE(testing::Message() << kPlayersRates[k] << " Hz against 44.1 kHz");
            const double repeats = h.repeatsDb[k] - h.repeatsDb[0];
            const double held = h.heldDb[k] - h.heldDb[0];
            EXPECT_NEAR(repeats, 0.0, kMaxRateDifferenceDb) << "fast repeated notes";
            EXPECT_NEAR(held, 0.0, kMaxRateDifferenceDb) << "one held note";
            differences.push_back(repeats);
            differences.push_back(held);
        }
    }
    ASSERT_FALSE(differences.empty());
    EXPECT_NEAR(median(differences), 0.0, kMaxMedianDifferenceDb) << "over the group";
}

INSTANTIATE_TEST_SUITE_P(Groups, FactoryRatesTest, ::testing::ValuesIn(groupsOfSounds()),
                         [](const ::testing::TestParamInfo<SoundGroup>& info) { return info.param.name; });
}  // namespace
