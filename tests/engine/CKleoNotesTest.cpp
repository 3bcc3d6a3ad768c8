#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CKleoNoteRing, ClampsNotesAndVelocities)
{
    struct Case { long note; long expected; };
    const Case cases[] = {{10, 21}, {20, 21}, {21, 21}, {127, 127}, {200, 127}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.note);
        EngineFixture f;
        f.noteOn(c.note, 127);
        f.block();
        EXPECT_EQ(f.voicesPlaying(c.expected).size(), 1u);
    }
}

TEST(CKleoNoteRing, NegativeNoteOffOtherThanAllNotesIsIgnored)
{
    EngineFixture f;
    f.noteOff(-60);
    f.block();
    EXPECT_TRUE(f.voicesPlaying(60).empty()) << "a note-off must never read back as a note-on";
    EXPECT_EQ(f.engine->GetHeldCount(), 0);
}

TEST(CKleoNoteRing, DrainsInOrderAtTheNextBlock)
{
    EngineFixture f;
    f.setMode(3);
    f.noteOn(60);
    f.noteOff(60);
    f.noteOn(62);
    EXPECT_EQ(f.engine->GetPendingNotes(), 3);
    f.block();
    EXPECT_EQ(f.engine->GetPendingNotes(), 0);
    EXPECT_TRUE(f.voicesPlaying(60).empty());
    EXPECT_EQ(f.voicesPlaying(62), std::vector<long>{0});
}

TEST(CKleoNoteRing, FullRingRefusesTheNewestAndKeepsEveryNoteOff)
{
    EngineFixture f;
    f.setMode(3);
    for (long n = 40; n < 72; ++n)
        f.noteOn(n);
    f.block();
    // Far more events than any host block carries: the ring keeps what it has.
    for (int i = 0; i < CKleo::kRingSize + 50; ++i)
        f.noteOff(40 + i % 32);
    EXPECT_EQ(f.engine->GetPendingNotes(), CKleo::kRingSize - 1);
    f.block();
    for (long n = 40; n < 72; ++n)
        EXPECT_TRUE(f.voicesPlaying(n).empty()) << n;
}

TEST(CKleoNoteRing, HostBlockOf127EventsPlusEditorNotesFits)
{
    EngineFixture f;
    f.setMode(3);
    for (int i = 0; i < 127 + 16; ++i)
        (i % 2 ? f.noteOff(60 + i % 12) : f.noteOn(60 + i % 12));
    EXPECT_EQ(f.engine->GetPendingNotes(), 127 + 16);
}

TEST(CKleoGlide, NewVoicesGlideFromTheReferenceNote)
{
    EngineFixture f;
    f.setMode(1);
    f.p.glideTime = 100.0f;
    f.p.op = 1;
    f.command(kEngineGlide);
    f.noteOn(60);
    f.block();
    const long v = f.voicesPlaying(60).at(0);
    // The first note after Init glides from note 72; the step is 127 notes per 20 x 100 blocks.
    const float step = 127.0f / (20.0f * 100.0f);
    EXPECT_NEAR(f.engine->GetGlidePosition(v), 72.0f - step, 1e-4);
    f.blocks(9);
    EXPECT_NEAR(f.engine->GetGlidePosition(v), 72.0f - 10 * step, 1e-3);
    f.blocks(400);
    EXPECT_FLOAT_EQ(f.engine->GetGlidePosition(v), 60.0f);
}

TEST(CKleoGlide, ReferenceNoteChangesOnlyAfterTheThreshold)
{
    EngineFixture f;
    f.setMode(1);
    f.p.glideTime = 100.0f;
    f.p.op = 1;
    f.command(kEngineGlide);
    f.blocks(250);
    f.noteOn(48);  // more than 200 blocks after Init: becomes the reference
    f.block();
    EXPECT_EQ(f.engine->GetReferenceNote(), 48);
    f.blocks(50);
    f.noteOn(64);  // within 200 blocks: glides from 48
    f.block();
    const long v = f.voicesPlaying(64).at(0);
    EXPECT_LT(f.engine->GetGlidePosition(v), 49.0f);
    EXPECT_EQ(f.engine->GetReferenceNote(), 48);
    f.blocks(200);
    f.noteOn(70);
    f.block();
    EXPECT_EQ(f.engine->GetReferenceNote(), 70);
}

TEST(CKleoGlide, GlideTimeZeroMeansNoGlide)
{
    EngineFixture f;
    f.p.glideTime = 0.0f;
    f.p.op = 1;
    f.command(kEngineGlide);
    EXPECT_FLOAT_EQ(f.engine->GetGlideCoefficient(), 1.0f);
    f.noteOn(60);
    f.block();
    EXPECT_FLOAT_EQ(f.engine->GetGlidePosition(f.voicesPlaying(60).at(0)), 60.0f);
}

