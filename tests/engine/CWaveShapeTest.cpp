/*
 * Checks CWaveShape, a per-voice arctangent saturator that works in place at twice the sample
 * rate, against several independent yardsticks. ReferenceShaper recomputes its output one sample
 * at a time, the settled level is predicted from the two filter gains, and the wider kernel builds
 * are compared with the plain one. Signals mostly pass through run(), which cuts them into blocks
 * for Traitement on one voice. The shaper keeps each voice's history between blocks and between
 * runs, so tests that need an empty start call ReInit or build a new instance.
 */
#include "CWaveShape.h"
#include "KleoKernels.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double kFs = 44100.0;
constexpr double kFilterSum = 1.00632345;  // all 66 taps: the decimation's DC gain
constexpr double kPhaseSum = 1.00713222;   // doubled taps of one phase: the interpolation's

// Straightforward per-sample form of the shaper, written from the algorithm with unbounded
// histories: the production code's chunked, mirrored loops must agree with it sample for sample.
class ReferenceShaper
{
public:
    // One window of zeros in each history lets the first call look back without underflow: after
    // its push the newest input index is 32, and the oldest one read is 32 - 1 - 31 = 0.
    ReferenceShaper() : in_(32, 0.0f), out_(66, 0.0f) {}

    // One input gives two shaped values at the double rate, then one output. The interpolation
    // starts at n - 1, so a sample first affects the output one call after it was passed in.
    float process(float x)
    {
        const double* h = CWaveShape::GetFilter();
        if (!std::isfinite(x) || std::fabs(x) < 1e-20f)
            x = 0.0f;
        in_.push_back(x);
        const size_t n = in_.size() - 1;  // newest
        double a0 = 0.0, a1 = 0.0;
        // Odd taps 1 to 63 form the first half-step and even taps 2 to 64 the second; taps 0 and
        // 65 serve only the decimation. Each phase holds about half the filter's sum, hence the
        // factor 2. As the filter is symmetric, both phases have the same gain, so one kPhaseSum
        // covers them.
        for (int k = 0; k < 32; ++k)
        {
            a0 += in_[n - 1 - k] * (2.0 * h[2 * k + 1]);
            a1 += in_[n - 1 - k] * (2.0 * h[2 * k + 2]);
        }
        // Pushed in time order, a0 before a1; swapped, each would meet the other's taps in the
        // decimation.
        out_.push_back(shape(static_cast<float>(a0)));
        out_.push_back(shape(static_cast<float>(a1)));
        const size_t newest = out_.size() - 1;
        double acc = 0.0;
        for (int m = 0; m < 66; ++m)
            acc += out_[newest - m] * h[m];
        return static_cast<float>(acc);
    }

    // Table entry j covers -10 to just under 10 in steps of 20/16384, with exact zero at j = 8192.
    static float entry(int j) { return static_cast<float>(std::atan((j - 8192) * 20.0 / 16384.0)); }

    static float shape(float v)
    {
        // Values at or past the ends must leave before the index is computed. Exactly -10 may go
        // on, as it maps to position 0, while 10 would map to 16384, one past the last entry.
        if (v >= 10.0f)
            return entry(16383);
        if (v < -10.0f)
            return entry(0);
        // 819.2 is 16384/20, the entries per unit. For v = 1, t is 9011.2, so the result is 0.8 of
        // entry 9011 plus 0.2 of entry 9012.
        const double t = v * 819.2 + 8192.0;
        const int i = static_cast<int>(t);
        const float f = static_cast<float>(t - i);
        return (1.0f - f) * entry(i) + f * entry(std::min(i + 1, 16383));
    }

private:
    std::vector<float> in_;
    std::vector<float> out_;
};

std::vector<float> sine(double freq, double amplitude, size_t n, double phase = 0.0)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * freq * i / kFs + phase));
    return x;
}

// Runs x through one voice in blocks of `block` samples.
std::vector<float> run(CWaveShape& s, std::vector<float> x, long voice, size_t block = 44)
{
    for (size_t i = 0; i < x.size(); i += block)
        s.Traitement(x.data() + i, static_cast<long>(std::min(block, x.size() - i)), voice);
    return x;
}

