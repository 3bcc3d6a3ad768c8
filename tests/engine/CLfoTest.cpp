/*
 * Renders an LFO that gives one value per block and compares its rate, shapes, modulation and
 * trigger output with figures worked out from the settings. A rig supplies the sine table and one
 * reused parameter record, switches the main output on, then steps the LFO block by block and
 * reads the first sample. Modulation sources are one-value records that the LFO reads through
 * their address on later blocks, so they must stay alive and in place while rendering. Voices
 * marked as sounding set the divisor for the summed sources, which is why tests mark them before
 * they render.
 */
#include "CLfo.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kFs = 44100.0f;
constexpr long kN = 44;
constexpr long kG = 9;
constexpr int kT = 8192;
constexpr double kBlockRate = kFs / kN;   // the LFO's own sample rate: one value per block
constexpr double kH = kN / static_cast<double>(kFs);

// A control-rate source as the matrix would offer it: one value in samples[0].
struct ConstSource
{
    std::vector<float> storage = std::vector<float>(kG + kN, 0.0f);
    BufferAudio record;
    explicit ConstSource(float v = 0.0f)
    {
        record.constant = 1;
        // The history lies in front of the current samples, so indices -kG to -1 are valid too.
        // The pointer refers to this object's own storage; a copy of the struct would still point
        // at the original's.
        record.samples = storage.data() + kG;
        record.history = kG;
        record.length = kN;
        set(v);
    }
    void set(float v) { record.samples[0] = v; }
};

// The LFO reads a sine table of our own, so that any read outside it is caught by the
// address sanitizer rather than landing in a neighbouring table.
struct LfoRig
{
    std::vector<float> sine;
    CLfo lfo;
    ParamLfo rec;
    BufferAudio* out = nullptr;

    explicit LfoRig(long voiceCount = 32)
    {
        sine.resize(kT + 1);
        for (int i = 0; i < kT; ++i)
            sine[i] = static_cast<float>(std::sin(2.0 * M_PI * i / kT));
        sine[kT] = sine[0];
        rec.blockLength = kN;
        rec.historyLength = kG;
        rec.voiceCount = voiceCount;
        rec.sineTableSize = kT;
        rec.sineTable = sine.data();
        // With this code Init takes the block length, history length and voice count from the
        // record. With code 0 it keeps its defaults, as the defaults test below shows, so the
        // record has to be filled before this call.
        EXPECT_EQ(lfo.Init(&rec, CLfo::kCodeVoiceCount, kFs), 0);
        // Asking for the output also turns the LFO on. Once it is released the output is cleared
        // and the phase stands still, so rendering without this call would give zeros.
        out = lfo.GetAdrOutput(CLfo::kOutputLfo);
    }
    ~LfoRig() { lfo.Fin(); }

    // With sync 0 only freeRate sets the speed; otherwise tempo and ratio do and freeRate has no
    // effect. The defaults let a test that runs free name just the waveform and rate.
    void settings(long wave, float freeRate, long sync = 0, float tempo = 120.0f, float ratio = 1.0f)
    {
        rec.waveform = wave;
        rec.freeRate = freeRate;
        rec.sync = sync;
        rec.tempo = tempo;
        rec.ratio = ratio;
        lfo.Parametrage(&rec, CLfo::kCodeSettings);
    }
    void voice(long v, long state)
    {
        rec.voiceIndex = v;
        rec.voiceState = state;
        lfo.Parametrage(&rec, CLfo::kCodeVoiceState);
    }
    // The output is read after the call, so x[n] is n + 1 steps on from the state before
    // rendering. Successive calls carry on from the same phase.
    std::vector<float> render(std::size_t blocks)
    {
        std::vector<float> x(blocks);
        for (auto& v : x)
        {
            lfo.GestionLfo();
            v = out->samples[0];
        }
        return x;
    }
};

// Taken by value because the samples are shifted in place. A square runs between 0 and 1 and never
// crosses zero, so it needs an offset of 0.5 to be measured.
double frequencyOf(std::vector<float> x, float offset = 0.0f)
{
    for (auto& v : x)
        v -= offset;
    return kleo::test::zeroCrossingFrequency(x, kBlockRate);
}

float minOf(const std::vector<float>& x) { return *std::min_element(x.begin(), x.end()); }
float maxOf(const std::vector<float>& x) { return *std::max_element(x.begin(), x.end()); }
} // namespace

