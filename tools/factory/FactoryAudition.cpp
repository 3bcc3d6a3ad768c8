/*
 * Plays a sound, given as a plug-in state chunk, through the offline host and turns the audio into
 * numbers. A phrase is built as timed MIDI, play loads the chunk and renders it, and measure
 * derives levels, spectrum shares, a step ratio and a feature list. auditionInTurn keeps one
 * loaded plug-in for its phrases, while auditionFresh loads it anew for each. hearAsPlayers builds
 * on the fresh form to compare peaks with their lines at several sample rates and velocities.
 */
#include "FactoryAudition.h"

#include "DemoPhrase.h"
#include "KleoOfflineHost.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

namespace kleo::factory
{
namespace
{
constexpr double kBpm = 120.0;
constexpr double kSilenceDb = -200.0;

// The threshold meets the floor exactly, since 20 * log10(1e-10) is -200, so the scale has no jump
// there and silence does not become minus infinity. An RMS of 0.5 gives -6.02 dB.
double toDb(double rms)
{
    return rms > 1e-10 ? 20.0 * std::log10(rms) : kSilenceDb;
}

// RMS of one side over [first, first + count), clipped to the render.
double rms(const std::vector<float>& x, std::size_t first, std::size_t count)
{
    // A window past the end returns 0, so an empty right side counts as silence.
    const std::size_t end = std::min(x.size(), first + count);
    if (first >= end)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = first; i < end; ++i)
        sum += double(x[i]) * double(x[i]);
    return std::sqrt(sum / double(end - first));
}

// RMS of the differences between neighbouring samples. It grows with frequency as well as level,
// so measure divides the level out to get a cheap figure for brightness.
double diffRms(const std::vector<float>& x, std::size_t first, std::size_t count)
{
    const std::size_t end = std::min(x.size(), first + count);
    // One difference needs two samples; the division below uses one fewer than the window holds.
    if (first + 1 >= end)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = first + 1; i < end; ++i)
    {
        const double d = double(x[i]) - double(x[i - 1]);
        sum += d * d;
    }
    return std::sqrt(sum / double(end - first - 1));
}

// Both shares are parts of the power without DC. They add up to 1 for a render with some spectrum,
// and stay 0 for silence or one shorter than a segment.
struct Spectrum
{
    double highBandShare = 0.0;
    double heardShare = 0.0;
    double centroidHz = 0.0;
};

// Averaged power spectra (Hann windows overlapping by half, both sides): the share above the band
// edge and the centroid. DC is left out, a DC offset is no sound.
Spectrum spectrumOf(const host::RenderedAudio& audio)
{
    constexpr int kSegment = 4096;
    const double pi = 3.14159265358979323846;
    std::vector<float> window(kSegment);
    // Dividing by kSegment and not by kSegment - 1 makes the window periodic, so copies shifted by
    // half a segment add up to a constant.
    for (int i = 0; i < kSegment; ++i)
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * i / kSegment));
    // FFTW's own allocator gives the alignment its vector code wants, and the memory must go back
    // through fftwf_free. A real transform of 4096 samples yields 2049 bins.
    auto* in = static_cast<float*>(fftwf_malloc(sizeof(float) * kSegment));
    auto* out = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (kSegment / 2 + 1)));
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(kSegment, in, out, FFTW_ESTIMATE);
    // The first bin at or above the band edge. An edge of 10 kHz, say, would fall at 928.8 for
    // 44.1 kHz and round up to bin 929. Bins up to edge - 1 count as heard, so none is counted
    // twice.
    const auto edge = static_cast<int>(std::ceil(kHighBandHz * kSegment / audio.sampleRate));
    const auto heardEdge = edge - 1;
    double high = 0.0, all = 0.0, moment = 0.0, heard = 0.0;
    // Power is summed over both sides and all full segments. Samples left over at the end that do
    // not fill a segment are not analysed.
    for (const std::vector<float>* side : {&audio.left, &audio.right})
        for (std::size_t first = 0; first + kSegment <= side->size(); first += kSegment / 2)
        {
            for (int i = 0; i < kSegment; ++i)
                in[i] = (*side)[first + i] * window[i];
            fftwf_execute(plan);
            for (int k = 1; k <= kSegment / 2; ++k)
            {
                const double p = double(out[k][0]) * out[k][0] + double(out[k][1]) * out[k][1];
                all += p;
                moment += p * k;
                if (k >= edge)
                    high += p;
                if (k <= heardEdge)
                    heard += p;
            }
        }
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
    Spectrum s;
    // Without power there is nothing to divide by, and the zeros stand.
    if (all > 0.0)
    {
        s.highBandShare = high / all;
        s.heardShare = heard / all;
        // moment / all is the mean bin weighted by power. Bin 100 at 44.1 kHz stands for about
        // 1077 Hz.
        s.centroidHz = moment / all * audio.sampleRate / kSegment;
    }
    return s;
}

