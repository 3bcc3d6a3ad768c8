/*
 * Draws and edits the curves of four recorders, with both axes running from -1 to 1. A press notes
 * where a gesture starts; a drag either writes straight into the recorder's points (free drawing,
 * eraser) or builds a shape in work over the dragged range, which the release copies to the
 * recorder. The parable takes two gestures, the second bending what the first placed. Locators are
 * dragged too, snapped to the quantisation grid and handed to the plug-in after each change.
 * Painting asks the facade for the selected curve each time and lays trails, shading and locators
 * over it.
 */
#include "AutomationBigCurveEdit.h"

#include "APanel.h"
#include "BitmapManager.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "CurvePoints.h"
#include "GuiInterface.h"
#include "KleoVarnV.h"
#include "KleoVarnVInterface.h"
#include "ParamRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{
constexpr int kLast = AutomationBigCurveEdit::kPoints - 1;
constexpr auto kCurveIds = recorderParamIds(kParamRecorderCurve);
constexpr auto kQuantIds = recorderParamIds(kParamRecorderQuant);
constexpr int kShadingBitmap = 9001;
// Where the pane's view starts in the shading bitmap (the bitmap covers the whole window).
constexpr int kShadingSourceX = 65;
constexpr int kShadingSourceY = 51;
constexpr CColor kLocatorColour{200, 200, 200, 200};
constexpr CColor kShadingFrame{128, 128, 128, 128};

// Guards the per-recorder arrays, which have four entries; the facade's selection is checked with
// it before it is used as their index.
bool validCurve(int k)
{
    return k >= 0 && k < 4;
}

// NaN needs its own test because std::clamp would let it through.
float clampValue(float v)
{
    return std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
}

// A trail fades by 15 per channel per segment, down to 14.
CColor fade(CColor c)
{
    // The test keeps the unsigned channel from wrapping below zero. A channel that is already 0
    // stays 0, so a red trail stays red as it dims.
    auto down = [](unsigned char v) { return static_cast<unsigned char>(v > 14 ? v - 15 : v); };
    return CColor{down(c.red), down(c.green), down(c.blue), c.alpha};
}
} // namespace

// Without the recorder interface the cast gives null and the pane has no curve to draw or edit.
AutomationBigCurveEdit::AutomationBigCurveEdit(InstrumentInterface* facade, int w, int h)
    : ACurvePane(facade, w, h, 0, 0, CColor{0, 0, 0, 255}, CColor{100, 100, 100, 0}, CColor{150, 150, 150, 0}),
      kleo(dynamic_cast<KleoVarnVInterface*>(facade)), instrument(facade),
      registrations(facade != nullptr ? facade->getGuiInterface() : nullptr, this),
      curveColours{{100, 0, 0, 255}, {0, 100, 0, 255}, {0, 0, 100, 255}, {100, 100, 100, 255}},
      trailColours{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}},
      spareColours{{75, 0, 0, 255}, {0, 75, 0, 255}, {0, 0, 75, 255}, {75, 75, 75, 255}}
{
    verticalZoom = 1.0f;
    horizontalZoom = 1.0f;
    for (int id : kCurveIds)
        registrations.add(id);
    for (int id : kQuantIds)
        registrations.add(id);
    if (kleo != nullptr)
        setPointCount(kleo->GetNbPointPerCurve());
    // No recorder matches -1, so curve notifications are ignored until a press, a resize or a
    // paint selects one.
    currentCurve = -1;
    curve.clear();
    if (kleo != nullptr)
        setLocatorTable(kleo->GetLocatorsHandler());
    handLocators();
    shading = BitmapManager::getBitmap(kShadingBitmap);
}

// Unregisters before the members go, so no parameter change reaches a pane that is half destroyed.
AutomationBigCurveEdit::~AutomationBigCurveEdit()
{
    registrations.removeAll();
}

int AutomationBigCurveEdit::facadeCurve() const
{
    return instrument != nullptr ? instrument->currentCurve : 0;
}

float* AutomationBigCurveEdit::recorderCurve(int k) const
{
    return kleo != nullptr ? kleo->GetCurve(k) : nullptr;
}

