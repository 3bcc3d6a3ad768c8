#include "CFiltrage.h"
#include "FiltreKernel.h"
#include "FiltreTables.h"
#include "KleoKernels.h"
#include "KleoTables.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <complex>
#include <limits>
#include <string>
#include <vector>

using kleo::test::rms;
using kleo::test::toDb;
using kleo::test::zeroCrossingFrequency;

namespace
{
constexpr long kN = 44;
constexpr long kG = 9;
constexpr long kVoices = CFiltrage::kMaxVoices;

// A control-rate or audio source owned by a test: G history samples, then N current ones.
struct Source
{
    std::vector<float> store = std::vector<float>(kG + kN, 0.0f);
    BufferAudio buf;

    explicit Source(bool constant = false)
    {
        buf.constant = constant ? 1 : 0;
        buf.samples = store.data() + kG;
        buf.history = kG;
        buf.length = kN;
    }
    // Shifts the history like a writing module and fills the block with v.
    void next(float v)
    {
        std::copy(store.end() - kG, store.end(), store.begin());
        std::fill(buf.samples, buf.samples + kN, v);
    }
    void next(const float* x)
    {
        std::copy(store.end() - kG, store.end(), store.begin());
        std::copy(x, x + kN, buf.samples);
    }
};

// The filter driven like the engine drives it: every voice with its own audio input and
// output user, drift off unless a test turns it on, voices playing once set.
struct Rig
{
    CFiltrage f;
    ParamFiltrage p;
    std::vector<Source> in = std::vector<Source>(kVoices);
    BufferAudio* out[kVoices] = {};

    explicit Rig(long fs = 44100, long voiceCount = 1)
    {
        p.blockLength = kN;
        p.history = kG;
        EXPECT_EQ(f.Init(&p, 2, fs), 0);
        for (long v = 0; v < kVoices; ++v)
        {
            f.SetAdrBufferInput(&in[v].buf, v);
            out[v] = f.GetAdrOutput(v);
        }
        p.voiceCount = voiceCount;
        f.Parametrage(&p, CFiltrage::kCodeVoiceCount);
        drift(0.0f, 0.0f);
    }

    void drift(float smoothing, float depth)
    {
        p.driftSmoothing = smoothing;
        p.driftDepth = depth;
        f.Parametrage(&p, CFiltrage::kCodeDrift);
    }

    void set(long v, float cutOff, float resonance, long state = CFiltrage::kPlaying)
    {
        p.voice = v;
        p.cutOff = cutOff;
        p.resonance = resonance;
        f.Parametrage(&p, CFiltrage::kCodeCutOffResonance);
        p.voiceState = state;
        f.Parametrage(&p, CFiltrage::kCodeVoiceState);
    }

    // Feeds x to voice v (other voices get silence) and returns v's output.
    std::vector<float> run(long v, const std::vector<float>& x)
    {
        std::vector<float> y;
        y.reserve(x.size());
        for (size_t b = 0; b + kN <= x.size(); b += kN)
        {
            in[v].next(&x[b]);
            f.Filtrage();
            y.insert(y.end(), out[v]->samples, out[v]->samples + kN);
        }
        return y;
    }

    std::vector<float> silence(long v, long blocks) { return run(v, std::vector<float>(blocks * kN, 0.0f)); }
};

std::vector<float> sine(double hz, double amp, long blocks, double fs = 44100.0)
{
    std::vector<float> x(blocks * kN);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(amp * std::sin(2.0 * M_PI * hz * i / fs));
    return x;
}

// Magnitude (dB) of an impulse response at one frequency.
double responseDb(const std::vector<float>& h, double hz, double fs)
{
    std::complex<double> s = 0.0, z = 1.0;
    const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * hz / fs);
    for (size_t n = 0; n < h.size(); ++n, z *= step)
        s += static_cast<double>(h[n]) * z;
    return toDb(std::abs(s));
}

// Impulse response of voice 0 at zero resonance, where the filter is linear. The smoothed
// cut-off is settled first: it only moves 90 % of the way per block.
std::vector<float> impulseResponse(Rig& r, float cutOff, long blocks = 400)
{
    r.set(0, cutOff, 0.0f);
    r.silence(0, 40);
    std::vector<float> x(blocks * kN, 0.0f);
    x[0] = 1.0f;
    return r.run(0, x);
}

// Frequency where the response has fallen `dropDb` below its value at DC.
double dropFrequency(const std::vector<float>& h, double dropDb, double lo, double hi, double fs)
{
    const double dc = responseDb(h, 0.0, fs);
    for (int it = 0; it < 40; ++it)
    {
        const double mid = std::sqrt(lo * hi);
        (responseDb(h, mid, fs) - dc > -dropDb ? lo : hi) = mid;
    }
    return lo;
}

double fourPoleDb(double ratio) { return 4.0 * 10.0 * std::log10(1.0 / (1.0 + ratio * ratio)); }
} // namespace