// The largest one-sample step from `from` on over the largest one before it, on either side.
double stepRatioOf(const host::RenderedAudio& audio, std::size_t from)
{
    // Below this a step is the oscillators' idle noise, not yet the sound.
    constexpr double kFloor = 1e-4;
    double ratio = 0.0;
    for (const std::vector<float>* side : {&audio.left, &audio.right})
    {
        // Starting at the floor keeps the divisor above zero and stops a quiet beginning from
        // inflating the ratio. Each side has its own history.
        double largest = kFloor;
        for (std::size_t i = 1; i < side->size(); ++i)
        {
            const double step = std::fabs(double((*side)[i]) - double((*side)[i - 1]));
            // Compared before largest is updated, so a step is held against earlier ones only.
            // After steps of up to 0.01, one of 0.05 gives 5, and a second one like it gives 1.
            if (i >= from)
                ratio = std::max(ratio, step / largest);
            largest = std::max(largest, step);
        }
    }
    return ratio;
}

// The phrases players use that the first four leave out, in seconds: each note's key, velocity,
// start and length. Note-offs come before note-ons of the same moment, as a player's legato
// from one key to the next.
struct TimedNote
{
    int key, velocity;
    // seconds is the note's length, not the time of its end.
    double on, seconds;
};

// Phrases that are built elsewhere fall to the default and give an empty list.
std::vector<TimedNote> shortPhraseNotes(Phrase phrase)
{
    std::vector<TimedNote> notes;
    switch (phrase)
    {
    case Phrase::kFastRepeats:
        // A note of 60 ms every 90 ms leaves gaps of 30 ms; the last of the 32 ends at 2.85 s.
        for (int i = 0; i < 32; ++i)
            notes.push_back({60, 127, 0.090 * i, 0.060});
        break;
    case Phrase::kTwoHandChord:
        for (int key : {36, 43, 48, 52, 67, 72, 76, 84})
            notes.push_back({key, 100, 0.0, 2.5});
        break;
    case Phrase::kKeyboardEnds:
        // A0, C8, both; the ends of MIDI's range alone and together; then the top note held and
        // left straight for both ends of the keyboard.
        notes = {{21, 127, 0.0, 0.3},   {108, 127, 0.35, 0.3}, {21, 127, 0.7, 0.3},   {108, 127, 0.7, 0.3},
                 {0, 127, 1.05, 0.3},   {127, 127, 1.4, 0.3},  {0, 127, 1.75, 0.3},   {127, 127, 1.75, 0.3},
                 {127, 127, 2.1, 0.3},  {21, 127, 2.4, 0.3},   {108, 127, 2.4, 0.3}};
        break;
    case Phrase::kSingleNotes:
        // 61 keys, 120 ms apart and 100 ms long, so notes do not overlap; the last ends at 7.3 s.
        for (int key = 36; key <= 96; ++key)
            notes.push_back({key, 127, 0.12 * (key - 36), 0.1});
        break;
    default: break;
    }
    return notes;
}

