#include "CVca.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
constexpr long kN = 44;
constexpr long kG = 9;

struct Source
{
    explicit Source(int64_t constant = 0) : data(kG + kN, 0.0f)
    {
        buffer.constant = constant;
        buffer.samples = data.data() + kG;
        buffer.history = kG;
        buffer.length = kN;
    }
    void fill(float v) { std::fill(data.begin(), data.end(), v); }
    // Writes the next block as an upstream module would: history first, then N new samples.
    void push(const float* x)
    {
        std::copy(data.end() - kG, data.end(), data.begin());
        std::copy(x, x + kN, buffer.samples);
    }
    std::vector<float> data;
    BufferAudio buffer;
};

std::vector<float> sine(double freq, double amplitude, size_t n, double fs)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * freq * i / fs));
    return x;
}

// The DC tracker's response: x - dc with dc <- A dc + B x, i.e. A (1 - z^-1) / (1 - A z^-1).
double dcTrackerGain(double f, double fs)
{
    const double a = static_cast<float>(std::pow(10.0, -40.0 / fs));
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
    return std::abs(a * (1.0 - z1) / (1.0 - a * z1));
}

// The low-passed copy: bilinear one-pole with K1 = 1 - fs/400, K2 = 1/(2 - K1).
double lowPassGain(double f, double fs)
{
    const double k1 = 1.0 - fs / 400.0;
    const double k2 = 1.0 / (2.0 - k1);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
    return std::abs(k2 * (1.0 + z1) / (1.0 + k1 * k2 * z1));
}

// One amplifier with one voice wired as the engine wires it: the filter output as audio input,
// the amplifier envelope, and a user on both outputs.
struct Rig
{
    explicit Rig(float fs = 44100.0f, long voice = 0) : voice(voice)
    {
        record.voiceCount = 32;
        record.blockLength = kN;
        record.history = kG;
        ok = vca.Init(&record, CVca::kInit, fs) == 0;
        out = vca.GetAdrOutput(CVca::kOutputVoice, voice);
        low = vca.GetAdrOutput(CVca::kOutputLowPassed, voice);
        vca.SetAdrBufferInput(CVca::kInputAudio, &in.buffer, voice);
        vca.SetAdrModulation(CVca::kModulationEnvelope, &env.buffer, voice, 8);
        env.fill(1.0f);
        setState(CVca::kPlaying);
    }
    void setState(int64_t s)
    {
        record.voice = voice;
        record.voiceState = s;
        vca.Parametrage(&record, CVca::kVoiceState);
    }
    void level(float l)
    {
        record.level = l;
        vca.Parametrage(&record, CVca::kMasterLevel);
    }
    void softClip(bool on)
    {
        record.softClip = on ? 1 : 0;
        vca.Parametrage(&record, CVca::kSoftClip);
    }
    // Runs x (a multiple of N long) and returns output 2 and output 3.
    std::pair<std::vector<float>, std::vector<float>> run(const std::vector<float>& x)
    {
        std::vector<float> a, b;
        for (size_t i = 0; i + kN <= x.size(); i += kN)
        {
            in.push(x.data() + i);
            vca.GestionVca();
            a.insert(a.end(), out->samples, out->samples + kN);
            b.insert(b.end(), low->samples, low->samples + kN);
        }
        return {a, b};
    }
    std::vector<float> runSilence(int blocks) { return run(std::vector<float>(blocks * kN, 0.0f)).first; }

    long voice;
    ParamVca record;
    CVca vca;
    Source in, env;
    BufferAudio* out = nullptr;
    BufferAudio* low = nullptr;
    bool ok = false;
};

std::vector<float> tail(const std::vector<float>& x, size_t n)
{
    return std::vector<float>(x.end() - n, x.end());
}

// Amplitude of the component at f, by a least-squares fit of a sine and a cosine over the
// whole of x: exact for any window length, unlike an RMS over partial cycles.
double amplitudeAt(const std::vector<float>& x, double f, double fs)
{
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double s = std::sin(2.0 * M_PI * f * i / fs);
        const double c = std::cos(2.0 * M_PI * f * i / fs);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    return std::hypot(a, b);
}
} // namespace

