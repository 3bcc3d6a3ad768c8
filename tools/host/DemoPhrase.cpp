/*
 * Turns a built-in table of notes into timed MIDI messages, and synthesises a stereo test signal
 * one sample at a time. Both work out the length of a beat in frames by the same formula, taking
 * 120 for a tempo that is not positive, so phrase and input share their beats when given the same
 * rate and tempo. Neither keeps anything between calls: the noise seed and the phases are locals
 * that start afresh.
 */
#include "DemoPhrase.h"

#include <algorithm>
#include <cmath>

namespace kleo::host
{
std::vector<TimedMidi> demoPhrase(double sampleRate, double bpm, int channel, std::int64_t* length)
{
    struct Note
    {
        double beat, beats;
        int key, velocity;
    };
    // Four bars of four beats; each bar a bass note, a three-note chord for two beats, and
    // melody notes on beats three and four.
    static const Note notes[] = {
        {0, 3.8, 36, 90},  {0, 1.9, 60, 80},  {0, 1.9, 64, 80},  {0, 1.9, 67, 80},
        {2, 0.9, 72, 100}, {3, 0.9, 74, 96},
        {4, 3.8, 33, 90},  {4, 1.9, 57, 80},  {4, 1.9, 60, 80},  {4, 1.9, 64, 80},
        {6, 0.9, 76, 100}, {7, 0.9, 72, 96},
        {8, 3.8, 29, 90},  {8, 1.9, 53, 80},  {8, 1.9, 57, 80},  {8, 1.9, 60, 80},
        {10, 0.9, 69, 100}, {11, 0.9, 72, 96},
        {12, 3.8, 31, 90}, {12, 3.8, 55, 80}, {12, 3.8, 59, 80}, {12, 3.8, 62, 80},
        {14, 0.9, 71, 100}, {15, 0.9, 67, 110},
    };
    // Channels outside 1 to 16 are pulled into range, then made zero-based for the low half of the
    // status byte: channel 10 gives 9, so its note-on is 0x99.
    const int ch = std::clamp(channel, 1, 16) - 1;
    const double framesPerBeat = sampleRate * 60.0 / (bpm > 0.0 ? bpm : 120.0);
    std::vector<TimedMidi> out;
    std::int64_t end = 0;
    for (const Note& n : notes)
    {
        const auto on = static_cast<std::int64_t>(std::llround(n.beat * framesPerBeat));
        // The end is rounded from its own beat, not added to the rounded start, so rounding errors
        // do not pile up. At 48000 Hz and 120 bpm a beat is 24000 frames, and the last note ends
        // at beat 15.9, frame 381600, for a length of 381601.
        const auto off = static_cast<std::int64_t>(std::llround((n.beat + n.beats) * framesPerBeat));
        out.push_back({on, static_cast<std::uint8_t>(0x90 | ch), static_cast<std::uint8_t>(n.key),
                       static_cast<std::uint8_t>(n.velocity)});
        out.push_back({off, static_cast<std::uint8_t>(0x80 | ch), static_cast<std::uint8_t>(n.key), 0});
        end = std::max(end, off + 1);
    }
    // The list was built note by note, with each note-off right after its note-on, so it is not
    // yet in time order. Stability keeps the notes of a chord in table order.
    std::stable_sort(out.begin(), out.end(), [](const TimedMidi& a, const TimedMidi& b) { return a.frame < b.frame; });
    if (length)
        *length = end;
    return out;
}

HostInput demoInput(double sampleRate, double bpm, std::int64_t frames)
{
    HostInput in;
    // The negated test also turns away a rate that is not a number. The empty result means silence
    // on the inputs.
    if (frames <= 0 || !(sampleRate > 0.0))
        return in;
    const auto n = static_cast<std::size_t>(frames);
    in.left.assign(n, 0.0f);
    in.right.assign(n, 0.0f);
    const double pi = 3.14159265358979323846;
    const double framesPerBeat = sampleRate * 60.0 / (bpm > 0.0 ? bpm : 120.0);
    const double nyquist = sampleRate / 2.0;

    // The drone: one cycle of a sawtooth summed from its harmonics below Nyquist (so nothing
    // aliases), read at two speeds a few cents apart, one per side.
    const double drone[2] = {65.406 * 0.9985, 65.406 * 1.0015};
    constexpr std::size_t kCycle = 4096;
    // The extra entry repeats the start of the cycle, so the interpolation below can read j + 1
    // when j is 4095.
    std::vector<double> cycle(kCycle + 1, 0.0);
    // The limit is tested on the faster side, so the slower one stays below Nyquist too. At 8000
    // Hz the sum stops after 61 harmonics; at 48000 Hz the cap of 64 ends it.
    for (int k = 1; drone[1] * k < nyquist && k <= 64; ++k)
        for (std::size_t j = 0; j <= kCycle; ++j)
            cycle[j] += std::sin(2.0 * pi * k * static_cast<double>(j) / kCycle) / k;
    double dronePhase[2] = {0.0, 0.25};
    std::uint32_t noise = 0x2545F491u;
    double kickPhase = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double beat = static_cast<double>(i) / framesPerBeat;
        const double inBeat = (beat - std::floor(beat)) * framesPerBeat / sampleRate;  // seconds
        const double half = beat * 2.0;
        const double inHalf = (half - std::floor(half)) * framesPerBeat / 2.0 / sampleRate;
        // Odd half beats are the second halves: beat 0.75 gives half 1.5, whose floor is 1, so the
        // hat sounds.
        const bool offBeat = (static_cast<long long>(std::floor(half)) % 2) == 1;

        // Kick: 120 Hz falling to 45 Hz, 180 ms.
        const double kickFreq = 45.0 + 75.0 * std::exp(-inBeat * 30.0);
        kickPhase += 2.0 * pi * kickFreq / sampleRate;
        // The first frame of each beat restarts the sine at zero, so every kick begins alike and
        // without a jump of its own.
        if (inBeat * sampleRate < 1.0)
            kickPhase = 0.0;
        const double kick = 0.45 * std::sin(kickPhase) * std::exp(-inBeat * 14.0);

        // Hats: white noise from a small linear congruential source, 40 ms on the off-beats.
        noise = noise * 1664525u + 1013904223u;
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        const double hat = offBeat ? 0.12 * white * std::exp(-inHalf * 90.0) : 0.0;

        for (int side = 0; side < 2; ++side)
        {
            const double at = dronePhase[side] * kCycle;
            const auto j = static_cast<std::size_t>(at);
            const double saw = cycle[j] + (cycle[j + 1] - cycle[j]) * (at - static_cast<double>(j));
            dronePhase[side] += drone[side] / sampleRate;
            // Keeps the phase in 0 to 1, which the table index above relies on.
            dronePhase[side] -= std::floor(dronePhase[side]);
            const double v = kick + (side == 0 ? hat : -0.6 * hat) + 0.15 * saw;
            (side == 0 ? in.left : in.right)[i] = static_cast<float>(v);
        }
    }
    return in;
}
} // namespace kleo::host
