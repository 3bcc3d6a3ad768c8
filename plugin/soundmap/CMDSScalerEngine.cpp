#include "CMDSScalerEngine.h"

#include "ParallelRows.h"

#include <Spectra/SymEigsSolver.h>

#include <algorithm>
#include <cmath>

namespace
{
// Eigenvalues below this fraction of the largest are rounding noise of a float matrix (two
// presets, presets on one line): their axis has no extent.
constexpr float kRelativeNoise = 1.0e-5f;

// The centred matrix (floats, as built) times a vector, summed in doubles: the Lanczos iteration
// then converges to the accuracy the float matrix holds without a double copy of it.
class FloatSymmetricProduct
{
public:
    using Scalar = double;
    explicit FloatSymmetricProduct(const Eigen::MatrixXf& m) : m_(m) {}
    Eigen::Index rows() const { return m_.rows(); }
    Eigen::Index cols() const { return m_.cols(); }
    // The matrix is symmetric, so row i is column i: each output is one contiguous dot product,
    // and rows may run on several threads.
    void perform_op(const double* in, double* out) const
    {
        const Eigen::Index n = m_.rows();
        kleo::soundmap::parallelRows(static_cast<std::size_t>(n), 256, [&](std::size_t row) {
            const float* column = m_.col(static_cast<Eigen::Index>(row)).data();
            double sum = 0.0;
            for (Eigen::Index j = 0; j < n; ++j)
                sum += static_cast<double>(column[j]) * in[j];
            out[row] = sum;
        });
    }

private:
    const Eigen::MatrixXf& m_;
};
}  // namespace

void CMDSScalerEngine::normalizeDistances(Matrix& normalized, const Matrix& distances)
{
    const Eigen::Index n = distances.rows();
    normalized.resize(n, n);
    if (n == 0)
        return;
    const float count = static_cast<float>(n);

    // S = D squared, in place.
    for (Eigen::Index j = 0; j < n; ++j)
        for (Eigen::Index i = 0; i < n; ++i)
        {
            const float d = distances(i, j);
            normalized(i, j) = d * d;
        }
    // Row sums in column order: S is exactly symmetric (the distances are mirrored), so column i
    // summed top to bottom is row i summed left to right, term for term.
    Vector rowSums(n);
    float total = 0.0f;
    for (Eigen::Index i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        const float* column = normalized.col(i).data();
        for (Eigen::Index j = 0; j < n; ++j)
            sum += column[j];
        rowSums(i) = sum;
    }
    for (Eigen::Index i = 0; i < n; ++i)
        total += rowSums(i);
    const float meanTotal = total / (count * count);

    for (Eigen::Index j = 0; j < n; ++j)
    {
        const float rj = rowSums(j) / count;
        for (Eigen::Index i = 0; i < n; ++i)
        {
            const float s = normalized(i, j);
            normalized(i, j) = -0.5f * (s - rowSums(i) / count - rj + meanTotal);
        }
    }
}

void CMDSScalerEngine::decomposeLargest(Matrix& vectors, Vector& values, const Matrix& normalized, int count)
{
    const Eigen::Index n = normalized.rows();
    const Eigen::Index wanted = std::min<Eigen::Index>(count, n);
    // The Lanczos solver needs a few more dimensions than pairs wanted.
    if (n < wanted + 3)
    {
        Matrix all;
        Vector allValues;
        decomposeFull(all, allValues, normalized);
        vectors = all.rightCols(wanted);
        values = allValues.tail(wanted);
        return;
    }

    FloatSymmetricProduct product(normalized);
    const Eigen::Index basis = std::min<Eigen::Index>(n, std::max<Eigen::Index>(2 * wanted + 1, 20));
    Spectra::SymEigsSolver<FloatSymmetricProduct> solver(product, wanted, basis);
    solver.init();  // a fixed start vector: the same library gives the same map
    solver.compute(Spectra::SortRule::LargestAlge, 1000, 1e-7, Spectra::SortRule::SmallestAlge);
    if (solver.info() != Spectra::CompInfo::Successful)
    {
        vectors.setZero(n, wanted);
        values.setZero(wanted);
        return;
    }
    // Increasing order, as the full decomposition gives them.
    values = solver.eigenvalues().cast<float>();
    vectors = solver.eigenvectors().cast<float>();
    if (!values.allFinite() || !vectors.allFinite())
    {
        vectors.setZero(n, wanted);
        values.setZero(wanted);
        return;
    }
    orientColumns(vectors);
}

void CMDSScalerEngine::decomposeDistances(Matrix& vectors, Vector& values, const Matrix& normalized)
{
    if (normalized.rows() <= kFullDecompositionLimit)
        decomposeFull(vectors, values, normalized);
    else
        decomposeLargest(vectors, values, normalized, 2);
}

void CMDSScalerEngine::extractResult(std::vector<MapPoint>& points, const Matrix& vectors, const Vector& values)
{
    const Eigen::Index n = std::min<Eigen::Index>(vectors.cols(), values.size());
    if (vectors.rows() == 0)
        return;
    const float largest = n >= 1 ? values(n - 1) : 0.0f;
    // A negative eigenvalue (rounding on presets in a line) or one lost in the rounding of the
    // largest has no extent; NaN compares false and counts as 0 too.
    auto spread = [&](Eigen::Index k) {
        if (k < 0)
            return 0.0f;
        const float v = values(k);
        if (!(v > 0.0f) || !(v > kRelativeNoise * largest))
            return 0.0f;
        return std::sqrt(v);
    };
    const float s1 = spread(n - 1);
    const float s2 = spread(n - 2);
    points.reserve(points.size() + static_cast<std::size_t>(vectors.rows()));
    for (Eigen::Index i = 0; i < vectors.rows(); ++i)
    {
        MapPoint p;
        p.x = n >= 1 ? s1 * vectors(i, n - 1) : 0.0f;
        p.y = n >= 2 ? s2 * vectors(i, n - 2) : 0.0f;
        points.push_back(p);
    }
}
