/*
 * Turns the bytes of a MIDI file into channel messages and tempo points timed in seconds, then
 * into sample positions on request. load reads the whole file into memory and hands it to parse,
 * which checks the header and runs parseTrack over each track chunk to collect events stamped with
 * ticks. Seconds can only be worked out once every track is in, because a tempo event in one track
 * changes the timing of them all, so buildTimeline runs last. A failure at any point goes through
 * fail, which empties the results. eventsAt and tempoAt only read what the last successful parse
 * left behind.
 */
#include "MidiFileReader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace kleo::host
{
namespace
{
constexpr std::uint32_t kDefaultMicrosPerQuarter = 500000;   // 120 bpm

// MIDI files store the most significant byte first. Each byte is widened to 32 bits before the
// shift so that a high top byte cannot run into the sign bit of an int. The caller must make sure
// that four bytes are readable.
std::uint32_t readBE32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint16_t readBE16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// A cursor over one chunk that refuses to move past its end.
struct Reader
{
    // The next unread byte; left counts the bytes from here to the end of the chunk. The two must
    // move together, since each bounds check looks only at left.
    const std::uint8_t* p;
    std::size_t left;

    bool byte(std::uint8_t& out)
    {
        if (left == 0)
            return false;
        out = *p++;
        --left;
        return true;
    }

    // Variable-length quantity: at most four bytes, seven bits each.
    bool varLen(std::uint32_t& out)
    {
        // Each byte adds seven bits below those already read, and a clear high bit marks the last
        // one. For example, 0x81 0x48 gives (1 << 7) | 0x48 = 200. A fourth byte that still has
        // its high bit set is refused, so the result stays below 2^28.
        out = 0;
        for (int i = 0; i < 4; ++i)
        {
            std::uint8_t b;
            if (!byte(b))
                return false;
            out = (out << 7) | (b & 0x7F);
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }

    bool skip(std::uint32_t n)
    {
        if (n > left)
            return false;
        p += n;
        left -= n;
        return true;
    }
};

// Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
// messages two. parseTrack calls this only with a status from 0x80 to 0xEF.
int dataBytesOf(std::uint8_t status)
{
    switch (status & 0xF0)
    {
    case 0xC0:
    case 0xD0:
        return 1;
    default:
        return 2;
    }
}
} // namespace

// Returns false in every case, so callers can write "return fail(...)". Partial results are
// dropped here, which keeps events of a half-read file out of events() and tempoMap(). The format
// and track count are not reset.
bool MidiFileReader::fail(std::string why)
{
    lastError = std::move(why);
    rawEvents.clear();
    rawTempos.clear();
    merged.clear();
    tempos.clear();
    length = 0.0;
    return false;
}

bool MidiFileReader::load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fail("cannot open " + path);
    file.seekg(0, std::ios::end);
    const auto size = static_cast<std::streamoff>(file.tellg());
    // tellg gives -1 on failure, which the first test catches before the value is used as a size.
    // An empty file passes here, skips the read below and is refused by parse as too short.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileBytes)
        return fail("not a MIDI file of a usable size: " + path);
    file.seekg(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), size))
        return fail("cannot read " + path);
    return parse(bytes.data(), bytes.size());
}

