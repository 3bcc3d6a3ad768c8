/*
 * Tests how feature vectors become points on a square map whose coordinates run from 0 to 1023.
 * The path under test takes pairwise distances, centres their squares, uses the two largest
 * eigenpairs as x and y, and stretches each axis to the map. Some cases drive the whole path
 * through scale, others call one stage alone. Results are held against hand-worked positions,
 * plain loops over the same formulas, or a second solver.
 */
#include "CBasicScalerEngine.h"
#include "CDuplicateScalerEngine.h"
#include "CMDSScalerEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
using Features = CBasicScalerEngine::Features;
using Matrix = CBasicScalerEngine::Matrix;

std::vector<MapPoint> mds(const Features& vectors)
{
    CMDSScalerEngine engine;
    std::vector<MapPoint> points;
    engine.scale(points, vectors);
    return points;
}

void expectOnMap(const std::vector<MapPoint>& points)
{
    for (const MapPoint& p : points)
    {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << p.x << ", " << p.y;
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 1023.0f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, 1023.0f);
    }
}

// Clusters in a few dimensions with noise, as preset libraries come.
Features clusteredVectors(int n, int dims, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> centre(0.0f, 50.0f);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    std::vector<std::vector<float>> centres(5);
    for (auto& c : centres)
        for (int k = 0; k < dims; ++k)
            c.push_back(centre(random));
    Features v;
    for (int i = 0; i < n; ++i)
    {
        std::vector<float> x;
        // Vector i belongs to centre i % 5, so 0, 5 and 10 share a cluster, and a library of five
        // has one vector in each.
        for (float c : centres[static_cast<std::size_t>(i) % centres.size()])
            x.push_back(c + noise(random));
        v.push_back(x);
    }
    return v;
}
}  // namespace

TEST(ScalerEngineTest, RightTriangleSpansTheMapOnBothAxes)
{
    // The sides are 3, 4 and 5 long; each axis is stretched by itself, so both reach 0 and 1023
    // whatever the triangle's proportions.
    const auto points = mds({{0.0f, 0.0f}, {3.0f, 0.0f}, {0.0f, 4.0f}});
    ASSERT_EQ(points.size(), 3u);
    float minX = 2000, maxX = -1, minY = 2000, maxY = -1;
    for (const MapPoint& p : points)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(minX, 0.0f, 1e-3f);
    EXPECT_NEAR(maxX, 1023.0f, 1e-3f);
    EXPECT_NEAR(minY, 0.0f, 1e-3f);
    EXPECT_NEAR(maxY, 1023.0f, 1e-3f);
    // x is the principal axis: the hypotenuse's ends (3,0) and (0,4) lie at its two ends.
    EXPECT_NEAR(std::fabs(points[1].x - points[2].x), 1023.0f, 1.0f);
}

TEST(ScalerEngineTest, BaseEngineFramesThePipelineAndAddsNoPoint)
{
    CBasicScalerEngine base;
    std::vector<MapPoint> points;
    base.scale(points, {{0.0f}, {1.0f}, {2.0f}});
    EXPECT_TRUE(points.empty());
    base.postNormalize(points);
    EXPECT_TRUE(points.empty());
}

TEST(ScalerEngineTest, ScaleAppendsBehindExistingPointsAndStretchesTheWholeList)
{
    CMDSScalerEngine engine;
    // The new points lie a few units apart near 0, against 10000 units to the old one: 5 units
    // take about 0.5 of the 1023 pixels.
    std::vector<MapPoint> points = {{-1.0e4f, 0.0f}};
    engine.scale(points, {{0.0f, 0.0f}, {3.0f, 0.0f}, {0.0f, 4.0f}});
    ASSERT_EQ(points.size(), 4u);
    // The old point is the far left of the stretched list; the new ones crowd the right end.
    EXPECT_EQ(points[0].x, 0.0f);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_GT(points[i].x, 1000.0f);
}