std::vector<host::TimedMidi> shortPhrase(Phrase phrase, double sampleRate, std::int64_t* length)
{
    std::vector<host::TimedMidi> out;
    std::int64_t end = 0;
    // Rounding to the nearest frame absorbs floating-point error, so 2.1 + 0.3 and 2.4 seconds
    // land on the same frame and the sort below sees them as one moment.
    const auto frame = [sampleRate](double t) { return static_cast<std::int64_t>(std::llround(t * sampleRate)); };
    for (const TimedNote& n : shortPhraseNotes(phrase))
    {
        const auto key = static_cast<std::uint8_t>(n.key);
        out.push_back({frame(n.on), 0x90, key, static_cast<std::uint8_t>(n.velocity)});
        out.push_back({frame(n.on + n.seconds), 0x80, key, 0});
        end = std::max(end, frame(n.on + n.seconds));
    }
    // Notes were added in pairs, so an end can be listed after another note's start at the same
    // frame. At 2.4 s in the keyboard-ends phrase, key 127 is released before keys 21 and 108
    // start.
    std::stable_sort(out.begin(), out.end(), [](const host::TimedMidi& a, const host::TimedMidi& b) {
        return a.frame < b.frame || (a.frame == b.frame && (a.status & 0xF0) == 0x80 && (b.status & 0xF0) == 0x90);
    });
    *length = end;
    return out;
}
}  // namespace

const char* phraseName(Phrase phrase)
{
    switch (phrase)
    {
    case Phrase::kHeldAndRepeated: return "held and repeated notes";
    case Phrase::kChord: return "4-note chord";
    case Phrase::kDemo: return "demo phrase";
    case Phrase::kOneNote: return "one note";
    case Phrase::kFastRepeats: return "fast repeated notes";
    case Phrase::kTwoHandChord: return "two-hand chord";
    case Phrase::kKeyboardEnds: return "the keyboard's ends";
    case Phrase::kSingleNotes: return "single notes from C2 to C7";
    }
    return "?";
}

// seconds sets the length of the render and does not stretch the phrase, whose last note ends at
// beat 6, 3 seconds in. What lies beyond is the tail.
std::vector<host::TimedMidi> auditionPhrase(double sampleRate, std::int64_t* frames, double seconds)
{
    struct Note
    {
        double beat, beats;
        int key, velocity;
    };
    // Key 60 is released at beat 2.6, ahead of its first repeat at beat 3. The repeats last 0.45
    // of a beat every half beat, which leaves 25 ms between them.
    static const Note notes[] = {
        {0.0, 3.0, 48, 100}, {0.0, 2.6, 60, 100},                                         // held
        {3.0, 0.45, 60, 90}, {3.5, 0.45, 60, 110}, {4.0, 0.45, 60, 90}, {4.5, 0.45, 60, 110},  // repeated
        {5.0, 1.0, 72, 100},                                                                // high
    };
    // 22050 frames for a beat at 44.1 kHz. Start and end are each rounded from the beat, so
    // rounding errors do not add up along the phrase.
    const double framesPerBeat = sampleRate * 60.0 / kBpm;
    std::vector<host::TimedMidi> out;
    for (const Note& n : notes)
    {
        const auto on = static_cast<std::int64_t>(std::llround(n.beat * framesPerBeat));
        const auto off = static_cast<std::int64_t>(std::llround((n.beat + n.beats) * framesPerBeat));
        out.push_back({on, 0x90, static_cast<std::uint8_t>(n.key), static_cast<std::uint8_t>(n.velocity)});
        out.push_back({off, 0x80, static_cast<std::uint8_t>(n.key), 0});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const host::TimedMidi& a, const host::TimedMidi& b) { return a.frame < b.frame; });
    if (frames != nullptr)
        *frames = static_cast<std::int64_t>(std::llround(seconds * sampleRate));
    return out;
}