// Has to follow every change of a locator, so that the plug-in is given the table with the new
// positions.
void AutomationBigCurveEdit::handLocators()
{
    if (kleo != nullptr)
        kleo->setLocatorHandler(locatorTable());
}

// Maps -1..1 to a point index: -1 gives 0 and 0 gives 191. The negated comparison also sends NaN
// to 0, and the upper cap keeps positions right of the view inside the arrays.
int AutomationBigCurveEdit::xToIndex(float x)
{
    const float f = (x + 1.0f) * 191.0f;
    if (!(f > 0.0f))
        return 0;
    return std::min(static_cast<int>(f), kLast);
}

// A parable waiting for its bending gesture is abandoned, as its remembered range belongs to the
// view before the resize.
void AutomationBigCurveEdit::Resize(float x0, float x1, float y0, float y1, int k)
{
    currentCurve = k;
    if (drawingState == kStateSlope)
    {
        drawingState = kStateParable;
        highlight = false;
    }
    ACurvePane::Resize(x0, x1, y0, y1);
    // The top undo entry is replaced, so that it holds the curve as it stands after the update.
    if (!undoStack.empty())
        undoStack.pop_back();
    UpdateCurve();
    UpdateParent();
    undoStack.push_back(curve);
}

// A changed curve is reloaded only if it is the current one. Any recorder's quantisation change
// snaps the locators of the facade's selected curve; another curve's are snapped when it is
// painted.
void AutomationBigCurveEdit::setParameter(int id, float)
{
    const int k = recorderOfParam(id, kParamRecorderCurve);
    if (k >= 0)
    {
        if (k == currentCurve)
            UpdateCurve();
        return;
    }
    if (recorderOfParam(id, kParamRecorderQuant) >= 0)
        UpdateDelimiter();
}

// Returns 0 when nothing is to be quantised, which callers must test before dividing. Also keeps
// the result in quant[k].
int AutomationBigCurveEdit::quantDivisions(int k)
{
    if (!validCurve(k) || instrument == nullptr)
        return 0;
    const float v = instrument->getParameter(kQuantIds[k]);
    // A value outside the list quantises nothing, as "Off" does.
    const int choice = std::max(0, kQuantisations.indexOf(v));
    const int divisions = static_cast<int>(kQuantisations.entries[choice].target);
    quant[k] = static_cast<float>(divisions);
    return divisions;
}

// The length of one quantised step in curve points, where 1 means unquantised. With 16 divisions
// it is 48 / 16 = 3 at tempo 120 and 6 at tempo 60.
float AutomationBigCurveEdit::displayStep(int k)
{
    const int q = quantDivisions(k);
    return q == 0 ? 1.0f : (48.0f / static_cast<float>(q)) * (120.0f / tempo);
}

// Holds the first value of each step. With s = 3, index 7 falls in step 7 / 3 = 2 and reads point
// 6; with s = 1 every index reads itself. The floor of 1 for n prevents a division by zero when a
// step is shorter than one point.
float AutomationBigCurveEdit::quantisedValue(const float* values, int i, float s) const
{
    if (values == nullptr)
        return 0.0f;
    i = std::clamp(i, 0, kLast);
    const int n = std::max(1, static_cast<int>(s));
    const int at = std::clamp(static_cast<int>(static_cast<float>(i / n) * s), 0, kLast);
    return CurvePoints::Load(values, at);
}

// Moves both locators right to the next grid line. With 4 divisions the grid is 16 per unit, so
// 0.30 becomes ceil(4.8) / 16 = 0.3125 and -0.30 becomes -0.25.
void AutomationBigCurveEdit::UpdateDelimiter()
{
    const int k = facadeCurve();
    if (!validCurve(k))
        return;
    const int q = quantDivisions(k);
    if (q == 0)
        return;
    const float grid = 4.0f * static_cast<float>(q);
    const float start = std::ceil(getStartLocator(k) * grid) / grid;
    const float stop = std::ceil(getStopLocator(k) * grid) / grid;
    // Painting calls this each time, so the table is written and handed over only if a locator
    // really moves.
    if (start == getStartLocator(k) && stop == getStopLocator(k))
        return;
    setStartLocator(k, std::clamp(start, -1.0f, 1.0f));
    setStopLocator(k, std::clamp(stop, -1.0f, 1.0f));
    handLocators();
}

