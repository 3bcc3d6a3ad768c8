#include "COscillateur.h"
#include "KleoTables.h"
#include "OscStepTables.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

using namespace kleo::test;

namespace
{
constexpr long kBlock = 44;
constexpr int64_t kPlaying = COscillateur::kPlaying;
constexpr int64_t kIdle = COscillateur::kIdle;

enum Wave : unsigned
{
    kSaw = 1,
    kPulse = 2,
    kTriangle = 4,
};

// One oscillator with the outputs of voice 0 in use. Steady (irregularity and drift off)
// unless asked otherwise.
struct Osc
{
    COscillateur osc;
    ParamOscillateur rec;
    long rate;
    BufferAudio* out = nullptr;

    explicit Osc(long sampleRate, long id = 1, bool steady = true) : rate(sampleRate)
    {
        rec.squareOrPolarity = id == 3 ? 1 : 0;
        EXPECT_EQ(osc.Init(&rec, sampleRate, id), 0);
        osc.SetTestMode(steady);
        out = osc.GetAdrOutput(COscillateur::kOutputAudio, 0);
    }
    void voice(long v, float f, float width = 0.5f, int64_t state = kPlaying, int64_t sync = 0, int64_t constant = 0)
    {
        rec.voice = v;
        rec.frequency = f;
        rec.width = width;
        rec.voiceState = state;
        rec.syncMode = sync;
        rec.constantOutput = constant;
        osc.Parametrage(&rec, COscillateur::kCodeVoice);
    }
    void waves(long v, unsigned w, bool shape = false, int64_t polarity = 0)
    {
        rec.voice = v;
        rec.saw = (w & kSaw) != 0;
        rec.pulse = (w & kPulse) != 0;
        rec.triangle = (w & kTriangle) != 0;
        rec.triangleShape = shape;
        rec.squareOrPolarity = polarity;
        osc.Parametrage(&rec, COscillateur::kCodeWaveform);
    }
    // Sets the waveforms while the voice is idle (the levels jump), then plays it.
    void start(long v, float f, unsigned w, float width = 0.5f, int64_t sync = 0, bool shape = false,
               int64_t polarity = 0)
    {
        voice(v, f, width, kIdle, sync);
        waves(v, w, shape, polarity);
        voice(v, f, width, kPlaying, sync);
    }
    std::vector<float> render(size_t n, const BufferAudio* from = nullptr)
    {
        if (from == nullptr)
            from = out;
        std::vector<float> x;
        x.reserve(n + kBlock);
        while (x.size() < n)
        {
            osc.Synthese();
            x.insert(x.end(), from->samples, from->samples + from->length);
        }
        x.resize(n);
        return x;
    }
    // The frequency actually produced: a whole number of table steps per cycle.
    double produced(long v = 0) const
    {
        return static_cast<double>(rate) * osc.GetStepOversampling() / static_cast<double>(osc.GetCycleSteps(v));
    }
};

// A control or audio source built by a test: G + N floats with the patch record in front.
struct Source
{
    std::vector<float> store = std::vector<float>(9 + kBlock, 0.0f);
    BufferAudio buffer;
    explicit Source(float value = 0.0f, bool constant = true)
    {
        buffer.kind = BufferAudio::kSamples;
        buffer.history = 9;
        buffer.length = kBlock;
        buffer.samples = store.data() + 9;
        buffer.constant = constant ? 1 : 0;
        std::fill(store.begin(), store.end(), value);
    }
};

std::vector<float> tail(const std::vector<float>& x, size_t skip)
{
    return std::vector<float>(x.begin() + static_cast<long>(skip), x.end());
}

// Largest difference between the signal and itself one period later.
double periodicityError(const std::vector<float>& x, size_t period, size_t from)
{
    double worst = 0;
    for (size_t i = from; i + period < x.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(x[i] - x[i + period])));
    return worst;
}

