#pragma once

// A panel's controls as data: one row per control, in creation order. The panels build
// themselves by walking their table, the artwork generator labels the page backgrounds from the
// same rows, and the tests walk them to check every binding and every label.

#include "KleoVarnVStyleTables.h"

#include <span>

namespace kleo::editor
{
enum class ControlKind : unsigned char
{
    Knob,        // AKnob on knob style `style`; `second` is its modifier parameter (-1 none)
    DoubleKnob,  // ADoubleKnob on knob style `style`: `param` fine, `second` coarse
    Switch,      // ASwitch on switch style `style`
    Lamp,        // ALamp on switch style `style`, bound to no parameter
    Keyboard,    // the on-screen keyboard, `width` x `height`
    HitZone,     // an invisible click zone, `width` x `height`
    PageButton,  // the invisible page button over the panel's top band, `width` x `height`
    Slider,      // ASlider on slider style `style`
    Menu,        // AChoice on choice style `style`, `width` x `height`
    Button,      // AButton on button style `style`, `width` x `height`
    View,        // a drawn view of the panel's own (pad, curve view), `width` x `height`
};

// Where the label of a control goes first; the label layout falls back to the other sides when
// the preferred one has no room.
enum class LabelSide : unsigned char
{
    Below,
    Above,
    Right,
    Left,
    Inside,  // zones: the text is drawn inside the zone itself
    None,    // no label (the keyboard speaks for itself)
};

struct PanelControl
{
    int number;  // 1-based creation order
    ControlKind kind;
    int style;   // knob or switch style index; -1 for zones and the keyboard
    int param;   // bound parameter; -1 none
    int second;  // second parameter (modifier or coarse); -1 none
    int x;
    int y;
    int width = 0;   // 0: from the style
    int height = 0;  // 0: from the style
    LabelSide label = LabelSide::Below;
    const char* text = nullptr;  // label text where the plug-in has no display name for param
    int labelWidth = 0;          // widest the label may be (it wraps); 0 no limit
    int labelShift = 0;          // where along its side the label is tried first
    int labelAway = 0;           // lines (or widths) out from its side, leaving the place next to
                                 // the control to a neighbour's label
};

struct ControlRect
{
    int x, y, width, height;

    constexpr int right() const { return x + width; }
    constexpr int bottom() const { return y + height; }
    constexpr bool intersects(const ControlRect& o) const
    {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
};

// The control's rectangle in panel coordinates, its size from its style where it has one.
constexpr ControlRect controlRect(const PanelControl& c)
{
    int w = c.width;
    int h = c.height;
    if (w == 0 || h == 0)
    {
        switch (c.kind)
        {
        case ControlKind::Knob:
        case ControlKind::DoubleKnob:
            w = kKnobStyles[static_cast<std::size_t>(c.style)].width;
            h = kKnobStyles[static_cast<std::size_t>(c.style)].height;
            break;
        case ControlKind::Switch:
        case ControlKind::Lamp:
            w = kSwitchStyles[static_cast<std::size_t>(c.style)].width;
            h = kSwitchStyles[static_cast<std::size_t>(c.style)].height;
            break;
        case ControlKind::Slider:
            w = kSliderStyles[static_cast<std::size_t>(c.style)].width;
            h = kSliderStyles[static_cast<std::size_t>(c.style)].height;
            break;
        default:
            break;
        }
    }
    return {c.x, c.y, w, h};
}

// The bitmap whose frames the control shows; 0 for zones and the keyboard.
constexpr int controlBitmap(const PanelControl& c)
{
    switch (c.kind)
    {
    case ControlKind::Knob:
    case ControlKind::DoubleKnob: return kKnobStyles[static_cast<std::size_t>(c.style)].bitmap;
    case ControlKind::Switch:
    case ControlKind::Lamp: return kSwitchStyles[static_cast<std::size_t>(c.style)].bitmap;
    default: return 0;
    }
}

// A titled section of a panel, drawn on the page background over columns left..right. A page
// whose sections stack (the open page) gives their rows too, and its labels stay inside the
// section of their control.
struct PanelSection
{
    const char* title;
    int left;
    int right;
    int top = 0;
    int bottom = 0;  // 0: the sections run the page's height
};

// A panel's table with the place of the panel in the main panel and its size.
struct PanelLayout
{
    const char* name;
    std::span<const PanelControl> controls;
    int originX;  // in the main panel
    int originY;
    int width;
    int height;
};
}  // namespace kleo::editor
