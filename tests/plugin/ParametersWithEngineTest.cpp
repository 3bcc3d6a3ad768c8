// Parameter application and the host chunk driven through a real engine.
#include "CKleo.h"
#include "CKleoEngineCommands.h"
#include "KleoVarnVParameters.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Fixture that wires parameters to a live engine through a command object, so each test sets a
// parameter and reads the result back from the engine or from rendered audio. SetUp initialises
// the engine, then sets the sample rate and curves, renders one block and loads program 0. Later
// calls to render and note act on that same engine state.
class WithEngine : public ::testing::Test
{
protected:
    CKleo engine;
    // Declaration order matters: commands is built from engine, and params from the address of
    // commands.
    CKleoEngineCommands commands{engine};
    KleoVarnVParameters params{KleoVarnVParameters::Links{&commands}};
    std::vector<float> left, right;

    void SetUp() override
    {
        ParamKleo p;
        p.count = 2;
        // A fatal failure here leaves SetUp, and the test body is then not run.
        ASSERT_EQ(engine.Init(&p), 0);
        p.sampleRate = 44100.0f;
        engine.Parametrage(&p, kEngineSampleRate);
        params.SetAutomationCurves();
        render(1);  // this thread renders: its commands apply at once
        params.setProgram(0);
    }

    // Replaces both buffers on each call, so they hold only the blocks just rendered, while the
    // engine's own state carries on from call to call.
    void render(int blocks)
    {
        left.assign(static_cast<std::size_t>(blocks) * CKleo::kBlock, 0.0f);
        right = left;
        for (int b = 0; b < blocks; ++b)
        {
            long count = CKleo::kBlock, more = 0;
            engine.SortieEchantillons(&left[static_cast<std::size_t>(b) * CKleo::kBlock],
                                      &right[static_cast<std::size_t>(b) * CKleo::kBlock], &count, &more);
        }
    }

    void note(long n, bool on)
    {
        ParamKleo p;
        p.op = on ? kEngineNoteOn : kEngineNoteOff;
        p.note = n;
        p.velocity = 100;
        engine.Parametrage(&p, kEngineNote);
    }

    // Scans all the slots because a route may sit in any of them. The argument order differs from
    // GetPatch, which takes the voice before the slot.
    bool patched(long destination, long source, long voice) const
    {
        for (int slot = 0; slot < CKleo::kSlots; ++slot)
            if (engine.GetPatch(destination, voice, slot) == source)
                return true;
        return false;
    }
};
}  // namespace

TEST_F(WithEngine, VoiceCountReachesTheEngine)
{
    EXPECT_EQ(engine.GetVoiceCount(), 1);  // the defaults: mono
    params.setParameter(kParamPolyOn, 1.0f);
    params.setParameter(kParamNbrVoies, 8.0f);
    EXPECT_EQ(engine.GetVoiceCount(), 16);
    params.setParameter(kParamNbrVoies, 9.0f);
    EXPECT_EQ(engine.GetVoiceCount(), 32);
    // A fractional selector matches no choice: 8 gives 16 voices and 9 gives 32, but 8.5 falls
    // back to one voice.
    params.setParameter(kParamNbrVoies, 8.5f);
    EXPECT_EQ(engine.GetVoiceCount(), 1);
}

TEST_F(WithEngine, MatrixPatchingFollowsTheSwitch)
{
    // A row is both a source and a destination in the engine: row 0 feeds input 7 as source 19,
    // and receives output 3 as destination 46.
    params.setParameter(kParamModulation01Output, 3.0f); // row 0 -> engine input 7
    params.setParameter(kParamModulation01Input, 0.0f);  // engine output 3 -> row 0
    EXPECT_FALSE(patched(7, 19, 5));
    params.setParameter(kParamTrappeModul, 1.0f);
    for (long v : {0L, 17L, 31L})
    {
        EXPECT_TRUE(patched(7, 19, v)) << v;
        EXPECT_TRUE(patched(46, 3, v)) << v;
    }
    params.setParameter(kParamTrappeModul, 0.0f);
    EXPECT_FALSE(patched(7, 19, 0));
    EXPECT_FALSE(patched(46, 3, 31));
}

TEST_F(WithEngine, DefaultSoundPlaysAndVolumeScalesIt)
{
    note(60, true);
    render(200);
    const double loud = kleo::test::rms(left, 100 * CKleo::kBlock);
    EXPECT_GT(loud, 1e-3);

    params.setParameter(kParamVolume, 0.0f); // general level 0: silence
    render(50);
    // This second call discards the first 50 blocks, so the level is measured only after the
    // change has had time to settle. The note is still held.
    render(50);
    EXPECT_LT(kleo::test::rms(left), loud * 1e-3);
}

TEST_F(WithEngine, ChunkRestoreWhileAnotherThreadRenders)
{
    ParamProgramme sound{};
    sound.setToDefault();
    sound.POLY_ON = 1.0f;
    sound.NBR_VOIES = 8.0f;
    sound.TRAPPE_MODUL = 1.0f;
    sound.Modulation[2].destination = 11.0f;  // input 16
    sound.Modulation[2].source = 9.0f;        // output 11

    std::atomic<bool> stop{false};
    std::atomic<bool> bad{false};
    std::atomic<long> blocks{0};
    // The lambda captures locals by reference, and destroying a joinable thread ends the process,
    // so nothing may leave the test before the join.
    std::thread audio([&] {
        std::vector<float> L(CKleo::kBlock), R(CKleo::kBlock);
        ParamKleo p;
        int block = 0;
        while (!stop.load())
        {
            if (block++ % 8 == 0)
            {
                // block is already incremented here, so events fall at 1, 9, 17 and so on: off 49,
                // on 57, off 65, on 49, off 57. Each note is released 24 blocks after it starts.
                p.op = (block / 8) % 2 ? kEngineNoteOn : kEngineNoteOff;
                p.note = 48 + block % 24;
                p.velocity = 90;
                engine.Parametrage(&p, kEngineNote);
            }
            long count = CKleo::kBlock, more = 0;
            engine.SortieEchantillons(L.data(), R.data(), &count, &more);
            for (float s : L)
                bad = bad || !std::isfinite(s);
            ++blocks;
        }
    });
    // Each restore waits for a block, so the restores meet a live render thread however the
    // machine schedules the two (unsynchronised, all four could be over before its first block).
    auto audioBlock = [&] {
        const long seen = blocks.load();
        while (blocks.load() == seen)
            std::this_thread::yield();
    };
    for (int i = 0; i < 4; ++i)
    {
        audioBlock();
        params.setChunk(&sound, sizeof sound, false);
        params.setParameter(kParamCutOff, 0.1f * static_cast<float>(i));
    }
    stop = true;
    audio.join();
    render(1);  // commands still queued when the audio thread stopped apply at the next block

    EXPECT_FALSE(bad.load());
    EXPECT_EQ(engine.GetVoiceCount(), 16);
    // Row 2 is source 19 + 2 = 21 and destination 46 + 2 = 48.
    EXPECT_TRUE(patched(16, 21, 0));
    EXPECT_TRUE(patched(48, 11, 31));
    EXPECT_EQ(engine.GetDroppedCommands(), 0u);
}
