#include "CNoise.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

using kleo::test::bandPowerDb;
using kleo::test::rms;

namespace
{
constexpr float kRate = 44100.0f;
constexpr long kBlock = 44;
constexpr long kHistory = 9;

struct Noise
{
    CNoise noise;
    ParamNoise rec;
    BufferAudio* voice0 = nullptr;

    explicit Noise(int64_t type = CNoise::kWhite, float rate = kRate)
    {
        rec.voiceCount = 32;
        rec.blockLength = kBlock;
        rec.history = kHistory;
        EXPECT_EQ(noise.Init(&rec, CNoise::kInit, kRate), 0);
        noise.ChgtFreq(rate);
        voice0 = noise.GetAdrOutput(0);
        setType(type);
    }
    void setType(int64_t type)
    {
        rec.noiseType = type;
        noise.Parametrage(&rec, CNoise::kCodeNoiseType);
    }
    // Renders whole blocks and returns voice 0's samples.
    std::vector<float> render(size_t samples)
    {
        std::vector<float> x;
        x.reserve(samples + kBlock);
        while (x.size() < samples)
        {
            noise.GestionNoise();
            x.insert(x.end(), voice0->samples, voice0->samples + kBlock);
        }
        x.resize(samples);
        return x;
    }
};

// Power response of the white path (DC blocker) and of the pink path (pink filter, then the
// same DC blocker and a second 0.25), each relative to the logistic source, at f Hz.
double whitePower(double f)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / kRate);
    const std::complex<double> blocker = 1.0 - 0.01 / (1.0 - 0.99 * z1);
    return std::norm(0.25 * blocker);
}

double pinkPower(double f)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / kRate);
    const double pole[6] = {0.99886, 0.99332, 0.969, 0.8665, 0.55, -0.7616};
    const double gain[6] = {0.00555179, 0.0750759, 0.153852, 0.3104856, 0.5329522, -0.016898};
    std::complex<double> k = 0.5362 + 0.115926 * z1;
    for (int i = 0; i < 6; ++i)
        k += gain[i] / (1.0 - pole[i] * z1);
    return whitePower(f) * std::norm(0.25 * k);
}

// Mean of a response over a band, in dB.
double bandResponseDb(double (*power)(double), double lo, double hi)
{
    double sum = 0;
    const int steps = 200;
    for (int i = 0; i < steps; ++i)
        sum += power(lo + (hi - lo) * (i + 0.5) / steps);
    return 10.0 * std::log10(sum / steps);
}

const double kOctaves[] = {200, 400, 800, 1600, 3200, 6400, 12800};
} // namespace

TEST(CNoise, VoiceFiveIsVoiceZeroFiveSamplesLater)
{
    Noise n;
    BufferAudio* voice5 = n.noise.GetAdrOutput(5);
    std::vector<float> v0, v5;
    for (int b = 0; b < 20; ++b)
    {
        n.noise.GestionNoise();
        v0.insert(v0.end(), n.voice0->samples, n.voice0->samples + kBlock);
        v5.insert(v5.end(), voice5->samples, voice5->samples + kBlock);
        // The history in front of voice 5's block is the stream it heard last block.
        if (b > 0)
        {
            for (long k = 1; k <= kHistory; ++k)
                EXPECT_EQ(voice5->samples[-k], v5[v5.size() - kBlock - k]);
        }
    }
    for (size_t i = 5; i < v0.size(); ++i)
        ASSERT_EQ(v5[i], v0[i - 5]) << "sample " << i;
    EXPECT_GT(rms(v0), 0.1);
}

TEST(CNoise, WhiteIsFlatAbove200Hz)
{
    Noise n(CNoise::kWhite);
    const auto x = n.render(static_cast<size_t>(kRate) * 10);
    std::vector<double> density;
    for (double lo : kOctaves)
        density.push_back(bandPowerDb(x, kRate, lo, std::min(2 * lo, 20000.0)));
    double mean = 0;
    for (double d : density)
        mean += d / density.size();
    for (size_t i = 0; i < density.size(); ++i)
        EXPECT_NEAR(density[i], mean, 1.0) << "octave from " << kOctaves[i] << " Hz";
    // Level: the source has variance 1/2, the output a quarter of it through the blocker.
    EXPECT_NEAR(rms(x), std::sqrt(0.5 * 0.98503) * 0.25, 0.003);
}

