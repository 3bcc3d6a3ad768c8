#pragma once

#include "HostTypes.h"

#include <cstdint>
#include <vector>

namespace kleo::host
{
// A built-in four-bar phrase (bass, chords and a small melody: C, A minor, F, G) for renders
// without a MIDI file. `channel` is 1 to 16; `bpm` sets the note times. `length` receives the
// frame just after the last note-off.
std::vector<TimedMidi> demoPhrase(double sampleRate, double bpm, int channel, std::int64_t* length);
} // namespace kleo::host
