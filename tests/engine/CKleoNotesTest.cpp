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
