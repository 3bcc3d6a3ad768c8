#include "CDelai.h"

#include "Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr long kBlock = 44;

struct Stereo
{
    std::vector<float> left, right;
};

class DelayTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(delay.Init(44100.0f, kBlock), 0); }

    void SetChannel(long code, float timeMs, float feedback, int64_t sync = 0, float tempo = 120.0f, float ratio = 1.0f)
    {
        ParamDelaiSte p;
        p.timeMs = timeMs;
        p.feedback = feedback;
        p.sync = sync;
        p.tempo = tempo;
        p.ratio = ratio;
        delay.Parametrage(&p, code);
    }

    void SetWet(float wet)
    {
        ParamDelaiSte p;
        p.wet = wet;
        delay.Parametrage(&p, CDelai::kCodeWet);
    }

    // Runs the input through in engine-sized blocks, in place like the engine does.
    Stereo Run(const std::vector<float>& inL, const std::vector<float>& inR)
    {
        Stereo out{inL, inR};
        for (size_t i = 0; i < out.left.size(); i += kBlock)
        {
            const long n = static_cast<long>(std::min<size_t>(kBlock, out.left.size() - i));
            delay.TraitementStereo(&out.left[i], &out.right[i], &out.left[i], &out.right[i], n);
        }
        return out;
    }

    Stereo RunSilence(size_t samples) { return Run(std::vector<float>(samples), std::vector<float>(samples)); }

    // Lets the smoothing and any crossfade finish on silence.
    void Settle()
    {
        RunSilence(200 * kBlock);
        ASSERT_FALSE(delay.CrossfadeEnCours());
    }

    CDelai delay;
};

// Positions and levels of the local peaks of |x| above `floor`, in time order.
std::vector<std::pair<size_t, float>> Echoes(const std::vector<float>& x, float floor)
{
    std::vector<std::pair<size_t, float>> peaks;
    for (size_t i = 1; i + 1 < x.size(); ++i)
    {
        const float a = std::fabs(x[i]);
        if (a > floor && a >= std::fabs(x[i - 1]) && a > std::fabs(x[i + 1]))
            peaks.emplace_back(i, x[i]);
    }
    return peaks;
}
} // namespace

// An impulse comes back at the set time, and every echo is the previous one times the
// feedback. The channels are independent: the right impulse never shows on the left.
TEST_F(DelayTest, ImpulseEchoesAtTheSetTimeWithFeedbackRatio)
{
    struct Case
    {
        const char* name;
        float leftMs, leftFb, rightMs, rightFb;
    };
    const Case cases[] = {
        {"100 ms at 0.5, 37 ms at 0.8", 100.0f, 0.5f, 37.0f, 0.8f},
        {"250 ms at 0.3, 500 ms at 0.9", 250.0f, 0.3f, 500.0f, 0.9f},
        {"negative feedback alternates sign", 60.0f, -0.6f, 60.0f, 0.6f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(delay.Init(44100.0f, kBlock), 0);
        SetWet(1.0f);
        SetChannel(CDelai::kCodeLeft, c.leftMs, c.leftFb);
        SetChannel(CDelai::kCodeRight, c.rightMs, c.rightFb);
        Settle();

        const size_t length = 44100 * 2;
        std::vector<float> inL(length), inR(length);
        inL[0] = 1.0f;
        inR[100] = 1.0f;  // right impulse later, to tell the channels apart
        const Stereo out = Run(inL, inR);

        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE(ch == 0 ? "left" : "right");
            const float ms = ch == 0 ? c.leftMs : c.rightMs;
            const float fb = ch == 0 ? c.leftFb : c.rightFb;
            const size_t start = ch == 0 ? 0 : 100;
            const auto peaks = Echoes(ch == 0 ? out.left : out.right, 1e-4f);
            ASSERT_GE(peaks.size(), 3u);
            const double period = ms * 44.1;
            for (size_t e = 0; e < 3; ++e)
            {
                // Each pass through the line is the set time, within one sample.
                EXPECT_NEAR(static_cast<double>(peaks[e].first - start), period * (e + 1), 1.0 * (e + 1) + 1e-9);
                EXPECT_NEAR(peaks[e].second, std::pow(fb, static_cast<float>(e)), 1e-5f);
            }
            // Nothing but echoes of this channel's own impulse.
            for (const auto& p : peaks)
            {
                const double n = (p.first - start) / period;
                EXPECT_NEAR(n, std::round(n), 0.01) << "sample " << p.first;
            }
        }
    }
}