bool MidiFileReader::parse(const std::uint8_t* data, std::size_t size)
{
    lastError.clear();
    rawEvents.clear();
    rawTempos.clear();
    merged.clear();
    tempos.clear();
    lastTick = 0;
    length = 0.0;
    fileFormat = 0;
    tracks = 0;

    // Fourteen bytes are the chunk tag, its length and the six header bytes read below, so those
    // reads need no further checks and size - 8 cannot wrap.
    if (data == nullptr || size < 14 || size > kMaxFileBytes)
        return fail("not a MIDI file (too short or too long)");
    if (!std::equal(data, data + 4, "MThd"))
        return fail("not a MIDI file (no header chunk)");
    const std::uint32_t headerLength = readBE32(data + 4);
    if (headerLength < 6 || headerLength > size - 8)
        return fail("damaged header chunk");
    fileFormat = readBE16(data + 8);
    const int declaredTracks = readBE16(data + 10);
    // With the high bit clear this is ticks per quarter note. With it set, the upper byte is the
    // negated frame rate and the lower byte the ticks per frame. It is a divisor in buildTimeline
    // either way, so the zero cases are refused here.
    division = readBE16(data + 12);
    if (fileFormat != 0 && fileFormat != 1)
        return fail("MIDI file format " + std::to_string(fileFormat) + " is not supported");
    if (declaredTracks < 1)
        return fail("the file declares no track");
    if (division == 0)
        return fail("zero ticks per quarter note");
    if ((division & 0x8000) != 0 && ((division & 0xFF) == 0 || -static_cast<std::int8_t>(division >> 8) <= 0))
        return fail("invalid SMPTE division");

    // A header longer than six bytes is allowed, and its extra bytes are stepped over. From here
    // on pos never exceeds size, which keeps the subtractions in the loop from wrapping.
    std::size_t pos = 8 + headerLength;
    while (tracks < declaredTracks && size - pos >= 8)
    {
        const std::uint8_t* chunk = data + pos;
        const std::uint32_t chunkLength = readBE32(chunk + 4);
        if (chunkLength > size - pos - 8)
            return fail("chunk " + std::string(reinterpret_cast<const char*>(chunk), 4) +
                        " runs past the end of the file");
        // Chunks of other kinds are skipped without counting as tracks. Whatever follows the last
        // declared track is not looked at.
        if (std::equal(chunk, chunk + 4, "MTrk"))
        {
            if (!parseTrack(chunk + 8, chunkLength, tracks))
                return false;
            ++tracks;
        }
        pos += 8 + chunkLength;
    }
    if (tracks < declaredTracks)
        return fail("the file declares " + std::to_string(declaredTracks) + " tracks but holds " +
                    std::to_string(tracks));
    buildTimeline();
    return true;
}

bool MidiFileReader::parseTrack(const std::uint8_t* p, std::size_t size, int track)
{
    Reader r{p, size};
    const std::string where = "track " + std::to_string(track) + ": ";
    std::uint64_t tick = 0;
    // The last channel status, reused when an event starts with a data byte; 0 means there is none
    // to reuse. After 0x90 0x3C 0x40, an event of just 0x3E 0x40 is another 0x90 message.
    std::uint8_t running = 0;
    while (r.left > 0)
    {
        std::uint32_t delta;
        if (!r.varLen(delta))
            return fail(where + "damaged delta time");
        tick += delta;
        // Updated before the kind of event is known, so the delay before an end-of-track event
        // counts towards the length too.
        lastTick = std::max(lastTick, tick);

        std::uint8_t first;
        if (!r.byte(first))
            return fail(where + "event missing after its delta time");

        if (first == 0xFF)
        {
            running = 0;   // meta and system exclusive events cancel running status
            std::uint8_t type;
            std::uint32_t length;
            // The length is compared with the bytes left before the payload is touched; the direct
            // reads through r.p below and the later skip rely on that. This local length hides the
            // member of the same name.
            if (!r.byte(type) || !r.varLen(length) || length > r.left)
                return fail(where + "damaged meta event");
            if (type == 0x51 && length >= 3)
            {
                // A 24-bit number, high byte first: 0x07 0xA1 0x20 is 500000 microseconds per
                // quarter, or 120 bpm. The reads do not move the cursor, so the skip below still
                // covers the whole payload.
                const std::uint32_t micros = (std::uint32_t{r.p[0]} << 16) | (std::uint32_t{r.p[1]} << 8) | r.p[2];
                // A tempo of zero microseconds per quarter would be infinitely fast: ignored.
                if (micros > 0)
                    rawTempos.push_back({tick, micros});
            }
            r.skip(length);
            if (type == 0x2F)
                return true;   // end of track; anything after it is not part of the track
            continue;
        }
        if (first == 0xF0 || first == 0xF7)
        {
            running = 0;
            std::uint32_t length;
            if (!r.varLen(length) || !r.skip(length))
                return fail(where + "damaged system exclusive event");
            continue;
        }
        if (first > 0xF0)
            return fail(where + "system message inside a track");

        std::uint8_t status = first, d1 = 0, d2 = 0;
        // A first byte below 0x80 is already the first data byte of a message under running
        // status, so only the second one may remain to be read.
        if (first < 0x80)
        {
            if (running == 0)
                return fail(where + "data byte without a status");
            status = running;
            d1 = first;
        }
        else
        {
            running = status;
            if (!r.byte(d1))
                return fail(where + "channel message cut short");
        }
        if (dataBytesOf(status) == 2 && !r.byte(d2))
            return fail(where + "channel message cut short");
        if ((d1 | d2) & 0x80)
            return fail(where + "data byte with the high bit set");
        // rawEvents is shared by all tracks, so this limits the whole file and not a single track.
        if (rawEvents.size() >= kMaxEvents)
            return fail("too many events");
        rawEvents.push_back({tick, status, d1, d2});
    }
    return true;   // a track without end-of-track still counts up to its last byte
}

