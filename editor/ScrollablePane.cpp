/*
 * Shows a part of a larger "real" coordinate range in a view with a scroll bar and a zoom zone on
 * each axis. Scroll and zoom are fractions from 0 to 1, and the thumbs, the hit tests and both
 * coordinate conversions are computed from them. Paint and mouse events are turned into real
 * coordinates and handed to the underscore hooks; the content draws back through MoveTo, DrawRect
 * and the other helpers, which use the context and origin that paint stored. When a bar or an
 * automatic scroll moves the view, SendMessages passes the new position to the linked panes.
 */
#include "ScrollablePane.h"

#include "AFrame.h"
#include "APanel.h"
#include "CDrawContext.h"
#include "COptionMenu.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr CColor kBarGrey{100, 100, 100, 0};
constexpr CColor kWhite{255, 255, 255, 255};

float clamp01(float v)
{
    // std::clamp would hand a NaN back unchanged, so it is caught first and becomes 0.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// A rectangle filled and framed, corners included, as the bars are drawn.
void box(CDrawContext* c, long l, long t, long r, long b)
{
    // r and b are the last pixels inside the box, hence the + 1 for the fill: l = 0 and r = 9 fill
    // ten columns. An empty extent, such as a thumb of length 0, draws nothing.
    if (r < l || b < t)
        return;
    c->fillRect(CRect(l, t, r + 1, b + 1));
    c->drawRect(CRect(l, t, r, b), kDrawStroked);
}
} // namespace

ScrollablePane::ScrollablePane(InstrumentInterface*, int width, int height, float x0, float x1, float y0, float y1,
                               int horizontalBarHeight, int verticalBarWidth, const CColor& background,
                               const CColor& track, const CColor& thumb, const CColor& spare,
                               const CColor& zoomHandle, const CColor& corner)
    : background(background), trackColour(track), thumbColour(thumb), spareColour(spare),
      zoomHandleColour(zoomHandle), cornerColour(corner)
{
    Resize(width, height, x0, x1, y0, y1, horizontalBarHeight, verticalBarWidth);
}

// The copy takes over range, scroll, zoom, colours and links, but not the menu, the drawing
// context or a drag in progress. The links are copied one way: the copy sends to the same panes,
// while none of them sends to the copy until it is subscribed there.
ScrollablePane::ScrollablePane(const ScrollablePane& other)
    : AComponent(), realWidth(other.realWidth), realHeight(other.realHeight), rx0(other.rx0), rx1(other.rx1),
      ry0(other.ry0), ry1(other.ry1), background(other.background), menu(nullptr),
      verticalZoomZone(other.verticalZoomZone), horizontalZoomZone(other.horizontalZoomZone),
      verticalZoom(other.verticalZoom), horizontalZoom(other.horizontalZoom), viewWidth(other.viewWidth),
      viewHeight(other.viewHeight), verticalBarWidth(other.verticalBarWidth),
      horizontalBarHeight(other.horizontalBarHeight), verticalScroll(other.verticalScroll),
      horizontalScroll(other.horizontalScroll), trackColour(other.trackColour), thumbColour(other.thumbColour),
      spareColour(other.spareColour), zoomHandleColour(other.zoomHandleColour), cornerColour(other.cornerColour),
      linked(other.linked)
{
    width = other.width;
    height = other.height;
}

ScrollablePane::~ScrollablePane() = default;