TEST(ScalerEngineTest, DuplicatesAreTheFirstNearIdenticalLaterVector)
{
    CDuplicateScalerEngine engine;
    std::vector<int32_t> result;
    // Vector 0 matches 1 at distance 0.005 although 3 is nearer at 0.001: the first match counts,
    // not the closest. Vector 1 matches 3 at 0.004. Vector 3 has nothing after it, so it gets -1.
    engine.findDuplicates(result, {{0.0f, 0.0f}, {0.005f, 0.0f}, {1.0f, 1.0f}, {0.001f, 0.0f}});
    EXPECT_EQ(result, (std::vector<int32_t>{1, 3, -1, -1}));
}

// Inputs the map has no shape for still give one finite point per preset on the map.
TEST(ScalerEngineTest, DegenerateLibrariesGiveFinitePointsOnTheMap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Features vectors;
        std::vector<MapPoint> expected;  // checked when not empty (within 1e-3)
    };
    // An axis without extent sits at the middle, 1023 / 2 = 511.5. The four collinear presets are
    // evenly spaced, so their steps are 1023 / 3 = 341. The square of 1e30 exceeds the range of a
    // float, so unbounded features would make distances infinite.
    const Case cases[] = {
        {"no preset", {}, {}},
        {"one preset", {{1.0f, 2.0f}}, {{511.5f, 511.5f}}},
        {"two presets", {{0.0f, 0.0f}, {1.0f, 1.0f}}, {{0.0f, 511.5f}, {1023.0f, 511.5f}}},
        {"identical presets", {{0.3f, 0.7f}, {0.3f, 0.7f}, {0.3f, 0.7f}}, {{511.5f, 511.5f}, {511.5f, 511.5f}, {511.5f, 511.5f}}},
        {"collinear presets", {{0.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, 4.0f}, {3.0f, 6.0f}},
         {{0.0f, 511.5f}, {341.0f, 511.5f}, {682.0f, 511.5f}, {1023.0f, 511.5f}}},
        {"a NaN feature counts as 0", {{nan, 0.0f}, {1.0f, 0.0f}, {2.0f, 0.0f}}, {{0.0f, 511.5f}, {511.5f, 511.5f}, {1023.0f, 511.5f}}},
        {"an infinite feature counts as 0", {{0.0f, inf}, {1.0f, 0.0f}, {0.0f, 1.0f}}, {}},
        {"a huge feature is bounded", {{1.0e30f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 2.0f}}, {}},
        {"every feature huge", {{-1.0e30f, 1.0e30f}, {1.0e30f, -1.0e30f}, {3.0e38f, 3.0e38f}}, {}},
        {"short vectors read 0 past their end", {{1.0f, 1.0f, 1.0f}, {1.0f}, {}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto points = mds(c.vectors);
        ASSERT_EQ(points.size(), c.vectors.size());
        expectOnMap(points);
        if (c.expected.empty())
            continue;
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            // The sign of an axis is the solver's: compare with the mirror too.
            const float x = points[i].x, y = points[i].y;
            const float ex = c.expected[i].x, ey = c.expected[i].y;
            // If the solver flips the axis, the collinear preset expected at 341 comes out at 682,
            // and 1023 - 682 = 341 passes. y needs no mirror, as each expected y is 511.5, its own
            // mirror.
            const bool xOk = std::fabs(x - ex) < 0.5f || std::fabs((1023.0f - x) - ex) < 0.5f;
            EXPECT_TRUE(xOk) << i << ": x " << x << " expected " << ex;
            EXPECT_NEAR(y, ey, 0.5f) << i;
        }
    }
}

