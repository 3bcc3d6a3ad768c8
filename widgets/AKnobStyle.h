#pragma once

class CBitmap;

// The look and the behaviour settings of one kind of knob, shared by every knob of that look: a
// strip of frames (each width × height, frame i at source y = i × height), an optional underlay of
// the same layout drawn at half strength, and the drag, click and spring settings. The product
// builds one per look and changes the public fields after construction. Owns nothing: bitmaps
// belong to the bitmap cache.
class AKnobStyle
{
public:
    // Gives the strip the transparent colour magenta when `transparent`, and the underlay always;
    // the bitmaps are shared through the cache, so this holds for every user of them.
    AKnobStyle(CBitmap* strip, int width, int height, int frameCount, bool transparent, CBitmap* underlay = nullptr);
    virtual ~AKnobStyle() = default;

    // Angles in radians clockwise from straight down; 30° and 330° worked out with π as 3.14,
    // which the knobs' feel was tuned with.
    static constexpr float kStartAngle = 3.14f / 6.0f;
    static constexpr float kEndAngle = 11.0f * 3.14f / 6.0f;

    CBitmap* strip = nullptr;
    CBitmap* underlay = nullptr;
    int width = 0;
    int height = 0;
    int frameCount = 0;
    bool transparent = false;
    // Few discrete positions: a circular drag may jump between the two ends.
    bool stepped = false;
    float startAngle = kStartAngle;
    float endAngle = kEndAngle;
    int centerX = 0;
    int centerY = 0;
    // False forces linear dragging.
    bool circularAllowed = true;
    // Frames shown in reverse order.
    bool reversed = false;
    // A click without drag advances one frame, wrapping to 0.
    bool clickStep = false;
    // What a double click sets.
    float defaultValue = 0.5f;
    // Milliseconds within which a second press is a double click; 0: no double clicks.
    int doubleClickTime = 0;
    // After release the value returns to 0.5.
    bool springBack = false;
};