void ScrollablePane::Resize(int w, int h, float x0, float x1, float y0, float y1, int hBar, int vBar)
{
    // w and h are the outer size with the bars included: 200 wide with a vertical bar of 16 leaves
    // a view of 184.
    viewWidth = static_cast<float>(w - vBar);
    viewHeight = static_cast<float>(h - hBar);
    rx0 = x0;
    rx1 = x1;
    ry0 = y0;
    ry1 = y1;
    horizontalBarHeight = static_cast<float>(hBar);
    verticalBarWidth = static_cast<float>(vBar);
    realWidth = x1 - x0;
    realHeight = y1 - y0;
    // Each Resize starts again at the vertical middle and the left edge and lets go of a bar drag.
    // The zoom is kept.
    verticalScroll = 0.5f;
    horizontalScroll = 0.0f;
    draggingVerticalThumb = draggingHorizontalThumb = false;
    draggingVerticalZoom = draggingHorizontalZoom = false;
    grabOffset = 0;
    width = w;
    height = h;
}

void ScrollablePane::Resize(float x0, float x1, float y0, float y1)
{
    // Changes the range alone, with size and bars as they are, but the scroll position starts
    // again here too.
    Resize(width, height, x0, x1, y0, y1, static_cast<int>(horizontalBarHeight), static_cast<int>(verticalBarWidth));
    repaint();
}

void ScrollablePane::setBounds(int x, int y, int w, int h)
{
    // Unlike Resize, this keeps range, scroll, zoom and a running drag; just the view follows the
    // new size. The bars keep their thickness.
    viewWidth = static_cast<float>(w) - verticalBarWidth;
    viewHeight = static_cast<float>(h) - horizontalBarHeight;
    AComponent::setBounds(x, y, w, h);
}

// ---- geometry ---------------------------------------------------------------------------------

float ScrollablePane::visibleX() const
{
    // A range of no width (or none at all) shows whole.
    if (!(realWidth > 0.0f))
        return 1.0f;
    // The part of the range in view, as a fraction: zoom 1 shows the whole range, zoom 0 a single
    // unit of it. For a range of 101 and zoom 0.5 it is (100 * 0.5 + 1) / 101, about 0.505.
    return ((realWidth - 1.0f) * horizontalZoom + 1.0f) / realWidth;
}

float ScrollablePane::visibleY() const
{
    // Written as a negated test so that a NaN height also counts as no height.
    if (!(realHeight > 0.0f))
        return 1.0f;
    return ((realHeight - 1.0f) * verticalZoom + 1.0f) / realHeight;
}

int ScrollablePane::GetHorThumbWidth() const
{
    // The thumb covers the same fraction of its track as the view does of the range, rounded down:
    // 0.505 of a 200 pixel track gives 100.
    return static_cast<int>(visibleX() * trackLengthX());
}

int ScrollablePane::GetVertThumbWidth() const
{
    return static_cast<int>(visibleY() * trackLengthY());
}

int ScrollablePane::GetHorThumbStart() const
{
    // Scroll is a fraction of the room the thumb leaves free, not of the track: scroll 0.5 on a
    // track of 200 with a thumb of 100 starts it at 50. HorScroll is the way back.
    return static_cast<int>(horizontalScroll * (trackLengthX() - static_cast<float>(GetHorThumbWidth())));
}

int ScrollablePane::GetVertThumbStart() const
{
    return static_cast<int>(verticalScroll * (trackLengthY() - static_cast<float>(GetVertThumbWidth())));
}

ScrollablePane::RealPoint ScrollablePane::real_to_screen(float rx, float ry) const
{
    const float vx = visibleX();
    const float vy = visibleY();
    const float w = viewWidth;
    const float h = viewHeight;
    const float rw = realWidth != 0.0f ? realWidth : 1.0f;
    const float rh = realHeight != 0.0f ? realHeight : 1.0f;
    // The result includes the origin given to paint, so it fits the drawing context and not the
    // mouse methods. The added half turns the later cut to whole pixels into rounding. For a range
    // 0 to 100 shown whole in 101 pixels at origin 0, 50 becomes 50.5 and is drawn at pixel 50.
    const float sx = ((rx - rx0) / rw * (w - 1.0f) - w * horizontalScroll * (1.0f - vx)) / vx + 0.5f +
                     static_cast<float>(originX);
    // Real y grows upwards and screen y downwards, so the distance is measured from ry1, the top.
    // An empty range was given the divisor 1 above, to avoid dividing by zero.
    const float sy = ((ry1 - ry) / rh * (h - 1.0f) - h * verticalScroll * (1.0f - vy)) / vy + 0.5f +
                     static_cast<float>(originY);
    return {sx, sy};
}

