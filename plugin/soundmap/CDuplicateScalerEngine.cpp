/*
 * Scans the pairwise distance matrix above its diagonal, linking near-identical vectors forward.
 */
#include "CDuplicateScalerEngine.h"

void CDuplicateScalerEngine::findDuplicates(std::vector<int32_t>& result, const Features& vectors)
{
    Matrix distances;
    computeDistances(distances, vectors);
    const auto n = static_cast<Eigen::Index>(vectors.size());
    for (Eigen::Index i = 0; i < n; ++i)
    {
        int32_t found = -1;
        // Starting past i keeps a vector from matching itself; mutual duplicates 0, 1, 2 give 1,
        // 2, -1.
        for (Eigen::Index j = i + 1; j < n; ++j)
            if (distances(i, j) < kDuplicateDistance)
            {
                found = static_cast<int32_t>(j);
                break;
            }
        result.push_back(found);
    }
}
