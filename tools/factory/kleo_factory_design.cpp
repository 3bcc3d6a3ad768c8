// Writes the factory library's text files from the recipes of FactoryDesign.cpp, each sound's
// general level set so that the loudest second of the audition phrase, played through the
// plug-in, sits near -12 dBFS, unless a peak of the audition phrase, of a chord or of the demo's
// phrase would then pass -2 dBFS, played as hear() below plays them. Run once when designing; the
// files it writes are the sounds' source from then on. With --level it sets the level of the files
// already written instead, changing nothing else: a sound whose loudest peak passes -2 dBFS is
// turned down until it does not. With --survey it changes nothing and prints, one line a sound,
// what the factory check measures: the loudest second, the peaks of each phrase by a new instance,
// in turn and at velocity 127, one note at velocity 127 against 30 (level in dB and the ratio of
// the spectral centroids) and the largest step ratio of the demo's phrase. With --players it prints
// what the check of the phrases players use measures, and with --players-level it turns down each
// sound whose peaks there pass their lines (see playersFolder).
//
//   kleo_factory_design PLUGIN.so OUT_FOLDER [SUB-BANK/NAME...]
//   kleo_factory_design --level PLUGIN.so FOLDER [SUB-BANK/NAME...]
//   kleo_factory_design --survey PLUGIN.so FOLDER [SUB-BANK/NAME...]
//   kleo_factory_design --players PLUGIN.so FOLDER [SUB-BANK/NAME...]
//   kleo_factory_design --players-level PLUGIN.so FOLDER [SUB-BANK/NAME...]
//
// With names, only those sounds are written again (their files keep their places).
// Exit status: 0 written, 1 bad arguments, 2 the plug-in did not load, 3 the folder's sounds
// cannot be read, 4 a file could not be written.
#include "FactoryAudition.h"
#include "FactoryDesign.h"
#include "FactoryLibrary.h"
#include "KleoOfflineHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
std::vector<std::uint8_t> bytesOf(const ParamProgramme& r)
{
    std::vector<std::uint8_t> out(sizeof r);
    std::memcpy(out.data(), &r, sizeof r);
    return out;
}

// The general level knob's gain (the plug-in's level curve: breakpoints spread evenly over 0..1)
// and its inverse, within 0.02..1.
constexpr float kLevel[] = {0.0f, 0.45f, 0.85f, 1.0f, 1.5f, 2.0f};

float gainOf(float knob)
{
    const float x = std::clamp(knob, 0.0f, 1.0f) * 5.0f;
    const int i = std::min(static_cast<int>(x), 4);
    return kLevel[i] + (x - float(i)) * (kLevel[i + 1] - kLevel[i]);
}

float knobOf(float gain)
{
    for (int i = 0; i < 5; ++i)
        if (gain <= kLevel[i + 1])
            return std::clamp((float(i) + (gain - kLevel[i]) / (kLevel[i + 1] - kLevel[i])) / 5.0f, 0.02f, 1.0f);
    return 1.0f;
}