TEST(CNoise, PinkFallsThreeDecibelsPerOctaveAbove200Hz)
{
    Noise n(CNoise::kPink);
    const auto x = n.render(static_cast<size_t>(kRate) * 10);
    std::vector<double> corrected;
    for (size_t i = 0; i < std::size(kOctaves); ++i)
        corrected.push_back(bandPowerDb(x, kRate, kOctaves[i], std::min(2 * kOctaves[i], 20000.0)) + 3.0 * i);
    double mean = 0;
    for (double d : corrected)
        mean += d / corrected.size();
    for (size_t i = 0; i < corrected.size(); ++i)
        EXPECT_NEAR(corrected[i], mean, 1.0) << "octave from " << kOctaves[i] << " Hz";
}

// Pink against white, band by band, follows the filter as written, down to the lowest octaves
// that its small first section and the DC blocker shape; the overall level includes both 0.25s.
TEST(CNoise, PinkFollowsItsFilterAgainstWhite)
{
    Noise white(CNoise::kWhite), pink(CNoise::kPink);
    const auto w = white.render(static_cast<size_t>(kRate) * 10);
    const auto p = pink.render(static_cast<size_t>(kRate) * 10);
    const double bands[][2] = {{20, 40}, {40, 80}, {80, 160}, {300, 500}, {1000, 1400}, {5000, 7000}, {14000, 18000}};
    for (const auto& band : bands)
    {
        SCOPED_TRACE(band[0]);
        const double measured = bandPowerDb(p, kRate, band[0], band[1], 32768) -
                                bandPowerDb(w, kRate, band[0], band[1], 32768);
        const double expected = bandResponseDb(pinkPower, band[0], band[1]) - bandResponseDb(whitePower, band[0], band[1]);
        EXPECT_NEAR(measured, expected, 0.6);
    }
}

TEST(CNoise, NoRepetitionOverTenSeconds)
{
    for (int64_t type : {CNoise::kWhite, CNoise::kPink})
    {
        SCOPED_TRACE(type);
        Noise n(type);
        const auto x = n.render(static_cast<size_t>(kRate) * 10);
        // A cycle of the source would repeat every window of samples. Each window of eight
        // samples is reduced to a 64-bit key; chance collisions among 441,000 keys are
        // around one in 10^8.
        std::unordered_set<uint64_t> seen;
        seen.reserve(x.size());
        size_t repeats = 0;
        for (size_t i = 0; i + 8 <= x.size(); ++i)
        {
            uint64_t key = 1469598103934665603ull;
            for (size_t k = 0; k < 8; ++k)
            {
                uint32_t bits;
                std::memcpy(&bits, &x[i + k], sizeof bits);
                key = (key ^ bits) * 1099511628211ull;
                key ^= key >> 29;
            }
            if (!seen.insert(key).second)
                ++repeats;
        }
        EXPECT_EQ(repeats, 0u);
    }
}

TEST(CNoise, RendersOnlyWithAUserAndClearsOnceWhenTheLastLeaves)
{
    CNoise noise;
    ParamNoise rec;
    rec.blockLength = kBlock;
    rec.history = kHistory;
    ASSERT_EQ(noise.Init(&rec, CNoise::kInit, kRate), 0);
    BufferAudio* a = noise.GetAdrOutput(3);
    BufferAudio* b = noise.GetAdrOutput(3);
    ASSERT_EQ(a, b);
    noise.GestionNoise();
    std::vector<float> first(a->samples, a->samples + kBlock);
    EXPECT_GT(rms(first), 0.05);

    noise.LibereAdrOutput(3);
    EXPECT_TRUE(noise.IsOn());
    noise.GestionNoise();
    EXPECT_NE(std::memcmp(first.data(), a->samples, sizeof(float) * kBlock), 0);

    noise.LibereAdrOutput(3);
    EXPECT_FALSE(noise.IsOn());
    noise.GestionNoise();
    for (long k = -kHistory; k < kBlock; ++k)
        ASSERT_EQ(a->samples[k], 0.0f);
    // A further release of a voice without users changes nothing.
    noise.LibereAdrOutput(3);
    EXPECT_FALSE(noise.IsOn());
}

