/*
 * Computes all the tables in one pass on the first call of get(), whose local static makes
 * concurrent first callers wait for the finished build.
 */
#include "KleoTables.h"

#include <cmath>

namespace kleo
{
namespace
{
SharedTables build()
{
    SharedTables t{};
    for (int i = 0; i < kPitchTableSize; ++i)
        t.pitch[i] = static_cast<float>(std::pow(2.0, (i - kPitchTableCentre) / 12.0));
    for (int i = 0; i < kTanTableSize; ++i)
        t.tan[i] = static_cast<float>(std::tan(i * (M_PI / 2.0) / kTanTableSize));
    for (int i = 0; i < kSineTableSize; ++i)
        t.sine[i] = static_cast<float>(std::sin(2.0 * M_PI * i / kSineTableSize));
    // Lets a reader at entry 8191 take the following entry without wrapping its index.
    t.sine[kSineTableSize] = t.sine[0];
    for (int k = kTransposeMin; k <= kTransposeMax; ++k)
        t.transposeStorage[k - kTransposeMin] = static_cast<float>(std::pow(2.0, k / 12.0));
    for (int k = 0; k < 128; ++k)
        t.velocity[k] = k / 127.0f;
    // Notes below 21 (A0) are not played: they map to 1 Hz. Above, equal temperament from
    // A4 = 440 Hz, truncated to two decimals.
    for (int n = 0; n < 128; ++n)
    {
        if (n <= 20)
            t.noteFrequency[n] = 1.0f;
        else
        {
            const double f = 440.0 * std::pow(2.0, (n - 69) / 12.0);
            // The 1e-9 keeps rounding error from flooring a whole hundredth one too low. Note 60
            // gives 26162.56 hundredths, stored as 261.62; note 69 stays 440.
            t.noteFrequency[n] = static_cast<float>(std::floor(f * 100.0 + 1e-9) / 100.0);
        }
    }
    return t;
}
} // namespace

const SharedTables& SharedTables::get()
{
    static const SharedTables tables = build();
    return tables;
}
} // namespace kleo
