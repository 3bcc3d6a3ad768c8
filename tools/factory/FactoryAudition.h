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
    // Phrases players use beyond those, each short:
    kFastRepeats,      // middle C struck 32 times, 60 ms each, one every 90 ms, at velocity 127
    kTwoHandChord,     // both hands: 36, 43, 48, 52 and 67, 72, 76, 84 struck together, held
    kKeyboardEnds,     // at velocity 127: A0, C8, both, notes 0 and 127, then 127 straight to A0 and C8
    kSingleNotes,      // every key from C2 to C7 alone, at velocity 127: where a note meets a formant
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
    double sampleRate = 44100.0;  // the host's rate, for the instances auditionFresh and auditionInTurn make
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
    double rmsDb = -200.0;            // RMS of the whole render, dBFS, louder side
    // The same below kHighBandHz: what is heard of it. Above it lies what the rates render
    // differently (the top octave up to their Nyquist frequency).
    double heardRmsDb = -200.0;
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

// The phrases players use beyond the audition's, each played by a new instance: fast repeated
// notes and one held note at 44.1, 48 and 96 kHz (what is heard of them, to compare the rates),
// the two-hand chord at velocity 100 (and 127 for a sound that reads the velocity) and the
// keyboard's ends at 44.1 and 96 kHz, and for a sound with the vowel filter single notes across
// the keyboard. Every render's peak is held to its line: kPlayersLineDb, or kPlayersLineAt100Db for
// a phrase played at velocity 100.
inline constexpr double kPlayersRates[] = {44100.0, 48000.0, 96000.0};
inline constexpr double kPlayersLineDb = 0.0;
inline constexpr double kPlayersLineAt100Db = -1.0;

struct PlayersHearing
{
    bool finite = true;
    // What is heard (RMS below kHighBandHz, dBFS) at each of kPlayersRates.
    double repeatsDb[3] = {-200.0, -200.0, -200.0};
    double heldDb[3] = {-200.0, -200.0, -200.0};
    struct Peak
    {
        Phrase phrase;
        int velocity;       // 0: the phrase's own
        double sampleRate;
        double peakDb;
        double lineDb;
    };
    std::vector<Peak> peaks;
    // The most a peak passes its line by (dB; negative when all stay under).
    double worstOverLineDb() const;
};

// Which of the phrases to play: all of them, only the fast repeated notes and the held note at the
// three rates (what compares the rates, with their peaks), or only the others (peaks alone). The
// check plays the two parts in separate tests, so they render side by side.
enum class PlayersPart
{
    kAll,
    kRates,
    kPeaks,
};

// `vowels`: play the single notes too. Empty peaks, with `error` set, when the plug-in does not load.
PlayersHearing hearAsPlayers(const std::string& pluginPath, const std::vector<std::uint8_t>& chunk, bool input,
                             bool readsVelocity, bool vowels, std::string* error = nullptr,
                             PlayersPart part = PlayersPart::kAll);
}  // namespace kleo::factory