TEST(Vca, GainIsEnvelopeTimesModulationTimesMasterGain)
{
    const float slope = std::sqrt(20.0f) - 1.0f / 8000.0f;
    const auto mod = [slope](float m) { return 1.0 + (slope * m + 1.0f / 8000.0f); };
    struct Case
    {
        const char* name;
        float envelope;
        float level;
        std::vector<float> slots;
        double gain;
    };
    const Case cases[] = {
        {"no modulation: twice envelope times half the level", 1.0f, 1.0f, {}, 1.0},
        {"envelope scales", 0.5f, 1.0f, {}, 0.5},
        {"level scales", 1.0f, 0.3f, {}, 0.3},
        {"envelope held to 1", 1.7f, 1.0f, {}, 1.0},
        {"negative envelope is silence", -0.4f, 1.0f, {}, 0.0},
        {"small positive modulation", 1.0f, 1.0f, {0.01f}, 0.5 * mod(0.01f)},
        {"two slots add", 0.8f, 1.0f, {0.3f, 0.2f}, 0.4 * mod(0.5f)},
        {"modulation held to 1.1", 1.0f, 1.0f, {3.0f}, 0.5 * mod(1.1f)},
        {"negative modulation lowers", 1.0f, 1.0f, {-0.1f}, 0.5 * mod(-0.1f)},
        {"strongly negative modulation is silence", 1.0f, 1.0f, {-0.5f}, 0.0},
        {"slots summing to 0 count as none", 1.0f, 1.0f, {0.25f, -0.25f}, 1.0},
    };
    const double f = 1000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.ok);
        rig.env.fill(c.envelope);
        rig.level(c.level);
        std::vector<std::unique_ptr<Source>> slots;
        for (float s : c.slots)
        {
            slots.push_back(std::make_unique<Source>(1));
            slots.back()->buffer.samples[0] = s;
            ASSERT_EQ(rig.vca.SetAdrModulation(CVca::kModulationAmplitude, &slots.back()->buffer, 0, 20), 0);
        }
        const auto x = sine(f, 0.5, 300 * kN, 44100.0);
        const auto y = rig.run(x).first;
        const double measured = kleo::test::rms(tail(y, 100 * kN)) / kleo::test::rms(tail(x, 100 * kN));
        EXPECT_NEAR(measured, c.gain * dcTrackerGain(f, 44100.0), 2e-3 * std::max(1.0, c.gain));
    }
}

