#pragma once

#include "FiltreTables.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Inner parts of the low-pass filter: the design-table lookup and the section recursion,
// which runs several voices side by side (one voice per lane) so that the four chained
// sections of one voice do not leave the processor waiting on each other.
namespace kleo::filtre
{
constexpr int kLanes = 32;     // one lane per voice
constexpr int kVecLanes = 4;   // lanes handled by one vector operation (eight with AVX-512)
constexpr int kPadLanes = 8;   // idle lanes are padded up to a multiple of this
// Doubles from one sample's lanes to the next in a LaneBlock. A power-of-two stride would
// send every sample of a lane to the same few cache sets.
constexpr int kRowStride = kLanes + kVecLanes;
// Per voice: previous input and previous output of sections 1 to 4, then the previous two
// values of the filter input.
constexpr int kStateCount = 10;
enum State { kIn1 = 0, kOut1 = 4, kX1 = 8, kX2 = 9 };

// Rows of the design tables that apply to one resonance value. The design frequency is
// interpolated between the two rows around r; feedback and gain take the row at or below r.
struct RowSet
{
    double designHz[kColumns];
    const float* feedback;
    const float* gain;
};

struct Design
{
    double hz;
    double feedback;
    double gain;
};

RowSet rowsFor(float r);

// Semitones to a frequency ratio through the 241-entry pitch table, interpolated between the
// entries at or below and above m (a truncated index would extrapolate negative fractions).
inline float pitchRatio(const float* pitch, float m)
{
    if (m > 120.0f)
        return pitch[240];
    if (!(m >= -120.0f))
        return pitch[0];
    const int whole = static_cast<int>(std::floor(m));
    const float w = m - static_cast<float>(whole);
    if (w == 0.0f)
        return pitch[whole + 120];
    return (1.0f - w) * pitch[whole + 120] + w * pitch[whole + 121];
}

// Table value for the wanted cut-off f (Hz, above 0).
inline Design design(const RowSet& rows, double f)
{
    if (f < 10.0)
        return {f, 1.0, 1.0};
    if (f > 19999.0)
        f = 19999.0;
    // Products by the reciprocal decade: where one lands a hair below a grid point the
    // interpolation still gives that point's value, as the pieces join continuously.
    double scaled;
    int offset;
    if (f < 100.0)
    {
        scaled = f * 0.1;
        offset = -1;
    }
    else if (f < 1000.0)
    {
        scaled = f * 0.01;
        offset = 8;
    }
    else
    {
        scaled = f * 0.001;
        offset = 17;
    }
    const int whole = static_cast<int>(scaled);
    const double t = scaled - whole;
    const int j = whole + offset;
    return {(1.0 - t) * rows.designHz[j] + t * rows.designHz[j + 1],
            (1.0 - t) * rows.feedback[j] + t * rows.feedback[j + 1],
            (1.0 - t) * rows.gain[j] + t * rows.gain[j + 1]};
}

// Per-sample coefficients of every voice being filtered, sample-major and lane-minor
// (element i * kRowStride + lane).
struct LaneBlock
{
    double* x = nullptr;         // filter input (with its noise term)
    double* k = nullptr;         // section pole term, 1 - 8 fs / W
    double* g = nullptr;         // 1 / (2 - k)
    double* gain = nullptr;      // L
    double* feedback = nullptr;  // C (0 without resonance)
    // Bit v set when some lane of vector v (lanes 4v to 4v + 3) may have a non-zero C in this
    // block. A vector whose bit is clear skips the arctangent of its feedback path: with C = 0
    // its product vanishes anyway.
    unsigned feedbackVectors = ~0u;

    LaneBlock() = default;
    LaneBlock(const LaneBlock&) = delete;
    LaneBlock& operator=(const LaneBlock&) = delete;
    ~LaneBlock();
    bool allocate(long n);
    // Lanes from `used` up to the next multiple of kPadLanes carry no voice: give them
    // harmless coefficients. The voices' lanes are those below `used`, so padding written
    // for the same `used` and length still stands.
    void padFrom(int used, long n);

private:
    double* storage_ = nullptr;
    // The padding last written (lanes from paddedFrom_, n samples): lanes no voice has
    // written since keep it.
    int paddedFrom_ = -1;
    long paddedLength_ = -1;
};

using LaneStates = double[kStateCount][kLanes];

// Runs n samples of the first `used` lanes (rounded up to whole vectors); st holds the
// lanes' states in and out, out receives n * kLanes output samples, lane-minor.
using LaneRunner = void (*)(const LaneBlock& block, long n, int used, LaneStates& st, float* out);

// Table values for n samples of cut-off modulation m (semitones, finite) around `cutOff`
// (Hz): design frequency as radians per second, feedback-table and gain-table values.
using LookupRunner = void (*)(long n, const float* m, double cutOff, const RowSet& rows, const float* pitch,
                              double* designW, double* feedback, double* gain);

// Section coefficients for n samples from the table values: pole term k = 1 - 8 fs / W,
// g = 1 / (2 - k) and the feedback factor C = r * feedback / gain (exactly 0 without
// resonance). Two divisions per sample and voice, so they take the widest vectors too.
using CoefficientRunner = void (*)(long n, double r, double eightFs, const double* designW,
                                   const double* feedback, const double* gain, double* k, double* g,
                                   double* c);

// The section coefficients (see CoefficientRunner), written once for every build: each
// build's compiler makes its own vectors of the two loops, and division and subtraction
// round the same in all of them. A block whose cut-off holds still needs one sample of
// them, which its caller computes in place.
[[gnu::always_inline]] inline void sectionCoefficients(long n, double r, double eightFs,
                                                       const double* __restrict designW,
                                                       const double* __restrict feedback,
                                                       const double* __restrict gain, double* __restrict kT,
                                                       double* __restrict gT, double* __restrict cT)
{
    for (long i = 0; i < n; ++i)
    {
        const double k = 1.0 - eightFs / designW[i];
        kT[i] = k;
        gT[i] = 1.0 / (2.0 - k);
    }
    // Without resonance C is exactly 0 (table values are finite and the gains positive).
    if (r == 0.0)
        std::fill(cT, cT + n, 0.0);
    else
        for (long i = 0; i < n; ++i)
            cT[i] = r * feedback[i] / gain[i];
}

struct Kernels
{
    LaneRunner run;
    LookupRunner lookup;
    CoefficientRunner coefficients;
};

// The best versions for this processor (wider vectors where available); chosen once, at Init.
Kernels selectKernels();
// The versions every x86-64 (or other) processor runs; the wider ones match them exactly.
Kernels baseKernels();

} // namespace kleo::filtre