class WaveShape : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(shaper.Init(static_cast<float>(kFs)), 0); }
    CWaveShape shaper;
};
} // namespace

TEST(WaveShapeTable, EntriesAndEdgesFollowTheArctangent)
{
    const float* t = CWaveShape::GetTable();
    EXPECT_FLOAT_EQ(t[0], static_cast<float>(std::atan(-10.0)));
    EXPECT_EQ(t[8192], 0.0f);
    // The last entry is one step short of 10: (16383 - 8192) * 20 / 16384 = 9.998779296875.
    EXPECT_FLOAT_EQ(t[16383], static_cast<float>(std::atan(9.998779296875)));
    EXPECT_FLOAT_EQ(t[8192 + 819], static_cast<float>(std::atan(819 * 20.0 / 16384)));

    const double* h = CWaveShape::GetFilter();
    double sum = 0.0;
    for (int i = 0; i < 66; ++i)
    {
        EXPECT_EQ(h[i], h[65 - i]) << i;
        sum += h[i];
    }
    EXPECT_NEAR(sum, kFilterSum, 1e-6);
}

TEST(WaveShapeThread, ConcurrentInstancesShareOneImmutableTable)
{
    std::vector<std::thread> threads;
    // Each thread writes only its own slot and the slots are read after the joins, so no lock is
    // needed.
    std::vector<const float*> seen(8, nullptr);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] {
            CWaveShape s;
            ASSERT_EQ(s.Init(48000.0f), 0);
            std::vector<float> x(100, 0.5f);
            s.Traitement(x.data(), 100, i);
            seen[i] = CWaveShape::GetTable();
        });
    for (auto& t : threads)
        t.join();
    for (const float* p : seen)
        EXPECT_EQ(p, seen[0]);
    // Destroying instances leaves the table in place for the others.
    EXPECT_FLOAT_EQ(CWaveShape::GetTable()[16383], static_cast<float>(std::atan(9.998779296875)));
}

TEST_F(WaveShape, ConstantInputSettlesOnTheStaticCurve)
{
    const float inputs[] = {-40.0f, -8.0f, -2.0f, -1.0f, -0.3f, -0.01f, 0.0f, 0.01f, 0.1f, 0.5f,
                            1.0f,   2.0f,  5.0f,  9.0f,  9.9f,  12.0f,  100.0f};
    long voice = 0;
    for (float c : inputs)
    {
        SCOPED_TRACE(c);
        shaper.ReInit(voice);
        const auto y = run(shaper, std::vector<float>(200, c), voice);
        // A constant is first scaled by the interpolation gain, then limited to the table's range,
        // shaped, and scaled by the decimation gain. For c = 1 that is atan(1.00713) * 1.00632,
        // about 0.7939; 9.9 becomes 9.9706 and still falls inside the table, while 12 is held at
        // its last entry.
        const double interpolated = std::clamp(kPhaseSum * c, -10.0, 9.998779296875);
        EXPECT_NEAR(y.back(), kFilterSum * std::atan(interpolated), 2e-5);
        // Settled: the last 100 samples are flat.
        for (size_t i = 100; i < y.size(); ++i)
            EXPECT_EQ(y[i], y.back());
        voice = (voice + 1) % CWaveShape::kVoices;
    }
    // Far beyond the table the result is the edge entry through the decimation's gain.
    shaper.ReInit(3);
    EXPECT_NEAR(run(shaper, std::vector<float>(200, 1e6f), 3).back(),
                kFilterSum * std::atan(9.998779296875), 1e-6);
}

