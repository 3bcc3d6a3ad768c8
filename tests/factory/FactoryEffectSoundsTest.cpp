// The factory sounds that take the host's input, played by the effect build as a host plays it: a
// sine on both inputs and one note held. Each passes the input and shapes it: the output holds the
// sine's frequency, follows its level (a quarter of the input, a quarter of the output), is silent
// when the input is, and silent without a note, which opens it. The library ships such sounds:
// with the effect inserted on a track, every sound it shipped played its own oscillators.
#include "FactoryInstall.h"
#include "FactoryLibrary.h"
#include "KleoVarnVTestSupport.h"
#include "LiveInstance.h"
#include "KleoOfflineHost.h"
#include "TempDataFolder.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace kleo::factory;
using kleo::host::HostInput;
using kleo::host::KleoOfflineHost;
using kleo::host::RenderedAudio;
using kleo::host::TimedMidi;
using kleo::test::TempDataFolder;

const std::vector<FactorySound>& library()
{
    static const std::vector<FactorySound> sounds = readFactoryLibrary(KLEO_FACTORY_SOURCE);
    return sounds;
}

std::vector<std::size_t> inputSounds()
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < library().size(); ++i)
        if (takesInput(library()[i].record))
            out.push_back(i);
    return out;
}

constexpr double kRate = 44100.0;
constexpr double kSineHz = 220.0;
constexpr double kSeconds = 2.0;
// The note: middle C from the start, held for a second and a half.
constexpr double kHeldSeconds = 1.5;
// Measured over the held note, once the envelopes have opened.
constexpr double kFrom = 0.25, kTo = 1.5;

HostInput sine(double amplitude)
{
    HostInput in;
    const auto n = static_cast<std::size_t>(kSeconds * kRate);
    in.left.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        in.left[i] = static_cast<float>(amplitude * std::sin(2.0 * 3.14159265358979323846 * kSineHz * double(i) / kRate));
    in.right = in.left;
    return in;
}

// The effect as a user meets it: a new instance of the effect build, the sound sent as a chunk.
RenderedAudio play(const FactorySound& s, const HostInput& input, std::vector<TimedMidi> events, std::int64_t frames)
{
    KleoOfflineHost host;
    if (!host.load(KLEO_EFFECT_PLUGIN_PATH))
    {
        ADD_FAILURE() << host.error();
        return {};
    }
    std::vector<std::uint8_t> chunk(sizeof s.record);
    std::memcpy(chunk.data(), &s.record, sizeof s.record);
    host.setChunk(chunk);
    return host.render(std::move(events), frames, {}, input);
}

// Middle C held for kHeldSeconds, or no note.
RenderedAudio play(const FactorySound& s, const HostInput& input, bool note)
{
    std::vector<TimedMidi> events;
    if (note)
        events = {{0, 0x90, 60, 100}, {static_cast<std::int64_t>(kHeldSeconds * kRate), 0x80, 60, 0}};
    return play(s, input, std::move(events), static_cast<std::int64_t>(kSeconds * kRate));
}

struct Measure
{
    double rmsDb = -200.0;
    double sineShare = 0.0;  // of the output's energy, within 5 % of the input's frequency
};

// Both sides over the held note: RMS, and a Hann-windowed power spectrum for the share near the sine.
Measure measure(const RenderedAudio& audio)
{
    Measure m;
    const auto first = static_cast<std::size_t>(kFrom * kRate);
    const auto count = static_cast<std::size_t>((kTo - kFrom) * kRate);
    if (audio.left.size() < first + count)
        return m;
    double sum = 0.0, near = 0.0, all = 0.0;
    auto* in = static_cast<float*>(fftwf_malloc(sizeof(float) * count));
    auto* out = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (count / 2 + 1)));
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(count), in, out, FFTW_ESTIMATE);
    for (const std::vector<float>* side : {&audio.left, &audio.right})
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            const double x = (*side)[first + i];
            sum += x * x;
            in[i] = static_cast<float>(x * (0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * double(i) / double(count))));
        }
        fftwf_execute(plan);
        for (std::size_t k = 1; k <= count / 2; ++k)
        {
            const double p = double(out[k][0]) * out[k][0] + double(out[k][1]) * out[k][1];
            const double hz = double(k) * kRate / double(count);
            all += p;
            if (std::fabs(hz - kSineHz) <= 0.05 * kSineHz)
                near += p;
        }
    }
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
    const double rms = std::sqrt(sum / double(2 * count));
    m.rmsDb = rms > 1e-10 ? 20.0 * std::log10(rms) : -200.0;
    m.sineShare = all > 0.0 ? near / all : 0.0;
    return m;
}

