#pragma once

// Tuning of the low-pass filter, measured on the filter itself: for each resonance step
// r = 0, 0.5, ..., 4 (rows) and each wanted cut-off on the grid 10..90 Hz, 100..900 Hz,
// 1..9 kHz, 10..19 kHz and 20 kHz (columns), the frequency the sections must be designed
// for, the feedback factor and the input gain that make the filter peak where it is asked.
// The sections are bilinear without prewarping, so the design frequency climbs above the
// wanted one near the top of the band (at r = 0 it jumps to 200 kHz for 20 kHz: the filter
// opens rather than saturating the warp).
namespace kleo::filtre
{
constexpr int kRows = 9;
constexpr int kColumns = 38;
constexpr float kRowStep = 0.5f;  // resonance per row

extern const float kDesignHz[kRows][kColumns];
extern const float kFeedback[kRows][kColumns];
extern const float kGain[kRows][kColumns];
} // namespace kleo::filtre