ScrollablePane::RealPoint ScrollablePane::screen_to_real(float sx, float sy) const
{
    const float vx = visibleX();
    const float vy = visibleY();
    const float w = viewWidth > 0.0f ? viewWidth : 1.0f;
    const float h = viewHeight > 0.0f ? viewHeight : 1.0f;
    // Takes pane coordinates, without the origin that real_to_screen adds. With a range 0 to 100,
    // a view of 100 pixels, half of it visible and scroll 1, the left edge gives 100 * (0 + 0.5 *
    // 100) / 100 = 50 and the right edge 100.
    const float rx = rx0 + realWidth * (vx * sx + (1.0f - vx) * viewWidth * horizontalScroll) / w;
    const float ry = ry1 - realHeight * (vy * sy + (1.0f - vy) * viewHeight * verticalScroll) / h;
    return {rx, ry};
}

bool ScrollablePane::PointInScreen(int x, int y) const
{
    // The right and bottom limits are excluded, since the bars' first pixels lie there.
    return x >= 0 && static_cast<float>(x) < viewWidth && y >= 0 && static_cast<float>(y) < viewHeight;
}

bool ScrollablePane::PointOnHorizontalScrollBar(int x, int y) const
{
    const float fy = static_cast<float>(y);
    // Ends at the track's length: what follows along the bar is the zoom zone.
    return fy >= viewHeight && fy < viewHeight + horizontalBarHeight && x >= 0 &&
           static_cast<float>(x) < trackLengthX();
}

bool ScrollablePane::PointOnVerticalScrollBar(int x, int y) const
{
    const float fx = static_cast<float>(x);
    return fx >= viewWidth && fx < viewWidth + verticalBarWidth && y >= 0 && static_cast<float>(y) < trackLengthY();
}

bool ScrollablePane::PointOnHorizontalScrollThumb(int x, int y) const
{
    const float fy = static_cast<float>(y);
    const int start = GetHorThumbStart();
    // The start is included and the end excluded; a thumb of length 0 is never hit.
    return fy >= viewHeight && fy < viewHeight + horizontalBarHeight && x >= start && x < start + GetHorThumbWidth();
}

bool ScrollablePane::PointOnVerticalScrollThumb(int x, int y) const
{
    const float fx = static_cast<float>(x);
    const int start = GetVertThumbStart();
    return fx >= viewWidth && fx < viewWidth + verticalBarWidth && y >= start && y < start + GetVertThumbWidth();
}

bool ScrollablePane::PointOnHorZoomZone(int x, int y) const
{
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // Reaches past the view over the corner between the bars. The vertical zone does the same, so
    // a point in the corner is in both.
    return fy >= viewHeight && fy < viewHeight + horizontalBarHeight && fx >= trackLengthX() &&
           fx < viewWidth + verticalBarWidth;
}

bool ScrollablePane::PointOnVertZoomZone(int x, int y) const
{
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    return fx >= viewWidth && fx < viewWidth + verticalBarWidth && fy >= trackLengthY() &&
           fy < viewHeight + horizontalBarHeight;
}

void ScrollablePane::Constrain(int& x, int& y) const
{
    // std::clamp needs its lower limit not above the upper one; the max keeps that true for a view
    // of no size, where the result is 0.
    x = std::clamp(x, 0, std::max(0, static_cast<int>(viewWidth) - 1));
    y = std::clamp(y, 0, std::max(0, static_cast<int>(viewHeight) - 1));
}

