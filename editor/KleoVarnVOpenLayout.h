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
#include "ParamRegistry.h"

#include <array>

namespace kleo::editor
{
struct OpenPanelControl
{
    PanelControl control;
    int operation;  // -1 none

    // The same row with the words its label says on the page (short: the section's title
    // says what they belong to) and where the label goes first.
    constexpr OpenPanelControl named(const char* text, LabelSide side = LabelSide::Below, int width = 0,
                                     int away = 0) const
    {
        OpenPanelControl r = *this;
        r.control.text = text;
        r.control.label = side;
        r.control.labelWidth = width;
        r.control.labelAway = away;
        return r;
    }
    // The same row, its label (the plug-in's name for its parameter) above it.
    constexpr OpenPanelControl above() const
    {
        OpenPanelControl r = *this;
        r.control.label = LabelSide::Above;
        return r;
    }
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
    // The lower half's rows stand close: its names go above its controls, where they have room.
    open_layout::knob(1, 0, kParamTune, 76, 260).above(),
    open_layout::knob(2, 1, kParamPortamento, 49, 314).above(),
    open_layout::knob(3, 2, kParamMixeModulation, 111, 314).above(),
    open_layout::knob(4, 3, kParamRangeOsc1, 194, 233).above(),
    open_layout::knob(5, 4, kParamRangeOsc2, 196, 287).above(),
    open_layout::knob(6, 5, kParamRangeOsc3, 198, 339).above(),
    open_layout::fine(7, 6, kParamFineOsc2, kParamAccordOsc2, 254, 282).above(),
    open_layout::fine(8, 7, kParamFineOsc3, kParamAccordOsc3, 256, 336).above(),
    open_layout::knob(9, 8, kParamWaveOsc1, 318, 232, -1, kParamWidthOsc1).above(),
    open_layout::knob(10, 9, kParamWaveOsc2, 320, 287, -1, kParamWidthOsc2).above(),
    open_layout::knob(11, 10, kParamWaveOsc3, 321, 339, -1, kParamWidthOsc3).above(),
    open_layout::knob(12, 11, kParamLevelOsc1, 380, 231).above(),
    open_layout::knob(13, 12, kParamLevelOsc2, 381, 286).above(),
    open_layout::knob(14, 13, kParamLevelOsc3, 382, 338).above(),
    open_layout::knob(15, 14, kParamLevelExt, 506, 258).above(),
    open_layout::knob(16, 15, kParamLevelNoise, 506, 312).above(),
    open_layout::knob(17, 16, kParamCutOff, 651, 231).above(),
    open_layout::knob(18, 19, kParamEmphasis, 715, 231).above(),
    open_layout::knob(19, 22, kParamAmount, 778, 231).above(),
    open_layout::knob(20, 17, kParamTempsAttaqueVcf, 650, 284).above(),
    open_layout::knob(21, 20, kParamTempsDecayVcf, 713, 284).above(),
    open_layout::knob(22, 23, kParamLevelSustainVcf, 777, 284).above(),
    open_layout::knob(23, 18, kParamTempsAttaqueVca, 649, 345).above(),
    open_layout::knob(24, 21, kParamTempsDecayVca, 711, 345).above(),
    open_layout::knob(25, 24, kParamLevelSustainVca, 774, 345).above(),
    open_layout::knob(26, 25, kParamVolume, 841, 231).above(),
    open_layout::knob(27, 26, kParamDetuneVoies, 835, 345).above(),
    // the matrix amounts of rows 1..8, named above in the upper row and below in the lower
    open_layout::knob(28, 59, kParamModulation01Amount, 462, 23).named("Amount", LabelSide::Above, 34),
    open_layout::knob(29, 59, kParamModulation02Amount, 462, 50).named("Amount", LabelSide::Below, 34),
    open_layout::knob(30, 59, kParamModulation03Amount, 603, 23).named("Amount", LabelSide::Above, 34),
    open_layout::knob(31, 59, kParamModulation04Amount, 603, 50).named("Amount", LabelSide::Below, 34),
    open_layout::knob(32, 55, kParamModulation05Amount, 746, 23).named("Amount", LabelSide::Above, 34),
    open_layout::knob(33, 55, kParamModulation06Amount, 746, 50).named("Amount", LabelSide::Below, 34),
    open_layout::knob(34, 55, kParamModulation07Amount, 890, 23).named("Amount", LabelSide::Above, 34),
    open_layout::knob(35, 55, kParamModulation08Amount, 890, 50).named("Amount", LabelSide::Below, 34),
    // LFO, arpeggiator, chorus, delay, vowel filter
    open_layout::knob(36, 60, kParamLfoRate, 402, 98).named("Rate"),
    open_layout::knob(37, 61, kParamLfoWaveExt, 436, 90).named("Wave"),
    open_layout::knob(38, 62, kParamArpSpeed, 541, 99).named("Speed"),
    open_layout::knob(39, 63, kParamSpeedChorus, 736, 99, 104).named("Speed"),
    open_layout::knob(40, 64, kParamDepthChorus, 761, 99, 104).named("Depth", LabelSide::Above),
    open_layout::knob(41, 65, kParamDryWetChorus, 788, 99, 104).named("Dry/Wet"),
    open_layout::knob(42, 66, kParamSpeedDelaiLeft, 818, 99, 105).named("Time L"),
    open_layout::knob(43, 67, kParamSpeedDelaiRight, 844, 99, 105).named("Time R", LabelSide::Above),
    open_layout::knob(44, 68, kParamDepthDelaiLeft, 870, 99, 105).named("Feedback L"),
    open_layout::knob(45, 69, kParamDepthDelaiRight, 897, 99, 105).named("Feedback R", LabelSide::Above),
    open_layout::knob(46, 70, kParamDryWetDelai, 923, 99, 105).named("Wet"),
    open_layout::knob(47, 75, kParamFormantDryWet, 283, 110, 101).named("Dry/Wet"),
    open_layout::knob(48, 76, kParamFormantQ, 325, 110, 101).named("Resonance"),
    open_layout::knob(49, 77, kParamFormantLfoRate, 368, 110, 101).named("LFO Rate"),
    // switches
    open_layout::toggle(50, 0, kParamModulOsc, 143, 270).above(),
    open_layout::toggle(51, 1, kParamKeybOsc3, 170, 339).above(),
    open_layout::toggle(52, 49, kParamKeybOsc2, 169, 297).above(),
    open_layout::toggle(53, 2, kParamSynchroOsc1, 262, 235).above(),
    open_layout::toggle(54, 3, kParamOnOsc1, 441, 240).above(),
    open_layout::toggle(55, 4, kParamOnExt, 441, 268).above(),
    open_layout::toggle(56, 5, kParamOnOsc2, 441, 295).above(),
    open_layout::toggle(57, 5, kParamOnNoise, 441, 322).above(),
    open_layout::toggle(58, 5, kParamOnOsc3, 441, 347).above(),
    open_layout::toggle(59, 8, kParamOnRose, 562, 314).above(),
    open_layout::toggle(60, 9, kParamModulFiltre, 599, 241).above(),
    open_layout::toggle(61, 10, kParamKeybFollow1On, 598, 267).above(),
    open_layout::toggle(62, 11, kParamKeybFollow2On, 597, 293).above(),
    open_layout::toggle(63, 12, kParamOnA440, 840, 295).named("A-440", LabelSide::Above),  // the plug-in has no name for it
    open_layout::toggle(64, 13, kParamUnissonOn, 898, 240).above(),
    open_layout::toggle(65, 15, kParamPolyOn, 895, 336).above(),
    open_layout::toggle(66, 16, kParamSoftDist, 950, 300).above(),
    open_layout::toggle(67, 35, kParamLfoSync, 490, 81).named("Sync"),
    open_layout::toggle(68, 36, kParamArpSync, 517, 81).named("Sync"),
    open_layout::toggle(69, 37, kParamArpPlay, 567, 101).named("Play"),
    open_layout::toggle(70, 38, kParamArpHold, 592, 91).named("Hold"),
    open_layout::toggle(71, 39, kParamTypeChorus, 718, 88, 104).named("Type"),
    open_layout::toggle(72, 40, kParamSyncDelai, 950, 81, 105).named("Sync"),
    open_layout::toggle(73, 58, kParamFormantLfoOn, 353, 125).named("On", LabelSide::Above),
    // the clip lamp, bound to no parameter
    {{74, ControlKind::Lamp, 17, -1, -1, 560, 266, 0, 0, LabelSide::Above, "Clip"}, -1},
    // the arpeggiator's sliders
    open_layout::slider(75, 0, kParamArpMode, 644, 87).named("Mode"),
    // the middle slider's name a line lower, between its neighbours' names
    open_layout::slider(76, 0, kParamArpOctave, 668, 87).named("Octave", LabelSide::Below, 0, 1),
    open_layout::slider(77, 0, kParamArpRepeat, 695, 87).named("Repeat"),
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

// The open page is as wide as the front page and reaches 109 rows over the keyboard strip,
// all but its lower left corner: there, left of kStripCornerRight and from kStripCornerTop
// down, the page is cut away, and the strip's glide, release and legato switches with their
// names show whole and take the mouse, as on the front page. The page's ledge runs along the
// cut, on the page's side (kStripCornerLedge rows and columns).
inline constexpr int kOpenPageWidth = 1016;
inline constexpr int kOpenPageHeight = 409;
inline constexpr int kStripCornerRight = 129;
inline constexpr int kStripCornerTop = 364;
inline constexpr int kStripCornerLedge = 3;

// Everything the open page shows, as its background is labelled: the rows of kOpenPanelControls,
// then the parts the page builds itself (numbered on from 78): the vowel pad, the matrix menus
// row by row (source, destination), the band, the small curve view, the four recorder select
// buttons and destination menus, and the edited recorder's quantize menu, loop switch, amount
// and speed knobs (the four recorders' lie on the same spots).
inline constexpr int kFirstPagePart = 78;
inline constexpr auto kOpenPageControls = [] {
    constexpr std::size_t parts = 1 + 2 * kMatrixRows.size() + 2 + 2 * kRecorderPlaces.size() + 4;
    std::array<PanelControl, kOpenPanelControls.size() + parts> all{};
    std::size_t n = 0;
    for (const auto& row : kOpenPanelControls)
        all[n++] = row.control;
    auto add = [&](ControlKind kind, int style, int param, int x, int y, int w, int h, LabelSide side,
                   const char* text, int labelWidth = 0) {
        all[n] = {static_cast<int>(n) + 1, kind, style, param, -1, x, y, w, h, side, text, labelWidth};
        ++n;
    };
    add(ControlKind::View, -1, kVowelPadId, kVowelPadX, kVowelPadY, 106, 93, LabelSide::None, nullptr);
    // A no-break space (UTF-8) keeps each row's number on its word's line.
    constexpr const char* kSources[] = {"Source\u00a01", "Source\u00a02", "Source\u00a03", "Source\u00a04",
                                        "Source\u00a05", "Source\u00a06", "Source\u00a07", "Source\u00a08"};
    constexpr const char* kDestinations[] = {"Destination\u00a01", "Destination\u00a02", "Destination\u00a03",
                                             "Destination\u00a04", "Destination\u00a05", "Destination\u00a06",
                                             "Destination\u00a07", "Destination\u00a08"};
    for (std::size_t r = 0; r < kMatrixRows.size(); ++r)
    {
        const auto& m = kMatrixRows[r];
        const int id = kParamMatrixFirst + 2 * static_cast<int>(r);
        // The upper row of each pair is named above, the lower below: the two rows of knobs
        // leave no room between them.
        const LabelSide side = r % 2 == 0 ? LabelSide::Above : LabelSide::Below;
        add(ControlKind::Menu, 0, id + 1, m.sourceX, m.sourceY, kMatrixMenuWidth, kMatrixMenuHeight, side,
            kSources[r], kMatrixMenuWidth);
        add(ControlKind::Menu, 1, id, m.destinationX, m.destinationY, kMatrixMenuWidth, kMatrixMenuHeight, side,
            kDestinations[r], kMatrixMenuWidth);
    }
    add(ControlKind::PageButton, -1, -1, kOpenBandX, kOpenBandY, kOpenBandWidth, kOpenBandHeight, LabelSide::Inside,
        "click this band to close the extended panel");
    add(ControlKind::View, -1, -1, kCurveViewX, kCurveViewY, kCurveViewWidth, kCurveViewHeight, LabelSide::None,
        nullptr);
    constexpr const char* kRecorders[] = {"Rec 1", "Rec 2", "Rec 3", "Rec 4"};
    for (std::size_t k = 0; k < kRecorderPlaces.size(); ++k)
    {
        const auto& r = kRecorderPlaces[k];
        add(ControlKind::Button, r.selectStyle, -1, r.selectX, r.selectY, 19, 19, LabelSide::Below, kRecorders[k]);
        add(ControlKind::Menu, r.destinationStyle, recorderParamId(static_cast<int>(k), kParamRecorderDest),
            r.destinationX, r.destinationY, kRecorderMenuWidth, kRecorderMenuHeight, LabelSide::Below, "Destination");
    }
    // The quantize menu overlaps the amount knob: their four names share one line in small type.
    add(ControlKind::Menu, kFirstQuantizeStyle, recorderParamId(0, kParamRecorderQuant), kQuantizeX, kQuantizeY,
        kQuantizeWidth, kQuantizeHeight, LabelSide::Below, "Quantize", 40);
    add(ControlKind::Switch, kFirstLoopStyle, recorderParamId(0, kParamRecorderLoop), kLoopX, kLoopY, 0, 0,
        LabelSide::Below, "Loop", 24);
    add(ControlKind::Knob, kFirstRecorderKnobStyle, recorderParamId(0, kParamRecorderAmount), kAmountX, kAmountY, 0,
        0, LabelSide::Below, "Amount", 32);
    add(ControlKind::Knob, kFirstRecorderKnobStyle, recorderParamId(0, kParamRecorderSpeed), kSpeedX, kSpeedY, 0, 0,
        LabelSide::Below, "Speed");
    return all;
}();

// The sections of the open page: the recorders, the vowel filter and the matrix above the LFO,
// arpeggiator, chorus and delay in the upper half, the front panel's sections in the lower half,
// whose titles sit just under the band (the drawn band ends at row 198).
inline constexpr std::array<PanelSection, 12> kOpenSections = {{
    {"MOTION RECORDERS", 40, 277, 0, 163},
    {"VOWEL FILTER", 278, 398, 0, 163},
    {"MODULATION MATRIX", 399, 977, 0, 86},
    {"LFO", 399, 514, 86, 163},
    {"ARPEGGIATOR", 515, 716, 86, 163},
    {"CHORUS", 717, 815, 86, 163},
    {"DELAY", 816, 977, 86, 163},
    {"CONTROLLERS", 40, 192, 199, kOpenPageHeight},
    {"OSCILLATOR BANK", 193, 433, 199, kOpenPageHeight},
    {"MIXER", 434, 642, 199, kOpenPageHeight},
    {"FILTER AND ENVELOPES", 643, 829, 199, kOpenPageHeight},
    {"OUTPUT", 830, 977, 199, kOpenPageHeight},
}};

inline constexpr PanelLayout kOpenPanelLayout = {"open", kOpenPageControls, 0, 0, kOpenPageWidth, kOpenPageHeight};
}  // namespace kleo::editor
