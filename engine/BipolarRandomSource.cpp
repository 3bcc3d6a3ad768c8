#include "BipolarRandomSource.h"

#include <ctime>

namespace
{
int32_t advance(int32_t s)
{
    // Unsigned arithmetic: the product wraps modulo 2^32 by definition, never overflows.
    const uint32_t next = static_cast<uint32_t>(s) * 196314165u + 907633515u;
    return static_cast<int32_t>(next);
}

float toBipolar(int32_t s)
{
    // s * 2^-31 is exact in double; rounding to float would give exactly 1 for the top 64
    // states, so those are held just below 1 to keep the range half-open.
    const float v = static_cast<float>(static_cast<double>(s) * (1.0 / 2147483648.0));
    return v < 1.0f ? v : 0x1.fffffep-1f;
}
} // namespace

void BipolarRandomSource::Init()
{
    const auto first = static_cast<uint32_t>(std::clock());
    const auto second = static_cast<uint32_t>(std::clock());
    Init(static_cast<int32_t>(first), static_cast<int32_t>(second));
}

void BipolarRandomSource::Init(int32_t seed1, int32_t seed2)
{
    m_state1 = seed1;
    m_state2 = seed2;
}

void BipolarRandomSource::ProcessNewUniformPair(float* first, float* second)
{
    m_state1 = advance(m_state1);
    m_state2 = advance(m_state2);
    if (first != nullptr)
        *first = toBipolar(m_state1);
    if (second != nullptr)
        *second = toBipolar(m_state2);
}
