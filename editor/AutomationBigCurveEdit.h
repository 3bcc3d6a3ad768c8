#pragma once

#include "ACurvePane.h"
#include "AParameterReceptor.h"
#include "ParameterRegistrations.h"

class CBitmap;
class KleoVarnVInterface;

// The motion-recorder curve editor's pane: it edits the 384 values of one recorder's curve in the
// plug-in's program record in place (x -1..1 along the curve, y -1..1 the value; index
// i = trunc((x + 1) * 191)), with a magenta preview of the stroke in progress, the quantised
// display, the voices' play positions with fading trails, the start and stop locators and the
// dimmed parts of the curve outside them.
//
// Free drawing and the eraser write the curve during the drag; the line, parable, sine, noise and
// square tools fill a working array and reach the curve on release (limited to -1..1). A press
// near the top (y > 0.9) within 0.05 of a locator moves the nearer locator; a released locator
// goes to the plug-in as its parameter. Every edit ends with 187 + 12k (curve k changed).
//
// The recorder shown is the facade's current-curve index, read again at every paint, press and
// release. The locators are the plug-in's own table (KleoVarnVInterface::GetLocatorsHandler),
// valid for the instance's life; after each change the pane hands them to the engine.
//
// Shared with the audio thread: the curve values, the locators and the trail table are read and
// written whole, through std::atomic_ref (CurvePoints).
//
// Thread: the editor's thread.
class AutomationBigCurveEdit : public ACurvePane, public AParameterReceptor
{
public:
    static constexpr int kPoints = 384;

    AutomationBigCurveEdit(InstrumentInterface* instrument, int width, int height);
    ~AutomationBigCurveEdit() override;

    virtual void Resize(float x0, float x1, float y0, float y1, int curve);
    using ACurvePane::Resize;

    // ---- AParameterReceptor ---------------------------------------------------------------------
    void setParameter(int id, float value) override;
    void setHighlight(float) override {}
    void setQuantListener(void*) {}

    void UpdateParent() override {}
    void UpdateCurve() {}
    // Snaps the current recorder's locators to its quantisation grid (ceil(l * 4q) / (4q)).
    void UpdateDelimiter();

    void paint(CDrawContext* context, int x, int y) override;

    // ---- the stroke operations, with the mouse position -----------------------------------------
    // Writes the straight line between two points into an array of 384, from the left point's
    // index to one past the right point's.
    void Line(float* array, float x1, float y1, float x2, float y2, bool curveArray = false);
    void FreeDrawing(float x, float y);
    void LineDrawing(float x, float y);
    void CurveDrawing(float x, float y);
    void ChangeCurveSlope(float x, float y);
    void SinusDrawing(float x, float y);
    void NoiseDrawing(float x, float y);
    void SquareDrawing(float x, float y);
    void Erase(float x, float y) override;

    // ---- state, for the owner and tests -----------------------------------------------------------
    void setNoiseSeed(int32_t seed) { noiseSeed = seed; }
    const float* getWork() const { return work; }
    // The divisions of recorder k's quantisation (0 none) from its parameter.
    int quantDivisions(int k);
    // The display step of recorder k: (48 / q) * (120 / tempo), or 1 without quantisation.
    float displayStep(int k);
    // The curve value at index i as recorder k's quantisation shows it.
    float quantisedValue(const float* curve, int i, float step) const;
    static float indexToX(int i) { return static_cast<float>(i - 191) / 191.0f; }
    static int xToIndex(float x);
    // 0 start, 1 stop, -1 none.
    int getGrabbedLocator() const { return grabbed; }

protected:
    void _paint(float left, float right, float bottom, float top, int width, int height) override;
    bool _mousePressed(float x, float y, int buttons) override;
    bool _mouseReleased(float x, float y) override;
    bool _mouseDragged(float x, float y) override;
    void _paintPoints(float left, float right) override;

private:
    int facadeCurve() const;
    float* recorderCurve(int k) const;
    void handLocators();
    void strokeIndices(int& i0, int& i1) const;
    void paintTrails(int k, const float* curve, float step);
    void paintShading(int k);

    KleoVarnVInterface* kleo = nullptr;
    InstrumentInterface* instrument = nullptr;
    ParameterRegistrations registrations;
    CColor curveColours[4];
    CColor trailColours[4];
    CColor spareColours[4];
    float tempo = 120.0f;
    float quant[4] = {};
    float lastPointX = 0.0f, lastPointY = 0.0f;
    float pressX = 0.0f, pressY = 0.0f;
    float work[kPoints] = {};
    float rangeLeftX = 0.0f, rangeRightX = 0.0f, rangeLeftY = 0.0f, rangeRightY = 0.0f;
    float lastRangeLeftX = 0.0f, lastRangeRightX = 0.0f;
    float lastReleaseX = 0.0f, lastReleaseY = 0.0f;
    int32_t noiseSeed = 0;
    float bigCurvature = 1.0f;
    CDrawContext* lastContext = nullptr;
    int lastPainted = 0;
    int grabbed = -1;
    CBitmap* shading = nullptr;
};