// ---- strokes ------------------------------------------------------------------------------------

void AutomationBigCurveEdit::Line(float* array, float x1, float y1, float x2, float y2, bool curveArray)
{
    if (array == nullptr || x1 == x2)
        return;
    const bool leftFirst = x1 < x2;
    const float xa = leftFirst ? x1 : x2, ya = leftFirst ? y1 : y2;
    const float xb = leftFirst ? x2 : x1, yb = leftFirst ? y2 : y1;
    const float fa = (xa + 1.0f) * 191.0f;
    const float fb = (xb + 1.0f) * 191.0f;
    const float slope = (yb - ya) / (fb - fa);
    float v = ya;
    const int first = static_cast<int>(fa);
    const int last = static_cast<int>(fb) + 1;
    // The value advances on skipped indices too, so a line that starts left of the view enters it
    // at the right height.
    for (int i = first; i <= last; ++i, v += slope)
    {
        if (i < 0 || i > kLast)
            continue;
        if (curveArray)
            CurvePoints::Store(array, i, clampValue(v));
        else
            array[i] = v;
    }
}

// An empty range gives two equal indices, which the shape functions and the painting both rely on.
void AutomationBigCurveEdit::strokeIndices(int& i0, int& i1) const
{
    i0 = xToIndex(rangeLeftX);
    i1 = xToIndex(rangeRightX);
}

// Joins the previous mouse position to the new one, so a fast drag leaves no gaps between events.
void AutomationBigCurveEdit::FreeDrawing(float x, float y)
{
    Line(recorderCurve(currentCurve), lastPointX, lastPointY, x, y, true);
    lastPointX = x;
    lastPointY = y;
}

// The same sweep as free drawing, but at height 0 whatever the mouse's y.
void AutomationBigCurveEdit::Erase(float x, float y)
{
    Line(recorderCurve(currentCurve), lastPointX, 0.0f, x, 0.0f, true);
    lastPointX = x;
    lastPointY = y;
}

void AutomationBigCurveEdit::LineDrawing(float, float)
{
    Line(work, rangeLeftX, rangeLeftY, rangeRightX, rangeRightY);
}

// An exponential from 0 at the left end to y at the right. With curvature 1 the middle reaches (1
// - e^-0.5) / (1 - e^-1), about 0.62 of y; a larger curvature rises earlier.
void AutomationBigCurveEdit::CurveDrawing(float, float y)
{
    int i0 = 0, i1 = 0;
    strokeIndices(i0, i1);
    if (i1 == i0)
    {
        // Both ends on one index: the shape is its end value.
        work[i0] = y;
        return;
    }
    const float g = -bigCurvature;
    for (int i = i0; i <= i1; ++i)
        work[i] = y * (1.0f - std::exp(g * static_cast<float>(i - i0) / static_cast<float>(i1 - i0))) /
                  (1.0f - std::exp(g));
}

// The drag has just overwritten the range with its own, so the range of the first gesture is put
// back. Only the mouse height counts: y = 0 gives curvature 12.5 and y = 1 gives 25.
void AutomationBigCurveEdit::ChangeCurveSlope(float, float y)
{
    rangeLeftX = lastRangeLeftX;
    rangeRightX = lastRangeRightX;
    const float c = (y + 1.0f) * 12.5f;
    // Curvature 0 would make CurveDrawing divide 0 by 0; 0.001 is almost a straight line.
    bigCurvature = c > 0.0f ? c : 0.001f;
    CurveDrawing(lastReleaseX, lastReleaseY);
}

// Fits exactly one period into the range, with y as its amplitude.
void AutomationBigCurveEdit::SinusDrawing(float, float y)
{
    int i0 = 0, i1 = 0;
    strokeIndices(i0, i1);
    if (i1 == i0)
    {
        work[i0] = 0.0f;
        return;
    }
    const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(i1 - i0);
    float phase = 0.0f;
    for (int i = i0; i <= i1; ++i, phase += step)
        work[i] = y * std::sin(phase);
}

