// The silence path: once nothing sounds and the effects' tails have fallen under -120 dBFS, a
// block is silence without the modules and the effects being run. Measured against an engine
// that renders every block in full with the same history: a tail keeps sounding until it is under
// -120 dBFS, whatever the effects hold that their output does not show yet; a note that comes
// after a rest plays at once and sounds as on the engine that never rested; an input that is not
// silent is rendered; resting allocates nothing.
#include "AllocationCounter.h"
#include "EngineFixture.h"
#include "PatchPorts.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float kRate = 44100.0f;
constexpr float kSilence = 1e-6f;  // -120 dBFS

struct Render
{
    std::vector<float> L, R;

    void append(EngineFixture& f, float seconds)
    {
        std::vector<float> l, r;
        f.render(l, r, static_cast<long>(kRate * seconds));
        L.insert(L.end(), l.begin(), l.end());
        R.insert(R.end(), r.begin(), r.end());
    }
    long size() const { return static_cast<long>(L.size()); }
    float at(long i) const { return std::max(std::fabs(L[i]), std::fabs(R[i])); }
    float peak(long from, long to) const
    {
        float p = 0.0f;
        for (long i = std::max(0L, from); i < std::min(to, size()); ++i)
            p = std::max(p, at(i));
        return p;
    }
    // The last sample at or above -120 dBFS, or -1.
    long lastAudible() const
    {
        for (long i = size() - 1; i >= 0; --i)
            if (at(i) >= kSilence)
                return i;
        return -1;
    }
    // The first sample from which the output is nothing but exact zeros, or size().
    long zerosFrom() const
    {
        long i = size();
        while (i > 0 && L[i - 1] == 0.0f && R[i - 1] == 0.0f)
            --i;
        return i;
    }
};

// Two engines with one history: `rested` may rest, `full` renders every block.
struct Pair
{
    EngineFixture rested, full;
    Render a, b;  // their outputs

    Pair() { full.engine->AllowRest(false); }
    template <typename F>
    void both(F&& f)
    {
        f(rested);
        f(full);
    }
    void append(float seconds)
    {
        a.append(rested, seconds);
        b.append(full, seconds);
    }
    // The largest sample difference over [from, to).
    float difference(long from, long to) const
    {
        float most = 0.0f;
        for (long i = from; i < std::min(to, a.size()); ++i)
            most = std::max({most, std::fabs(a.L[i] - b.L[i]), std::fabs(a.R[i] - b.R[i])});
        return most;
    }
    // The largest level difference, in dB, of the 5 ms windows over [from, end) that are over
    // -80 dBFS on the full engine.
    double windowDifference(long from) const
    {
        const long window = static_cast<long>(kRate * 0.005f);
        double worst = 0.0;
        for (long w = from; w + window <= a.size(); w += window)
        {
            double ea = 0.0, eb = 0.0;
            for (long i = w; i < w + window; ++i)
            {
                ea += double(a.L[i]) * a.L[i] + double(a.R[i]) * a.R[i];
                eb += double(b.L[i]) * b.L[i] + double(b.R[i]) * b.R[i];
            }
            if (eb > 2.0 * window * 1e-8)
                worst = std::max(worst, std::fabs(10.0 * std::log10(std::max(ea, 1e-30) / eb)));
        }
        return worst;
    }
};

const long kChord[] = {48, 55, 60, 64};

void chordOn(EngineFixture& f)
{
    for (long n : kChord)
        f.noteOn(n, 110);
}

void chordOff(EngineFixture& f)
{
    for (long n : kChord)
        f.noteOff(n);
}

struct Effects
{
    const char* name;
    bool chorus;
    float echoMs;  // 0: no echo
    float echoWet;
    float echoFeedback;
};

void setUp(EngineFixture& f, const Effects& e, long mode = 3)
{
    f.engine->SeedRandomSource(12345, 67890);
    f.setVoices(8);
    f.soundingPatch();
    f.setMode(mode);
    if (e.chorus)
        f.chorusOn(0.6f);
    if (e.echoMs > 0.0f)
        f.delayOn(e.echoMs, e.echoWet, e.echoFeedback);
}

} // namespace

