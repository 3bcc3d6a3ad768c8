// Both builds of the plug-in, the instrument and the effect, loaded as a host loads them and
// driven through the offline host: what differs in their identity and what stays, a chunk passing
// from one to the other, and the host's audio input played through a voice (the external-input
// channel into filter, amplifier, vowel filter, chorus and delay) in host blocks of any size.
#include "KleoOfflineHost.h"
#include "KleoVarnVConversions.h"
#include "KleoVarnVTestSupport.h"
#include "ParamProgramme.h"
#include "Spectrum.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kleo::host;
using namespace kleo::test;

namespace
{
constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

struct Build
{
    const char* name;
    const char* path;
};
const Build kInstrument{"instrument", KLEO_PLUGIN_PATH};
const Build kEffect{"effect", KLEO_EFFECT_PATH};
const Build kBuilds[] = {kInstrument, kEffect};

// Each object stays mapped for the whole run (see KleoVarnVEndToEndTest): every later load starts
// the process-wide state again inside the same image.
[[maybe_unused]] void* const kPinnedInstrument = dlopen(KLEO_PLUGIN_PATH, RTLD_NOW | RTLD_NODELETE);
[[maybe_unused]] void* const kPinnedEffect = dlopen(KLEO_EFFECT_PATH, RTLD_NOW | RTLD_NODELETE);

struct Loaded
{
    std::unique_ptr<KleoOfflineHost> host;
    explicit Loaded(const Build& build, std::int32_t blockSize = 512)
    {
        HostOptions options;
        options.blockSize = blockSize;
        host = std::make_unique<KleoOfflineHost>(options);
        if (!host->load(build.path))
            ADD_FAILURE() << host->error();
    }
    KleoOfflineHost* operator->() { return host.get(); }
};

std::vector<float> sine(double hz, double amplitude, std::size_t frames, double phase = 0.0)
{
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * static_cast<double>(i) / kRate + phase));
    return x;
}

std::vector<float> whiteNoise(double amplitude, std::size_t frames)
{
    std::vector<float> x(frames);
    std::uint32_t state = 12345u;
    for (float& v : x)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(amplitude * (static_cast<double>(state >> 8) / 8388608.0 - 1.0));
    }
    return x;
}

HostInput stereo(std::vector<float> left, std::vector<float> right)
{
    return {std::move(left), std::move(right)};
}

HostInput inPhase(const std::vector<float>& x)
{
    return {x, x};
}

// The effect patch the measurements start from: no oscillator and no noise, the external input
// on at full level into an open filter without envelope, full sustain, and no effect section.
void effectPatch(ParamProgramme& r)
{
    r.ON_OSC1 = r.ON_OSC2 = r.ON_OSC3 = r.ON_NOISE = 0.0f;
    r.LEVEL_OSC1 = r.LEVEL_OSC2 = r.LEVEL_OSC3 = r.LEVEL_NOISE = 0.0f;
    r.ON_EXT = 1.0f;
    r.LEVEL_EXT = 1.0f;
    r.CUT_OFF = 1.0f;
    r.EMPHASIS = 0.0f;
    r.AMOUNT = 0.0f;
    r.KEYB_FOLLOW1_ON = r.KEYB_FOLLOW2_ON = 0.0f;
    r.TEMPS_ATTAQUE_VCF = r.TEMPS_ATTAQUE_VCA = 0.0f;
    r.LEVEL_SUSTAIN_VCF = r.LEVEL_SUSTAIN_VCA = 1.0f;
    r.ON_CHORUS = 0.0f;
    r.ON_DELAI = 0.0f;
    r.DRY_WET_DELAI = 0.0f;
    r.ON_FORMANT_FILTER = 0.0f;
}

std::vector<TimedMidi> heldNote(int key = 60)
{
    return {{0, 0x90, static_cast<std::uint8_t>(key), 100}};
}

