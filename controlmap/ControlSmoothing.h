#pragma once

// One-pole glide of a mapped parameter towards its controller target: fast while far away,
// slow on the last stretch.
class ControlSmoothing
{
public:
    static constexpr float kSmoothingCoeffThreshold = 0.05f;

    // 1 - e^(-1000 / rate) and 1 - e^(-1000 / (8 * rate)) for a rate of 44,100 steps per second.
    // They are fixed: the glide is counted in mapping steps, not in samples, so a host sample
    // rate change does not recompute them.
    static const float sSmoothingCoeffFast;
    static const float sSmoothingCoeffSlow;

    static float process(float target, float current);
};