// The render length comes about in three ways: auditionPhrase sets it for the held notes, the
// one-note case sets its own, and the others add a tail to length after the switch. A velocity of
// 0 keeps the phrase's own velocities.
std::vector<host::TimedMidi> phraseEvents(Phrase phrase, double sampleRate, std::int64_t* frames, int velocity)
{
    constexpr double kTailSeconds = 2.0;
    std::int64_t length = 0;
    std::vector<host::TimedMidi> out;
    switch (phrase)
    {
    case Phrase::kHeldAndRepeated: out = auditionPhrase(sampleRate, frames); break;
    case Phrase::kChord:
    {
        // C major with its octave around middle C, held for three seconds.
        length = static_cast<std::int64_t>(std::llround(3.0 * sampleRate));
        for (int key : {60, 64, 67, 72})
            out.push_back({0, 0x90, static_cast<std::uint8_t>(key), 100});
        for (int key : {60, 64, 67, 72})
            out.push_back({length, 0x80, static_cast<std::uint8_t>(key), 0});
        break;
    }
    case Phrase::kDemo: out = host::demoPhrase(sampleRate, kBpm, 1, &length); break;
    case Phrase::kOneNote:
        // One second of note and one second of tail, at whatever rate is asked for.
        length = static_cast<std::int64_t>(std::llround(sampleRate));
        out.push_back({0, 0x90, 60, 100});
        out.push_back({length, 0x80, 60, 0});
        if (frames != nullptr)
            *frames = 2 * length;
        break;
    case Phrase::kFastRepeats:
    case Phrase::kTwoHandChord:
    case Phrase::kKeyboardEnds:
    case Phrase::kSingleNotes: out = shortPhrase(phrase, sampleRate, &length); break;
    }
    // The chord's 3 seconds become a render of 5.
    if (frames != nullptr && (phrase == Phrase::kChord || phrase == Phrase::kDemo))
        *frames = length + static_cast<std::int64_t>(std::llround(kTailSeconds * sampleRate));
    // The short phrases keep half a second of their tails: a note-on's peaks and an echo's
    // first repeats, and they are played at several rates.
    if (frames != nullptr && (phrase == Phrase::kFastRepeats || phrase == Phrase::kTwoHandChord
                              || phrase == Phrase::kKeyboardEnds || phrase == Phrase::kSingleNotes))
        *frames = length + static_cast<std::int64_t>(std::llround(0.5 * sampleRate));
    // A note-on with velocity 0 means a note-off in MIDI, so it is left alone; raising it would
    // start a note that nothing ends. Values above 127 are cut to 127, as a data byte has 7 bits.
    if (velocity > 0)
        for (host::TimedMidi& e : out)
            if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
                e.data2 = static_cast<std::uint8_t>(std::min(velocity, 127));
    return out;
}

// Levels are taken from the louder side, not from a mix, so opposite phases cannot cancel each
// other out. The left side's length sets the range of the level windows.
Audition measure(const host::RenderedAudio& audio)
{
    Audition a;
    const auto& l = audio.left;
    const auto& r = audio.right;
    for (std::size_t i = 0; i < l.size() && a.finite; ++i)
        a.finite = std::isfinite(l[i]) && (i >= r.size() || std::isfinite(r[i]));
    // A NaN or infinity would spread through the sums below, so the other fields keep their
    // defaults and callers have to look at finite first.
    if (!a.finite)
        return a;

    const auto rate = static_cast<std::size_t>(audio.sampleRate);
    const std::size_t hop = rate / 10;
    double loudest = 0.0, peak = 0.0;
    // One-second windows in steps of a tenth: a render of 2.5 seconds has 16 of them. The test for
    // first == 0 lets a shorter render through once, with the window clipped to its length.
    for (std::size_t first = 0; first + rate <= l.size() || first == 0; first += hop)
    {
        loudest = std::max({loudest, rms(l, first, rate), rms(r, first, rate)});
        if (first + rate >= l.size())
            break;
    }
    for (std::size_t i = 0; i < l.size(); ++i)
        peak = std::max({peak, double(std::fabs(l[i])), i < r.size() ? double(std::fabs(r[i])) : 0.0});
    a.loudestSecondDb = toDb(loudest);
    a.peakDb = toDb(peak);
    a.rmsDb = toDb(std::max(rms(l, 0, l.size()), rms(r, 0, r.size())));
    // The first quarter second shows how quickly the sound speaks; a slow attack reads low here
    // against loudestSecondDb.
    a.onsetDb = toDb(std::max(rms(l, 0, rate / 4), rms(r, 0, rate / 4)));
    // The shares are of power, so the heard level below uses 10 times the logarithm: a heardShare
    // of 0.5 lowers rmsDb by 3.01 dB.
    const Spectrum spectrum = spectrumOf(audio);
    a.highBandShare = spectrum.highBandShare;
    // A render shorter than one analysis segment has no spectrum: all of it counts.
    a.heardRmsDb = a.rmsDb + (spectrum.heardShare > 0.0 ? 10.0 * std::log10(spectrum.heardShare) : 0.0);
    a.centroidHz = spectrum.centroidHz;
    // The first tenth of a second serves only as history, so the attack sets the scale for later
    // steps and a click after it stands out.
    a.stepRatio = stepRatioOf(audio, rate / 10);

    // Windows of a quarter second: level, and brightness relative to level.
    const std::size_t window = rate / 4;
    // Two values for each full window, level then brightness, so 3 seconds give 24. An incomplete
    // last window is dropped, and featureDistance depends on this fixed order.
    for (std::size_t first = 0; first + window <= l.size(); first += window)
    {
        const double level = std::max(rms(l, first, window), rms(r, first, window));
        const double bright = std::max(diffRms(l, first, window), diffRms(r, first, window));
        // The floor of -90 dB keeps two nearly silent windows from counting as far apart.
        a.features.push_back(static_cast<float>(std::max(toDb(level), -90.0)));
        // Subtracting the level makes brightness independent of gain. Below 1e-5, which is -100
        // dB, the ratio would describe noise, so it is set to 0.
        a.features.push_back(static_cast<float>(level > 1e-5 ? toDb(bright) - toDb(level) : 0.0));
    }
    return a;
}

