// The widgets' shared helpers: colours from HSL, rectangle union and intersection, the millisecond
// clock and its test replacement.

#include "WidgetTestSupport.h"

#include <chrono>

using namespace kleo::test;

namespace
{
// Hue, saturation and lightness run from 0 to 1, the hue as a fraction of a full turn.
struct HslCase
{
    const char* name;
    float h, s, l;
    int r, g, b;
};

// united is what unionRect leaves in its first argument; shared is what the & operator returns,
// edge for edge, even where that result is inverted.
struct RectCase
{
    const char* name;
    CRect a, b;
    CRect united, shared;
};

long steadyMillis()
{
    using namespace std::chrono;
    return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

TEST(WidgetUtilities, HslToRgb)
{
    // Channels are cut, not rounded: 0.5 × 255 = 127.5 gives 127. In the last row the high channel
    // is 0.25 × 1.5 = 0.375, so 95.6 becomes 95; the low ones are 0.5 - 0.375 = 0.125, so 31.9
    // becomes 31.
    const HslCase cases[] = {
        {"no saturation is grey, whole parts of l × 255", 0.3f, 0.0f, 0.5f, 127, 127, 127},
        {"black", 0.0f, 0.0f, 0.0f, 0, 0, 0},
        {"red", 0.0f, 1.0f, 0.5f, 255, 0, 0},
        {"green at a third", 0.33333334f, 1.0f, 0.5f, 0, 255, 0},
        {"blue at two thirds", 0.6666667f, 1.0f, 0.5f, 0, 0, 255},
        {"a dark, half-saturated red", 0.0f, 0.5f, 0.25f, 95, 31, 31},
    };
    for (const HslCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CColor out = HSL2RGB(c.h, c.s, c.l);
        EXPECT_EQ(out.red, c.r);
        EXPECT_EQ(out.green, c.g);
        EXPECT_EQ(out.blue, c.b);
        EXPECT_EQ(out.alpha, 0);
    }
    EXPECT_EQ(MakeCColor(1, 2, 3, 4), (CColor{1, 2, 3, 4}));
}

TEST(WidgetUtilities, UnionAndIntersectionOfRectangles)
{
    // An empty operand makes the intersection exactly this rectangle. Two that lie apart keep the
    // larger left and top and the smaller right and bottom instead: 30, 40, 10, 10.
    const CRect none(-1, -1, -1, -1);
    const RectCase cases[] = {
        {"an empty first takes the second", none, CRect(1, 2, 3, 4), CRect(1, 2, 3, 4), none},
        {"an empty second changes nothing", CRect(1, 2, 3, 4), none, CRect(1, 2, 3, 4), none},
        {"overlapping", CRect(0, 0, 10, 10), CRect(5, 5, 20, 20), CRect(0, 0, 20, 20), CRect(5, 5, 10, 10)},
        {"apart", CRect(0, 0, 10, 10), CRect(30, 40, 50, 60), CRect(0, 0, 50, 60), CRect(30, 40, 10, 10)},
    };
    for (const RectCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // unionRect changes its first argument, so it works on a copy.
        CRect a = c.a;
        unionRect(a, c.b);
        EXPECT_EQ(a, c.united);
        const CRect shared = c.a & c.b;
        EXPECT_EQ(shared, c.shared);
        EXPECT_EQ(shared.isEmpty(), c.shared.isEmpty());
    }
}

TEST(WidgetUtilities, TheClockIsTheSteadyClockInWholeMillisecondsUnlessATestReplacesIt)
{
    // Two readings around the call bracket it, so the test needs no tolerance however slowly it
    // runs.
    const long before = steadyMillis();
    const long t = getTimeMillis();
    const long after = steadyMillis();
    EXPECT_LE(before, t);
    EXPECT_LE(t, after);
    {
        // The replacement lasts only as long as this object is in scope.
        TestClock clock;
        TestClock::set(5000);
        EXPECT_EQ(getTimeMillis(), 5000);
        TestClock::advance(49);
        EXPECT_EQ(getTimeMillis(), 5049);
    }
    EXPECT_GE(getTimeMillis(), after) << "the real clock is back";
}
