#pragma once

#include <cstdint>
#include <vector>

// Plain records shared by the offline host, the MIDI file reader and the WAV file code.
namespace kleo::host
{
// A MIDI channel message at an absolute frame of a render.
struct TimedMidi
{
    std::int64_t frame = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// A MIDI message for the coming block, at a frame offset within it.
struct BlockMidi
{
    std::int32_t offset = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// The host tempo from a frame of a render on.
struct TempoChange
{
    std::int64_t frame = 0;
    double bpm = 120.0;
};

// Audio for the plug-in's first two inputs over a render. An empty `left` gives silence on every
// input; `left` with an empty `right` plays a mono host (the plug-in's second input pointer is
// null). Frames past the end are silence.
struct HostInput
{
    std::vector<float> left;
    std::vector<float> right;
};

struct RenderedAudio
{
    double sampleRate = 44100.0;
    std::vector<float> left;
    std::vector<float> right;
};
} // namespace kleo::host