// Renders `input` through a fresh instance of `build` set to the effect patch changed by `edit`.
RenderedAudio playThrough(const Build& build, const RecordEdit& edit, const HostInput& input,
                          std::vector<TimedMidi> events, std::int32_t blockSize = 512)
{
    Loaded p(build, blockSize);
    if (!p->isLoaded())
        return {};
    p->setChunk(editChunk(p->getChunk(), [&](ParamProgramme& r) {
        effectPatch(r);
        if (edit)
            edit(r);
    }));
    const auto frames = static_cast<std::int64_t>(input.left.size());
    return p->render(std::move(events), frames, {}, input);
}

std::vector<float> tail(const std::vector<float>& x, std::size_t from)
{
    return {x.begin() + static_cast<std::ptrdiff_t>(std::min(from, x.size())), x.end()};
}

class KleoVarnVBuilds : public TempDataFolderTest
{
};
} // namespace

TEST_F(KleoVarnVBuilds, EachBuildAnswersItsOwnIdentityAndSharesTheRest)
{
    struct Case
    {
        const Build& build;
        VstInt32 uniqueId;
        bool synth;
        VstIntPtr category;
        const char* name;
    };
    const Case cases[] = {
        {kInstrument, 0x004B564E, true, kPlugCategSynth, "Kleovarn V Trelline 64"},
        {kEffect, 0x004B5645, false, kPlugCategEffect, "Kleovarn V Trelline Efx 64"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.build.name);
        Loaded p(c.build);
        ASSERT_TRUE(p->isLoaded());
        const AEffect& e = p->aeffect();

        // What differs.
        EXPECT_EQ(e.uniqueID, c.uniqueId);
        EXPECT_EQ((e.flags & effFlagsIsSynth) != 0, c.synth);
        EXPECT_EQ(p->dispatch(effGetPlugCategory), c.category);
        EXPECT_EQ(p->effectName(), c.name);
        EXPECT_EQ(p->productString(), c.name);

        // What stays.
        EXPECT_EQ(p->vendorString(), "Velmont");
        EXPECT_EQ(p->vendorVersion(), 2530);
        EXPECT_EQ(e.numInputs, 2);
        EXPECT_EQ(e.numOutputs, 2);
        EXPECT_EQ(e.numParams, 48);
        EXPECT_EQ(e.numPrograms, 1);
        EXPECT_EQ(e.flags & ~effFlagsIsSynth,
                  effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanMono);
        for (const char* capability : {"receiveVstEvents", "receiveVstMidiEvent", "midiProgramNames", "1in2out"})
            EXPECT_EQ(p->canDo(capability), 1) << capability;
        for (const char* capability : {"receiveVstTimeInfo", "2in2out", "plugAsChannelInsert"})
            EXPECT_EQ(p->canDo(capability), -1) << capability;
        EXPECT_EQ(p->getChunk().size(), 7188u);
    }
}

TEST_F(KleoVarnVBuilds, AChunkFromTheInstrumentRestoresInTheEffectByteForByte)
{
    Loaded instrument(kInstrument);
    Loaded effect(kEffect);
    ASSERT_TRUE(instrument->isLoaded() && effect->isLoaded());
    // A sound of its own, made through the host's parameters, a program name and a restore (which
    // leaves the record as any restore does).
    for (VstInt32 i = 0; i < 48; ++i)
        instrument->setParameter(i, static_cast<float>((i * 37) % 100) / 100.0f);
    instrument->setProgramName("Crossing");
    instrument->setChunk(editChunk(instrument->getChunk(), [](ParamProgramme& r) {
        r.ON_EXT = 1.0f;
        r.Modulation[2].destination = 5.0f;
        r.Courbe[1].curve[100] = 0.25f;
    }));
    const std::vector<std::uint8_t> chunk = instrument->getChunk();
    ASSERT_EQ(chunk.size(), 7188u);
    ASSERT_NE(chunk, effect->getChunk());

    effect->setChunk(chunk);
    EXPECT_EQ(effect->getChunk(), chunk);
    EXPECT_EQ(effect->programName(), "Crossing");
    for (VstInt32 i = 0; i < 48; ++i)
        EXPECT_EQ(effect->getParameter(i), instrument->getParameter(i)) << i;
}