void ScrollablePane::HorScroll(int p)
{
    // p is the wanted start of the thumb in track pixels. With a track of 200 and a thumb of 100
    // the room is 100, so 50 gives scroll 0.5, and anything past either end stops there.
    const float room = trackLengthX() - static_cast<float>(GetHorThumbWidth());
    // A thumb that fills its track has nowhere to go: the position stays.
    if (room > 0.0f)
        horizontalScroll = clamp01(static_cast<float>(p) / room);
}

void ScrollablePane::VertScroll(int p)
{
    const float room = trackLengthY() - static_cast<float>(GetVertThumbWidth());
    if (room > 0.0f)
        verticalScroll = clamp01(static_cast<float>(p) / room);
}

void ScrollablePane::HorZoom(float p)
{
    // The zone is the stretch of the view behind the track. With a view of 200 and a track of 150,
    // p = 175 gives zoom 0.5; a point over the corner, at 200 or more, gives 1.
    const float zone = viewWidth - trackLengthX();
    if (zone > 0.0f)
        horizontalZoom = clamp01((p - trackLengthX()) / zone);
}

void ScrollablePane::VertZoom(float p)
{
    const float zone = viewHeight - trackLengthY();
    if (zone > 0.0f)
        verticalZoom = clamp01((p - trackLengthY()) / zone);
}

float ScrollablePane::zoomFromX(int x) const
{
    const float zone = viewWidth - trackLengthX();
    // The formula of HorZoom as a plain query: without a zone it returns the present zoom, so
    // assigning the result changes nothing.
    return zone > 0.0f ? clamp01((static_cast<float>(x) - trackLengthX()) / zone) : horizontalZoom;
}

float ScrollablePane::zoomFromY(int y) const
{
    const float zone = viewHeight - trackLengthY();
    return zone > 0.0f ? clamp01((static_cast<float>(y) - trackLengthY()) / zone) : verticalZoom;
}

// ---- paint ------------------------------------------------------------------------------------

void ScrollablePane::paint(CDrawContext* c, int x, int y)
{
    CRect area(x, y, x + width, y + height);
    paint(c, x, y, area);
}

