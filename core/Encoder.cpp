#include "Encoder.h"

#include <bit>

// Fixed once and for all (see the header). Every result m x 255 + a stays far below 2^31, so an
// encoded byte is always a positive 32-bit integer.
const Encoder::Step Encoder::kTable[4] = {
    {1373, 1373 * 9817},
    {28411, 28411 * 577},
    {613, 613 * 40123},
    {4099, 4099 * 2113},
};

static_assert(28411LL * (255 + 577) < 2147483647LL && 613LL * (255 + 40123) < 2147483647LL,
              "encoded bytes must fit a signed 32-bit integer");

const Encoder& Encoder::getInstance()
{
    static const Encoder instance;
    return instance;
}

void Encoder::encodeFloat(float value, int& b0, int& b1, int& b2, int& b3) const
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    int* out[4] = {&b0, &b1, &b2, &b3};
    for (int k = 0; k < 4; ++k)
    {
        const int32_t byte = static_cast<int32_t>((bits >> (8 * k)) & 0xFFu);
        *out[k] = kTable[k].multiplier * byte + kTable[k].addend;
    }
}

void Encoder::decodeFloat(int b0, int b1, int b2, int b3, float& value) const
{
    const int in[4] = {b0, b1, b2, b3};
    uint32_t bits = 0;
    for (int k = 0; k < 4; ++k)
    {
        // Integer division on both terms, as the encoder's inverse; the multipliers are positive
        // constants, so nothing here can divide by zero or overflow.
        const int32_t byte = in[k] / kTable[k].multiplier - kTable[k].addend / kTable[k].multiplier;
        bits |= (static_cast<uint32_t>(byte) & 0xFFu) << (8 * k);
    }
    value = std::bit_cast<float>(bits);
}
