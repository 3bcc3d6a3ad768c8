// The effect build on a host's audio track, measured: its sounds open the host's input only while
// a note plays, so an audio track alone gives silence; a key of its own editor's on-screen
// keyboard, clicked through the frame host, is such a note and lets the input through. (The
// effect's own record is compiled into this test, as into the effect's shared object.)

#include "AKleoVarnKeyboard.h"
#include "KleoVarnVKeyboardPanel.h"
#include "KleoVarnVTestSupport.h"
#include "KleoVarnVVariant.h"
#include "KleoVarnVpanel.h"
#include "PanelMouseFixture.h"

#include <cmath>
#include <vector>

using namespace kleo::test;

namespace
{
class EffectOnScreenKeys : public PanelMouseTest
{
protected:
    // A sound that takes the input in place of its oscillators, through an open filter, at full
    // sustain, with no effect section.
    void setInputSound()
    {
        void* data = nullptr;
        const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
        std::vector<std::uint8_t> chunk(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        chunk = editChunk(chunk, [](ParamProgramme& r) {
            r.ON_OSC1 = r.ON_OSC2 = r.ON_OSC3 = r.ON_NOISE = 0.0f;
            r.ON_EXT = 1.0f;
            r.LEVEL_EXT = 1.0f;
            r.CUT_OFF = 1.0f;
            r.TEMPS_ATTAQUE_VCA = 0.0f;
            r.LEVEL_SUSTAIN_VCA = 1.0f;
            r.ON_CHORUS = r.ON_DELAI = r.ON_FORMANT_FILTER = 0.0f;
        });
        dispatch(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
    }
    // The level of what comes out while a 440 Hz tone goes in, for a fifth of a second.
    double levelOut()
    {
        constexpr int kBlock = 512;
        std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock), all;
        for (int b = 0; b < 18; ++b)
        {
            for (int i = 0; i < kBlock; ++i)
                inL[i] = inR[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * (phase++) / 44100.0));
            float* ins[2] = {inL.data(), inR.data()};
            float* outs[2] = {outL.data(), outR.data()};
            plugin->processReplacing(ins, outs, kBlock);
            all.insert(all.end(), outL.begin(), outL.end());
        }
        return windowRms(all, all.size() / 2, all.size());
    }
    long phase = 0;
};
} // namespace

TEST_F(EffectOnScreenKeys, TheInputPlaysOnlyWhileAKeyIsHeld)
{
    ASSERT_FALSE(kleoVarnVBuild().synth) << "this test carries the effect's record";
    openEditor();
    setInputSound();
    EXPECT_LT(levelOut(), 1e-4) << "an audio track alone: no note, no sound";

    AKleoVarnKeyboard* keys = edit()->getMainPanel()->getKeyboardPanel()->getKeyboard();
    ASSERT_NE(keys, nullptr);
    // A white key, below the black keys' zone.
    press(keys, 20 + 33 * 3 + 16, 150);
    const double held = levelOut();
    EXPECT_GT(held, 0.05) << "a key of the on-screen keyboard opens the input";
    release(keys, 20 + 33 * 3 + 16, 150);
    levelOut();  // the release
    EXPECT_LT(levelOut(), held / 100) << "closed again once the key is up";
}