TEST(ScalerEngineTest, PostNormalizeCentresAnAxisWithoutExtentAndReplacesNonFinitePoints)
{
    CBasicScalerEngine engine;
    // The NaN takes no part in the extent, so x runs from 2 to 4 and these two reach the ends; it
    // then gets the middle. All y are 5, an extent of zero that cannot be divided by.
    std::vector<MapPoint> points = {{2.0f, 5.0f}, {4.0f, 5.0f}, {std::numeric_limits<float>::quiet_NaN(), 5.0f}};
    engine.postNormalize(points);
    EXPECT_EQ(points[0].x, 0.0f);
    EXPECT_EQ(points[1].x, 1023.0f);
    EXPECT_EQ(points[2].x, 511.5f);
    for (const MapPoint& p : points)
        EXPECT_EQ(p.y, 511.5f);
}

// The distances and the centring follow the plain formulas term for term, whichever thread
// computes which row.
TEST(ScalerEngineTest, DistancesAndCentringMatchThePlainFormulasExactly)
{
    const Features v = clusteredVectors(300, 7, 3);
    const int n = static_cast<int>(v.size());
    CMDSScalerEngine engine;
    Matrix d;
    engine.computeDistances(d, v);
    Matrix b;
    engine.normalizeDistances(b, d);

    Matrix plain(n, n);
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < i; ++j)
        {
            // Added in float in the order of k: float sums depend on their order, and the
            // comparison below allows no last-bit difference.
            float sum = 0.0f;
            for (std::size_t k = 0; k < v[0].size(); ++k)
            {
                const float diff = v[static_cast<std::size_t>(i)][k] - v[static_cast<std::size_t>(j)][k];
                sum += diff * diff;
            }
            plain(i, j) = plain(j, i) = std::sqrt(sum);
        }
        plain(i, i) = 0.0f;
    }
    // Stops here on a mismatch, because the centring below is worked out from plain while b came
    // from d.
    ASSERT_TRUE(d == plain);

    const float count = static_cast<float>(n);
    // r holds each row's sum of squared distances; as the matrix is symmetric it serves for the
    // columns too. Two points 2 apart have s = 4, r = 4 and 4, total = 8: the formula gives 1 on
    // the diagonal and -1 off it, the products of the centred positions 1 and -1.
    std::vector<float> r(static_cast<std::size_t>(n), 0.0f);
    float total = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < n; ++j)
            r[static_cast<std::size_t>(i)] += plain(i, j) * plain(i, j);
        total += r[static_cast<std::size_t>(i)];
    }
    int differing = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            const float s = plain(i, j) * plain(i, j);
            const float expected = -0.5f * (s - r[static_cast<std::size_t>(i)] / count - r[static_cast<std::size_t>(j)] / count
                                            + total / (count * count));
            differing += b(i, j) != expected;
        }
    EXPECT_EQ(differing, 0);
}

// Beyond a few hundred presets only the two largest eigenpairs are computed; on libraries small
// enough for both, the two solvers give the same map.
TEST(ScalerEngineTest, LargestPairSolverGivesTheFullDecompositionsMap)
{
    class LargestPairsOnly : public CMDSScalerEngine
    {
    public:
        // Replaces the choice of solver, so each size below goes to decomposeLargest; 2 pairs
        // suffice for the map's two axes.
        void decomposeDistances(Matrix& vectors, Vector& values, const Matrix& normalized) override
        {
            decomposeLargest(vectors, values, normalized, 2);
        }
    };
    for (int n : {5, 30, 120, 300})
    {
        SCOPED_TRACE(n);
        const Features v = clusteredVectors(n, 9, static_cast<unsigned>(n));
        std::vector<MapPoint> full, largest;
        CMDSScalerEngine().scale(full, v);
        LargestPairsOnly().scale(largest, v);
        ASSERT_EQ(full.size(), largest.size());
        // Compared without the mirror, so the two solvers must agree on the sign of each axis as
        // well.
        float worst = 0.0f;
        for (std::size_t i = 0; i < full.size(); ++i)
            worst = std::max({worst, std::fabs(full[i].x - largest[i].x), std::fabs(full[i].y - largest[i].y)});
        EXPECT_LT(worst, 0.05f) << "pixels apart at worst";
    }
}