TEST_F(DelayTest, FeedbackIsCappedBelowOne)
{
    struct Case
    {
        const char* name;
        float requested, used;
    };
    const Case cases[] = {
        {"1.0 is used as 0.99", 1.0f, 0.99f},
        {"5 is used as 0.99", 5.0f, 0.99f},
        {"-3 is used as -0.99", -3.0f, -0.99f},
        {"0.99 stays", 0.99f, 0.99f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(delay.Init(44100.0f, kBlock), 0);
        SetWet(1.0f);
        SetChannel(CDelai::kCodeLeft, 10.0f, c.requested);
        SetChannel(CDelai::kCodeRight, 10.0f, 0.0f);
        EXPECT_FLOAT_EQ(delay.GetFeedbackCibleGauche(), c.used);
        Settle();
        std::vector<float> in(44100);
        in[0] = 1.0f;
        const Stereo out = Run(in, std::vector<float>(in.size()));
        const auto peaks = Echoes(out.left, 1e-4f);
        ASSERT_GE(peaks.size(), 50u);
        // Measured over 50 round trips: 0.99^50 = 0.605, 1.0^50 would be 1.
        EXPECT_NEAR(peaks[50].second / peaks[0].second, std::pow(c.used, 50.0f), 1e-3f);
    }
}

TEST_F(DelayTest, TempoSyncedAndClampedTimes)
{
    struct Case
    {
        const char* name;
        float timeMs;
        int64_t sync;
        float tempo, ratio, expectedMs;
    };
    const Case cases[] = {
        {"120 BPM ratio 2", 10.0f, 1, 120.0f, 2.0f, 1000.0f},
        {"120 BPM ratio -2", 10.0f, 1, 120.0f, -2.0f, 250.0f},
        {"120 BPM ratio 8", 10.0f, 1, 120.0f, 8.0f, 4000.0f},
        {"60 BPM ratio 8 is limited", 10.0f, 1, 60.0f, 8.0f, 5000.0f},
        {"tempo 0 keeps the free time", 321.0f, 1, 0.0f, 2.0f, 321.0f},
        {"sync off keeps the free time", 321.0f, 0, 120.0f, 2.0f, 321.0f},
        {"free time above 5 s is limited", 7000.0f, 0, 120.0f, 1.0f, 5000.0f},
        {"negative free time becomes 0", -40.0f, 0, 120.0f, 1.0f, 0.0f},
        {"negative tempo becomes 0", 10.0f, 1, -120.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetChannel(CDelai::kCodeRight, c.timeMs, 0.2f, c.sync, c.tempo, c.ratio);
        EXPECT_FLOAT_EQ(delay.GetTempsCibleDroit(), c.expectedMs);
    }

    // And measured: 250 ms at 120 BPM, ratio -2, is where the echo comes back.
    ASSERT_EQ(delay.Init(44100.0f, kBlock), 0);
    SetWet(1.0f);
    SetChannel(CDelai::kCodeLeft, 999.0f, 0.0f, 1, 120.0f, -2.0f);
    Settle();
    std::vector<float> in(44100);
    in[0] = 1.0f;
    const auto peaks = Echoes(Run(in, std::vector<float>(in.size())).left, 1e-3f);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_NEAR(static_cast<double>(peaks[0].first), 250.0 * 44.1, 1.0);
}

// The longest time holds at every rate the delay is sized for, as the host sets it after the
// engine started at 44.1 kHz.
TEST_F(DelayTest, FiveSecondsAtEveryRate)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f})
    {
        SCOPED_TRACE(rate);
        ASSERT_EQ(delay.Init(44100.0f, kBlock), 0);
        ASSERT_EQ(delay.SizeForRate(rate), 0);
        SetWet(1.0f);
        SetChannel(CDelai::kCodeLeft, 5000.0f, 0.0f);
        SetChannel(CDelai::kCodeRight, 5000.0f, 0.0f);
        Settle();
        const size_t length = static_cast<size_t>(rate * 5.0f) + 1000;
        std::vector<float> in(length);
        in[0] = 1.0f;
        const auto peaks = Echoes(Run(in, in).left, 1e-3f);
        ASSERT_EQ(peaks.size(), 1u);
        EXPECT_NEAR(static_cast<double>(peaks[0].first), rate * 5.0, 1.0);
    }
}