TEST_F(WaveShape, MatchesThePerSampleFormAcrossBlockSizesAndHistoryWraps)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
    std::vector<float> x(5000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = uni(rng) * (i < 2500 ? 0.7f : 14.0f);  // gentle, then deep into saturation

    ReferenceShaper ref;
    std::vector<float> expected(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        expected[i] = ref.process(x[i]);

    const size_t blocks[] = {1, 7, 44, 129, 300};
    for (size_t b : blocks)
    {
        SCOPED_TRACE(b);
        // A new instance for each block size, because the reference also started from empty
        // histories.
        CWaveShape s;
        ASSERT_EQ(s.Init(kFs), 0);
        const auto y = run(s, x, 5, b);
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(y[i]) - expected[i]));
        EXPECT_LT(worst, 1e-6);
    }
}

// Every wider build of the filter loops and the table lookup this processor runs (AVX2,
// AVX-512) computes what the plain build does, to the bit: every block length (the loops'
// tails), gentle and saturating levels, tiny inputs.
TEST(WaveShapeBuilds, EveryBuildAgreesWithThePlainOneToTheBit)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
    std::vector<float> x(6000);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The last third stays below the 1e-20 threshold under which inputs count as zero.
        const float level = i < 2000 ? 0.5f : (i < 4000 ? 12.0f : 1e-21f);
        x[i] = uni(rng) * level;
    }
    auto shaperAt = [](kleo::KernelLevel level) {
        // The limit is in force only while the instance is built and initialised. The comparison
        // relies on the shaper keeping the loops chosen then, since both shapers run after it is
        // lifted.
        kleo::LimitKernels(level);
        auto s = std::make_unique<CWaveShape>();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda must
        // return the shaper.
        EXPECT_EQ(s->Init(static_cast<float>(kFs)), 0);
        kleo::ForcePlainKernels(false);
        return s;
    };
    auto plain = shaperAt(kleo::KernelLevel::kPlain);
    for (const auto level : {kleo::KernelLevel::kAvx2, kleo::KernelLevel::kAvx512})
    {
        // Relies on the enum's values rising with width; a level above the processor's own is
        // skipped.
        if (static_cast<int>(level) > static_cast<int>(kleo::ProcessorKernels()))
            continue;
        SCOPED_TRACE(static_cast<int>(level));
        auto wide = shaperAt(level);
        // Lengths 1 to 20 one by one, then 27, 34 and so on up to 69.
        for (size_t block = 1; block <= 70; block += (block < 20 ? 1 : 7))
        {
            SCOPED_TRACE(block);
            // Voice 3 is not reset between lengths; both shapers carry over the same history, so
            // their outputs must still match.
            const auto a = run(*plain, x, 3, block);
            const auto b = run(*wide, x, 3, block);
            ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
        }
    }
}

TEST_F(WaveShape, AliasesLessThanAPlainArctangentOnHotHighSines)
{
    const double freqs[] = {5000.0, 7300.0, 10000.0};
    for (double f : freqs)
    {
        SCOPED_TRACE(f);
        // The first 512 samples hold the filters' start-up and are dropped from both signals,
        // leaving exactly the 16384 the spectrum takes.
        const size_t n = 16384 + 512;
        const auto x = sine(f, 4.0, n);
        std::vector<float> plain(n);
        for (size_t i = 0; i < n; ++i)
            plain[i] = std::atan(x[i]);
        shaper.ReInit(0);
        const auto shaped = run(shaper, x, 0);
        const std::vector<float> a(plain.begin() + 512, plain.end());
        const std::vector<float> b(shaped.begin() + 512, shaped.end());

        const double plainDb = kleo::test::worstNonHarmonicDb(a, kFs, f, 20000.0);
        const double shapedDb = kleo::test::worstNonHarmonicDb(b, kFs, f, 20000.0);
        EXPECT_LT(shapedDb, plainDb - 12.0) << "plain " << plainDb << " dB, shaped " << shapedDb;
        // Still a saturator: the 3rd harmonic is there when it lies in the pass band.
        if (3 * f < 20000.0)
        {
            // Only 5000 Hz gets here, with its 3rd harmonic at 15000; those of 7300 and 10000 lie
            // above 20000.
            const auto m = kleo::test::magnitudeSpectrum(b, 16384);
            // The harmonic falls between bins (15000 Hz is at 5572.8, rounded to 5573), so the
            // largest of seven bins around it is taken.
            const auto bin = static_cast<size_t>(std::lround(3 * f * 16384 / kFs));
            const auto fb = static_cast<size_t>(std::lround(f * 16384 / kFs));
            double h3 = 0, h1 = 0;
            for (size_t k = bin - 3; k <= bin + 3; ++k)
                h3 = std::max(h3, m[k]);
            for (size_t k = fb - 3; k <= fb + 3; ++k)
                h1 = std::max(h1, m[k]);
            EXPECT_GT(kleo::test::toDb(h3 / h1), -20.0);
        }
    }
}