std::string twoDigits(int n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

constexpr double kTargetDb = -12.0;
// The factory check allows peaks up to -1 dBFS. A user meets the oscillators and LFOs at phases
// the check never plays (each note finds them where the notes before left them): the decibel
// below the check's line leaves room for those, measured here over more phases than the check
// plays.
constexpr double kPeakDb = -2.0;

using kleo::factory::Phrase;

// The sound as the factory check hears it and beyond: each phrase by a new instance of its own,
// as a user and kleo_factory_demo play it, then the three phrases three times over in turn by one
// instance, where each note meets the free-running oscillators and LFOs at other phases; a sound
// that answers touch all of that again with every note at velocity 127; a sound that takes the
// input with the demo's input. The audition phrase's measures are those of its new instance, with
// the loudest peak and the largest share above hearing of every render, so the level leaves room
// for the peaks a player meets.
kleo::factory::Audition hear(const std::string& plugin, const ParamProgramme& r, double* highShare = nullptr)
{
    const std::vector<Phrase> phrases = {Phrase::kHeldAndRepeated, Phrase::kChord, Phrase::kDemo};
    std::vector<Phrase> rounds;
    for (int round = 0; round < 3; ++round)
        rounds.insert(rounds.end(), phrases.begin(), phrases.end());
    kleo::factory::Playing playing;
    playing.input = kleo::factory::takesInput(r);
    std::vector<kleo::factory::Playing> playings = {playing};
    if (kleo::factory::readsVelocity(r))
    {
        playing.velocity = 127;
        playings.push_back(playing);
    }
    std::vector<kleo::factory::Audition> heard;
    for (const auto& p : playings)
        for (const auto& set : {kleo::factory::auditionFresh(plugin, bytesOf(r), phrases, nullptr, p),
                                kleo::factory::auditionInTurn(plugin, bytesOf(r), rounds, nullptr, p)})
        {
            if (set.empty())
            {
                kleo::factory::Audition failed;
                failed.finite = false;
                return failed;
            }
            heard.insert(heard.end(), set.begin(), set.end());
        }
    kleo::factory::Audition a = heard.front();
    double share = 0.0;
    for (const auto& b : heard)
    {
        a.finite = a.finite && b.finite;
        a.peakDb = std::max(a.peakDb, b.peakDb);
        share = std::max(share, b.highBandShare);
    }
    if (highShare != nullptr)
        *highShare = share;
    return a;
}

void report(const std::string& subBank, const std::string& name, const ParamProgramme& r,
            const kleo::factory::Audition& a, double highShare)
{
    std::printf("%-11s %-18s volume %.3f loudest %6.1f peak %6.1f onset %6.1f above %.0f Hz %4.1f %%%s\n",
                subBank.c_str(), name.c_str(), double(r.VOLUME), a.loudestSecondDb, a.peakDb, a.onsetDb,
                kleo::factory::kHighBandHz, 100.0 * highShare, a.finite ? "" : " NOT FINITE");
    std::fflush(stdout);
}

bool writeSound(const std::filesystem::path& file, const std::string& subBank, const std::string& name,
                const ParamProgramme& r)
{
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << kleo::factory::formatFactorySound(subBank, name, r);
    if (!f)
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return static_cast<bool>(f);
}

// --level: each sound of the folder turned down until its loudest peak is at or below kPeakDb.
// Only the general level changes (soft clipping follows it, so a few steps close in).
int levelFolder(const std::string& plugin, const std::filesystem::path& folder,
                const std::vector<std::string>& only)
{
    std::vector<kleo::factory::FactorySound> sounds;
    try
    {
        sounds = kleo::factory::readFactoryLibrary(folder);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    for (auto& s : sounds)
    {
        if (!only.empty() && std::find(only.begin(), only.end(), s.subBank + "/" + s.name) == only.end())
            continue;
        ParamProgramme& r = s.record;
        const float before = r.VOLUME;
        double share = 0.0;
        kleo::factory::Audition a = hear(plugin, r, &share);
        for (int step = 0; step < 8 && a.finite && a.peakDb > kPeakDb && r.VOLUME > 0.02f; ++step)
        {
            // A tenth of a decibel more than the line asks, so the last step lands below.
            r.VOLUME = knobOf(gainOf(r.VOLUME) * static_cast<float>(std::pow(10.0, (kPeakDb - a.peakDb - 0.1) / 20.0)));
            a = hear(plugin, r, &share);
        }
        if (r.VOLUME != before && !writeSound(s.file, s.subBank, s.name, r))
            return 4;
        report(s.subBank, s.name, r, a, share);
    }
    return 0;
}

// --survey: what each sound of the folder measures as a user plays it: the peaks of each phrase
// from a new instance and in turn, the peaks at velocity 127, one note at velocity 30 against
// 127 (level and brightness) and the largest step ratio of the demo's phrase.
int surveyFolder(const std::string& plugin, const std::filesystem::path& folder, const std::vector<std::string>& only)
{
    std::vector<kleo::factory::FactorySound> sounds;
    try
    {
        sounds = kleo::factory::readFactoryLibrary(folder);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    using kleo::factory::Audition;
    const std::vector<Phrase> phrases = {Phrase::kHeldAndRepeated, Phrase::kChord, Phrase::kDemo};
    for (auto& s : sounds)
    {
        if (!only.empty() && std::find(only.begin(), only.end(), s.subBank + "/" + s.name) == only.end())
            continue;
        const auto chunk = bytesOf(s.record);
        kleo::factory::Playing playing;
        playing.input = kleo::factory::takesInput(s.record);
        const auto fresh = kleo::factory::auditionFresh(plugin, chunk, phrases, nullptr, playing);
        const auto warm = kleo::factory::auditionInTurn(plugin, chunk, phrases, nullptr, playing);
        kleo::factory::Playing hard = playing;
        hard.velocity = 127;
        const auto fresh127 = kleo::factory::auditionFresh(plugin, chunk, phrases, nullptr, hard);
        kleo::factory::Playing soft = playing;
        soft.velocity = 30;
        const auto one30 = kleo::factory::auditionFresh(plugin, chunk, {Phrase::kOneNote}, nullptr, soft);
        const auto one127 = kleo::factory::auditionFresh(plugin, chunk, {Phrase::kOneNote}, nullptr, hard);
        if (fresh.size() != 3 || warm.size() != 3 || fresh127.size() != 3 || one30.empty() || one127.empty())
            return 2;
        double loudest = -200.0;
        for (const auto& a : fresh)
            loudest = std::max(loudest, a.loudestSecondDb);
        std::printf("%-11s %-16s vol %.3f loud %6.1f | fresh %5.1f %5.1f %5.1f | warm %5.1f %5.1f %5.1f | v127 %5.1f %5.1f %5.1f"
                    " | vel %5.1f dB x%.2f | step %4.1f\n",
                    s.subBank.c_str(), s.name.c_str(), double(s.record.VOLUME), loudest, fresh[0].peakDb,
                    fresh[1].peakDb, fresh[2].peakDb, warm[0].peakDb, warm[1].peakDb, warm[2].peakDb,
                    fresh127[0].peakDb, fresh127[1].peakDb, fresh127[2].peakDb,
                    one127[0].loudestSecondDb - one30[0].loudestSecondDb,
                    one30[0].centroidHz > 0.0 ? one127[0].centroidHz / one30[0].centroidHz : 0.0, fresh[2].stepRatio);
        std::fflush(stdout);
    }
    return 0;
}
bool hasVowels(const ParamProgramme& r)
{
    return r.ON_FORMANT_FILTER > 0.5f;
}

kleo::factory::PlayersHearing hearAsPlayers(const std::string& plugin, const ParamProgramme& r)
{
    return kleo::factory::hearAsPlayers(plugin, bytesOf(r), kleo::factory::takesInput(r),
                                        kleo::factory::readsVelocity(r), hasVowels(r));
}

void reportPlayers(const std::string& subBank, const std::string& name, const ParamProgramme& r,
                   const kleo::factory::PlayersHearing& h)
{
    std::printf("%-11s %-16s vol %.3f", subBank.c_str(), name.c_str(), double(r.VOLUME));
    for (const auto& p : h.peaks)
        std::printf(" %s%s@%.0fk %.1f", kleo::factory::phraseName(p.phrase), p.velocity == 127 ? " v127" : "",
                    p.sampleRate / 1000.0, p.peakDb);
    std::printf(" | over line %+.1f | repeats %.1f %+.2f %+.2f held %.1f %+.2f %+.2f%s\n", h.worstOverLineDb(),
                h.repeatsDb[0], h.repeatsDb[1] - h.repeatsDb[0], h.repeatsDb[2] - h.repeatsDb[0], h.heldDb[0],
                h.heldDb[1] - h.heldDb[0], h.heldDb[2] - h.heldDb[0], h.finite ? "" : " NOT FINITE");
    std::fflush(stdout);
}

// --players: what the check of the phrases players use measures, one line a sound: each phrase's
// peak (by rate and velocity), the most a peak passes its line by, and what is heard of the fast
// repeated notes and of one held note at 44.1 kHz and at 48 and 96 kHz against it. With
// --players-level each sound whose peaks pass their lines, or come within a decibel of them, is
// turned down until they keep that decibel, as --level does for the audition's phrases.
int playersFolder(const std::string& plugin, const std::filesystem::path& folder, const std::vector<std::string>& only,
                  bool level)
{
    std::vector<kleo::factory::FactorySound> sounds;
    try
    {
        sounds = kleo::factory::readFactoryLibrary(folder);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    constexpr double kMarginDb = 1.0;
    for (auto& s : sounds)
    {
        if (!only.empty() && std::find(only.begin(), only.end(), s.subBank + "/" + s.name) == only.end())
            continue;
        ParamProgramme& r = s.record;
        const float before = r.VOLUME;
        kleo::factory::PlayersHearing h = hearAsPlayers(plugin, r);
        if (h.peaks.empty())
            return 2;
        for (int step = 0; level && step < 8 && h.finite && h.worstOverLineDb() > -kMarginDb && r.VOLUME > 0.02f; ++step)
        {
            r.VOLUME = knobOf(gainOf(r.VOLUME)
                              * static_cast<float>(std::pow(10.0, (-kMarginDb - h.worstOverLineDb() - 0.1) / 20.0)));
            h = hearAsPlayers(plugin, r);
        }
        if (r.VOLUME != before && !writeSound(s.file, s.subBank, s.name, r))
            return 4;
        reportPlayers(s.subBank, s.name, r, h);
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    const bool survey = argc > 1 && std::strcmp(argv[1], "--survey") == 0;
    const bool level = argc > 1 && std::strcmp(argv[1], "--level") == 0;
    const bool players = argc > 1 && std::strcmp(argv[1], "--players") == 0;
    const bool playersLevel = argc > 1 && std::strcmp(argv[1], "--players-level") == 0;
    if (level || survey || players || playersLevel)
    {
        --argc;
        ++argv;
    }
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: kleo_factory_design [--level] PLUGIN.so FOLDER [SUB-BANK/NAME...]\n");
        return 1;
    }
    // This instance stays for the whole run, so the new instance of every hearing joins the
    // preset library it opened instead of opening it again.
    kleo::host::KleoOfflineHost host;
    if (!host.load(argv[1]))
    {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], host.error().c_str());
        return 2;
    }
    const std::string plugin = argv[1];
    const std::filesystem::path out = argv[2];
    if (players || playersLevel)
        return playersFolder(plugin, out, std::vector<std::string>(argv + 3, argv + argc), playersLevel);
    if (survey)
        return surveyFolder(plugin, out, std::vector<std::string>(argv + 3, argv + argc));
    if (level)
        return levelFolder(plugin, out, std::vector<std::string>(argv + 3, argv + argc));

    std::map<std::string, int> subBankNumber;
    std::map<std::string, int> soundNumber;
    const std::vector<std::string> only(argv + 3, argv + argc);
    for (auto& recipe : kleo::factory::designFactorySounds())
    {
        if (!subBankNumber.count(recipe.subBank))
        {
            const int n = static_cast<int>(subBankNumber.size()) + 1;
            subBankNumber[recipe.subBank] = n;
        }
        const int k = ++soundNumber[recipe.subBank];
        if (!only.empty() && std::find(only.begin(), only.end(), recipe.subBank + "/" + recipe.name) == only.end())
            continue;
        ParamProgramme& r = recipe.record;
        // The output follows the level knob's gain; a few corrections bring the loudest second
        // within a fraction of a decibel of the target, or the loudest peak of every phrase to
        // kPeakDb, whichever is lower (soft clipping bends the line a little). A sound still too
        // quiet with the knob at its top has its mixer levels raised, up to theirs.
        kleo::factory::Audition a;
        double share = 0.0;
        for (int step = 0; step < 7; ++step)
        {
            a = hear(plugin, r, &share);
            if (!(a.loudestSecondDb > -150.0) || step == 6)
                break;
            const double change = std::min(kTargetDb - a.loudestSecondDb, kPeakDb - a.peakDb);
            if (std::fabs(change) < 0.5 && a.peakDb <= kPeakDb)
                break;
            const float factor = static_cast<float>(std::pow(10.0, change / 20.0));
            if (factor > 1.0f && r.VOLUME >= 0.999f)
            {
                bool raised = false;
                for (float* level : {&r.LEVEL_OSC1, &r.LEVEL_OSC2, &r.LEVEL_OSC3, &r.LEVEL_NOISE})
                    if (*level > 0.0f && *level < 0.999f && r.SOFT_DIST < 0.5f)
                    {
                        *level = knobOf(gainOf(*level) * factor);
                        raised = true;
                    }
                if (!raised)
                    break;
            }
            else
                r.VOLUME = knobOf(gainOf(r.VOLUME) * factor);
        }
        const auto folder = out / (twoDigits(subBankNumber[recipe.subBank]) + "_" + recipe.subBank);
        std::filesystem::create_directories(folder);
        const auto file = folder / (twoDigits(k) + "_" + recipe.name + ".txt");
        if (!writeSound(file, recipe.subBank, recipe.name, r))
            return 4;
        report(recipe.subBank, recipe.name, r, a, share);
    }
    return 0;
}
