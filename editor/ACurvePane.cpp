/*
 * Turns mouse strokes into points of a stepped curve and keeps the history of finished strokes. A
 * press records the anchor and, for tools that redraw from it, a snapshot in savedCurve; drags go
 * through drawingState to one tool, which rewrites part of curve; the release files the result on
 * the undo stack and calls UpdateParent. A parable takes two clicks: its first release enters the
 * slope state without an undo entry, and the release of the next click files it. The top of
 * undoStack is the last filed curve and its bottom entry is a baseline that Undo keeps.
 */
#include "ACurvePane.h"

#include "AFrame.h"
#include "CFrame.h"
#include "COptionMenu.h"
#include "CurvePoints.h"
#include "VstAbi.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace
{
// Indexed by EToolModes, as is kToolStates, so the order of the names is also the order of the
// menu entries.
constexpr const char* kToolNames[7] = {"Free Drawing", "Eraser", "Line", "Parable", "Noise", "Sine", "Square"};
// Drawing state of each tool (menu index).
constexpr int kToolStates[7] = {0, 7, 1, 2, 5, 4, 6};
constexpr long kMenuStyle = COptionMenu::kCheckStyle | COptionMenu::kMultipleCheckStyle;
constexpr float kLocatorReach = 0.05f;
constexpr float kLocatorHandleY = 0.9f;
constexpr unsigned char kVstControlModifier = 8;

struct Ordered
{
    float a, ya, b, yb;
};

// Sorts two points by x, each y staying with its x, so the tools can walk left to right whichever
// way the mouse went: (0.5, 1) and (0.2, 0) give a = 0.2, ya = 0, b = 0.5, yb = 1.
Ordered order(float x1, float y1, float x2, float y2)
{
    return x1 <= x2 ? Ordered{x1, y1, x2, y2} : Ordered{x2, y2, x1, y1};
}

bool validCurve(int k)
{
    return k >= 0 && k < 4;
}
} // namespace

ACurvePane::ACurvePane(InstrumentInterface* instrument, int width, int height, int verticalBarWidth,
                       int horizontalBarHeight, const CColor&, const CColor& track, const CColor& thumb)
    : ScrollablePane(instrument, width, height, 0.0f, 1.0f, 0.0f, 1.0f, horizontalBarHeight, verticalBarWidth,
                     kTransparentCColor, track, thumb, CColor{125, 125, 125, 0}, CColor{200, 200, 200, 0},
                     CColor{0, 0, 0, 255}),
      noise(std::random_device{}())
{
    verticalZoomZone = 0.0f;
    verticalZoom = 1.0f;
    // At least one point, since step is a division by this count.
    pointCount = width > 0 ? width : 1;
    step = realWidth / static_cast<float>(pointCount);
    // The starting curve is the baseline entry, which is why undo needs more than one entry to be
    // possible.
    undoStack.push_back(curve);
    menu = new COptionMenu(CRect(0, 0, 0, 0), this, 0, nullptr, nullptr, kMenuStyle);
    for (const char* name : kToolNames)
        menu->addEntry(name);
    menu->checkEntry(0, true);
}

ACurvePane::~ACurvePane()
{
    // A menu still in the frame leaves it first, so that nothing keeps it after the pane.
    if (menu->isAttached())
    {
        AFrame* host = getFrame();
        if (host != nullptr && host->getShownMenu() == menu)
            host->hideMenu(false);
        else if (CFrame* f = menu->getFrame())
            f->removeView(menu, false);
    }
    menu->forget();
    menu = nullptr;
}

float ACurvePane::getStartLocator(int k) const
{
    // An invalid curve index answers the left end, -1, here and the right end, 1, for the stop
    // locator.
    return validCurve(k) ? CurvePoints::Load(locators, k) : -1.0f;
}

float ACurvePane::getStopLocator(int k) const
{
    return validCurve(k) ? CurvePoints::Load(locators, 4 + k) : 1.0f;
}

void ACurvePane::setStartLocator(int k, float x)
{
    if (validCurve(k) && !std::isnan(x))
        CurvePoints::Store(locators, k, x);
}

void ACurvePane::setStopLocator(int k, float x)
{
    if (validCurve(k) && !std::isnan(x))
        CurvePoints::Store(locators, 4 + k, x);
}

// NoiseDrawing subtracts the sample from 1, which turns 0..2 into a swing of -1..1.
float ACurvePane::noiseSample()
{
    return 2.0f * static_cast<float>(noise() - std::minstd_rand::min()) /
           static_cast<float>(std::minstd_rand::max() - std::minstd_rand::min() + 1);
}

// ---- tools and history ----------------------------------------------------------------------------

