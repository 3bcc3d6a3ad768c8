#pragma once

#include "HostTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kleo::host
{
class KleoOfflineHost;
}

// How a factory sound is heard and measured: a few phrases played through the plug-in as a host
// plays it, and the few numbers that say whether the sound is usable (finite, loud enough, never
// too loud, speaking at its first note, heard rather than above hearing) and what it sounds like
// (a feature vector that tells two sounds apart). The sound designer calibrates each sound's
// level with them and the factory tests check the whole bank with them.
namespace kleo::factory
{
// What a sound is played with. A level set on one or two notes says little of a chord: the
// voices add up, so each sound is also heard with a chord and with the demo's phrase.
enum class Phrase
{
    kHeldAndRepeated,  // the audition phrase below; its loudest second sets the sound's level
    kChord,            // four notes struck together at velocity 100, held, then the tail
    kDemo,             // the offline host's built-in four bars (bass, chords, melody), then the tail
    kOneNote,          // middle C held for a second, then the tail: what one touch of a key gives
};

const char* phraseName(Phrase phrase);

// The phrase at 120 beats per minute: a low and a middle note held together for three beats,
// the middle note repeated four times a beat apart, one high note, then the tail. `frames`
// receives the render's length (phrase and tail). `seconds` shortens the render.
std::vector<host::TimedMidi> auditionPhrase(double sampleRate, std::int64_t* frames, double seconds = 4.0);

// How a phrase is played. A player's velocities move a sound that answers touch by several
// decibels, so its peaks are heard at the hardest touch as well; a sound that takes the host's
// input in place of its oscillators is silent without one, so it is heard with the demo's input.
struct Playing
{
    int velocity = 0;    // 1..127: every note at this velocity; 0: the phrase's own velocities
    bool input = false;  // the demo's drum loop and drone (in time with the phrase) on the inputs
};

// Any of the phrases, with its render's length in `frames`.
std::vector<host::TimedMidi> phraseEvents(Phrase phrase, double sampleRate, std::int64_t* frames, int velocity = 0);

// Above this frequency (Hz) the ear hears little; a sound whose energy lies mostly there is
// mostly heard as its small audible rest, and played louder to make up for it.
inline constexpr double kHighBandHz = 16000.0;

struct Audition
{
    bool finite = true;
    double loudestSecondDb = -200.0;  // RMS of the loudest one-second window, dBFS, louder side
    double peakDb = -200.0;
    double onsetDb = -200.0;          // RMS of the first quarter second after the first note-on
    double highBandShare = 0.0;       // share (0..1) of the render's energy above kHighBandHz
    double centroidHz = 0.0;          // spectral centroid of the render: its brightness
    // The largest one-sample step after the first tenth of a second, over the largest step before
    // it (either side): a click stands out of its sound by several times, a note's own attack,
    // a louder or a higher note by a little.
    double stepRatio = 0.0;
    // RMS envelope points (dB) and brightness per window (the RMS of the first difference over the
    // RMS, in dB): what the ear tells apart first, loudness over time and timbre over time.
    std::vector<float> features;
};

// Measures a render of any phrase. It makes an FFTW plan, which FFTW allows from one thread at a
// time only: measure sounds one after another.
Audition measure(const host::RenderedAudio& audio);

// Sends the record's bytes to the loaded plug-in as a host chunk, silences it (suspend, resume),
// renders the phrase and measures it. `rendered` receives the audio when given.
Audition audition(host::KleoOfflineHost& host, const std::vector<std::uint8_t>& chunk, double seconds = 4.0,
                  host::RenderedAudio* rendered = nullptr, const Playing& playing = {});

// The same with any of the phrases, played whole.
Audition audition(host::KleoOfflineHost& host, const std::vector<std::uint8_t>& chunk, Phrase phrase,
                  host::RenderedAudio* rendered = nullptr, const Playing& playing = {});

// Each phrase played by a new instance of the plug-in at `pluginPath`, one measure each, as a user
// who loads the sound and plays, and kleo_factory_demo, hear it. A new instance starts its engine
// from its first state (oscillators, LFOs and noise at their starting phases), so what a sound
// measures does not hang on the sounds played before it. Empty, with `error` set, when the
// plug-in does not load.
std::vector<Audition> auditionFresh(const std::string& pluginPath, const std::vector<std::uint8_t>& chunk,
                                    const std::vector<Phrase>& phrases, std::string* error = nullptr,
                                    const Playing& playing = {});

// The phrases played in turn by one new instance: each later phrase meets the free-running
// oscillators and LFOs at the phases the earlier ones left, as a player's next phrase does, and
// free phases alone move a chord's peak by a few decibels.
std::vector<Audition> auditionInTurn(const std::string& pluginPath, const std::vector<std::uint8_t>& chunk,
                                     const std::vector<Phrase>& phrases, std::string* error = nullptr,
                                     const Playing& playing = {});

// The largest difference between two feature vectors (dB); two sounds whose vectors differ by
// less than a decibel everywhere sound alike.
float featureDistance(const std::vector<float>& a, const std::vector<float>& b);
}  // namespace kleo::factory
