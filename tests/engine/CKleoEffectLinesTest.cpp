// The echo's and the chorus's lines as the host's rate moves them: the engine starts at 44.1 kHz
// and the host sets its own rate before it plays. The echo keeps its times in milliseconds up to its
// longest, a rate change drops what the lines held before it, and the sound at every rate is the
// one the engine made when its lines were sized for the highest rate once and for all.
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
std::vector<float> renderLeft(EngineFixture& f, long n)
{
    std::vector<float> L, R;
    f.render(L, R, n, CKleo::kBlock);
    return L;
}

void setRate(EngineFixture& f, float rate)
{
    f.p.sampleRate = rate;
    f.command(kEngineSampleRate);
}

// A 10 ms note (50 ms release) at the start of the render, then silence: its onset in samples.
long blipOnset(EngineFixture& f, float rate, long length)
{
    f.noteOn(69, 126);
    std::vector<float> L = renderLeft(f, static_cast<long>(rate * 0.01f));
    f.noteOff(69);
    const std::vector<float> rest = renderLeft(f, length - static_cast<long>(L.size()));
    L.insert(L.end(), rest.begin(), rest.end());
    for (std::size_t i = 0; i < L.size(); ++i)
        if (std::fabs(L[i]) > 1e-3f)
            return static_cast<long>(i);
    return -1;
}

// FNV-1a over the bit patterns of the samples.
std::uint64_t hashOf(const std::vector<float>& x, std::uint64_t h = 1469598103934665603ULL)
{
    for (float v : x)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            h ^= (bits >> (8 * b)) & 0xffu;
            h *= 1099511628211ULL;
        }
    }
    return h;
}
} // namespace

// The echo comes back after its time in milliseconds at every rate, the longest (5 s) included:
// measured as the onset of the echo alone (wet 1, no dry) after that of the dry note.
TEST(CKleoEffectLines, EchoTimesAtEveryRate)
{
    struct Case
    {
        float rate;
        float ms;
    };
    const Case cases[] = {
        {44100.0f, 250.0f}, {44100.0f, 5000.0f}, {48000.0f, 250.0f},  {48000.0f, 5000.0f},
        {96000.0f, 250.0f}, {96000.0f, 5000.0f}, {192000.0f, 250.0f}, {192000.0f, 5000.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.ms << " ms");
        const long length = static_cast<long>(c.rate * (c.ms + 200.0f) / 1000.0f);
        EngineFixture dry;
        setRate(dry, c.rate);
        dry.soundingPatch();
        const long dryOnset = blipOnset(dry, c.rate, length);
        EngineFixture echo;
        setRate(echo, c.rate);
        echo.soundingPatch();
        echo.delayOn(c.ms, 1.0f);
        renderLeft(echo, 100 * CKleo::kBlock);  // the delay's smoothing settles on silence
        const long echoOnset = blipOnset(echo, c.rate, length);
        ASSERT_GE(dryOnset, 0);
        ASSERT_GE(echoOnset, 0) << "no echo";
        const double expected = std::floor(static_cast<double>(c.ms) * (c.rate * 0.001));
        EXPECT_NEAR(static_cast<double>(echoOnset - dryOnset), expected, 2.0);
    }
}

// What the lines held is gone after a rate change: a note played before it never comes back as
// an echo or through the chorus, and new notes do.
TEST(CKleoEffectLines, ARateChangeDropsWhatTheLinesHeld)
{
    for (float rate : {48000.0f, 96000.0f, 22050.0f})
    {
        SCOPED_TRACE(rate);
        EngineFixture f;
        f.soundingPatch();
        f.delayOn(1000.0f, 1.0f, 0.5f);
        f.chorusOn(0.4f);
        f.noteOn(69, 126);
        renderLeft(f, 4410);
        f.noteOff(69);
        renderLeft(f, 4410);  // the note is in the lines, its echo 0.8 s away
        setRate(f, rate);
        const std::vector<float> after = renderLeft(f, static_cast<long>(rate * 3.0f));
        float loudest = 0.0f;
        for (float v : after)
            loudest = std::max(loudest, std::fabs(v));
        EXPECT_EQ(loudest, 0.0f);

        f.noteOn(69, 126);
        renderLeft(f, static_cast<long>(rate * 0.1f));
        f.noteOff(69);
        const std::vector<float> echo = renderLeft(f, static_cast<long>(rate * 1.5f));
        float echoPeak = 0.0f;
        for (std::size_t i = static_cast<std::size_t>(rate * 0.95f); i < echo.size(); ++i)
            echoPeak = std::max(echoPeak, std::fabs(echo[i]));
        EXPECT_GT(echoPeak, 0.01f) << "a note after the change echoes";
    }
}

// Notes through the chorus and a long echo with feedback, at each rate: exactly the output of
// the engine whose lines were sized once for 192 kHz (the references were taken from it, and
// taken again after the changes that make the sound alike at every rate).
TEST(CKleoEffectLines, SoundAtEveryRateIsUnchanged)
{
    struct Reference
    {
        float rate;
        std::uint64_t hash;
    };
    const Reference references[] = {
        {44100.0f, 0xb2f27763baee87a0ULL},
        {48000.0f, 0x0d314bdb54bf6fdcULL},
        {96000.0f, 0xaef93f4796c65990ULL},
        {192000.0f, 0xbe6ec2dd11e36b85ULL},
    };
    for (const auto& r : references)
    {
        SCOPED_TRACE(r.rate);
        EngineFixture f;
        f.engine->SeedRandomSource(12345, 67890);
        setRate(f, r.rate);
        f.soundingPatch();
        f.chorusOn(0.4f);
        f.delayOn(700.0f, 0.4f, 0.6f);
        std::uint64_t h = hashOf({});
        auto play = [&](float seconds) {
            std::vector<float> L, R;
            f.render(L, R, static_cast<long>(r.rate * seconds), CKleo::kBlock);
            h = hashOf(R, hashOf(L, h));
        };
        for (long note : {57, 64, 69})
        {
            f.noteOn(note, 110);
            play(0.3f);
            f.noteOff(note);
            play(0.2f);
        }
        play(3.0f);
        char text[32];
        std::snprintf(text, sizeof text, "0x%016" PRIx64 "ULL", h);
        EXPECT_EQ(h, r.hash) << "rendered " << text;
    }
}
