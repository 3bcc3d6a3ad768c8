#pragma once

#include <cstdint>

// Two linear congruential generators giving the pair of sample-and-hold values of a note.
// The arithmetic wraps as unsigned 32-bit; the state is kept as the signed reading of it so
// a value maps straight to -1..1.
class BipolarRandomSource
{
public:
    // Seeds both generators from the processor clock (one reading each; two readings in a row
    // are usually equal, and then both values of a pair are equal too).
    void Init();
    // Deterministic seeding.
    void Init(int32_t seed1, int32_t seed2);

    // Advances both generators; each result is state * 2^-31, in [-1, 1).
    void ProcessNewUniformPair(float* first, float* second);

private:
    int32_t m_state1 = 0;
    int32_t m_state2 = 0;
};
