#include "CChorus.h"

#include "Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float kFs = 44100.0f;
constexpr long kBlock = 44;

// Noise low-passed to about 2 kHz (two one-pole passes). The taps' spline read-out is itself
// a gentle low-pass (two equal weights at a whole-sample delay), so white noise would lose
// level and correlation in the read-out rather than show where the taps are.
std::vector<float> Noise(size_t n, uint32_t seed)
{
    std::vector<float> x(n);
    const float a = std::exp(-2.0f * static_cast<float>(M_PI) * 2000.0f / kFs);
    float y1 = 0.0f, y2 = 0.0f;
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        const float w = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        y1 = w + a * (y1 - w);
        y2 = y1 + a * (y2 - y1);
        v = y2;
    }
    return x;
}

struct Settings
{
    int64_t type = 0;
    float rate = 0.5f;
    float depth = 0.0f;
    float stereoRate = 0.02f;
    float spread = 0.0f;
    float base = 20.0f;
    float dryWet = 1.0f;
};

class ChorusTest : public ::testing::Test
{
protected:
    void Start(const Settings& s)
    {
        ParamChorus p;
        p.sampleRate = kFs;
        p.blockLength = kBlock;
        ASSERT_EQ(chorus.Init(&p), 0);
        Set(s);
    }

    void Set(const Settings& s)
    {
        ParamChorus p;
        p.type = s.type;
        p.rate = s.rate;
        p.depth = s.depth;
        p.stereoRate = s.stereoRate;
        p.spread = s.spread;
        p.baseDelayMs = s.base;
        p.dryWet = s.dryWet;
        chorus.Parametrage(&p, CChorus::kCodeSettings);
    }

    // Runs a mono input (same on both channels) through in place, in engine blocks.
    void Run(const std::vector<float>& in, std::vector<float>& left, std::vector<float>& right)
    {
        left = in;
        right = in;
        for (size_t i = 0; i < in.size(); i += kBlock)
        {
            const long n = static_cast<long>(std::min<size_t>(kBlock, in.size() - i));
            chorus.Traitement(&left[i], &right[i], &left[i], &right[i], n);
        }
    }

    CChorus chorus;
};

struct Lag
{
    double samples;      // refined by a parabola through the extreme and its neighbours
    double correlation;  // normalised, signed
};

// Cross-correlation of y against x over [from, from + length), searched over lags
// minLag..maxLag; returns the lag with the largest |correlation|.
Lag StrongestLag(const std::vector<float>& x, const std::vector<float>& y, size_t from, size_t length, long minLag,
                 long maxLag)
{
    std::vector<double> c(maxLag - minLag + 1);
    double ey = 0.0;
    for (size_t i = from; i < from + length; ++i)
        ey += double(y[i]) * y[i];
    for (long lag = minLag; lag <= maxLag; ++lag)
    {
        double s = 0.0, ex = 0.0;
        for (size_t i = from; i < from + length; ++i)
        {
            s += double(y[i]) * x[i - lag];
            ex += double(x[i - lag]) * x[i - lag];
        }
        c[lag - minLag] = s / std::sqrt(ex * ey + 1e-30);
    }
    size_t best = 0;
    for (size_t k = 1; k < c.size(); ++k)
        if (std::fabs(c[k]) > std::fabs(c[best]))
            best = k;
    double delta = 0.0;
    if (best > 0 && best + 1 < c.size())
    {
        const double a = std::fabs(c[best - 1]), b = std::fabs(c[best]), d = std::fabs(c[best + 1]);
        const double den = a - 2 * b + d;
        if (den != 0.0)
            delta = 0.5 * (a - d) / den;
    }
    return {minLag + static_cast<double>(best) + delta, c[best]};
}
} // namespace

// Wet 0: the input passes unchanged once the 4 ms smoothing has settled.
TEST_F(ChorusTest, WetZeroIsTheDrySignal)
{
    Settings s;
    s.depth = 0.7f;
    s.rate = 3.0f;
    s.type = 2;
    s.spread = 0.25f;
    Start(s);
    // From the start values (wet 0.5) to wet 0.
    s.dryWet = 0.0f;
    Set(s);
    const auto in = Noise(44100, 7);
    std::vector<float> l, r;
    Run(in, l, r);
    for (size_t i = 8820; i < in.size(); ++i)  // after 200 ms = 50 time constants
    {
        ASSERT_EQ(l[i], in[i]) << i;
        ASSERT_EQ(r[i], in[i]) << i;
    }
    // ... and it is the smoothing that got it there: 4 ms after the change the wet share is
    // still e^-1 of the way.
    Start(s);
    s.dryWet = 1.0f;
    Set(s);
    std::vector<float> shortIn(176);
    Run(shortIn, l, r);
    EXPECT_NEAR(chorus.GetWet(), 1.0f - 0.5f * std::exp(-1.0f), 2e-3f);
}

