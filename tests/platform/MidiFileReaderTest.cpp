// Standard MIDI files: timing through the tempo map and both divisions, merging of tracks,
// what is skipped, and damaged files refused without reading outside the data.
#include "MidiFileReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using kleo::host::MidiFileReader;
using Bytes = std::vector<std::uint8_t>;

namespace
{
void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// The shift runs through 24, 16, 8 and 0 and the cast keeps the low eight bits, so the highest
// byte goes out first: 0x0102 becomes 0, 0, 1, 2.
void be32(Bytes& out, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> s));
}

Bytes header(int format, int tracks, std::uint16_t division)
{
    // Length 6 covers the three 16-bit fields pushed below, which makes 14 bytes in all: length at
    // offsets 4 to 7, format at 8, track count at 10, division at 12. The damage cases patch bytes
    // by these offsets, so a change of layout here breaks them.
    Bytes h = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    // The cast gives the braced list one element type; a mix of int and uint16_t would not
    // compile.
    for (int v : {format, tracks, static_cast<int>(division)})
    {
        h.push_back(static_cast<std::uint8_t>(v >> 8));
        h.push_back(static_cast<std::uint8_t>(v));
    }
    return h;
}

Bytes track(const Bytes& body)
{
    Bytes t = {'M', 'T', 'r', 'k'};
    // The length is that of the body exactly as given, with or without an end-of-track event, so a
    // deliberately broken body still sits in a correctly framed chunk.
    be32(t, static_cast<std::uint32_t>(body.size()));
    append(t, body);
    return t;
}

// The declared track count comes from the number of bodies, so the header agrees with what
// follows; a test that needs a mismatch patches the bytes afterwards.
Bytes file(int format, std::uint16_t division, const std::vector<Bytes>& bodies)
{
    Bytes f = header(format, static_cast<int>(bodies.size()), division);
    for (const Bytes& b : bodies)
        append(f, track(b));
    return f;
}

// The leading zero is the delta time, so the end of track falls on the tick of the event before it
// and adds no length.
const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

Bytes withEnd(Bytes body)
{
    append(body, kEnd);
    return body;
}

// A format 1 file at 480 ticks per quarter: a conductor track that doubles the tempo after two
// quarters, and a note track with running status, a system exclusive and a text event.
Bytes formatOneFile()
{
    // A delta time carries seven bits per byte, the high bit meaning that another byte follows:
    // 0x87 0x40 is 7 * 128 + 64 = 960 ticks.
    const Bytes conductor = withEnd({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,    // 500000 us
                                     0x87, 0x40, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90});   // +960: 250000 us
    // 0x83 0x60 is 3 * 128 + 96 = 480 ticks. The system exclusive, the text and the controller
    // have delta 0 and stay on tick 480, so the last note lands on 480 + 960 = 1440. The
    // controller and the last note write their status byte out, because running status does not
    // carry over a system exclusive or meta event and the channel message type changes.
    const Bytes notes = withEnd({0x00, 0x91, 0x3C, 0x64,           // note on, channel 2
                                 0x83, 0x60, 0x3C, 0x00,           // +480, running status: velocity 0
                                 0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7, // system exclusive
                                 0x00, 0xFF, 0x01, 0x02, 'h', 'i',   // text
                                 0x00, 0xB1, 0x07, 0x50,           // controller
                                 0x87, 0x40, 0x91, 0x40, 0x70});   // +960: note on at tick 1440
    return file(1, 480, {conductor, notes});
}
} // namespace