// The sine at -12 dBFS and at a quarter of that (-24 dBFS).
constexpr double kLoud = 0.25, kQuiet = 0.0625;
constexpr double kMinSineShare = 0.8;
constexpr double kLevelStepDb = 20.0 * 0.60205999132796239;  // 12.04 dB, the input's step
constexpr double kLevelToleranceDb = 1.5;
// Silence in, or no note: this far below the output of the sine at -12 dBFS.
constexpr double kMinQuietDb = 50.0;

class FactoryEffectSoundsTest : public ::testing::TestWithParam<std::size_t>
{
protected:
    TempDataFolder home;  // whatever the plug-in writes stays in the test's folder
};

TEST_P(FactoryEffectSoundsTest, TheOutputFollowsTheInputWhileANoteOpensIt)
{
    const FactorySound& s = library().at(GetParam());
    const Measure loud = measure(play(s, sine(kLoud), true));
    const Measure quiet = measure(play(s, sine(kQuiet), true));
    const Measure silentIn = measure(play(s, HostInput{}, true));
    const Measure noNote = measure(play(s, sine(kLoud), false));

    EXPECT_GT(loud.rmsDb, -40.0) << "the input does not come through";
    EXPECT_GE(loud.sineShare, kMinSineShare) << "the output does not hold the input's frequency";
    EXPECT_GE(quiet.sineShare, kMinSineShare);
    EXPECT_NEAR(loud.rmsDb - quiet.rmsDb, kLevelStepDb, kLevelToleranceDb) << "the output does not follow the input's level";
    EXPECT_LE(silentIn.rmsDb, loud.rmsDb - kMinQuietDb) << "it sounds with no input";
    EXPECT_LE(noNote.rmsDb, loud.rmsDb - kMinQuietDb) << "it passes the input with no note";
}

// What an instance stands on: the preset name its chunk carries.
std::string presetOf(KleoOfflineHost& host)
{
    const std::vector<std::uint8_t> chunk = host.getChunk();
    ParamProgramme record{};
    std::memcpy(&record, chunk.data(), std::min(chunk.size(), sizeof record));
    char bank[ParamProgramme::kNameSize], subBank[ParamProgramme::kNameSize], preset[ParamProgramme::kNameSize];
    record.getOriginNames(bank, subBank, preset);
    return preset;
}

// A plug-in as a user inserts it: a new instance that no session restores.
RenderedAudio playFresh(const char* path, const HostInput& input, bool note, std::string* preset = nullptr)
{
    KleoOfflineHost host;
    if (!host.load(path))
    {
        ADD_FAILURE() << host.error();
        return {};
    }
    if (preset != nullptr)
        *preset = presetOf(host);
    std::vector<TimedMidi> events;
    if (note)
        events = {{0, 0x90, 60, 100}, {static_cast<std::int64_t>(kHeldSeconds * kRate), 0x80, 60, 0}};
    return host.render(events, static_cast<std::int64_t>(kSeconds * kRate), {}, input);
}

// Where a user starts: the effect inserted on a track, a sine at its inputs, one note. A fresh
// effect started on a synthesizer bass that ignored the input; it starts on its first input
// sound. The instrument keeps its start sound, which plays its own oscillators.
TEST(FactoryEffectStartTest, AFreshEffectFollowsItsInputAndTheInstrumentKeepsItsStartSound)
{
    TempDataFolder home;
    kleo::test::installFactoryBank();
    std::string effectStart, instrumentStart;
    const Measure loud = measure(playFresh(KLEO_EFFECT_PLUGIN_PATH, sine(kLoud), true, &effectStart));
    const Measure quiet = measure(playFresh(KLEO_EFFECT_PLUGIN_PATH, sine(kQuiet), true));
    EXPECT_EQ(effectStart, "Input_Filter");
    EXPECT_GT(loud.rmsDb, -40.0) << "the input does not come through";
    EXPECT_GE(loud.sineShare, kMinSineShare) << "the output does not hold the input's frequency";
    EXPECT_GE(quiet.sineShare, kMinSineShare);
    EXPECT_NEAR(loud.rmsDb - quiet.rmsDb, kLevelStepDb, kLevelToleranceDb) << "the output does not follow the input's level";

    const Measure instrument = measure(playFresh(KLEO_PLUGIN_PATH, HostInput{}, true, &instrumentStart));
    EXPECT_NE(instrumentStart, "Input_Filter");
    bool known = false;
    for (const FactorySound& s : library())
        if (s.name == instrumentStart)
        {
            known = true;
            EXPECT_FALSE(takesInput(s.record)) << instrumentStart;
        }
    EXPECT_TRUE(known) << "the instrument starts on a factory sound: " << instrumentStart;
    EXPECT_GT(instrument.rmsDb, -40.0) << "the instrument's start sound plays with no input";
}