void ScrollablePane::paint(CDrawContext* c, int ox, int oy, CRect& area)
{
    upToDate = true;
    if (c == nullptr)
        return;
    // The drawing helpers and real_to_screen work from these three values, so they must be set
    // before _paint is called.
    context = c;
    originX = ox;
    originY = oy;
    const long w = static_cast<long>(viewWidth);
    const long h = static_cast<long>(viewHeight);

    CRect saved;
    c->getClipRect(saved);
    CRect view(ox, oy, ox + w, oy + h);
    CRect clip = view;
    // Content is held to the view, the area asked for and the clip already in force, so it cannot
    // draw over the bars.
    clip.bound(area);
    clip.bound(saved);
    c->setClipRect(clip);

    if (!(background == kTransparentCColor))
    {
        c->setFillColor(background);
        c->setFrameColor(background);
        c->fillRect(view);
    }
    else if (APanel* panel = getContainingPanel())
    {
        CRect part = clip;
        if (!part.isEmpty())
        {
            // The place of the clipped part in the panel's own coordinates, so that its background
            // lines up: a pane at x = 20 painted at ox = 120 with a part starting at 130 asks for
            // 20 + 10 = 30.
            const CPoint at(x + (part.left - ox), y + (part.top - oy));
            panel->paintBack(c, part, at, 255);
        }
    }

    const RealPoint topLeft = screen_to_real(0.0f, 0.0f);
    const RealPoint bottomRight = screen_to_real(viewWidth, viewHeight);
    // The hook gets left, right, bottom, top in real coordinates. The lower screen edge holds the
    // smaller y, so bottomRight supplies the bottom.
    if (!clip.isEmpty())
        _paint(topLeft.first, bottomRight.first, bottomRight.second, topLeft.second, static_cast<int>(w),
               static_cast<int>(h));

    // The bars lie outside the view, so the content's clip must go first. Line width and draw mode
    // are set again because _paint may have changed them.
    c->setClipRect(saved);
    c->setLineWidth(1);
    c->setDrawMode(kCopyMode);
    c->setFillColor(kBarGrey);
    c->setFrameColor(kWhite);
    const long hb = static_cast<long>(horizontalBarHeight);
    const long vb = static_cast<long>(verticalBarWidth);
    const long th = static_cast<long>(trackLengthX());
    const long tv = static_cast<long>(trackLengthY());
    if (hb > 0 && horizontalZoomZone != 0.0f)
        box(c, ox + th, oy + h, ox + w - 1, oy + h + hb - 1);
    if (vb > 0 && verticalZoomZone != 0.0f)
        box(c, ox + w, oy + tv, ox + w + vb - 1, oy + h - 1);

    c->setFillColor(zoomHandleColour);
    if (hb > 0 && horizontalZoomZone != 0.0f)
    {
        // z is the distance the ten pixel handle can travel in its zone. With a view of 200 and a
        // zone of 0.25 it is 40: zoom 0 puts the handle at 150 and zoom 1 at 190, where it ends on
        // the view's last pixel, 199.
        const int z = static_cast<int>(horizontalZoomZone * viewWidth - 10.0f);
        const long hx = ox + static_cast<long>(viewWidth - static_cast<float>(z) - 10.0f +
                                               static_cast<float>(z) * horizontalZoom);
        box(c, hx, oy + h, hx + 9, oy + h + hb - 1);
    }
    if (vb > 0 && verticalZoomZone != 0.0f)
    {
        const int z = static_cast<int>(verticalZoomZone * viewHeight - 10.0f);
        const long hy = oy + static_cast<long>(viewHeight - static_cast<float>(z) - 10.0f +
                                               static_cast<float>(z) * verticalZoom);
        box(c, ox + w, hy, ox + w + vb - 1, hy + 9);
    }

    c->setFillColor(trackColour);
    c->setFrameColor(trackColour);
    if (hb > 0)
        box(c, ox, oy + h, ox + th - 1, oy + h + hb - 1);
    if (vb > 0)
        box(c, ox + w, oy, ox + w + vb - 1, oy + tv - 1);

    // Drawn after the track, to lie on top of it. The frame colour is not changed, so the thumb is
    // outlined in the track's colour.
    c->setFillColor(thumbColour);
    if (hb > 0)
    {
        const long start = ox + GetHorThumbStart();
        box(c, start, oy + h, start + GetHorThumbWidth() - 1, oy + h + hb - 1);
    }
    if (vb > 0)
    {
        const long start = oy + GetVertThumbStart();
        box(c, ox + w, start, ox + w + vb - 1, start + GetVertThumbWidth() - 1);
    }

    // The corner exists only where two bars meet.
    if (hb > 0 && vb > 0)
    {
        c->setFillColor(cornerColour);
        c->setFrameColor(cornerColour);
        box(c, ox + w, oy + h, ox + w + vb - 1, oy + h + hb - 1);
    }
}

// ---- mouse ------------------------------------------------------------------------------------

