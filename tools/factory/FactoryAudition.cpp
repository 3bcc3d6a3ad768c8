#include "FactoryAudition.h"

#include "KleoOfflineHost.h"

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
}  // namespace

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

Audition audition(host::KleoOfflineHost& host, const std::vector<std::uint8_t>& chunk, double seconds,
                  host::RenderedAudio* rendered)
{
    // Suspend and resume empty the voices, the echo and the chorus of the sound before.
    host.dispatch(effMainsChanged, 0, 0);
    host.setChunk(chunk);
    host.dispatch(effMainsChanged, 0, 1);
    host.rewind();
    std::int64_t frames = 0;
    auto phrase = auditionPhrase(host.options().sampleRate, &frames, seconds);
    host::RenderedAudio audio = host.render(std::move(phrase), frames);
    Audition a = measure(audio);
    if (rendered != nullptr)
        *rendered = std::move(audio);
    return a;
}

float featureDistance(const std::vector<float>& a, const std::vector<float>& b)
{
    float d = a.size() == b.size() ? 0.0f : 1000.0f;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}
}  // namespace kleo::factory