TEST(CKleoGlide, GlideToTheTopNoteStaysInsideTheTable)
{
    EngineFixture f;
    f.setMode(1);
    f.p.glideTime = 5.0f;
    f.p.op = 1;
    f.command(kEngineGlide);
    f.noteOn(127);
    f.blocks(300);
    const long v = f.voicesPlaying(127).at(0);
    EXPECT_FLOAT_EQ(f.engine->GetGlidePosition(v), 127.0f);
}

// Two voices of one key sum to a level that their phases set: in phase they add up, half a cycle
// apart they cancel. A note starts its voice at the start of a block, a little after its own time,
// and a block is a longer time at 44.1 kHz than at 96 kHz; the voice starts as far into its cycle
// as it would have run since the note's time, so the phases, and the level of fast repeated notes,
// are those the notes' times give at every rate. Here the key is struck, let go and struck again
// Δ later, the first voice still sounding in its long release.
TEST(CKleoNoteTiming, TwoVoicesOfOneKeySumAlikeAtEveryRate)
{
    const auto levelOfSecondStrike = [](float rate, double delta) {
        EngineFixture f;
        f.p.sampleRate = rate;
        f.command(kEngineSampleRate);
        f.soundingPatch();
        for (long v = 0; v < CKleo::kMaxVoices; ++v)
        {
            // Full sustain, and a release of two seconds: the first voice holds its level.
            const float amp[6] = {1.0f, 2000.0f, 2000.0f, 0.0f, 1.0f, 1.0f};
            std::copy(amp, amp + 6, f.p.envelope);
            f.p.voice = v;
            f.p.row = 1;
            f.command(kEngineEnvelope);
        }
        // Four voices, round robin: each strike takes the next voice, which starts from rest.
        f.setVoices(4);
        f.setMode(1);
        // Each note is given at the first block start at or after its time, with the samples it
        // waited, as the plug-in gives a host's notes.
        const auto at = [rate](double seconds) { return static_cast<long>(std::lround(seconds * rate)); };
        const long on1 = 0, off1 = at(delta - 0.001), on2 = at(delta), from = at(delta + 0.005),
                   to = at(delta + 0.045);
        double sum = 0.0;
        bool given[3] = {};
        for (long start = 0; start < to; start += CKleo::kBlock)
        {
            const long times[3] = {on1, off1, on2};
            for (int k = 0; k < 3; ++k)
                if (!given[k] && times[k] <= start)
                {
                    f.p.op = k == 1 ? kEngineNoteOff : kEngineNoteOn;
                    f.p.note = 60;
                    f.p.velocity = 100;
                    f.p.late = start - times[k];
                    f.command(kEngineNote);
                    given[k] = true;
                }
            f.block();
            for (long i = 0; i < CKleo::kBlock; ++i)
                if (start + i >= from && start + i < to)
                    sum += double(f.left[i]) * f.left[i];
        }
        return 10.0 * std::log10(sum / double(to - from));
    };
    for (double delta : {0.0903, 0.1107, 0.1371, 0.2159})
    {
        SCOPED_TRACE(delta);
        const double at44 = levelOfSecondStrike(44100.0f, delta);
        EXPECT_NEAR(levelOfSecondStrike(48000.0f, delta), at44, 0.3);
        EXPECT_NEAR(levelOfSecondStrike(96000.0f, delta), at44, 0.3);
    }
}

// A note becomes the reference of a new phrase (the note a poly voice glides from, and the
// arpeggiator's restart) when 200 ms have passed since the last phrase began, at every rate: at
// 96 kHz as at 44.1 kHz a note 150 ms after the first joins its phrase and one 250 ms after
// starts the next. The engine starts at 44.1 kHz and is then told the host's rate.
TEST(CKleoNoteTiming, APhraseLasts200MillisecondsAtEveryRate)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        SCOPED_TRACE(rate);
        EngineFixture f;
        f.p.sampleRate = rate;
        f.command(kEngineSampleRate);
        f.setVoices(8);
        f.setMode(1);
        const auto blocksFor = [rate](double seconds) { return static_cast<int>(std::lround(seconds * rate / CKleo::kBlock)); };
        f.noteOn(60);
        f.block();
        EXPECT_EQ(f.engine->GetReferenceNote(), 60);
        f.blocks(blocksFor(0.150));
        f.noteOn(64);
        f.block();
        EXPECT_EQ(f.engine->GetReferenceNote(), 60) << "150 ms after the phrase began";
        f.blocks(blocksFor(0.100));
        f.noteOn(67);
        f.block();
        EXPECT_EQ(f.engine->GetReferenceNote(), 67) << "250 ms after the phrase began";
    }
}
