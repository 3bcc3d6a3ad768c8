#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// Measurement helpers for DSP tests: spectra through FFTW, levels, frequencies.
namespace kleo::test
{
// Magnitude spectrum (linear amplitude, bins 0..n/2) of the first n samples (n a power of
// two is fastest) after a Blackman-Harris window; amplitude of a full-scale sine ~ 1.
std::vector<double> magnitudeSpectrum(const std::vector<float>& x, std::size_t n);

// Frequency (Hz) of the strongest bin above minHz, refined by parabolic interpolation.
double dominantFrequency(const std::vector<float>& x, double sampleRate, double minHz = 10.0);

// Frequency estimated from upward zero crossings (robust for clean periodic signals).
double zeroCrossingFrequency(const std::vector<float>& x, double sampleRate);

double rms(const std::vector<float>& x, std::size_t from = 0, std::size_t to = 0);
double peak(const std::vector<float>& x, std::size_t from = 0, std::size_t to = 0);

inline double toDb(double ratio) { return ratio <= 0 ? -400.0 : 20.0 * std::log10(ratio); }

// Level (dB re amplitude 1) of the strongest non-harmonic component below maxHz, relative to
// the fundamental f0: every bin within `guardBins` of a harmonic k*f0 (and of DC) is excluded.
double worstNonHarmonicDb(const std::vector<float>& x, double sampleRate, double f0, double maxHz,
                          int guardBins = 6);

// Mean power (dB) in the band [lo, hi) Hz of the averaged (Welch) power spectrum.
double bandPowerDb(const std::vector<float>& x, double sampleRate, double lo, double hi,
                   std::size_t segment = 8192);
} // namespace kleo::test
