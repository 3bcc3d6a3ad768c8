#include "CBasicScalerEngine.h"

#include "ParallelRows.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <limits>

using kleo::soundmap::parallelRows;

float CBasicScalerEngine::sanitize(float value)
{
    if (!std::isfinite(value))
        return 0.0f;
    return std::clamp(value, -kFeatureBound, kFeatureBound);
}

void CBasicScalerEngine::computeDistances(Matrix& distances, const Features& vectors)
{
    const auto n = static_cast<Eigen::Index>(vectors.size());
    distances.resize(n, n);
    if (n == 0)
        return;
    const std::size_t m = vectors.front().size();

    // Feature k of every preset side by side, so that one row of distances is summed for all its
    // partners at once; each pair still sums its squared differences in feature order, exactly
    // as a plain loop over the pair would. A vector shorter than the first reads 0 beyond its end.
    Matrix byFeature(n, static_cast<Eigen::Index>(m));
    for (Eigen::Index j = 0; j < n; ++j)
    {
        const auto& v = vectors[static_cast<std::size_t>(j)];
        for (std::size_t k = 0; k < m; ++k)
            byFeature(j, static_cast<Eigen::Index>(k)) = k < v.size() ? sanitize(v[k]) : 0.0f;
    }

    // Row i fills column i above the diagonal (its pairs with every j < i): columns are disjoint,
    // so rows may run on several threads.
    parallelRows(static_cast<std::size_t>(n), 64, [&](std::size_t row) {
        const auto i = static_cast<Eigen::Index>(row);
        float* column = distances.col(i).data();
        std::fill(column, column + i, 0.0f);
        for (std::size_t k = 0; k < m; ++k)
        {
            const float* feature = byFeature.col(static_cast<Eigen::Index>(k)).data();
            const float mine = feature[i];
            for (Eigen::Index j = 0; j < i; ++j)
            {
                const float d = mine - feature[j];
                column[j] += d * d;
            }
        }
        for (Eigen::Index j = 0; j < i; ++j)
            column[j] = std::sqrt(column[j]);
    });
    for (Eigen::Index i = 0; i < n; ++i)
    {
        for (Eigen::Index j = 0; j < i; ++j)
            distances(i, j) = distances(j, i);
        distances(i, i) = 0.0f;
    }
}

void CBasicScalerEngine::normalizeDistances(Matrix& normalized, const Matrix& distances)
{
    normalized = distances;
}

void CBasicScalerEngine::decomposeFull(Matrix& vectors, Vector& values, const Matrix& normalized)
{
    const Eigen::Index n = normalized.rows();
    if (n == 0)
    {
        vectors.resize(0, 0);
        values.resize(0);
        return;
    }
    Eigen::SelfAdjointEigenSolver<Matrix> solver(normalized, Eigen::ComputeEigenvectors);
    if (solver.info() != Eigen::Success || !solver.eigenvalues().allFinite() || !solver.eigenvectors().allFinite())
    {
        vectors.setZero(n, n);
        values.setZero(n);
        return;
    }
    vectors = solver.eigenvectors();
    values = solver.eigenvalues();
    orientColumns(vectors);
}

void CBasicScalerEngine::orientColumns(Matrix& vectors)
{
    for (Eigen::Index c = 0; c < vectors.cols(); ++c)
    {
        Eigen::Index at = 0;
        vectors.col(c).cwiseAbs().maxCoeff(&at);
        if (vectors(at, c) < 0.0f)
            vectors.col(c) = -vectors.col(c);
    }
}

void CBasicScalerEngine::decomposeDistances(Matrix& vectors, Vector& values, const Matrix& normalized)
{
    decomposeFull(vectors, values, normalized);
}

void CBasicScalerEngine::extractResult(std::vector<MapPoint>&, const Matrix&, const Vector&) {}

void CBasicScalerEngine::postNormalize(std::vector<MapPoint>& points)
{
    auto stretch = [&](float MapPoint::*axis) {
        float lowest = std::numeric_limits<float>::infinity();
        float highest = -std::numeric_limits<float>::infinity();
        for (const MapPoint& p : points)
        {
            const float v = p.*axis;
            if (std::isfinite(v))
            {
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        }
        // The factor is computed once, as (x - lowest) x 1023 / extent; an axis without extent
        // (or whose extent overflows) has nothing to stretch and is centred instead.
        const float factor = kMapExtent / (highest - lowest);
        const bool flat = !(highest > lowest) || !std::isfinite(highest - lowest) || !std::isfinite(factor);
        for (MapPoint& p : points)
        {
            float& v = p.*axis;
            if (flat || !std::isfinite(v))
                v = kMapCentre;
            else
                v = std::clamp((v - lowest) * factor, 0.0f, kMapExtent);
        }
    };
    stretch(&MapPoint::x);
    stretch(&MapPoint::y);
}

void CBasicScalerEngine::scale(std::vector<MapPoint>& points, const Features& vectors)
{
    // Each work object lives only as long as a later step needs it: the distances are gone once
    // normalised, which keeps two n-by-n matrices alive at most, plus the decomposition's own.
    Vector values;
    Matrix eigenvectors;
    {
        Matrix normalized;
        {
            Matrix distances;
            computeDistances(distances, vectors);
            normalizeDistances(normalized, distances);
        }
        decomposeDistances(eigenvectors, values, normalized);
    }
    extractResult(points, eigenvectors, values);
    postNormalize(points);
}