TEST(MidiFileReader, FormatOneFollowsTheTempoMapAcrossTracks)
{
    const Bytes f = formatOneFile();
    MidiFileReader reader;
    ASSERT_TRUE(reader.parse(f.data(), f.size())) << reader.error();
    EXPECT_EQ(reader.format(), 1);
    EXPECT_EQ(reader.trackCount(), 2);

    struct Expected
    {
        double seconds;
        std::uint8_t status, data1, data2;
    };
    // Ticks 0, 480 at 0.5 s per quarter; 1440 = 960 ticks (1 s) plus 480 at 0.25 s per quarter.
    const Expected expected[] = {
        {0.0, 0x91, 60, 100}, {0.5, 0x91, 60, 0}, {0.5, 0xB1, 7, 80}, {1.25, 0x91, 64, 112}};
    const auto& events = reader.events();
    // Must stop the test on a mismatch: the loop below indexes the expected array by the number of
    // events read.
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(events[i].seconds, expected[i].seconds, 1e-12);
        // The note on with velocity 0 keeps its 0x91 status; the reader does not rewrite it as a
        // note off.
        EXPECT_EQ(events[i].status, expected[i].status);
        EXPECT_EQ(events[i].data1, expected[i].data1);
        EXPECT_EQ(events[i].data2, expected[i].data2);
    }
    ASSERT_EQ(reader.tempoMap().size(), 2u);
    // 60,000,000 microseconds per minute over 500,000 per quarter is 120 bpm; the second entry,
    // 250,000, gives 240. That change sits at tick 960, two quarters of 0.5 s, hence 1.0 s.
    EXPECT_DOUBLE_EQ(reader.tempoMap()[0].bpm, 120.0);
    EXPECT_NEAR(reader.tempoMap()[1].seconds, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(reader.tempoMap()[1].bpm, 240.0);
    EXPECT_NEAR(reader.lengthSeconds(), 1.25, 1e-12);

    const auto frames = reader.eventsAt(48000.0);
    // Frames are seconds times the rate: 1.25 * 48000 = 60000 for the last note and 1.0 * 48000 =
    // 48000 for the tempo change.
    EXPECT_EQ(frames.back().frame, 60000);
    EXPECT_EQ(reader.tempoAt(48000.0)[1].frame, 48000);
}

TEST(MidiFileReader, SmpteDivisionIgnoresTempoForTiming)
{
    // 25 frames per second, 40 ticks per frame: 1000 ticks per second.
    const std::uint16_t division = static_cast<std::uint16_t>((0x100 - 25) << 8 | 40);
    // The division works out to 0xE728: a high byte of 0x100 - 25 = 0xE7, the negative frame rate,
    // and a low byte of 40 ticks. The note's delta 0x8B 0x5C is 11 * 128 + 92 = 1500 ticks, so 1.5
    // s at 1000 ticks per second.
    const Bytes f = file(0, division, {withEnd({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,   // 60 bpm
                                               0x8B, 0x5C, 0x90, 0x45, 0x50})});            // +1500
    MidiFileReader reader;
    ASSERT_TRUE(reader.parse(f.data(), f.size())) << reader.error();
    ASSERT_EQ(reader.events().size(), 1u);
    EXPECT_NEAR(reader.events()[0].seconds, 1.5, 1e-12);
    // The tempo event is still recorded in the map, though it has no part in the timing.
    EXPECT_DOUBLE_EQ(reader.tempoMap()[0].bpm, 60.0);
}