void MidiFileReader::buildTimeline()
{
    // The events lie track after track, so they need sorting by tick. The sort must be stable:
    // messages on the same tick, such as a note-off and the next note-on, have to keep their file
    // order.
    std::stable_sort(rawEvents.begin(), rawEvents.end(),
                     [](const RawEvent& a, const RawEvent& b) { return a.tick < b.tick; });
    std::stable_sort(rawTempos.begin(), rawTempos.end(),
                     [](const RawTempo& a, const RawTempo& b) { return a.tick < b.tick; });

    // Piecewise-linear map from ticks to seconds, one segment per tempo.
    struct Segment
    {
        std::uint64_t tick;
        double seconds;
        double secondsPerTick;
    };
    std::vector<Segment> segments;
    const bool smpte = (division & 0x8000) != 0;
    if (smpte)
    {
        const int fps = -static_cast<std::int8_t>(division >> 8);
        // A rate of 29 stands for 29.97 frames per second, exactly 30000/1001. Other rates are
        // taken as they are: 25 fps with 40 ticks per frame gives 1 / (25 * 40) = 0.001 seconds
        // per tick.
        const double framesPerSecond = fps == 29 ? 30000.0 / 1001.0 : fps;
        segments.push_back({0, 0.0, 1.0 / (framesPerSecond * (division & 0xFF))});
    }
    else
    {
        auto perTick = [this](std::uint32_t micros) { return micros / 1.0e6 / division; };
        segments.push_back({0, 0.0, perTick(kDefaultMicrosPerQuarter)});
        for (const RawTempo& t : rawTempos)
        {
            const Segment& last = segments.back();
            // Each segment starts at the time the one before it has reached. With 480 ticks per
            // quarter and a change to 250000 microseconds at tick 960, the second segment starts
            // at 1.0 s, and tick 1440 falls at 1.25 s.
            const double at = last.seconds + static_cast<double>(t.tick - last.tick) * last.secondsPerTick;
            // A tempo on the tick where the last segment starts only replaces its slope. A tempo
            // at tick 0 thus overrides the default, and the last of several on one tick wins.
            if (t.tick == last.tick)
                segments.back().secondsPerTick = perTick(t.microsPerQuarter);
            else
                segments.push_back({t.tick, at, perTick(t.microsPerQuarter)});
        }
    }
    auto secondsAt = [&segments](std::uint64_t tick) {
        auto it = std::upper_bound(segments.begin(), segments.end(), tick,
                                   [](std::uint64_t t, const Segment& s) { return t < s.tick; });
        // The first segment starts at tick 0, so upper_bound never returns begin() and there is
        // always a segment to step back to.
        const Segment& s = *std::prev(it);
        return s.seconds + static_cast<double>(tick - s.tick) * s.secondsPerTick;
    };

    merged.reserve(rawEvents.size());
    for (const RawEvent& e : rawEvents)
        merged.push_back({secondsAt(e.tick), e.status, e.data1, e.data2});
    // Tempo points are kept with an SMPTE division too, although they play no part in the timing
    // there.
    for (const RawTempo& t : rawTempos)
        tempos.push_back({secondsAt(t.tick), 60.0e6 / t.microsPerQuarter});
    length = secondsAt(lastTick);
    rawEvents.clear();
    rawTempos.clear();
}

std::vector<TimedMidi> MidiFileReader::eventsAt(double sampleRate) const
{
    std::vector<TimedMidi> out;
    out.reserve(merged.size());
    // Times are rounded to the nearest sample, so 0.5 s at 44100 Hz becomes 22050. Events may land
    // on the same sample, and their order in merged is kept.
    for (const MidiFileEvent& e : merged)
        out.push_back({static_cast<std::int64_t>(std::llround(e.seconds * sampleRate)), e.status,
                       e.data1, e.data2});
    return out;
}

std::vector<TempoChange> MidiFileReader::tempoAt(double sampleRate) const
{
    std::vector<TempoChange> out;
    // Only tempo events found in the file appear here. The 120 bpm that applies before the first
    // one is not added, so the result is empty for a file without tempo events.
    for (const MidiTempoPoint& t : tempos)
        out.push_back({static_cast<std::int64_t>(std::llround(t.seconds * sampleRate)), t.bpm});
    return out;
}
} // namespace kleo::host
