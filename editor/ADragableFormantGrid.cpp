/*
 * Turns mouse positions on a formant pad into pairs of parameter values, and parameter values back
 * into pixel positions. Both directions meet in centres: dragStep fills it from the mouse,
 * placeFromParameter from incoming values, and the hit test and paint read it. From press to
 * release held names the point being moved; outside a drag it is -1, and dragStep must not run
 * then because it indexes centres with it. Values come in through setParameter for the ids
 * registered in the constructor. A second, simpler widget shows one strip frame for one parameter
 * and shares the frame calculation.
 */
#include "ADragableFormantGrid.h"

#include "ASwitchStyle.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "KleoVarnVInterface.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kTick = kParamOpenPageTick;
constexpr int kVowelSection = kParamVowelSectionRequest;
// Half the side of a point's square. The hit test and the drawing both use it, so the area that
// can be grabbed follows what is seen.
constexpr int kHalfBox = 8;
constexpr CColor kBarColour{255, 0, 0, 255};
constexpr CColor kTurnColour{64, 0, 0, 255};
// A value written as n / 109 reads back as a hair under n in float: the pixel it was written
// from, not the one before.
constexpr float kGridSlack = 1.0e-3f;

// Called from initialiser lists, where the instrument has not been checked for null yet.
GuiInterface* guiOf(InstrumentInterface* instrument)
{
    return instrument != nullptr ? instrument->getGuiInterface() : nullptr;
}

// The frame a strip shows for a value 0..1.
int frameOf(const ASwitchStyle* style, float value)
{
    // The negated comparison also turns NaN away; a test for value < 0 would let it through to the
    // cast.
    if (style == nullptr || style->positions <= 0 || !(value >= 0.0f))
        return 0;
    // Truncation gives equal bands and the minimum catches the top end: with 4 positions, 0.5
    // gives frame 2, while 1.0 gives 4 and is held at 3.
    return std::min(static_cast<int>(static_cast<float>(style->positions) * value), style->positions - 1);
}
} // namespace

// kleo stays null when the instrument does not implement that interface; paint then falls back on
// the pad's own listener position.
ADragableFormantGrid::ADragableFormantGrid(ASwitchStyle* background, ASwitchStyle* a, ASwitchStyle* e,
                                           ASwitchStyle* i, ASwitchStyle* o, ASwitchStyle* u, ASwitchStyle* listener,
                                           InstrumentInterface* instrument, int id)
    : styles{background, a, e, i, o, u, listener}, instrument(instrument),
      kleo(dynamic_cast<KleoVarnVInterface*>(instrument)), id(id), registrations(guiOf(instrument), this)
{
    if (background != nullptr)
    {
        width = background->width;
        height = background->height;
    }
    // The tick's id names no coordinate, so for it setParameter moves nothing and just repaints.
    registrations.add(kTick);
    registrations.add(id);
    // This loop needs the vowel ids to be consecutive, x and y alternating, which is also what
    // xParameter and yParameter assume with their step of 2.
    for (int p = kParamFormantAX; p <= kParamFormantUY; ++p)
        registrations.add(p);
    registrations.add(kParamFormantListenerX);
    registrations.add(kParamFormantListenerY);
    // The points start where the sound has them, not at fixed places a click would write back.
    if (instrument != nullptr)
        for (int point = 0; point < kPoints; ++point)
        {
            placeFromParameter(xParameter(point), instrument->getParameter(xParameter(point)));
            placeFromParameter(yParameter(point), instrument->getParameter(yParameter(point)));
        }
}

ADragableFormantGrid::~ADragableFormantGrid()
{
    // The registrations carry this pad's pointer, so they must end before the pad does.
    registrations.removeAll();
}

void ADragableFormantGrid::placeFromParameter(int parameter, float value)
{
    // std::clamp lets NaN through, and the centres are later cast to integers. A value that is not
    // finite therefore leaves the point where it was.
    if (!std::isfinite(value))
        return;
    for (int point = 0; point < kPoints; ++point)
    {
        if (parameter == xParameter(point))
            centres[point][0] = std::floor(static_cast<float>(kRangeX) * std::clamp(value, 0.0f, 1.0f) + kGridSlack);
        else if (parameter == yParameter(point))
            centres[point][1] = std::floor(static_cast<float>(kRangeY) * std::clamp(value, 0.0f, 1.0f) + kGridSlack);
    }
}

void ADragableFormantGrid::setParameter(int parameter, float value)
{
    // Nothing is written back to the instrument here, so an incoming value cannot start a round of
    // further writes.
    placeFromParameter(parameter, value);
    repaint();
}

float ADragableFormantGrid::getValue()
{
    return instrument != nullptr ? instrument->getParameter(id) : 0.0f;
}

void ADragableFormantGrid::setStyle(ASwitchStyle* background, ASwitchStyle* a, ASwitchStyle* e, ASwitchStyle* i,
                                    ASwitchStyle* o, ASwitchStyle* u, ASwitchStyle* listener)
{
    // Only the pointers change; width and height stay as the constructor took them from its
    // background.
    ASwitchStyle* next[7] = {background, a, e, i, o, u, listener};
    std::copy(std::begin(next), std::end(next), std::begin(styles));
    repaint();
}

bool ADragableFormantGrid::mousePressed(int mx, int my, int)
{
    // A further press during a drag, say with another button, keeps the held point and its grab
    // offset.
    if (held < 0)
    {
        // The listener is the default when no box is hit. The grab offsets are still zero then, so
        // it lands right under the mouse.
        held = kListener;
        for (int k = kListener; k >= 0; --k)
        {
            const auto cx = static_cast<int>(centres[k][0]);
            const auto cy = static_cast<int>(centres[k][1]);
            // Both bounds are exclusive: a centre at 62 is hit from 55 to 69.
            if (cx - kHalfBox < mx && mx < cx + kHalfBox && cy - kHalfBox < my && my < cy + kHalfBox)
            {
                held = k;
                // Keeps the point from jumping to the mouse: a centre at 62 pressed at 58 stores
                // 4, and dragStep adds it back to get 62.
                grabX = cx - mx;
                grabY = cy - my;
                break;
            }
        }
    }
    dragStep(mx, my);
    return true;
}

