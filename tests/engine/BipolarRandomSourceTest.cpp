/*
 * Checks a pair of random streams against a slower reference that computes the recurrence in 64
 * bits. Each seed feeds its own stream: referenceNext advances the state, referenceValue turns it
 * into a float, and the result must equal the output of ProcessNewUniformPair exactly. Further
 * tests look at the range, the distribution and a state whose float value would round up to 1.
 */
#include "BipolarRandomSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
constexpr uint64_t kMul = 196314165u;
constexpr uint64_t kAdd = 907633515u;

// Reference generator in 64-bit arithmetic reduced modulo 2^32.
uint32_t referenceNext(uint32_t s)
{
    return static_cast<uint32_t>((s * kMul + kAdd) % (uint64_t{1} << 32));
}

// States from 0x80000000 up stand for negative numbers: 0x80000000 gives -1 and 0xffffffff gives
// -1 / 2^31.
float referenceValue(uint32_t s)
{
    const auto signedState = static_cast<int64_t>(s) - (s >= 0x80000000u ? (int64_t{1} << 32) : 0);
    return static_cast<float>(static_cast<double>(signedState) / 2147483648.0);
}

TEST(BipolarRandomSource, FollowsTheCongruentialSequenceWithWrapAround)
{
    struct Case { const char* name; int32_t seed1, seed2; };
    const Case cases[] = {
        {"zero seeds", 0, 0},
        {"extreme seeds overflow a signed product", std::numeric_limits<int32_t>::max(),
         std::numeric_limits<int32_t>::min()},
        {"negative and positive", -1, 123456789},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BipolarRandomSource r;
        r.Init(c.seed1, c.seed2);
        auto s1 = static_cast<uint32_t>(c.seed1);
        auto s2 = static_cast<uint32_t>(c.seed2);
        for (int n = 0; n < 2000; ++n)
        {
            // The reference steps before the comparison because the first pair comes from the
            // state after the seeds, not from the seeds themselves.
            s1 = referenceNext(s1);
            s2 = referenceNext(s2);
            float a = 2.0f, b = 2.0f;
            r.ProcessNewUniformPair(&a, &b);
            // 0x1.fffffep-1f is 1 - 2^-24, the largest float below 1. States near the top round to
            // 1 in referenceValue, so the reference is capped before comparing.
            ASSERT_EQ(a, std::min(referenceValue(s1), 0x1.fffffep-1f)) << n;
            ASSERT_EQ(b, std::min(referenceValue(s2), 0x1.fffffep-1f)) << n;
        }
    }
    // With zero seeds the product vanishes and the first state is the addend alone, about 0.42265
    // after scaling.
    BipolarRandomSource r;
    r.Init(0, 0);
    float a = 0, b = 0;
    r.ProcessNewUniformPair(&a, &b);
    EXPECT_NEAR(a, 907633515.0 / 2147483648.0, 1e-7);
}

TEST(BipolarRandomSource, EqualSeedsGiveEqualPairs)
{
    BipolarRandomSource r;
    r.Init(4242, 4242);
    for (int n = 0; n < 100; ++n)
    {
        float a = 0, b = 1;
        r.ProcessNewUniformPair(&a, &b);
        ASSERT_EQ(a, b);
    }
}

TEST(BipolarRandomSource, ValuesAreUniformInTheHalfOpenRange)
{
    BipolarRandomSource r;
    r.Init(987654321, -55555);
    constexpr int kDraws = 100000;
    constexpr int kBins = 20;
    std::vector<int> bins(kBins, 0);
    double sum = 0.0, sumSq = 0.0;
    for (int n = 0; n < kDraws; ++n)
    {
        float a = 0, b = 0;
        r.ProcessNewUniformPair(&a, &b);
        for (float v : {a, b})
        {
            ASSERT_GE(v, -1.0f);
            ASSERT_LT(v, 1.0f);
            ++bins[static_cast<int>((v + 1.0f) * 0.5f * kBins)];
            sum += v;
            sumSq += static_cast<double>(v) * v;
        }
    }
    const double n = 2.0 * kDraws;
    EXPECT_NEAR(sum / n, 0.0, 0.01);
    EXPECT_NEAR(sumSq / n, 1.0 / 3.0, 0.01);  // variance of a uniform on [-1, 1)
    // The 200000 values average 10000 per bin, and 5 percent allows 500 either way.
    for (int k = 0; k < kBins; ++k)
        EXPECT_NEAR(bins[k], n / kBins, n / kBins * 0.05) << "bin " << k;
}

TEST(BipolarRandomSource, TopStateStaysBelowOne)
{
    // Seed whose next state is 2^31 - 1, the value that rounds up to exactly 1 in float.
    uint32_t inverse = 1;  // modular inverse of the multiplier by Newton iteration
    // The multiplier is odd, so 1 is its inverse in the lowest bit, and each round doubles the
    // correct bits: 2, 4, 8, 16, 32.
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - static_cast<uint32_t>(kMul) * inverse;
    // Solves seed * kMul + kAdd = 0x7fffffff, with unsigned wrap-around acting as the modulo.
    const uint32_t seed = (0x7fffffffu - static_cast<uint32_t>(kAdd)) * inverse;
    ASSERT_EQ(referenceNext(seed), 0x7fffffffu);

    BipolarRandomSource r;
    r.Init(static_cast<int32_t>(seed), static_cast<int32_t>(seed));
    float a = 0, b = 0;
    r.ProcessNewUniformPair(&a, &b);
    EXPECT_LT(a, 1.0f);
    EXPECT_GT(a, 0.99999f);
}

TEST(BipolarRandomSource, ClockSeedingGivesValuesInRange)
{
    BipolarRandomSource r;
    // Without known seeds there is no sequence to replay, so the range is all that can be checked.
    r.Init();
    for (int n = 0; n < 100; ++n)
    {
        float a = 2, b = 2;
        r.ProcessNewUniformPair(&a, &b);
        ASSERT_GE(a, -1.0f);
        ASSERT_LT(a, 1.0f);
        ASSERT_GE(b, -1.0f);
        ASSERT_LT(b, 1.0f);
    }
}
} // namespace
