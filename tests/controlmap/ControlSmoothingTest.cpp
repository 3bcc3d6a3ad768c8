/*
 * Checks the glide that moves a control value towards its target, from a single step up to a whole
 * run. ControlSmoothing::process covers a fraction of the remaining distance, the fast one when
 * that distance is above 0.05 and the slow one otherwise. ControlMapEntry repeats such steps from
 * 0 until one ends closer than 0.005, and then takes the target itself. A test sets the target
 * with processTargetValue and calls processSmoothedValue once per step. The range is applied when
 * a value is read through getValue and leaves the glide untouched.
 */
#include "ControlLinearTransform.h"
#include "ControlMapEntry.h"
#include "ControlSmoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const float kFast = ControlSmoothing::sSmoothingCoeffFast;
const float kSlow = ControlSmoothing::sSmoothingCoeffSlow;

TEST(ControlSmoothing, CoefficientsAreTheFixedOnesForFortyFourPointOneKilohertz)
{
    EXPECT_NEAR(kFast, 0.0224206f, 2e-7f);
    EXPECT_NEAR(kSlow, 0.00283045f, 2e-8f);
    // The slow glide is eight times the fast one's time constant.
    EXPECT_NEAR(std::log(1.0 - kSlow) / std::log(1.0 - kFast), 1.0 / 8.0, 1e-5);
}

TEST(ControlSmoothing, StepPicksItsCoefficientByDistanceStrictlyAboveTheThreshold)
{
    // The smallest float above 0.05, next to 0.05 itself, pins the comparison as strict: at
    // exactly 0.05 the slow coefficient still applies.
    const float above = std::nextafter(0.05f, 1.0f);
    struct Case
    {
        const char* name;
        float target;
        float current;
        float coeff;
    };
    const Case cases[] = {
        {"far above", 1.0f, 0.0f, kFast},
        {"far below", 0.0f, 1.0f, kFast},
        {"exactly the threshold above", 0.05f, 0.0f, kSlow},
        {"exactly the threshold below", 0.0f, 0.05f, kSlow},
        {"one float above the threshold", above, 0.0f, kFast},
        {"close", 0.51f, 0.5f, kSlow},
        {"on target", 0.3f, 0.3f, kSlow},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float d = c.target - c.current;
        // The comparison is exact, so this expression has to round as the step does; reordering
        // its operations can make it fail in the last bit.
        EXPECT_EQ(ControlSmoothing::process(c.target, c.current), c.current + d * c.coeff);
    }
}