// Mean of a pulse over whole cycles gives its duty: level_low + (high - low) * width.
double measuredWidth(const std::vector<float>& x, double low, double high)
{
    double mean = 0;
    for (float v : x)
        mean += v;
    mean /= static_cast<double>(x.size());
    return (mean - low) / (high - low);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Band limiting
// ---------------------------------------------------------------------------------------------

// Non-harmonic energy below 20 kHz, with the irregularity and drift off. The requirement is
// 60 dB under the fundamental; a naive oscillator sits near 20-30 dB and a two-sample
// polynomial correction near 40-50 dB at these pitches. The tables deliver about 90 dB, and
// 75 dB is asserted so that a step placed a fraction of a sample off would fail too.
class COscillateurAliasing : public ::testing::TestWithParam<long>
{
};

TEST_P(COscillateurAliasing, SawPulseAndSyncedSawStayFarBelowTheFundamental)
{
    const long rate = GetParam();
    const size_t skip = 2048, length = 32768;
    for (float f : {440.0f, 3500.0f, 10000.0f})
    {
        for (unsigned w : {kSaw, kPulse, kTriangle})
        {
            SCOPED_TRACE(::testing::Message() << f << " Hz, wave " << w);
            Osc o(rate);
            o.start(0, f, w, 0.3f);
            const auto x = tail(o.render(skip + length), skip);
            EXPECT_LT(worstNonHarmonicDb(x, rate, o.produced(), 20000.0), -75.0);
        }
        SCOPED_TRACE(::testing::Message() << f << " Hz, synced sawtooth");
        Osc master(rate, 1), slave(rate, 2);
        ASSERT_EQ(slave.osc.SetAdrBufferModulation(COscillateur::kInputSync,
                                                   master.osc.GetAdrOutput(COscillateur::kOutputCycleStarts, 0), 0, 1),
                  0);
        master.start(0, f, kSaw);
        slave.start(0, f * 1.53f, kSaw, 0.5f, 1);
        std::vector<float> x;
        while (x.size() < skip + length)
        {
            master.osc.Synthese();
            slave.osc.Synthese();
            x.insert(x.end(), slave.out->samples, slave.out->samples + kBlock);
        }
        x.resize(skip + length);
        x = tail(x, skip);
        const double harmonic = dominantFrequency(x, rate) / master.produced();
        EXPECT_NEAR(harmonic, std::round(harmonic), 0.01) << "the synced sawtooth repeats at the master's period";
        EXPECT_LT(worstNonHarmonicDb(x, rate, master.produced(), 20000.0), -75.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, COscillateurAliasing, ::testing::Values(44100L, 48000L, 96000L));

// The synced sawtooth, sample by sample, against a band-limited rendering of the ideal
// hard-synced sawtooth built from the master's published cycle starts: every sync restarts
// the phase at the master's exact sub-sample start, and every own wrap in between falls in
// time order with it, whatever the ratio of the two periods.
TEST(COscillateurSync, HardSyncMatchesTheIdealSyncedSawtooth)
{
    struct Case
    {
        long rate;
        float master;
        float ratio;
    };
    const Case cases[] = {
        {44100, 10000.0f, 1.7f}, {44100, 3500.0f, 1.7f}, {44100, 10000.0f, 0.6f},
        {44100, 20000.0f, 0.9f}, {44100, 1000.0f, 13.0f}, {48000, 8000.0f, 1.5f},
        {96000, 10000.0f, 3.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz: " << c.master << " x " << c.ratio);
        Osc master(c.rate, 1), slave(c.rate, 2);
        BufferAudio* starts = master.osc.GetAdrOutput(COscillateur::kOutputCycleStarts, 0);
        slave.osc.SetAdrBufferModulation(COscillateur::kInputSync, starts, 0, 1);
        master.start(0, c.master, kSaw);
        slave.start(0, c.master * c.ratio, kSaw, 0.5f, 1);
        std::vector<int64_t> positions;
        std::vector<float> y;
        for (int b = 0; b < 160; ++b)
        {
            master.osc.Synthese();
            positions.insert(positions.end(), starts->positions(), starts->positions() + kBlock);
            slave.osc.Synthese();
            y.insert(y.end(), slave.out->samples, slave.out->samples + kBlock);
        }
        const OscStepTable& table = OscStepTables::ForRate(c.rate);
        const double os = table.oversampling;
        const double inc = os / static_cast<double>(slave.osc.GetCycleSteps(0));
        // A slave generates one block ahead of its output and reads the master's current
        // block: a start at master sample g lands at slave sample g + N.
        std::vector<double> syncs;
        const double quarter = 0.25 * static_cast<double>(master.osc.GetCycleSteps(0));
        for (size_t g = 1; g < positions.size(); ++g)
        {
            const double s = static_cast<double>(positions[g]), s0 = static_cast<double>(positions[g - 1]);
            if (s0 - s > quarter && s < quarter && s > -30 * os)
                syncs.push_back(static_cast<double>(g + kBlock) - s / os);
        }
        ASSERT_GT(syncs.size(), 20u);
        struct Step
        {
            double t, jump;
        };
        std::vector<Step> steps;
        for (size_t k = 0; k + 1 < syncs.size(); ++k)
        {
            double wrap = syncs[k] + 1.0 / inc, last = syncs[k];
            for (; wrap < syncs[k + 1]; wrap += 1.0 / inc)
            {
                steps.push_back({wrap, 1.0});
                last = wrap;
            }
            steps.push_back({syncs[k + 1], (syncs[k + 1] - last) * inc});
        }
        double worst = 0;
        size_t k = 0, firstStep = 0;
        for (size_t g = 2000; g + 200 < y.size(); ++g)
        {
            const double now = static_cast<double>(g);
            while (k + 1 < syncs.size() && syncs[k + 1] <= now)
                ++k;
            // The phase since the last sync, plus every step near by through the table: steps
            // up to that sync are already in the phase, later ones (wraps, the next sync) not.
            double phi = 0.5 - (now - syncs[k]) * inc;
            while (firstStep < steps.size() && steps[firstStep].t < std::min(now, syncs[k]) - 40)
                ++firstStep;
            for (size_t s = firstStep; s < steps.size() && steps[s].t < now + 40; ++s)
            {
                const double d = now - steps[s].t;
                const long idx = static_cast<long>(table.entries / 2 + std::floor(d * os + 0.5));
                const double t = idx <= 0 ? 0.0 : idx >= table.entries ? 1.0 : table.values[idx];
                phi += steps[s].jump * (t - (steps[s].t <= syncs[k] ? 1.0 : 0.0));
            }
            worst = std::max(worst, std::fabs(-phi - y[g]));  // rising sawtooth: -phase
        }
        EXPECT_LT(worst, 2e-5);
    }
}

// Oscillators 2 and 3 both follow oscillator 1, rendered in the engine's order 3, 1, 2. Each
// slave keeps its own record of the starts it has used, so each sees every start once and
// neither depends on the other; the master's buffer is never written by a reader.
TEST(COscillateurSync, EverySlaveSeesEveryMasterStart)
{
    const long rate = 44100;
    const float f = 441.0f;  // exactly 100 samples per cycle
    auto run = [&](bool bothSynced, std::vector<float>* osc2, std::vector<float>* osc3) {
        Osc o1(rate, 1), o2(rate, 2), o3(rate, 3);
        BufferAudio* starts = o1.osc.GetAdrOutput(COscillateur::kOutputCycleStarts, 0);
        o3.osc.SetAdrBufferModulation(COscillateur::kInputSync, starts, 0, 1);
        o1.start(0, f, kSaw);
        o3.start(0, f * 1.37f, kSaw, 0.5f, 1);
        if (bothSynced)
            o2.osc.SetAdrBufferModulation(COscillateur::kInputSync, starts, 0, 1);
        o2.start(0, f * 0.71f, kSaw, 0.5f, bothSynced ? 1 : 0);
        for (int b = 0; b < 300; ++b)
        {
            o3.osc.Synthese();
            o1.osc.Synthese();
            const std::vector<int64_t> before(starts->positions() - starts->history,
                                              starts->positions() + starts->length);
            o2.osc.Synthese();
            const std::vector<int64_t> after(starts->positions() - starts->history,
                                             starts->positions() + starts->length);
            ASSERT_EQ(before, after) << "block " << b;
            osc2->insert(osc2->end(), o2.out->samples, o2.out->samples + kBlock);
            osc3->insert(osc3->end(), o3.out->samples, o3.out->samples + kBlock);
        }
    };
    std::vector<float> alone2, alone3, both2, both3;
    run(false, &alone2, &alone3);
    run(true, &both2, &both3);
    EXPECT_EQ(alone3, both3) << "oscillator 3 does not depend on oscillator 2 also syncing";
    EXPECT_LT(periodicityError(both3, 100, 2000), 1e-5);
    EXPECT_LT(periodicityError(both2, 100, 2000), 1e-5);
    EXPECT_GT(periodicityError(alone2, 100, 2000), 0.1) << "unsynced, oscillator 2 runs at its own pitch";
}

// Late sync takes a master start only in the last quarter of the slave's cycle: a slave at
// 0.6 times the master's pitch is then caught every third master cycle.
TEST(COscillateurSync, LateSyncOnlyInTheLastQuarterOfTheCycle)
{
    struct Case
    {
        int64_t mode;
        size_t period;  // samples
    };
    for (const Case& c : {Case{1, 100}, Case{2, 300}})
    {
        SCOPED_TRACE(c.mode);
        Osc master(44100, 1), slave(44100, 2);
        slave.osc.SetAdrBufferModulation(COscillateur::kInputSync,
                                         master.osc.GetAdrOutput(COscillateur::kOutputCycleStarts, 0), 0, 1);
        master.start(0, 441.0f, kSaw);
        slave.start(0, 441.0f * 0.6f, kSaw, 0.5f, c.mode);
        std::vector<float> y;
        for (int b = 0; b < 200; ++b)
        {
            master.osc.Synthese();
            slave.osc.Synthese();
            y.insert(y.end(), slave.out->samples, slave.out->samples + kBlock);
        }
        EXPECT_LT(periodicityError(y, c.period, 2000), 1e-5);
        if (c.period != 100)
        {
            EXPECT_GT(periodicityError(y, 100, 2000), 0.1);
        }
    }
}

// With the triangle on, sync is ignored: the slave keeps its own pitch.
TEST(COscillateurSync, IgnoredWhileTheTriangleIsOn)
{
    Osc master(44100, 1), slave(44100, 2);
    slave.osc.SetAdrBufferModulation(COscillateur::kInputSync,
                                     master.osc.GetAdrOutput(COscillateur::kOutputCycleStarts, 0), 0, 1);
    master.start(0, 441.0f, kSaw);
    slave.start(0, 300.0f, kTriangle, 0.5f, 1);
    std::vector<float> y;
    for (int b = 0; b < 600; ++b)
    {
        master.osc.Synthese();
        slave.osc.Synthese();
        y.insert(y.end(), slave.out->samples, slave.out->samples + kBlock);
    }
    EXPECT_NEAR(dominantFrequency(tail(y, 4096), 44100), 300.0, 1.0);
}

// A sync edge in flight when the sync goes away (input detached, or the triangle switched on)
// is dropped: the slave carries on at its own pitch instead of waiting for ever.
TEST(COscillateurSync, SyncGoingAwayMidEdgeLeavesAFreeRunningSlave)
{
    for (bool detach : {true, false})
    {
        SCOPED_TRACE(detach ? "input detached" : "triangle switched on");
        Osc master(44100, 1), slave(44100, 2);
        // A master start every 4.4 samples keeps a sync edge in flight almost all the time.
        slave.osc.SetAdrBufferModulation(COscillateur::kInputSync,
                                         master.osc.GetAdrOutput(COscillateur::kOutputCycleStarts, 0), 0, 1);
        master.start(0, 10000.0f, kSaw);
        slave.start(0, 3000.0f, kSaw, 0.5f, 1);
        for (int b = 0; b < 50; ++b)
        {
            master.osc.Synthese();
            slave.osc.Synthese();
        }
        if (detach)
            slave.osc.LibereAdrInput(COscillateur::kInputSync, 0, 1);
        else
            slave.waves(0, kSaw | kTriangle);
        std::vector<float> y;
        for (int b = 0; b < 500; ++b)
        {
            master.osc.Synthese();
            slave.osc.Synthese();
            y.insert(y.end(), slave.out->samples, slave.out->samples + kBlock);
        }
        EXPECT_NEAR(dominantFrequency(tail(y, 4096), 44100), 3000.0, 3.0);
        EXPECT_LT(peak(tail(y, 4096)), 1.2);
    }
}

// ---------------------------------------------------------------------------------------------
// Cycle irregularity
// ---------------------------------------------------------------------------------------------

TEST(COscillateurIrregularity, SidebandsBelow1500HzOnlyAndTheTestSeamRemovesThem)
{
    struct Case
    {
        float f;
        bool steady;
        double lo, hi;  // expected worst non-harmonic level, dB
    };
    const Case cases[] = {
        {110.0f, false, -70.0, -35.0}, {440.0f, false, -70.0, -40.0}, {1200.0f, false, -75.0, -45.0},
        {3500.0f, false, -200.0, -80.0}, {440.0f, true, -200.0, -80.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.f << " Hz, steady " << c.steady);
        Osc o(44100, 1, c.steady);
        o.start(0, c.f, kSaw);
        std::vector<float> x;
        // The engine sends the pitch every block; the drift scales it once per block.
        while (x.size() < 2048 + 32768)
        {
            o.voice(0, c.f);
            const auto b = o.render(kBlock);
            x.insert(x.end(), b.begin(), b.end());
        }
        const double db = worstNonHarmonicDb(tail(x, 2048), 44100, o.produced(), 20000.0);
        EXPECT_GT(db, c.lo);
        EXPECT_LT(db, c.hi);
    }
}

// ---------------------------------------------------------------------------------------------
// Pitch
// ---------------------------------------------------------------------------------------------

TEST(COscillateurPitch, CycleStepsAt440HzAndMeasuredFrequency)
{
    Osc o(44100);
    o.start(0, 440.0f, kSaw);
    const auto x = tail(o.render(40000), 2048);
    EXPECT_EQ(o.osc.GetCycleSteps(0), 51316);
    EXPECT_NEAR(dominantFrequency(x, 44100), 440.0, 0.05);
    EXPECT_NEAR(zeroCrossingFrequency(x, 44100), 440.0, 0.05);
}

TEST(COscillateurPitch, ModulationInputsInSemitones)
{
    struct Case
    {
        const char* name;
        long kind;          // input kind
        float value;        // its first sample
        float bendOctaves;  // code 13
        double ratio;       // expected frequency ratio
    };
    const Case cases[] = {
        {"matrix pitch +12", COscillateur::kInputPitch, 0.5f, 1.0f, 2.0},
        {"matrix pitch -12", COscillateur::kInputPitch, -0.5f, 1.0f, 0.5},
        {"matrix pitch +7", COscillateur::kInputPitch, 7.0f / 24.0f, 1.0f, std::pow(2.0, 7.0 / 12.0)},
        {"bend one octave range", COscillateur::kInputPitchBend, 1.0f, 1.0f, 2.0},
        {"bend two semitones down", COscillateur::kInputPitchBend, -1.0f, 2.0f / 12.0f, std::pow(2.0, -2.0 / 12.0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Osc o(44100);
        Source input(c.value);
        ASSERT_EQ(o.osc.SetAdrBufferModulation(c.kind, &input.buffer, 0, 19), 0);
        o.rec.bendRangeOctaves = c.bendOctaves;
        o.osc.Parametrage(&o.rec, COscillateur::kCodeBendRange);
        o.start(0, 300.0f, kSaw);
        const auto x = tail(o.render(30000), 2048);
        EXPECT_NEAR(o.osc.GetEffectiveFrequency(0), 300.0 * c.ratio, 300.0 * c.ratio * 1e-6);
        EXPECT_NEAR(zeroCrossingFrequency(x, 44100), 300.0 * c.ratio, 300.0 * c.ratio * 2e-4);
    }
}

// The modulation mix is read per sample, scaled by -18 times the amount of code 14.
TEST(COscillateurPitch, ModulationMixPerSample)
{
    Osc o(44100);
    Source mix(1.0f, false);  // every sample carries a value
    ASSERT_EQ(o.osc.SetAdrBufferModulation(COscillateur::kInputModMix, &mix.buffer, 0, 10), 0);
    o.rec.voice = 0;
    o.rec.modMixAmount = -12.0f / 18.0f;  // +12 semitones for an input of 1
    o.osc.Parametrage(&o.rec, COscillateur::kCodeModMixAmount);
    o.start(0, 250.0f, kSaw);
    const auto x = tail(o.render(30000), 2048);
    EXPECT_NEAR(zeroCrossingFrequency(x, 44100), 500.0, 0.1);

    // Back to no modulation, history included (a real source shifts its history along).
    std::fill(mix.store.begin(), mix.store.end(), 0.0f);
    const auto steady = tail(o.render(20000), 4096);
    EXPECT_NEAR(zeroCrossingFrequency(steady, 44100), 250.0, 0.1);
}

TEST(COscillateurPitch, RatioTableInterpolatesAndExtrapolates)
{
    Osc o(44100);
    const float* t = kleo::SharedTables::get().pitch;
    struct Case
    {
        double semitones, expected;
    };
    const Case cases[] = {
        {0.0, 1.0},
        {12.0, 2.0},
        {-24.0, 0.25},
        {0.5, 0.5 * (t[120] + t[121])},
        {-0.5, 0.5 * (t[119] + t[120])},  // negative fractions lie between their two entries
        {-119.75, 0.75 * t[0] + 0.25 * t[1]},
        {119.0, t[239]},
        {130.0, t[239] + 11.0 * (t[240] - t[239])},  // beyond the table: straight-line ends
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.semitones);
        EXPECT_NEAR(o.osc.PuissanceRacineDeux(c.semitones), c.expected, 1e-6 * std::fabs(c.expected));
    }
}

// A smoothed bend approaches its target from above, so a bend of -2 semitones spends its
// time a hair above -2: that must sound 392 Hz from A-440, not the 390.6 Hz a pitch ratio
// extrapolated from the entry above gives (6 cents flat). Measured at the output.
TEST(COscillateurPitch, NegativeOffsetsAreNotFlat)
{
    const float* t = kleo::SharedTables::get().pitch;
    struct Case
    {
        const char* name;
        float bend;       // first sample of the bend input, 12-semitone range
        double expected;  // Hz
    };
    const Case cases[] = {
        {"a hair above -2 semitones", std::nextafter(-2.0f / 12.0f, 0.0f), 440.0 * std::pow(2.0, -2.0 / 12.0)},
        {"a hair above -12 semitones", std::nextafter(-1.0f, 0.0f), 220.0},
        {"half a semitone down", -0.5f / 12.0f, 440.0 * 0.5 * (t[119] + t[120])},
        {"half a semitone up", 0.5f / 12.0f, 440.0 * 0.5 * (t[120] + t[121])},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Osc o(44100);
        Source bend(c.bend);
        ASSERT_EQ(o.osc.SetAdrBufferModulation(COscillateur::kInputPitchBend, &bend.buffer, 0, 16), 0);
        o.rec.bendRangeOctaves = 1.0f;
        o.osc.Parametrage(&o.rec, COscillateur::kCodeBendRange);
        o.start(0, 440.0f, kSaw);
        const auto x = tail(o.render(60000), 2048);
        const double cents = 1200.0 * std::log2(zeroCrossingFrequency(x, 44100) / c.expected);
        EXPECT_NEAR(cents, 0.0, 0.1);
    }
}

// A pitch change reaches the output one block after it is sent (the look-ahead ring) and
// applies mid-cycle; a width change waits for the next cycle start.
TEST(COscillateurPitch, FrequencyChangesAtOnceOneBlockLater)
{
    Osc o(44100);
    o.start(0, 30.0f, kSaw);  // 1470 samples per cycle: a block without a wrap is easy to find
    o.render(4 * kBlock);
    auto slope = [](const std::vector<float>& b, double* out) {
        std::vector<double> d;
        for (size_t i = 1; i < b.size(); ++i)
            d.push_back(b[i] - b[i - 1]);
        const auto [lo, hi] = std::minmax_element(d.begin(), d.end());
        *out = 0.5 * (*lo + *hi);
        return *hi - *lo < 0.1 * std::fabs(*out);  // a straight ramp, no wrap or ringing
    };
    int checked = 0;
    for (int attempt = 0; attempt < 60 && checked == 0; ++attempt)
    {
        o.voice(0, 30.0f);
        const auto before = o.render(kBlock);
        o.voice(0, 60.0f);  // received before the next block is rendered
        const auto same = o.render(kBlock);
        const auto after = o.render(kBlock);
        double s0, s1, s2;
        if (slope(before, &s0) && slope(same, &s1) && slope(after, &s2))
        {
            EXPECT_NEAR(s0, 30.0 / 44100.0, 1e-6);
            EXPECT_NEAR(s1, 30.0 / 44100.0, 1e-6) << "the block already generated keeps the old pitch";
            EXPECT_NEAR(s2, 60.0 / 44100.0, 1e-6) << "the next one has the new pitch, mid-cycle";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 1);
}

TEST(COscillateurPitch, WidthChangeWaitsForTheNextCycleStart)
{
    Osc o(44100);
    const float f = 20.0f;  // 2205 samples per cycle
    o.start(0, f, kPulse, 0.5f);
    std::vector<float> y;
    size_t firstRise = 0;
    bool changed = false;
    while (y.size() < 4 * 2205)
    {
        const auto b = o.render(kBlock);
        y.insert(y.end(), b.begin(), b.end());
        for (size_t i = std::max<size_t>(y.size() - kBlock, 2205); i < y.size() && firstRise == 0; ++i)
            if (y[i - 1] < 0 && y[i] >= 0)
                firstRise = i;
        // 300 samples into a high part of 1102: the change lands well inside it.
        if (!changed && firstRise != 0 && y.size() >= firstRise + 300)
        {
            o.voice(0, f, 0.2f);
            changed = true;
        }
    }
    ASSERT_TRUE(changed);
    std::vector<size_t> rises, falls;
    for (size_t i = firstRise; i < y.size(); ++i)
    {
        if (y[i - 1] < 0 && y[i] >= 0)
            rises.push_back(i);
        if (y[i - 1] >= 0 && y[i] < 0)
            falls.push_back(i);
    }
    ASSERT_GE(rises.size(), 2u);
    ASSERT_GE(falls.size(), 2u);
    EXPECT_NEAR(static_cast<double>(falls[0] - rises[0]), 0.5 * 2205, 2.0) << "the running cycle keeps its width";
    EXPECT_NEAR(static_cast<double>(falls[1] - rises[1]), 0.2 * 2205, 2.0) << "the next cycle takes the new one";
    EXPECT_NEAR(static_cast<double>(rises[1] - rises[0]), 2205.0, 2.0);
}

// ---------------------------------------------------------------------------------------------
// Levels and widths
// ---------------------------------------------------------------------------------------------

TEST(COscillateurLevels, WaveformLevels)
{
    struct Case
    {
        const char* name;
        long id;
        unsigned waves;
        int64_t polarity;
        double lowest, highest;  // after the ringing has been kept out (quarter of a cycle)
    };
    const Case cases[] = {
        {"rising sawtooth", 1, kSaw, 0, -0.5, 0.5},
        {"falling sawtooth", 3, kSaw, 1, -0.5, 0.5},
        {"pulse, oscillators 1 and 2", 2, kPulse, 0, -0.5, 0.5},
        {"pulse, oscillator 3", 3, kPulse, 0, -1.0, 0.0},
        {"triangle", 1, kTriangle, 0, -0.5, 0.5},
    };
    const float f = 100.0f;  // 441 samples per cycle
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Osc o(44100, c.id);
        o.start(0, f, c.waves, 0.5f, 0, false, c.polarity);
        const auto x = tail(o.render(8820 + 2048), 2048);
        // Plateaus and ramp ends, away from the ringing of the edges.
        std::vector<float> sorted(x);
        std::sort(sorted.begin(), sorted.end());
        const double lo = sorted[sorted.size() / 20], hi = sorted[sorted.size() * 19 / 20];
        const double span = c.highest - c.lowest;
        EXPECT_NEAR(lo, c.waves == kPulse ? c.lowest : c.lowest + 0.05 * span, 0.02 * span);
        EXPECT_NEAR(hi, c.waves == kPulse ? c.highest : c.highest - 0.05 * span, 0.02 * span);
        if (c.waves == kSaw)
        {
            // The ramp's direction: rising unless the polarity asks for the other one.
            double up = 0;
            for (size_t i = 100; i < 400; ++i)
                up += x[i] - x[i - 1] > 0 ? 1 : -1;
            EXPECT_EQ(up > 0, c.polarity == 0);
        }
    }
}

TEST(COscillateurLevels, PulseWidthLimits)
{
    struct Case
    {
        const char* name;
        unsigned waves;
        float width;
        float widthModulation;
        double expected;
    };
    const Case cases[] = {
        {"as given", kPulse, 0.3f, 0.0f, 0.3},
        {"narrowest", kPulse, 0.0f, 0.0f, 0.02},
        {"widest", kPulse, 1.0f, 0.0f, 0.98},
        {"modulated", kPulse, 0.3f, 0.5f, 0.3 + 0.499 * 0.5},
        {"modulated past the top", kPulse, 0.9f, 1.0f, 0.98},
        {"with the triangle, lower limit", kPulse | kTriangle, 0.05f, 0.0f, 0.2},
        {"with the triangle, upper limit", kPulse | kTriangle, 0.95f, 0.0f, 0.8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Osc o(44100);
        Source mod(c.widthModulation);
        if (c.widthModulation != 0.0f)
        {
            ASSERT_EQ(o.osc.SetAdrBufferModulation(COscillateur::kInputWidth, &mod.buffer, 0, 20), 0);
        }
        // Render only the pulse: with the triangle on, its own output is switched to the
        // pulse output by keeping the triangle's level at 0 after the width took effect.
        o.start(0, 100.0f, c.waves, c.width);
        o.render(2048);
        EXPECT_NEAR(o.osc.GetWidthInUse(0), c.expected, 1e-4);
        if (c.waves == kPulse)
        {
            const auto x = o.render(441 * 40);  // 40 whole cycles
            EXPECT_NEAR(measuredWidth(x, -0.5, 0.5), c.expected, 0.003);
        }
    }
}

TEST(COscillateurLevels, TriangleIsSilentFor4QSamplesAfterAReset)
{
    for (long rate : {44100L, 96000L})
    {
        SCOPED_TRACE(rate);
        Osc o(rate);
        const int warmup = 4 * o.osc.GetStepQuarter();
        o.start(0, 440.0f, kTriangle);
        const auto x = o.render(kBlock);
        for (int i = 0; i < warmup; ++i)
            ASSERT_EQ(x[i], 0.0f) << i;
        EXPECT_NE(x[warmup], 0.0f);
    }
}

// Switching the triangle on restarts the voice's phase. At high pitch an edge is nearly always
// in flight when that happens; the restart must still take place at once and cleanly.
TEST(COscillateurLevels, TriangleSwitchedOnWhilePlayingRestartsCleanly)
{
    for (float f : {440.0f, 3000.0f, 8000.0f})
        for (unsigned before : {unsigned{kSaw}, unsigned{kPulse}, kSaw | kPulse})
        {
            SCOPED_TRACE(::testing::Message() << f << " Hz after waves " << before);
            Osc o(44100);
            o.start(0, f, before, 0.5f);
            o.render(50 * kBlock);
            o.waves(0, kTriangle);
            const auto x = tail(o.render(44100 / 5 + 16384), 44100 / 5);
            EXPECT_LT(peak(x), 0.55);
            EXPECT_NEAR(dominantFrequency(x, 44100), o.produced(), 0.002 * f);
            EXPECT_LT(worstNonHarmonicDb(x, 44100, o.produced(), 20000.0), -75.0);
        }
}

// ---------------------------------------------------------------------------------------------
// Rate changes and extremes
// ---------------------------------------------------------------------------------------------

// After a rate change the triangle's DC blocker keeps its corner frequency: a low triangle
// comes out the same as from an oscillator started at that rate.
TEST(COscillateurRates, RateChangeKeepsFrequencyAndFilterCorner)
{
    for (long target : {48000L, 96000L})
    {
        SCOPED_TRACE(target);
        Osc fresh(target), changed(44100);
        changed.osc.ChgtFreq(static_cast<float>(target));
        EXPECT_EQ(changed.osc.GetStepOversampling(), fresh.osc.GetStepOversampling());
        for (Osc* o : {&fresh, &changed})
            o->start(0, 25.0f, kTriangle);
        const auto a = tail(fresh.render(target), target / 4);
        const auto b = tail(changed.render(target), target / 4);
        EXPECT_NEAR(rms(b), rms(a), 0.003 * rms(a));
        EXPECT_NEAR(zeroCrossingFrequency(b, target), 25.0, 0.02);

        Osc saw(44100);
        saw.osc.ChgtFreq(static_cast<float>(target));
        saw.rate = target;
        saw.start(0, 3500.0f, kSaw);
        const auto x = tail(saw.render(2048 + 32768), 2048);
        EXPECT_EQ(saw.osc.GetCycleSteps(0),
                  static_cast<int64_t>(target * static_cast<double>(saw.osc.GetStepOversampling()) / 3500.0 + 0.5));
        EXPECT_LT(worstNonHarmonicDb(x, target, saw.produced(), 20000.0), -75.0);
    }
}

// The lowest frequency at the highest table gives periods far beyond 32 bits.
TEST(COscillateurRates, LowestFrequencyKeepsItsPeriodInSixtyFourBits)
{
    Osc o(192000);
    o.start(0, 1e-6f, kSaw | kPulse);
    const auto x = o.render(10 * kBlock);
    const double expected = 192000.0 * o.osc.GetStepOversampling() / static_cast<double>(1e-6f);
    EXPECT_GT(o.osc.GetCycleSteps(0), int64_t{1} << 40);
    EXPECT_NEAR(static_cast<double>(o.osc.GetCycleSteps(0)), expected, expected * 1e-9);
    for (float v : x)
        ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.1f);
}

// Non-finite or absurd inputs never stall a block, leave the buffers, or reach the output.
TEST(COscillateurRates, NonFiniteInputsAreContained)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        long kind;
        float value;
        bool perSample;
        float frequency;
    };
    const Case cases[] = {
        {"NaN pitch slot", COscillateur::kInputPitch, nan, false, 440.0f},
        {"infinite bend", COscillateur::kInputPitchBend, inf, false, 440.0f},
        {"NaN modulation mix per sample", COscillateur::kInputModMix, nan, true, 440.0f},
        {"huge modulation mix", COscillateur::kInputModMix, 1e30f, true, 440.0f},
        {"NaN width", COscillateur::kInputWidth, nan, false, 440.0f},
        {"NaN frequency", COscillateur::kInputPitch, 0.0f, false, nan},
        {"infinite frequency", COscillateur::kInputPitch, 0.0f, false, inf},
        {"negative frequency", COscillateur::kInputPitch, 0.0f, false, -5.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Osc o(44100);
        Source input(c.value, !c.perSample);
        o.osc.SetAdrBufferModulation(c.kind, &input.buffer, 0, 3);
        o.rec.voice = 0;
        o.rec.modMixAmount = 1.0f;
        o.osc.Parametrage(&o.rec, COscillateur::kCodeModMixAmount);
        o.start(0, c.frequency, kSaw | kPulse | kTriangle, 0.4f);
        const auto x = o.render(200 * kBlock);
        for (float v : x)
            ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 3.0f) << v;
        EXPECT_GE(o.osc.GetEffectiveFrequency(0), 1e-6f);
        EXPECT_LE(o.osc.GetEffectiveFrequency(0), 20000.0f);
    }

    // A sync source holding garbage positions and a non-finite period: the phase may be thrown
    // about, but stays within a few cycles and the output finite.
    Osc slave(44100, 2);
    std::vector<int64_t> positions(9 + kBlock);
    uint64_t seed = 12345;
    BufferAudio garbage;
    garbage.kind = BufferAudio::kCyclePositions;
    garbage.history = 9;
    garbage.length = kBlock;
    garbage.elements = positions.data() + 9;
    garbage.period = nan;
    ASSERT_EQ(slave.osc.SetAdrBufferModulation(COscillateur::kInputSync, &garbage, 0, 1), 0);
    slave.start(0, 5000.0f, kSaw | kPulse, 0.5f, 1);
    for (int b = 0; b < 200; ++b)
    {
        for (auto& p : positions)
        {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            p = static_cast<int64_t>(seed) >> (seed % 50);
        }
        garbage.period = b % 2 ? nan : 1e-3f * static_cast<float>(b % 7);
        slave.osc.Synthese();
        for (long i = 0; i < kBlock; ++i)
            ASSERT_TRUE(std::isfinite(slave.out->samples[i]) && std::fabs(slave.out->samples[i]) < 8.0f)
                << slave.out->samples[i];
    }
}

// A pitch swept deeply at audio rate unbalances the triangle's integrated pulse from cycle to
// cycle; the triangle still stays within its range instead of walking off.
TEST(COscillateurRates, DeepAudioRateModulationKeepsTheTriangleBounded)
{
    Osc o(44100);
    Source mix(0.0f, false);
    o.osc.SetAdrBufferModulation(COscillateur::kInputModMix, &mix.buffer, 0, 10);
    o.rec.voice = 0;
    o.rec.modMixAmount = -2.0f;  // 36 semitones per unit
    o.osc.Parametrage(&o.rec, COscillateur::kCodeModMixAmount);
    o.start(0, 2000.0f, kTriangle, 0.5f, 0, true);
    double worst = 0;
    for (long b = 0; b < 2000; ++b)
    {
        for (long i = -9; i < kBlock; ++i)
            mix.buffer.samples[i] = static_cast<float>(std::sin(2.0 * M_PI * 313.0 * static_cast<double>(b * kBlock + i) / 44100.0));
        o.osc.Synthese();
        for (long i = 0; i < kBlock; ++i)
            worst = std::max(worst, static_cast<double>(std::fabs(o.out->samples[i])));
    }
    EXPECT_LT(worst, 1.5);
}

// ---------------------------------------------------------------------------------------------
// Outputs, inputs and voices
// ---------------------------------------------------------------------------------------------

TEST(COscillateurPatch, OutputsCountUsersAndClearWhenTheLastGoes)
{
    COscillateur osc;
    ParamOscillateur rec;
    ASSERT_EQ(osc.Init(&rec, 44100, 1), 0);
    EXPECT_EQ(osc.GetNbrEchSynthese(), 44);
    EXPECT_EQ(osc.GetNbrEchGarde(), 9);
    EXPECT_EQ(osc.GetTailleSinus(), 8192);
    EXPECT_EQ(osc.GetAdrSinus(), kleo::SharedTables::get().sine);
    EXPECT_EQ(osc.GetAdrOutput(99, 0), nullptr);

    BufferAudio* audio = osc.GetAdrOutput(COscillateur::kOutputAudio, 4);
    BufferAudio* starts = osc.GetAdrOutput(COscillateur::kOutputCycleStarts, 4);
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(starts, nullptr);
    EXPECT_EQ(audio->kind, BufferAudio::kSamples);
    EXPECT_EQ(starts->kind, BufferAudio::kCyclePositions);
    EXPECT_EQ(starts->positions()[0], COscillateur::kNoPosition);
    EXPECT_FLOAT_EQ(starts->frequency, 10.0f);

    rec.voice = 4;
    rec.voiceState = kIdle;
    rec.saw = 1;
    osc.Parametrage(&rec, COscillateur::kCodeWaveform);
    rec.frequency = 300.0f;
    rec.voiceState = kPlaying;
    osc.Parametrage(&rec, COscillateur::kCodeVoice);
    for (int b = 0; b < 5; ++b)
        osc.Synthese();
    EXPECT_GT(peak(std::vector<float>(audio->samples, audio->samples + kBlock)), 0.2);
    EXPECT_NE(starts->positions()[0], COscillateur::kNoPosition);
    EXPECT_NEAR(starts->frequency, 300.0f, 0.3f) << "with the slow drift";

    osc.LibereAdrOutput(COscillateur::kOutputCycleStarts, 4);
    for (long i = -9; i < kBlock; ++i)
        ASSERT_EQ(starts->positions()[i], COscillateur::kNoPosition);
    osc.LibereAdrOutput(COscillateur::kOutputAudio, 4);
    for (long i = -9; i < kBlock; ++i)
        ASSERT_EQ(audio->samples[i], 0.0f);
    osc.Synthese();  // nobody listens: nothing is rendered
    for (long i = -9; i < kBlock; ++i)
        ASSERT_EQ(audio->samples[i], 0.0f);

    // Listening again starts the voice afresh.
    ASSERT_EQ(osc.GetAdrOutput(COscillateur::kOutputAudio, 4), audio);
    for (int b = 0; b < 3; ++b)
        osc.Synthese();
    EXPECT_GT(peak(std::vector<float>(audio->samples, audio->samples + kBlock)), 0.2);
}

TEST(COscillateurPatch, InputSlots)
{
    COscillateur osc;
    ParamOscillateur rec;
    ASSERT_EQ(osc.Init(&rec, 44100, 2), 0);
    Source a, b;
    for (long kind : {COscillateur::kInputPitch, COscillateur::kInputWidth})
    {
        SCOPED_TRACE(kind);
        for (int s = 0; s < COscillateur::kSlots; ++s)
            EXPECT_EQ(osc.SetAdrBufferModulation(kind, &a.buffer, 3, 20 + s % 2), 0);
        EXPECT_EQ(osc.SetAdrBufferModulation(kind, &b.buffer, 3, 30), 1) << "all six taken";
        EXPECT_EQ(osc.SetAdrBufferModulation(kind, &b.buffer, 4, 30), 0) << "another voice has its own";
        osc.LibereAdrInput(kind, 3, 21);  // frees the three slots holding key 21
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(osc.SetAdrBufferModulation(kind, &b.buffer, 3, 30), 0);
        EXPECT_EQ(osc.SetAdrBufferModulation(kind, &b.buffer, 3, 30), 1);
    }
    EXPECT_EQ(osc.SetAdrBufferModulation(COscillateur::kInputSync, &a.buffer, 0, 1), 1) << "sync needs cycle starts";
    EXPECT_EQ(osc.SetAdrBufferModulation(8, &a.buffer, 0, 1), 1);
    EXPECT_EQ(osc.SetAdrBufferModulation(COscillateur::kInputModMix, &a.buffer, 0, 10), 0);
    EXPECT_EQ(osc.SetAdrBufferModulation(COscillateur::kInputPitchBend, &a.buffer, 0, 16), 0);
    EXPECT_EQ(osc.SetAdrBufferModulation(COscillateur::kInputModMix, nullptr, 0, 10), 1);
}

// Only playing voices are generated unless every voice runs; an idle voice that ran is
// re-initialised once, so its next note starts from a new phase with empty buffers.
TEST(COscillateurVoices, VariantsAndReinitialisation)
{
    for (bool allVoices : {false, true})
    {
        SCOPED_TRACE(allVoices);
        Osc o(44100);
        o.osc.Parametrage(&o.rec, allVoices ? COscillateur::kCodeAllVoicesOn : COscillateur::kCodeAllVoicesOff);
        o.start(0, 200.0f, kSaw);
        o.render(10 * kBlock);
        o.voice(0, 200.0f, 0.5f, kIdle);
        const auto x = o.render(4 * kBlock);
        if (allVoices)
            EXPECT_GT(peak(tail(x, 3 * kBlock)), 0.3) << "keeps running while idle";
        else
        {
            EXPECT_EQ(peak(x), 0.0) << "re-initialised once: outputs cleared, not generated";
            o.voice(0, 200.0f);
            EXPECT_GT(peak(o.render(2 * kBlock)), 0.3) << "the next note starts at once";
        }
    }
}

// A voice that writes no waveform gets a few blocks of noise far below hearing after the last
// voice that did, then keeps what it holds.
TEST(COscillateurVoices, IdleNoiseKeepsSilentVoicesOutOfDenormals)
{
    Osc o(44100);
    o.osc.Parametrage(&o.rec, COscillateur::kCodeAllVoicesOn);
    o.rec.voiceCount = 8;
    o.osc.Parametrage(&o.rec, COscillateur::kCodeVoiceCount);
    BufferAudio* quiet = o.osc.GetAdrOutput(COscillateur::kOutputAudio, 1);
    o.start(0, 200.0f, kSaw);
    o.voice(1, 200.0f);
    o.osc.Synthese();
    std::vector<float> x(quiet->samples, quiet->samples + kBlock);
    EXPECT_GT(peak(x), 0.0);
    EXPECT_LE(peak(x), 1e-20);
    for (float v : x)
        EXPECT_TRUE(v == 0.0f || std::fabs(v) >= std::numeric_limits<float>::min());
}

TEST(COscillateurVoices, SharedModeCopiesVoiceZero)
{
    Osc o(44100);
    o.rec.shared = 1;
    o.osc.Parametrage(&o.rec, COscillateur::kCodeShared);
    o.rec.voiceCount = 4;
    o.osc.Parametrage(&o.rec, COscillateur::kCodeVoiceCount);
    BufferAudio* v2 = o.osc.GetAdrOutput(COscillateur::kOutputAudio, 2);
    o.voice(2, 330.0f, 0.5f, kIdle);  // code 3 for voice 2 also drives voice 0
    o.waves(0, kSaw);
    o.waves(2, kSaw);
    o.voice(2, 330.0f);
    std::vector<float> x;
    for (int b = 0; b < 10; ++b)
    {
        o.osc.Synthese();
        for (long i = 0; i < kBlock; ++i)
            ASSERT_EQ(v2->samples[i], o.out->samples[i]);
        x.insert(x.end(), v2->samples, v2->samples + kBlock);
    }
    EXPECT_NEAR(zeroCrossingFrequency(x, 44100), 330.0, 2.0);
    EXPECT_EQ(o.out->constant, 1) << "voice 0 drives the others as a block value";
}

// ---------------------------------------------------------------------------------------------
// Step tables
// ---------------------------------------------------------------------------------------------

TEST(OscStepTables, GeometryEndsAndRinging)
{
    struct Case
    {
        double rate;
        int os, entries, length, quarter;
    };
    const Case cases[] = {
        {44100, 512, 16384, 32, 8}, {22050, 512, 16384, 32, 8}, {48000, 1024, 34950, 34, 8},
        {96000, 2048, 40400, 19, 4}, {192000, 2048, 40400, 19, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        const OscStepTable& t = OscStepTables::ForRate(c.rate);
        EXPECT_EQ(t.oversampling, c.os);
        EXPECT_EQ(t.entries, c.entries);
        EXPECT_EQ(t.lengthSamples, c.length);
        EXPECT_EQ(t.quarter, c.quarter);
        EXPECT_EQ(t.values[0], 0.0f);
        EXPECT_EQ(t.values[t.entries - 1], 1.0f) << "no residual step where the table ends";
        int half = -1;
        float lo = 1, hi = 0;
        for (int e = 0; e < t.entries; ++e)
        {
            if (half < 0 && t.values[e] >= 0.5f)
                half = e;
            lo = std::min(lo, t.values[e]);
            hi = std::max(hi, t.values[e]);
        }
        EXPECT_NEAR(half, t.entries / 2, c.os / 8) << "the transition sits at E/2";
        EXPECT_LT(lo, -0.03f);
        EXPECT_GT(lo, -0.12f);
        EXPECT_GT(hi, 1.03f);
        EXPECT_LT(hi, 1.12f);
    }
}
