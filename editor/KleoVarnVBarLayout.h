#pragma once

#include "ParamRegistry.h"

// The toolbar's views in the order they are added to it (later ones lie on top where rectangles
// touch). Rectangles are left, top, right, bottom in toolbar coordinates. Two rows stand for
// groups built elsewhere: the four preset menus (rebuilt whenever the preset tree changes) and
// the two MIDI-assignment controls.

namespace kleo::editor
{
enum class BarView
{
    Kick,        // momentary button; bitmap holds released and pressed images of imageHeight
    OnOff,       // toggle; bitmap holds off and on images of the view's height
    Menu,        // value menu with a text (MIDI channel, polyphony, mode) or an icon menu (export)
    TextEdit,    // a name, renames when editing ends
    Decoration,  // a bitmap, no listener, tag 0
    Separator,   // bitmap 161
    Lamp,        // two images of imageHeight, no listener
    PresetMenus, // the Save-As, bank, sub-bank and preset menus
    LearnControls,
};

struct BarControl
{
    BarView view;
    int left, top, right, bottom;
    long tag;
    int bitmap;
    int pressedBitmap;  // menus only
    long style;
    int imageHeight;
    const char* tooltip;
    const char* text;   // initial text of a text edit
};

inline constexpr int kBarWidth = 1016;
inline constexpr int kBarHeight = 31;
inline constexpr int kBarBackground = 164;
inline constexpr int kSeparatorBitmap = 161;
inline constexpr int kOpenPanelBitmap = 150;
inline constexpr int kClosePanelBitmap = 151;

// Tags.
inline constexpr long kTagSave = 5000;
inline constexpr long kTagBankName = 5001;
inline constexpr long kTagSubBankName = 5002;
inline constexpr long kTagPresetName = 5003;
inline constexpr long kTagPrevious = 5006;
inline constexpr long kTagNext = 5007;
inline constexpr long kTagPage = 5008;
inline constexpr long kTagSaveAs = 5009;
inline constexpr long kTagSaveSubBank = 5010;
inline constexpr long kTagSavePreset = 5011;
inline constexpr long kTagMidiLamp = 5012;
inline constexpr long kTagImport = 5013;
inline constexpr long kTagExport = 5014;
inline constexpr long kTagBankMenu = kParamBankSelector;
inline constexpr long kTagSubBankMenu = kParamSubBankSelector;
inline constexpr long kTagPresetMenu = kParamPresetSelector;
inline constexpr long kTagMode = kParamModeZone;
inline constexpr long kTagPolyphony = kParamNbrVoies;
inline constexpr long kTagMidiChannel = kParamCanalMidi;
inline constexpr long kTagChorus = kParamOnChorus;
inline constexpr long kTagDelay = kParamOnDelai;
inline constexpr long kTagMatrix = kParamTrappeModul;
inline constexpr long kTagFormant = kParamOnFormantFilter;
inline constexpr long kTagMotion = kParamOnMotionRecorder;
inline constexpr long kTagRecord = kParamRecordButton;
inline constexpr long kTagSoundMap = kParamSoundMapButton;

// The preset menus' rectangles, bitmaps and styles.
struct BarMenu
{
    int left, top, right, bottom;
    long tag;
    int bitmap, pressedBitmap;
    long style;
};
inline constexpr long kMenuNoText = 2048;
inline constexpr long kMenuChecks = 3073;  // no text, a check mark on every marked entry
inline constexpr BarMenu kSaveAsMenu = {32, 0, 63, 24, kTagSaveAs, 130, 131, kMenuNoText};
inline constexpr BarMenu kBankMenu = {74, 3, 81, 20, kTagBankMenu, 165, 165, kMenuChecks};
inline constexpr BarMenu kSubBankMenu = {172, 3, 179, 20, kTagSubBankMenu, 165, 165, kMenuChecks};
inline constexpr BarMenu kSaveSubBankMenu = {172, 3, 179, 20, kTagSaveSubBank, 165, 165, kMenuNoText};
inline constexpr BarMenu kPresetMenu = {270, 3, 277, 20, kTagPresetMenu, 165, 165, kMenuChecks};
inline constexpr BarMenu kSavePresetMenu = {270, 3, 277, 20, kTagSavePreset, 165, 165, kMenuChecks};

// The MIDI-assignment controls.
inline constexpr int kLearnMenuRect[4] = {961, 0, 973, 24};
inline constexpr int kLearnButtonRect[4] = {927, 0, 961, 24};

inline constexpr BarControl kBarControls[] = {
    {BarView::Kick, 1, 0, 32, 24, kTagSave, 129, 0, 0, 24, "Save", nullptr},
    {BarView::Decoration, 70, 0, 167, 24, 0, 162, 0, 0, 0, nullptr, nullptr},
    {BarView::TextEdit, 81, 0, 163, 24, kTagBankName, 0, 0, 0, 0, "Bank", "Bank"},
    {BarView::Decoration, 168, 0, 265, 24, 0, 162, 0, 0, 0, nullptr, nullptr},
    {BarView::TextEdit, 179, 0, 261, 24, kTagSubBankName, 0, 0, 0, 0, "Sub-Bank", "SubBank"},
    {BarView::Decoration, 362, 0, 385, 24, 0, 169, 0, 0, 0, nullptr, nullptr},
    {BarView::Decoration, 266, 0, 362, 24, 0, 163, 0, 0, 0, nullptr, nullptr},
    {BarView::TextEdit, 277, 0, 359, 24, kTagPresetName, 0, 0, 0, 0, "Preset", "Preset"},
    {BarView::PresetMenus, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {BarView::Kick, 366, 3, 381, 12, kTagPrevious, 147, 0, 0, 9, "Preceding preset", nullptr},
    {BarView::Kick, 366, 12, 381, 20, kTagNext, 146, 0, 0, 8, "Next preset", nullptr},
    {BarView::Lamp, 515, 0, 525, 24, kTagMidiLamp, 148, 0, 0, 24, nullptr, nullptr},
    {BarView::OnOff, 850, 0, 887, 24, kTagDelay, 144, 0, 0, 0, "Delay", nullptr},
    {BarView::OnOff, 887, 0, 924, 24, kTagChorus, 145, 0, 0, 0, "Chorus", nullptr},
    {BarView::OnOff, 814, 0, 851, 24, kTagMatrix, 149, 0, 0, 0, "Matrix", nullptr},
    {BarView::OnOff, 777, 0, 814, 24, kTagFormant, 155, 0, 0, 0, "Formant filter", nullptr},
    {BarView::OnOff, 715, 0, 752, 24, kTagMotion, 153, 0, 0, 0, "Enable Motion recorder", nullptr},
    {BarView::OnOff, 751, 0, 771, 24, kTagRecord, 154, 0, 0, 0, "Start/Stop Motion record", nullptr},
    {BarView::OnOff, 672, 0, 709, 24, kTagSoundMap, 152, 0, 0, 0, "Open Sound Map", nullptr},
    {BarView::Kick, 976, 0, 1013, 24, kTagPage, kOpenPanelBitmap, 0, 0, 24, "Open/Close Panel", nullptr},
    {BarView::Kick, 421, 0, 452, 24, kTagImport, 139, 0, 0, 24, "Import presets", nullptr},
    {BarView::Menu, 390, 0, 421, 24, kTagExport, 140, 141, kMenuNoText, 0, "Export presets", nullptr},
    {BarView::Decoration, 460, 0, 481, 24, 0, 166, 0, 0, 0, nullptr, nullptr},
    {BarView::Menu, 481, 0, 512, 24, kTagMidiChannel, 158, 158, 0, 0, "MIDI channel", nullptr},
    {BarView::Decoration, 531, 0, 554, 24, 0, 168, 0, 0, 0, nullptr, nullptr},
    {BarView::Menu, 554, 0, 585, 24, kTagPolyphony, 160, 160, 0, 0, "Polyphony", nullptr},
    {BarView::Decoration, 588, 0, 619, 24, 0, 167, 0, 0, 0, nullptr, nullptr},
    {BarView::Menu, 619, 0, 665, 24, kTagMode, 159, 159, 0, 0, "Mode", nullptr},
    {BarView::LearnControls, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {BarView::Separator, 65, 0, 69, 24, 0, kSeparatorBitmap, 0, 0, 0, nullptr, nullptr},
    {BarView::Separator, 386, 0, 390, 24, 0, kSeparatorBitmap, 0, 0, 0, nullptr, nullptr},
    {BarView::Separator, 453, 0, 457, 24, 0, kSeparatorBitmap, 0, 0, 0, nullptr, nullptr},
    {BarView::Separator, 526, 0, 530, 24, 0, kSeparatorBitmap, 0, 0, 0, nullptr, nullptr},
    {BarView::Separator, 667, 0, 671, 24, 0, kSeparatorBitmap, 0, 0, 0, nullptr, nullptr},
    {BarView::Separator, 711, 0, 715, 24, 0, kSeparatorBitmap, 0, 0, 0, nullptr, nullptr},
    {BarView::Separator, 772, 0, 776, 24, 0, kSeparatorBitmap, 0, 0, 0, nullptr, nullptr},
    {BarView::Separator, 924, 0, 928, 24, 0, kSeparatorBitmap, 0, 0, 0, nullptr, nullptr},
    {BarView::Separator, 972, 0, 976, 24, 0, kSeparatorBitmap, 0, 0, 0, nullptr, nullptr},
};
}  // namespace kleo::editor