TEST(CFiltrage, ZeroResonanceResponse)
{
    // Four one-pole sections, each 3 dB down at the design frequency: 12 dB down at the
    // cut-off, 24 dB per octave far above. Up high the sub-step input weights and the
    // unwarped bilinear sections pull the corner down a little.
    struct Case
    {
        float cutOff;
        double cornerRatio, cornerTol;  // measured 12 dB point / cut-off
        bool octaveChecks;              // 2 fc and 4..8 fc still below Nyquist
        double octaveTol;               // the input weights droop towards Nyquist
    };
    const Case cases[] = {{100, 1.0, 0.003, true, 0.3}, {1000, 1.0, 0.004, true, 1.0},
                          {5000, 0.979, 0.008, false, 0}, {10000, 0.925, 0.012, false, 0}};
    const double fs = 44100.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cutOff);
        Rig r;
        const auto h = impulseResponse(r, c.cutOff);
        // The sub-step weights sum to 1.125, 1.5, 2.155 and 1; halved over four sub-steps
        // they give a steady gain of 2.89 (+9.2 dB) in the passband.
        const double dc = responseDb(h, 0.0, fs);
        EXPECT_NEAR(dc, toDb(2.89), 0.01);
        const double corner = dropFrequency(h, 12.04, c.cutOff / 4.0, std::min(4.0 * c.cutOff, 22000.0), fs);
        EXPECT_NEAR(corner / c.cutOff, c.cornerRatio, c.cornerTol);
        EXPECT_NEAR(responseDb(h, 0.5 * c.cutOff, fs) - dc, fourPoleDb(0.5), c.octaveChecks ? 0.05 : 0.8);
        if (c.octaveChecks)
        {
            EXPECT_NEAR(responseDb(h, 2.0 * c.cutOff, fs) - dc, fourPoleDb(2.0), 0.15);
            const double octave = responseDb(h, 8.0 * c.cutOff, fs) - responseDb(h, 4.0 * c.cutOff, fs);
            EXPECT_NEAR(octave, fourPoleDb(8.0) - fourPoleDb(4.0), c.octaveTol);
            EXPECT_LT(octave, -23.0);
        }
        else
        {
            EXPECT_LT(responseDb(h, 2.0 * c.cutOff, fs) - dc, -29.0);
        }
    }
}

TEST(CFiltrage, ZeroResonanceAddsNoNoiseAndScalesLinearly)
{
    Rig r;
    r.set(0, 800.0f, 0.0f);
    for (float v : r.silence(0, 50))
        ASSERT_EQ(v, 0.0f);
    Rig a, b;
    a.set(0, 800.0f, 0.0f);
    b.set(0, 800.0f, 0.0f);
    const auto ya = a.run(0, sine(300, 0.1, 100));
    const auto yb = b.run(0, sine(300, 0.4, 100));
    for (size_t i = 0; i < ya.size(); ++i)
        ASSERT_NEAR(4.0f * ya[i], yb[i], 1e-6f);
}

TEST(CFiltrage, SelfOscillationRingsNearTheCutOff)
{
    for (float cutOff : {500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f})
    {
        SCOPED_TRACE(cutOff);
        Rig r;
        r.set(0, cutOff, 4.0f);
        // Silence in: the resonance starts from the input noise alone.
        const auto y = r.silence(0, 1000);
        const std::vector<float> tail(y.begin() + y.size() / 2, y.end());
        EXPECT_GT(rms(tail), 0.2);
        EXPECT_NEAR(zeroCrossingFrequency(tail, 44100.0) / cutOff, 1.0, 0.02);
        EXPECT_NEAR(kleo::test::dominantFrequency(tail, 44100.0) / cutOff, 1.0, 0.02);
    }
}

TEST(CFiltrage, FullResonanceStaysBoundedWithHotInput)
{
    // The arctangent caps the feedback at C * pi / 2, so the output cannot exceed the
    // passband gain times (input peak + 4 * pi / 2) whatever the drive.
    struct Case
    {
        float cutOff;
        double hz, amp;
    };
    const Case cases[] = {{200, 110, 8.0}, {1000, 1000, 8.0}, {3000, 55, 20.0}, {12000, 7000, 8.0}, {19000, 440, 20.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cutOff);
        Rig r;
        r.set(0, c.cutOff, 4.0f);
        const auto y = r.run(0, sine(c.hz, c.amp, 500));
        for (float v : y)
            ASSERT_TRUE(std::isfinite(v));
        const double top = kleo::test::peak(y);
        EXPECT_LT(top, 2.89 * (c.amp + 2.0 * M_PI) * 1.2);
        EXPECT_GT(top, 0.5);
    }
}

TEST(CFiltrage, ResonancePeaksAtTheCutOff)
{
    // With growing resonance the passband sinks and a peak rises at the cut-off.
    double lastPeak = -100.0;
    for (float res : {1.0f, 2.0f, 3.0f, 3.5f})
    {
        SCOPED_TRACE(res);
        auto levelAt = [&](double hz) {
            Rig r;
            r.set(0, 1000.0f, res);
            const auto y = r.run(0, sine(hz, 0.01, 500));
            return toDb(rms(y, y.size() / 2) / (0.01 / std::sqrt(2.0)));
        };
        const double atCut = levelAt(1000.0);
        const double below = levelAt(250.0);
        EXPECT_GT(atCut, lastPeak);
        EXPECT_LT(below, toDb(2.89));
        if (res >= 3.0f)
        {
            EXPECT_GT(atCut - below, 10.0);
        }
        lastPeak = atCut;
    }
}

