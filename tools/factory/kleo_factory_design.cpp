// Writes the factory library's text files from the recipes of FactoryDesign.cpp, each sound's
// general level set so that the loudest second of the audition phrase, played through the
// plug-in, sits near -12 dBFS, unless a peak of the audition phrase, of a chord or of the demo's
// phrase would then pass -1.5 dBFS. Run once when designing; the files it writes are the sounds'
// source from then on. With --level it sets the level of the files already written instead,
// changing nothing else: a sound whose loudest peak passes -1.5 dBFS is turned down until it
// does not.
//
//   kleo_factory_design PLUGIN.so OUT_FOLDER [SUB-BANK/NAME...]
//   kleo_factory_design --level PLUGIN.so FOLDER [SUB-BANK/NAME...]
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
// The factory check allows peaks up to -1 dBFS; the half decibel below it leaves room for the
// small differences between builds of the same sound.
constexpr double kPeakDb = -1.5;

using kleo::factory::Phrase;

// The sound as the factory check hears it, from a new instance, then twice more in that
// instance, where each note meets the free-running oscillators and LFOs at other phases: the
// audition phrase's measures from the first round, with the loudest peak and the largest share
// above hearing of every render, so the level leaves room for the peaks a player meets.
kleo::factory::Audition hear(const std::string& plugin, const ParamProgramme& r, double* highShare = nullptr)
{
    std::vector<Phrase> rounds;
    for (int round = 0; round < 3; ++round)
        rounds.insert(rounds.end(), {Phrase::kHeldAndRepeated, Phrase::kChord, Phrase::kDemo});
    const auto heard = kleo::factory::auditionFresh(plugin, bytesOf(r), rounds);
    kleo::factory::Audition a = heard.empty() ? kleo::factory::Audition{} : heard.front();
    a.finite = !heard.empty();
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
}  // namespace

int main(int argc, char** argv)
{
    const bool level = argc > 1 && std::strcmp(argv[1], "--level") == 0;
    if (level)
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