TEST(CLfo, FreeAndTempoSyncedRates)
{
    struct Case
    {
        const char* name;
        long sync;
        float freeRate, tempo, ratio;
        double expectedHz;
    };
    // A positive ratio multiplies the beat rate and a negative one divides it: 90 BPM is 1.5 beats
    // a second, times 4 gives 6 Hz, while 120 BPM with -8 gives 2 / 8 = 0.25 Hz. The synced cases
    // carry a free rate of 9 Hz, which would show at once if it were used.
    const Case cases[] = {
        {"free 3 Hz", 0, 3.0f, 120.0f, 1.0f, 3.0},
        {"free rate ignores tempo", 0, 0.5f, 180.0f, 4.0f, 0.5},
        {"ratio 1 at 120 BPM", 1, 9.0f, 120.0f, 1.0f, 2.0},
        // Two beats last one second at 120 BPM.
        {"ratio -2 at 120 BPM: one cycle per two beats", 1, 9.0f, 120.0f, -2.0f, 1.0},
        {"ratio -2 at 60 BPM", 1, 9.0f, 60.0f, -2.0f, 0.5},
        {"ratio 4 at 90 BPM", 1, 9.0f, 90.0f, 4.0f, 6.0},
        {"ratio 1.5 at 100 BPM", 1, 9.0f, 100.0f, 1.5f, 2.5},
        {"ratio -8 at 120 BPM", 1, 9.0f, 120.0f, -8.0f, 0.25},
    };
    const long waves[] = {CLfo::kWaveSine, CLfo::kWaveSquare, CLfo::kWaveSawUp, CLfo::kWaveSawDown,
                          CLfo::kWaveTriangle};
    for (const auto& c : cases)
    {
        for (long wave : waves)
        {
            SCOPED_TRACE(std::string(c.name) + ", waveform " + std::to_string(wave));
            LfoRig rig;
            rig.settings(wave, c.freeRate, c.sync, c.tempo, c.ratio);
            // At least eight cycles, whatever the rate.
            const auto x = rig.render(static_cast<std::size_t>(8.5 / c.expectedHz * kBlockRate));
            EXPECT_NEAR(rig.lfo.GetFrequence(), c.expectedHz, 1e-5 * c.expectedHz);
            const float offset = wave == CLfo::kWaveSquare ? 0.5f : 0.0f;
            // A jump can be placed only to within a block. At 6 Hz eight cycles last about 1336
            // blocks, so one block is an error of about 0.00075, inside the 0.003 allowed.
            EXPECT_NEAR(frequencyOf(x, offset), c.expectedHz, 0.003 * c.expectedHz);
        }
    }
}

TEST(CLfo, SineFollowsTheTableBlockByBlock)
{
    LfoRig rig;
    rig.settings(CLfo::kWaveSine, 2.0f);
    const auto x = rig.render(4000);
    double worst = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n)
        worst = std::max(worst, std::fabs(x[n] - std::sin(2.0 * M_PI * 2.0 * kH * (n + 1))));
    // Neighbouring table entries differ by at most about 0.00077, so the limit leaves room for
    // some two and a half entries of error where the sine is steepest.
    EXPECT_LT(worst, 2e-3);
}

