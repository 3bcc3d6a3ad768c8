#pragma once

#include "HostTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kleo::host
{
class KleoOfflineHost;
}

// How a factory sound is heard and measured: one short phrase of held and repeated notes played
// through the plug-in as a host plays it, and the few numbers that say whether the sound is
// usable (finite, loud enough, never too loud, speaking at its first note) and what it sounds
// like (a feature vector that tells two sounds apart). The sound designer calibrates each
// sound's level with it and the factory tests check the whole bank with it.
namespace kleo::factory
{
// The phrase at 120 beats per minute: a low and a middle note held together for three beats,
// the middle note repeated four times a beat apart, one high note, then the tail. `frames`
// receives the render's length (phrase and tail). `seconds` shortens the render.
std::vector<host::TimedMidi> auditionPhrase(double sampleRate, std::int64_t* frames, double seconds = 4.0);

struct Audition
{
    bool finite = true;
    double loudestSecondDb = -200.0;  // RMS of the loudest one-second window, dBFS, louder side
    double peakDb = -200.0;
    double onsetDb = -200.0;          // RMS of the first quarter second after the first note-on
    // RMS envelope points (dB) and brightness per window (the RMS of the first difference over the
    // RMS, in dB): what the ear tells apart first, loudness over time and timbre over time.
    std::vector<float> features;
};

// Measures a render of auditionPhrase.
Audition measure(const host::RenderedAudio& audio);

// Sends the record's bytes to the loaded plug-in as a host chunk, silences it (suspend, resume),
// renders the phrase and measures it. `rendered` receives the audio when given.
Audition audition(host::KleoOfflineHost& host, const std::vector<std::uint8_t>& chunk, double seconds = 4.0,
                  host::RenderedAudio* rendered = nullptr);

// The largest difference between two feature vectors (dB); two sounds whose vectors differ by
// less than a decibel everywhere sound alike.
float featureDistance(const std::vector<float>& a, const std::vector<float>& b);
}  // namespace kleo::factory
