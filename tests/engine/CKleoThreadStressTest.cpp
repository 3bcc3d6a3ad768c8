// Commands from three threads at once against a rendering engine: the host's audio thread
// (notes, host blocks), the editor's thread (knobs, patching, whole preset re-sends) and a
// background thread (as the sound map's builder). Run under ThreadSanitizer in CI.
#include "CKleo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

TEST(CKleoThreadStress, CommandsFromEveryThreadWhileRendering)
{
    CKleo engine;
    ParamKleo init;
    init.count = 2;
    ASSERT_EQ(engine.Init(&init), 0);
    init.sampleRate = 48000.0f;
    engine.Parametrage(&init, kEngineSampleRate);

    std::atomic<bool> done{false};
    std::atomic<bool> badSample{false};
    std::atomic<bool> badGetter{false};

    // The audio thread is marked as a plug-in marks its callbacks: its own commands never wait.
    // It sends 200 notes in all, fewer than the queue keeps for it, so however the threads are
    // scheduled none of them may be dropped.
    constexpr int kAudioBlocks = 600;
    static_assert(kAudioBlocks / 3 < static_cast<int>(CKleo::kRenderReserve));
    std::thread audio([&] {
        CKleo::RenderScope callback(engine);
        ParamKleo p;  // each thread fills its own record
        std::vector<float> L(256), R(256);
        for (int block = 0; block < kAudioBlocks; ++block)
        {
            if (block % 3 == 0)
            {
                p.op = (block / 3) % 2 ? 105 : 104;
                p.note = 48 + (block / 6) % 24;
                p.velocity = 100;
                engine.Parametrage(&p, kEngineNote);
            }
            long filled = 0;
            while (filled < 256)
            {
                long count = 256 - filled, more = 0;
                engine.SortieEchantillons(&L[filled], &R[filled], &count, &more);
                filled += count;
            }
            for (float s : L)
                if (!std::isfinite(s))
                    badSample = true;
        }
        done = true;
    });

    std::thread builder([&] {
        ParamKleo p;
        for (int i = 0; i < 20000 && !done; ++i)
        {
            p.speed = 0.5f + (i % 10);
            p.shape = 64 + i % 7;
            p.sync = 0;
            engine.Parametrage(&p, kEngineLfo);
            p.glideTime = static_cast<float>(i % 50);
            p.op = 1;
            engine.Parametrage(&p, kEngineGlide);
            (void)engine.GetToucheEnfoncee(i % 32);
            (void)engine.GetEtatOverload();
            // What the editor polls while the audio thread plays the recorders and moves the
            // vowel listener.
            if (i == 0)
            {
                engine.SetEtatAutomationRecorder(1.0f);
                engine.SetEtat2DFormantFilter(1);
                engine.SetFormantLfoState(1.0f);
                engine.SetFormantLfoRate(5.0f);
            }
            engine.SetAutomationRecorderWrite(i % 4, (i / 4) % 2 ? 1.0f : 0.0f);
            engine.SetAutomationRecorderQuantValue(i % 4, static_cast<float>(i % 3) * 4.0f);
            float x = 0, y = 0, r = 0;
            engine.GetPosFormant(5, &x, &y);
            engine.GetFormantPointRadius(&r);
            if (!(x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f))
                badGetter = true;
            (void)engine.GetAutomationQuant(i % 4);
            (void)engine.GetEtatAutomationRecord(i % 4);
            (void)engine.HasRemanenceChanged();
            (void)engine.GetAutomationRecorderRemanence(i % 4, i % 32, i % 10);
            (void)engine.GetLocator(i % 8);
            std::this_thread::yield();
        }
    });

    ParamKleo p;
    for (int i = 0; i < 40000 && !done; ++i)
    {
        p.voice = i % 32;
        p.cutOff = 200.0f + (i % 100) * 50.0f;
        p.emphasis = (i % 5) * 0.5f;
        engine.Parametrage(&p, kEngineFilter);
        p.row = i % 8;
        p.level = (i % 10) * 0.1f;
        engine.Parametrage(&p, kEngineMatrixAmount);
        engine.ValideConnection(13, 16, i % 32);
        engine.LibereConnectionEntree(16, 13, i % 32);
        if (i % 2000 == 0)
        {
            // A preset load: thousands of commands applied while the audio thread is held out.
            CKleo::ExclusiveSection load(engine);
            for (int k = 0; k < 3000; ++k)
            {
                p.voice = k % 32;
                p.width = (k % 90) / 100.0f;
                p.saw = 1;
                p.pulse = k % 2;
                engine.Parametrage(&p, kEngineWaveOsc1 + k % 3);
            }
        }
        if (i % 64 == 0)
            std::this_thread::yield();
    }
    audio.join();
    builder.join();

    EXPECT_FALSE(badSample);
    EXPECT_FALSE(badGetter);
    EXPECT_EQ(engine.GetDroppedCommands(), 0u);

    // The last command from this thread is in force once this thread renders.
    p.voice = 5;
    p.width = 0.37f;
    engine.Parametrage(&p, kEngineWaveOsc2);
    float L[64], R[64];
    long count = 64, more = 0;
    engine.SortieEchantillons(L, R, &count, &more);
    EXPECT_FLOAT_EQ(engine.GetPulseWidth(1, 5), 0.37f);
}