// Each tail sounds as on the engine that renders every block until it is under -120 dBFS: the
// two outputs never part by as much as -120 dBFS. The rest starts only after the full engine's
// last audible sample, and then holds: the rested engine hands out zeros from there on.
TEST(CKleoSilencePath, ATailSoundsAsOnAFullRenderUntilItIsUnderMinus120dBFS)
{
    const Effects cases[] = {
        {"chorus", true, 0.0f, 0.0f, 0.0f},
        {"echo", false, 150.0f, 0.5f, 0.7f},
        {"chorus and echo", true, 300.0f, 0.4f, 0.4f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Pair p;
        p.both([&](EngineFixture& f) {
            setUp(f, c);
            chordOn(f);
        });
        p.append(0.3f);
        p.both(chordOff);
        long restFrom = -1;
        while (p.a.size() < static_cast<long>(kRate * 8.0f))
        {
            const long before = p.rested.engine->GetRestedBlocks();
            p.append(0.02f);
            if (restFrom < 0 && p.rested.engine->GetRestedBlocks() > before)
                restFrom = p.a.size() - static_cast<long>(kRate * 0.02f);
        }
        ASSERT_GE(restFrom, 0) << "the engine rests";
        EXPECT_LT(p.difference(0, p.a.size()), kSilence);
        const long last = p.b.lastAudible();
        ASSERT_GT(last, static_cast<long>(kRate * 0.3f)) << "the tail sounds after the release";
        EXPECT_GT(restFrom, last);
        // The first rested block is handed out within its chunk or the next one.
        EXPECT_LE(p.a.zerosFrom(), restFrom + static_cast<long>(kRate * 0.04f)) << "zeros from the rest on";

    }
}

// What decides is what the echo's line holds, not what its output shows: with the wet share
// low, the output falls under -120 dBFS while the line still holds echoes some 20 dB louder. The
// wet share raised a quarter of a second later brings them out as on the full engine.
TEST(CKleoSilencePath, EchoesTheOutputDoesNotShowYetAreKept)
{
    Pair p;
    p.both([](EngineFixture& f) {
        setUp(f, {"quiet echo", false, 100.0f, 0.03f, 0.8f});
        chordOn(f);
    });
    p.append(0.3f);
    p.both(chordOff);
    long quietSince = -1;
    while (p.b.size() < static_cast<long>(kRate * 30.0f))
    {
        const long from = p.b.size();
        p.append(0.05f);
        if (p.b.peak(from, p.b.size()) >= kSilence)
            quietSince = -1;
        else if (quietSince < 0)
            quietSince = from;
        if (quietSince >= 0 && p.b.size() - quietSince >= static_cast<long>(kRate * 0.25f))
            break;
    }
    ASSERT_GE(quietSince, 0) << "the output fell under -120 dBFS";
    const long raised = p.a.size();
    p.both([](EngineFixture& f) {
        f.p.amount = 1.0f;
        f.p.option = 1;
        f.command(kEngineDelayLevel);
    });
    p.append(0.5f);
    EXPECT_GT(p.b.peak(raised, p.b.size()), 10.0f * kSilence) << "the echoes the line held";
    EXPECT_LT(p.difference(0, p.a.size()), kSilence);
}

// A chord that comes after a rest, in the middle of a host's block, plays from the block it comes
// in and sounds as on the engine that never rested: the same onset to the sample, the same level
// in every 5 ms window, the same pitch, no larger step at its start, every note its voice, and a
// note released in the block it started in sounds too. The chorus's sweep and the instrument LFO
// (a slow vibrato here) run on while the engine rests, so the chord meets them where it would
// have. The poly modes run the voices that sound, the mono modes every voice. What waits while
// the engine rests is the voices' oscillators, noise and filters: a note starts them under an
// envelope that rises from zero, and their phases at its start are as arbitrary as where the
// note falls between two samples.
TEST(CKleoSilencePath, AChordAfterARestSoundsAsOnAFullRender)
{
    struct Case
    {
        const char* name;
        Effects effects;
        long mode;
        bool vibrato;
    };
    const Case cases[] = {
        {"chorus, poly", {"", true, 0.0f, 0.0f, 0.0f}, 3, false},
        {"echo, poly", {"", false, 120.0f, 0.3f, 0.5f}, 3, false},
        {"chorus and echo, mono", {"", true, 300.0f, 0.4f, 0.3f}, 4, false},
        {"echo, mono", {"", false, 120.0f, 0.3f, 0.5f}, 4, false},
        {"chorus and vibrato, poly", {"", true, 0.0f, 0.0f, 0.0f}, 3, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Pair p;
        p.both([&](EngineFixture& f) {
            setUp(f, c.effects, c.mode);
            if (c.vibrato)
            {
                f.p.speed = 0.7f;
                f.p.shape = CLfo::kWaveSine;
                f.p.sync = 0;
                f.command(kEngineLfo);
                for (long v = 0; v < CKleo::kMaxVoices; ++v)
                    f.engine->ValideConnection(kOutLfo, kInOsc1Pitch, v);
            }
            chordOn(f);
        });
        p.append(0.3f);
        p.both(chordOff);
        p.append(7.3f);
        ASSERT_GT(p.rested.engine->GetRestedBlocks(), static_cast<long>(kRate * 2.0f) / CKleo::kBlock)
            << "the engine rested";
        // In the middle of an engine block, as a host's note comes.
        std::vector<float> l, r;
        p.both([&](EngineFixture& f) { f.render(l, r, 17, 17); });
        const long second = p.a.size();
        p.both([&](EngineFixture& f) {
            chordOn(f);
            f.render(l, r, 1, 1);
            f.noteOn(72, 90);
            f.noteOff(72);
        });
        p.append(0.6f);

        EXPECT_LT(p.difference(0, second), kSilence) << "the tail and the rest";
        auto onset = [&](const Render& x) {
            for (long i = second; i < x.size(); ++i)
                if (x.at(i) > 1e-4f)
                    return i - second;
            return -1L;
        };
        ASSERT_GE(onset(p.b), 0);
        EXPECT_EQ(onset(p.a), onset(p.b));
        auto largestStep = [&](const Render& x) {
            float most = 0.0f;
            for (long i = second + 1; i < second + static_cast<long>(kRate * 0.02f); ++i)
                most = std::max({most, std::fabs(x.L[i] - x.L[i - 1]), std::fabs(x.R[i] - x.R[i - 1])});
            return most;
        };
        EXPECT_LE(largestStep(p.a), 1.25f * largestStep(p.b));
        for (long v = 0; v < CKleo::kMaxVoices; ++v)
            EXPECT_EQ(p.rested.engine->GetVoiceNote(v), p.full.engine->GetVoiceNote(v)) << "voice " << v;
        if (c.mode < 4)
        {
            EXPECT_LT(p.windowDifference(second), 0.5) << "dB, the worst 5 ms window";
            const long skip = static_cast<long>(kRate * 0.1f);
            const std::vector<float> a(p.a.L.begin() + second + skip, p.a.L.end());
            const std::vector<float> b(p.b.L.begin() + second + skip, p.b.L.end());
            const double fa = kleo::test::dominantFrequency(a, kRate, 50.0);
            const double fb = kleo::test::dominantFrequency(b, kRate, 50.0);
            EXPECT_NEAR(1200.0 * std::log2(fa / fb), 0.0, 5.0) << "cents, " << fa << " Hz against " << fb << " Hz";
        }
        else
        {
            // Every voice plays the chord's last note, a little detuned from the others: how
            // their phases meet depends on how long their oscillators ran apart (they wait while
            // the engine rests), and the level of the first 0.6 s moves with it by a dB or two,
            // as it does between two chords struck a moment apart.
            double ea = 0.0, eb = 0.0;
            for (long i = second; i < p.a.size(); ++i)
            {
                ea += double(p.a.L[i]) * p.a.L[i] + double(p.a.R[i]) * p.a.R[i];
                eb += double(p.b.L[i]) * p.b.L[i] + double(p.b.R[i]) * p.b.R[i];
            }
            EXPECT_NEAR(10.0 * std::log10(ea / eb), 0.0, 3.0) << "dB over the chord";
        }
    }
}

// While the engine rests, the vowel pad's listener goes on turning with the vocal filter's LFO,
// as on the full engine: the pad shows the same motion whether a note plays or not.
TEST(CKleoSilencePath, TheVowelPadsListenerTurnsOnWhileTheEngineRests)
{
    constexpr int kListener = 5;
    Pair p;
    p.both([&](EngineFixture& f) {
        setUp(f, {"echo", false, 50.0f, 0.2f, 0.2f});
        f.engine->SetEtat2DFormantFilter(1);
        f.engine->SetPosFormant(kListener, 0.8f, 0.5f);
        f.engine->SetFormantLfoRate(0.5f);
        f.engine->SetFormantLfoState(1.0f);
        chordOn(f);
    });
    p.append(0.3f);
    p.both(chordOff);
    p.append(1.5f);
    ASSERT_GT(p.rested.engine->GetRestedBlocks(), 0) << "the engine rests";
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    p.rested.engine->GetPosFormant(kListener, &x0, &y0);
    p.append(0.7f);
    p.rested.engine->GetPosFormant(kListener, &x1, &y1);
    p.full.engine->GetPosFormant(kListener, &x2, &y2);
    EXPECT_GT(std::hypot(x1 - x0, y1 - y0), 1e-2f) << "it turned";
    EXPECT_LT(std::hypot(x1 - x2, y1 - y2), 1e-4f) << "as on the full engine";
}

// An input that is not silent is rendered, voices or none: the engine does not rest while it
// comes, whatever the effect build's routing makes of it, and rests again once it has been
// silent for as long as a tail would have to be.
TEST(CKleoSilencePath, AnInputThatIsNotSilentIsRendered)
{
    EngineFixture f;
    setUp(f, {"echo", false, 50.0f, 0.3f, 0.3f});
    f.blocks(static_cast<int>(kRate * 0.5f) / CKleo::kBlock);
    ASSERT_GT(f.engine->GetRestedBlocks(), 0) << "the engine rests";
    auto feed = [&](float level, int blocks) {
        std::vector<float> in(CKleo::kBlock);
        long before = f.engine->GetRestedBlocks();
        for (int b = 0; b < blocks; ++b)
        {
            for (long i = 0; i < CKleo::kBlock; ++i)
                in[i] = level * std::sin(0.05f * static_cast<float>(b * CKleo::kBlock + i));
            f.engine->EntreeEchantillons(in.data(), in.data(), CKleo::kBlock);
            f.block();
            // The engine reads its input two blocks late.
            if (b == 1)
                before = f.engine->GetRestedBlocks();
        }
        return f.engine->GetRestedBlocks() - before;
    };
    const int tenth = static_cast<int>(kRate * 0.1f) / CKleo::kBlock;
    EXPECT_EQ(feed(0.5f, 3 * tenth), 0) << "a loud input";
    EXPECT_EQ(feed(1e-5f, 3 * tenth), 0) << "a faint input, over -120 dBFS";
    EXPECT_GT(feed(0.0f, 5 * tenth), 0) << "silence again";
    EXPECT_GT(feed(1e-7f, 5 * tenth), 2 * tenth) << "an input under -120 dBFS is silence";
}

// Resting and waking allocate nothing on the render thread.
TEST(CKleoSilencePath, RestingAndWakingAllocateNothing)
{
    EngineFixture f;
    setUp(f, {"chorus and echo", true, 200.0f, 0.4f, 0.4f});
    std::vector<float> l, r;
    chordOn(f);
    f.render(l, r, static_cast<long>(kRate * 0.3f));
    chordOff(f);
    // Six seconds: the tail and the rest.
    constexpr long kChunk = CKleo::kBlock * 100;
    float L[kChunk], R[kChunk];
    kleo::test::g_allocations = 0;
    kleo::test::t_countAllocations = true;
    for (long rendered = 0; rendered < static_cast<long>(kRate * 6.0f); rendered += kChunk)
    {
        long count = 0, more = 0;
        for (long done = 0; done < kChunk; done += count)
        {
            count = kChunk - done;
            f.engine->SortieEchantillons(L + done, R + done, &count, &more);
        }
    }
    const long rested = f.engine->GetRestedBlocks();
    chordOn(f);
    f.blocks(50);
    kleo::test::t_countAllocations = false;
    EXPECT_GT(rested, static_cast<long>(kRate * 3.0f) / CKleo::kBlock) << "the engine rests";
    EXPECT_EQ(kleo::test::g_allocations.load(), 0);
    EXPECT_GT(std::fabs(f.left[0]) + std::fabs(f.left[20]), 0.0f) << "and plays again";
}
