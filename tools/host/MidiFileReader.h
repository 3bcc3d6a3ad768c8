#pragma once

#include "HostTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kleo::host
{
struct MidiFileEvent
{
    double seconds = 0.0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

struct MidiTempoPoint
{
    double seconds = 0.0;
    double bpm = 120.0;
};

// Reads a standard MIDI file of format 0 or 1 into channel messages timed in seconds, through
// the file's tempo map (tempo events of any track; 120 bpm until the first). System exclusive
// and meta events other than tempo are skipped. Both divisions are understood: ticks per
// quarter note, and SMPTE frames with ticks per frame.
//
// Every length and count in the file is checked against the bytes that are really there; a
// damaged file gives an error, never a read outside the data.
class MidiFileReader
{
public:
    static constexpr std::size_t kMaxFileBytes = 64u << 20;
    static constexpr std::size_t kMaxEvents = 4u << 20;

    bool load(const std::string& path);
    bool parse(const std::uint8_t* data, std::size_t size);
    const std::string& error() const { return lastError; }

    int format() const { return fileFormat; }
    int trackCount() const { return tracks; }
    // Channel messages of every track merged in time order (file order for equal times).
    const std::vector<MidiFileEvent>& events() const { return merged; }
    const std::vector<MidiTempoPoint>& tempoMap() const { return tempos; }
    // Time of the last event of any kind, end-of-track included.
    double lengthSeconds() const { return length; }

    std::vector<TimedMidi> eventsAt(double sampleRate) const;
    std::vector<TempoChange> tempoAt(double sampleRate) const;

private:
    struct RawEvent
    {
        std::uint64_t tick;
        std::uint8_t status, data1, data2;
    };
    struct RawTempo
    {
        std::uint64_t tick;
        std::uint32_t microsPerQuarter;
    };

    bool fail(std::string why);
    bool parseTrack(const std::uint8_t* p, std::size_t size, int track);
    void buildTimeline();

    std::string lastError;
    int fileFormat = 0;
    int tracks = 0;
    std::uint16_t division = 0;
    std::vector<RawEvent> rawEvents;
    std::vector<RawTempo> rawTempos;
    std::uint64_t lastTick = 0;
    std::vector<MidiFileEvent> merged;
    std::vector<MidiTempoPoint> tempos;
    double length = 0.0;
};
} // namespace kleo::host
