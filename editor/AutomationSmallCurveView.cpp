/*
 * Draws the four recorder curves in miniature from a cache of their values. A curve or
 * quantisation parameter makes setParameter copy the live curve into that recorder's cache, held
 * in steps when quantised, and ask for a repaint. Painting then takes the visible range from the
 * locators, draws each curve from the cache and lays the play-position trails over it.
 * setShownCurve also writes the facade's current-curve index, so a choice made here reaches the
 * rest of the editor.
 */
#include "AutomationSmallCurveView.h"

#include "APanel.h"
#include "CDrawContext.h"
#include "CurvePoints.h"
#include "GuiInterface.h"
#include "KleoVarnV.h"
#include "KleoVarnVInterface.h"
#include "ParamRegistry.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto kCurveIds = recorderParamIds(kParamRecorderCurve);
constexpr auto kQuantIds = recorderParamIds(kParamRecorderQuant);
constexpr int kRows = 32;
constexpr int kTrail = 10;
constexpr unsigned char kVeilAlpha = 60;

// Takes 15 off each channel, leaving values of 14 or less as they are so that the unsigned byte
// cannot wrap. A channel at 0 stays at 0, so a red trail stays red while it darkens: 255, 240, 225
// and so on.
CColor fade(CColor c)
{
    auto down = [](unsigned char v) { return static_cast<unsigned char>(v > 14 ? v - 15 : v); };
    return CColor{down(c.red), down(c.green), down(c.blue), c.alpha};
}
} // namespace

AutomationSmallCurveView::AutomationSmallCurveView(InstrumentInterface* facade, int w, int h)
    : ScrollablePane(facade, w, h, -1.0f, 1.0f, -1.0f, 1.0f, 0, 0, kTransparentCColor, kTransparentCColor,
                     kTransparentCColor, kTransparentCColor, kTransparentCColor, kTransparentCColor),
      kleo(dynamic_cast<KleoVarnVInterface*>(facade)), instrument(facade),
      registrations(facade != nullptr ? facade->getGuiInterface() : nullptr, this),
      trailColours{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}},
      shownColours{{150, 0, 0, 255}, {0, 150, 0, 255}, {0, 0, 150, 255}, {150, 150, 150, 255}},
      otherColours{{75, 0, 0, 255}, {0, 75, 0, 255}, {0, 0, 75, 255}, {75, 75, 75, 255}}
{
    verticalZoom = 1.0f;
    horizontalZoom = 1.0f;
    // At least one point, so that points - 1 is a valid index and the caches are not empty.
    if (kleo != nullptr)
        points = std::max(1, kleo->GetNbPointPerCurve());
    for (auto& c : cache)
        c.assign(static_cast<std::size_t>(points), 0.0f);
    for (int id : kCurveIds)
        registrations.add(id);
    for (int id : kQuantIds)
        registrations.add(id);
    // The quantisations as the record holds them, then the four curves.
    if (facade != nullptr)
    {
        // The quantisations go first so that the curve pass below fills the caches with the right
        // steps.
        for (int id : kQuantIds)
            setParameter(id, facade->getParameter(id));
        for (int id : kCurveIds)
            setParameter(id, facade->getParameter(id));
    }
}

AutomationSmallCurveView::~AutomationSmallCurveView()
{
    registrations.removeAll();
}

// The number of curve points one quantised step holds. At tempo 120, 8 divisions give 48 / 8 = 6
// points; no quantisation gives 1, and the test also avoids a division by zero.
float AutomationSmallCurveView::step(int k) const
{
    const float q = quant[k & 3];
    return q == 0.0f ? 1.0f : (48.0f / q) * (120.0f / tempo);
}

void AutomationSmallCurveView::setParameter(int id, float value)
{
    int k = recorderOfParam(id, kParamRecorderCurve);
    if (k < 0)
    {
        k = recorderOfParam(id, kParamRecorderQuant);
        if (k < 0)
            return;
        // A value outside the list shows the curve unquantised, as "Off" does.
        const int choice = std::max(0, kQuantisations.indexOf(value));
        quant[k] = static_cast<float>(kQuantisations.entries[choice].target);
    }
    // The value of a curve parameter is not used: its arrival only says that the curve changed,
    // and the points are read again from the live curve. A quantisation change comes here too,
    // since the same curve then shows other steps.
    const float* live = kleo != nullptr ? kleo->GetCurve(k) : nullptr;
    std::vector<float>& c = cache[k];
    const float s = step(k);
    const int n = std::max(1, static_cast<int>(s));
    for (int i = 0; i < points; ++i)
    {
        // Each run of n points repeats the value at the start of its step. With s = 6, indices 6
        // to 11 all read point 6. With s = 9.6, n is 9 and index 18 reads trunc(2 * 9.6) = 19.
        // Late indices can pass the end, as 383 gives trunc(42 * 9.6) = 403, hence the clamp.
        const int at = quant[k] != 0.0f ? static_cast<int>(static_cast<float>(i / n) * s) : i;
        c[static_cast<std::size_t>(i)] =
            live != nullptr ? CurvePoints::Load(live, std::clamp(at, 0, points - 1)) : 0.0f;
    }
    repaint();
}

void AutomationSmallCurveView::setShownCurve(int k)
{
    shown = k & 3;
    if (instrument != nullptr)
        instrument->currentCurve = shown;
    setParameter(kCurveIds[shown], 1.0f);
    repaint();
}