TEST(Vca, ModulationGainGlidesPerSampleWithoutSteps)
{
    struct Case
    {
        const char* name;
        float rate;        // Init rate
        float rateChange;  // 0: none
        double timeConstantMs;
    };
    const Case cases[] = {{"44.1 kHz", 44100.0f, 0.0f, 5.0}, {"changed to 96 kHz", 44100.0f, 96000.0f, 5.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(c.rate);
        ASSERT_TRUE(rig.ok);
        double fs = c.rate;
        if (c.rateChange > 0)
        {
            rig.vca.ChgtFreq(c.rateChange);
            fs = c.rateChange;
        }
        // A Nyquist-rate square passes the DC tracker at a fixed gain, so |output| is the gain.
        std::vector<float> x(400 * kN);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (i % 2) ? -0.5f : 0.5f;
        rig.run(std::vector<float>(x.begin(), x.begin() + 200 * kN));  // q settles at 1
        const double before = std::fabs(rig.out->samples[kN - 1]);

        Source slot(1);
        slot.buffer.samples[0] = 0.5f;  // target a = 2.236...: the gain factor goes from 2 to 3.236
        rig.vca.SetAdrModulation(CVca::kModulationAmplitude, &slot.buffer, 0, 3);
        const auto y = rig.run(std::vector<float>(x.begin() + 200 * kN, x.end())).first;
        const double after = std::fabs(y.back());
        EXPECT_NEAR(after / before, (1.0 + std::sqrt(20.0) * 0.5) / 2.0, 1e-3);

        std::vector<double> g(y.size());
        for (size_t i = 0; i < y.size(); ++i)
            g[i] = std::fabs(y[i]);
        size_t cross = 0;
        const double mark = before + (after - before) * (1.0 - std::exp(-1.0));
        while (cross < g.size() && g[cross] < mark)
            ++cross;
        EXPECT_NEAR(static_cast<double>(cross), c.timeConstantMs * fs / 1000.0, 2.0);
        double maxStep = g[0] - before;
        for (size_t i = 1; i < g.size(); ++i)
            maxStep = std::max(maxStep, std::fabs(g[i] - g[i - 1]));
        const double k = 1.0 - std::exp(-1000.0 / (c.timeConstantMs * fs));
        EXPECT_LT(maxStep, (after - before) * k * 1.01);
    }
}

TEST(Vca, MasterGainApproachesItsTargetOncePerBlock)
{
    Rig rig;
    ASSERT_TRUE(rig.ok);
    EXPECT_EQ(rig.vca.GetMasterGain(), 1.0f);
    rig.level(0.2f);
    EXPECT_FLOAT_EQ(rig.vca.GetMasterTarget(), 0.1f);
    rig.runSilence(1);
    const double kb = 1.0 - std::exp(-kN / (5.0 * 44.1));
    EXPECT_NEAR(rig.vca.GetMasterGain(), 1.0 + kb * (0.1 - 1.0), 1e-6);
    rig.runSilence(1);
    EXPECT_NEAR(rig.vca.GetMasterGain(), 0.1 + (1.0 - kb) * (1.0 - kb) * 0.9, 1e-6);

    // Level 0 reaches exactly 0 and silences the voice.
    rig.level(0.0f);
    rig.runSilence(200);
    EXPECT_EQ(rig.vca.GetMasterGain(), 0.0f);
    const auto y = rig.run(sine(440.0, 1.0, 10 * kN, 44100.0)).first;
    EXPECT_EQ(kleo::test::peak(y), 0.0);
    // A NaN level is not taken.
    rig.level(std::nanf(""));
    EXPECT_EQ(rig.vca.GetMasterTarget(), 0.0f);
}

// With no voice sounding there is nothing for the approach to smooth: a new level is in force at
// once, so the first note after a sound's load sounds at that sound's level. A new instance starts
// at gain 1; approached, a sound of level 0.2 played its first 20 ms up to 17 dB too loud.
TEST(Vca, MasterGainTakesANewLevelAtOnceWhileNoVoiceSounds)
{
    Rig rig;
    ASSERT_TRUE(rig.ok);
    rig.setState(CVca::kIdle);
    rig.level(0.2f);
    EXPECT_FLOAT_EQ(rig.vca.GetMasterGain(), 0.1f);

    // The note that follows never sounds above 2 x envelope x 0.1, from its first block on.
    rig.setState(CVca::kPlaying);
    const auto y = rig.run(sine(441.0, 1.0, 20 * kN, 44100.0)).first;
    EXPECT_LE(kleo::test::peak(std::vector<float>(y.begin(), y.begin() + 2 * kN)), 0.2 * 1.001);
    EXPECT_NEAR(kleo::test::peak(tail(y, 4 * kN)), 0.2, 0.002);

    // While it sounds, a change is approached as before.
    rig.level(1.0f);
    EXPECT_FLOAT_EQ(rig.vca.GetMasterGain(), 0.1f);
}

TEST(Vca, SoftClipFollowsFourTimesArctangentOfAQuarter)
{
    const double amplitudes[] = {0.5, 2.0, 8.0, 40.0};
    for (double a : amplitudes)
    {
        SCOPED_TRACE(a);
        const auto x = sine(200.0, a, 400 * kN, 44100.0);
        Rig plain, clipped;
        ASSERT_TRUE(plain.ok && clipped.ok);
        plain.level(1.0f);
        clipped.level(1.0f);
        clipped.softClip(true);
        const auto v = tail(plain.run(x).first, 200 * kN);
        const auto y = tail(clipped.run(x).first, 200 * kN);
        const double pv = kleo::test::peak(v);
        const double expected = 4.0 * 1.00632345 * std::atan(std::min(1.00713222 * 0.25 * pv, 9.998779296875));
        EXPECT_NEAR(kleo::test::peak(y), expected, 2e-3 * expected);
        if (a <= 0.5)
        {
            EXPECT_NEAR(kleo::test::peak(y) / pv, 1.0, 1e-2);  // small signals pass almost unchanged
        }
        if (a >= 40.0)
        {
            EXPECT_NEAR(kleo::test::peak(y), 4.0 * 1.00632345 * 1.4711157, 3e-3);
        }
    }
}

TEST(Vca, LowPassedCopyKeepsItsCornerAtEveryRate)
{
    struct Case
    {
        const char* name;
        float rateChange;  // 0: Init rate only
    };
    const Case cases[] = {{"44.1 kHz", 0.0f}, {"changed to 96 kHz", 96000.0f}, {"changed to 22.05 kHz", 22050.0f}};
    const double freqs[] = {20.0, 127.3, 500.0, 3000.0};
    for (const auto& c : cases)
    {
        for (double f : freqs)
        {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(f) + " Hz");
            Rig rig;
            ASSERT_TRUE(rig.ok);
            double fs = 44100.0;
            if (c.rateChange > 0)
            {
                rig.vca.ChgtFreq(c.rateChange);
                fs = c.rateChange;
            }
            const size_t blocks = static_cast<size_t>(fs * 0.6 / kN);
            const auto [y2, y3] = rig.run(sine(f, 0.5, blocks * kN, fs));
            const size_t n = static_cast<size_t>(fs * 0.25 / kN) * kN;
            const double db = kleo::test::toDb(amplitudeAt(tail(y3, n), f, fs) / amplitudeAt(tail(y2, n), f, fs));
            EXPECT_NEAR(db, kleo::test::toDb(lowPassGain(f, fs)), 0.05);
            if (f == 127.3)
            {
                EXPECT_NEAR(db, -3.0, 0.1);
            }
        }
    }
}

