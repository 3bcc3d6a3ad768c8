#pragma once

#include <cmath>

namespace kleo
{
// The coefficient k of a one-pole smoother, y += (x - y) * k, whose time constant is
// `timeConstant` steps when each update covers `steps` of them (1 for a per-sample smoother, the
// block length for one updated once a block): k = 1 - exp(-steps / timeConstant).
//
// The time constant is given in the unit of a step, samples almost everywhere (milliseconds
// times samples per millisecond). Callers write that product as they always have: its rounding
// (a float product widened, or a double one) is part of the coefficient, and with it the sound.
inline double OnePoleCoefficient(double timeConstant, double steps = 1.0)
{
    return 1.0 - std::exp(-steps / timeConstant);
}

// The same in single precision, for the smoothers that have always been computed in float.
inline float OnePoleCoefficientFloat(float timeConstant, float steps = 1.0f)
{
    return 1.0f - std::exp(-steps / timeConstant);
}
} // namespace kleo
