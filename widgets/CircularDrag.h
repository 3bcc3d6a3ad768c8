#pragma once

#include "LinearDrag.h"

#include <cmath>

// The circular drag of the knob: the value turns with the pointer around the knob's centre by the
// angle the pointer travels, the whole range over the knob's arc, and stays within 0..1. The press
// itself never changes the value: taken from the pointer's angle, a press a pixel off the centre
// or in the gap at the bottom read the gap's angle and set one end of the range, which a host
// recording the gesture (Touch, Latch) kept as a dip before the first move brought the value back.
// Near the centre a pixel turns tens of degrees, so there the pointer turns nothing; once it
// leaves that spot it turns the value from where it stands.
//
// Positions are relative to the centre, y growing downwards; angles grow clockwise from straight
// down, as the knob's start and end angles do.
class CircularDrag
{
public:
    // Pointers closer to the centre than this (pixels) give no angle.
    static constexpr float kStillRadius = 4.0f;

    // arc: the angle from value 0 to value 1 (the knob's end angle less its start angle).
    void begin(float value, float dx, float dy, float arc)
    {
        current = limitToUnit(value, 0.0f);
        span = arc;
        hasAngle = angleAt(dx, dy, angle);
    }

    float valueAt(float dx, float dy)
    {
        float now = 0.0f;
        if (!angleAt(dx, dy, now))
        {
            // Through the centre the angle flips by half a turn: the next angle is taken afresh.
            hasAngle = false;
            return current;
        }
        if (!hasAngle)
        {
            angle = now;
            hasAngle = true;
            return current;
        }
        double turned = static_cast<double>(now) - static_cast<double>(angle);
        // The short way round: across straight down (0 and a whole turn) too.
        if (turned > kHalfTurn)
            turned -= 2.0 * kHalfTurn;
        else if (turned < -kHalfTurn)
            turned += 2.0 * kHalfTurn;
        angle = now;
        if (span > 0.0f)
            current = limitToUnit(static_cast<double>(current) + turned / static_cast<double>(span), current);
        return current;
    }

    // The clockwise angle from straight down of a position relative to the centre, in 0 .. 2π;
    // false within kStillRadius of the centre.
    static bool angleAt(float dx, float dy, float& angle)
    {
        if (!(dx * dx + dy * dy >= kStillRadius * kStillRadius))
            return false;
        // atan2 of (-dx, dy): 0 straight down, growing towards the left (clockwise on screen).
        double a = std::atan2(-static_cast<double>(dx), static_cast<double>(dy));
        if (a < 0.0)
            a += 2.0 * kHalfTurn;
        angle = static_cast<float>(a);
        return true;
    }

private:
    static constexpr double kHalfTurn = 3.14159265358979323846;

    float current = 0.0f;
    float span = 0.0f;
    float angle = 0.0f;
    bool hasAngle = false;
};