bool ScrollablePane::mousePressed(int x, int y, int buttons)
{
    // The tests run from zoom zones to thumbs to the rest of each track, then the view, and the
    // first match takes the press. The order matters: the corner goes to the horizontal zoom, and
    // a press on a thumb must be recognised before the track test, which would move the thumb.
    mouseDown = true;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const bool inBottomBar = fy >= viewHeight && fy < viewHeight + horizontalBarHeight;
    const bool inRightBar = fx >= viewWidth && fx < viewWidth + verticalBarWidth;

    if (inBottomBar && fx < viewWidth + verticalBarWidth && fx >= trackLengthX())
    {
        horizontalZoom = zoomFromX(x);
        draggingHorizontalZoom = true;
    }
    else if (inRightBar && fy < viewHeight + horizontalBarHeight && fy >= trackLengthY())
    {
        verticalZoom = zoomFromY(y);
        draggingVerticalZoom = true;
    }
    else if (PointOnHorizontalScrollThumb(x, y))
    {
        draggingHorizontalThumb = true;
        // How far into the thumb the mouse took hold, so that it does not jump: grabbed at 60 with
        // its start at 50, the offset is 10, and a drag to 80 puts the start at 70.
        grabOffset = x - GetHorThumbStart();
    }
    else if (inBottomBar && x >= 0 && fx < trackLengthX())
    {
        // The thumb centres on the click, and the same press drags it on.
        HorScroll(x - GetHorThumbWidth() / 2);
        draggingHorizontalThumb = true;
        // Measured after the scroll, because near an end of the track the thumb stops and is not
        // centred on the click.
        grabOffset = x - GetHorThumbStart();
    }
    else if (PointOnVerticalScrollThumb(x, y))
    {
        draggingVerticalThumb = true;
        grabOffset = y - GetVertThumbStart();
    }
    else if (inRightBar && y >= 0 && fy < trackLengthY())
    {
        VertScroll(y - GetVertThumbWidth() / 2);
        draggingVerticalThumb = true;
        grabOffset = y - GetVertThumbStart();
    }
    else if (PointInScreen(x, y))
    {
        if (menu != nullptr && buttons == kRButton)
        {
            // The menu takes over from here: with mouseDown cleared, mouseDragged ignores the
            // moves that follow.
            mouseDown = false;
            ShowMenu(x, y);
            return true;
        }
        const RealPoint r = screen_to_real(fx, fy);
        contentDrag = true;
        // A press on the content moves neither scroll nor zoom, so the linked panes are not told,
        // and the hook decides whether to repaint.
        if (_mousePressed(r.first, r.second, buttons))
            repaint();
        return true;
    }
    else
    {
        return true;
    }
    // Reached by the bar and zoom branches alone; the others have returned by now.
    SendMessages(this);
    repaint();
    return true;
}

bool ScrollablePane::mouseDragged(int x, int y)
{
    if (!mouseDown)
        return false;
    if (draggingHorizontalZoom || draggingVerticalZoom)
    {
        // A press sets at most one of the drag flags, so testing one of a pair settles which axis
        // moves.
        if (draggingHorizontalZoom)
            horizontalZoom = zoomFromX(x);
        else
            verticalZoom = zoomFromY(y);
        SendMessages(this);
        repaint();
        return true;
    }
    if (draggingHorizontalThumb || draggingVerticalThumb)
    {
        if (draggingHorizontalThumb)
            HorScroll(x - grabOffset);
        else
            VertScroll(y - grabOffset);
        SendMessages(this);
        repaint();
        return true;
    }

    bool scrolled = false;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    if (viewWidth > 0.0f && (fx >= viewWidth || x < 0))
    {
        // Dragging past an edge scrolls faster with distance: 1 pixel plus a tenth of the
        // overshoot, at most 3. Ten pixels beyond a view 200 wide is a step of 2, which adds 2 /
        // 200 = 0.01 to the scroll. The scroll advances once per drag event, not by a timer.
        const float step = std::min(fx >= viewWidth ? (fx - viewWidth) / 10.0f + 1.0f : -fx / 10.0f + 1.0f, 3.0f);
        horizontalScroll = fx >= viewWidth ? std::min(horizontalScroll + step / viewWidth, 1.0f)
                                           : std::max(horizontalScroll - step / viewWidth, 0.0f);
        // Brings the point back to the nearest pixel of the view, so that the content drag below
        // still receives it.
        Constrain(x, y);
        SendMessages(this);
        scrolled = true;
    }
    if (viewHeight > 0.0f && (fy >= viewHeight || y < 0))
    {
        const float step =
            std::min(fy >= viewHeight ? (fy - viewHeight) / 10.0f + 1.0f : -fy / 10.0f + 1.0f, 3.0f);
        verticalScroll = fy >= viewHeight ? std::min(verticalScroll + step / viewHeight, 1.0f)
                                          : std::max(verticalScroll - step / viewHeight, 0.0f);
        Constrain(x, y);
        SendMessages(this);
        scrolled = true;
    }
    bool changed = false;
    if (PointInScreen(x, y) && contentDrag)
    {
        // Converted after the scrolling above, so the content gets the real position now under the
        // edge.
        const RealPoint r = screen_to_real(static_cast<float>(x), static_cast<float>(y));
        changed = _mouseDragged(r.first, r.second);
    }
    if (scrolled || changed)
        repaint();
    return true;
}