TEST_F(WaveShape, VoicesKeepSeparateHistoriesAndReInitForgets)
{
    const auto x = sine(440.0, 2.0, 45 * 44);
    CWaveShape alone;
    ASSERT_EQ(alone.Init(kFs), 0);
    const auto expected = run(alone, x, 2);

    // Interleave voice 2 with a loud, different signal on voice 3.
    auto a = x;
    auto other = sine(3000.0, 9.0, 45 * 44);
    // The length is 45 whole blocks, so no call runs past the end, and the blocks match those
    // run() used for the expected output.
    for (size_t i = 0; i < a.size(); i += 44)
    {
        shaper.Traitement(a.data() + i, 44, 2);
        shaper.Traitement(other.data() + i, 44, 3);
    }
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], expected[i]) << i;

    // Silence after ReInit is silent at once; without it the old tail rings out.
    std::vector<float> quiet(44, 0.0f);
    shaper.Traitement(quiet.data(), 44, 3);
    EXPECT_GT(kleo::test::peak(quiet), 1e-3);
    shaper.ReInit(2);
    // Processing is in place, so the buffer now holds voice 3's tail and must be cleared again.
    quiet.assign(44, 0.0f);
    shaper.Traitement(quiet.data(), 44, 2);
    EXPECT_EQ(kleo::test::peak(quiet), 0.0);
}

TEST_F(WaveShape, NonFiniteAndTinyInputsLeaveNoTrace)
{
    struct Case
    {
        const char* name;
        float poison;
    };
    const Case cases[] = {{"NaN", std::nanf("")},
                          {"+inf", INFINITY},
                          {"-inf", -INFINITY},
                          {"denormal", 1e-40f},
                          {"tiny", 1e-25f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        shaper.ReInit(4);
        auto x = sine(1000.0, 1.0, 440);
        x[100] = c.poison;
        const auto y = run(shaper, x, 4);
        for (float v : y)
        {
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
        }
        // After the poisoned sample has left both windows the output is the clean one.
        auto clean = x;
        // A replaced input counts as exactly 0, not as the sine's value there, so the two runs
        // must agree at every index, including while sample 100 is inside the windows.
        clean[100] = 0.0f;
        shaper.ReInit(5);
        const auto z = run(shaper, clean, 5);
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_EQ(y[i], z[i]) << i;
    }

    // A long run of values in the denormal range produces exact zeros, not slow arithmetic.
    shaper.ReInit(6);
    const auto y = run(shaper, std::vector<float>(440, 3e-39f), 6);
    for (float v : y)
        ASSERT_EQ(v, 0.0f);
}

TEST(WaveShapeLife, UseBeforeInitAndAfterFinIsHarmless)
{
    CWaveShape s;
    std::vector<float> x(44, 0.5f);
    s.Traitement(x.data(), 44, 0);  // nothing allocated: left untouched
    // A processed block would start from empty history and give 0 here, so 0.5 shows that the call
    // returned without writing.
    EXPECT_EQ(x[0], 0.5f);
    s.ReInit(0);
    ASSERT_EQ(s.Init(kFs), 0);
    s.Traitement(x.data(), 44, 40);  // voice out of range
    EXPECT_EQ(x[0], 0.5f);
    s.ChgtFreq(96000.0f);
    EXPECT_EQ(s.GetSampleRate(), 96000.0f);
    s.Fin();
    s.Traitement(x.data(), 44, 0);
    EXPECT_EQ(x[0], 0.5f);
}