namespace
{
Audition play(host::KleoOfflineHost& host, const std::vector<std::uint8_t>& chunk,
              std::vector<host::TimedMidi> events, std::int64_t frames, host::RenderedAudio* rendered,
              bool input = false)
{
    // Suspend and resume empty the voices, the echo and the chorus of the sound before.
    host.dispatch(effMainsChanged, 0, 0);
    // Loaded between suspend and resume, so the plug-in starts up again with the new sound already
    // in place.
    host.setChunk(chunk);
    host.dispatch(effMainsChanged, 0, 1);
    host.rewind();
    // The demo input follows the phrases' tempo and lasts as long as the render; without it the
    // host gets an empty input.
    const host::HostInput in = input ? host::demoInput(host.options().sampleRate, kBpm, frames) : host::HostInput{};
    host::RenderedAudio audio = host.render(std::move(events), frames, {}, in);
    // Measured before the move below, which leaves audio without its samples.
    Audition a = measure(audio);
    if (rendered != nullptr)
        *rendered = std::move(audio);
    return a;
}
}  // namespace

// The phrase is built at the host's rate; playing.sampleRate has no effect here, as the plug-in is
// already loaded. The velocity is applied in this function because auditionPhrase takes none.
Audition audition(host::KleoOfflineHost& host, const std::vector<std::uint8_t>& chunk, double seconds,
                  host::RenderedAudio* rendered, const Playing& playing)
{
    std::int64_t frames = 0;
    auto events = auditionPhrase(host.options().sampleRate, &frames, seconds);
    if (playing.velocity > 0)
        for (host::TimedMidi& e : events)
            if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
                e.data2 = static_cast<std::uint8_t>(std::min(playing.velocity, 127));
    return play(host, chunk, std::move(events), frames, rendered, playing.input);
}

// As above, the host's own rate counts. Velocity goes through phraseEvents, which applies it to
// whichever phrase was built.
Audition audition(host::KleoOfflineHost& host, const std::vector<std::uint8_t>& chunk, Phrase phrase,
                  host::RenderedAudio* rendered, const Playing& playing)
{
    std::int64_t frames = 0;
    auto events = phraseEvents(phrase, host.options().sampleRate, &frames, playing.velocity);
    return play(host, chunk, std::move(events), frames, rendered, playing.input);
}

// A new host for each phrase means that nothing of one phrase, such as an echo or a running
// modulation, can reach the next. The result is complete or empty: one failed load discards the
// phrases already measured.
std::vector<Audition> auditionFresh(const std::string& pluginPath, const std::vector<std::uint8_t>& chunk,
                                    const std::vector<Phrase>& phrases, std::string* error, const Playing& playing)
{
    std::vector<Audition> out;
    for (Phrase p : phrases)
    {
        std::vector<Audition> one = auditionInTurn(pluginPath, chunk, {p}, error, playing);
        if (one.empty())
            return {};
        out.push_back(one.front());
    }
    return out;
}

