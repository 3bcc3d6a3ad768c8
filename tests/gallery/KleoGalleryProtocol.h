#pragma once

#include "VstAbi.h"

#include <cstdint>

// What the gallery plug-in and its tests agree on. The gallery is a test plug-in whose editor holds
// one widget of each kind of the toolkit, bound to its parameters, so that the widgets are driven
// through a real plug-in as a host drives it: values reach the host as automation between begin
// and end edit, and come back from the plug-in through the GUI facade's fan-out.
namespace kleo::gallery
{
constexpr VstInt32 kUniqueId = kleoFourCC('K', 'G', 'a', 'l');
constexpr const char* kName = "Kleo Widget Gallery";
constexpr const char* kVendor = "Velmont";
// Host-visible parameters; ids up to kMaxId are kept too (internal ids of the widgets).
constexpr VstInt32 kParams = 16;
constexpr int kMaxId = 255;

constexpr int kEditorWidth = 760;
constexpr int kEditorHeight = 420;

// The widgets' parameters.
enum Parameter : int
{
    kKnobLinear = 0,     // double click resets to 0.5 (300 ms)
    kKnobClickStep = 1,  // six positions, a click steps
    kKnobSpring = 2,     // springs back to the centre
    kKnobMain = 3,       // a knob with a second id
    kKnobSecond = 4,     // edited with Shift or the right button
    kChoice = 5,         // a menu choice: items "Chorus off" (0) and "Chorus on" (1)
    // 6 to 10: further buttons and choices.
    kSlider = 11,        // a continuous slider
    kSwitch = 12,        // a three-position switch
    kKick = 13,          // a kick button; the lamp beside it is lit while it is 1
    kTextEditId = 100,   // an integer text field
    kGroupSelection = 101,  // the user id of the button group's selected button
};

// Where the knobs are in the editor (frame coordinates, 40 × 40 each).
constexpr int kKnobSize = 40;
constexpr int kKnobX[4] = {30, 120, 210, 300};
constexpr int kKnobY = 40;
// The buttons (60 x 20: three in a group, then a momentary one) and the choice (110 x 20).
constexpr int kButtonW = 60;
constexpr int kButtonH = 20;
constexpr int kButtonX[4] = {30, 100, 170, 260};
constexpr int kButtonY = 120;
constexpr int kChoiceX = 350;

// Where the sliders, switches and lamps are (frame coordinates).
constexpr int kSliderX = 440;
constexpr int kSwitchesY = 200;
constexpr int kSliderWidth = 20;
constexpr int kSliderHeight = 60;
constexpr int kSwitchX = 500;
constexpr int kKickX = 570;
constexpr int kLampX = 650;
constexpr int kSwitchWidth = 40;
constexpr int kSwitchHeight = 20;
constexpr int kLampSize = 13;
// The learn button (128 × 16) and the buttons opening the key-range window and the popup window;
// where the windows show (the key-range window is 521 × 58).
constexpr int kLearnX = 30;
constexpr int kLearnY = 200;
constexpr int kOpenKeysX = 30;
constexpr int kOpenPopupX = 120;
constexpr int kOpenY = 250;
constexpr int kKeysWindowX = 20;
constexpr int kKeysWindowY = 282;
constexpr int kPopupWindowX = 220;
constexpr int kPopupWindowY = 180;
constexpr int kPopupWindowW = 180;
constexpr int kPopupWindowH = 80;
// The key-range keyboard (513 × 30).
constexpr int kRangeX = 20;
constexpr int kRangeY = 360;

// vendorSpecific(kQuery, what, ptr, opt)
constexpr VstInt32 kQuery = kleoFourCC('K', 'G', 'q', 'y');
enum What : VstIntPtr
{
    kOpenOffscreen = 1,  // opens the editor without a window (it draws, takes the mouse, renders)
    kMouseDown,          // ptr: a GalleryMouse in frame coordinates
    kMouseMove,
    kMouseUp,
    kIdle,               // one editor idle
    kUseTestClock,       // the widgets' clock becomes one the test moves (opt: its start, ms)
    kAdvanceClock,       // opt: milliseconds
    kRenderPNG,          // ptr: a file path; answers 1 when written
    kSetLearning,        // opt != 0: the facade is learning MIDI controls
    kLearnOpenings,      // how many times a widget opened the learn window
    kValueMilli,         // opt: a parameter id; its value in thousandths
    kCallLog,            // ptr: a buffer of kCallLogSize bytes; the host calls since the last
                         // clear in order, as "begin 0;set 0 0.25;end 0;" (then cleared)
    kMenuPick,           // opt: the entry the next menu popped up picks (-1: its list is dismissed);
                         // the pick arrives at the next idle
};
constexpr int kCallLogSize = 8192;

struct GalleryMouse
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t buttons = 0;
};
} // namespace kleo::gallery