TEST(CLfo, RangeAndShapePerWaveform)
{
    // 2 Hz for 4 s: eight cycles. Steps per block at 2 Hz: 0.004 for a sawtooth (2f/fs per
    // block), 0.008 for the triangle.
    struct Case
    {
        const char* name;
        long wave;
        // tol is how far the extremes may fall short of lo and hi, since a ramp can turn between
        // two blocks: steps of 0.004 and 0.008 give 0.005 and 0.009. The square gets 0 because it
        // takes no value in between. Sample and hold draws only about eight values in the run,
        // hence its wide limits.
        float lo, hi, tol;
        double mean;      // expected average over whole cycles
        double meanTol;
        int risingSign;   // +1: the block-to-block steps are mostly rises, -1 falls, 0 balanced
    };
    const Case cases[] = {
        {"sine", CLfo::kWaveSine, -1.0f, 1.0f, 1e-3f, 0.0, 0.01, 0},
        {"square", CLfo::kWaveSquare, 0.0f, 1.0f, 0.0f, 0.5, 0.01, 0},
        {"sawtooth up", CLfo::kWaveSawUp, -1.0f, 1.0f, 0.005f, 0.0, 0.01, +1},
        {"sawtooth down", CLfo::kWaveSawDown, -1.0f, 1.0f, 0.005f, 0.0, 0.01, -1},
        {"triangle", CLfo::kWaveTriangle, -1.0f, 1.0f, 0.009f, 0.0, 0.01, 0},
        {"noise", CLfo::kWaveNoise, 0.0f, 1.0f, 0.01f, 0.5, 0.05, 0},
        {"sample and hold", CLfo::kWaveSampleHold, 0.0f, 1.0f, 0.3f, 0.5, 0.25, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LfoRig rig;
        rig.settings(c.wave, 2.0f);
        rig.render(7);   // let the first cycle start before measuring
        // A cycle is 501.14 blocks and is cut to 501, so the window of 4008 blocks is about one
        // short of eight cycles. The limits on the mean absorb that.
        const std::size_t cycle = static_cast<std::size_t>(kBlockRate / 2.0);
        const auto x = rig.render(8 * cycle);

        EXPECT_GE(minOf(x), c.lo - 1e-6f);
        EXPECT_LE(maxOf(x), c.hi + 1e-6f);
        // The two checks above keep the values inside the range; these two require the ends to be
        // nearly reached, so a waveform that is too small fails as well.
        EXPECT_LE(minOf(x), c.lo + c.tol);
        EXPECT_GE(maxOf(x), c.hi - c.tol);
        double mean = 0.0;
        for (float v : x)
            mean += v;
        mean /= x.size();
        EXPECT_NEAR(mean, c.mean, c.meanTol);

        if (c.wave == CLfo::kWaveSquare)
        {
            long high = 0;
            for (float v : x)
            {
                ASSERT_TRUE(v == 0.0f || v == 1.0f) << v;
                high += v == 1.0f;
            }
            EXPECT_NEAR(static_cast<double>(high) / x.size(), 0.5, 0.01);
        }
        if (c.risingSign != 0)
        {
            // A step without change counts as a fall, so a rising sawtooth that stood still for
            // one block would already miss the count of eight.
            long rises = 0, falls = 0;
            for (std::size_t i = 1; i < x.size(); ++i)
                (x[i] > x[i - 1] ? rises : falls) += 1;
            // One jump per cycle against the direction of the ramp.
            EXPECT_EQ(c.risingSign > 0 ? falls : rises, 8);
        }
    }
}

TEST(CLfo, NoiseChangesEveryBlockAndSampleAndHoldOncePerPeriod)
{
    LfoRig noise;
    noise.settings(CLfo::kWaveNoise, 2.0f);
    auto x = noise.render(2000);
    long same = 0;
    // An exact comparison is possible because a new LFO draws the same sequence from run to run;
    // the last test in this file relies on that too.
    for (std::size_t i = 1; i < x.size(); ++i)
        same += x[i] == x[i - 1];
    EXPECT_EQ(same, 0);
    for (float v : x)
        ASSERT_TRUE(v > 0.0f && v < 1.0f);

    LfoRig hold;
    hold.settings(CLfo::kWaveSampleHold, 4.0f);
    x = hold.render(static_cast<std::size_t>(5.0 * kBlockRate));
    long changes = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        changes += x[i] != x[i - 1];
    EXPECT_NEAR(changes, 20, 1);   // 4 Hz for 5 s
}

TEST(CLfo, RateModulationIsAveragedOverSoundingVoices)
{
    struct Case
    {
        const char* name;
        std::vector<float> sources;   // one source per voice 0, 1, ...
        int soundingVoices;           // voices 0 .. n-1 marked sounding
        float base;
        double factor;
    };
    // The factor is 256 to the power of the summed sources divided by the number of sounding
    // voices: 0.5 and 0 over two voices give 256^0.25 = 4. The marks set only the divisor. With no
    // voice sounding it is taken as 1 and the source on voice 0 still counts, so 0.25 again gives
    // 4.
    const Case cases[] = {
        {"+0.5 multiplies by 16", {0.5f}, 1, 0.5f, 16.0},
        {"-0.5 divides by 16", {-0.5f}, 1, 8.0f, 1.0 / 16.0},
        {"two voices at 0.5 average to 0.5", {0.5f, 0.5f}, 2, 0.5f, 16.0},
        {"one of two voices modulated: half the exponent", {0.5f, 0.0f}, 2, 1.0f, 4.0},
        {"no sounding voice: factor 1", {0.25f}, 0, 1.0f, 4.0},
        {"four voices sounding", {1.0f}, 4, 1.0f, 4.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LfoRig rig;
        rig.settings(CLfo::kWaveSine, c.base);
        // The LFO is given the address of each record, so the sources are allocated one by one;
        // held by value they would move when the vector grows.
        std::vector<std::unique_ptr<ConstSource>> sources;
        for (std::size_t v = 0; v < c.sources.size(); ++v)
        {
            sources.push_back(std::make_unique<ConstSource>(c.sources[v]));
            rig.lfo.SetAdrModulation(CLfo::kInputRate, &sources.back()->record, static_cast<long>(v), 18);
        }
        for (int v = 0; v < c.soundingVoices; ++v)
            rig.voice(v, CLfo::kVoiceSounding);
        const double expected = c.base * c.factor;
        const auto x = rig.render(static_cast<std::size_t>(8.5 / expected * kBlockRate));
        EXPECT_NEAR(rig.lfo.GetFrequence(), expected, 1e-4 * expected);
        EXPECT_NEAR(frequencyOf(x), expected, 0.003 * expected);
    }
}

TEST(CLfo, VoiceCountingForTheAverage)
{
    // A rate source of 0.25 on voice 0: the rate factor is 256^(0.25 / count) = 4^(1/count).
    struct Step
    {
        long voice, state;
    };
    struct Case
    {
        const char* name;
        long voiceCount;
        std::vector<Step> steps;
        int expectedCount;
    };
    // State 16 marks a voice as sounding and 18 releases it. In the last case 40 is clamped to 31
    // and -3 to 0, so four calls mark two voices and the rate is 4^(1/2) = 2 Hz. With a voice
    // count of 2, three marked voices still divide by 2 only. An empty set divides by 1.
    const Case cases[] = {
        {"a voice marked twice counts once", 32, {{3, 16}, {3, 16}}, 1},
        {"releasing an unmarked voice changes nothing", 32, {{1, 16}, {2, 18}}, 1},
        {"sounding then idle", 32, {{1, 16}, {2, 16}, {1, 18}}, 1},
        {"all released: factor back to 1", 32, {{1, 16}, {2, 16}, {1, 18}, {2, 18}}, 1},
        {"count limited to the voice count", 2, {{0, 16}, {1, 16}, {5, 16}}, 2},
        {"voice index clamped to 31", 32, {{40, 16}, {31, 16}, {-3, 16}, {0, 16}}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LfoRig rig(c.voiceCount);
        rig.settings(CLfo::kWaveSine, 1.0f);
        ConstSource src(0.25f);
        rig.lfo.SetAdrModulation(CLfo::kInputRate, &src.record, 0, 18);
        for (const auto& s : c.steps)
            rig.voice(s.voice, s.state);
        // One block is enough, since the rate follows its modulation at once; the amount, in
        // contrast, is smoothed.
        rig.render(1);
        EXPECT_NEAR(rig.lfo.GetFrequence(), std::pow(4.0, 1.0 / c.expectedCount), 1e-4);
    }
}

TEST(CLfo, RateReturnsToTheBaseWhenModulationStops)
{
    LfoRig rig;
    rig.settings(CLfo::kWaveTriangle, 1.0f);
    ConstSource src(0.5f);
    rig.lfo.SetAdrModulation(CLfo::kInputRate, &src.record, 0, 18);
    rig.voice(0, CLfo::kVoiceSounding);
    rig.render(100);
    EXPECT_NEAR(rig.lfo.GetFrequence(), 16.0, 1e-3);

    // The source falls silent (the voice's matrix row was zeroed), the connection stays.
    src.set(0.0f);
    const auto x = rig.render(static_cast<std::size_t>(8.5 * kBlockRate));
    // The modulated rate must not overwrite the base: after 100 blocks at 16 Hz the setting of 1
    // Hz has to come back unchanged.
    EXPECT_NEAR(rig.lfo.GetFrequence(), 1.0, 1e-6);
    EXPECT_NEAR(frequencyOf(x), 1.0, 0.003);
}

TEST(CLfo, AmountModulationSmoothsWithEightMilliseconds)
{
    struct Case
    {
        const char* name;
        float sum;
        double target;
    };
    // The target is 10 to the power of three times the averaged sum: -1 gives 10^-3, and 0.5 gives
    // about 31.6.
    const Case cases[] = {
        {"-1 drives the amount to 0.001", -1.0f, 0.001},
        {"+0.5 drives it to 10^1.5", 0.5f, std::pow(10.0, 1.5)},
        {"0 keeps 1", 0.0f, 1.0},
    };
    // Eight milliseconds are 352.8 samples, so a block of 44 covers 1 - exp(-0.1247), about 0.117,
    // of the distance still to go.
    const double c = 1.0 - std::exp(-kN / (8.0 * kFs / 1000.0));
    for (const auto& cs : cases)
    {
        SCOPED_TRACE(cs.name);
        LfoRig rig;
        // 1 Hz square: high from 0.25 s to 0.75 s, and then its value is A.
        rig.settings(CLfo::kWaveSquare, 1.0f);
        ConstSource src(cs.sum);
        rig.lfo.SetAdrModulation(CLfo::kInputAmount, &src.record, 0, 18);
        rig.voice(0, CLfo::kVoiceSounding);
        std::vector<float> x;
        for (int k = 1; k <= 8; ++k)
        {
            rig.render(1);
            x.push_back(rig.lfo.GetAmplitude());
            // The amount starts at 1 and its distance to the target shrinks by the factor 1 - c
            // per block. For a target of 0.001 the first block gives 0.001 + 0.999 * 0.8827, about
            // 0.883.
            const double expected = cs.target + (1.0 - cs.target) * std::pow(1.0 - c, k);
            EXPECT_NEAR(x.back(), expected, 1e-4 * std::max(1.0, expected)) << "block " << k;
        }
        // With the eight blocks above this ends near 0.307 s, inside the high half of the square,
        // and after some 38 time constants the amount has settled. The last output is therefore
        // the amount itself.
        const auto later = rig.render(300);
        EXPECT_NEAR(later.back(), cs.target, 1e-4 * cs.target);
    }
}

TEST(CLfo, ExtremeModulationAndSettingsStayFiniteAndBounded)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float rateSource, amountSource, freeRate;
        long sync;
        float tempo, ratio;
    };
    const Case cases[] = {
        {"huge rate sum", 1e6f, 0.0f, 2.0f, 0, 120.0f, 1.0f},
        {"huge negative rate sum", -1e6f, 0.0f, 2.0f, 0, 120.0f, 1.0f},
        {"infinite sources", inf, inf, 2.0f, 0, 120.0f, 1.0f},
        {"NaN sources", nan, nan, 2.0f, 0, 120.0f, 1.0f},
        {"huge amount sum", 0.0f, 1e9f, 2.0f, 0, 120.0f, 1.0f},
        {"fastest rate, full rate modulation", 1.0f, 1.0f, 50.0f, 0, 120.0f, 1.0f},
        {"absurd free rate", 1.0f, 0.0f, 3e38f, 0, 120.0f, 1.0f},
        {"absurd tempo", 0.0f, 0.0f, 1.0f, 1, 3e38f, 8.0f},
        {"zero rate", 0.0f, 0.0f, 0.0f, 0, 120.0f, 1.0f},
        {"negative rate", 0.0f, 0.0f, -5.0f, 0, 120.0f, 1.0f},
        {"sync ratio 0", 0.0f, 0.0f, 1.0f, 1, 120.0f, 0.0f},
        {"NaN rate", 0.0f, 0.0f, nan, 0, 120.0f, 1.0f},
    };
    const long waves[] = {CLfo::kWaveSine,     CLfo::kWaveSquare, CLfo::kWaveSawUp,     CLfo::kWaveSawDown,
                          CLfo::kWaveTriangle, CLfo::kWaveNoise,  CLfo::kWaveSampleHold};
    for (const auto& c : cases)
    {
        for (long wave : waves)
        {
            SCOPED_TRACE(std::string(c.name) + ", waveform " + std::to_string(wave));
            LfoRig rig;
            rig.lfo.GetAdrOutput(CLfo::kOutputTrigger);   // the ramp core runs for every waveform
            rig.settings(wave, c.freeRate, c.sync, c.tempo, c.ratio);
            ConstSource rate(c.rateSource), amount(c.amountSource);
            rig.lfo.SetAdrModulation(CLfo::kInputRate, &rate.record, 0, 18);
            rig.lfo.SetAdrModulation(CLfo::kInputAmount, &amount.record, 0, 19);
            rig.voice(0, CLfo::kVoiceSounding);
            // About 0.6 s, or 75 time constants of the amount, so a large amount has time to climb
            // to its limit.
            const auto x = rig.render(600);
            const bool unipolar = wave == CLfo::kWaveSquare || wave == CLfo::kWaveNoise ||
                                  wave == CLfo::kWaveSampleHold;
            for (std::size_t i = 0; i < x.size(); ++i)
            {
                ASSERT_TRUE(std::isfinite(x[i])) << "block " << i;
                // The largest amount is 10^3, reached at a sum of 1. Sums of 1e9 or infinity must
                // be held there; the small margin covers rounding.
                ASSERT_LE(std::fabs(x[i]), 1000.0f * 1.0001f) << "block " << i;
                if (unipolar)
                {
                    ASSERT_GE(x[i], 0.0f) << "block " << i;
                }
            }
            // Whatever happened, the LFO recovers once the sources are sane again.
            rate.set(0.0f);
            amount.set(0.0f);
            rig.settings(wave, 2.0f);
            // From 1000 the excess of 999 fades over about 62 time constants, far below what a
            // float near 1 can show.
            rig.render(500);   // the amount settles back to 1
            const auto after = rig.render(1000);
            EXPECT_NEAR(rig.lfo.GetFrequence(), 2.0, 1e-6);
            EXPECT_LE(maxOf(after), 1.0f + 1e-3f);
            EXPECT_GE(minOf(after), unipolar ? 0.0f : -1.0f - 1e-3f);
        }
    }
}

TEST(CLfo, SwitchingSawtoothToTriangleKeepsTheRampAndDoublesTheSlope)
{
    LfoRig rig;
    rig.settings(CLfo::kWaveSawDown, 2.0f);
    // At 2 Hz a block lowers the sawtooth by about 0.004, so 100 blocks from 0 bring it to about
    // -0.4. That is well away from -1, and neither shape jumps or turns during the steps compared
    // here.
    const auto saw = rig.render(100);
    const double sawStep = saw[99] - saw[98];
    EXPECT_NEAR(sawStep, -2.0 * 2.0 * kH, 1e-6);   // falls 2 per period

    rig.settings(CLfo::kWaveTriangle, 2.0f);
    const auto tri = rig.render(3);
    // The triangle falls on from where the sawtooth was, twice as steeply (half a period to
    // cover the same span).
    EXPECT_NEAR(tri[0] - saw[99], -4.0 * 2.0 * kH, 1e-6);
    // The first step shows that the ramp position was kept across the switch; this one shows that
    // the new slope lasts.
    EXPECT_NEAR(tri[1] - tri[0], -4.0 * 2.0 * kH, 1e-6);
}

TEST(CLfo, IdleOutputIsClearedOnceAndThePhaseWaits)
{
    LfoRig rig;
    rig.settings(CLfo::kWaveSine, 2.0f);
    rig.render(10);
    const float tenth = rig.out->samples[0];
    rig.render(1);
    EXPECT_EQ(rig.out->samples[-1], tenth);   // the history holds the previous block's value
    rig.lfo.LibereAdrOutput(CLfo::kOutputLfo);
    EXPECT_EQ(rig.lfo.OnOff(), 0);
    // The first idle call does the clearing, and it covers the history as well as the current
    // value, so a reader that looks back finds no old sample.
    rig.lfo.GestionLfo();
    EXPECT_EQ(rig.out->samples[0], 0.0f);
    EXPECT_EQ(rig.out->samples[-1], 0.0f);
    for (int i = 0; i < 50; ++i)
        rig.lfo.GestionLfo();

    rig.lfo.GetAdrOutput(CLfo::kOutputLfo);
    const float next = rig.render(1)[0];
    // Eleven blocks were rendered before the release, so this is step 12, about 0.15. Had the
    // phase run on through the 51 idle calls, it would be step 63.
    EXPECT_NEAR(next, std::sin(2.0 * M_PI * 2.0 * kH * 12), 1e-4);
}

TEST(CLfo, TriggerGateAndCycleFlagFollowTheRamp)
{
    LfoRig rig;
    rig.settings(CLfo::kWaveSine, 2.0f);
    BufferAudio* trig = rig.lfo.GetAdrOutput(CLfo::kOutputTrigger);
    ASSERT_EQ(trig->kind, BufferAudio::kGates);
    rig.render(static_cast<std::size_t>(kBlockRate));   // past the shorter first fall (r starts at 0)
    // The flag stays set until it is read, so this call discards what the warm-up second left
    // behind. Otherwise the first block measured could report an earlier cycle start.
    rig.lfo.GetEtat();
    const std::size_t blocks = static_cast<std::size_t>(4.0 * kBlockRate);
    // last starts at 1 so that a gate already high in the first block is not taken for a rising
    // edge.
    long gateHigh = 0, edges = 0, cycles = 0, last = 1;
    for (std::size_t i = 0; i < blocks; ++i)
    {
        rig.lfo.GestionLfo();
        const long gate = static_cast<long>(trig->gates()[0].gate);
        gateHigh += gate;
        edges += (gate == 1 && last == 0);
        last = gate;
        // Read once per block, right after the step; as reading clears the flag, a cycle start is
        // counted a single time.
        cycles += rig.lfo.GetEtat();
    }
    EXPECT_NEAR(static_cast<double>(gateHigh) / blocks, 0.5, 0.01);
    EXPECT_NEAR(edges, 8, 1);
    // The sine's table wraps and the ramp's fall ends both mark cycle starts, a quarter
    // period apart.
    EXPECT_NEAR(cycles, 16, 1);
    EXPECT_EQ(rig.lfo.GetEtat(), 0);   // cleared by reading
}

TEST(CLfo, SlotsPerVoiceAndDetachByIdentifier)
{
    LfoRig rig;
    rig.settings(CLfo::kWaveSine, 1.0f);
    rig.voice(0, CLfo::kVoiceSounding);
    std::vector<std::unique_ptr<ConstSource>> sources;
    // Seven sources of 0.1 go to the same voice and input, which has six slots. The call returns 0
    // for the seventh too, so the return value does not tell whether it was connected; only the
    // rate does, at 256^0.6 or about 27.9 Hz.
    for (int i = 0; i < 7; ++i)
    {
        sources.push_back(std::make_unique<ConstSource>(0.1f));
        EXPECT_EQ(rig.lfo.SetAdrModulation(CLfo::kInputRate, &sources.back()->record, 0, 20 + i), 0);
    }
    ConstSource amount(0.2f);
    rig.lfo.SetAdrModulation(CLfo::kInputAmount, &amount.record, 0, 20);
    rig.render(1);
    EXPECT_NEAR(rig.lfo.GetFrequence(), std::pow(256.0, 0.6), 1e-3);   // the seventh was dropped

    // Detaching identifier 20 from the rate leaves the amount input with the same key alone.
    rig.lfo.LibereAdrModulation(CLfo::kInputRate, 0, 20);
    rig.render(300);
    EXPECT_NEAR(rig.lfo.GetFrequence(), std::pow(256.0, 0.5), 1e-3);
    EXPECT_NEAR(rig.lfo.GetAmplitude(), std::pow(10.0, 0.6), 1e-3);

    // The freed slot takes the next connection; a bad voice or kind is ignored.
    rig.lfo.SetAdrModulation(CLfo::kInputRate, &sources[6]->record, 0, 26);
    // Connections refuse a voice out of range, whereas voice states clamp it. Taken as voice 31,
    // this one would add another 0.1 and raise the rate to 256^0.7, about 48.5 Hz.
    rig.lfo.SetAdrModulation(CLfo::kInputRate, &sources[6]->record, 32, 26);
    rig.lfo.SetAdrModulation(CLfo::kInputRate, &sources[6]->record, -1, 26);
    rig.lfo.SetAdrModulation(99, &sources[6]->record, 1, 26);
    rig.lfo.SetAdrModulation(CLfo::kInputRate, nullptr, 1, 26);
    rig.render(1);
    EXPECT_NEAR(rig.lfo.GetFrequence(), std::pow(256.0, 0.6), 1e-3);
}

TEST(CLfo, DefaultsWithoutCodeFiveAndTheSharedSineTable)
{
    CLfo lfo;
    ParamLfo rec;
    rec.blockLength = 3;   // ignored without code 5
    ASSERT_EQ(lfo.Init(&rec, 0, kFs), 0);
    BufferAudio* out = lfo.GetAdrOutput(CLfo::kOutputLfo);
    EXPECT_EQ(out->length, 44);
    EXPECT_EQ(out->history, 12);
    EXPECT_EQ(out->constant, 1);
    // The record names no table, so the LFO must come with one of its own.
    ASSERT_NE(lfo.GetAdrTableSinus(), nullptr);
    EXPECT_EQ(lfo.GetTailleTableSinus(), 8192);
    rec.waveform = CLfo::kWaveSine;
    rec.freeRate = 5.0f;
    lfo.Parametrage(&rec, CLfo::kCodeSettings);
    std::vector<float> x(2000);
    for (auto& v : x)
    {
        lfo.GestionLfo();
        v = out->samples[0];
    }
    // frequencyOf assumes blocks of 44 samples, which fits here because the default block length
    // is also 44.
    EXPECT_NEAR(frequencyOf(x), 5.0, 0.015);
    lfo.Fin();
}

// The random and sample-and-hold shapes draw their values in time, not in blocks (a block is a
// shorter time at a higher rate): over five seconds both draw the same values, in the same order,
// at 48 and 96 kHz as at 44.1 kHz, and the sample-and-hold starts each within a 44.1 kHz block of
// its time there.
TEST(CLfo, RandomShapesDrawTheSameValuesAtEveryRate)
{
    struct Change
    {
        double seconds;
        float value;
    };
    const auto run = [](long wave, float rate) {
        ParamLfo rec;
        std::vector<float> sine(kT + 1, 0.0f);
        rec.blockLength = kN;
        rec.historyLength = kG;
        rec.voiceCount = 32;
        rec.sineTableSize = kT;
        rec.sineTable = sine.data();
        CLfo lfo;
        EXPECT_EQ(lfo.Init(&rec, CLfo::kCodeVoiceCount, kFs), 0);
        // Init ran at 44.1 kHz, so the other rates arrive as a later change, before the settings
        // are sent. The draw times must follow that change.
        lfo.ChgtFreq(rate);
        BufferAudio* out = lfo.GetAdrOutput(CLfo::kOutputLfo);
        rec.waveform = wave;
        rec.freeRate = 7.0f;
        lfo.Parametrage(&rec, CLfo::kCodeSettings);
        std::vector<Change> changes;
        const long blocks = std::lround(5.0 * rate / kN);
        for (long b = 0; b < blocks; ++b)
        {
            lfo.GestionLfo();
            // Only changes are kept, each with the start time of its block. At 96 kHz a 44.1 kHz
            // block lasts about 2.18 blocks, so the noise repeats a value over several of them;
            // dropping the repeats lets both runs be compared draw by draw.
            if (changes.empty() || out->samples[0] != changes.back().value)
                changes.push_back({double(b) * kN / rate, out->samples[0]});
        }
        lfo.Fin();
        return changes;
    };
    for (long wave : {CLfo::kWaveSampleHold, CLfo::kWaveNoise})
    {
        const auto at44 = run(wave, 44100.0f);
        // At 7 Hz sample and hold makes about 35 draws in five seconds. The lower bound keeps the
        // comparison below from passing on a nearly empty list.
        ASSERT_GT(at44.size(), 30u);
        for (float rate : {48000.0f, 96000.0f})
        {
            SCOPED_TRACE(std::string(wave == CLfo::kWaveNoise ? "random" : "sample and hold") + " at "
                         + std::to_string(rate));
            const auto other = run(wave, rate);
            ASSERT_GE(other.size(), at44.size() - 1);
            // Stopping at 4.9 s leaves out the very end, where one run may have one draw fewer
            // than the other.
            for (std::size_t i = 0; i < at44.size() && at44[i].seconds < 4.9; ++i)
            {
                ASSERT_EQ(other[i].value, at44[i].value) << "value " << i;
                if (wave == CLfo::kWaveSampleHold)
                    EXPECT_NEAR(other[i].seconds, at44[i].seconds, kH) << "hold " << i;
            }
        }
    }
}
