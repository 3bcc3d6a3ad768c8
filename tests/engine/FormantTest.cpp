#include "CFormantFilter.h"
#include "Formant2DInterpolator.h"
#include "Formant2DPoint.h"

#include "Spectrum.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace
{
constexpr double kFs = 44100.0;
constexpr long kBlock = 44;
constexpr int kA = 0, kE = 1, kI = 2, kO = 3, kU = 4, kListener = 5;

using Process = std::function<void(float*, float*, long)>;

void RunSilence(const Process& process, int blocks)
{
    float l[kBlock], r[kBlock];
    for (int b = 0; b < blocks; ++b)
    {
        std::fill(l, l + kBlock, 0.0f);
        std::fill(r, r + kBlock, 0.0f);
        process(l, r, kBlock);
    }
}

// Runs both buffers through in place, in engine blocks (the last one may be shorter).
void RunBuffers(const Process& process, std::vector<float>& l, std::vector<float>& r)
{
    for (size_t i = 0; i < l.size(); i += kBlock)
        process(&l[i], &r[i], static_cast<long>(std::min<size_t>(kBlock, l.size() - i)));
}

// Steady-state gain of the left channel for a sine at hz: 2048 samples to settle, 2048
// measured, in engine blocks.
double SineGain(const Process& process, double hz)
{
    const size_t settle = 2048, measure = 2048;
    std::vector<float> in(settle + measure), l, r;
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(0.1 * std::sin(2.0 * M_PI * hz * i / kFs));
    l = in;
    r = in;
    RunBuffers(process, l, r);
    return kleo::test::rms(l, settle, settle + measure) / kleo::test::rms(in, settle, settle + measure);
}

// Frequency of largest gain in [lo, hi]: a coarse pass, then a fine pass around the best.
double PeakFrequency(const Process& process, double lo, double hi, double* peakGain = nullptr)
{
    double best = lo, bestGain = -1.0;
    const double coarse = 5.0;
    for (double f = lo; f <= hi; f += coarse)
    {
        const double g = SineGain(process, f);
        if (g > bestGain)
            bestGain = g, best = f;
    }
    const double centre = best;
    for (double f = centre - coarse; f <= centre + coarse; f += 0.25)
    {
        const double g = SineGain(process, f);
        if (g > bestGain)
            bestGain = g, best = f;
    }
    if (peakGain != nullptr)
        *peakGain = bestGain;
    return best;
}

// Frequency between lo and hi where the gain crosses `level` (gain(lo) and gain(hi) on either
// side), by bisection.
double Crossing(const Process& process, double lo, double hi, double level)
{
    const bool risingAtLo = SineGain(process, lo) < level;
    for (int i = 0; i < 18; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        const bool below = SineGain(process, mid) < level;
        if (below == risingAtLo)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

class FormantTest : public ::testing::Test
{
protected:
    Process Pad()
    {
        return [this](float* l, float* r, long n) { pad.DoStereoProcess(l, r, n); };
    }

    // Filter on, fully wet, a moderate resonance; weights, coefficients and mix settled.
    void Settle(float q = 0.8f, float dryWet = 1.0f)
    {
        pad.SetEtat(1);
        pad.SetQ(q);
        pad.SetDryWet(dryWet);
        RunSilence(Pad(), 1500);
    }

    Formant2DInterpolator pad;
};
} // namespace

// The weights of the vowels for a listener on vowel A and at the centre, and the first band
// that follows from them, found by a sine sweep of the filter's response: near 738 Hz with
// the listener on A (not A's own 800 Hz), near 344 Hz at the centre.
TEST_F(FormantTest, ListenerWeightsAndFirstBandBySweep)
{
    struct Case
    {
        const char* name;
        float x, y;
        float weights[5];
        double firstBandHz;
    };
    const Case cases[] = {
        {"listener on A", 0.5f, 0.1f, {0.878f, 0.061f, 0.0f, 0.0f, 0.061f}, 737.6},
        {"listener at the centre", 0.5f, 0.5f, {0.007f, 0.131f, 0.366f, 0.366f, 0.131f}, 344.3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        pad.SetPointCoordonates(kListener, c.x, c.y);
        Settle();
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(pad.GetPoids(i), c.weights[i], 1.5e-3f) << "vowel " << i;
        if (c.weights[kI] == 0.0f)
        {
            EXPECT_LT(pad.GetPoids(kI), 1e-6f);
            EXPECT_LT(pad.GetPoids(kO), 1e-6f);
        }
        double gain = 0.0;
        const double peak = PeakFrequency(Pad(), c.firstBandHz - 150.0, c.firstBandHz + 150.0, &gain);
        EXPECT_NEAR(peak, c.firstBandHz, 3.0);
        // The first band's gain is 5 at its centre; the other bands add little there.
        EXPECT_NEAR(gain, 5.0, 0.3);
    }
}

TEST_F(FormantTest, DryWetExtremes)
{
    pad.SetPointCoordonates(kListener, 0.5f, 0.1f);
    // Dry/wet 0: the input comes out unchanged once the mix has settled.
    Settle(0.8f, 0.0f);
    std::vector<float> in(4096);
    uint32_t seed = 99;
    for (auto& v : in)
    {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    std::vector<float> l = in, r = in;
    RunBuffers(Pad(), l, r);
    for (size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_EQ(l[i], in[i]) << i;
        ASSERT_EQ(r[i], in[i]) << i;
    }

    // Dry/wet 1: only the bands. Far below the first band nearly nothing is left of the
    // input (the dry path would pass it at gain 1); on the first band the gain is 5.
    Settle(0.8f, 1.0f);
    EXPECT_LT(SineGain(Pad(), 60.0), 0.05);
    EXPECT_NEAR(SineGain(Pad(), 737.6), 5.0, 0.3);
}

TEST(FormantFilter, ResonanceSetsBandwidth)
{
    struct Case
    {
        float q, expectedB;
    };
    const Case cases[] = {{1.0f, 0.05f}, {0.0f, 5.05f}, {0.5f, 2.55f}, {2.0f, 0.05f}, {-1.0f, 5.05f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.q);
        CFormantFilter f;
        f.SetQ(c.q);
        for (int k = 0; k < CFormantFilter::kBands; ++k)
            EXPECT_FLOAT_EQ(f.GetBandwidth(k), c.expectedB);
    }
}

// One band alone (the others parked four octaves above it): its peak gain is 5 x 0.6^k,
// and its -3 dB points lie 0.1 x B octaves apart.
TEST(FormantFilter, BandGainsAndMeasuredBandwidth)
{
    struct Case
    {
        int band;
        float q;
        double octaves;  // 0.1 x B, B = (1 - q) x 5 + 0.05
    };
    const Case cases[] = {{0, 0.5f, 0.255}, {0, 0.8f, 0.105}, {1, 0.8f, 0.0}, {2, 0.8f, 0.0}, {3, 0.8f, 0.0}, {4, 0.8f, 0.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "band " << c.band << ", q " << c.q);
        CFormantFilter f;
        f.SetQ(c.q);
        f.SetDryWet(1.0f);
        for (int k = 0; k < CFormantFilter::kBands; ++k)
        {
            f.SetBandFrequency(k, k == c.band ? 1000.0f : 16000.0f + 1000.0f * k);
            f.DoComputeFilterCoefs(k);
        }
        const Process process = [&f](float* l, float* r, long n) { f.DoStereoProcess(l, r, n); };
        RunSilence(process, 1500);
        const double peakGain = SineGain(process, 1000.0);
        const double expectedGain = 5.0 * std::pow(0.6, c.band);
        EXPECT_NEAR(peakGain, expectedGain, 0.03 * expectedGain);
        if (c.octaves > 0.0)
        {
            const double level = peakGain / std::sqrt(2.0);
            const double lo = Crossing(process, 700.0, 1000.0, level);
            const double hi = Crossing(process, 1000.0, 1400.0, level);
            EXPECT_NEAR(std::log2(hi / lo), c.octaves, 0.04 * c.octaves);
            EXPECT_NEAR(std::sqrt(lo * hi), 1000.0, 10.0);
        }
    }
}

// The LFO turns the listener around the centre at a constant distance, counter-clockwise,
// by rate x 0.02 radians per block.
TEST_F(FormantTest, LfoTurnsTheListenerAtConstantRadius)
{
    pad.SetPointCoordonates(kListener, 0.8f, 0.5f);
    pad.SetLfoRate(1.0f);
    pad.SetLfoState(1.0f);
    pad.SetEtat(1);
    float radius = 0.0f;
    ASSERT_TRUE(pad.GetFormantPointRadius(&radius));
    EXPECT_NEAR(radius, 0.3f, 1e-6f);
    float x, y;
    pad.GetPointCoordonates(kListener, &x, &y);
    RunSilence(Pad(), 50);
    EXPECT_TRUE(pad.GetPointCoordonates(kListener, &x, &y));
    EXPECT_FALSE(pad.GetPointCoordonates(kListener, &x, &y));  // nothing moved since
    EXPECT_NEAR(std::hypot(x - 0.5f, y - 0.5f), 0.3, 1e-4);
    EXPECT_NEAR(std::atan2(y - 0.5f, x - 0.5f), 50 * 0.02, 0.03);
    pad.GetFormantPointRadius(&radius);
    EXPECT_NEAR(radius, 0.3f, 1e-4f);

    // Off by the threshold: 0.5 is off, the listener stays where it is.
    pad.SetLfoState(0.5f);
    RunSilence(Pad(), 20);
    float x2, y2;
    pad.GetPointCoordonates(kListener, &x2, &y2);
    EXPECT_NEAR(x2, x, 1e-5f);
    EXPECT_NEAR(y2, y, 1e-5f);
}

TEST_F(FormantTest, LfoAtTheCentreStaysAtTheCentre)
{
    pad.SetLfoRate(1.0f);
    pad.SetLfoState(1.0f);
    pad.SetEtat(1);
    RunSilence(Pad(), 100);
    float x, y, r;
    pad.GetPointCoordonates(kListener, &x, &y);
    pad.GetFormantPointRadius(&r);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.5f);
    EXPECT_EQ(r, 0.0f);
}

// A listener more than 0.5 from the centre is clamped to the pad's edge when the rotation
// carries it past one, and its radius, recomputed from the clamped point, shrinks for good.
TEST_F(FormantTest, LfoPastAnEdgeShrinksTheRadius)
{
    pad.SetPointCoordonates(kListener, 0.95f, 0.95f);
    pad.SetLfoRate(1.0f);
    pad.SetLfoState(1.0f);
    pad.SetEtat(1);
    float start;
    pad.GetFormantPointRadius(&start);
    ASSERT_NEAR(start, std::hypot(0.45f, 0.45f), 1e-6f);
    float previous = start;
    const int revolution = static_cast<int>(2.0 * M_PI / 0.02) + 1;
    for (int b = 0; b < revolution; ++b)
    {
        RunSilence(Pad(), 1);
        float r, x, y;
        pad.GetFormantPointRadius(&r);
        pad.GetPointCoordonates(kListener, &x, &y);
        ASSERT_LE(r, previous + 1e-5f) << "block " << b;
        ASSERT_GE(x, 0.0f);
        ASSERT_LE(x, 1.0f);
        ASSERT_GE(y, 0.0f);
        ASSERT_LE(y, 1.0f);
        previous = r;
    }
    EXPECT_LE(previous, 0.5f + 1e-4f);
}

// Filter off: the audio passes untouched and the LFO does not move the listener.
TEST_F(FormantTest, OffPassesAudioAndLeavesTheListener)
{
    pad.SetPointCoordonates(kListener, 0.8f, 0.5f);
    pad.SetLfoRate(1.0f);
    pad.SetLfoState(1.0f);
    pad.SetDryWet(1.0f);
    pad.SetEtat(0);
    std::vector<float> in(4400);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(std::sin(0.1 * i));
    std::vector<float> l = in, r = in;
    RunBuffers(Pad(), l, r);
    EXPECT_EQ(l, in);
    EXPECT_EQ(r, in);
    float x, y;
    pad.GetPointCoordonates(kListener, &x, &y);
    EXPECT_EQ(x, 0.8f);
    EXPECT_EQ(y, 0.5f);
}

// Per-voice modulation moves the listener by the sum of the sources over the sounding
// voices; the listener point itself stays where the pad put it.
TEST_F(FormantTest, VoiceModulationMovesTheListener)
{
    struct Source
    {
        long kind, voice;
        float value;
    };
    struct Case
    {
        const char* name;
        float x, y;
        std::vector<Source> sources;
        long voiceCount, sounding;
        float expectedA;  // weight of vowel A
    };
    const Case cases[] = {
        {"X +0.4 over 2 voices lands on A", 0.3f, 0.1f, {{1, 0, 0.4f}}, 32, 2, 0.878f},
        {"two X sources summed", 0.3f, 0.1f, {{1, 0, 0.1f}, {1, 3, 0.1f}}, 32, 1, 0.878f},
        {"Y -0.3 on one voice lands on A", 0.5f, 0.4f, {{2, 7, -0.3f}}, 32, 1, 0.878f},
        {"no sounding voice: no modulation", 0.3f, 0.1f, {{1, 0, 0.4f}}, 32, 0, 0.5f},
        {"source above the voice count is not read", 0.3f, 0.1f, {{1, 5, 0.4f}}, 4, 2, 0.5f},
        // (0.5, 0) is 0.1 from A and farther from E and U than A's own place: A gets more.
        {"modulated position is clamped to the pad", 0.5f, 0.3f, {{2, 0, -5.0f}}, 32, 1, 0.969f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Formant2DInterpolator p;
        std::vector<std::vector<float>> storage;
        std::vector<BufferAudio> buffers(c.sources.size());
        for (size_t i = 0; i < c.sources.size(); ++i)
        {
            storage.emplace_back(9 + 44, 0.0f);
            storage.back()[9] = c.sources[i].value;
            buffers[i].samples = storage.back().data() + 9;
            buffers[i].constant = 1;
            ASSERT_EQ(p.SetAdrModulation(c.sources[i].kind, &buffers[i], c.sources[i].voice, 100 + long(i)), 0);
        }
        p.SetPointCoordonates(kListener, c.x, c.y);
        p.SetNbrVoies(c.voiceCount, c.sounding);
        p.SetEtat(1);
        RunSilence([&p](float* l, float* r, long n) { p.DoStereoProcess(l, r, n); }, 30);
        EXPECT_NEAR(p.GetPoids(kA), c.expectedA, 0.01f);
        float x, y;
        p.GetPointCoordonates(kListener, &x, &y);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
    }
}

TEST(FormantInterpolator, ModulationSlots)
{
    Formant2DInterpolator p;
    std::vector<float> v(53, 0.0f);
    BufferAudio b;
    b.samples = v.data() + 9;
    for (long i = 0; i < Formant2DInterpolator::kSlots; ++i)
        ASSERT_EQ(p.SetAdrModulation(Formant2DInterpolator::kKindX, &b, 3, i), 0);
    EXPECT_EQ(p.SetAdrModulation(Formant2DInterpolator::kKindX, &b, 3, 99), 1);  // voice full
    EXPECT_EQ(p.SetAdrModulation(Formant2DInterpolator::kKindY, &b, 3, 99), 0);  // other kind
    EXPECT_EQ(p.SetAdrModulation(Formant2DInterpolator::kKindX, &b, 4, 99), 0);  // other voice
    EXPECT_EQ(p.SetAdrModulation(3, &b, 3, 99), 1);
    EXPECT_EQ(p.SetAdrModulation(Formant2DInterpolator::kKindX, &b, -1, 99), 1);
    EXPECT_EQ(p.SetAdrModulation(Formant2DInterpolator::kKindX, &b, 32, 99), 1);
    p.LibereAdrModulation(Formant2DInterpolator::kKindX, 3, 7);
    EXPECT_EQ(p.SetAdrModulation(Formant2DInterpolator::kKindX, &b, 3, 99), 0);  // slot 7 freed
    EXPECT_EQ(p.SetAdrModulation(Formant2DInterpolator::kKindX, &b, 3, 100), 1);
    p.LibereAdrModulation(Formant2DInterpolator::kKindX, 40, 7);  // out of range: nothing
}

TEST(FormantInterpolator, PointSettersClampAndIndex)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        long index;
        float x, y;
        long readIndex;
        float expectedX, expectedY;
    };
    const Case cases[] = {
        {"vowel inside the pad", kE, 0.25f, 0.75f, kE, 0.25f, 0.75f},
        {"clamped to the pad", kO, -0.5f, 1.5f, kO, 0.0f, 1.0f},
        {"NaN lands on 0", kU, nan, 0.3f, kU, 0.0f, 0.3f},
        {"any index above 4 is the listener", 9, 0.2f, 0.9f, kListener, 0.2f, 0.9f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Formant2DInterpolator p;
        p.SetPointCoordonates(c.index, c.x, c.y);
        float x = -1.0f, y = -1.0f;
        EXPECT_TRUE(p.GetPointCoordonates(c.readIndex, &x, &y));
        EXPECT_EQ(x, c.expectedX);
        EXPECT_EQ(y, c.expectedY);
    }

    Formant2DInterpolator p;
    float x = -1.0f, y = -1.0f;
    p.SetPointCoordonates(-1, 0.9f, 0.9f);
    p.SetPointX(-3, 0.9f);
    p.SetPointY(-3, 0.9f);
    EXPECT_FALSE(p.GetPointCoordonates(-1, &x, &y));
    EXPECT_EQ(x, -1.0f);
    const float defaults[6][2] = {{0.5f, 0.1f}, {0.7f, 0.3f}, {0.6f, 0.7f}, {0.4f, 0.7f}, {0.3f, 0.3f}, {0.5f, 0.5f}};
    for (int i = 0; i < 6; ++i)
    {
        p.GetPointCoordonates(i, &x, &y);
        EXPECT_EQ(x, defaults[i][0]) << i;
        EXPECT_EQ(y, defaults[i][1]) << i;
    }
    // Setting one coordinate keeps the other, and the listener's radius follows.
    p.SetPointX(kListener, 0.9f);
    float r;
    p.GetFormantPointRadius(&r);
    EXPECT_NEAR(r, 0.4f, 1e-6f);
    p.SetPointY(kListener, 0.2f);
    p.GetFormantPointRadius(&r);
    EXPECT_NEAR(r, 0.5f, 1e-6f);
    // Setting the same place again is no change.
    EXPECT_TRUE(p.GetPointCoordonates(kListener, &x, &y));
    p.SetPointCoordonates(kListener, 0.9f, 0.2f);
    EXPECT_FALSE(p.GetPointCoordonates(kListener, &x, &y));
}

TEST(FormantPoint, Templates)
{
    struct Case
    {
        long vowel, variant;
        float expected[5];
    };
    const Case cases[] = {
        {0, 0, {800, 1150, 2900, 3900, 4950}}, {1, 0, {376, 1200, 2100, 2900, 4000}},
        {2, 0, {270, 2140, 2950, 3900, 4950}}, {3, 0, {450, 800, 2830, 3800, 4950}},
        {4, 0, {200, 1500, 2100, 3500, 4950}}, {4, 1, {150, 1500, 2100, 3500, 4950}},
        {0, 1, {800, 1150, 2900, 3900, 4950}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vowel << "/" << c.variant);
        Formant2DPoint p;
        p.SetFormantTemplate(c.vowel, c.variant);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(p.GetFormant(k), c.expected[k]);
        // Unknown vowels and variants leave the point as it was.
        p.SetFormantTemplate(5, 0);
        p.SetFormantTemplate(-1, 0);
        p.SetFormantTemplate(c.vowel, 2);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(p.GetFormant(k), c.expected[k]);
    }
}

// The editor's thread polls the listener while the audio thread turns it: every polled
// pair must be a position the listener really had (on its circle), never an x from one
// block and a y from another.
TEST(FormantInterpolator, EditorPollsWhileAudioMovesTheListener)
{
    Formant2DInterpolator p;
    p.SetPointCoordonates(kListener, 0.8f, 0.5f);
    p.SetLfoRate(50.0f);  // a whole radian per block: a torn pair would be far off the circle
    p.SetLfoState(1.0f);
    p.SetEtat(1);
    std::atomic<bool> done{false};
    std::atomic<int> offCircle{0};
    std::atomic<long> polls{0};
    std::thread editor([&] {
        float x, y, r;
        while (!done.load())
        {
            p.GetPointCoordonates(kListener, &x, &y);
            p.GetFormantPointRadius(&r);
            if (std::fabs(std::hypot(x - 0.5f, y - 0.5f) - 0.3f) > 1e-3f || std::fabs(r - 0.3f) > 1e-3f)
                ++offCircle;
            p.SetQ(0.3f);
            p.SetDryWet(0.7f);
            ++polls;
        }
    });
    float l[kBlock] = {}, r[kBlock] = {};
    for (int b = 0; b < 20000 || polls.load() < 1000; ++b)
        p.DoStereoProcess(l, r, kBlock);
    done = true;
    editor.join();
    EXPECT_EQ(offCircle.load(), 0);
}

// The vowel LFO, the listener's glide between vowels and the dry/wet mix move once per 44-sample
// block, and a block is a shorter time at a higher rate: each moves as far in the same time at 48
// and 96 kHz as at 44.1 kHz. 50 ms of blocks at each rate, the listener turning from the right
// edge and the mix going from dry to wet.
TEST(FormantInterpolator, MovesAsFastInTimeAtEveryRate)
{
    struct Moved
    {
        double angle;
        float dryWet;
    };
    const auto fiftyMs = [](float rate) {
        Formant2DInterpolator pad;
        pad.ChgtFreq(rate);
        pad.SetPointCoordonates(kListener, 0.8f, 0.5f);
        pad.SetLfoRate(0.5f);
        pad.SetLfoState(1.0f);
        pad.SetEtat(1);
        pad.SetDryWet(0.0f);
        RunSilence([&pad](float* l, float* r, long n) { pad.DoStereoProcess(l, r, n); }, 2000);
        pad.SetDryWet(1.0f);
        const double angleBefore = [&] {
            float x, y;
            pad.GetPointCoordonates(kListener, &x, &y);
            return std::atan2(y - 0.5, x - 0.5);
        }();
        const int blocks = static_cast<int>(std::lround(0.05 * rate / kBlock));
        RunSilence([&pad](float* l, float* r, long n) { pad.DoStereoProcess(l, r, n); }, blocks);
        float x, y;
        pad.GetPointCoordonates(kListener, &x, &y);
        double turned = std::atan2(y - 0.5, x - 0.5) - angleBefore;
        while (turned < 0.0)
            turned += 2.0 * M_PI;
        return Moved{turned, pad.GetFormantFilter()->GetDryWet()};
    };
    const Moved at44 = fiftyMs(44100.0f);
    for (float rate : {48000.0f, 96000.0f})
    {
        SCOPED_TRACE(rate);
        const Moved other = fiftyMs(rate);
        EXPECT_NEAR(other.angle, at44.angle, 0.02 * at44.angle);
        EXPECT_NEAR(other.dryWet, at44.dryWet, 0.01);
    }
}
