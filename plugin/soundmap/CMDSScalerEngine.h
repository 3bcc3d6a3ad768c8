#pragma once

#include "CBasicScalerEngine.h"

// Classical multidimensional scaling: the squared distances double-centred, the two largest
// eigenpairs as the map's axes (x the largest). Up to kFullDecompositionLimit presets the matrix
// is decomposed fully; beyond, only the two largest pairs are computed from the same matrix by a
// Lanczos solver, which gives the same map at a fraction of the cost (a full decomposition is
// cubic in the number of presets).
class CMDSScalerEngine : public CBasicScalerEngine
{
public:
    static constexpr int kFullDecompositionLimit = 400;

    void normalizeDistances(Matrix& normalized, const Matrix& distances) override;
    void decomposeDistances(Matrix& vectors, Vector& values, const Matrix& normalized) override;
    void extractResult(std::vector<MapPoint>& points, const Matrix& vectors, const Vector& values) override;

    // The `count` largest eigenpairs only: `vectors` gets `count` columns and `values` `count`
    // entries, increasing, so the largest is last as with the full decomposition. Falls back to
    // the full decomposition for small matrices, where the Lanczos solver needs more room than
    // there is; a solve that does not converge leaves all zeros.
    static void decomposeLargest(Matrix& vectors, Vector& values, const Matrix& normalized, int count = 2);
};
