/*
 * Describes the front page as constant data: one table places its controls and ties them to
 * parameter ids, a second names the sections by their horizontal span, and a layout record joins
 * the control table with the page size. No code runs here, so moving a control or binding it to
 * another parameter means changing its row. The section table is not part of the layout record, so
 * code that needs the headings has to take it separately.
 */
#pragma once

// The front page (the closed page of the editor): controllers, oscillator bank, mixer, filter
// and envelopes, output, then the clip lamp among the mixer's switches and the page button over
// the top band. Coordinates are the top-left corners in the page, which the main panel places
// at (0, 0), 1016 x 295.

#include "PanelLayout.h"
#include "ParamRegistry.h"

#include <array>

namespace kleo::editor
{
// Equal to the editor's window width, so the page leaves no side margin; the last section ends at
// 974 and the remaining pixels belong to the cheek.
inline constexpr int kPageWidth = 1016;
// The window is 605 high and its toolbar takes 31, which leaves 574 for the widgets; this page
// uses 295 of them. The lowest control corner is at y 202, so 93 pixels remain below it for the
// control's own height and its label.
inline constexpr int kPageHeight = 295;

// The size must follow the rows: one row too many does not compile, one too few leaves a zeroed
// entry at the end. Rows are numbered 1 to 46 in order. An id of -1 means no parameter, as for the
// lamp and the page button; rows 11 to 15 carry two ids. Only the page button gives a size: from
// (10, 7), 997 x 44 reaches x 1007 and y 51, above the first control corner at y 68, so it covers
// none of them. Every other row's x lies inside its section's span.
inline constexpr std::array<PanelControl, 46> kFrontPanelControls = {{
    // controllers
    {1, ControlKind::Knob, 27, kParamPortamento, -1, 57, 161},
    {2, ControlKind::Knob, 28, kParamTune, -1, 88, 101, 0, 0, LabelSide::Above},
    {3, ControlKind::Knob, 29, kParamMixeModulation, -1, 118, 161},
    {4, ControlKind::Switch, 18, kParamModulOsc, -1, 152, 114, 0, 0, LabelSide::Above},
    {5, ControlKind::Switch, 19, kParamKeybOsc3, -1, 173, 190},
    {6, ControlKind::Switch, 47, kParamKeybOsc2, -1, 173, 140, 0, 0, LabelSide::Left},
    // oscillator bank
    {7, ControlKind::Knob, 30, kParamRangeOsc1, -1, 200, 68, 0, 0, LabelSide::Above},
    {8, ControlKind::Knob, 31, kParamRangeOsc2, -1, 200, 128, 0, 0, LabelSide::Above},
    {9, ControlKind::Knob, 32, kParamRangeOsc3, -1, 200, 188, 0, 0, LabelSide::Above},
    {10, ControlKind::Switch, 20, kParamSynchroOsc1, -1, 270, 74, 0, 0, LabelSide::Above},
    {11, ControlKind::DoubleKnob, 33, kParamFineOsc2, kParamAccordOsc2, 260, 126, 0, 0, LabelSide::Above},
    {12, ControlKind::DoubleKnob, 34, kParamFineOsc3, kParamAccordOsc3, 260, 187, 0, 0, LabelSide::Above},
    {13, ControlKind::Knob, 35, kParamWaveOsc1, kParamWidthOsc1, 321, 68, 0, 0, LabelSide::Above},
    {14, ControlKind::Knob, 36, kParamWaveOsc2, kParamWidthOsc2, 321, 128, 0, 0, LabelSide::Above},
    {15, ControlKind::Knob, 37, kParamWaveOsc3, kParamWidthOsc3, 321, 188, 0, 0, LabelSide::Above},
    // mixer
    {16, ControlKind::Knob, 38, kParamLevelOsc1, -1, 385, 72, 0, 0, LabelSide::Above},
    {17, ControlKind::Knob, 39, kParamLevelOsc2, -1, 385, 132, 0, 0, LabelSide::Above},
    {18, ControlKind::Knob, 40, kParamLevelOsc3, -1, 385, 191, 0, 0, LabelSide::Above},
    {19, ControlKind::Switch, 21, kParamOnOsc1, -1, 443, 83, 0, 0, LabelSide::Above},
    {20, ControlKind::Switch, 22, kParamOnExt, -1, 443, 113, 0, 0, LabelSide::Above},
    {21, ControlKind::Switch, 23, kParamOnOsc2, -1, 443, 143, 0, 0, LabelSide::Above},
    {22, ControlKind::Switch, 24, kParamOnNoise, -1, 443, 172, 0, 0, LabelSide::Above},
    {23, ControlKind::Switch, 25, kParamOnOsc3, -1, 443, 202, 0, 0, LabelSide::Above},
    {24, ControlKind::Knob, 41, kParamLevelExt, -1, 507, 102, 0, 0, LabelSide::Above},
    {25, ControlKind::Knob, 42, kParamLevelNoise, -1, 507, 162, 0, 0, LabelSide::Above},
    {26, ControlKind::Switch, 26, kParamOnRose, -1, 561, 165},
    {27, ControlKind::Switch, 27, kParamModulFiltre, -1, 595, 82, 0, 0, LabelSide::Above},
    {28, ControlKind::Switch, 28, kParamKeybFollow1On, -1, 595, 111, 0, 0, LabelSide::Above},
    {29, ControlKind::Switch, 29, kParamKeybFollow2On, -1, 595, 139, 0, 0, LabelSide::Above},
    {30, ControlKind::Lamp, 34, -1, -1, 556, 107, 0, 0, LabelSide::Above, "Clip"},
    // filter and envelopes
    {31, ControlKind::Knob, 43, kParamCutOff, -1, 647, 72},
    {32, ControlKind::Knob, 44, kParamTempsAttaqueVcf, -1, 647, 130},
    {33, ControlKind::Knob, 45, kParamTempsAttaqueVca, -1, 647, 198},
    {34, ControlKind::Knob, 46, kParamEmphasis, -1, 709, 72},
    {35, ControlKind::Knob, 47, kParamTempsDecayVcf, -1, 709, 130},
    {36, ControlKind::Knob, 48, kParamTempsDecayVca, -1, 709, 198},
    {37, ControlKind::Knob, 49, kParamAmount, -1, 771, 72},
    {38, ControlKind::Knob, 50, kParamLevelSustainVcf, -1, 771, 130},
    {39, ControlKind::Knob, 51, kParamLevelSustainVca, -1, 771, 198},
    // output
    {40, ControlKind::Knob, 52, kParamVolume, -1, 831, 72, 0, 0, LabelSide::Above},
    {41, ControlKind::Switch, 30, kParamOnA440, -1, 834, 142, 0, 0, LabelSide::Below, "A-440"},
    {42, ControlKind::Knob, 53, kParamDetuneVoies, -1, 833, 198},
    {43, ControlKind::Switch, 31, kParamUnissonOn, -1, 884, 82, 0, 0, LabelSide::Above},
    {44, ControlKind::Switch, 32, kParamPolyOn, -1, 891, 199},
    {45, ControlKind::Switch, 33, kParamSoftDist, -1, 942, 149, 0, 0, LabelSide::Above},
    // the invisible page button over the top band opens the open page
    {46, ControlKind::PageButton, -1, -1, -1, 10, 7, 997, 44, LabelSide::Inside,
     "click this band to open the extended panel"},
}};

// The five sections of the page, left to right, between the side cheeks.
inline constexpr std::array<PanelSection, 5> kFrontSections = {{
    {"CONTROLLERS", 46, 196},
    {"OSCILLATOR BANK", 197, 377},
    {"MIXER", 378, 642},
    {"FILTER AND ENVELOPES", 643, 819},
    {"OUTPUT", 820, 974},
}};

// The page's origin is given as 0, 0, so control coordinates need no offset. A new row in the
// table reaches the layout without a change here.
inline constexpr PanelLayout kFrontPanelLayout = {"front", kFrontPanelControls, 0, 0, kPageWidth,
                                                  kPageHeight};
}  // namespace kleo::editor