TEST(CNoise, CommandsAndInitLimits)
{
    CNoise noise;
    ParamNoise rec;
    rec.voiceCount = 40;
    rec.blockLength = kBlock;
    rec.history = kHistory;
    ASSERT_EQ(noise.Init(&rec, CNoise::kInit, kRate), 0);
    EXPECT_EQ(noise.GetVoiceCount(), 32);
    EXPECT_EQ(noise.GetNoiseType(), CNoise::kWhite);
    rec.noiseType = CNoise::kPink;
    EXPECT_EQ(noise.Parametrage(&rec, CNoise::kCodeNoiseType), 0);
    EXPECT_EQ(noise.GetNoiseType(), CNoise::kPink);
    rec.voiceCount = 7;
    noise.Parametrage(&rec, CNoise::kCodeVoiceCount);
    EXPECT_EQ(noise.GetVoiceCount(), 7);
    rec.voice = 99;  // clamped to the voice count
    EXPECT_EQ(noise.Parametrage(&rec, CNoise::kCodeVoiceValue), 0);

    // Without mode 36 the defaults apply: 44 samples with 12 of history.
    CNoise plain;
    ASSERT_EQ(plain.Init(nullptr, 0, kRate), 0);
    BufferAudio* out = plain.GetAdrOutput(0);
    EXPECT_EQ(out->length, 44);
    EXPECT_EQ(out->history, 12);

    rec.blockLength = 0;
    CNoise broken;
    EXPECT_EQ(broken.Init(&rec, CNoise::kInit, kRate), 1);
    EXPECT_EQ(broken.GetAdrOutput(0), nullptr);
    broken.GestionNoise();  // harmless after a failed Init
}

// A sample stands for a smaller share of a second at a higher rate: the noise keeps its level per
// hertz, so what is heard of it (and of the filter it feeds) is the same at 48 and 96 kHz as at
// 44.1 kHz, for white and pink alike, in every octave from 200 Hz up to 16 kHz; and above 20 kHz,
// which 44.1 kHz cannot hold, a higher rate keeps little of it.
TEST(CNoise, SoundsAlikeAtEveryRate)
{
    struct Band
    {
        double lo, hi;
    };
    const Band heard[] = {{200, 400}, {400, 800}, {800, 1600}, {1600, 3200}, {3200, 6400}, {6400, 12800}, {12800, 16000}};
    for (int64_t type : {CNoise::kWhite, CNoise::kPink})
    {
        const char* name = type == CNoise::kWhite ? "white" : "pink";
        // Power per hertz (dB): a bin of the spectrum spans rate / segment.
        const auto density = [](const std::vector<float>& x, float rate, Band b) {
            return bandPowerDb(x, rate, b.lo, b.hi) - 10.0 * std::log10(rate / 44100.0);
        };
        Noise n44(type, 44100.0f);
        const auto x44 = n44.render(441000);
        for (float rate : {48000.0f, 96000.0f})
        {
            Noise n(type, rate);
            const auto x = n.render(static_cast<size_t>(rate) * 10);
            for (const Band& b : heard)
                EXPECT_NEAR(density(x, rate, b), density(x44, 44100.0f, b), 0.75)
                    << name << " at " << rate << " Hz, from " << b.lo << " to " << b.hi << " Hz";
            if (rate > 90000.0f)
                EXPECT_LT(density(x, rate, {30000, 40000}), density(x, rate, {1600, 3200}) - 30.0)
                    << name << ": above what 44.1 kHz holds";
        }
    }
}

// Voices hear the one stream at lags of whole samples of 44.1 kHz, kept in time at every rate:
// voice 5 lags 5 samples at 44.1 kHz and 11 at 96 kHz (5 x 96 / 44.1, rounded). Lowpassed noise
// of two voices is then as much alike at every rate, and a chord of noise as loud.
TEST(CNoise, VoicesLagAsLongInTimeAtEveryRate)
{
    for (const auto& [rate, lag] : {std::pair{44100.0f, 5L}, std::pair{96000.0f, 11L}, std::pair{192000.0f, 22L}})
    {
        Noise n(CNoise::kPink, rate);
        BufferAudio* voice5 = n.noise.GetAdrOutput(5);
        std::vector<float> v0, v5;
        for (int b = 0; b < 20; ++b)
        {
            n.noise.GestionNoise();
            v0.insert(v0.end(), n.voice0->samples, n.voice0->samples + kBlock);
            v5.insert(v5.end(), voice5->samples, voice5->samples + kBlock);
        }
        for (size_t i = static_cast<size_t>(lag); i < v0.size(); ++i)
            ASSERT_EQ(v5[i], v0[i - lag]) << rate << " Hz, sample " << i;
    }
}