bool ScrollablePane::mouseReleased(int x, int y)
{
    // This release belongs to the press that opened the menu, so the content hook does not see it.
    if (menuShown)
    {
        menuShown = false;
        return true;
    }
    mouseDown = false;
    Constrain(x, y);
    const RealPoint r = screen_to_real(static_cast<float>(x), static_cast<float>(y));
    // Called after a bar or zoom drag as well, with the point held inside the view; a hook must
    // cope with a release that had no content press before it.
    const bool changed = _mouseReleased(r.first, r.second);
    draggingHorizontalThumb = draggingVerticalThumb = false;
    draggingHorizontalZoom = draggingVerticalZoom = false;
    contentDrag = false;
    if (changed)
        repaint();
    return true;
}

bool ScrollablePane::mouseMoved(int x, int y)
{
    // The point is not constrained here, so over the bars the hook gets coordinates beyond the
    // visible part.
    const RealPoint r = screen_to_real(static_cast<float>(x), static_cast<float>(y));
    if (_mouseMoved(r.first, r.second))
        repaint();
    return true;
}

// ---- menu and linked panes ----------------------------------------------------------------------

void ScrollablePane::ShowMenu(int x, int y)
{
    if (menu == nullptr)
        return;
    const long ax = x + getAbsolutePosX(true);
    const long ay = y + getAbsolutePosY(true);
    // An empty rectangle at the click, in absolute coordinates, is the menu's anchor.
    menu->setViewSize(CRect(ax, ay, ax, ay), true);
    menuShown = true;
    if (AFrame* f = getFrame())
        f->showMenu(menu);
}

void ScrollablePane::valueChanged(CControl* control)
{
    if (control != nullptr && control == menu)
        _menuPressed(menu->getCurrent());
}

void ScrollablePane::Subscribe(ScrollablePane* pane)
{
    // The link goes one way; two panes that should follow each other must each subscribe the
    // other. The list holds plain pointers that the destructor does not take out of other panes,
    // so a pane must be unsubscribed before it is deleted.
    if (pane != nullptr && pane != this)
        linked.push_back(pane);
}

void ScrollablePane::UnSubscribe(ScrollablePane* pane)
{
    // Takes out every entry for the pane, so one call is enough even if it was subscribed twice.
    linked.remove(pane);
}

void ScrollablePane::SendMessages(ScrollablePane* from)
{
    for (ScrollablePane* p : linked)
    {
        if (p == from)
            continue;
        // Positions are passed on only between views of equal size on that axis, so a pane beside
        // this one can share its vertical scroll and keep its own horizontal one.
        if (p->viewWidth == viewWidth &&
            (p->horizontalScroll != horizontalScroll || p->horizontalZoom != horizontalZoom))
        {
            p->horizontalScroll = horizontalScroll;
            p->horizontalZoom = horizontalZoom;
            // The new values are stored before this call. In a ring of linked panes the message
            // therefore ends at the first pane that already has them, instead of going round for
            // ever.
            p->SendMessages(this);
            p->repaint();
        }
        if (p->viewHeight == viewHeight && (p->verticalScroll != verticalScroll || p->verticalZoom != verticalZoom))
        {
            p->verticalScroll = verticalScroll;
            p->verticalZoom = verticalZoom;
            p->SendMessages(this);
            p->repaint();
        }
    }
}