// The factory bank may come after the effect: another process held the library as the instance
// started, or the bank was installed since. The instance starts on the library's start preset,
// and takes its input sound once the bank is in, at the host's next call; an instance the user
// has edited meanwhile keeps what it has.
TEST(FactoryEffectStartTest, AnEffectStartedBeforeTheFactoryBankTakesItsInputSoundOnceItComes)
{
    for (const bool edited : {false, true})
    {
        SCOPED_TRACE(edited ? "edited before the bank came" : "untouched");
        TempDataFolder home;
        kleo::test::writeBank(home.dataFolder(), 0, "Mine", {{"Leads", {{"My_Lead", [](ParamProgramme& r) { r.CUT_OFF = 0.3f; }}}}});
        KleoOfflineHost effect;
        ASSERT_TRUE(effect.load(KLEO_EFFECT_PLUGIN_PATH)) << effect.error();
        ASSERT_EQ(presetOf(effect), "My_Lead");
        if (edited)
            effect.setParameter(kParamCutOff, 0.9f);

        // The bank arrives through another instance, of another build of the library's code.
        kleo::test::installFactoryBank();
        auto importer = kleo::test::makeInstance();
        ASSERT_NE(importer, nullptr);
        importer.reset();

        effect.dispatch(effGetProgram);
        EXPECT_EQ(presetOf(effect), edited ? "My_Lead" : "Input_Filter");
        if (edited)
            EXPECT_EQ(effect.getParameter(kParamCutOff), 0.9f);
        else
        {
            std::vector<TimedMidi> events = {{0, 0x90, 60, 100},
                                             {static_cast<std::int64_t>(kHeldSeconds * kRate), 0x80, 60, 0}};
            const Measure m = measure(effect.render(events, static_cast<std::int64_t>(kSeconds * kRate), {}, sine(kLoud)));
            EXPECT_GE(m.sineShare, kMinSineShare) << "the output does not hold the input's frequency";
            EXPECT_GT(m.rmsDb, -40.0);
        }
    }
}

