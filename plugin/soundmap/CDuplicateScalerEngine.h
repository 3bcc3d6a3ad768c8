#pragma once

#include "CBasicScalerEngine.h"

#include <cstdint>
#include <vector>

// Finds near-identical presets: for each vector, the first later one closer than kDuplicateDistance.
class CDuplicateScalerEngine : public CBasicScalerEngine
{
public:
    static constexpr float kDuplicateDistance = 0.01f;

    // Appends, for each vector in order, the index of its first near-identical later vector, or -1.
    void findDuplicates(std::vector<int32_t>& result, const Features& vectors);
};