TEST(Vca, DcTrackerTimeConstantFollowsTheRate)
{
    const float rates[] = {44100.0f, 96000.0f, 22050.0f};
    for (float fs : rates)
    {
        SCOPED_TRACE(fs);
        Rig rig;
        ASSERT_TRUE(rig.ok);
        rig.vca.ChgtFreq(fs);
        rig.level(1.0f);
        rig.runSilence(static_cast<int>(fs * 0.05 / kN));  // modulation gain settles
        const auto y = rig.run(std::vector<float>(static_cast<size_t>(fs * 0.05 / kN) * kN, 1.0f)).first;
        EXPECT_NEAR(y[0], 1.0, 1e-2);
        size_t cross = 0;
        while (cross < y.size() && y[cross] > std::exp(-1.0))
            ++cross;
        // dc <- A dc + B x with A = 10^(-40/fs): 1/e after fs / (40 ln 10) samples, 10.86 ms.
        EXPECT_NEAR(cross * 1000.0 / fs, 1000.0 / (40.0 * std::log(10.0)), 0.05);
    }
}

TEST(Vca, VoiceStatesAndUsersDecideWhatIsRendered)
{
    Rig rig(44100.0f, 5);
    ASSERT_TRUE(rig.ok);
    const auto x = sine(300.0, 0.5, 20 * kN, 44100.0);
    rig.run(x);
    ASSERT_GT(kleo::test::peak(std::vector<float>(rig.out->samples, rig.out->samples + kN)), 0.1);
    ASSERT_NE(rig.vca.GetDcState(5), 0.0f);

    // Playing to idle clears both outputs, history included.
    rig.setState(CVca::kIdle);
    for (long i = -kG; i < kN; ++i)
    {
        ASSERT_EQ(rig.out->samples[i], 0.0f);
        ASSERT_EQ(rig.low->samples[i], 0.0f);
    }
    // The next block resets the idle voice's states; idle voices are not rendered.
    rig.run(x);
    EXPECT_EQ(rig.vca.GetDcState(5), 0.0f);
    EXPECT_EQ(rig.out->samples[3], 0.0f);
    // The operating-variant codes do not concern the amplifier.
    rig.vca.Parametrage(&rig.record, CVca::kAllVoicesOn);
    rig.run(x);
    EXPECT_EQ(rig.out->samples[3], 0.0f);

    // Without its audio input a playing voice is silent, the low-passed copy too.
    rig.setState(CVca::kPlaying);
    rig.run(x);
    rig.vca.LibereAdrInput(CVca::kInputAudio, 5);
    rig.vca.SetAdrBufferInput(7, &rig.in.buffer, 5);  // counts an input, attaches nothing
    rig.run(x);
    for (long i = 0; i < kN; ++i)
    {
        ASSERT_EQ(rig.out->samples[i], 0.0f);
        ASSERT_EQ(rig.low->samples[i], 0.0f);
    }

    // On only with both a user and an input: losing the last user clears once and stops.
    rig.vca.SetAdrBufferInput(CVca::kInputAudio, &rig.in.buffer, 5);
    rig.run(x);
    ASSERT_NE(rig.out->samples[0], 0.0f);
    rig.vca.LibereAdrOutput(CVca::kOutputVoice, 5);
    EXPECT_TRUE(rig.vca.IsOn());
    rig.vca.LibereAdrOutput(CVca::kOutputLowPassed, 5);
    EXPECT_FALSE(rig.vca.IsOn());
    rig.run(x);
    for (long i = -kG; i < kN; ++i)
        ASSERT_EQ(rig.out->samples[i], 0.0f);

    EXPECT_EQ(rig.vca.GetAdrOutput(1, 5), nullptr);
    EXPECT_EQ(rig.vca.SetAdrModulation(6, &rig.env.buffer, 5, 1), 1);
}