// Loads once and plays the phrases on the same instance, parted by the suspend and resume in play.
// An empty result means a failed load, unless no phrases were asked for; error is written on
// failure only.
std::vector<Audition> auditionInTurn(const std::string& pluginPath, const std::vector<std::uint8_t>& chunk,
                                     const std::vector<Phrase>& phrases, std::string* error, const Playing& playing)
{
    host::HostOptions options;
    options.sampleRate = playing.sampleRate;
    host::KleoOfflineHost host(options);
    if (!host.load(pluginPath))
    {
        if (error != nullptr)
            *error = host.error();
        return {};
    }
    std::vector<Audition> out;
    for (Phrase p : phrases)
        out.push_back(audition(host, chunk, p, nullptr, playing));
    return out;
}

// The largest single difference, not a sum, so one window that stands out is not averaged away:
// {-20, 3} against {-26, 2} gives 6. Lists of unequal length are at least 1000 apart.
float featureDistance(const std::vector<float>& a, const std::vector<float>& b)
{
    float d = a.size() == b.size() ? 0.0f : 1000.0f;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

// Positive when some peak is above its line: a peak of -1 dB over a line at -3 dB gives 2. With no
// peaks recorded it returns -200.
double PlayersHearing::worstOverLineDb() const
{
    double worst = -200.0;
    for (const Peak& p : peaks)
        worst = std::max(worst, p.peakDb - p.lineDb);
    return worst;
}

PlayersHearing hearAsPlayers(const std::string& pluginPath, const std::vector<std::uint8_t>& chunk, bool input,
                             bool readsVelocity, bool vowels, std::string* error, PlayersPart part)
{
    PlayersHearing h;
    // Plays one phrase on a freshly loaded plug-in and records its peak with the line it is held
    // to. A failed load clears finite and adds no peak; finite stays false once cleared, whatever
    // later phrases give.
    const auto one = [&](Phrase phrase, int velocity, double rate, double line) -> Audition {
        Playing playing;
        playing.input = input;
        playing.velocity = velocity;
        playing.sampleRate = rate;
        const std::vector<Audition> a = auditionFresh(pluginPath, chunk, {phrase}, error, playing);
        if (a.empty())
        {
            h.finite = false;
            return {};
        }
        h.finite = h.finite && a.front().finite;
        h.peaks.push_back({phrase, velocity, rate, a.front().peakDb, line});
        return a.front();
    };
    // kPeaks leaves out the comparison between rates and kRates leaves out the peak phrases;
    // another value runs both.
    const bool rates = part != PlayersPart::kPeaks;
    const bool peaks = part != PlayersPart::kRates;
    for (int k = 0; k < 3; ++k)
    {
        const double rate = kPlayersRates[k];
        if (rates)
        {
            // Velocity 0 keeps the phrase's own: the fast repeats are written at 127 and the one
            // note at 100, so they are held to different lines. Index k ties both results to
            // kPlayersRates[k].
            h.repeatsDb[k] = one(Phrase::kFastRepeats, 0, rate, kPlayersLineDb).heardRmsDb;
            h.heldDb[k] = one(Phrase::kOneNote, 0, rate, kPlayersLineAt100Db).heardRmsDb;
        }
        // Ends at the first rate where a load failed or a sample was not finite; entries for later
        // rates keep their initial values.
        if (!h.finite)
            return h;
        if (k == 1 || !peaks)
            continue;  // the peaks' lines are drawn at 44.1 and 96 kHz
        one(Phrase::kTwoHandChord, 0, rate, kPlayersLineAt100Db);
        // The chord is written at velocity 100. Playing it again at 127 tells something new only
        // if the sound reads velocity.
        if (readsVelocity)
            one(Phrase::kTwoHandChord, 127, rate, kPlayersLineDb);
        one(Phrase::kKeyboardEnds, 0, rate, kPlayersLineDb);
    }
    // 7.3 seconds of single notes are the longest of the short phrases, and they are played at the
    // first rate alone.
    if (vowels && peaks)
        one(Phrase::kSingleNotes, 0, kPlayersRates[0], kPlayersLineDb);
    return h;
}
}  // namespace kleo::factory