// A time change crossfades from the old tap to the new one over a few blocks; a jump would
// show as a step in a sine delayed by half a period more. The second case first moves the
// feedback alone: that move starts a crossfade of two identical taps which its settling
// must not leave half done, or the later time change would resume near its end and jump.
TEST_F(DelayTest, TimeChangeIsCrossfaded)
{
    for (bool feedbackMoveFirst : {false, true})
    {
        SCOPED_TRACE(feedbackMoveFirst ? "after a feedback move" : "from rest");
        ASSERT_EQ(delay.Init(44100.0f, kBlock), 0);
        SetWet(1.0f);
        SetChannel(CDelai::kCodeLeft, 100.0f, 0.0f);
        SetChannel(CDelai::kCodeRight, 100.0f, 0.0f);
        Settle();
        if (feedbackMoveFirst)
        {
            SetChannel(CDelai::kCodeLeft, 100.0f, 0.01f);
            SetChannel(CDelai::kCodeRight, 100.0f, 0.01f);
            RunSilence(10 * kBlock);
            SetChannel(CDelai::kCodeLeft, 100.0f, 0.0f);
            SetChannel(CDelai::kCodeRight, 100.0f, 0.0f);
            Settle();
        }

        const double f = 441.0;  // period 100 samples
        const size_t length = 44100;
        std::vector<float> in(length);
        for (size_t i = 0; i < length; ++i)
            in[i] = static_cast<float>(std::sin(2.0 * M_PI * f * i / 44100.0));

        const size_t before = 200 * kBlock;  // the 100 ms tap is long full of sine
        std::vector<float> first(in.begin(), in.begin() + before);
        Run(first, first);

        // 50 samples more: the new tap is in antiphase with the old one.
        const float newMs = 100.0f + 50.0f / 44.1f;
        SetChannel(CDelai::kCodeLeft, newMs, 0.0f);
        SetChannel(CDelai::kCodeRight, newMs, 0.0f);
        int blocks = 0;
        float maxStep = 0.0f;
        size_t pos = before;
        float last = in[before - 1 - 4410];
        while (delay.CrossfadeEnCours() || blocks == 0)
        {
            std::vector<float> l(in.begin() + pos, in.begin() + pos + kBlock), r = l;
            delay.TraitementStereo(l.data(), r.data(), l.data(), r.data(), kBlock);
            for (float v : l)
            {
                maxStep = std::max(maxStep, std::fabs(v - last));
                last = v;
            }
            pos += kBlock;
            ASSERT_LT(++blocks, 100);
        }
        // 3 ms time constant: x passes 0.99 after about 13.8 ms, i.e. in the 14th block.
        EXPECT_GE(blocks, 12);
        EXPECT_LE(blocks, 16);
        EXPECT_FLOAT_EQ(delay.GetTempsGauche(), newMs);
        // The sine's own largest step is 2 pi f / fs = 0.063; a jump to antiphase would be ~2.
        EXPECT_LT(maxStep, 0.08f);

        // Afterwards the output is the input delayed by the new time.
        std::vector<float> l(in.begin() + pos, in.begin() + pos + 10 * kBlock), r = l;
        const Stereo after = Run(l, r);
        const long lag = static_cast<long>(newMs * 44.1f) + 1;
        double err = 0.0;
        for (size_t i = 0; i < after.left.size(); ++i)
            err = std::max(err, static_cast<double>(std::fabs(after.left[i] - in[pos + i - lag])));
        EXPECT_LT(err, 1e-5);
    }
}

TEST_F(DelayTest, WetZeroPassesInputAndRestartEmptiesLines)
{
    SetWet(1.0f);
    SetChannel(CDelai::kCodeLeft, 30.0f, 0.9f);
    SetChannel(CDelai::kCodeRight, 45.0f, 0.9f);
    Settle();
    std::vector<float> noise(44100);
    uint32_t seed = 12345;
    for (auto& v : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    Run(noise, noise);

    delay.ReStart();
    const Stereo silent = RunSilence(44100);
    EXPECT_EQ(kleo::test::peak(silent.left), 0.0);
    EXPECT_EQ(kleo::test::peak(silent.right), 0.0);

    Run(noise, noise);
    SetWet(0.0f);
    Settle();
    const Stereo dry = Run(noise, noise);
    for (size_t i = 0; i < noise.size(); ++i)
    {
        ASSERT_EQ(dry.left[i], noise[i]) << i;
        ASSERT_EQ(dry.right[i], noise[i]) << i;
    }
}
