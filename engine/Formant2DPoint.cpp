/*
 * Holds a pad position as two floats packed into one atomic word, plus a vowel's formants copied
 * from a fixed table. The setters clamp what they are given and pass through Store, which raises
 * the changed mark that GetCoordinates later clears.
 */
#include "Formant2DPoint.h"

#include <cstring>

namespace
{
// x takes the low 32 bits and y the high ones, as raw bit patterns; Unpack relies on that order.
uint64_t Pack(float x, float y)
{
    uint32_t a, b;
    std::memcpy(&a, &x, sizeof a);
    std::memcpy(&b, &y, sizeof b);
    return (static_cast<uint64_t>(b) << 32) | a;
}

void Unpack(uint64_t v, float& x, float& y)
{
    const uint32_t a = static_cast<uint32_t>(v);
    const uint32_t b = static_cast<uint32_t>(v >> 32);
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
}

// The pad is the unit square. NaN lands on 0 like any value not above 0.
float Clamp01(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v >= 1.0f ? 1.0f : v;
}

// Formant frequencies (Hz) of the five vowels, F1..F5.
constexpr float kTemplates[5][Formant2DPoint::kFormants] = {
    {800.0f, 1150.0f, 2900.0f, 3900.0f, 4950.0f},  // A
    {376.0f, 1200.0f, 2100.0f, 2900.0f, 4000.0f},  // E
    {270.0f, 2140.0f, 2950.0f, 3900.0f, 4950.0f},  // I
    {450.0f, 800.0f, 2830.0f, 3800.0f, 4950.0f},   // O
    {200.0f, 1500.0f, 2100.0f, 3500.0f, 4950.0f},  // U
};
constexpr float kDarkU1 = 150.0f;  // variant 1: a lower first formant for U
} // namespace

Formant2DPoint::Formant2DPoint() : m_xy(Pack(0.5f, 0.5f))
{
}

// Expects clamped values. Writing the same position again leaves the mark alone, so a listener at
// rest causes no redraw.
void Formant2DPoint::Store(float x, float y)
{
    float oldX, oldY;
    Unpack(m_xy.load(std::memory_order_relaxed), oldX, oldY);
    m_xy.store(Pack(x, y), std::memory_order_relaxed);
    if (x != oldX || y != oldY)
        m_changed.store(true, std::memory_order_relaxed);
}

void Formant2DPoint::SetCoordinates(float x, float y)
{
    Store(Clamp01(x), Clamp01(y));
}

void Formant2DPoint::SetX(float x)
{
    float oldX, oldY;
    Unpack(m_xy.load(std::memory_order_relaxed), oldX, oldY);
    Store(Clamp01(x), oldY);
}

void Formant2DPoint::SetY(float y)
{
    float oldX, oldY;
    Unpack(m_xy.load(std::memory_order_relaxed), oldX, oldY);
    Store(oldX, Clamp01(y));
}

bool Formant2DPoint::GetCoordinates(float* x, float* y)
{
    PeekCoordinates(x, y);
    return m_changed.exchange(false, std::memory_order_relaxed);
}

// A single load supplies both values, which keeps them a matching pair. Either pointer may be null
// when only one coordinate is wanted.
void Formant2DPoint::PeekCoordinates(float* x, float* y) const
{
    float px, py;
    Unpack(m_xy.load(std::memory_order_relaxed), px, py);
    if (x != nullptr)
        *x = px;
    if (y != nullptr)
        *y = py;
}

void Formant2DPoint::SetFormantTemplate(long vowel, long variant)
{
    if (vowel < kVowelA || vowel > kVowelU || variant < 0 || variant > 1)
        return;
    for (int k = 0; k < kFormants; ++k)
        m_formants[k] = kTemplates[vowel][k];
    // Variant 1 differs for U alone, whose first formant drops from 200 to 150 Hz; the other
    // vowels get the same values in both variants.
    if (variant == 1 && vowel == kVowelU)
        m_formants[0] = kDarkU1;
}