TEST(CFiltrage, CutOffModulationInSemitones)
{
    // Envelope x 108, modulation mix x -60 and matrix slots x 108 semitones per unit; the
    // 12 dB point of the linear (zero resonance) filter moves by the same interval.
    struct Case
    {
        const char* name;
        long kind;
        float amount, value;
        double ratio;
    };
    const Case cases[] = {
        {"envelope up an octave", CFiltrage::kInputEnvelope, 1.0f / 9.0f, 1.0f, 2.0},
        {"envelope half amount down", CFiltrage::kInputEnvelope, 0.5f, -1.0f / 9.0f, std::pow(2.0, -0.5)},
        {"modulation mix down an octave", CFiltrage::kInputModMix, 1.0f, 0.2f, 0.5},
        {"matrix slot up a fifth", CFiltrage::kInputCutOffSlot, 0.0f, 7.0f / 108.0f, std::pow(2.0, 7.0 / 12.0)},
    };
    const double fs = 44100.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig r;
        Source mod(c.kind != CFiltrage::kInputEnvelope);
        ASSERT_EQ(r.f.SetAdrBufferModulation(c.kind, &mod.buf, 0, 7), 0);
        r.p.voice = 0;
        r.p.envelopeAmount = c.amount;
        r.f.Parametrage(&r.p, CFiltrage::kCodeEnvelopeAmount);
        r.p.modMixAmount = c.amount;
        r.f.Parametrage(&r.p, CFiltrage::kCodeModMixAmount);
        r.set(0, 1000.0f, 0.0f);
        std::vector<float> h;
        for (long b = 0; b < 440; ++b)
        {
            mod.next(c.value);
            r.in[0].next(b == 40 ? 1.0f : 0.0f);
            if (b == 40)
                std::fill(r.in[0].buf.samples + 1, r.in[0].buf.samples + kN, 0.0f);
            r.f.Filtrage();
            if (b >= 40)
                h.insert(h.end(), r.out[0]->samples, r.out[0]->samples + kN);
        }
        const double corner = dropFrequency(h, 12.04, 100.0, 8000.0, fs);
        EXPECT_NEAR(corner / (1000.0 * c.ratio), 1.0, 0.01);
    }
}

// Cut-off modulation a hair above -2 semitones (where a control approaching from above
// spends its time) tunes the filter exactly as the cut-off 2^(-2/12) lower does, and a
// negative fraction lies between its two table entries: the 12 dB corner of the modulated
// filter matches the directly tuned one to a fraction of a cent.
TEST(CFiltrage, NegativeCutOffModulationIsNotFlat)
{
    const float* t = kleo::SharedTables::get().pitch;
    // The slot value whose product with 108 semitones lands just above the wanted offset.
    auto justAbove = [](float semitones) {
        float s = semitones / 108.0f;
        while (s * 108.0f <= semitones)
            s = std::nextafter(s, 0.0f);
        return s;
    };
    struct Case
    {
        const char* name;
        float slot;
        double ratio;  // the cut-off the modulation stands for, relative to 1000 Hz
    };
    const Case cases[] = {
        {"a hair above -2 semitones", justAbove(-2.0f), static_cast<double>(t[118])},
        {"a hair above -12 semitones", justAbove(-12.0f), static_cast<double>(t[108])},
        {"half a semitone down", -0.5f / 108.0f, 0.5 * (t[119] + t[120])},
    };
    const double fs = 44100.0;
    auto corner = [&](float cutOff, const Source* slot) {
        Rig r;
        if (slot != nullptr)
        {
            EXPECT_EQ(r.f.SetAdrBufferModulation(CFiltrage::kInputCutOffSlot, const_cast<BufferAudio*>(&slot->buf), 0, 7),
                      0);
        }
        return dropFrequency(impulseResponse(r, cutOff), 12.04, 100.0, 8000.0, fs);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Source slot(true);
        slot.next(c.slot);
        const double modulated = corner(1000.0f, &slot);
        const double direct = corner(static_cast<float>(1000.0 * c.ratio), nullptr);
        EXPECT_NEAR(1200.0 * std::log2(modulated / direct), 0.0, 0.1);
    }
}