TEST(CKleoThreadStress, ExclusiveSectionSilencesBlocksWithoutBlockingThem)
{
    CKleo engine;
    ParamKleo p;
    p.count = 2;
    ASSERT_EQ(engine.Init(&p), 0);
    std::atomic<long> calls{0};
    std::atomic<bool> holding{false}, loudWhileHeld{false}, loudAfter{false}, stop{false};
    std::thread audio([&] {
        float L[44], R[44];
        while (!stop)
        {
            long count = 44, more = 0;
            const bool held = holding;
            engine.SortieEchantillons(L, R, &count, &more);
            float peak = 0;
            for (float s : L)
                peak = std::max(peak, std::fabs(s));
            if (held && holding && peak > 0)
                loudWhileHeld = true;
            if (!held && !holding && peak > 0)
                loudAfter = true;
            ++calls;
        }
    });
    while (calls < 10)
        std::this_thread::yield();
    {
        CKleo::ExclusiveSection hold(engine);
        p.op = 1;
        engine.Parametrage(&p, kEngineTestTone);  // test tone on, applied at once
        holding = true;
        const long before = calls;
        for (long spin = 0; spin < 100000000 && calls < before + 20; ++spin)
            std::this_thread::yield();
        EXPECT_GE(calls - before, 20) << "the audio thread kept running while the engine was held";
        holding = false;
    }
    for (long spin = 0; spin < 100000000 && !loudAfter; ++spin)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_FALSE(loudWhileHeld);
    EXPECT_TRUE(loudAfter);
}

TEST(CKleoThreadStress, TwoThreadsThatTakeTurnsRenderingNeverRunSideBySide)
{
    // A host that moves processing between workers, or a thread that rendered once and goes on
    // sending commands: each thread in turn takes itself for the render thread. Only one may
    // be inside the engine at a time, and neither may lose a command.
    CKleo engine;
    ParamKleo init;
    init.count = 2;
    ASSERT_EQ(engine.Init(&init), 0);
    std::atomic<bool> badSample{false};
    auto worker = [&](long voice) {
        ParamKleo p;
        float L[64], R[64];
        for (int i = 0; i < 3000; ++i)
        {
            p.voice = voice;
            p.width = static_cast<float>(i % 90) / 100.0f;
            p.saw = 1;
            p.pulse = 1;
            engine.Parametrage(&p, kEngineWaveOsc2);
            p.op = i % 2 ? 105 : 104;
            p.note = 48 + i % 12;
            p.velocity = 100;
            engine.Parametrage(&p, kEngineNote);
            long count = 64, more = 0;
            engine.SortieEchantillons(L, R, &count, &more);
            // Only what the call handed out: one block (44 samples) of the 64 asked for; the
            // rest of L is whatever the stack held.
            for (long k = 0; k < count; ++k)
                if (!std::isfinite(L[k]))
                    badSample = true;
        }
        p.voice = voice;
        p.width = 0.25f + 0.5f * static_cast<float>(voice) / 31.0f;
        engine.Parametrage(&p, kEngineWaveOsc2);
    };
    std::thread first(worker, 3L), second(worker, 31L);
    first.join();
    second.join();

    float L[64], R[64];
    long count = 64, more = 0;
    engine.SortieEchantillons(L, R, &count, &more);
    EXPECT_FALSE(badSample);
    EXPECT_EQ(engine.GetDroppedCommands(), 0u);
    EXPECT_FLOAT_EQ(engine.GetPulseWidth(1, 3), 0.25f + 0.5f * 3.0f / 31.0f);
    EXPECT_FLOAT_EQ(engine.GetPulseWidth(1, 31), 0.75f);
}