// The host's input through a voice, measured on the output. Each case renders a fresh instance;
// the levels are compared with the plain case (in-phase stereo, note held).
TEST_F(KleoVarnVBuilds, HostInputPlaysThroughAHeldVoice)
{
    constexpr std::size_t kFrames = 32768;
    constexpr std::size_t kSettled = 8192;  // past the filter's and amplifier's settling
    const std::vector<float> a440 = sine(440.0, 0.25, kFrames);
    std::vector<float> negated(a440);
    for (float& v : negated)
        v = -v;

    for (const Build& build : kBuilds)
    {
        SCOPED_TRACE(build.name);
        const RenderedAudio plain = playThrough(build, {}, inPhase(a440), heldNote());
        ASSERT_EQ(plain.left.size(), kFrames);
        ASSERT_TRUE(allFinite(plain.left) && allFinite(plain.right));
        const double level = windowRms(plain.left, kSettled, kFrames);
        // The input comes out, at its own pitch, on both sides.
        EXPECT_GT(level, 0.02);
        EXPECT_NEAR(dominantFrequency(tail(plain.left, kSettled), kRate), 440.0, 2.0);
        EXPECT_GT(windowRms(plain.right, kSettled, kFrames), 0.02);

        struct Silent
        {
            const char* name;
            RecordEdit edit;
            HostInput input;
            std::vector<TimedMidi> events;
        };
        const Silent silent[] = {
            {"Ext off", [](ParamProgramme& r) { r.ON_EXT = 0.0f; }, inPhase(a440), heldNote()},
            {"no note", {}, inPhase(a440), {}},
            {"antiphase input", {}, stereo(a440, negated), heldNote()},
        };
        for (const Silent& c : silent)
        {
            SCOPED_TRACE(c.name);
            const RenderedAudio out = playThrough(build, c.edit, c.input, c.events);
            EXPECT_LT(toDb(windowRms(out.left, kSettled, kFrames) / level), -60.0);
            EXPECT_LT(toDb(windowRms(out.right, kSettled, kFrames) / level), -60.0);
        }

        // A mono host (no second input) plays its one channel as in-phase stereo.
        const RenderedAudio mono = playThrough(build, {}, HostInput{a440, {}}, heldNote());
        EXPECT_EQ(mono.left, plain.left);
        EXPECT_EQ(mono.right, plain.right);
    }
}

// Host blocks far larger than the engine's input buffer: the input reaches the engine whole, so
// every block size renders the same samples.
TEST_F(KleoVarnVBuilds, AnyHostBlockSizeKeepsAllTheInput)
{
    constexpr std::size_t kFrames = 65536;
    std::vector<float> input = sine(440.0, 0.2, kFrames);
    const std::vector<float> wobble = sine(3.0, 0.05, kFrames);
    for (std::size_t i = 0; i < kFrames; ++i)
        input[i] += wobble[i];
    std::vector<float> right(input);
    std::reverse(right.begin(), right.end());

    const RenderedAudio reference = playThrough(kEffect, {}, stereo(input, right), heldNote(), 512);
    ASSERT_GT(windowRms(reference.left, 8192, kFrames), 0.01);
    for (std::int32_t block : {4096, 8192, 9000, 16384, 65536})
    {
        SCOPED_TRACE(block);
        const RenderedAudio out = playThrough(kEffect, {}, stereo(input, right), heldNote(), block);
        EXPECT_EQ(out.left, reference.left);
        EXPECT_EQ(out.right, reference.right);
    }
}

