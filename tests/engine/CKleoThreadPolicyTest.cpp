// Where a command from another thread than the render thread takes effect: queued while the
// render thread is alive, applied at once when it has stopped, and a connection's answer.
#include "CKleo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
std::atomic<int64_t> g_now{1'000'000'000};
int64_t fakeClock() { return g_now.load(); }

// An engine that rendered a few host blocks on a thread of its own, 10 ms apart on the fake
// clock; the test's thread is then "another thread".
struct StoppedHost
{
    StoppedHost()
    {
        p.count = 2;
        engine.Init(&p);
        engine.SetClockForTest(&fakeClock);
        std::thread audio([this] {
            float L[256], R[256];
            for (int b = 0; b < 4; ++b)
            {
                g_now += 10'000'000;
                long filled = 0;
                while (filled < 256)
                {
                    long count = 256 - filled, more = 0;
                    engine.SortieEchantillons(L + filled, R + filled, &count, &more);
                    filled += count;
                }
            }
        });
        audio.join();
    }
    ~StoppedHost() { engine.SetClockForTest(nullptr); }

    CKleo engine;
    ParamKleo p;
};
} // namespace

TEST(CKleoThreadPolicy, CommandsApplyAtOnceWhenTheRenderThreadHasStopped)
{
    struct Case
    {
        const char* name;
        int64_t silenceNs;  // since the last block
        bool appliedAtOnce;
    };
    const Case cases[] = {
        {"within a host block: queued for the next block", 10'000'000, false},
        {"just inside the grace time", CKleo::kStaleMinimumNs, false},
        {"past a few host blocks: applied at once", CKleo::kStaleMinimumNs + 1, true},
        {"a suspended plug-in, seconds later", 5'000'000'000, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoppedHost host;
        g_now += c.silenceNs;
        CKleo& k = host.engine;
        k.SetPosFormant(5, 0.2f, 0.7f);
        k.SetAutomationRecorderQuantValue(2, 8.0f);
        k.SetAutomationRecorderWrite(1, 1.0f);
        host.p.voice = 3;
        host.p.width = 0.4f;
        host.p.saw = 1;
        k.Parametrage(&host.p, kEngineWaveOsc2);
        float x = 0, y = 0;
        k.GetPosFormant(5, &x, &y);
        EXPECT_EQ(x == 0.2f && y == 0.7f, c.appliedAtOnce);
        EXPECT_EQ(k.GetAutomationQuant(2) == 8.0f, c.appliedAtOnce);
        EXPECT_EQ(k.GetEtatAutomationRecord(1) == 1.0f, c.appliedAtOnce);
        EXPECT_EQ(k.GetPulseWidth(1, 3) == 0.4f, c.appliedAtOnce);
    }
}

TEST(CKleoThreadPolicy, AConnectionFromAnotherThreadAnswersItsRealResult)
{
    StoppedHost host;  // the render thread counts as alive: nothing has aged on the clock
    CKleo& k = host.engine;
    // Destination 15 (one slot) is taken by the fixed patch: refused, and said so at once.
    EXPECT_EQ(k.ValideConnection(8, 15, 4), 1);
    EXPECT_EQ(k.GetPatch(15, 4, 0), 7);
    // Destination 16 takes six sources: each is made before the call returns, the seventh is
    // refused.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(k.ValideConnection(13, 16, 4), 0) << i;
        EXPECT_EQ(k.GetPatch(16, 4, i), 13) << i;
    }
    EXPECT_EQ(k.ValideConnection(18, 16, 4), 1);
}
