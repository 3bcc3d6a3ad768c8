#pragma once

#include "MapPoint.h"

#include <Eigen/Core>

#include <vector>

// Places feature vectors (one per preset) on the 2-D map. `scale` runs a fixed pipeline of
// virtual steps (distances, normalisation, eigen-decomposition, extraction, stretching to
// 0..1023); subclasses replace single steps. The base extracts nothing, so its own result is
// empty. Engines keep no state between calls: every work matrix is local to one `scale` and freed
// on every way out, exceptions included.
//
// Whatever the input, no point leaves the engine with a coordinate that is not finite: feature
// values that are not finite count as 0 and magnitudes are bounded (kFeatureBound), an axis
// without extent (identical or collinear presets, one preset, a failed decomposition) is centred
// at 511.5, and an empty input gives no point.
class CBasicScalerEngine
{
public:
    using Matrix = Eigen::MatrixXf;
    using Vector = Eigen::VectorXf;
    using Features = std::vector<std::vector<float>>;

    // Far beyond any setting a preset can hold (values 0..1 times weights of at most a few
    // hundred), and small enough that squared distances summed over every pair of thousands of
    // presets stay finite in floats.
    static constexpr float kFeatureBound = 1.0e6f;
    static constexpr float kMapExtent = 1023.0f;
    static constexpr float kMapCentre = 511.5f;

    CBasicScalerEngine() = default;
    virtual ~CBasicScalerEngine() = default;
    CBasicScalerEngine(const CBasicScalerEngine&) = delete;
    CBasicScalerEngine& operator=(const CBasicScalerEngine&) = delete;

    // Euclidean distances between every pair (the first vector's length is used for all),
    // computed in floats and mirrored; the diagonal is 0.
    virtual void computeDistances(Matrix& distances, const Features& vectors);
    // The base copies the distances.
    virtual void normalizeDistances(Matrix& normalized, const Matrix& distances);
    // Eigenvalues in increasing order, column k of `vectors` the unit eigenvector of value k.
    // The base decomposes fully; a subclass may give only the largest pairs (the last columns).
    virtual void decomposeDistances(Matrix& vectors, Vector& values, const Matrix& normalized);
    // The base adds no point.
    virtual void extractResult(std::vector<MapPoint>& points, const Matrix& vectors, const Vector& values);
    // Stretches each axis independently to 0..1023.
    virtual void postNormalize(std::vector<MapPoint>& points);
    // Appends one point per vector, in input order, behind what `points` already holds (which
    // the stretching then covers too).
    virtual void scale(std::vector<MapPoint>& points, const Features& vectors);

    // A feature value as the distances take it: 0 when not finite, else bounded.
    static float sanitize(float value);
    // The full decomposition (Eigen's self-adjoint solver). A failed solve leaves all zeros,
    // which the stretching turns into the centre.
    static void decomposeFull(Matrix& vectors, Vector& values, const Matrix& normalized);
    // Each eigenvector's sign made so that its largest component is positive, so that the map's
    // orientation does not depend on the solver.
    static void orientColumns(Matrix& vectors);
};
