// Writes the factory library's text files from the recipes of FactoryDesign.cpp, each sound's
// general level set so that the loudest second of the audition phrase, played through the
// plug-in, sits near -12 dBFS. Run once when designing; the files it writes are the sounds'
// source from then on.
//
//   kleo_factory_design PLUGIN.so OUT_FOLDER [SUB-BANK/NAME...]
//
// With names, only those sounds are written again (their files keep their places).
// Exit status: 0 written, 1 bad arguments, 2 the plug-in did not load, 4 a file could not be
// written.
#include "FactoryAudition.h"
#include "FactoryDesign.h"
#include "FactoryLibrary.h"
#include "KleoOfflineHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: kleo_factory_design PLUGIN.so OUT_FOLDER [SUB-BANK/NAME...]\n");
        return 1;
    }
    kleo::host::KleoOfflineHost host;
    if (!host.load(argv[1]))
    {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], host.error().c_str());
        return 2;
    }
    const std::filesystem::path out = argv[2];
    constexpr double kTargetDb = -12.0;
    constexpr double kPeakDb = -1.0;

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
        // within a fraction of a decibel of the target, or the peak to -1 dBFS, whichever is lower
        // (soft clipping bends the line a little). A sound still too quiet with the knob at its
        // top has its mixer levels raised, up to theirs.
        kleo::factory::Audition a;
        for (int step = 0; step < 7; ++step)
        {
            a = kleo::factory::audition(host, bytesOf(r));
            if (!(a.loudestSecondDb > -150.0) || step == 6)
                break;
            const double change = std::min(kTargetDb - a.loudestSecondDb, kPeakDb - a.peakDb);
            if (std::fabs(change) < 0.5)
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
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f << kleo::factory::formatFactorySound(recipe.subBank, recipe.name, r);
        if (!f)
        {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 4;
        }
        std::printf("%-11s %-18s volume %.3f loudest %6.1f peak %6.1f onset %6.1f%s\n", recipe.subBank.c_str(),
                    recipe.name.c_str(), double(r.VOLUME), a.loudestSecondDb, a.peakDb, a.onsetDb,
                    a.finite ? "" : " NOT FINITE");
        std::fflush(stdout);
    }
    return 0;
}