// Wet 1 with depth 0 and no stereo spread: each tap sits at the base delay and returns the
// mono sum inverted, half a sample later (spline read-out). The taps add unscaled, so the
// level grows with the chorus type.
TEST_F(ChorusTest, TapsAtBaseDelayAreInvertedAndCountByType)
{
    struct Case
    {
        const char* name;
        int64_t type;
        double gain;
    };
    const Case cases[] = {{"type 0: one tap", 0, 1.0}, {"type 1: two taps", 1, 2.0}, {"type 2: three taps", 2, 3.0}};
    const auto in = Noise(22050, 11);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Settings s;
        s.type = c.type;
        s.base = 20.0f;
        Start(s);
        std::vector<float> l, r;
        Run(in, l, r);
        for (const auto* out : {&l, &r})
        {
            const Lag lag = StrongestLag(in, *out, 8192, 4096, 800, 950);
            EXPECT_NEAR(lag.samples, 20.0 * 44.1 + 0.5, 0.1);
            EXPECT_LT(lag.correlation, -0.98);
            EXPECT_NEAR(kleo::test::rms(*out, 8192, 12288) / kleo::test::rms(in, 8192 - 882, 12288 - 882), c.gain,
                        0.05 * c.gain);
        }
        EXPECT_EQ(chorus.GetNbrTaps(), c.type + 1);
    }
}

// Depth d swings each tap between base / 4^d and base x 4^d, following the sine LFO (which
// starts at phase 0): at the LFO's peak the tap is at 4^d x base, at its trough at
// base / 4^d. Measured at 0.25 Hz so the tap moves little within the analysis window.
TEST_F(ChorusTest, DepthModulatesTheTapDelay)
{
    struct Case
    {
        const char* name;
        float depth;
        double at;        // seconds
        double expectMs;  // tap delay there
    };
    const Case cases[] = {
        {"peak at depth 0.5", 0.5f, 1.0, 40.0},
        {"zero crossing", 0.5f, 2.0, 20.0},
        {"trough at depth 0.5", 0.5f, 3.0, 10.0},
        {"between: 20 x 4^(0.5 sin(pi/4))", 0.5f, 0.5, 20.0 * std::pow(4.0, 0.5 * std::sqrt(0.5))},
        {"depth above 1 is used as 1", 3.0f, 1.0, 80.0},
        {"depth 0.25 at the trough", 0.25f, 3.0, 20.0 / std::sqrt(2.0)},
    };
    const auto in = Noise(static_cast<size_t>(3.2 * kFs), 23);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Settings s;
        s.depth = c.depth;
        s.rate = 0.25f;
        Start(s);
        std::vector<float> l, r;
        Run(in, l, r);
        const size_t centre = static_cast<size_t>(c.at * kFs);
        const size_t window = 256;
        const Lag lag = StrongestLag(in, l, centre - window / 2, window, 300, 3700);
        EXPECT_NEAR(lag.samples / 44.1, c.expectMs, 0.3);
        EXPECT_LT(lag.correlation, -0.9);
    }
}

// The second tap follows LFO 2 at 0.707 x the rate: at its peak (t = 0.25 / (0.707 rate))
// the two taps lie at 40 ms and at 20 x 4^(0.5 sin(2 pi rate t)) ms.
TEST_F(ChorusTest, SecondTapFollowsTheSlowerLfo)
{
    Settings s;
    s.type = 1;
    s.depth = 0.5f;
    s.rate = 0.25f;
    Start(s);
    const auto in = Noise(static_cast<size_t>(1.6 * kFs), 31);
    std::vector<float> l, r;
    Run(in, l, r);
    const double t = 0.25 / (0.707106 * 0.25);
    const double tap1 = 20.0 * std::pow(4.0, 0.5 * std::sin(2.0 * M_PI * 0.25 * t));
    ASSERT_GT(std::fabs(tap1 - 40.0), 3.0);  // the two taps are told apart
    const size_t centre = static_cast<size_t>(t * kFs);
    const size_t window = 256;
    for (double expected : {40.0, tap1})
    {
        SCOPED_TRACE(expected);
        const Lag lag = StrongestLag(in, l, centre - window / 2, window, static_cast<long>((expected - 1.5) * 44.1),
                                     static_cast<long>((expected + 1.5) * 44.1));
        EXPECT_NEAR(lag.samples / 44.1, expected, 0.3);
        EXPECT_LT(lag.correlation, -0.5);
    }
}