void ACurvePane::selectTool(EToolModes mode)
{
    if (mode < kFreeDrawing || mode > kSquare)
        return;
    // The menu allows several checks at once, so the old one has to be cleared by hand.
    for (long i = 0; i < 7; ++i)
        menu->checkEntry(i, false);
    menu->checkEntry(mode, true);
    // The listener is called before drawingState changes, so getDrawingState still answers the
    // previous tool's state during the call.
    if (toolListener != nullptr)
        toolListener->toolSelectionChanged(mode);
    drawingState = kToolStates[mode];
}

void ACurvePane::_menuPressed(long index)
{
    selectTool(static_cast<EToolModes>(index));
}

void ACurvePane::Hide()
{
    if (drawingState == kStateSlope)
    {
        // Back to the parable tool, so that further mouse moves no longer bend the curve.
        drawingState = kStateParable;
        highlight = false;
    }
}

void ACurvePane::setSelectionToolListener(ACurveToolListener* listener)
{
    toolListener = listener;
    if (toolListener != nullptr)
    {
        // A new listener is told the present state at once rather than at the next stroke.
        toolListener->setUndoAvailable(undoStack.size() > 1);
        toolListener->setRedoAvailable(!redoStack.empty());
    }
}

void ACurvePane::Undo()
{
    if (undoStack.size() <= 1)
        return;
    // The top entry is the curve on show, so it moves to the redo stack and the one below becomes
    // current: with A, B, C filed, undo leaves A, B, shows B and keeps C for redo.
    redoStack.push_back(undoStack.back());
    undoStack.pop_back();
    curve = undoStack.back();
    repaint();
    if (toolListener != nullptr)
    {
        toolListener->setUndoAvailable(undoStack.size() > 1);
        toolListener->setRedoAvailable(!redoStack.empty());
    }
    UpdateParent();
}

void ACurvePane::Redo()
{
    if (!redoStack.empty())
    {
        undoStack.push_back(redoStack.back());
        curve = redoStack.back();
        redoStack.pop_back();
        repaint();
        if (toolListener != nullptr)
        {
            toolListener->setUndoAvailable(undoStack.size() > 1);
            toolListener->setRedoAvailable(!redoStack.empty());
        }
    }
    // Reached even when there was nothing to redo, whereas Undo returns early.
    UpdateParent();
}

bool ACurvePane::onKeyDown(VstKeyCode& key)
{
    // The modifier must be Control alone; Control with another modifier is declined.
    if (!hasFocus() || key.modifier != kVstControlModifier)
        return false;
    if (key.character == 'z')
    {
        Undo();
        return true;
    }
    if (key.character == 'y')
    {
        Redo();
        return true;
    }
    return false;
}

void ACurvePane::Resize(float x0, float x1, float y0, float y1)
{
    // The step comes first because SetCurveValueAt rounds x with it. The old keys were multiples
    // of the old step, so the curve and its history are dropped rather than converted.
    step = (x1 - x0) / static_cast<float>(pointCount);
    curve.clear();
    SetCurveValueAt(x0, 0.0f);
    savedCurve.clear();
    undoStack.clear();
    redoStack.clear();
    if (toolListener != nullptr)
    {
        toolListener->setUndoAvailable(false);
        toolListener->setRedoAvailable(false);
    }
    ScrollablePane::Resize(x0, x1, y0, y1);
    // The one-point curve becomes the new baseline of the emptied history.
    undoStack.push_back(curve);
    verticalZoom = 1.0f;
}

// ---- the map --------------------------------------------------------------------------------------

float ACurvePane::GenericValueAt(const Curve& c, float x) const
{
    if (c.empty())
        return 0.0f;
    // Truncation goes toward zero: with step 0.25, x = 0.6 reads key 0.5 and x = -0.6 reads key
    // -0.5. GenericSetValueAt uses the same expression, which is what makes the exact float
    // comparison below find a stored key.
    const float q = step * std::trunc(x / step);
    auto it = c.lower_bound(q);
    if (it != c.end() && it->first == q)
        return it->second;
    // Between keys the nearest key to the left holds its value; left of the first key, the first
    // value is used.
    if (it != c.begin())
        return std::prev(it)->second;
    return c.begin()->second;
}

void ACurvePane::GenericSetValueAt(Curve& c, float x, float y)
{
    // Two x in the same step share one key, and the later y replaces the earlier.
    c[step * std::trunc(x / step)] = y;
}

void ACurvePane::eraseRange(float a, float b)
{
    curve.erase(curve.lower_bound(a), curve.lower_bound(b));
}

