/*
 * Drives the arpeggiator by rendering blocks and checks which notes sound and in what order. A
 * small harness fills in the parameters, sends the arpeggiator command, then polls the voices
 * after each block and turns their notes into a list. The tests change the held keys or the
 * parameters between two such listings; a changed parameter is followed by another command before
 * its effect is checked.
 */
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// An arpeggiator stepping every 10 blocks (a block lasts 44/44.1 ms).
struct Arp : EngineFixture
{
    // The period is ten blocks less 0.01 ms, about 9.967 ms, so that rounding cannot push a step
    // into the eleventh block.
    explicit Arp(long mode, long octaves = 1, long repeats = 1, long hold = 0)
    {
        setMode(3);
        p.sync = 0;
        p.period = 10.0f * CKleo::kBlock / 44.1f - 0.01f;
        p.octaves = octaves;
        p.repeats = repeats;
        p.arpMode = mode;
        p.hold = hold;
        p.arpOn = 1;
        command(kEngineArpeggiator);
    }

    // The single note the arpeggiator sounds now, or -1.
    long current() const
    {
        // A note number of 0 counts as silence here, and if several voices sound, the
        // highest-numbered one wins.
        long found = -1;
        for (long v = 0; v < engine->GetVoiceCount(); ++v)
            if (engine->GetVoiceNote(v) > 0)
                found = engine->GetVoiceNote(v);
        return found;
    }

    // Renders until `count` note changes were seen (bounded), returning the notes.
    std::vector<long> play(size_t count)
    {
        std::vector<long> notes;
        // Starting from the note already sounding keeps it out of the list. The same note struck
        // again without a gap is no change either, so a single held key gives one entry and the
        // loop then runs to its bound of 2000 blocks, about 200 steps.
        long last = current();
        for (int b = 0; b < 2000 && notes.size() < count; ++b)
        {
            block();
            const long n = current();
            if (n != last && n > 0)
                notes.push_back(n);
            last = n;
        }
        return notes;
    }
};
} // namespace

TEST(CKleoArpeggiator, Sequences)
{
    struct Case
    {
        const char* name;
        long mode, octaves, repeats;
        std::vector<long> keys;
        std::vector<long> expected;
    };
    // The last case traced: 100 and 110 become 112 and 122 one octave up, then 124 and 134; 134 is
    // too high and drops by 12 to 122 before the pattern starts again at 100.
    const Case cases[] = {
        {"up, one octave", 0, 1, 1, {60, 64}, {60, 64, 60, 64}},
        {"up, two octaves", 0, 2, 1, {60, 64}, {60, 64, 72, 76, 60, 64}},
        {"up, two repeats per octave", 0, 2, 2, {60, 64}, {60, 64, 60, 64, 72, 76, 72, 76, 60}},
        {"down, two octaves", 1, 2, 1, {60, 64, 67}, {79, 76, 72, 67, 64, 60, 79}},
        {"up and down", 2, 1, 1, {60, 64, 67}, {60, 64, 67, 64, 60, 64, 67}},
        {"as played", 4, 1, 1, {67, 60, 64}, {67, 60, 64, 67, 60}},
        {"counts of zero act as one", 0, 0, 0, {60, 64}, {60, 64, 60, 64}},
        {"notes beyond the keyboard fold down by octaves", 0, 3, 1, {100, 110},
         {100, 110, 112, 122, 124, 122, 100}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arp a(c.mode, c.octaves, c.repeats);
        for (long k : c.keys)
            a.noteOn(k);
        EXPECT_EQ(a.play(c.expected.size()), c.expected);
    }
}

TEST(CKleoArpeggiator, RandomModePlaysOnlyHeldKeys)
{
    Arp a(3);
    a.engine->SetLogisticState(0.3);
    for (long k : {60, 64, 67})
        a.noteOn(k);
    const auto notes = a.play(30);
    ASSERT_GE(notes.size(), 10u);
    for (long n : notes)
        EXPECT_TRUE(n == 60 || n == 64 || n == 67) << n;
}

TEST(CKleoArpeggiator, ReleasedKeyLeavesInHoldModeZeroOnly)
{
    for (long hold : {0L, 1L})
    {
        SCOPED_TRACE(hold);
        Arp a(0, 1, 1, hold);
        a.noteOn(60);
        a.noteOn(64);
        // Stops with 64 sounding, so the key released next is the one being heard and the next
        // change must be to 60.
        a.play(2);
        a.noteOff(64);
        const auto after = a.play(4);
        if (hold == 0)
            EXPECT_EQ(after, std::vector<long>({60}));  // only 60 is left; it keeps sounding
        else
            EXPECT_EQ(after, std::vector<long>({60, 64, 60, 64}));
    }
}

TEST(CKleoArpeggiator, HoldModeTwoReplacesTheChordWithANewPhrase)
{
    Arp a(0, 1, 1, 2);
    a.noteOn(60);
    a.noteOn(64);
    a.play(2);
    a.noteOff(60);
    a.noteOff(64);
    EXPECT_EQ(a.play(2), std::vector<long>({60, 64})) << "the chord stays after the keys are released";
    // About 210 ms pass with no key down, so that 70 begins a new phrase instead of joining the
    // chord.
    a.blocks(210);
    a.noteOn(70);
    EXPECT_EQ(a.play(2), std::vector<long>({70})) << "a new phrase replaces the held chord";
}

TEST(CKleoArpeggiator, SwitchingOffReleasesEverything)
{
    Arp a(0);
    a.noteOn(60);
    a.play(1);
    a.p.arpOn = 0;
    a.command(kEngineArpeggiator);
    a.block();
    EXPECT_EQ(a.current(), -1);
    EXPECT_EQ(a.engine->GetHeldCount(), 0);
}

TEST(CKleoArpeggiator, PeriodShorterThanABlockStepsOncePerBlock)
{
    Arp a(0);
    a.p.period = 0.1f;
    a.command(kEngineArpeggiator);
    a.noteOn(60);
    a.noteOn(64);
    a.noteOn(67);
    std::vector<long> seen;
    for (int b = 0; b < 6; ++b)
    {
        // The period is about a tenth of a block. Reading the note after every block, instead of
        // through play, also shows a step that is skipped or stands still.
        a.block();
        seen.push_back(a.current());
    }
    EXPECT_EQ(seen, std::vector<long>({60, 64, 67, 60, 64, 67}));
}