// A narrow-band input meets the filters' peaks (the vowels' formants, a resonance) at full gain: a
// sine peaking at -9 dBFS, a semitone at a time from 50 Hz to 2 kHz (0.15 s each, one note held
// over all of it), stays at or below -1 dBFS at every step.
TEST_P(FactoryEffectSoundsTest, ASineSweptAcrossTheFiltersStaysUnderFullScale)
{
    const FactorySound& s = library().at(GetParam());
    constexpr double kAmplitude = 0.35481338923;  // -9 dBFS
    constexpr double kStepSeconds = 0.15;
    constexpr int kSteps = 65;  // 50 Hz to 2.1 kHz
    const auto stepFrames = static_cast<std::size_t>(kStepSeconds * kRate);
    HostInput in;
    in.left.resize(kSteps * stepFrames);
    double phase = 0.0;
    for (std::size_t i = 0; i < in.left.size(); ++i)
    {
        const double hz = 50.0 * std::pow(2.0, double(i / stepFrames) / 12.0);
        phase += 2.0 * 3.14159265358979323846 * hz / kRate;
        in.left[i] = static_cast<float>(kAmplitude * std::sin(phase));
    }
    in.right = in.left;
    const RenderedAudio out = play(s, in, {{0, 0x90, 60, 100}}, static_cast<std::int64_t>(in.left.size()));
    ASSERT_EQ(out.left.size(), in.left.size());
    for (int k = 0; k < kSteps; ++k)
    {
        double peak = 0.0;
        for (std::size_t i = k * stepFrames; i < (k + 1) * stepFrames; ++i)
            peak = std::max({peak, double(std::fabs(out.left[i])), double(std::fabs(out.right[i]))});
        EXPECT_LE(20.0 * std::log10(peak + 1e-12), -1.0)
            << "a sine of " << 50.0 * std::pow(2.0, k / 12.0) << " Hz at -9 dBFS";
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, FactoryEffectSoundsTest, ::testing::ValuesIn(inputSounds()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             const FactorySound& s = library().at(info.param);
                             return s.subBank + "_" + s.name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FactoryEffectSoundsTest);

// The gate: the arpeggiator opens and closes the input, a step at a time (an eighth at 120 beats a
// minute), on a sine and on noise alike. In every quarter second after the first steps the loudest
// and the quietest 10 ms differ by 20 dB or more.
TEST(FactoryEffectLibraryTest, TheGateChopsTheInput)
{
    const auto found = std::find_if(library().begin(), library().end(),
                                    [](const FactorySound& s) { return s.name == "Input_Gate"; });
    ASSERT_NE(found, library().end());
    constexpr double kGateSeconds = 3.0;
    const auto frames = static_cast<std::size_t>(kGateSeconds * kRate);
    HostInput sineIn, noiseIn;
    sineIn.left.resize(frames);
    noiseIn.left.resize(frames);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < frames; ++i)
    {
        sineIn.left[i] = static_cast<float>(0.25 * std::sin(2.0 * 3.14159265358979323846 * kSineHz * double(i) / kRate));
        state = state * 1664525u + 1013904223u;
        noiseIn.left[i] = static_cast<float>(0.25 * (double(state >> 8) / 8388608.0 - 1.0));
    }
    sineIn.right = sineIn.left;
    noiseIn.right = noiseIn.left;
    for (const HostInput* in : {&sineIn, &noiseIn})
    {
        SCOPED_TRACE(in == &sineIn ? "a sine" : "noise");
        const RenderedAudio out = play(*found, *in, {{0, 0x90, 60, 100}}, static_cast<std::int64_t>(frames));
        ASSERT_EQ(out.left.size(), frames);
        const auto window = static_cast<std::size_t>(0.01 * kRate);
        std::vector<double> levels;
        for (std::size_t first = 0; first + window <= frames; first += window)
        {
            double sum = 0.0;
            for (std::size_t i = first; i < first + window; ++i)
                sum += double(out.left[i]) * out.left[i] + double(out.right[i]) * out.right[i];
            levels.push_back(10.0 * std::log10(sum / double(2 * window) + 1e-20));
        }
        for (std::size_t span = 50; span + 25 <= levels.size() - 25; span += 25)
        {
            const auto [low, high] = std::minmax_element(levels.begin() + span, levels.begin() + span + 25);
            EXPECT_GE(*high - *low, 20.0) << "from " << span * 0.01 << " s";
        }
    }
}

// What the effect is for, each in one sound at least: a filter that a note sweeps, the vowels, the
// echo and the chorus, over the input.
TEST(FactoryEffectLibraryTest, SoundsTakeTheInputThroughTheFilterTheVowelsTheEchoAndTheChorus)
{
    bool sweep = false, vowels = false, echo = false, chorus = false;
    for (std::size_t i : inputSounds())
    {
        const ParamProgramme& r = library()[i].record;
        sweep = sweep || (r.AMOUNT > 0.0f && r.ON_FORMANT_FILTER < 0.5f && r.ON_DELAI < 0.5f && r.ON_CHORUS < 0.5f);
        vowels = vowels || r.ON_FORMANT_FILTER > 0.5f;
        echo = echo || (r.ON_DELAI > 0.5f && r.DRY_WET_DELAI > 0.0f);
        chorus = chorus || (r.ON_CHORUS > 0.5f && r.DRY_WET_CHORUS > 0.0f);
    }
    EXPECT_TRUE(sweep) << "no sound sweeps the input with the filter alone";
    EXPECT_TRUE(vowels) << "no sound puts the vowels over the input";
    EXPECT_TRUE(echo) << "no sound echoes the input";
    EXPECT_TRUE(chorus) << "no sound puts the chorus over the input";
}
}  // namespace
