#include "OscStepTables.h"

#include <cmath>
#include <vector>

namespace
{
// Design of one table: a Kaiser-windowed sinc impulse, integrated into a step.
struct Design
{
    int oversampling;
    int entries;
    double cutoffHz;     // -6 dB point of the impulse
    double sampleRate;   // the rate the cut-off is designed for (the top of the range)
    double beta;         // Kaiser window shape
    double halfSupport;  // samples on each side of the transition where the impulse is non-zero
};

// The impulse stays inside the table (the whole step fits between entry 0 and entry E - 1).
// At 44.1 kHz the stop band starts at 24.1 kHz, the lowest frequency that folds back below
// 20 kHz; the window keeps everything above it more than 80 dB down. The higher rates have
// wide transition bands and keep the pass band flat well above 20 kHz.
constexpr Design kDesigns[OscStepTables::kCount] = {
    {512, 16384, 20000.0, 44100.0, 8.0, 16.0},
    {1024, 34950, 22000.0, 48000.0, 9.0, 16.0},
    {2048, 40400, 32000.0, 96000.0, 9.0, 8.0},
};

double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64; ++k)
    {
        const double r = x / (2.0 * k);
        term *= r * r;
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

struct BuiltTable
{
    OscStepTable table;
    std::vector<float> values;
    std::vector<float> taps;
};

BuiltTable build(const Design& d)
{
    BuiltTable b;
    const int e = d.entries & ~1;
    const int half = e / 2;
    const double fc = d.cutoffHz / d.sampleRate;  // cycles per sample
    const double norm = besselI0(d.beta);
    auto impulse = [&](double t) {
        if (std::fabs(t) >= d.halfSupport)
            return 0.0;
        const double x = t / d.halfSupport;
        const double w = besselI0(d.beta * std::sqrt(1.0 - x * x)) / norm;
        const double a = 2.0 * M_PI * fc * t;
        const double sinc = std::fabs(a) < 1e-12 ? 1.0 : std::sin(a) / a;
        return 2.0 * fc * sinc * w;
    };

    // Trapezoidal running integral at the entry spacing; the impulse is smooth on that scale.
    std::vector<double> cumulative(static_cast<size_t>(e));
    double sum = 0.0;
    double previous = impulse(-static_cast<double>(half) / d.oversampling);
    cumulative[0] = 0.0;
    for (int k = 1; k < e; ++k)
    {
        const double value = impulse(static_cast<double>(k - half) / d.oversampling);
        sum += 0.5 * (previous + value);
        previous = value;
        cumulative[static_cast<size_t>(k)] = sum;
    }
    // Normalised so the last entry is exactly 1: past the table's end the step is complete.
    b.values.resize(static_cast<size_t>(e));
    for (int k = 0; k < e; ++k)
        b.values[static_cast<size_t>(k)] = static_cast<float>(cumulative[static_cast<size_t>(k)] / sum);
    b.values[0] = 0.0f;
    b.values[static_cast<size_t>(e - 1)] = 1.0f;

    b.table.oversampling = d.oversampling;
    b.table.entries = e;
    b.table.lengthSamples = e / d.oversampling;
    b.table.quarter = (b.table.lengthSamples / 2) / 2;
    b.table.values = b.values.data();
    const int os = d.oversampling;
    const int perPhase = (e + os - 1) / os;
    b.taps.resize(static_cast<size_t>(os) * static_cast<size_t>(perPhase));
    for (int p = 0; p < os; ++p)
        for (int m = 0; m < perPhase; ++m)
        {
            const int idx = p + m * os;
            b.taps[static_cast<size_t>(p) * static_cast<size_t>(perPhase) + static_cast<size_t>(m)] =
                idx < e ? b.values[static_cast<size_t>(idx)] : 1.0f;
        }
    b.table.tapsPerPhase = perPhase;
    b.table.taps = b.taps.data();
    return b;
}

struct AllTables
{
    BuiltTable tables[OscStepTables::kCount];
    AllTables()
    {
        for (int i = 0; i < OscStepTables::kCount; ++i)
        {
            tables[i] = build(kDesigns[i]);
            tables[i].table.values = tables[i].values.data();
            tables[i].table.taps = tables[i].taps.data();
        }
    }
};

const AllTables& all()
{
    static const AllTables instance;
    return instance;
}
} // namespace

const OscStepTable& OscStepTables::Get(int index)
{
    if (index < 0)
        index = 0;
    if (index >= kCount)
        index = kCount - 1;
    return all().tables[index].table;
}

const OscStepTable& OscStepTables::ForRate(double sampleRate)
{
    if (sampleRate <= 44100.0)
        return Get(0);
    if (sampleRate <= 48000.0)
        return Get(1);
    return Get(2);
}
