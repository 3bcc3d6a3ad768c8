/*
 * Measures rendered audio in the frequency domain and the time domain. The spectral measurements
 * window a stretch of samples, transform it with FFTW and read bins k * sampleRate / n apart; the
 * frequency and harmonic searches look at amplitudes, while the band measurement averages powers
 * over overlapping segments. Level, peak and zero crossings are taken straight from the samples.
 * The functions share no state, so they can be called in any order.
 */
#include "Spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace kleo::test
{
namespace
{
std::vector<double> window(std::size_t n)
{
    std::vector<double> w(n);
    // The terms sum to 1 at the middle and to 0.00006 at both ends, so a segment's cut edges
    // hardly leak into distant bins.
    const double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * M_PI * i / (n - 1);
        w[i] = a0 - a1 * std::cos(t) + a2 * std::cos(2 * t) - a3 * std::cos(3 * t);
    }
    return w;
}

// Power spectrum of one windowed segment, normalised so a unit sine gives amplitude 1.
std::vector<double> segmentPower(const float* x, std::size_t n, const std::vector<double>& w)
{
    std::vector<float> in(n);
    double wsum = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        in[i] = static_cast<float>(x[i] * w[i]);
        wsum += w[i];
    }
    std::vector<fftwf_complex> out(n / 2 + 1);
    // FFTW_ESTIMATE plans without overwriting the arrays; a measuring plan would destroy the input
    // already filled in.
    fftwf_plan p = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in.data(), out.data(), FFTW_ESTIMATE);
    fftwf_execute(p);
    fftwf_destroy_plan(p);
    std::vector<double> power(n / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k)
    {
        const double re = out[k][0], im = out[k][1];
        // A real sine splits its energy between a positive and a negative frequency, hence the 2;
        // dividing by the window's sum undoes its attenuation.
        const double a = 2.0 * std::sqrt(re * re + im * im) / wsum;
        power[k] = a * a;
    }
    return power;
}
} // namespace

std::vector<double> magnitudeSpectrum(const std::vector<float>& x, std::size_t n)
{
    // A shortened n also widens the bins, so callers must derive frequencies from the length
    // actually used.
    n = std::min(n, x.size());
    auto p = segmentPower(x.data(), n, window(n));
    for (auto& v : p)
        v = std::sqrt(v);
    return p;
}

double dominantFrequency(const std::vector<float>& x, double sampleRate, double minHz)
{
    // The largest power of two that fits: of 5000 samples, the first 4096 are analysed.
    std::size_t n = 1;
    while (n * 2 <= x.size())
        n *= 2;
    const auto m = magnitudeSpectrum(x, n);
    const std::size_t first = std::max<std::size_t>(1, static_cast<std::size_t>(minHz * n / sampleRate));
    std::size_t best = first;
    for (std::size_t k = first; k + 1 < m.size(); ++k)
        if (m[k] > m[best])
            best = k;
    // A parabola through the log magnitudes around the peak places it between bins: logs -2, 0, -1
    // give d = -3 and delta = 0.17, towards the higher neighbour.
    double delta = 0;
    if (best > 0 && best + 1 < m.size())
    {
        const double a = std::log(m[best - 1] + 1e-30), b = std::log(m[best] + 1e-30),
                     c = std::log(m[best + 1] + 1e-30);
        const double d = a - 2 * b + c;
        if (d != 0)
            delta = 0.5 * (a - c) / d;
    }
    return (best + delta) * sampleRate / n;
}

double zeroCrossingFrequency(const std::vector<float>& x, double sampleRate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0 && x[i] >= 0)
        {
            // Linear interpolation between the two samples: -0.25 then 0.75 crosses a quarter of a
            // sample after the first.
            const double t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            // The first crossing only starts the clock, so crossings counts whole periods: four
            // upward crossings make three.
            if (first < 0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    if (crossings == 0)
        return 0;
    return crossings * sampleRate / (last - first);
}

double rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    // A to of 0 means the end of the signal.
    if (to == 0 || to > x.size())
        to = x.size();
    double s = 0;
    for (std::size_t i = from; i < to; ++i)
        s += double(x[i]) * x[i];
    return to > from ? std::sqrt(s / (to - from)) : 0.0;
}

double peak(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    if (to == 0 || to > x.size())
        to = x.size();
    double p = 0;
    for (std::size_t i = from; i < to; ++i)
        p = std::max(p, double(std::fabs(x[i])));
    return p;
}

double worstNonHarmonicDb(const std::vector<float>& x, double sampleRate, double f0, double maxHz,
                          int guardBins)
{
    std::size_t n = 1;
    while (n * 2 <= x.size())
        n *= 2;
    const auto m = magnitudeSpectrum(x, n);
    const double binHz = sampleRate / n;
    const auto fundamentalBin = static_cast<long>(std::lround(f0 / binHz));
    double fundamental = 0;
    for (long k = std::max(1L, fundamentalBin - guardBins); k <= fundamentalBin + guardBins && k < (long)m.size(); ++k)
        fundamental = std::max(fundamental, m[k]);
    double worst = 0;
    const auto lastBin = std::min<long>(static_cast<long>(maxHz / binHz), static_cast<long>(m.size()) - 1);
    // Starting above the guard width keeps the window's spread around 0 Hz out of the result.
    for (long k = guardBins + 1; k <= lastBin; ++k)
    {
        const double f = k * binHz;
        const double h = std::round(f / f0);
        // With f0 at 1000 Hz, 10 Hz bins and a guard of 5, 2040 Hz belongs to the second harmonic
        // and 2060 Hz counts as non-harmonic.
        if (h >= 1 && std::fabs(f - h * f0) <= guardBins * binHz)
            continue;
        worst = std::max(worst, m[k]);
    }
    return toDb(worst / fundamental);
}

double bandPowerDb(const std::vector<float>& x, double sampleRate, double lo, double hi, std::size_t segment)
{
    const auto w = window(segment);
    std::vector<double> acc(segment / 2 + 1, 0.0);
    int segments = 0;
    // Segments overlap by half and an incomplete tail is dropped: 2048 samples in segments of 1024
    // give three.
    for (std::size_t start = 0; start + segment <= x.size(); start += segment / 2, ++segments)
    {
        const auto p = segmentPower(x.data() + start, segment, w);
        for (std::size_t k = 0; k < acc.size(); ++k)
            acc[k] += p[k];
    }
    if (segments == 0)
        return -400.0;
    const double binHz = sampleRate / segment;
    double sum = 0;
    int bins = 0;
    for (std::size_t k = 0; k < acc.size(); ++k)
    {
        const double f = k * binHz;
        if (f >= lo && f < hi)
        {
            sum += acc[k] / segments;
            ++bins;
        }
    }
    // The mean per bin, not the total, so widening the band over flat noise leaves the figure
    // unchanged.
    return bins ? 10.0 * std::log10(sum / bins + 1e-300) : -400.0;
}
} // namespace kleo::test
