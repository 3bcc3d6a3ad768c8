#pragma once

#include <cmath>

// Every value a knob or a slider writes lies in 0..1; a value that is not a number keeps
// `fallback`.
inline float limitToUnit(double value, float fallback)
{
    if (std::isnan(value))
        return fallback;
    return static_cast<float>(value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value));
}

// The linear drag of the knob and of the slider: the value follows the pointer's travel since
// the press, the whole range over `pixels` of it (the control's normal or fine sensitivity), and
// stays within 0..1. Positions are taken along the direction that raises the value: x for a
// horizontal slider, -y for everything upright.
class LinearDrag
{
public:
    // Shift (8) or the right button (16) held at the press: the fine drag (a knob with a second
    // parameter edits that one instead).
    static constexpr int kShiftOrRight = 8 | 16;
    static bool isFine(int buttons) { return (buttons & kShiftOrRight) != 0; }

    void begin(float value, int position)
    {
        startValue = value;
        anchor = position;
    }
    float valueAt(int position, double pixels) const
    {
        return limitToUnit(static_cast<double>(startValue) + static_cast<double>(position - anchor) / pixels,
                           startValue);
    }

private:
    float startValue = 0.0f;
    int anchor = 0;
};
