#pragma once

// The product's control looks as data: every knob, switch, slider and button style of the
// editor, by index, with the bitmap it takes its frames from and its geometry. The GUI facade
// builds its shared styles by walking these tables; the artwork generator and its tests read
// them to check that every bitmap a style names exists with the frames the style expects.
//
// Sizes are one frame (knobs, switches) or one row (buttons); frames are stacked vertically in
// the bitmap. Indices are the ones the panels ask for.

#include <array>

namespace kleo::editor
{
struct KnobStyleSpec
{
    int bitmap;
    int width;
    int height;
    int frames;
    bool wraps = false;         // circular drags may cross between the two ends (stepped looks)
    bool linearOnly = false;    // never dragged circularly, whatever the host's knob mode
    int doubleClickMs = 0;      // 0: double clicks do nothing
    float defaultValue = 0.5f;  // what a double click sets
    bool transparent = false;   // magenta in the strip is transparent
};

struct SwitchStyleSpec
{
    int bitmap;
    int width;
    int height;  // of one frame
    int positions;
    bool reversed = false;        // the first position shows the last frame
    int clickMode = 0;            // 1: the click's vertical place picks the position
    bool transparentCopy = false; // built on the bitmap's transparent copy
};

struct SliderStyleSpec
{
    int background;  // 0: none
    int cursor;
    int width;
    int height;
    int cursorX1, cursorY1, cursorX2, cursorY2;
    int travel;
    int steps;
    int shadow;  // 0: none
};

struct ButtonStyleSpec
{
    int bitmap;
    int width;   // -1: the bitmap's width
    int height;  // -1: half the bitmap's height
    int disabledBitmap;  // 0: none
};

namespace detail
{
constexpr KnobStyleSpec plain(int bitmap, int w, int h, int frames = 64)
{
    return {bitmap, w, h, frames};
}
constexpr KnobStyleSpec wrapping(int bitmap, int w, int h, int frames)
{
    return {bitmap, w, h, frames, true};
}
constexpr KnobStyleSpec resettable(int bitmap, int w, int h, float def = 0.5f)
{
    return {bitmap, w, h, 64, false, false, 500, def};
}
constexpr KnobStyleSpec linearOnly(int bitmap, int w, int h)
{
    return {bitmap, w, h, 64, false, true};
}
}  // namespace detail

// Knob styles 0..81. 0..26 the open page, 27..53 the front page, 71..73 the keyboard strip,
// 78..81 the motion recorders; 54, 56..58, 74 are built but no panel uses them.
inline constexpr std::array<KnobStyleSpec, 82> kKnobStyles = {{
    detail::resettable(2001, 44, 39),
    detail::plain(2002, 44, 39),
    detail::plain(2004, 44, 39),
    detail::wrapping(2006, 44, 42, 6),
    detail::wrapping(2007, 45, 40, 6),
    detail::wrapping(2008, 45, 40, 7),
    detail::resettable(2010, 51, 45),
    detail::resettable(2011, 51, 45),
    detail::wrapping(2012, 46, 42, 6),
    detail::wrapping(2013, 45, 40, 6),
    detail::wrapping(2014, 45, 42, 6),
    detail::resettable(2015, 46, 42, 0.6f),
    detail::resettable(2016, 46, 42, 0.6f),
    detail::resettable(2017, 46, 42, 0.6f),
    detail::resettable(2023, 46, 42, 0.6f),
    detail::resettable(2024, 46, 42, 0.6f),
    detail::plain(2029, 46, 42),
    detail::plain(2030, 45, 41),
    detail::plain(2031, 45, 41),
    detail::plain(2032, 46, 42),
    detail::plain(2033, 45, 41),
    detail::plain(2034, 45, 41),
    detail::plain(2035, 46, 42),
    detail::plain(2036, 45, 41),
    detail::plain(2037, 45, 41),
    detail::resettable(2038, 46, 42, 0.6f),
    detail::plain(2040, 45, 42),
    // 27: the front page
    detail::plain(3001, 42, 41),
    detail::resettable(3002, 42, 41),
    detail::plain(3003, 42, 41),
    detail::plain(3006, 48, 48, 6),
    detail::plain(3007, 48, 48, 6),
    detail::plain(3008, 48, 48, 7),
    detail::resettable(3010, 48, 46),
    detail::resettable(3011, 48, 46),
    detail::plain(3012, 48, 48, 6),
    detail::plain(3013, 48, 48, 6),
    detail::plain(3014, 48, 48, 6),
    detail::resettable(3015, 39, 41, 0.6f),
    detail::resettable(3016, 42, 41, 0.6f),
    detail::resettable(3017, 42, 41, 0.6f),
    detail::resettable(3023, 42, 41, 0.6f),
    detail::resettable(3024, 42, 41, 0.6f),
    detail::plain(3030, 42, 41),
    detail::plain(3031, 42, 41),
    detail::plain(3032, 42, 41),
    detail::plain(3033, 42, 41),
    detail::plain(3034, 42, 41),
    detail::plain(3035, 42, 41),
    detail::plain(3036, 42, 41),
    detail::plain(3037, 42, 41),
    detail::plain(3038, 42, 41),
    detail::resettable(3039, 42, 41, 0.6f),
    detail::plain(3041, 42, 41),
    // 54: small knobs of the open page
    detail::plain(3052, 24, 23),
    detail::plain(3053, 24, 23),
    detail::plain(3054, 27, 25),
    detail::plain(3055, 28, 24),
    detail::plain(3056, 27, 25),
    detail::plain(3057, 24, 23),
    detail::plain(3058, 24, 24),
    detail::plain(3059, 49, 43, 7),
    detail::plain(3062, 24, 22),
    detail::plain(3069, 24, 22),
    detail::plain(3070, 24, 22),
    detail::plain(3070, 24, 22),
    detail::plain(3072, 24, 22),
    detail::plain(3073, 24, 22),
    detail::plain(3073, 24, 22),
    detail::plain(3073, 24, 22),
    detail::plain(3073, 24, 22),
    // 71: the keyboard strip
    detail::plain(3046, 34, 32),
    detail::linearOnly(3050, 28, 88),
    detail::linearOnly(3051, 28, 88),
    {300, 26, 26, 64, false, false, 0, 0.5f, true},
    detail::plain(3052, 24, 23),
    detail::plain(3052, 24, 23),
    detail::plain(3052, 24, 23),
    // 78: motion recorders 1..4
    detail::plain(5001, 17, 15),
    detail::plain(5101, 17, 15),
    detail::plain(5201, 17, 15),
    detail::plain(5301, 17, 15),
}};

namespace detail
{
constexpr SwitchStyleSpec toggle(int bitmap, int w, int h, int positions = 2)
{
    return {bitmap, w, h, positions};
}
}  // namespace detail

// Switch styles 0..70; every one is drawn with its magenta transparent. 17 and 34 are the clip
// lamps, 51..57 the vowel pad (background, A, E, I, O, U, listener).
inline constexpr std::array<SwitchStyleSpec, 71> kSwitchStyles = {{
    detail::toggle(2003, 38, 18),
    detail::toggle(2005, 21, 33),
    detail::toggle(2009, 44, 34),
    detail::toggle(2018, 39, 21),
    detail::toggle(2019, 39, 21, 3),
    detail::toggle(2020, 39, 21),
    detail::toggle(2021, 39, 21),
    detail::toggle(2022, 39, 21),
    detail::toggle(2025, 21, 34),
    detail::toggle(2026, 38, 20),
    detail::toggle(2027, 38, 20),
    detail::toggle(2028, 39, 20),
    detail::toggle(2039, 38, 21),
    detail::toggle(2041, 38, 22),
    detail::toggle(2042, 27, 39),
    detail::toggle(2043, 27, 56),
    {2044, 25, 72, 2, true},
    detail::toggle(2122, 26, 24),
    // 18: the front page
    detail::toggle(3004, 37, 20),
    detail::toggle(3005, 20, 39),
    detail::toggle(3009, 40, 34),
    detail::toggle(3018, 38, 20),
    detail::toggle(3019, 38, 20, 3),
    detail::toggle(3020, 38, 20),
    detail::toggle(3021, 38, 20),
    detail::toggle(3022, 38, 20),
    detail::toggle(3026, 20, 39),
    detail::toggle(3027, 38, 20),
    detail::toggle(3028, 38, 20),
    detail::toggle(3029, 38, 20),
    detail::toggle(3040, 38, 21),
    detail::toggle(3042, 38, 21),
    detail::toggle(3043, 25, 49),
    {3044, 25, 81, 2, true},
    detail::toggle(3025, 28, 29),
    // 35: the open page's LFO, arpeggiator, chorus and delay
    detail::toggle(3060, 23, 56),
    detail::toggle(3060, 23, 56),
    detail::toggle(3063, 23, 29),
    detail::toggle(3064, 28, 39, 3),
    {3068, 14, 41, 3, false, 1},
    detail::toggle(3077, 23, 56),
    // 41: the keyboard strip
    detail::toggle(3045, 27, 35),
    detail::toggle(3047, 37, 19),
    detail::toggle(3048, 37, 19),
    detail::toggle(3049, 37, 19, 3),
    detail::toggle(3078, 66, 26),
    detail::toggle(3079, 66, 29),
    detail::toggle(3123, 20, 39),
    detail::toggle(3009, 40, 34),
    detail::toggle(2123, 21, 33),
    detail::toggle(2009, 44, 34),
    // 51: the vowel pad
    detail::toggle(9000, 106, 93),
    {8000, 16, 16, 2, false, 0, true},
    {8001, 16, 16, 2, false, 0, true},
    {8002, 16, 16, 2, false, 0, true},
    {8003, 16, 16, 2, false, 0, true},
    {8004, 16, 16, 2, false, 0, true},
    {8005, 20, 20, 2, false, 0, true},
    detail::toggle(3088, 12, 12),
    // 59: per motion recorder k = 0..3, loop switches, then two looks no panel uses
    detail::toggle(5002, 18, 15),
    detail::toggle(5102, 18, 15),
    detail::toggle(5202, 18, 15),
    detail::toggle(5302, 18, 15),
    detail::toggle(5004, 15, 11),
    detail::toggle(5104, 15, 11),
    detail::toggle(5204, 15, 11),
    detail::toggle(5304, 15, 11),
    detail::toggle(5003, 13, 13),
    detail::toggle(5103, 13, 13),
    detail::toggle(5203, 13, 13),
    detail::toggle(5303, 13, 13),
}};

// The one slider look: the arpeggiator's five-position sliders.
inline constexpr std::array<SliderStyleSpec, 1> kSliderStyles = {{
    {0, 200, 20, 47, 16, 8, 4, 1, 37, 5, 0},
}};

// Button styles 0..17, in list order.
inline constexpr std::array<ButtonStyleSpec, 18> kButtonStyles = {{
    {4500, -1, -1, 0},
    {4501, 20, 20, 0},
    {4502, 20, 20, 0},
    {4503, 20, 20, 0},
    {4504, 20, 20, 0},
    {4505, 19, 19, 0},
    {4506, 19, 19, 0},
    {4507, 19, 19, 0},
    {4508, 19, 19, 0},
    {4509, 19, 19, 0},
    {4510, 19, 19, 0},
    {4511, 19, 19, 0},
    {4513, 20, 20, 4514},
    {4515, 20, 20, 4516},
    {3085, 19, 19, 0},
    {3085, 19, 19, 0},
    {3085, 19, 19, 0},
    {3085, 19, 19, 0},
}};
}  // namespace kleo::editor
