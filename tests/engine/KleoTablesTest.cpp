/*
 * Checks chosen entries of the shared lookup tables for note frequency, pitch ratio,
 * transposition, sine and velocity against values worked out by hand.
 */
#include "KleoTables.h"

#include <gtest/gtest.h>

#include <cmath>

using kleo::SharedTables;

TEST(KleoTables, NoteFrequenciesAreTruncatedToTwoDecimals)
{
    const auto& t = SharedTables::get();
    EXPECT_FLOAT_EQ(t.noteFrequency[20], 1.0f);
    EXPECT_FLOAT_EQ(t.noteFrequency[21], 27.5f);
    // Middle C is about 261.6256 Hz, so rounding would give 261.63 here.
    EXPECT_FLOAT_EQ(t.noteFrequency[60], 261.62f);
    EXPECT_FLOAT_EQ(t.noteFrequency[69], 440.0f);
    EXPECT_FLOAT_EQ(t.noteFrequency[127], 12543.85f);
}

TEST(KleoTables, PitchTransposeAndSineTables)
{
    const auto& t = SharedTables::get();
    EXPECT_FLOAT_EQ(t.pitch[120], 1.0f);
    EXPECT_FLOAT_EQ(t.pitch[132], 2.0f);
    // Index 120 is the unity ratio and 12 steps make an octave, so index 0 lies ten octaves down:
    // 2^-10 = 1/1024.
    EXPECT_FLOAT_EQ(t.pitch[0], 1.0f / 1024.0f);
    EXPECT_FLOAT_EQ(t.transpose()[-12], 0.5f);
    EXPECT_FLOAT_EQ(t.transpose()[0], 1.0f);
    EXPECT_FLOAT_EQ(t.transpose()[71], static_cast<float>(std::pow(2.0, 71 / 12.0)));
    EXPECT_FLOAT_EQ(t.sine[kleo::kSineTableSize], t.sine[0]);
    EXPECT_NEAR(t.sine[2048], 1.0f, 1e-7);
    EXPECT_FLOAT_EQ(t.velocity[127], 1.0f);
}
