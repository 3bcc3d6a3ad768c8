// How well the map keeps the sound of presets: placements of generated libraries measured against
// the distances of their feature vectors.
#include "CMDSScalerEngine.h"
#include "CPresetCache.h"
#include "MapRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numeric>
#include <random>

namespace
{
using namespace kleo::test;

// Average ranks (ties share the mean of their places).
std::vector<double> ranks(const std::vector<double>& v)
{
    // Indices are sorted rather than values, so each rank can be written back to the place its
    // value came from. The result lines up with v element by element.
    std::vector<std::size_t> order(v.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
    std::vector<double> r(v.size());
    // The loop has no step of its own: each round handles one run of equal values, from i to j,
    // and the last line jumps past it. For {5, 2, 5} the order starts with the 2, which gets rank
    // 0; the two fives hold places 1 and 2 and both get 1.5. Ranks count from 0, which a
    // correlation does not notice.
    for (std::size_t i = 0; i < order.size();)
    {
        std::size_t j = i;
        while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]])
            ++j;
        const double mean = (static_cast<double>(i) + static_cast<double>(j)) / 2.0;
        for (std::size_t k = i; k <= j; ++k)
            r[order[k]] = mean;
        i = j + 1;
    }
    return r;
}

// Both lists must be equally long, as b is read by a's indices. A list whose values are all alike
// has no spread, so the division gives NaN, and a NaN fails every bound the tests compare it with.
double pearson(const std::vector<double>& a, const std::vector<double>& b)
{
    const double ma = std::accumulate(a.begin(), a.end(), 0.0) / static_cast<double>(a.size());
    const double mb = std::accumulate(b.begin(), b.end(), 0.0) / static_cast<double>(b.size());
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

struct Quality
{
    double spearman = 0;      // rank correlation of map distances with feature distances, all pairs
    double sameTypeNear = 0;  // share of the 5 nearest map neighbours of the preset's own type
    double stress = 0;        // Kruskal's stress-1, the map's distances scaled at best
};

// The three arguments are parallel: index i is the same preset in each. At least six presets are
// needed, since each must have five others as neighbours.
Quality measure(const CPresetCache::Features& vectors, const std::vector<MapPoint>& points, const std::vector<int>& types)
{
    const std::size_t n = vectors.size();
    std::vector<double> feature, map;
    // With j below i each pair is taken once, 4950 pairs for 100 presets. The two lists grow in
    // step, so one index means the same pair in both.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j)
        {
            double s = 0;
            for (std::size_t k = 0; k < vectors[i].size(); ++k)
                s += (double(vectors[i][k]) - vectors[j][k]) * (double(vectors[i][k]) - vectors[j][k]);
            feature.push_back(std::sqrt(s));
            map.push_back(std::hypot(double(points[i].x) - points[j].x, double(points[i].y) - points[j].y));
        }
    Quality q;
    q.spearman = pearson(ranks(feature), ranks(map));

    double fm = 0, mm = 0, ff = 0;
    for (std::size_t p = 0; p < feature.size(); ++p)
    {
        fm += feature[p] * map[p];
        mm += map[p] * map[p];
        ff += feature[p] * feature[p];
    }
    // The least-squares factor from map units to feature units, so the map's own size does not
    // count. Feature distances 2 and 4 against map distances 1 and 2 give 10 / 5 = 2, and no
    // residual.
    const double scale = fm / mm;
    double residual = 0;
    for (std::size_t p = 0; p < feature.size(); ++p)
        residual += (feature[p] - scale * map[p]) * (feature[p] - scale * map[p]);
    q.stress = std::sqrt(residual / ff);

    int same = 0, counted = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        std::vector<std::pair<double, std::size_t>> near;
        for (std::size_t j = 0; j < n; ++j)
            if (j != i)
                near.push_back({std::hypot(double(points[i].x) - points[j].x, double(points[i].y) - points[j].y), j});
        // Only the five nearest are put in order. Pairs compare by distance first and then by
        // index, so equal distances go to the lower index.
        std::partial_sort(near.begin(), near.begin() + 5, near.end());
        for (int k = 0; k < 5; ++k, ++counted)
            same += types[near[static_cast<std::size_t>(k)].second] == types[i];
    }
    q.sameTypeNear = double(same) / counted;
    return q;
}

