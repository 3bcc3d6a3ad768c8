#include "CGestionFifo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
void SetMode(CGestionFifo& line, long mode)
{
    ParamGestionFifo p;
    p.mode = mode;
    line.Parametrage(&p, CGestionFifo::kCodeMode);
}

// Writes the ramp first, first + 1, ... (exact in float up to 2^24).
void WriteRamp(CGestionFifo& line, long count, float first = 1.0f)
{
    for (long i = 0; i < count; ++i)
        line.EntreeFifo(first + static_cast<float>(i));
}
} // namespace

// A ramp makes every read-out's expected value a closed form: the sample k back is
// newest - k, a linear blend is newest - D, and the (negated) quadratic B-spline of a
// straight line is the line itself taken D + 0.5 samples back.
TEST(CGestionFifo, ReadOutsOfARamp)
{
    // 1000 Hz: one sample per millisecond, so delays in ms are delays in samples.
    struct Case
    {
        const char* name;
        long mode;
        float delayMs;
        float expectedBack;  // how far behind the newest sample the result lies
        float sign;
    };
    const Case cases[] = {
        {"truncated, 0 ms is the sample just written", CGestionFifo::kTruncated, 0.0f, 0.0f, 1.0f},
        {"truncated drops the fraction", CGestionFifo::kTruncated, 7.9f, 7.0f, 1.0f},
        {"linear, half a sample is the mean of the newest two", CGestionFifo::kLinear, 0.5f, 0.5f, 1.0f},
        {"linear blends between neighbours", CGestionFifo::kLinear, 12.25f, 12.25f, 1.0f},
        {"mode 3 reads linear", CGestionFifo::kLinearToo, 3.75f, 3.75f, 1.0f},
        {"unknown mode reads linear", 17, 3.75f, 3.75f, 1.0f},
        {"spline is inverted and half a sample later", CGestionFifo::kSpline, 10.0f, 10.5f, -1.0f},
        {"spline with a fraction", CGestionFifo::kSpline, 10.3f, 10.8f, -1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CGestionFifo line;
        ASSERT_EQ(line.Init(1000.0f, 50.0f), 0);
        SetMode(line, c.mode);
        WriteRamp(line, 200);
        const float newest = 200.0f;
        EXPECT_NEAR(line.SortieFifo(c.delayMs), c.sign * (newest - c.expectedBack), 2e-3f);
    }
}

TEST(CGestionFifo, TruncatedMillisecondAt44100IsFortyFourSamples)
{
    CGestionFifo line;
    ASSERT_EQ(line.Init(44100.0f, 1000.0f), 0);
    SetMode(line, CGestionFifo::kTruncated);
    WriteRamp(line, 1000);
    EXPECT_FLOAT_EQ(line.SortieFifo(1.0f), 1000.0f - 44.0f);
    EXPECT_FLOAT_EQ(line.SortieFifo(0.0f), 1000.0f);
}

TEST(CGestionFifo, SplineOfAConstantIsMinusTheConstant)
{
    CGestionFifo line;
    ASSERT_EQ(line.Init(44100.0f, 100.0f), 0);
    for (int i = 0; i < 100 * 44; ++i)
        line.EntreeFifo(0.75f);
    for (float ms : {0.0f, 0.013f, 1.0f, 20.37f, 80.0f})
    {
        SCOPED_TRACE(ms);
        EXPECT_NEAR(line.SortieFifo(ms), -0.75f, 1e-6f);
    }
}

// The all-pass read-out is a first-order all-pass behind an integer delay: a sine keeps its
// level at any fraction, and a constant passes unchanged.
TEST(CGestionFifo, AllPassKeepsLevel)
{
    for (float fracMs : {0.0f, 0.25f, 0.5f, 0.9f})
    {
        SCOPED_TRACE(fracMs);
        const float fs = 1000.0f;
        CGestionFifo line;
        ASSERT_EQ(line.Init(fs, 100.0f), 0);
        SetMode(line, CGestionFifo::kAllPass);
        double inPower = 0.0, outPower = 0.0;
        const double w = 2.0 * M_PI * 37.0 / fs;
        for (int i = 0; i < 6000; ++i)
        {
            const float x = static_cast<float>(std::sin(w * i));
            line.EntreeFifo(x);
            const float y = line.SortieFifo(5.0f + fracMs);
            if (i >= 1000)
            {
                inPower += x * x;
                outPower += y * y;
            }
        }
        EXPECT_NEAR(std::sqrt(outPower / inPower), 1.0, 0.01);

        CGestionFifo dc;
        ASSERT_EQ(dc.Init(fs, 100.0f), 0);
        SetMode(dc, CGestionFifo::kAllPass);
        float y = 0.0f;
        for (int i = 0; i < 2000; ++i)
        {
            dc.EntreeFifo(0.3f);
            y = dc.SortieFifo(2.0f + fracMs);
        }
        if (fracMs > 0.0f)  // at f = 0 the pole sits on the unit circle and never settles
        {
            EXPECT_NEAR(y, 0.3f, 1e-4f);
        }
    }
}

TEST(CGestionFifo, ReInitClearsButKeepsWritePosition)
{
    CGestionFifo line;
    ASSERT_EQ(line.Init(1000.0f, 20.0f), 0);
    SetMode(line, CGestionFifo::kTruncated);
    WriteRamp(line, 57);
    line.ReInitFifo();
    for (float ms : {0.0f, 1.0f, 10.0f, 19.0f})
        EXPECT_EQ(line.SortieFifo(ms), 0.0f) << ms;
    line.EntreeFifo(5.0f);
    line.EntreeFifo(6.0f);
    EXPECT_EQ(line.SortieFifo(0.0f), 6.0f);
    EXPECT_EQ(line.SortieFifo(1.0f), 5.0f);
    EXPECT_EQ(line.SortieFifo(2.0f), 0.0f);
}

// The mirrored buffer must give the same answers after the write index has wrapped many
// times, for every read-out, right up to the longest tap.
TEST(CGestionFifo, ReadsStayCorrectAcrossWraps)
{
    CGestionFifo line;
    ASSERT_EQ(line.Init(1000.0f, 10.0f), 0);
    const long c = line.GetCapacite();
    const long written = 7 * c + 123;
    WriteRamp(line, written);
    const float newest = static_cast<float>(written);
    const float longest = line.GetDelaiMax();
    ASSERT_GE(longest, 10.0f);
    for (float ms : {0.0f, 3.0f, longest * 0.5f, longest - 1.0f, longest})
    {
        SCOPED_TRACE(ms);
        SetMode(line, CGestionFifo::kTruncated);
        EXPECT_FLOAT_EQ(line.SortieFifo(ms), newest - std::floor(ms));
        SetMode(line, CGestionFifo::kLinear);
        EXPECT_NEAR(line.SortieFifo(ms), newest - ms, 1e-2f);
        SetMode(line, CGestionFifo::kSpline);
        EXPECT_NEAR(line.SortieFifo(ms), -(newest - ms - 0.5f), 1e-2f);
    }
}

// Out-of-range taps are clamped instead of indexing outside the buffer.
TEST(CGestionFifo, TapsOutsideTheLineAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (long mode : {CGestionFifo::kLinear, CGestionFifo::kAllPass, CGestionFifo::kSpline, CGestionFifo::kTruncated})
    {
        SCOPED_TRACE(mode);
        CGestionFifo line;
        ASSERT_EQ(line.Init(1000.0f, 10.0f), 0);
        SetMode(line, mode);
        WriteRamp(line, 3 * line.GetCapacite());
        const float atZero = line.SortieFifo(0.0f);
        const float atMax = line.SortieFifo(line.GetDelaiMax());
        if (mode != CGestionFifo::kAllPass)  // stateful: only finiteness is comparable
        {
            EXPECT_EQ(line.SortieFifo(-5.0f), atZero);
            EXPECT_EQ(line.SortieFifo(nan), atZero);
            EXPECT_EQ(line.SortieFifo(1e9f), atMax);
            EXPECT_EQ(line.SortieFifo(inf), atMax);
        }
        else
        {
            EXPECT_TRUE(std::isfinite(line.SortieFifo(-5.0f)));
            EXPECT_TRUE(std::isfinite(line.SortieFifo(nan)));
            EXPECT_TRUE(std::isfinite(line.SortieFifo(1e9f)));
        }
    }
}

// Sized for the rate in use: a line made for 5 s keeps 5 s at every rate it is sized for, whether
// it was set up at that rate or sized for it later (as the host sets a rate); a line only told
// the rate keeps its size and clamps its taps to what it holds.
TEST(CGestionFifo, FiveSecondsFitAtTheRateTheLineIsSizedFor)
{
    struct Case
    {
        const char* name;
        float initRate;
        float runRate;
        bool sized;
    };
    const Case cases[] = {
        {"set up at 192 kHz", 192000.0f, 192000.0f, false},
        {"set up at 44.1 kHz, sized for 192 kHz", 44100.0f, 192000.0f, true},
        {"set up at 44.1 kHz, sized for 96 kHz", 44100.0f, 96000.0f, true},
        {"set up at 96 kHz, sized for 48 kHz", 96000.0f, 48000.0f, true},
        {"set up at 44.1 kHz, only told 96 kHz", 44100.0f, 96000.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CGestionFifo line;
        ASSERT_EQ(line.Init(c.initRate, 5000.0f), 0);
        if (c.sized)
            ASSERT_EQ(line.SizeForRate(c.runRate), 0);
        else
            line.ChgtFreq(c.runRate);
        SetMode(line, CGestionFifo::kTruncated);
        const long back = static_cast<long>(5000.0f * c.runRate * 0.001f);
        const bool fits = c.sized || c.initRate >= c.runRate;
        EXPECT_EQ(line.GetDelaiMax() >= 5000.0f, fits);
        // Room for 5 s, hardly more: the line costs what the rate needs.
        EXPECT_LE(line.GetCapacite(), std::max(back, static_cast<long>(5000.0f * c.initRate * 0.001f)) + 16);
        line.EntreeFifo(1.0f);
        for (long i = 0; i < back; ++i)
            line.EntreeFifo(0.0f);
        EXPECT_EQ(line.SortieFifo(5000.0f), fits ? 1.0f : 0.0f);
        EXPECT_EQ(line.SortieFifo(4999.9f), 0.0f);
    }
}

// After a change of size the line reads zeros until it is written, at every tap; sized again for
// the rate it holds, it keeps what it holds.
TEST(CGestionFifo, ANewSizeReadsZerosUntilWritten)
{
    for (long mode : {CGestionFifo::kTruncated, CGestionFifo::kLinear, CGestionFifo::kSpline})
    {
        SCOPED_TRACE(mode);
        CGestionFifo line;
        ASSERT_EQ(line.Init(44100.0f, 100.0f), 0);
        SetMode(line, mode);
        WriteRamp(line, 3 * line.GetCapacite());
        ASSERT_EQ(line.SizeForRate(44100.0f), 0);
        EXPECT_NE(line.SortieFifo(10.0f), 0.0f) << "same rate, same line";

        ASSERT_EQ(line.SizeForRate(96000.0f), 0);
        EXPECT_EQ(line.GetMode(), mode);
        for (float ms = 0.0f; ms <= 100.0f; ms += 0.37f)
            ASSERT_EQ(line.SortieFifo(ms), 0.0f) << ms;
        line.EntreeFifo(3.0f);
        SetMode(line, CGestionFifo::kTruncated);
        EXPECT_EQ(line.SortieFifo(0.0f), 3.0f);
        EXPECT_EQ(line.SortieFifo(1.0f), 0.0f);
    }
}

// ReInitFifo zeroes what was written since the last clear, wherever on the ring it lies: a
// stretch that wraps past the ring's end, a short one, one that filled the whole ring.
TEST(CGestionFifo, ReInitClearsEveryWrittenStretch)
{
    CGestionFifo line;
    ASSERT_EQ(line.Init(1000.0f, 40.0f), 0);
    SetMode(line, CGestionFifo::kTruncated);
    const long c = line.GetCapacite();
    const float longest = line.GetDelaiMax();
    // A line that held only silence reads zeros without looking at its buffer; one sample of sound
    // makes every tap read the buffer again, which must hold zeros behind it. Cleared again after.
    auto allZero = [&] {
        line.EntreeFifo(0.5f);
        bool zeros = line.SortieFifo(0.0f) == 0.5f;
        for (float ms = 1.0f; ms <= longest; ms += 1.0f)
            zeros = zeros && line.SortieFifo(ms) == 0.0f;
        line.ReInitFifo();
        return zeros;
    };
    struct Step
    {
        const char* name;
        long silence;  // zeros written first
        long samples;
    };
    const Step steps[] = {
        {"most of the ring", 0, c - 5},
        {"a stretch across the ring's end", 0, 12},
        {"one sample", 0, 1},
        {"the whole ring and more", 0, 3 * c + 7},
        {"nothing", 0, 0},
        {"silence only", 2 * c + 3, 0},
        {"silence, then sound across the ring's end", c - 4, 9},
        {"silence for laps, then sound for more than a lap", 5 * c + 1, c + 2},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        for (long i = 0; i < step.silence; ++i)
            line.EntreeFifo(0.0f);
        WriteRamp(line, step.samples);
        line.ReInitFifo();
        EXPECT_TRUE(allZero());
    }
}

TEST(CGestionFifo, RefusedAllocationIsReportedAndHarmless)
{
    CGestionFifo line;
    EXPECT_EQ(line.Init(44100.0f, 1e12f), 1);
    line.EntreeFifo(1.0f);
    EXPECT_EQ(line.SortieFifo(0.0f), 0.0f);
    line.ReInitFifo();
    // Still usable after a proper Init.
    EXPECT_EQ(line.Init(44100.0f, 10.0f), 0);
    line.EntreeFifo(1.0f);
    SetMode(line, CGestionFifo::kTruncated);
    EXPECT_EQ(line.SortieFifo(0.0f), 1.0f);
}

TEST(CGestionFifo, NonFiniteAndDenormalInputIsNotStored)
{
    CGestionFifo line;
    ASSERT_EQ(line.Init(1000.0f, 10.0f), 0);
    SetMode(line, CGestionFifo::kTruncated);
    line.EntreeFifo(std::numeric_limits<float>::quiet_NaN());
    line.EntreeFifo(std::numeric_limits<float>::infinity());
    line.EntreeFifo(1e-39f);
    line.EntreeFifo(0.5f);
    EXPECT_EQ(line.SortieFifo(3.0f), 0.0f);
    EXPECT_EQ(line.SortieFifo(2.0f), 0.0f);
    EXPECT_EQ(line.SortieFifo(1.0f), 0.0f);
    EXPECT_EQ(line.SortieFifo(0.0f), 0.5f);
}
