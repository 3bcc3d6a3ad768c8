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

// A smoother that moves `share` of the way once per 44-sample block was made at 44.1 kHz; at
// another rate its blocks come faster or slower. The share per block at `sampleRate` that takes
// the same time: exactly `share` at 44.1 kHz.
inline float BlockShareAtRate(float share, float sampleRate)
{
    constexpr double kDesignRate = 44100.0;
    if (sampleRate == static_cast<float>(kDesignRate) || !(sampleRate > 0.0f))
        return share;
    return static_cast<float>(1.0 - std::pow(1.0 - static_cast<double>(share), kDesignRate / sampleRate));
}

// An angle turned once per 44-sample block at 44.1 kHz, per block at `sampleRate`.
inline float BlockAngleAtRate(float angle, float sampleRate)
{
    constexpr double kDesignRate = 44100.0;
    if (sampleRate == static_cast<float>(kDesignRate) || !(sampleRate > 0.0f))
        return angle;
    return static_cast<float>(static_cast<double>(angle) * kDesignRate / sampleRate);
}

// The same in single precision, for the smoothers that have always been computed in float.
inline float OnePoleCoefficientFloat(float timeConstant, float steps = 1.0f)
{
    return 1.0f - std::exp(-steps / timeConstant);
}
} // namespace kleo
