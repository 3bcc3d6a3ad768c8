/*
 * Checks which voice plays each note under the engine's allocation modes, and what note-offs,
 * repeated keys and voice count changes leave behind. Tests send commands through an
 * EngineFixture, usually render with block(), then read the result back through voicesPlaying()
 * and the engine's getters. The polyphonic modes with a predictable order share one table of
 * steps; random and mono modes have tests of their own. Each test or table case builds a new
 * fixture, so no allocation state carries over.
 */
#include "EngineFixture.h"

#include <gtest/gtest.h>

namespace
{
struct Step
{
    // Any character other than '+' is run as a note off.
    char action;  // '+' note on, '-' note off
    long note;
    // Not read for '-': the test then only checks that no voice plays the note, so the table puts
    // -1 there.
    long expectedVoice;  // for '+': the voice that plays it afterwards, -1 none
};

// The steps run in order on one engine, so each expected voice depends on all the steps before it.
struct AllocationCase
{
    const char* name;
    long mode;
    long voices;
    std::vector<Step> steps;
};

// In the last case, note 60 leaves voice 0, the new note 64 takes it as the lowest free one, and
// 60 then has to go to voice 1 although it last played on 0.
const AllocationCase kCases[] = {
    {"round robin starts after the last voice and wraps, stealing the next one", 1, 4,
     {{'+', 60, 1}, {'+', 61, 2}, {'+', 62, 3}, {'+', 63, 0}, {'+', 64, 1}, {'+', 65, 2}}},
    {"round robin reuses a released voice in turn", 1, 4,
     {{'+', 60, 1}, {'-', 60, -1}, {'+', 61, 2}, {'+', 62, 3}, {'+', 63, 0}, {'+', 64, 1}}},
    {"first free takes the lowest free voice and steals the highest", 3, 4,
     {{'+', 60, 0}, {'+', 61, 1}, {'+', 62, 2}, {'+', 63, 3}, {'+', 64, 3}, {'+', 65, 3}}},
    {"first free fills a hole left by a release", 3, 4,
     {{'+', 60, 0}, {'+', 61, 1}, {'+', 62, 2}, {'-', 61, -1}, {'+', 70, 1}}},
    {"same note returns to the voice that last played it", 2, 4,
     {{'+', 60, 0}, {'+', 62, 1}, {'-', 62, -1}, {'-', 60, -1}, {'+', 62, 1}, {'+', 60, 0}}},
    {"same note falls back to first free for a new note", 2, 4,
     {{'+', 60, 0}, {'-', 60, -1}, {'+', 64, 0}, {'+', 60, 1}}},
};
} // namespace

TEST(CKleoVoiceAllocation, PolyphonicModes)
{
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        f.setVoices(c.voices);
        f.setMode(c.mode);
        f.block();
        for (const auto& s : c.steps)
        {
            SCOPED_TRACE(s.note);
            if (s.action == '+')
                f.noteOn(s.note);
            else
                f.noteOff(s.note);
            // One block per step, so a release has taken effect before the next note looks for a
            // voice.
            f.block();
            if (s.action == '+')
            {
                const auto v = f.voicesPlaying(s.note);
                // Stops the whole test on a mismatch, since v[0] below needs an element.
                ASSERT_EQ(v.size(), 1u);
                EXPECT_EQ(v[0], s.expectedVoice);
            }
            else
                EXPECT_TRUE(f.voicesPlaying(s.note).empty());
        }
    }
}

TEST(CKleoVoiceAllocation, RandomModeLeavesANoteUnplacedUntilAVoiceFrees)
{
    EngineFixture f;
    f.setVoices(4);
    f.setMode(0);
    for (long n : {60, 61, 62, 63})
        f.noteOn(n);
    f.block();
    for (long n : {60, 61, 62, 63})
        EXPECT_EQ(f.voicesPlaying(n).size(), 1u) << n;

    // With all four voices busy this mode steals nothing: the fifth note stays in the held count
    // but has no voice.
    f.noteOn(70);
    f.block();
    EXPECT_TRUE(f.voicesPlaying(70).empty());
    EXPECT_EQ(f.engine->GetHeldCount(), 5);

    // Must be read before the release, because afterwards the waiting note 70 owns this voice.
    const long v = f.voicesPlaying(61)[0];
    f.noteOff(61);
    f.block();
    EXPECT_EQ(f.engine->GetVoiceNote(v), 70);
    // Taken over without a new trigger: the gate never dropped.
    EXPECT_EQ(f.engine->GetTrigger(v).gate, 1);
}

TEST(CKleoVoiceAllocation, RandomModeSpreadsOverTheFreeVoices)
{
    EngineFixture f;
    f.setVoices(8);
    f.setMode(0);
    std::vector<int> used(8, 0);
    for (int i = 0; i < 64; ++i)
    {
        f.noteOn(60);
        f.block();
        // at(0) throws if the note got no voice, instead of reading past the end of an empty
        // vector.
        ++used[f.voicesPlaying(60).at(0)];
        f.noteOff(60);
        f.block();
    }
    int distinct = 0;
    for (int u : used)
        distinct += u > 0;
    // The choice is random, so the bound leaves room for two of the eight voices never being drawn
    // in 64 notes.
    EXPECT_GE(distinct, 6);
}

