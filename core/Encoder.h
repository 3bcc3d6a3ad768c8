#pragma once

#include <cstdint>

// The value scrambler of the preset text files: a float's four bytes, least significant first,
// each become one integer m_k x byte + a_k. It keeps no state; one instance serves the process.
//
// Stored preset files depend on the table in Encoder.cpp: its multipliers and addends must never
// change, or every scrambled value saved so far reads back as another number.
class Encoder
{
public:
    static const Encoder& getInstance();

    void encodeFloat(float value, int& b0, int& b1, int& b2, int& b3) const;
    // Any four integers decode to some float: each byte is taken modulo 256, so numbers that no
    // encoder wrote still give a defined bit pattern (possibly a NaN, which callers check).
    void decodeFloat(int b0, int b1, int b2, int b3, float& value) const;

    struct Step
    {
        int32_t multiplier;  // positive
        int32_t addend;      // a whole multiple of the multiplier
    };
    static const Step kTable[4];

private:
    Encoder() = default;
};