TEST(Vca, AmplitudeSlotsFillUpAndFreeByKey)
{
    Rig rig;
    ASSERT_TRUE(rig.ok);
    Source m(1);
    for (long k = 0; k < CVca::kModulationSlots; ++k)
        EXPECT_EQ(rig.vca.SetAdrModulation(CVca::kModulationAmplitude, &m.buffer, 0, k % 3), 0);
    EXPECT_EQ(rig.vca.SetAdrModulation(CVca::kModulationAmplitude, &m.buffer, 0, 4), 1);
    rig.vca.LibereAdrModulation(CVca::kModulationAmplitude, 0, 2);
    EXPECT_EQ(rig.vca.SetAdrModulation(CVca::kModulationAmplitude, &m.buffer, 0, 4), 0);
    EXPECT_EQ(rig.vca.SetAdrModulation(CVca::kModulationAmplitude, &m.buffer, 0, 4), 0);
    EXPECT_EQ(rig.vca.SetAdrModulation(CVca::kModulationAmplitude, &m.buffer, 0, 4), 1);

    // Detaching the envelope leaves the gain at its ceiling of 1 (times 2 x master).
    rig.vca.LibereAdrModulation(CVca::kModulationEnvelope, 0, 8);
    for (int i = 0; i < 6; ++i)
        rig.vca.LibereAdrModulation(CVca::kModulationAmplitude, 0, i);
    rig.env.fill(0.0f);
    rig.level(1.0f);
    const auto x = sine(1000.0, 0.5, 200 * kN, 44100.0);
    const auto y = rig.run(x).first;
    EXPECT_NEAR(kleo::test::rms(tail(y, 50 * kN)) / kleo::test::rms(tail(x, 50 * kN)),
                dcTrackerGain(1000.0, 44100.0), 2e-3);
}

TEST(Vca, PoisonedInputRecoversAndSilenceStaysOutOfDenormals)
{
    Rig rig;
    ASSERT_TRUE(rig.ok);
    rig.level(1.0f);
    auto x = sine(220.0, 0.8, 40 * kN, 44100.0);
    x[10 * kN + 3] = std::nanf("");
    x[20 * kN + 5] = INFINITY;
    Source slot(1);
    slot.buffer.samples[0] = std::nanf("");
    rig.vca.SetAdrModulation(CVca::kModulationAmplitude, &slot.buffer, 0, 1);
    rig.env.buffer.samples[7] = std::nanf("");  // a NaN envelope sample gives gain 0
    const auto y = rig.run(x).first;
    // Each poisoned block may carry the fault, the next one is clean again.
    for (size_t i = 0; i < y.size(); ++i)
    {
        const size_t block = i / kN;
        if (block != 10 && block != 20)
        {
            ASSERT_TRUE(std::isfinite(y[i])) << i;
        }
    }
    EXPECT_NEAR(kleo::test::peak(tail(y, 5 * kN)), 0.8, 0.02);

    // A note ends into exact silence while the voice still plays: the states must settle at
    // exact zero instead of decaying through the denormal range.
    rig.env.fill(1.0f);
    rig.run(sine(220.0, 0.8, 20 * kN, 44100.0));
    bool subnormal = false;
    for (int b = 0; b < 3 * 1003; ++b)
    {
        const auto [o2, o3] = rig.run(std::vector<float>(kN, 0.0f));
        for (long i = 0; i < kN; ++i)
            subnormal |= std::fpclassify(o2[i]) == FP_SUBNORMAL || std::fpclassify(o3[i]) == FP_SUBNORMAL;
    }
    EXPECT_FALSE(subnormal);
    EXPECT_EQ(rig.vca.GetDcState(0), 0.0f);
    EXPECT_EQ(rig.low->samples[kN - 1], 0.0f);
}

TEST(VcaLife, RejectsUnusableGeometryAndIsInertUntilInit)
{
    CVca vca;
    vca.GestionVca();
    EXPECT_EQ(vca.GetAdrOutput(CVca::kOutputVoice, 0), nullptr);
    ParamVca r;
    r.blockLength = 0;
    EXPECT_EQ(vca.Init(&r, CVca::kInit, 44100.0f), 1);
    r.blockLength = 44;
    r.history = -2;
    EXPECT_EQ(vca.Init(&r, CVca::kInit, 44100.0f), 1);
    r.history = 9;
    EXPECT_EQ(vca.Init(&r, CVca::kInit, 0.0f), 1);
    EXPECT_EQ(vca.Init(&r, CVca::kInit, 44100.0f), 0);
    vca.ChgtFreq(-1.0f);  // ignored: the coefficients stay usable
    Rig rig;
    ASSERT_TRUE(rig.ok);
    rig.vca.ChgtFreq(0.0f);
    rig.level(1.0f);
    const auto y = rig.run(sine(500.0, 0.5, 50 * kN, 44100.0)).first;
    EXPECT_NEAR(kleo::test::peak(tail(y, 10 * kN)), 0.5, 0.01);
}
