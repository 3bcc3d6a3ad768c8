/*
 * Checks a sine LFO against values worked out from its settings, namely frequency by zero
 * crossings, the waveform sample by sample, and an output that is a power of four. A rig owns the
 * table, the LFO and one reused parameter record; Init has to run before the rate is sent, and the
 * value is read after the call that advances the phase. Bad depths and extreme rates must leave
 * the output finite and bounded, and a bulk advance must match the same number of single calls.
 */
#include "CLfoSin.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float kFs = 44100.0f;
constexpr int kT = 8192;

struct SinRig
{
    // Declared before the LFO, so the table is still alive when the destructor runs Fin and
    // destroys the LFO; the record holds only a raw pointer into it.
    std::vector<float> sine;
    CLfoSin lfo;
    ParamLfoSin rec;

    SinRig(long perCall, float rate)
    {
        // The extra entry repeats the first, so a read that reaches index kT finds the value of
        // index 0. The size has to be final before data() is taken below.
        sine.resize(kT + 1);
        for (int i = 0; i < kT; ++i)
            sine[i] = static_cast<float>(std::sin(2.0 * M_PI * i / kT));
        sine[kT] = sine[0];
        rec.sampleRate = kFs;
        rec.samplesPerCall = perCall;
        rec.sineTableSize = kT;
        rec.sineTable = sine.data();
        EXPECT_EQ(lfo.Init(&rec, 0), 0);
        setRate(rate);
    }
    ~SinRig() { lfo.Fin(); }
    void setRate(float rate)
    {
        rec.rate = rate;
        lfo.Parametrage(&rec, CLfoSin::kCodeRate);
    }
    std::vector<float> run(std::size_t calls)
    {
        std::vector<float> x(calls);
        for (auto& v : x)
        {
            lfo.GestionLfo();
            v = lfo.GetValeur();
        }
        return x;
    }
};
} // namespace