// A baseline for the measures: the same positions dealt out to other presets, so the cloud's shape
// stays and its link to the sounds is lost. The copy leaves the caller's points alone, and the
// fixed seed repeats the deal from run to run.
std::vector<MapPoint> shuffled(std::vector<MapPoint> points)
{
    std::mt19937 random(7);
    std::shuffle(points.begin(), points.end(), random);
    return points;
}

class MapPlacementTest : public MapLibraryTest
{
protected:
    struct Placed
    {
        CPresetCache::Features vectors;
        std::vector<MapPoint> points;
        std::vector<int> types;
    };
    Placed place(PresetRig& r)
    {
        Placed p;
        CPresetCache cache;
        EXPECT_TRUE(cache.buildCache(&r.soundMap, p.vectors));
        CMDSScalerEngine().scale(p.points, p.vectors);
        // Types are taken in the cache's entry order, which has to match the order of the vectors
        // for measure to pair them rightly.
        for (const auto& e : cache.getEntries())
            p.types.push_back(e.instType);
        return p;
    }
};
}  // namespace

TEST_F(MapPlacementTest, ASquareGridInTwoEquallyWeightedParametersKeepsItsDistances)
{
    // Cut-off and emphasis (both weighted 10) on a 10 by 10 grid; everything else alike.
    SubBankSpec grid{"Pads", {}};
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            grid.presets.push_back({"g" + std::to_string(a) + std::to_string(b),
                                    setValues({26, 27}, {0.05f + 0.1f * a, 0.05f + 0.1f * b})});
    writeBank(data(), 0, "Grid", {grid});
    PresetRig& r = start();
    r.nav.InitPresetSelection();
    const Placed p = place(r);
    // Checked before measuring, because measure indexes the points by the number of vectors.
    ASSERT_EQ(p.points.size(), 100u);

    const Quality q = measure(p.vectors, p.points, p.types);
    RecordProperty("spearman", std::to_string(q.spearman));
    EXPECT_GE(q.spearman, 0.99);
    EXPECT_LT(measure(p.vectors, shuffled(p.points), p.types).spearman, 0.5);
}

TEST_F(MapPlacementTest, PresetsOfATypeAroundTheirCentreStayNeighbours)
{
    PresetRig& r = startWith({.presets = 90, .typeList = {1, 2, 3}, .seed = 11});
    const Placed p = place(r);
    ASSERT_EQ(p.points.size(), 90u);

    const Quality q = measure(p.vectors, p.points, p.types);
    RecordProperty("same_type_5nn", std::to_string(q.sameTypeNear));
    EXPECT_GE(q.sameTypeNear, 0.95);
    const Quality random = measure(p.vectors, shuffled(p.points), p.types);
    EXPECT_LT(random.sameTypeNear, 0.95);
    EXPECT_LT(random.spearman, 0.5);
}

// Twelve types in ten parameter dimensions do not fit a plane: the figures are reported, with
// bounds that only a broken placement misses.
TEST_F(MapPlacementTest, ATwelveTypeLibraryIsReported)
{
    PresetRig& r = startWith({.presets = 240, .types = 12, .seed = 5});
    const Placed p = place(r);
    ASSERT_EQ(p.points.size(), 240u);
    const Quality q = measure(p.vectors, p.points, p.types);
    const Quality random = measure(p.vectors, shuffled(p.points), p.types);
    std::cout << "12 types x 20 presets: spearman " << q.spearman << ", stress " << q.stress << ", same-type 5-nn "
              << q.sameTypeNear << " (shuffled: " << random.spearman << ", " << random.stress << ", "
              << random.sameTypeNear << ")\n";
    RecordProperty("spearman", std::to_string(q.spearman));
    RecordProperty("stress", std::to_string(q.stress));
    RecordProperty("same_type_5nn", std::to_string(q.sameTypeNear));
    // The bounds are relative to the shuffled map, as no absolute figure is expected of a library
    // that cannot lie flat.
    EXPECT_GT(q.spearman, random.spearman + 0.3);
    EXPECT_LT(q.stress, random.stress);
}