// Adds noise to the stored curve rather than to work, so repeated drag events do not pile up. The
// seed spans the signed 32-bit range, so the deviation stays within about 0.21 times y.
void AutomationBigCurveEdit::NoiseDrawing(float, float y)
{
    int i0 = 0, i1 = 0;
    strokeIndices(i0, i1);
    const float* values = recorderCurve(currentCurve);
    for (int i = i0; i <= i1; ++i)
    {
        const float base = values != nullptr ? CurvePoints::Load(values, i) : 0.0f;
        work[i] = base + static_cast<float>(noiseSeed) * 1.0e-10f * y;
        // Multiplies as unsigned because the product is meant to wrap, and signed overflow is
        // undefined.
        noiseSeed = static_cast<int32_t>(static_cast<uint32_t>(noiseSeed) * 196314165u + 907633515u);
    }
}

// The left half takes -y and the right half y: for indices 10 to 20 the change comes at 15.
void AutomationBigCurveEdit::SquareDrawing(float, float y)
{
    int i0 = 0, i1 = 0;
    strokeIndices(i0, i1);
    const float half = static_cast<float>(i1 - i0) * 0.5f;
    for (int i = i0; i <= i1; ++i)
        work[i] = static_cast<float>(i) < static_cast<float>(i0) + half ? -y : y;
}

// ---- mouse --------------------------------------------------------------------------------------

bool AutomationBigCurveEdit::_mousePressed(float x, float y, int buttons)
{
    currentCurve = facadeCurve();
    ACurvePane::_mousePressed(x, y, buttons);
    grabbed = -1;
    if (locatorGrab && validCurve(currentCurve))
    {
        const int k = currentCurve;
        const float start = getStartLocator(k);
        const float stop = getStopLocator(k);
        const float ds = std::min(std::fabs(x - start), 10000.0f);
        const float de = std::fabs(x - stop);
        if (ds > de)
        {
            grabbed = 1;
            setStopLocator(k, std::max(x, start));
        }
        else
        {
            grabbed = 0;
            setStartLocator(k, std::min(x, stop));
        }
        handLocators();
    }
    lastPointX = pressX = x;
    lastPointY = pressY = y;
    return true;
}

// A grabbed locator stays at least 0.01 away from the other. Otherwise the press and the mouse are
// sorted into left and right ends, so the shape functions need not care about the drag's
// direction.
bool AutomationBigCurveEdit::_mouseDragged(float x, float y)
{
    currentX = x;
    if (grabbed >= 0 && validCurve(currentCurve))
    {
        const int k = currentCurve;
        if (grabbed == 0)
            setStartLocator(k, std::min(x, getStopLocator(k) - 0.01f));
        else
            setStopLocator(k, std::max(x, getStartLocator(k) + 0.01f));
        handLocators();
        return true;
    }
    if (locatorGrab)
        return true;
    const bool pressLeft = pressX <= x;
    rangeLeftX = pressLeft ? pressX : x;
    rangeLeftY = pressLeft ? pressY : y;
    rangeRightX = pressLeft ? x : pressX;
    rangeRightY = pressLeft ? y : pressY;
    switch (drawingState)
    {
    case kStateFree:
        // Free drawing and the eraser have already written to the recorder. Emptying the range
        // keeps the release from copying stale work values over their strokes.
        rangeLeftX = rangeRightX = 0.0f;
        FreeDrawing(x, y);
        break;
    case kStateLine: highlight = true; LineDrawing(x, y); break;
    case kStateParable: highlight = true; CurveDrawing(x, y); break;
    case kStateSlope: ChangeCurveSlope(x, y); break;
    case kStateSine: highlight = true; SinusDrawing(x, y); break;
    case kStateNoise: highlight = true; NoiseDrawing(x, y); break;
    case kStateSquare: highlight = true; SquareDrawing(x, y); break;
    case kStateEraser:
        rangeLeftX = rangeRightX = 0.0f;
        Erase(x, y);
        break;
    default: break;
    }
    return true;
}

