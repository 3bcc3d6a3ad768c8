#pragma once

#include <array>

// The colour of each instrument type, red, green and blue from 0 to 1: the background glow of the
// map and (with alpha 0.7) its markers.
struct InstColor
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

constexpr int kInstTypeCount = 12;

// Byte values (0..255) to a colour.
constexpr InstColor normaliseColour(int red, int green, int blue)
{
    return {static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f, static_cast<float>(blue) / 255.0f};
}

// Types 0..11: other, pad, bass, lead, effects, FM, brass, percussive, sequence, strings, guitar,
// keyboard. Constant, so usable from any static initialiser.
inline constexpr std::array<InstColor, kInstTypeCount> kInstColors = {
    normaliseColour(50, 50, 50),   normaliseColour(9, 88, 9),     normaliseColour(23, 23, 106),
    normaliseColour(122, 21, 21),  normaliseColour(25, 126, 126), normaliseColour(46, 122, 84),
    normaliseColour(45, 84, 122),  normaliseColour(144, 144, 46), normaliseColour(156, 95, 34),
    normaliseColour(120, 160, 80), normaliseColour(72, 66, 132),  normaliseColour(143, 54, 121),
};