float AutomationSmallCurveView::ValueAt(int k, float x) const
{
    const float u = (x - rx0) / realWidth * static_cast<float>(points - 1);
    // Written as a negation so that NaN is caught as well as an x left of the range; both give the
    // first point.
    if (!(u >= 0.0f))
        return cache[k & 3][0];
    const int i = std::min(static_cast<int>(u), points - 1);
    if (u == static_cast<float>(i) || i + 1 >= points)
        return cache[k & 3][static_cast<std::size_t>(i)];
    const float* live = kleo != nullptr ? kleo->GetCurve(k & 3) : nullptr;
    if (live == nullptr)
        return cache[k & 3][static_cast<std::size_t>(i)];
    // Between two points the live curve is interpolated, not the stepped cache. With 384 points,
    // rx0 at -1 and realWidth 2, x = 0 gives u = 191.5, the mean of points 191 and 192.
    const float f = u - static_cast<float>(i);
    return (1.0f - f) * CurvePoints::Load(live, i) + f * CurvePoints::Load(live, i + 1);
}

int AutomationSmallCurveView::ValueToIndex(float x) const
{
    // The result is not clamped: an x outside the range gives an index outside the curve.
    return static_cast<int>(static_cast<float>(points - 1) * (x - rx0) / realWidth);
}

bool AutomationSmallCurveView::mousePressed(int, int, int)
{
    if (!enabled)
        return false;
    if (instrument != nullptr)
        instrument->setParameter(kParamEditCurrentCurve, 1.0f);
    return true;
}

void AutomationSmallCurveView::visibleRange(float& lo, float& hi) const
{
    // The limits start reversed so that the first locator replaces them. In the table, entries 0
    // to 3 are the starts and 4 to 7 the stops. Without a table they stay reversed and the test
    // below falls back to the whole curve.
    lo = 1.0f;
    hi = -1.0f;
    const float* table = kleo != nullptr ? kleo->GetLocatorsHandler() : nullptr;
    if (table != nullptr)
        for (int k = 0; k < 4; ++k)
        {
            lo = std::min(lo, CurvePoints::Load(table, k));
            hi = std::max(hi, CurvePoints::Load(table, 4 + k));
        }
    // No span (every start at or past every stop): the whole curve rather than a mirror of it
    // or a division by zero.
    if (!(hi - lo > 0.0f))
    {
        lo = -1.0f;
        hi = 1.0f;
    }
}

void AutomationSmallCurveView::paint(CDrawContext* context, int px, int py)
{
    ScrollablePane::paint(context, px, py);
    if (context == nullptr)
        return;
    // The curves sit behind a translucent layer of the panel's background.
    if (APanel* panel = getContainingPanel())
    {
        CRect rect(px, py, px + width, py + height);
        panel->paintBack(context, rect, CPoint(x, y), kVeilAlpha);
    }
}

void AutomationSmallCurveView::_paint(float left, float, float, float, int w, int)
{
    if (w <= 0)
        return;
    float lo = -1.0f, hi = 1.0f;
    visibleRange(lo, hi);
    const float span = hi - lo;
    SetLineWidth(2);
    // The shown curve is drawn twice: in its turn, then again at the end so that no other curve
    // covers it.
    for (int k : {0, 1, 2, 3, shown})
        paintCurve(k, left, w, lo, span);
    SetLineWidth(1);
}

void AutomationSmallCurveView::paintCurve(int k, float left, int w, float lo, float span)
{
    const std::vector<float>& c = cache[k];
    auto at = [&](int j) { return c[static_cast<std::size_t>(std::clamp(j, 0, points - 1))]; };
    SetForeColor(k == shown ? shownColours[k] : otherColours[k]);
    MoveTo(left, ValueAt(k, lo));
    for (int i = 0; i < w; ++i)
    {
        // Turns a pixel column into a curve index. With lo = -0.5 and span 1, column 0 gives -95.5
        // + 191 = 95.5, so point 95; the middle column gives 191.
        const int j = static_cast<int>(((span * static_cast<float>(i) / static_cast<float>(w)) + lo) * 191.0f + 191.0f);
        LineTo(left + static_cast<float>(i) * realWidth / static_cast<float>(w), at(j));
    }

    KleoVarnV* plugin = kleo != nullptr ? kleo->getKleoVarnV() : nullptr;
    const float* table = plugin != nullptr ? plugin->GetAutomationRecorderRemanenceTable(k) : nullptr;
    if (table == nullptr)
        return;
    // Turns a curve index into a drawing x, stretched so that lo lands on -1 and hi on 1. With lo
    // = -0.5 and span 1, index 191 stays at 0. It must match the column mapping above, or the
    // trails would leave the curve.
    auto X = [&](int p) { return ((static_cast<float>(p) - 191.0f) / 191.0f) * 2.0f / span - 2.0f * lo / span - 1.0f; };
    auto position = [&](int row, int e) {
        const float p = CurvePoints::Load(table, row * kTrail + e);
        // Negative, too large and NaN entries all become -1, which ends or skips the trail.
        return (p >= 0.0f && p <= static_cast<float>(points - 1)) ? static_cast<int>(p) : -1;
    };
    for (int row = 0; row < kRows; ++row)
    {
        const int p0 = position(row, 0);
        if (p0 < 0)
            continue;  // an idle voice, or one whose note just began
        CColor colour = trailColours[k];
        SetForeColor(colour);
        MoveTo(X(p0), at(p0));
        int previous = p0;
        for (int e = 1; e < kTrail; ++e)
        {
            const int p = position(row, e);
            if (p < 0)
                break;
            SetForeColor(colour);
            // A trail runs back from entry 0 towards lower indices, following the curve point by
            // point. An entry with a higher index, as when play returned to the start, only moves
            // the pen, so no line crosses the display.
            if (previous >= p)
                for (int i = previous; i >= p; --i)
                    LineTo(X(i), at(i));
            else
                MoveTo(X(p), at(p));
            previous = p;
            colour = fade(colour);
        }
    }
}