// The stereo LFO (value v) moves the channels' offsets in opposite directions over 0..2r ms,
// with r = 50 x 0.25 x spread: left r + v r, right r - v r. At the LFO's peak (t = 1 s at
// 0.25 Hz) the left tap is 2r later and the right one at the base delay; at its trough the
// other way round.
TEST_F(ChorusTest, StereoOffsetsMoveOppositeInTheChannels)
{
    Settings s;
    s.stereoRate = 0.25f;
    s.spread = 1.0f;  // r = 12.5 ms
    Start(s);
    const auto in = Noise(static_cast<size_t>(3.2 * kFs), 41);
    std::vector<float> l, r;
    Run(in, l, r);
    const double r12 = 12.5;
    for (double at : {0.1, 1.0, 2.0, 3.0})
    {
        SCOPED_TRACE(at);
        const double v = std::sin(2.0 * M_PI * 0.25 * at);
        const size_t centre = static_cast<size_t>(at * kFs);
        const Lag left = StrongestLag(in, l, centre - 256, 512, 800, 2100);
        const Lag right = StrongestLag(in, r, centre - 256, 512, 800, 2100);
        EXPECT_NEAR(left.samples / 44.1, 20.0 + r12 + v * r12, 0.5);
        EXPECT_NEAR(right.samples / 44.1, 20.0 + r12 - v * r12, 0.5);
    }
}

TEST_F(ChorusTest, RestartEmptiesTheLines)
{
    Settings s;
    Start(s);
    std::vector<float> l, r;
    Run(Noise(4410, 5), l, r);
    chorus.ReStart();
    Run(std::vector<float>(4410), l, r);
    EXPECT_EQ(kleo::test::peak(l), 0.0);
    EXPECT_EQ(kleo::test::peak(r), 0.0);
}

// After a rate change the base delay is still the same number of milliseconds.
TEST_F(ChorusTest, RateChangeKeepsDelaysInMilliseconds)
{
    Settings s;
    Start(s);
    chorus.ChgtFreq(96000.0f);
    Set(s);
    const auto in = Noise(32768, 3);
    std::vector<float> l, r;
    Run(in, l, r);
    const Lag lag = StrongestLag(in, l, 20000, 4096, 1800, 2050);
    EXPECT_NEAR(lag.samples, 20.0 * 96.0 + 0.5, 0.1);
    EXPECT_LT(lag.correlation, -0.98);
}

// Straight after Init (no settings yet): base 5 ms, depth 0.5, spread 0.1 (r = 5 ms) and all
// four LFOs at 0.015 Hz. Two seconds in, both LFOs read v = sin(2 pi 0.015 x 2), so the
// left tap is at 5 x 4^(0.5 v) + 5 + 5v ms and the right one at 5 x 4^(0.5 v) + 5 - 5v ms.
TEST_F(ChorusTest, StartValues)
{
    ParamChorus p;
    p.sampleRate = kFs;
    p.blockLength = kBlock;
    ASSERT_EQ(chorus.Init(&p), 0);
    EXPECT_EQ(chorus.GetNbrTaps(), 1);
    const auto in = Noise(static_cast<size_t>(2.1 * kFs), 17);
    std::vector<float> l, r;
    Run(in, l, r);
    const double v = std::sin(2.0 * M_PI * 0.015 * 2.0);
    const double tap = 5.0 * std::pow(4.0, 0.5 * v);
    const size_t centre = static_cast<size_t>(2.0 * kFs);
    const Lag left = StrongestLag(in, l, centre - 256, 512, 200, 1500);
    const Lag right = StrongestLag(in, r, centre - 256, 512, 200, 1500);
    EXPECT_NEAR(left.samples / 44.1, tap + 5.0 + 5.0 * v, 0.2);
    EXPECT_NEAR(right.samples / 44.1, tap + 5.0 - 5.0 * v, 0.2);
}