TEST(CLfoSin, RateAndWaveformPerSampleAndPerBlock)
{
    struct Case
    {
        const char* name;
        long perCall;
        float rate;
    };
    const Case cases[] = {
        {"per sample, 3 Hz", 1, 3.0f},
        {"per sample, chorus rate 0.7 Hz", 1, 0.7f},
        {"per block, 2 Hz", 44, 2.0f},
        {"per block, 40 Hz", 44, 40.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SinRig rig(c.perCall, c.rate);
        // For 44 samples per call this is about 1002.27 calls a second, so the 40 Hz case has only
        // some 25 values per cycle.
        const double callRate = kFs / c.perCall;
        const auto x = rig.run(static_cast<std::size_t>(6.5 / c.rate * callRate));
        EXPECT_NEAR(kleo::test::zeroCrossingFrequency(x, callRate), c.rate, 1e-3 * c.rate);
        // Call n holds sin(2 pi rate n step): the phase starts at 0 and advances before reading.
        double worst = 0.0;
        // At 0.7 Hz the run is 409500 calls long, but only the first 20000 are compared point by
        // point; the zero crossings cover the whole run.
        for (std::size_t n = 0; n < std::min<std::size_t>(x.size(), 20000); ++n)
            worst = std::max(worst, std::fabs(x[n] - std::sin(2.0 * M_PI * c.rate * (n + 1) / callRate)));
        EXPECT_LT(worst, 1e-3);
    }
}

TEST(CLfoSin, RateIsRaisedToItsFloorAndOtherCodesAreIgnored)
{
    SinRig rig(1, 5.0f);
    rig.setRate(-3.0f);
    EXPECT_FLOAT_EQ(rig.lfo.GetFrequence(), CLfoSin::kMinRate);
    rig.setRate(0.0f);
    EXPECT_FLOAT_EQ(rig.lfo.GetFrequence(), CLfoSin::kMinRate);
    // The new rate sits in the record, but code 25 is not the rate code, so the floor must still
    // be in force afterwards.
    rig.rec.rate = 9.0f;
    rig.lfo.Parametrage(&rig.rec, 25);
    EXPECT_FLOAT_EQ(rig.lfo.GetFrequence(), CLfoSin::kMinRate);
    // At the floor the value barely moves over a second.
    const auto x = rig.run(44100);
    EXPECT_LT(std::fabs(x.back()), 1e-3f);
}

TEST(CLfoSin, ExponentialMultiplierIsFourToTheDepthTimesValue)
{
    SinRig rig(1, 50.0f);
    const float depths[] = {0.0f, 0.25f, 0.5f, 0.9f, 1.0f};
    // Both start outside the range 0.25 to 4, so the first value at depth 1 replaces them.
    float lo = 10.0f, hi = 0.0f;
    for (int n = 0; n < 2000; ++n)   // two and a quarter cycles: every phase is visited
    {
        rig.lfo.GestionLfo();
        const float v = rig.lfo.GetValeur();
        for (float d : depths)
        {
            // At depth 0.5 a sine value of 1 gives 2 and a value of -1 gives 0.5; depth 0 gives 1
            // whatever the phase.
            const double expected = std::pow(4.0, d * v);
            const float got = rig.lfo.SortieLfoPuissance(d);
            ASSERT_NEAR(got, expected, 2e-4 * expected) << "depth " << d << " value " << v;
            if (d == 1.0f)
            {
                lo = std::min(lo, got);
                hi = std::max(hi, got);
            }
        }
    }
    EXPECT_NEAR(lo, 0.25f, 1e-4f);
    EXPECT_NEAR(hi, 4.0f, 1e-3f);
}

TEST(CLfoSin, OutOfRangeDepthIsHeldAtTheTableEnds)
{
    SinRig rig(1, 50.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float depths[] = {3.0f, -3.0f, 1e30f, -1e30f, nan};
    // One cycle at 50 Hz is 882 calls, so both signs of the sine meet both signs of depth. Depth 3
    // at a value of 1 would ask for 64 and must stop at 4.
    for (int n = 0; n < 900; ++n)
    {
        rig.lfo.GestionLfo();
        for (float d : depths)
        {
            const float got = rig.lfo.SortieLfoPuissance(d);
            ASSERT_TRUE(std::isfinite(got));
            ASSERT_GE(got, 0.25f - 1e-6f);
            ASSERT_LE(got, 4.0f + 1e-3f);
        }
    }
    // After 900 calls the sine is 18 steps past a zero crossing, at about 0.13, so a result of 1
    // means that NaN acts as depth 0.
    EXPECT_FLOAT_EQ(rig.lfo.SortieLfoPuissance(nan), 1.0f);
}

TEST(CLfoSin, AnyFiniteRateWrapsWithoutLoopingAndSampleRateChangeRescales)
{
    // This rate steps about 2e25 cycles per call. Taking off one period at a time would not even
    // change a float of that size, so such a wrap would never end.
    SinRig fast(1, 1e30f);
    for (float v : fast.run(1000))
        ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f);

    SinRig rig(1, 2.0f);
    // The rate is not sent again, so the change itself must recompute the step. The old step at
    // 22050 calls a second would measure 1 Hz instead of 2.
    rig.lfo.ChgtFreq(22050.0f);
    const auto x = rig.run(22050 * 4);
    EXPECT_NEAR(kleo::test::zeroCrossingFrequency(x, 22050.0), 2.0, 2e-3);
    rig.lfo.ChgtFreq(0.0f);   // refused: the step stays finite
    for (float v : rig.run(100))
        ASSERT_TRUE(std::isfinite(v));
}

TEST(CLfoSin, WithoutATableUsesTheSharedSine)
{
    CLfoSin lfo;
    ParamLfoSin rec;
    rec.sampleRate = kFs;
    rec.samplesPerCall = 1;
    ASSERT_EQ(lfo.Init(&rec, 0), 0);
    rec.rate = 4.0f;
    lfo.Parametrage(&rec, CLfoSin::kCodeRate);
    std::vector<float> x(44100);
    for (auto& v : x)
    {
        lfo.GestionLfo();
        v = lfo.GetValeur();
    }
    EXPECT_NEAR(kleo::test::zeroCrossingFrequency(x, kFs), 4.0, 4e-3);
    EXPECT_NEAR(kleo::test::peak(x), 1.0, 1e-4);
    lfo.Fin();
}

// Advance(n) leaves the LFO exactly where n calls would have, wrap-arounds and a fast rate
// included: the chorus passes silence with it and must meet the next sound on the same sweep.
TEST(CLfoSin, AdvanceLandsWhereTheCallsWould)
{
    const struct
    {
        float rate;
        long calls;
    } cases[] = {{0.8f, 1}, {0.8f, 44}, {0.8f, 441000}, {17.0f, 100003}, {0.0f, 500}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.calls);
        SinRig stepped(1, c.rate), advanced(1, c.rate);
        stepped.run(123);
        advanced.run(123);
        stepped.run(static_cast<std::size_t>(c.calls));
        advanced.lfo.Advance(c.calls);
        // Exact equality, so Advance must also round as the single calls do. The five further
        // values check the stored phase, not just the last value read.
        EXPECT_EQ(advanced.lfo.GetValeur(), stepped.lfo.GetValeur());
        EXPECT_EQ(advanced.run(5), stepped.run(5));
    }
}