// The rest of the voice path acts on the input as it does on the oscillators: each case sets one
// section and measures what it should do to a suitable input.
TEST_F(KleoVarnVBuilds, TheVoicePathShapesTheInput)
{
    using Check = std::function<void(const RenderedAudio& out)>;
    struct Case
    {
        const char* name;
        RecordEdit edit;
        HostInput input;
        Check check;
    };

    constexpr std::size_t kSettled = 8192;

    // Low cutoff: of two equal tones, the high one is held back.
    std::vector<float> twoTones = sine(200.0, 0.15, 65536);
    const std::vector<float> high = sine(4000.0, 0.15, 65536);
    for (std::size_t i = 0; i < twoTones.size(); ++i)
        twoTones[i] += high[i];
    const Check lowPass = [](const RenderedAudio& out) {
        const std::vector<float> settled = tail(out.left, kSettled);
        EXPECT_GT(bandPowerDb(settled, kRate, 180.0, 220.0) - bandPowerDb(settled, kRate, 3900.0, 4100.0), 24.0);
    };

    // Vowel filter fully wet on noise, the listener on a vowel's point: the strongest of the
    // half-octave bands from 100 Hz up moves with the vowel.
    const std::vector<float> noise = whiteNoise(0.3, 65536);
    auto strongestBand = [](const RenderedAudio& out) {
        const std::vector<float> settled = tail(out.left, kSettled);
        double best = -1000.0, at = 0.0;
        for (double lo = 100.0; lo < 8000.0; lo *= std::sqrt(2.0))
        {
            const double db = bandPowerDb(settled, kRate, lo, lo * std::sqrt(2.0));
            if (db > best)
            {
                best = db;
                at = lo;
            }
        }
        return at;
    };
    auto vowel = [](float ParamProgramme::*x, float ParamProgramme::*y) {
        return [x, y](ParamProgramme& r) {
            r.ON_FORMANT_FILTER = 1.0f;
            r.FORMANT_DRY_WET = 1.0f;
            r.FORMANT_LFO_ON = 0.0f;
            r.FORMANT_LISTENER_X = r.*x;
            r.FORMANT_LISTENER_Y = r.*y;
        };
    };
    double bandA = 0.0;
    const Check atA = [&](const RenderedAudio& out) { bandA = strongestBand(out); };
    const Check atU = [&](const RenderedAudio& out) {
        const double bandU = strongestBand(out);
        EXPECT_NE(bandU, bandA);
        // 'A' is the open vowel, 'U' the closed one: its first formant lies lower.
        EXPECT_LT(bandU, bandA);
    };

    // Chorus on a steady 420 Hz sine: the level, taken over whole periods, swings deeply and
    // repeats with the chorus period; off, it holds still.
    const std::vector<float> a420 = sine(420.0, 0.25, 4 * 44100);
    const float chorusSpeed = 0.5f;
    auto envelope = [](const RenderedAudio& out) {
        std::vector<double> env;  // a 4-period window every 105 samples (one period)
        for (std::size_t i = kSettled; i + 420 <= out.left.size(); i += 105)
            env.push_back(windowRms(out.left, i, i + 420));
        return env;
    };
    auto swingDb = [](const std::vector<double>& env) {
        return toDb(*std::max_element(env.begin(), env.end()) / *std::min_element(env.begin(), env.end()));
    };
    const Check chorusOff = [&](const RenderedAudio& out) { EXPECT_LT(swingDb(envelope(out)), 0.5); };
    const Check chorusOn = [&](const RenderedAudio& out) {
        const std::vector<double> env = envelope(out);
        EXPECT_GT(swingDb(env), 10.0);
        const double period = 44100.0 / 105.0 / KleoVarnVConversions::ParamToLowFreqChor(chorusSpeed);
        auto correlation = [&](std::size_t lag) {
            double mean = 0.0;
            for (double e : env)
                mean += e;
            mean /= static_cast<double>(env.size());
            double num = 0.0, a2 = 0.0, b2 = 0.0;
            for (std::size_t i = 0; i + lag < env.size(); ++i)
            {
                const double a = env[i] - mean, b = env[i + lag] - mean;
                num += a * b;
                a2 += a * a;
                b2 += b * b;
            }
            return num / std::sqrt(a2 * b2);
        };
        // The lag at which the swing best repeats, searched from 0.6 to 1.6 periods.
        std::size_t best = 0;
        for (auto lag = static_cast<std::size_t>(0.6 * period); lag < static_cast<std::size_t>(1.6 * period); ++lag)
            if (best == 0 || correlation(lag) > correlation(best))
                best = lag;
        EXPECT_NEAR(static_cast<double>(best), period, 0.03 * period);
        EXPECT_GT(correlation(best), 0.8);
    };

    // Delay on a click: it comes back at each side's delay time, each repeat quieter.
    std::vector<float> click(3 * 44100, 0.0f);
    const std::size_t clickAt = 4410;
    click[clickAt] = 0.8f;
    const float delaySpeed[2] = {0.3f, 0.45f};
    const Check echoes = [&](const RenderedAudio& out) {
        for (int side = 0; side < 2; ++side)
        {
            SCOPED_TRACE(side == 0 ? "left" : "right");
            const std::vector<float>& x = side == 0 ? out.left : out.right;
            // The strongest sample within 5 ms of a frame.
            auto peakNear = [&](double frame) {
                const auto from = static_cast<std::size_t>(std::max(0.0, frame - 220.0));
                const auto to = std::min(x.size(), static_cast<std::size_t>(frame + 220.0));
                std::size_t at = from;
                for (std::size_t i = from; i < to; ++i)
                    if (std::fabs(x[i]) > std::fabs(x[at]))
                        at = i;
                return std::pair<double, double>(static_cast<double>(at), std::fabs(x[at]));
            };
            const auto [dryAt, dry] = peakNear(static_cast<double>(clickAt) + 100.0);
            ASSERT_GT(dry, 0.01);
            const double period = KleoVarnVConversions::ParamToMilliSecDelaiSte(delaySpeed[side]) * kRate / 1000.0;
            double previous = dry * 1.001;
            for (int k = 1; dryAt + k * period < static_cast<double>(x.size()) - 300.0; ++k)
            {
                SCOPED_TRACE(k);
                const auto [at, level] = peakNear(dryAt + k * period);
                EXPECT_NEAR(at, dryAt + k * period, kRate / 1000.0);
                EXPECT_LT(level, previous);
                EXPECT_GT(level, 0.0);
                previous = level;
            }
        }
    };

    const Case cases[] = {
        {"low cutoff", [](ParamProgramme& r) { r.CUT_OFF = 0.3f; }, inPhase(twoTones), lowPass},
        {"vowel 'A'", vowel(&ParamProgramme::FORMANT_A_X, &ParamProgramme::FORMANT_A_Y), inPhase(noise), atA},
        {"vowel 'U'", vowel(&ParamProgramme::FORMANT_U_X, &ParamProgramme::FORMANT_U_Y), inPhase(noise), atU},
        {"chorus off", {}, inPhase(a420), chorusOff},
        {"chorus on",
         [&](ParamProgramme& r) {
             r.ON_CHORUS = 1.0f;
             r.SPEED_CHORUS = chorusSpeed;
             r.DEPTH_CHORUS = 0.5f;
             r.DRY_WET_CHORUS = 0.5f;
         },
         inPhase(a420), chorusOn},
        {"delay",
         [&](ParamProgramme& r) {
             r.ON_DELAI = 1.0f;
             r.DRY_WET_DELAI = 0.5f;
             r.SPEED_DELAI_LEFT = delaySpeed[0];
             r.SPEED_DELAI_RIGHT = delaySpeed[1];
             r.DEPTH_DELAI_LEFT = r.DEPTH_DELAI_RIGHT = 0.5f;
         },
         inPhase(click), echoes},
    };
    for (const Build& build : kBuilds)
    {
        SCOPED_TRACE(build.name);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const RenderedAudio out = playThrough(build, c.edit, c.input, heldNote());
            ASSERT_EQ(out.left.size(), c.input.left.size());
            ASSERT_TRUE(allFinite(out.left) && allFinite(out.right));
            c.check(out);
        }
    }
}
