#pragma once

// The open page (the extended panel): the compact repeat of the front panel in its lower half,
// the matrix amounts, LFO, arpeggiator, chorus, delay and vowel filter in its upper half, in
// creation order. Coordinates are top-left corners in the page. The last column of each row is
// its operation id: a control with one tells the page after the user operated it, and the page
// asks for its section (101 vowel filter, 102 motion recorder, 104 chorus, 105 delay); -1 none.
//
// The matrix menus, the motion-recorder section, the vowel pad, the small curve view and the page
// band are built by the page itself (KleoVarnVOpenControlPanel) from the tables below.

#include "PanelLayout.h"

#include <array>

namespace kleo::editor
{
struct OpenPanelControl
{
    PanelControl control;
    int operation;  // -1 none
};

namespace open_layout
{
constexpr OpenPanelControl knob(int n, int style, int param, int x, int y, int op = -1, int second = -1)
{
    return {{n, ControlKind::Knob, style, param, second, x, y}, op};
}
constexpr OpenPanelControl fine(int n, int style, int fineId, int coarseId, int x, int y)
{
    return {{n, ControlKind::DoubleKnob, style, fineId, coarseId, x, y}, -1};
}
constexpr OpenPanelControl toggle(int n, int style, int param, int x, int y, int op = -1)
{
    return {{n, ControlKind::Switch, style, param, -1, x, y}, op};
}
constexpr OpenPanelControl slider(int n, int style, int param, int x, int y)
{
    return {{n, ControlKind::Slider, style, param, -1, x, y}, -1};
}
}  // namespace open_layout

inline constexpr std::array<OpenPanelControl, 77> kOpenPanelControls = {{
    open_layout::knob(1, 0, 2, 76, 260),
    open_layout::knob(2, 1, 1, 49, 314),
    open_layout::knob(3, 2, 15, 111, 314),
    open_layout::knob(4, 3, 123, 194, 233),
    open_layout::knob(5, 4, 124, 196, 287),
    open_layout::knob(6, 5, 125, 198, 339),
    open_layout::fine(7, 6, 16, 129, 254, 282),
    open_layout::fine(8, 7, 17, 130, 256, 336),
    open_layout::knob(9, 8, 126, 318, 232, -1, 21),
    open_layout::knob(10, 9, 127, 320, 287, -1, 22),
    open_layout::knob(11, 10, 128, 321, 339, -1, 23),
    open_layout::knob(12, 11, 18, 380, 231),
    open_layout::knob(13, 12, 19, 381, 286),
    open_layout::knob(14, 13, 20, 382, 338),
    open_layout::knob(15, 14, 25, 506, 258),
    open_layout::knob(16, 15, 24, 506, 312),
    open_layout::knob(17, 16, 26, 651, 231),
    open_layout::knob(18, 19, 27, 715, 231),
    open_layout::knob(19, 22, 28, 778, 231),
    open_layout::knob(20, 17, 29, 650, 284),
    open_layout::knob(21, 20, 30, 713, 284),
    open_layout::knob(22, 23, 31, 777, 284),
    open_layout::knob(23, 18, 32, 649, 345),
    open_layout::knob(24, 21, 33, 711, 345),
    open_layout::knob(25, 24, 34, 774, 345),
    open_layout::knob(26, 25, 0, 841, 231),
    open_layout::knob(27, 26, 3, 835, 345),
    // the matrix amounts of rows 1..8
    open_layout::knob(28, 59, 36, 462, 23),
    open_layout::knob(29, 59, 37, 462, 50),
    open_layout::knob(30, 59, 38, 603, 23),
    open_layout::knob(31, 59, 39, 603, 50),
    open_layout::knob(32, 55, 40, 746, 23),
    open_layout::knob(33, 55, 41, 746, 50),
    open_layout::knob(34, 55, 42, 890, 23),
    open_layout::knob(35, 55, 43, 890, 50),
    // LFO, arpeggiator, chorus, delay, vowel filter
    open_layout::knob(36, 60, 35, 402, 98),
    open_layout::knob(37, 61, 165, 436, 90),
    open_layout::knob(38, 62, 106, 541, 99),
    open_layout::knob(39, 63, 4, 736, 99, 104),
    open_layout::knob(40, 64, 5, 761, 99, 104),
    open_layout::knob(41, 65, 6, 788, 99, 104),
    open_layout::knob(42, 66, 7, 818, 99, 105),
    open_layout::knob(43, 67, 9, 844, 99, 105),
    open_layout::knob(44, 68, 8, 870, 99, 105),
    open_layout::knob(45, 69, 10, 897, 99, 105),
    open_layout::knob(46, 70, 11, 923, 99, 105),
    open_layout::knob(47, 75, 46, 283, 110, 101),
    open_layout::knob(48, 76, 47, 325, 110, 101),
    open_layout::knob(49, 77, 163, 368, 110, 101),
    // switches
    open_layout::toggle(50, 0, 132, 143, 270),
    open_layout::toggle(51, 1, 131, 170, 339),
    open_layout::toggle(52, 49, 152, 169, 297),
    open_layout::toggle(53, 2, 133, 262, 235),
    open_layout::toggle(54, 3, 134, 441, 240),
    open_layout::toggle(55, 4, 138, 441, 268),
    open_layout::toggle(56, 5, 135, 441, 295),
    open_layout::toggle(57, 5, 137, 441, 322),
    open_layout::toggle(58, 5, 136, 441, 347),
    open_layout::toggle(59, 8, 139, 562, 314),
    open_layout::toggle(60, 9, 140, 599, 241),
    open_layout::toggle(61, 10, 141, 598, 267),
    open_layout::toggle(62, 11, 142, 597, 293),
    open_layout::toggle(63, 12, 104, 840, 295),
    open_layout::toggle(64, 13, 146, 898, 240),
    open_layout::toggle(65, 15, 145, 895, 336),
    open_layout::toggle(66, 16, 149, 950, 300),
    open_layout::toggle(67, 35, 151, 490, 81),
    open_layout::toggle(68, 36, 107, 517, 81),
    open_layout::toggle(69, 37, 110, 567, 101),
    open_layout::toggle(70, 38, 108, 592, 91),
    open_layout::toggle(71, 39, 114, 718, 88, 104),
    open_layout::toggle(72, 40, 116, 950, 81, 105),
    open_layout::toggle(73, 58, 164, 353, 125),
    // the clip lamp, bound to no parameter
    {{74, ControlKind::Lamp, 17, -1, -1, 560, 266}, -1},
    // the arpeggiator's sliders
    open_layout::slider(75, 0, 105, 644, 87),
    open_layout::slider(76, 0, 109, 668, 87),
    open_layout::slider(77, 0, 111, 695, 87),
}};

// The modulation matrix, rows 1..8: source and destination menus (54 x 10) and the row's amount
// knob (a row of kOpenPanelControls).
struct MatrixRow
{
    int sourceX, sourceY;
    int destinationX, destinationY;
    int amountControl;  // number in kOpenPanelControls
};
inline constexpr int kMatrixMenuWidth = 54;
inline constexpr int kMatrixMenuHeight = 10;
inline constexpr std::array<MatrixRow, 8> kMatrixRows = {{
    {404, 30, 486, 30, 28},
    {404, 57, 486, 57, 29},
    {546, 30, 629, 30, 30},
    {546, 57, 629, 57, 31},
    {689, 30, 772, 30, 32},
    {689, 57, 772, 57, 33},
    {833, 30, 915, 30, 34},
    {833, 57, 915, 57, 35},
}};

// The motion-recorder section, recorders 1..4.
struct RecorderPlaces
{
    int selectStyle, selectX, selectY;             // select button
    int destinationStyle, destinationX, destinationY;  // destination menu, 54 x 11
};
inline constexpr std::array<RecorderPlaces, 4> kRecorderPlaces = {{
    {14, 46, 17, 9, 69, 22},
    {15, 46, 47, 10, 69, 51},
    {16, 45, 77, 11, 68, 81},
    {17, 45, 108, 12, 67, 112},
}};
inline constexpr int kRecorderMenuWidth = 54;
inline constexpr int kRecorderMenuHeight = 11;
// The edited recorder's own controls, all four recorders' on the same spots.
inline constexpr int kQuantizeX = 149, kQuantizeY = 115, kQuantizeWidth = 43, kQuantizeHeight = 11;
inline constexpr int kLoopX = 194, kLoopY = 113;
inline constexpr int kAmountX = 135, kAmountY = 113;
inline constexpr int kSpeedX = 240, kSpeedY = 113;
inline constexpr int kFirstQuantizeStyle = 5;
inline constexpr int kFirstLoopStyle = 59;
inline constexpr int kFirstRecorderKnobStyle = 78;

inline constexpr int kVowelPadX = 284, kVowelPadY = 15, kVowelPadId = 85;
inline constexpr int kCurveViewX = 131, kCurveViewY = 14, kCurveViewWidth = 136, kCurveViewHeight = 97;
inline constexpr int kCurveWindowX = 164, kCurveWindowY = 146;
// The band that brings back the front page.
inline constexpr int kOpenBandX = 10, kOpenBandY = 164, kOpenBandWidth = 997, kOpenBandHeight = 48;
}  // namespace kleo::editor