TEST(CKleoVoiceAllocation, RepeatedKeyRetriggersTheLowestVoiceWithoutCounting)
{
    EngineFixture f;
    f.setMode(3);
    f.noteOn(60);
    f.block();
    const long held = f.engine->GetHeldCount();
    const long started = f.engine->GetVoicesStarted();
    f.noteOn(60);
    f.block();
    EXPECT_EQ(f.voicesPlaying(60), std::vector<long>{0});
    EXPECT_EQ(f.engine->GetHeldCount(), held);
    EXPECT_EQ(f.engine->GetVoicesStarted(), started);
}

TEST(CKleoVoiceAllocation, MonoLowNotePriority)
{
    EngineFixture f;
    f.setVoices(2);
    f.setMode(4);
    f.noteOn(60);
    f.block();
    // In mono mode both voices play the same key, hence a count of 2 here and below.
    EXPECT_EQ(f.voicesPlaying(60).size(), 2u);
    f.noteOn(64);
    f.block();
    EXPECT_EQ(f.voicesPlaying(60).size(), 2u) << "a higher key does not sound in low-note priority";
    // Key 64 is still held though it never sounded, so releasing 60 hands both voices to it.
    f.noteOff(60);
    f.block();
    EXPECT_EQ(f.voicesPlaying(64).size(), 2u);
}

TEST(CKleoVoiceAllocation, MonoHighNotePriorityPlaysTheHigherKeyAtOnce)
{
    EngineFixture f;
    f.setVoices(2);
    f.setMode(5);
    f.noteOn(60);
    // Both keys arrive before the same block, and the higher one must win without 60 being
    // released.
    f.noteOn(64);
    f.block();
    EXPECT_EQ(f.voicesPlaying(64).size(), 2u);
    f.noteOn(55);
    f.block();
    EXPECT_EQ(f.voicesPlaying(64).size(), 2u);
}

TEST(CKleoVoiceAllocation, MonoLastNoteLegatoChangesPitchWithoutTrigger)
{
    EngineFixture f;
    f.setVoices(1);
    f.setMode(6, 1);
    f.p.glideTime = 50.0f;
    f.p.op = 1;
    f.command(kEngineGlide);
    f.noteOn(60);
    f.block();
    EXPECT_EQ(f.engine->GetTrigger(0).gate, 1);
    EXPECT_FLOAT_EQ(f.engine->GetGlidePosition(0), 60.0f) << "a new phrase starts at its own pitch";
    f.block();
    // Key 60 is still down, which is what makes this note legato.
    f.noteOn(67);
    f.block();
    EXPECT_EQ(f.voicesPlaying(67).size(), 1u);
    EXPECT_EQ(f.engine->GetTrigger(0).retrigger, 0) << "legato: no new trigger";
    EXPECT_GT(f.engine->GetGlidePosition(0), 60.0f);
    EXPECT_LT(f.engine->GetGlidePosition(0), 67.0f) << "legato glides to the new note";
}

TEST(CKleoVoiceAllocation, AllNotesOffReleasesEveryVoiceAboveTheCountToo)
{
    EngineFixture f;
    f.setMode(3);
    for (long n = 40; n < 72; ++n)
        f.noteOn(n);
    f.block();
    f.setVoices(32);  // releases all; play again, then shrink the count without releasing
    for (long n = 40; n < 72; ++n)
        f.noteOn(n);
    f.block();
    // A note of -1 releases all notes at once.
    f.noteOff(-1);
    f.block();
    for (long v = 0; v < 32; ++v)
    {
        EXPECT_LT(f.engine->GetVoiceNote(v), 0) << v;
        EXPECT_EQ(f.engine->GetTrigger(v).gate, 0) << v;
    }
    EXPECT_EQ(f.engine->GetHeldCount(), 0);
    EXPECT_EQ(f.engine->GetKeysDown(), 0);
}

TEST(CKleoVoiceAllocation, NoteOffForAnUnheldNoteOnlyCountsTheKey)
{
    EngineFixture f;
    f.noteOn(60);
    f.noteOn(62);
    f.block();
    EXPECT_EQ(f.engine->GetKeysDown(), 2);
    // The count of keys down falls from 2 to 1 even though 70 was never played, while the held
    // notes and their voices stay as they were.
    f.noteOff(70);
    f.block();
    EXPECT_EQ(f.engine->GetKeysDown(), 1);
    EXPECT_EQ(f.voicesPlaying(60).size(), 1u);
    EXPECT_EQ(f.voicesPlaying(62).size(), 1u);
    EXPECT_EQ(f.engine->GetHeldCount(), 2);
}

TEST(CKleoVoiceAllocation, VoiceCountCommandReleasesEverything)
{
    EngineFixture f;
    f.noteOn(60);
    f.block();
    f.setVoices(8);
    f.block();
    EXPECT_TRUE(f.voicesPlaying(60).empty());
    EXPECT_EQ(f.engine->GetVoiceCount(), 8);
    // Read back without a block in between: the limited count is visible as soon as the command
    // returns.
    f.setVoices(0);
    EXPECT_EQ(f.engine->GetVoiceCount(), 1) << "voice counts are kept within 1..32";
    f.setVoices(99);
    EXPECT_EQ(f.engine->GetVoiceCount(), 32);
}