bool AutomationBigCurveEdit::_mouseReleased(float x, float y)
{
    currentCurve = facadeCurve();
    const int k = currentCurve;
    mousePressedFlag = false;
    // Kept before the range is cleared below, since ChangeCurveSlope rebuilds the parable from
    // this range and release height.
    lastRangeLeftX = rangeLeftX;
    lastRangeRightX = rangeRightX;
    lastReleaseX = x;
    lastReleaseY = y;

    // An empty range (free drawing, the eraser, a press without a stroke) copies nothing.
    if (rangeLeftX != rangeRightX)
    {
        if (float* values = recorderCurve(k))
        {
            int i0 = 0, i1 = 0;
            strokeIndices(i0, i1);
            // Work may lie outside -1..1, for example after noise on a high curve, so it is
            // clamped as it is stored.
            for (int i = i0; i <= i1; ++i)
                CurvePoints::Store(values, i, clampValue(work[i]));
        }
    }
    // The first release arms the bending gesture; the release after it returns to the parable with
    // the curvature reset to 1.
    if (drawingState == kStateParable)
        drawingState = kStateSlope;
    else if (drawingState == kStateSlope)
    {
        drawingState = kStateParable;
        bigCurvature = 1.0f;
    }

    if (grabbed >= 0 && validCurve(k) && instrument != nullptr)
    {
        // The plug-in records the locator where the display shows it: on its quantisation grid.
        UpdateDelimiter();
        if (grabbed == 0)
            instrument->setParameter(recorderParamId(k, kParamRecorderStart), getStartLocator(k));
        else
            instrument->setParameter(recorderParamId(k, kParamRecorderStop), getStopLocator(k));
    }
    grabbed = -1;
    rangeLeftX = rangeRightX = rangeLeftY = rangeRightY = 0.0f;
    pressX = pressY = 0.0f;
    locatorGrab = false;
    highlight = false;
    // Comes last, so that whatever reacts to the curve parameter finds the points and locators
    // finished.
    if (validCurve(k) && instrument != nullptr)
        instrument->setParameter(recorderParamId(k, kParamRecorderCurve), 1.0f);
    return true;
}

// ---- paint --------------------------------------------------------------------------------------

void AutomationBigCurveEdit::paint(CDrawContext* context, int x, int y)
{
    lastContext = context;
    ScrollablePane::paint(context, x, y);
}

void AutomationBigCurveEdit::_paint(float left, float right, float, float, int, int)
{
    const int k = facadeCurve();
    // Selecting another curve in the facade is noticed here, by comparing it with the one painted
    // last.
    if (k != lastPainted)
    {
        lastPainted = k;
        UpdateCurve();
        UpdateParent();
    }
    SetBackColor(background);
    _paintPoints(left, right);
}

void AutomationBigCurveEdit::_paintPoints(float, float)
{
    const int k = facadeCurve();
    currentCurve = k;
    const float* values = recorderCurve(k);
    if (values == nullptr || !validCurve(k))
        return;
    curveColour = curveColours[k];
    const float s = displayStep(k);
    // Snaps before anything is drawn, so the shading and the locator lines use the same positions.
    UpdateDelimiter();

    int i0 = 0, i1 = 0;
    strokeIndices(i0, i1);
    // Bending does not set highlight, so its state is tested as well.
    const bool preview = highlight || drawingState == kStateSlope;

    SetForeColor(curveColour);
    MoveTo(-1.0f, CurvePoints::Load(values, 0));
    // The curve is drawn in two parts around the stroke range, with work filling the gap during a
    // preview. With an empty range the parts meet and show the whole curve.
    for (int i = 0; i <= i0; ++i)
        LineTo(indexToX(i), quantisedValue(values, i, s));
    if (preview)
    {
        SetForeColor(highlightColour);
        for (int i = i0; i <= i1; ++i)
            LineTo(indexToX(i), work[i]);
        SetForeColor(curveColour);
    }
    for (int i = i1; i <= kLast; ++i)
        LineTo(indexToX(i), quantisedValue(values, i, s));

    paintTrails(k, values, s);
    paintShading(k);

    CDrawContext* c = currentContext();
    if (c == nullptr)
        return;
    c->setFrameColor(kLocatorColour);
    c->setFillColor(kLocatorColour);
    const float start = getStartLocator(k);
    const float stop = getStopLocator(k);
    DrawLine(start, -1.0f, start, 1.0f);
    // The handles are small triangles at the top of the lines, both pointing inward between the
    // locators.
    std::pair<float, float> startHandle[3] = {{start, 1.0f}, {start, 0.9f}, {start + 0.05f, 1.0f}};
    DrawPoly(startHandle, 3, true);
    DrawLine(stop, -1.0f, stop, 1.0f);
    std::pair<float, float> stopHandle[3] = {{stop, 1.0f}, {stop, 0.9f}, {stop - 0.05f, 1.0f}};
    DrawPoly(stopHandle, 3, true);
}