void ACurvePane::FreeDrawing(float x, float y)
{
    // A vertical move has no width, and the interpolation below divides by it.
    if (x == lastX)
    {
        SetCurveValueAt(x, y);
        return;
    }
    const Ordered o = order(lastX, lastY, x, y);
    eraseRange(o.a, o.b);
    // Fills the gap between two mouse events with a straight line: from (0, 0) to (1, 1) with step
    // 0.25 it stores 0, 0.25, 0.5, 0.75 and 1.
    for (float t = o.a; t <= o.b; t += step)
        SetCurveValueAt(t, o.ya + (t - o.a) * (o.yb - o.ya) / (o.b - o.a));
    // Adding step repeatedly can carry t past b through rounding, so the end point is stored
    // explicitly.
    SetCurveValueAt(o.b, o.yb);
    lastX = x;
    lastY = y;
}

void ACurvePane::LineDrawing(float x, float y)
{
    // Each drag starts again from the snapshot, so only the latest line remains. FreeDrawing moves
    // the anchor, which is therefore put back to the pressed point afterwards.
    curve = savedCurve;
    const float keepX = lastX;
    const float keepY = lastY;
    FreeDrawing(x, y);
    lastX = keepX;
    lastY = keepY;
}

void ACurvePane::CurveDrawing(float x, float y)
{
    curve = savedCurve;
    if (x == lastX)
        return;
    // The ends are kept for ChangeCurveSlope, which redraws between them after the button is up.
    parableStartX = lastX;
    parableStartY = lastY;
    parableEndX = x;
    parableEndY = y;
    const Ordered o = order(lastX, lastY, x, y);
    // The sign follows the direction so that a positive curvature bulges above the chord both
    // ways: with curvature 1, a rise from 0 to 1 and a fall from 1 to 0 both pass about 0.62 at
    // the middle.
    const double g = o.yb >= o.ya ? -curvature : curvature;
    eraseRange(o.a, o.b);
    for (float t = o.a; t <= o.b; t += step)
    {
        const double shape = (1.0 - std::exp(g * (t - o.a) / (o.b - o.a))) / (1.0 - std::exp(g));
        SetCurveValueAt(t, static_cast<float>(o.ya + (o.yb - o.ya) * shape));
    }
    SetCurveValueAt(o.b, o.yb);
    // ChangeCurveSlope sets the bend before each call; the reset gives the next fresh stroke the
    // default one.
    curvature = 1.0f;
}

void ACurvePane::ChangeCurveSlope(float x, float y)
{
    const float sx = parableStartX, sy = parableStartY, ex = parableEndX, ey = parableEndY;
    // Coincident ends have no chord, and length would be a zero divisor.
    if (sx == ex && sy == ey)
        return;
    const double length = std::sqrt(double(sx - ex) * (sx - ex) + double(sy - ey) * (sy - ey));
    // Signed distance of the mouse from the chord. The flip for strokes drawn leftwards keeps it
    // positive above the chord.
    double d = ((sy - ey) / length) * (x - ex) - ((sx - ex) / length) * (y - ey);
    if (sx > ex)
        d = -d;
    const double c = 100.0 * d / realHeight;
    // A distance of 0.05 with realHeight 1 gives curvature 5. Zero would make the exponential
    // shape 0/0, so a nearly straight 0.001 stands in for it.
    curvature = c == 0.0 ? 0.001f : static_cast<float>(c);
    CurveDrawing(ex, ey);
}

void ACurvePane::SinusDrawing(float x, float y)
{
    curve = savedCurve;
    const float c = lastX;
    const float d = lastY;
    if (x == c)
        return;
    const float a = std::min(c, x);
    const float b = std::max(c, x);
    eraseRange(a, b);
    // One full period, its phase counted from the pressed point. The press sets lastY to 0, so a
    // drag from x = 0 to (1, 0.5) gives 0.5 at 0.25 and -0.5 at 0.75.
    for (float t = a; t <= b; t += step)
        SetCurveValueAt(t, d + (y - d) * std::sin(2.0f * std::numbers::pi_v<float> * (t - c) / (x - c)));
    SetCurveValueAt(b, d);
}

void ACurvePane::NoiseDrawing(float x, float y)
{
    if (x == lastX)
        return;
    const float a = std::min(lastX, x);
    const float b = std::max(lastX, x);
    eraseRange(a, b);
    // Noise is added to the snapshot, not to the live curve, so going back over a region does not
    // pile it up. The mouse height sets the strength: y = 0.8 gives at most 0.2 either way.
    for (float t = a; t <= b; t += step)
        SetCurveValueAt(t, SavedCurveValueAt(t) + 0.25f * y * (1.0f - noiseSample()));
    lastX = x;
    lastY = y;
}

