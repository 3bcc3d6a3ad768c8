#pragma once

class CBitmap;

// The look of one kind of slider: an optional background, the cursor (drawn with transparency),
// an optional shadow under the cursor drawn at half strength, the size, the cursor rectangle and
// the cursor's travel in pixels. steps below 1 means continuous. Owns nothing.
class ASliderStyle
{
public:
    // Every bitmap but the background gets the transparent colour magenta.
    ASliderStyle(CBitmap* background, CBitmap* cursor, int width, int height, int cursorX1, int cursorY1, int cursorX2,
                 int cursorY2, int travel, int steps, CBitmap* shadow = nullptr);

    CBitmap* background = nullptr;
    CBitmap* cursor = nullptr;
    CBitmap* shadow = nullptr;
    int steps = 0;
    int width = 0;
    int height = 0;
    int cursorX1 = 0;
    int cursorY1 = 0;
    int cursorX2 = 0;
    int cursorY2 = 0;
    int travel = 0;
    // Set by the owner after construction.
    bool horizontal = false;
    // Horizontal offset into the background, so that one wide bitmap holds several backgrounds.
    int backgroundOffset = 0;
    // A click without drag moves one step.
    bool clickSteps = false;
};
