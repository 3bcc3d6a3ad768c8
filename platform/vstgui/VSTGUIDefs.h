#pragma once

// Shared definitions of our VSTGUI layer: the coordinate type, the drawing and text enums, the
// mouse button bits and the answers of the mouse calls.
//
// Everything here is drawn with JUCE 7 into images; nothing of it is a native view except the
// frame's one JUCE component. All classes of this layer live on the GUI library's message thread
// (the host's GUI thread while an editor is open); debug builds check that where it matters.

// Pixels; rectangles are half-open (right and bottom are one past the last pixel).
using CCoord = long;

enum CDrawMode
{
    kCopyMode = 0,
    kOrMode,
    // Shapes invert the pixels they cover with the colour (exclusive or of the colour bits), so
    // drawing the same shape twice restores what was there. Bitmaps and text ignore the mode.
    kXorMode,
    // Shapes are drawn with smoothed edges; every other mode draws whole pixels.
    kAntialias
};

enum CLineStyle
{
    kLineSolid = 0,
    kLineOnOffDash
};

enum CDrawStyle
{
    kDrawStroked = 0,
    kDrawFilled,
    kDrawFilledAndStroked
};

enum CHoriTxtAlign
{
    kLeftText = 0,
    kCenterText,
    kRightText
};

// Font style bits.
enum
{
    kNormalFace = 0,
    kBoldFace = 1 << 0,
    kItalicFace = 1 << 1,
    kUnderlineFace = 1 << 2
};

// Mouse buttons and modifiers as one set of bits. On Linux the Ctrl key gives kControl and the
// Alt key kAlt; kApple is never set.
enum
{
    kLButton = 1 << 1,   // 2
    kMButton = 1 << 2,   // 4
    kRButton = 1 << 3,   // 8
    kShift = 1 << 4,     // 16
    kControl = 1 << 5,   // 32
    kAlt = 1 << 6,       // 64
    kApple = 1 << 7      // 128
};

enum CMouseEventResult
{
    kMouseEventNotImplemented = 0,
    kMouseEventHandled,
    kMouseEventNotHandled,
    // The press was taken; the view wants no moves and no release for it.
    kMouseDownEventHandledButDontNeedMovedOrUpEvents
};

// View attribute identifiers (four characters).
using CViewAttributeID = long;
constexpr CViewAttributeID kCViewTooltipAttribute = ('c' << 24) | ('v' << 16) | ('t' << 8) | 't';
