#pragma once

// The keyboard strip under both pages: pitch-bend range, the two wheels, the glide, release and
// legato switches with their pedal switches, pitch-bend on, the on-screen keyboard and the zone
// that opens the about box. Coordinates are in the strip, which the main panel places at
// (0, 300), 1016 x 288 (the editor shows its first 274 rows).

#include "PanelLayout.h"

#include <array>

namespace kleo::editor
{
inline constexpr int kKeyboardPanelY = 300;
inline constexpr int kKeyboardPanelWidth = 1016;
inline constexpr int kKeyboardPanelHeight = 288;

inline constexpr std::array<PanelControl, 11> kKeyboardPanelControls = {{
    {1, ControlKind::Knob, 71, 117, -1, 30, 193, 0, 0, LabelSide::Below, nullptr, 0, -20},
    // the wheels' labels share the corner under them with the bend range's
    {2, ControlKind::Knob, 72, 12, -1, 65, 149, 0, 0, LabelSide::Below, nullptr, 30, -12},
    {3, ControlKind::Knob, 73, 13, -1, 100, 149, 0, 0, LabelSide::Below, nullptr, 46, -6},
    {4, ControlKind::Switch, 42, 100, -1, 78, 80, 0, 0, LabelSide::Above},
    {5, ControlKind::Switch, 43, 101, -1, 78, 103, 0, 0, LabelSide::Above},
    {6, ControlKind::Switch, 44, 144, -1, 77, 126, 0, 0, LabelSide::Above},
    {7, ControlKind::Switch, 45, 102, -1, 0, 75, 0, 0, LabelSide::Above},
    {8, ControlKind::Switch, 46, 103, -1, 0, 101},
    {9, ControlKind::Switch, 41, 118, -1, 33, 146, 0, 0, LabelSide::Above, "Bend On"},
    {10, ControlKind::Keyboard, -1, -1, -1, 133, 76, 860, 190, LabelSide::None},
    {11, ControlKind::HitZone, -1, -1, -1, 79, 5, 126, 54, LabelSide::Inside, "about"},
}};

inline constexpr PanelLayout kKeyboardPanelLayout = {"keyboard", kKeyboardPanelControls, 0,
                                                     kKeyboardPanelY, kKeyboardPanelWidth,
                                                     kKeyboardPanelHeight};
}  // namespace kleo::editor