TEST(ControlLinearTransform, AppliesTheRangeWithoutClamping)
{
    struct Case
    {
        const char* name;
        float v, min, max, expected;
    };
    // The result is min + v * (max - min): 0.5 in the range 0.2 to 0.8 gives 0.2 + 0.5 * 0.6 =
    // 0.5, and -1 in the range 0 to 2 gives -2.
    const Case cases[] = {
        {"plain", 0.5f, 0.2f, 0.8f, 0.5f},
        {"inverted at 0", 0.0f, 1.0f, 0.0f, 1.0f},
        {"inverted at 1", 1.0f, 1.0f, 0.0f, 0.0f},
        {"above the range passes", 1.5f, 0.0f, 1.0f, 1.5f},
        {"below the range passes", -1.0f, 0.0f, 2.0f, -2.0f},
        {"empty range", 0.7f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(ControlLinearTransform::process(c.v, c.min, c.max), c.expected);
    }
}

TEST(ControlMapEntry, StepLandsExactlyWhenCloserThanTheEpsilonAndStaysActiveOtherwise)
{
    struct Case
    {
        const char* name;
        float target;
        bool stillActive;
        float smoothed;
    };
    const Case cases[] = {
        // From 0 with the slow coefficient the step ends target * (1 - slow) away.
        {"ends 0.00399 away: lands", 0.004f, false, 0.004f},
        {"ends 0.00499 away: lands", 0.005f, false, 0.005f},
        {"ends 0.00508 away: keeps going", 0.0051f, true, 0.0051f * kSlow},
        {"far: fast step", 0.8f, true, 0.8f * kFast},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ControlMapEntry e(3);
        e.processTargetValue(c.target);
        // A step that lands returns true as well; isActive is what tells the two outcomes apart.
        EXPECT_TRUE(e.processSmoothedValue());
        EXPECT_EQ(e.isActive(), c.stillActive);
        EXPECT_EQ(e.getSmoothedValue(), c.smoothed);
    }
}

TEST(ControlMapEntry, StepEndingExactlyTheEpsilonAwayKeepsGoing)
{
    // The target whose first step from 0 ends exactly 0.005 short (float arithmetic as the step
    // does it); "closer than" is strict, so the glide is not over yet.
    float target = 0.005f;
    bool found = false;
    for (int i = 0; i < 100000 && !found; ++i)
    {
        target = std::nextafter(target, 1.0f);
        // The search climbs one float at a time. The match lies near 0.005 / (1 - kSlow) =
        // 0.0050142, some 30,000 floats up and inside the loop's limit.
        found = std::fabs(ControlSmoothing::process(target, 0.0f) - target) == ControlMapEntry::kSmoothingActiveEpsilon;
    }
    ASSERT_TRUE(found);

    ControlMapEntry e(1);
    e.processTargetValue(target);
    ASSERT_TRUE(e.processSmoothedValue());
    EXPECT_TRUE(e.isActive());
    EXPECT_EQ(e.getSmoothedValue(), ControlSmoothing::process(target, 0.0f));
    // This step starts from target * kSlow, so the slow factor shortens the remaining 0.005 once
    // more, to about 0.004986.
    ASSERT_TRUE(e.processSmoothedValue());
    EXPECT_FALSE(e.isActive()) << "the next step is closer and lands";
    EXPECT_EQ(e.getSmoothedValue(), target);
}

TEST(ControlMapEntry, GlidesFromZeroQuicklyThenSlowlyAndLandsOnTheTarget)
{
    ControlMapEntry e(7);
    e.setRange(0.0f, 1.0f);
    e.processTargetValue(1.0f);

    // Distance after n fast steps is (1 - fast)^n; the glide switches to slow once at or below
    // 0.05, and stops once a step ends closer than 0.005.
    const int fastSteps = static_cast<int>(std::ceil(std::log(0.05) / std::log(1.0 - kFast)));
    const double handover = std::pow(1.0 - kFast, fastSteps);
    const int slowSteps = static_cast<int>(std::ceil(std::log(0.005 / handover) / std::log(1.0 - kSlow)));

    int steps = 0;
    float previous = 0.0f;
    // The landing step returns true and is counted; the call after it returns false and ends the
    // loop. The limit stops a glide that would never land.
    while (e.processSmoothedValue() && steps < 100000)
    {
        ++steps;
        ASSERT_GT(e.getSmoothedValue(), previous) << "step " << steps;
        previous = e.getSmoothedValue();
    }
    EXPECT_NEAR(steps, fastSteps + slowSteps, 2);
    EXPECT_EQ(e.getSmoothedValue(), 1.0f);
    EXPECT_FALSE(e.isActive());
    EXPECT_FALSE(e.processSmoothedValue()) << "no step after landing";
}

TEST(ControlMapEntry, NewTargetWhileGlidingContinuesFromWhereItIs)
{
    ControlMapEntry e(0);
    e.processTargetValue(1.0f);
    for (int i = 0; i < 10; ++i)
        e.processSmoothedValue();
    const float here = e.getSmoothedValue();
    e.processTargetValue(0.0f);
    EXPECT_EQ(e.getSmoothedValue(), here);
    ASSERT_TRUE(e.processSmoothedValue());
    // Ten fast steps from 0 reach about 0.203, which is more than 0.05 away from the new target 0,
    // so this step is a fast one too.
    EXPECT_FLOAT_EQ(e.getSmoothedValue(), here - here * kFast);
}

TEST(ControlMapEntry, RangeChangesLeaveTheGlideAloneAndBadValuesAreIgnored)
{
    ControlMapEntry e(0);
    e.processTargetValue(0.5f);
    e.processSmoothedValue();
    const float smoothed = e.getSmoothedValue();
    e.setRange(0.2f, 0.4f);
    EXPECT_EQ(e.getTargetValue(), 0.5f);
    EXPECT_EQ(e.getSmoothedValue(), smoothed);
    EXPECT_FLOAT_EQ(e.getValue(0.5f), 0.3f);

    // Neither NaN nor infinity may replace the target, since a glide towards either could never
    // end within the epsilon.
    e.processTargetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(e.getTargetValue(), 0.5f);
    e.processTargetValue(std::numeric_limits<float>::infinity());
    EXPECT_EQ(e.getTargetValue(), 0.5f);
}
} // namespace