bool ADragableFormantGrid::mouseDragged(int mx, int my)
{
    if (held >= 0)
        dragStep(mx, my);
    return true;
}

bool ADragableFormantGrid::mouseReleased(int, int)
{
    held = -1;
    // Clearing the offsets matters for the next press on empty ground, which sets none of its own.
    grabX = grabY = 0;
    return true;
}

void ADragableFormantGrid::dragStep(int mx, int my)
{
    // The clamp keeps the written values within 0 to 1, however far outside the pad the mouse is
    // dragged.
    const int x = std::clamp(mx + grabX, 0, kRangeX);
    const int y = std::clamp(my + grabY, 0, kRangeY);
    centres[held][0] = static_cast<float>(x);
    centres[held][1] = static_cast<float>(y);
    if (instrument != nullptr)
    {
        // Taken once, so that both coordinates go to the same point even if held changes during
        // the first call.
        const int point = held;
        instrument->setParameter(xParameter(point), static_cast<float>(x) / static_cast<float>(kRangeX));
        instrument->setParameter(yParameter(point), static_cast<float>(y) / static_cast<float>(kRangeY));
        instrument->setParameter(kVowelSection, 0.0f);
    }
    repaint();
}

void ADragableFormantGrid::paint(CDrawContext* c, int px, int py)
{
    upToDate = true;
    if (c == nullptr || !visible)
        return;
    // Points near the edges reach past the field: the pad's own rectangle cuts them off.
    CRect saved;
    c->getClipRect(saved);
    CRect clip(px, py, px + width, py + height);
    // Intersecting with the previous clip keeps the pad from drawing outside the area its caller
    // allowed.
    clip.bound(saved);
    c->setClipRect(clip);

    if (ASwitchStyle* bg = styles[0]; bg != nullptr && bg->strip != nullptr)
        bg->strip->draw(c, CRect(px, py, px + width, py + height), CPoint(0, frameOf(bg, getValue()) * bg->height));
    for (int k = 0; k < 5; ++k)
    {
        ASwitchStyle* s = styles[k + 1];
        if (s == nullptr || s->strip == nullptr)
            continue;
        const long cx = px + static_cast<long>(centres[k][0]);
        const long cy = py + static_cast<long>(centres[k][1]);
        s->strip->drawTransparent(c, CRect(cx - kHalfBox, cy - kHalfBox, cx + kHalfBox, cy + kHalfBox), CPoint(0, 0));
    }

    // These are fallbacks in case there is no engine to ask; otherwise the calls below overwrite
    // them.
    float u = centres[kListener][0] / kRangeX;
    float v = centres[kListener][1] / kRangeY;
    float radius = 0.0f;
    if (kleo != nullptr)
    {
        kleo->GetFormantPointPos(kListener, &u, &v);
        kleo->GetFormantPointRadius(&radius);
    }
    // Casting a NaN or infinite float to long is undefined, so the bar goes to the middle instead.
    if (!std::isfinite(u) || !std::isfinite(v))
        u = v = 0.5f;
    if (!std::isfinite(radius))
        radius = 0.0f;
    const long lx = px + static_cast<long>(static_cast<float>(kRangeX) * u);
    const long ly = py + static_cast<long>(static_cast<float>(kRangeY) * v);
    c->setDrawMode(kCopyMode);
    c->setLineWidth(4);
    c->setFrameColor(kBarColour);
    c->moveTo(CPoint(lx - 2, ly));
    c->lineTo(CPoint(lx + 2, ly));

    // For a radius of 0.25, r is 28: the ellipse spans 27 to 83 across and, flattened by 0.9, 22
    // to 73 down.
    const float r = 112.0f * radius;
    c->setLineWidth(1);
    c->setFrameColor(kTurnColour);
    c->drawEllipse(CRect(px + static_cast<long>(55.0f - r), py + static_cast<long>(48.0f - 0.9f * r),
                         px + static_cast<long>(55.0f + r), py + static_cast<long>(48.0f + 0.9f * r)),
                   kDrawStroked);
    // The context is shared with whatever draws next, so the caller's clip must be back in place.
    c->setClipRect(saved);
}

// ---- ADragableFormant ------------------------------------------------------------------------------

ADragableFormant::ADragableFormant(ASwitchStyle* style, InstrumentInterface* instrument, int id)
    : style(style), instrument(instrument), id(id), registrations(guiOf(instrument), this)
{
    if (style != nullptr)
    {
        width = style->width;
        height = style->height;
    }
    registrations.add(id);
}

ADragableFormant::~ADragableFormant()
{
    registrations.removeAll();
}

float ADragableFormant::getValue()
{
    return instrument != nullptr ? instrument->getParameter(id) : 0.0f;
}

void ADragableFormant::setStyle(ASwitchStyle* s)
{
    style = s;
    repaint();
}

void ADragableFormant::paint(CDrawContext* c, int px, int py)
{
    upToDate = true;
    if (c == nullptr || style == nullptr || style->strip == nullptr)
        return;
    // The value is read at draw time, which is why this widget's setParameter can ignore its
    // arguments and just repaint.
    style->strip->drawTransparent(c, CRect(px, py, px + width, py + height),
                                  CPoint(0, frameOf(style, getValue()) * style->height));
}
