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

double toDb(double rms)
{
    return rms > 1e-10 ? 20.0 * std::log10(rms) : kSilenceDb;
}

// RMS of one side over [first, first + count), clipped to the render.
double rms(const std::vector<float>& x, std::size_t first, std::size_t count)
{
    const std::size_t end = std::min(x.size(), first + count);
    if (first >= end)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = first; i < end; ++i)
        sum += double(x[i]) * double(x[i]);
    return std::sqrt(sum / double(end - first));
}

double diffRms(const std::vector<float>& x, std::size_t first, std::size_t count)
{
    const std::size_t end = std::min(x.size(), first + count);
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

// Averaged power spectra (Hann windows overlapping by half, both sides) summed above and below
// the band edge; DC is left out, a DC offset is no sound.
double highBandShareOf(const host::RenderedAudio& audio)
{
    constexpr int kSegment = 4096;
    const double pi = 3.14159265358979323846;
    std::vector<float> window(kSegment);
    for (int i = 0; i < kSegment; ++i)
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * i / kSegment));
    auto* in = static_cast<float*>(fftwf_malloc(sizeof(float) * kSegment));
    auto* out = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (kSegment / 2 + 1)));
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(kSegment, in, out, FFTW_ESTIMATE);
    const auto edge = static_cast<int>(std::ceil(kHighBandHz * kSegment / audio.sampleRate));
    double high = 0.0, all = 0.0;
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
                if (k >= edge)
                    high += p;
            }
        }
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
    return all > 0.0 ? high / all : 0.0;
}
}  // namespace

const char* phraseName(Phrase phrase)
{
    switch (phrase)
    {
    case Phrase::kHeldAndRepeated: return "held and repeated notes";
    case Phrase::kChord: return "4-note chord";
    case Phrase::kDemo: return "demo phrase";
    }
    return "?";
}

std::vector<host::TimedMidi> auditionPhrase(double sampleRate, std::int64_t* frames, double seconds)
{
    struct Note
    {
        double beat, beats;
        int key, velocity;
    };
    static const Note notes[] = {
        {0.0, 3.0, 48, 100}, {0.0, 2.6, 60, 100},                                         // held
        {3.0, 0.45, 60, 90}, {3.5, 0.45, 60, 110}, {4.0, 0.45, 60, 90}, {4.5, 0.45, 60, 110},  // repeated
        {5.0, 1.0, 72, 100},                                                                // high
    };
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

std::vector<host::TimedMidi> phraseEvents(Phrase phrase, double sampleRate, std::int64_t* frames)
{
    constexpr double kTailSeconds = 2.0;
    std::int64_t length = 0;
    std::vector<host::TimedMidi> out;
    switch (phrase)
    {
    case Phrase::kHeldAndRepeated: return auditionPhrase(sampleRate, frames);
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
    }
    if (frames != nullptr)
        *frames = length + static_cast<std::int64_t>(std::llround(kTailSeconds * sampleRate));
    return out;
}

Audition measure(const host::RenderedAudio& audio)
{
    Audition a;
    const auto& l = audio.left;
    const auto& r = audio.right;
    for (std::size_t i = 0; i < l.size() && a.finite; ++i)
        a.finite = std::isfinite(l[i]) && (i >= r.size() || std::isfinite(r[i]));
    if (!a.finite)
        return a;

    const auto rate = static_cast<std::size_t>(audio.sampleRate);
    const std::size_t hop = rate / 10;
    double loudest = 0.0, peak = 0.0;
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
    a.onsetDb = toDb(std::max(rms(l, 0, rate / 4), rms(r, 0, rate / 4)));
    a.highBandShare = highBandShareOf(audio);

    // Windows of a quarter second: level, and brightness relative to level.
    const std::size_t window = rate / 4;
    for (std::size_t first = 0; first + window <= l.size(); first += window)
    {
        const double level = std::max(rms(l, first, window), rms(r, first, window));
        const double bright = std::max(diffRms(l, first, window), diffRms(r, first, window));
        a.features.push_back(static_cast<float>(std::max(toDb(level), -90.0)));
        a.features.push_back(static_cast<float>(level > 1e-5 ? toDb(bright) - toDb(level) : 0.0));
    }
    return a;
}

namespace
{
Audition play(host::KleoOfflineHost& host, const std::vector<std::uint8_t>& chunk,
              std::vector<host::TimedMidi> events, std::int64_t frames, host::RenderedAudio* rendered)
{
    // Suspend and resume empty the voices, the echo and the chorus of the sound before.
    host.dispatch(effMainsChanged, 0, 0);
    host.setChunk(chunk);
    host.dispatch(effMainsChanged, 0, 1);
    host.rewind();
    host::RenderedAudio audio = host.render(std::move(events), frames);
    Audition a = measure(audio);
    if (rendered != nullptr)
        *rendered = std::move(audio);
    return a;
}
}  // namespace

Audition audition(host::KleoOfflineHost& host, const std::vector<std::uint8_t>& chunk, double seconds,
                  host::RenderedAudio* rendered)
{
    std::int64_t frames = 0;
    auto events = auditionPhrase(host.options().sampleRate, &frames, seconds);
    return play(host, chunk, std::move(events), frames, rendered);
}

Audition audition(host::KleoOfflineHost& host, const std::vector<std::uint8_t>& chunk, Phrase phrase,
                  host::RenderedAudio* rendered)
{
    std::int64_t frames = 0;
    auto events = phraseEvents(phrase, host.options().sampleRate, &frames);
    return play(host, chunk, std::move(events), frames, rendered);
}

std::vector<Audition> auditionFresh(const std::string& pluginPath, const std::vector<std::uint8_t>& chunk,
                                    const std::vector<Phrase>& phrases, std::string* error)
{
    host::KleoOfflineHost host;
    if (!host.load(pluginPath))
    {
        if (error != nullptr)
            *error = host.error();
        return {};
    }
    std::vector<Audition> out;
    for (Phrase p : phrases)
        out.push_back(audition(host, chunk, p));
    return out;
}

float featureDistance(const std::vector<float>& a, const std::vector<float>& b)
{
    float d = a.size() == b.size() ? 0.0f : 1000.0f;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}
}  // namespace kleo::factory