TEST(MidiFileReader, DamagedFilesAreRefusedWithAReason)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    // Takes the header by value, so the patch changes a copy.
    auto headerWith = [](Bytes h, std::size_t at, std::uint8_t v) {
        h[at] = v;
        return h;
    };
    const Bytes good = file(0, 96, {withEnd({0x00, 0x90, 0x3C, 0x40})});
    Bytes longTrack = good;
    // Offset 18 follows the 14-byte header and the four letters of the track tag, so it is the top
    // byte of the 32-bit track length.
    longTrack[18] = 0x7F;   // track length far beyond the file
    Bytes fewerTracks = good;
    // The low byte of the track count: the header now says two tracks while one follows.
    fewerTracks[11] = 2;

    // Each row breaks one rule. Setting header byte 7 to 4 makes the chunk shorter than its three
    // fields; setting byte 6 to 1 makes its length 0x0106, or 262, in a file of 14 bytes. Division
    // 0xE700 is a frame rate with zero ticks per frame.
    const Case cases[] = {
        {"empty", {}, "not a MIDI file"},
        {"other file", Bytes(20, 'x'), "no header chunk"},
        {"short header", headerWith(header(0, 1, 96), 7, 4), "damaged header"},
        {"header longer than the file", headerWith(header(0, 1, 96), 6, 1), "damaged header"},
        {"format 2", file(2, 96, {kEnd}), "format 2"},
        {"no track declared", header(0, 0, 96), "no track"},
        {"zero division", file(0, 0, {kEnd}), "zero ticks"},
        {"SMPTE division without ticks", file(0, 0xE700, {kEnd}), "SMPTE"},
        {"track past the end", longTrack, "runs past the end"},
        {"fewer tracks than declared", fewerTracks, "declares 2 tracks"},
        {"delta time of five bytes", file(0, 96, {{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x40}}), "delta time"},
        {"delta time cut short", file(0, 96, {{0x00, 0x90, 0x3C, 0x40, 0x81}}), "delta time"},
        {"data without status", file(0, 96, {{0x00, 0x3C, 0x40}}), "without a status"},
        {"running status after meta", file(0, 96, {{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x00}}), "without a status"},
        {"message cut short", file(0, 96, {{0x00, 0x90, 0x3C}}), "cut short"},
        {"data byte with high bit", file(0, 96, {{0x00, 0x90, 0x3C, 0xC0}}), "high bit"},
        {"meta longer than the track", file(0, 96, {{0x00, 0xFF, 0x01, 0x10, 'a'}}), "meta"},
        {"sysex longer than the track", file(0, 96, {{0x00, 0xF0, 0x10, 0x01}}), "system exclusive"},
        {"realtime byte in a track", file(0, 96, {{0x00, 0xF8}}), "system message"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MidiFileReader reader;
        EXPECT_FALSE(reader.parse(c.bytes.data(), c.bytes.size()));
        EXPECT_NE(reader.error().find(c.error), std::string::npos) << reader.error();
        // Some cases hold a good note before the damage, such as the running status after a meta
        // event, so a refusal must also drop what was already read.
        EXPECT_TRUE(reader.events().empty());
    }
}

TEST(MidiFileReader, EveryTruncationOfAGoodFileIsRefused)
{
    const Bytes f = formatOneFile();
    // Stops one short of the full size, since the whole file is a good one. The last track ends
    // exactly at the end of the file, so even a cut of one byte leaves its declared length too
    // long.
    for (std::size_t size = 0; size < f.size(); ++size)
    {
        // A copy of exactly `size` bytes, so the address sanitizer sees any read past it.
        const Bytes cut(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(size));
        MidiFileReader reader;
        // Every proper prefix breaks some length or count of the file.
        EXPECT_FALSE(reader.parse(cut.data(), cut.size())) << size;
        EXPECT_FALSE(reader.error().empty()) << size;
    }
}

TEST(MidiFileReader, EventsAfterEndOfTrackAndZeroTempoAreIgnored)
{
    // With the zero tempo dropped the default of 120 bpm holds, so the delta of 480 ticks, one
    // quarter, puts the first note at 0.5 s. The second note lies inside the track's declared
    // length, so only the end-of-track event keeps it out.
    const Bytes f = file(0, 480, {{0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00,   // zero tempo
                                   0x83, 0x60, 0x90, 0x3C, 0x40,
                                   0x00, 0xFF, 0x2F, 0x00,
                                   0x00, 0x90, 0x3E, 0x40}});                 // after the end
    MidiFileReader reader;
    ASSERT_TRUE(reader.parse(f.data(), f.size())) << reader.error();
    ASSERT_EQ(reader.events().size(), 1u);
    EXPECT_NEAR(reader.events()[0].seconds, 0.5, 1e-12);
    // The default tempo is not entered in the map; a caller has to cope with an empty one.
    EXPECT_TRUE(reader.tempoMap().empty());
}

TEST(MidiFileReader, LoadReportsMissingFiles)
{
    MidiFileReader reader;
    EXPECT_FALSE(reader.load("/nonexistent/file.mid"));
    EXPECT_NE(reader.error().find("cannot open"), std::string::npos);
}
