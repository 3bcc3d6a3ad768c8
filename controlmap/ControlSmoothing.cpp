#include "ControlSmoothing.h"

#include <cmath>

// Computed in double precision from the single-precision time constants, stored as float.
const float ControlSmoothing::sSmoothingCoeffFast =
    static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(44.1f)));
const float ControlSmoothing::sSmoothingCoeffSlow =
    static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(352.8f)));

float ControlSmoothing::process(float target, float current)
{
    const float d = target - current;
    // Strictly greater: a distance of exactly the threshold already takes the slow coefficient.
    const float coeff = std::fabs(d) > kSmoothingCoeffThreshold ? sSmoothingCoeffFast : sSmoothingCoeffSlow;
    return current + d * coeff;
}