// ---- drawing in real coordinates ------------------------------------------------------------------

namespace
{
// A float beyond the pixel type's range (a content value of 1e38, an infinity, a NaN) has no
// conversion: such a point is put far outside every view instead, where the drawing clips it.
CCoord toPixel(float v)
{
    // A power of two, which a float holds exactly and which fits a 32-bit integer.
    constexpr float kFar = 1 << 30;
    return static_cast<CCoord>(std::isnan(v) ? -kFar : std::clamp(v, -kFar, kFar));
}

CPoint toPixel(const ScrollablePane::RealPoint& p)
{
    return CPoint(toPixel(p.first), toPixel(p.second));
}
} // namespace

void ScrollablePane::MoveTo(float x, float y)
{
    // Before the first paint there is no context, and this helper, like the others below, does
    // nothing.
    if (context != nullptr)
        context->moveTo(toPixel(real_to_screen(x, y)));
}

void ScrollablePane::LineTo(float x, float y)
{
    if (context != nullptr)
        context->lineTo(toPixel(real_to_screen(x, y)));
}

void ScrollablePane::DrawLine(float x1, float y1, float x2, float y2)
{
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

void ScrollablePane::DrawPoly(std::pair<float, float>* points, int count, bool filled)
{
    if (context == nullptr || points == nullptr || count <= 0)
        return;
    std::vector<CPoint> pixels;
    pixels.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        pixels.push_back(toPixel(real_to_screen(points[i].first, points[i].second)));
    context->drawPolygon(pixels.data(), count, filled ? kDrawFilledAndStroked : kDrawStroked);
}

void ScrollablePane::DrawRect(float x1, float y1, float x2, float y2, bool filled)
{
    if (context == nullptr)
        return;
    const CPoint a = toPixel(real_to_screen(x1, y1));
    const CPoint b = toPixel(real_to_screen(x2, y2));
    // Real y is turned over on the screen and the caller may give the corners in any order, so
    // they are sorted into left, top, right and bottom.
    CRect r(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    context->drawRect(r, filled ? kDrawFilledAndStroked : kDrawStroked);
}

void ScrollablePane::DrawCircle(float x, float y, float r, bool filled)
{
    if (context == nullptr)
        return;
    const CPoint c = toPixel(real_to_screen(x, y));
    // The centre is in real coordinates but the radius is in pixels, so the circle keeps its size
    // at every zoom. r = 5 gives a square from 4 pixels before the centre to 4 after it.
    const long ri = static_cast<long>(r);
    CRect square(c.x - ri + 1, c.y - ri + 1, c.x + ri - 1, c.y + ri - 1);
    context->drawEllipse(square, filled ? kDrawFilledAndStroked : kDrawStroked);
}

void ScrollablePane::SetForeColor(const CColor& c)
{
    // With an opaque background, paint leaves both frame and fill in the background colour, so
    // content must set its own colours before it draws.
    if (context != nullptr)
        context->setFrameColor(c);
}

void ScrollablePane::SetBackColor(const CColor& c)
{
    if (context != nullptr)
        context->setFillColor(c);
}

void ScrollablePane::SetFontColor(const CColor& c)
{
    if (context != nullptr)
        context->setFontColor(c);
}

void ScrollablePane::SetLineStyle(CLineStyle style)
{
    if (context != nullptr)
        context->setLineStyle(style);
}

void ScrollablePane::SetLineWidth(int w)
{
    // Holds for the rest of the content's drawing; paint goes back to width 1 for the bars.
    if (context != nullptr)
        context->setLineWidth(w);
}

void ScrollablePane::SetDrawMode(CDrawMode mode)
{
    if (context != nullptr)
        context->setDrawMode(mode);
}