void ACurvePane::SquareDrawing(float x, float y)
{
    curve = savedCurve;
    const float c = lastX;
    const float d = lastY;
    if (x == c)
        return;
    const float a = std::min(c, x);
    const float b = std::max(c, x);
    const float mid = (c + x) / 2.0f;
    eraseRange(a, b);
    // The left half takes the mouse height and the right half its mirror about d, whichever way
    // the stroke runs.
    for (float t = a; t <= b; t += step)
        SetCurveValueAt(t, t <= mid ? d + (y - d) : d - (y - d));
    SetCurveValueAt(b, d);
}

void ACurvePane::Erase(float x, float y)
{
    if (x == lastX)
        return;
    eraseRange(std::min(lastX, x), std::max(lastX, x));
    lastX = x;
    lastY = y;
    // Keeps at least one point, because an empty curve paints nothing.
    if (curve.empty())
        SetCurveValueAt(0.0f, 0.0f);
}

// ---- mouse and paint -------------------------------------------------------------------------------

bool ACurvePane::_mousePressed(float x, float y, int)
{
    mousePressedFlag = true;
    strokeStartX = x;
    const int k = currentCurve;
    if (validCurve(k) && y > kLocatorHandleY &&
        (std::fabs(x - getStartLocator(k)) < kLocatorReach || std::fabs(x - getStopLocator(k)) < kLocatorReach))
    {
        locatorGrab = true;
        return true;
    }
    switch (drawingState)
    {
    // The point is stored on the press, so a click without a drag already changes the curve.
    case kStateFree:
        lastX = x;
        lastY = y;
        SetCurveValueAt(x, y);
        break;
    case kStateLine:
    case kStateParable:
    case kStateNoise:
        lastX = x;
        lastY = y;
        savedCurve = curve;
        break;
    case kStateSine:
    case kStateSquare:
        // Sine and square swing about zero, not about the pressed height.
        lastX = x;
        lastY = 0.0f;
        savedCurve = curve;
        break;
    case kStateEraser:
        lastX = x;
        lastY = y;
        break;
    default:
        break;
    }
    return true;
}

bool ACurvePane::_mouseDragged(float x, float y)
{
    currentX = x;
    if (locatorGrab)
        return true;
    switch (drawingState)
    {
    case kStateFree: FreeDrawing(x, y); break;
    case kStateLine: highlight = true; LineDrawing(x, y); break;
    case kStateParable: highlight = true; CurveDrawing(x, y); break;
    case kStateSlope: ChangeCurveSlope(x, y); break;
    case kStateSine: highlight = true; SinusDrawing(x, y); break;
    case kStateNoise: NoiseDrawing(x, y); break;
    case kStateSquare: highlight = true; SquareDrawing(x, y); break;
    case kStateEraser: Erase(x, y); break;
    default: break;
    }
    return true;
}

bool ACurvePane::_mouseMoved(float x, float y)
{
    // Slope adjustment follows the mouse with no button held.
    if (drawingState == kStateSlope)
        _mouseDragged(x, y);
    return true;
}

bool ACurvePane::_mouseReleased(float, float)
{
    mousePressedFlag = false;
    locatorGrab = false;
    highlight = false;
    if (savedCurve != curve)
        savedCurve = curve;
    // No undo entry yet: the parable and its bending are filed together by the next release.
    if (drawingState == kStateParable)
    {
        drawingState = kStateSlope;
    }
    else
    {
        if (drawingState == kStateSlope)
            drawingState = kStateParable;
        // A click that changed nothing adds no entry and leaves the redo stack usable.
        if (undoStack.empty() || curve != undoStack.back())
        {
            UpdateParent();
            undoStack.push_back(curve);
            redoStack.clear();
            if (toolListener != nullptr)
            {
                toolListener->setUndoAvailable(true);
                toolListener->setRedoAvailable(false);
            }
        }
    }
    UpdateParent();
    return true;
}

void ACurvePane::_paint(float left, float right, float, float, int, int)
{
    _paintPoints(left, right);
}

void ACurvePane::_paintPoints(float, float right)
{
    if (curve.empty())
        return;
    // The ends may come in either order, as strokes can run leftwards.
    auto between = [](float v, float p, float q) { return v >= std::min(p, q) && v <= std::max(p, q); };
    MoveTo(curve.begin()->first, curve.begin()->second);
    bool first = true;
    float previousY = 0.0f;
    for (const auto& [x, y] : curve)
    {
        const bool lit = (highlight && between(x, strokeStartX, currentX)) ||
                         (drawingState == kStateSlope && between(x, parableStartX, parableEndX));
        SetForeColor(lit ? highlightColour : curveColour);
        // Runs level at the previous value up to x, then the next line goes vertically to y,
        // matching how the curve is read between keys.
        if (!first)
            LineTo(x, previousY);
        LineTo(x, y);
        previousY = y;
        first = false;
    }
    // The last value holds up to the right edge.
    LineTo(right, previousY);
}
