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

// A built-in stereo input for the effect, `frames` long, in time with the phrase at `bpm`: a drum
// loop (a falling sine kick on every beat, noise hats on the off-beats, wider in the stereo
// field) over a slightly detuned sawtooth drone on C. Peaks stay below 0.8; the same
// arguments always give the same samples.
HostInput demoInput(double sampleRate, double bpm, std::int64_t frames);
} // namespace kleo::host
