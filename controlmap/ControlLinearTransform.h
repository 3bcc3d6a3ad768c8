#pragma once

// Maps a control position 0..1 onto a mapping's range. Nothing clamps: min above max inverts
// the control, and positions outside 0..1 pass through.
class ControlLinearTransform
{
public:
    static float process(float v, float min, float max);
};