TEST(CFiltrage, ModulationJumpIsRampedAcrossTheBlock)
{
    // Above zero resonance the modulation itself leaks into the input (m * a), so with a
    // silent input and an open filter the output traces the modulation curve.
    struct Case
    {
        const char* name;
        long kind;
        bool constant;
        float before, after;  // source values
        bool ramped;
    };
    const Case cases[] = {
        {"matrix slot jump", CFiltrage::kInputCutOffSlot, true, 0.0f, 12.0f / 108.0f, true},
        {"block-constant mix jump", CFiltrage::kInputModMix, true, 0.0f, -0.2f, true},
        {"per-sample mix jump", CFiltrage::kInputModMix, false, 0.0f, -0.2f, false},
        {"envelope jump", CFiltrage::kInputEnvelope, false, 0.0f, 12.0f / 108.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig r;
        Source mod(c.constant);
        ASSERT_EQ(r.f.SetAdrBufferModulation(c.kind, &mod.buf, 0, 3), 0);
        r.p.voice = 0;
        r.p.modMixAmount = 1.0f;
        r.f.Parametrage(&r.p, CFiltrage::kCodeModMixAmount);
        r.p.envelopeAmount = 1.0f;
        r.f.Parametrage(&r.p, CFiltrage::kCodeEnvelopeAmount);
        r.set(0, 8000.0f, 0.5f);

        auto block = [&](float v) {
            mod.next(v);
            r.in[0].next(0.0f);
            r.f.Filtrage();
            return std::vector<float>(r.out[0]->samples, r.out[0]->samples + kN);
        };
        for (int b = 0; b < 60; ++b)
            block(c.before);
        const float base = block(c.before).back();
        const auto jump = block(c.after);
        std::vector<float> settled;
        for (int b = 0; b < 10; ++b)
            settled = block(c.after);
        const float full = settled.back() - base;
        ASSERT_GT(std::fabs(full), 1e-3f);
        auto share = [&](long i) { return (jump[i] - base) / full; };
        if (c.ramped)
        {
            EXPECT_LT(share(4), 0.2f);
            EXPECT_NEAR(share(kN / 2), 0.5f, 0.12f);
            EXPECT_NEAR(share(kN - 1), 1.0f, 0.1f);
        }
        else
            EXPECT_GT(share(4), 0.7f);
    }
}

TEST(CFiltrage, ResonanceModulationAndItsLimit)
{
    // Four units of r per unit of input; past r = 4 the noise terms stay those of r = 4.
    struct Case
    {
        const char* name;
        float res, mod, equivalent;
    };
    const Case cases[] = {{"quarter unit adds one", 1.0f, 0.25f, 2.0f},
                          {"negative modulation", 3.0f, -0.5f, 1.0f},
                          {"clamped at four", 3.0f, 1.0f, 4.0f},
                          {"clamped at zero", 1.0f, -1.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig modulated, plain;
        Source slot(true);
        ASSERT_EQ(modulated.f.SetAdrBufferModulation(CFiltrage::kInputResonanceSlot, &slot.buf, 0, 5), 0);
        slot.next(c.mod);
        modulated.set(0, 700.0f, c.res);
        plain.set(0, 700.0f, c.equivalent);
        const auto x = sine(180, 0.3, 200);
        const auto a = modulated.run(0, x);
        const auto b = plain.run(0, x);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_FLOAT_EQ(a[i], b[i]) << i;
    }
}

TEST(CFiltrage, SlotsAndInputsAttachByKey)
{
    Rig r;
    BufferAudio src;
    for (long kind : {CFiltrage::kInputCutOffSlot, CFiltrage::kInputResonanceSlot})
    {
        SCOPED_TRACE(kind);
        for (int s = 0; s < 6; ++s)
            EXPECT_EQ(r.f.SetAdrBufferModulation(kind, &src, 2, s % 2 ? 40 : 41), 0);
        EXPECT_EQ(r.f.SetAdrBufferModulation(kind, &src, 2, 42), 1);
        r.f.LibereAdrInput(kind, 2, 41);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(r.f.SetAdrBufferModulation(kind, &src, 2, 43), 0);
        EXPECT_EQ(r.f.SetAdrBufferModulation(kind, &src, 2, 43), 1);
    }
    EXPECT_EQ(r.f.SetAdrBufferModulation(CFiltrage::kInputEnvelope, &src, 2, 7), 0);
    EXPECT_EQ(r.f.SetAdrBufferModulation(CFiltrage::kInputModMix, &src, 2, 10), 0);
    EXPECT_EQ(r.f.SetAdrBufferModulation(19, &src, 2, 10), 1);
    EXPECT_EQ(r.f.SetAdrBufferModulation(CFiltrage::kInputEnvelope, &src, 40, 7), 1);

    // A detached audio input stops the voice: its output holds still.
    r.set(2, 1000.0f, 0.0f);
    r.p.voiceCount = 3;
    r.f.Parametrage(&r.p, CFiltrage::kCodeVoiceCount);
    r.run(2, sine(200, 0.5, 10));
    r.f.LibereAdrInput(CFiltrage::kInputAudio, 2, 0);
    const std::vector<float> before(r.out[2]->samples, r.out[2]->samples + kN);
    r.f.Filtrage();
    EXPECT_EQ(std::vector<float>(r.out[2]->samples, r.out[2]->samples + kN), before);
}

TEST(CFiltrage, VoiceStatesAndTheAllVoicesVariant)
{
    struct Case
    {
        const char* name;
        long code;
        bool filteredWhenIdle;
    };
    const Case cases[] = {{"all voices off", CFiltrage::kCodeAllVoicesOff, false},
                          {"all voices on", CFiltrage::kCodeAllVoicesOn, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig r(44100, 4);
        r.f.Parametrage(&r.p, c.code);
        r.set(1, 2000.0f, 0.0f);
        r.run(1, sine(300, 0.5, 20));
        const float* o = r.out[1]->samples;
        EXPECT_GT(std::fabs(o[kN - 1]), 0.01f);

        // Going idle clears the output once (history included).
        r.set(1, 2000.0f, 0.0f, CFiltrage::kIdle);
        for (long i = -kG; i < kN; ++i)
            ASSERT_EQ(o[i], 0.0f);
        const auto y = r.run(1, sine(300, 0.5, 5));
        EXPECT_EQ(rms(y) > 0.01, c.filteredWhenIdle);
    }
}

TEST(CFiltrage, SharedInputFeedsEveryVoice)
{
    Rig r(44100, 3);
    for (long v = 0; v < 3; ++v)
        r.set(v, 1500.0f, 0.0f);
    r.in[0].buf.controller = 1;
    const auto x = sine(400, 0.5, 30);
    for (size_t b = 0; b + kN <= x.size(); b += kN)
    {
        r.in[0].next(&x[b]);
        r.in[1].next(0.0f);
        r.in[2].next(0.0f);
        r.f.Filtrage();
        for (long i = 0; i < kN; ++i)
        {
            ASSERT_EQ(r.out[1]->samples[i], r.out[0]->samples[i]);
            ASSERT_EQ(r.out[2]->samples[i], r.out[0]->samples[i]);
        }
    }
    EXPECT_GT(rms(std::vector<float>(r.out[2]->samples, r.out[2]->samples + kN)), 0.1);
}

TEST(CFiltrage, WithoutUsersOutputsAreClearedOnce)
{
    Rig r;
    r.set(0, 3000.0f, 1.0f);
    r.run(0, sine(500, 0.5, 10));
    BufferAudio* o = r.out[0];
    for (long v = 0; v < kVoices; ++v)
        r.f.LibereAdrOutput(v);
    r.run(0, sine(500, 0.5, 1));
    for (long i = -kG; i < kN; ++i)
        ASSERT_EQ(o->samples[i], 0.0f);
}

TEST(CFiltrage, VoicesAreIndependent)
{
    // Voices filter side by side; each must match a filter holding that voice alone.
    Rig many(44100, 7);
    const float cut[7] = {200, 900, 2500, 6000, 11000, 17000, 400};
    const float res[7] = {0, 1.5f, 4, 0.5f, 3, 2, 0};
    for (long v = 0; v < 7; ++v)
        many.set(v, cut[v], res[v] == 0 ? 0.0f : res[v]);
    std::vector<std::vector<float>> x(7), y(7);
    for (long v = 0; v < 7; ++v)
        x[v] = sine(150.0 * (v + 1), 0.3, 40);
    for (long b = 0; b < 40; ++b)
    {
        for (long v = 0; v < 7; ++v)
            many.in[v].next(&x[v][b * kN]);
        many.f.Filtrage();
        for (long v = 0; v < 7; ++v)
            y[v].insert(y[v].end(), many.out[v]->samples, many.out[v]->samples + kN);
    }
    // Zero-resonance voices use no shared generator, so a lone filter reproduces them.
    for (long v : {0L, 6L})
    {
        Rig alone;
        alone.set(0, cut[v], 0.0f);
        const auto ref = alone.run(0, x[v]);
        for (size_t i = 0; i < ref.size(); ++i)
            ASSERT_FLOAT_EQ(y[v][i], ref[i]);
    }
    for (long v = 1; v < 6; ++v)
        EXPECT_GT(rms(y[v]), 1e-3);
}

TEST(CFiltrage, NonFiniteInputsNeverStick)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float input, envelope, cutOff, resonance;
    };
    const Case cases[] = {{"NaN audio", nan, 0.0f, 1000.0f, 2.0f},
                          {"infinite audio", inf, 0.0f, 1000.0f, 0.0f},
                          {"NaN envelope", 0.3f, nan, 1000.0f, 3.0f},
                          {"infinite envelope", 0.3f, inf, 1000.0f, 1.0f},
                          {"NaN cut-off", 0.3f, 0.0f, nan, 1.0f},
                          {"NaN resonance", 0.3f, 0.0f, 1000.0f, nan}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig r(44100, 2);
        Source env;
        r.f.SetAdrBufferModulation(CFiltrage::kInputEnvelope, &env.buf, 0, 7);
        r.p.voice = 0;
        r.p.envelopeAmount = 1.0f;
        r.f.Parametrage(&r.p, CFiltrage::kCodeEnvelopeAmount);
        r.set(0, 1000.0f, 1.0f);
        r.set(1, 1000.0f, 1.0f);
        r.run(0, sine(220, 0.3, 5));

        // One poisoned block, then ordinary input and settings again.
        env.next(c.envelope);
        r.in[0].next(c.input);
        r.in[1].next(0.3f);
        r.set(0, c.cutOff, c.resonance);
        r.f.Filtrage();
        for (long i = 0; i < kN; ++i)
        {
            ASSERT_TRUE(std::isfinite(r.out[0]->samples[i]));
            ASSERT_TRUE(std::isfinite(r.out[1]->samples[i]));
        }
        env.next(0.0f);
        r.set(0, 1000.0f, 1.0f);
        std::vector<float> y;
        for (int b = 0; b < 40; ++b)
        {
            env.next(0.0f);
            y = r.run(0, sine(220, 0.3, 1));
        }
        for (float v : y)
            ASSERT_TRUE(std::isfinite(v));
        EXPECT_GT(rms(y), 0.05);
    }
}

TEST(CFiltrage, SilentInputDecaysToExactZeroWithoutDenormals)
{
    // The all-voices variant keeps filtering a voice after its note; at zero resonance
    // (no input noise) its states must reach zero rather than linger as denormals.
    for (float cutOff : {20.0f, 1000.0f, 19000.0f})
    {
        SCOPED_TRACE(cutOff);
        Rig r;
        r.f.Parametrage(&r.p, CFiltrage::kCodeAllVoicesOn);
        r.set(0, cutOff, 0.0f);
        r.run(0, sine(100, 0.8, 20));
        const auto y = r.silence(0, 600);
        for (float v : y)
            ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
        for (size_t i = y.size() - kN; i < y.size(); ++i)
            ASSERT_EQ(y[i], 0.0f);
    }
}

TEST(CFiltrage, CutOffFollowsSampleRate)
{
    for (float fs : {22050.0f, 48000.0f, 96000.0f})
    {
        SCOPED_TRACE(fs);
        Rig r;
        r.f.ChgtFreq(fs);
        const auto h = impulseResponse(r, 1000.0f, static_cast<long>(fs / 100.0));
        EXPECT_NEAR(dropFrequency(h, 12.04, 250.0, 4000.0, fs) / 1000.0, 1.0, 0.01);
    }
}

TEST(CFiltrage, DriftMovesEachVoiceSlightly)
{
    Rig r(44100, 2);
    r.drift(1e-3f, 0.05f);
    r.set(0, 1000.0f, 0.0f);
    r.set(1, 1000.0f, 0.0f);
    const auto x = sine(1000, 0.2, 400);
    std::vector<float> a, b;
    for (size_t blk = 0; blk + kN <= x.size(); blk += kN)
    {
        r.in[0].next(&x[blk]);
        r.in[1].next(&x[blk]);
        r.f.Filtrage();
        a.insert(a.end(), r.out[0]->samples, r.out[0]->samples + kN);
        b.insert(b.end(), r.out[1]->samples, r.out[1]->samples + kN);
    }
    double diff = 0;
    for (size_t i = a.size() / 2; i < a.size(); ++i)
        diff = std::max(diff, static_cast<double>(std::fabs(a[i] - b[i])));
    EXPECT_GT(diff, 1e-5);
    // 5 % depth at most moves the level at the cut-off by well under 2 dB.
    EXPECT_NEAR(toDb(rms(a, a.size() / 2) / rms(b, b.size() / 2)), 0.0, 2.0);
}

namespace
{
// A direct, one-voice transcription of the filter's per-sample scheme (library arctangent,
// two-row design interpolation, no coefficient reuse), to hold the voice-parallel
// implementation to the same numbers.
struct Reference
{
    double fs = 44100.0;
    const float* pitch = kleo::SharedTables::get().pitch;
    double noiseX = 0.1, driftX = 0.1, drift = 0.0, smoothed = 1000.0;
    float target = 1000.0f, res = 1.0f, envAmount = 0.0f, last = 0.0f;
    double in[4] = {}, out[4] = {}, x1 = 0.0, x2 = 0.0;

    static double logistic(double x, double r)
    {
        x = 4.0 * r * x * (1.0 - x);
        return x <= 0.0 ? 1e-6 : x >= 1.0 ? 0.999999 : x;
    }
    float ratio(float m) const
    {
        if (m > 120.0f)
            return pitch[240];
        if (m < -120.0f)
            return pitch[0];
        const int n = static_cast<int>(m);
        const float w = m - n;
        return w == 0.0f ? pitch[n + 120] : (1.0f - w) * pitch[n + 120] + w * pitch[n + 121];
    }
    static double lookup(const float* row, double f)
    {
        double q;
        int j;
        if (f < 100.0)
        {
            q = f / 10.0;
            j = static_cast<int>(std::floor(q)) - 1;
        }
        else if (f < 1000.0)
        {
            q = f / 100.0;
            j = static_cast<int>(std::floor(q)) + 8;
        }
        else
        {
            q = f / 1000.0;
            j = static_cast<int>(std::floor(q)) + 17;
        }
        const double t = q - std::floor(q);
        return (1.0 - t) * row[j] + t * row[j + 1];
    }

    // One block; env holds two history samples in front of the N current ones, slot is a
    // block-constant matrix cut-off source.
    std::vector<float> block(const float* x, const float* env, float slot)
    {
        using namespace kleo::filtre;
        driftX = logistic(driftX, 1.0);
        smoothed -= 0.9 * (smoothed - target);

        float m[kN];
        bool smooth = std::fabs(env[0] * envAmount - last) <= 0.5f;
        for (long i = 0; i < kN; ++i)
        {
            m[i] = env[i] * envAmount;
            if (i > 0 && std::fabs(m[i] - m[i - 1]) > 0.5f)
                smooth = false;
        }
        const float s = slot * 108.0f;
        if (smooth)
        {
            for (float& v : m)
                v += s;
            const float m0 = m[0];
            if (std::fabs(m0 - last) > 0.5f)
                for (long i = 0; i < kN; ++i)
                    m[i] = last + (i + 1) * ((m0 - last) / kN);
        }
        else
            for (float& v : m)
                v += s;
        last = m[kN - 1];

        float r = res, a = 0, b = 0;
        if (r > 4)
            r = 4, a = 0.005f, b = 0.0128f;
        else if (r <= 0)
            r = 0;
        else
            a = 0.00125f * r, b = 5e-5f * r * r * r * r;
        const int row = r >= 4 ? kRows - 1 : static_cast<int>(r / 0.5f);

        std::vector<float> y(kN);
        for (long i = 0; i < kN; ++i)
        {
            const double f = std::min(static_cast<double>(ratio(m[i])) * smoothed, 19999.0);
            double L = 1, C = 0, W = f, x0 = x[i];
            if (f >= 10.0)
            {
                L = lookup(kGain[row], f);
                if (r >= 4)
                    W = lookup(kDesignHz[kRows - 1], f);
                else
                {
                    const double wl = ((row + 1) * 0.5 - r) * 2.0;
                    W = wl * lookup(kDesignHz[row], f) + (1 - wl) * lookup(kDesignHz[row + 1], f);
                }
            }
            if (r != 0)
            {
                C = r * (f >= 10.0 ? lookup(kFeedback[row], f) : 1.0) / L;
                noiseX = logistic(noiseX, 0.999);
                x0 += m[i] * a + (2 * noiseX - 1) * b;
            }
            const double k = 1 - 8 * fs / (W * 2 * M_PI), g = 1 / (2 - k);
            const double sub[4] = {-0.03125 * x0 + 0.875 * x1 + 0.28125 * x2, -0.125 * x0 + 1.5 * x1 + 0.125 * x2,
                                   -0.25125 * x0 + 2.375 * x1 + 0.03125 * x2, x0};
            x2 = x1;
            x1 = x0;
            double sum = 0;
            for (double u : sub)
            {
                u *= L;
                if (C != 0)
                    u -= C * std::atan(out[3]);
                for (int s = 0; s < 4; ++s)
                {
                    const double o = (u + in[s] - k * out[s]) * g;
                    in[s] = u;
                    out[s] = o;
                    u = o;
                }
                sum += u;
            }
            y[i] = static_cast<float>(0.5 * sum);
        }
        return y;
    }
};
} // namespace

TEST(CFiltrage, MatchesADirectTranscription)
{
    struct Case
    {
        const char* name;
        float cutOff, res, envAmount;
        double envHz;  // a slow sine sweeps the cut-off
        float slotStep;  // the matrix slot toggles between 0 and this every 20 blocks
    };
    const Case cases[] = {{"open, no resonance", 12000, 0, 0, 0, 0},
                          {"swept, mid resonance", 800, 2.3f, 0.4f, 3, 0},
                          {"swept across the grid, full resonance", 150, 4, 0.8f, 1.7, 0},
                          {"high, past the table top", 17000, 3.2f, 0.1f, 5, 0},
                          {"envelope jumps, not ramped", 2000, 1.0f, 0.6f, 0, 0},
                          {"slot jumps over a steady envelope, ramped", 600, 1.5f, 0.2f, 0.01, 0.25f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig r;
        Reference ref;
        Source env, slot(true);
        r.f.SetAdrBufferModulation(CFiltrage::kInputEnvelope, &env.buf, 0, 7);
        r.f.SetAdrBufferModulation(CFiltrage::kInputCutOffSlot, &slot.buf, 0, 19);
        r.p.voice = 0;
        r.p.envelopeAmount = c.envAmount;
        r.f.Parametrage(&r.p, CFiltrage::kCodeEnvelopeAmount);
        r.set(0, c.cutOff, c.res);
        ref.target = c.cutOff;
        ref.res = c.res;
        ref.envAmount = c.envAmount * 108.0f;

        const auto x = sine(97.0, 0.4, 300);
        double worst = 0;
        for (long b = 0; b < 300; ++b)
        {
            std::vector<float> e(kN);
            for (long i = 0; i < kN; ++i)
            {
                const double t = (b * kN + i) / 44100.0;
                e[i] = c.envHz > 0 ? static_cast<float>(0.5 + 0.5 * std::sin(2 * M_PI * c.envHz * t))
                                   : static_cast<float>((b / 20) % 2);
            }
            const float slotValue = (b / 20) % 2 ? c.slotStep : 0.0f;
            env.next(e.data());
            slot.next(slotValue);
            r.in[0].next(&x[b * kN]);
            r.f.Filtrage();
            const auto want = ref.block(&x[b * kN], env.buf.samples, slotValue);
            for (long i = 0; i < kN; ++i)
                worst = std::max(worst, static_cast<double>(std::fabs(r.out[0]->samples[i] - want[i])));
        }
        EXPECT_LT(worst, 1e-5);
    }
}

// Every wide build this processor runs (AVX2, and AVX-512 with its eight lanes per vector)
// against the plain one.
class CFiltrageWide : public ::testing::TestWithParam<kleo::KernelLevel>
{
};

TEST_P(CFiltrageWide, KernelsMatchTheBaseOnesExactly)
{
    using namespace kleo::filtre;
    if (kleo::ProcessorKernels() < GetParam())
        GTEST_SKIP() << "this processor does not run that build";
    kleo::LimitKernels(GetParam());
    const Kernels wide = selectKernels(), base = baseKernels();
    kleo::LimitKernels(kleo::KernelLevel::kAvx512);
    const float* pitch = kleo::SharedTables::get().pitch;

    // Lookups over the whole modulation range, at cut-offs around every decade edge.
    std::vector<float> m;
    for (double s = -130.0; s <= 130.0; s += 0.0137)
        m.push_back(static_cast<float>(s));
    m.push_back(120.0f);
    m.push_back(-120.0f);
    m.push_back(0.0f);
    const long n = static_cast<long>(m.size());
    for (float r : {0.0f, 0.7f, 2.5f, 4.0f})
    {
        const RowSet rows = rowsFor(r);
        for (double cut : {10.0, 99.99, 100.0, 999.0, 1000.0, 15000.0, 19999.0})
        {
            SCOPED_TRACE(cut);
            std::vector<double> w1(n), f1(n), g1(n), w2(n), f2(n), g2(n);
            wide.lookup(n, m.data(), cut, rows, pitch, w1.data(), f1.data(), g1.data());
            base.lookup(n, m.data(), cut, rows, pitch, w2.data(), f2.data(), g2.data());
            for (long i = 0; i < n; ++i)
            {
                ASSERT_EQ(w1[i], w2[i]) << m[i];
                ASSERT_EQ(f1[i], f2[i]) << m[i];
                ASSERT_EQ(g1[i], g2[i]) << m[i];
            }
            // The section coefficients from those values, at both rates' 8 fs.
            for (double eightFs : {8.0 * 44100.0, 8.0 * 96000.0})
            {
                std::vector<double> k1(n), q1(n), c1(n, -1.0), k2(n), q2(n), c2(n, -2.0);
                wide.coefficients(n, r, eightFs, w2.data(), f2.data(), g2.data(), k1.data(), q1.data(), c1.data());
                base.coefficients(n, r, eightFs, w2.data(), f2.data(), g2.data(), k2.data(), q2.data(), c2.data());
                for (long i = 0; i < n; ++i)
                {
                    ASSERT_EQ(k1[i], k2[i]) << m[i];
                    ASSERT_EQ(q1[i], q2[i]) << m[i];
                    ASSERT_EQ(c1[i], c2[i]) << m[i];
                }
            }
        }
    }

    // The section recursion for every lane count, on varied coefficients and inputs; then with
    // groups of four lanes free of feedback (C = 0, their bits cleared so that a vector made of
    // such groups skips the arctangent): every other group, so that an eight-lane vector mixes
    // lanes with and without, and every other pair of groups, so that whole eight-lane vectors
    // go without. Neither must change anything against running every lane through it.
    for (const unsigned feedbackGroups : {~0u, 0xaaaaaaaau, 0xccccccccu})
        for (int used : {1, 3, 4, 5, 9, 12, 32})
        {
            SCOPED_TRACE(used);
            SCOPED_TRACE(feedbackGroups);
            LaneBlock block;
            ASSERT_TRUE(block.allocate(kN));
            double seed = 0.37;
            auto next = [&] { return seed = 3.99 * seed * (1.0 - seed); };
            for (long i = 0; i < kN; ++i)
                for (int l = 0; l < kLanes; ++l)
                {
                    const long at = i * kRowStride + l;
                    block.x[at] = 2.0 * next() - 1.0;
                    block.k[at] = -50.0 * next();
                    block.g[at] = 1.0 / (2.0 - block.k[at]);
                    block.gain[at] = 0.6 + 0.4 * next();
                    block.feedback[at] = 4.0 * next();
                    if (((feedbackGroups >> (l / kVecLanes)) & 1u) == 0)
                        block.feedback[at] = 0.0;
                }
            block.padFrom(used, kN);
            LaneStates s1 = {}, s2 = {}, s3 = {};
            for (int s = 0; s < kStateCount; ++s)
                for (int l = 0; l < kLanes; ++l)
                    s1[s][l] = s2[s][l] = s3[s][l] = 0.1 * next();
            std::vector<float> o1(kN * kLanes), o2(kN * kLanes), o3(kN * kLanes);
            for (int rep = 0; rep < 3; ++rep)
            {
                block.feedbackVectors = feedbackGroups;
                wide.run(block, kN, used, s1, o1.data());
                base.run(block, kN, used, s2, o2.data());
                block.feedbackVectors = ~0u;
                base.run(block, kN, used, s3, o3.data());
            }
            for (long i = 0; i < kN; ++i)
                for (int l = 0; l < used; ++l)
                {
                    ASSERT_EQ(o1[i * kLanes + l], o2[i * kLanes + l]);
                    ASSERT_EQ(o2[i * kLanes + l], o3[i * kLanes + l]);
                }
            for (int s = 0; s < kStateCount; ++s)
                for (int l = 0; l < used; ++l)
                {
                    ASSERT_EQ(s1[s][l], s2[s][l]);
                    ASSERT_EQ(s2[s][l], s3[s][l]);
                }
        }
}

INSTANTIATE_TEST_SUITE_P(EveryWideBuild, CFiltrageWide,
                         ::testing::Values(kleo::KernelLevel::kAvx2, kleo::KernelLevel::kAvx512),
                         [](const auto& info) {
                             return info.param == kleo::KernelLevel::kAvx2 ? std::string("Avx2")
                                                                           : std::string("Avx512");
                         });

TEST(CFiltrage, InitRefusesBlockShapesItCannotHold)
{
    struct Case
    {
        const char* name;
        int64_t n, g;
        long expected;
    };
    const Case cases[] = {{"engine shape", 44, 9, 0}, {"empty block", 0, 9, 1},
                          {"history longer than the block", 8, 9, 1}, {"negative history", 44, -1, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFiltrage f;
        ParamFiltrage p;
        p.blockLength = c.n;
        p.history = c.g;
        EXPECT_EQ(f.Init(&p, 2, 44100), c.expected);
        f.Filtrage();  // harmless either way
    }
}
