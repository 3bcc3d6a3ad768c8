// The engine rendered whole with a small patch that sounds: what reaches the voice sum, and
// how settings that are not numbers are kept out of the effects.
#include "EngineFixture.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using kleo::test::dominantFrequency;
using kleo::test::rms;

TEST(CKleoPatch, OneNoteReachesTheVoiceSumAtItsPitchLevelAndPan)
{
    EngineFixture f;
    f.soundingPatch();
    f.noteOn(69, 126);
    std::vector<float> L, R;
    f.render(L, R, 16384);
    const std::vector<float> l(L.begin() + 4096, L.end()), r(R.begin() + 4096, R.end());

    EXPECT_NEAR(dominantFrequency(l, 44100.0, 100.0), 440.0, 2.0);
    EXPECT_NEAR(dominantFrequency(r, 44100.0, 100.0), 440.0, 2.0);

    // One voice, at sustain 1 and mixer level 0.8: its share of the sum is a quarter of it,
    // weighted by its pan gain; a sawtooth's RMS is about 0.577 of its peak.
    const auto voices = f.voicesPlaying(69);
    ASSERT_EQ(voices.size(), 1u);
    const long v = voices[0];
    const double gainL = f.engine->GetPanGain(0, v), gainR = f.engine->GetPanGain(1, v);
    EXPECT_NEAR(gainL + gainR, 1.0, 1e-6);
    EXPECT_GT(rms(l), 0.01);
    EXPECT_LT(rms(l), 0.25);
    EXPECT_NEAR(rms(l) / rms(r), gainL / gainR, 0.01 * gainL / gainR) << "pan gains set the balance";

    f.noteOff(69);
    f.render(L, R, 8192);
    EXPECT_LT(rms(L, 4410), 1e-4) << "a 50 ms release is over within 0.1 s";
}

// A dry/wet or a spread that is not a number once must not silence the engine: each module
// keeps a NaN out of its smoothed state, so the next block sounds again without a resend.
TEST(CKleoPatch, NaNSettingsOfTheEffectsAndTheSpreadLeaveTheSoundAlive)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        void (*set)(EngineFixture&, float);
    };
    const Case cases[] = {
        {"chorus dry/wet", [](EngineFixture& f, float w) {
             f.p.amount = 0.4f;
             f.p.speed = 0.6f;
             f.p.shape = 1;
             f.p.dryWet = w;
             f.p.option = 1;
             f.command(kEngineChorus);
         }},
        {"delay level", [](EngineFixture& f, float w) {
             f.p.sync = 0;
             f.p.period = 120.0f;
             f.p.level = 0.3f;
             f.command(kEngineDelayRight);
             f.command(kEngineDelayLeft);
             f.p.amount = w;
             f.p.option = 1;
             f.command(kEngineDelayLevel);
         }},
        {"voice spread", [](EngineFixture& f, float w) {
             f.p.value = w;
             f.command(kEngineDetune);
         }},
        {"chorus dry/wet beyond 1", [](EngineFixture& f, float w) {
             f.p.amount = 0.4f;
             f.p.speed = 0.6f;
             f.p.shape = 1;
             f.p.dryWet = std::isnan(w) ? 1e30f : w;
             f.p.option = 1;
             f.command(kEngineChorus);
         }},
        {"delay level beyond 1", [](EngineFixture& f, float w) {
             f.p.sync = 0;
             f.p.period = 120.0f;
             f.p.level = 0.3f;
             f.command(kEngineDelayRight);
             f.command(kEngineDelayLeft);
             f.p.amount = std::isnan(w) ? 1e30f : w;
             f.p.option = 1;
             f.command(kEngineDelayLevel);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        f.soundingPatch();
        c.set(f, 0.3f);
        f.noteOn(60);
        std::vector<float> L, R;
        f.render(L, R, 8192);
        const double before = rms(L, 4096);
        c.set(f, nan);
        f.render(L, R, 8192);
        bool finite = true;
        float loudest = 0.0f;
        for (std::size_t i = 0; i < L.size(); ++i)
        {
            finite = finite && std::isfinite(L[i]) && std::isfinite(R[i]);
            loudest = std::max({loudest, std::fabs(L[i]), std::fabs(R[i])});
        }
        EXPECT_TRUE(finite);
        EXPECT_GT(rms(L, 4096), 0.2 * before) << "still sounding";
        EXPECT_LT(loudest, 1.0f) << "no mix beyond the dry and wet signals";
    }
}