// The table has 32 rows of 10 positions. Entry 0 is the head, drawn as a dot, and the later
// entries extend its tail in ever dimmer colours. A row without a head is skipped.
void AutomationBigCurveEdit::paintTrails(int k, const float* values, float s)
{
    KleoVarnV* plugin = kleo != nullptr ? kleo->getKleoVarnV() : nullptr;
    const float* table = plugin != nullptr ? plugin->GetAutomationRecorderRemanenceTable(k) : nullptr;
    if (table == nullptr)
        return;
    constexpr int kRows = 32;
    constexpr int kTrail = 10;
    auto position = [&](int row, int e) {
        const float p = CurvePoints::Load(table, row * kTrail + e);
        // -1 (or anything not on the curve) is no position: the trail ends there.
        return (p >= 0.0f && p <= static_cast<float>(kLast)) ? static_cast<int>(p) : -1;
    };
    for (int row = 0; row < kRows; ++row)
    {
        const int p0 = position(row, 0);
        if (p0 < 0)
            continue;
        CColor colour = trailColours[k];
        SetForeColor(colour);
        SetBackColor(colour);
        DrawCircle(indexToX(p0), quantisedValue(values, p0, s), 3.0f, true);
        MoveTo(indexToX(p0), quantisedValue(values, p0, s));
        int previous = p0;
        for (int e = 1; e < kTrail; ++e)
        {
            const int p = position(row, e);
            if (p < 0)
                break;
            SetForeColor(colour);
            // The tail follows the curve point by point towards lower indices. An entry further
            // right is a jump, so the pen moves there without drawing.
            if (previous >= p)
                for (int i = previous; i >= p; --i)
                    LineTo(indexToX(i), quantisedValue(values, i, s));
            else
                MoveTo(indexToX(p), quantisedValue(values, p, s));
            previous = p;
            colour = fade(colour);
        }
    }
}

// Covers the parts outside the two locators with the half-transparent bitmap, leaving the stretch
// between them clear.
void AutomationBigCurveEdit::paintShading(int k)
{
    CDrawContext* c = currentContext();
    if (c == nullptr || shading == nullptr)
        return;
    c->setFrameColor(kShadingFrame);
    // The view's left and right edges in the context, and the columns of the two locators.
    const long left = paintOriginX();
    const long top = paintOriginY();
    const long span = static_cast<long>(viewWidth) - 1;
    const long bottom = top + static_cast<long>(viewHeight);
    // Maps -1..1 to 0..span: in a view 384 wide, locator 0 gives column 191.
    auto column = [&](float locator) {
        return static_cast<long>((std::clamp(locator, -1.0f, 1.0f) + 1.0f) * 0.5f * static_cast<float>(span));
    };
    const long xs = column(getStartLocator(k));
    const long xe = column(getStopLocator(k));
    if (xs > 0)
        shading->drawAlphaBlend(c, CRect(left, top, left + xs, bottom), CPoint(kShadingSourceX, kShadingSourceY),
                                128);
    // The source moves along with xe, so the bitmap's pattern stays in place while the locator is
    // dragged.
    if (xe < span)
        shading->drawAlphaBlend(c, CRect(left + xe, top, left + span, bottom),
                                CPoint(kShadingSourceX + xe, kShadingSourceY), 128);
}
