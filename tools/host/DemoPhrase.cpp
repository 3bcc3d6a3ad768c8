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
    const int ch = std::clamp(channel, 1, 16) - 1;
    const double framesPerBeat = sampleRate * 60.0 / (bpm > 0.0 ? bpm : 120.0);
    std::vector<TimedMidi> out;
    std::int64_t end = 0;
    for (const Note& n : notes)
    {
        const auto on = static_cast<std::int64_t>(std::llround(n.beat * framesPerBeat));
        const auto off = static_cast<std::int64_t>(std::llround((n.beat + n.beats) * framesPerBeat));
        out.push_back({on, static_cast<std::uint8_t>(0x90 | ch), static_cast<std::uint8_t>(n.key),
                       static_cast<std::uint8_t>(n.velocity)});
        out.push_back({off, static_cast<std::uint8_t>(0x80 | ch), static_cast<std::uint8_t>(n.key), 0});
        end = std::max(end, off + 1);
    }
    std::stable_sort(out.begin(), out.end(), [](const TimedMidi& a, const TimedMidi& b) { return a.frame < b.frame; });
    if (length)
        *length = end;
    return out;
}
} // namespace kleo::host
