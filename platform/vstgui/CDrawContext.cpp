/*
 * Draws lines, shapes, points and text into a juce::Image along two paths. Text, and lines and
 * shapes in kAntialias mode, go through a juce::Graphics made on first use; in the other modes
 * lines and shapes are marked in a byte mask and then written straight to the pixels, with filled
 * rectangles sent as plain spans. Callers' coordinates get the offset added, while clip, mask and
 * touched area are kept in image coordinates. Both paths record what they changed through touch,
 * and the destructor reports that area to the frame.
 */
#include "CDrawContext.h"

#include "CFrame.h"
#include "FramePeer.h"
#include "VSTGUIInternals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

using namespace vstgui_detail;

namespace
{
// The colour as the image stores it. Alpha 0 becomes 255, since such colours draw opaque; {200,
// 100, 0, 128} becomes 100, 50, 0 at alpha 128.
juce::PixelARGB premultiplied(const CColor& c)
{
    juce::PixelARGB p(c.alpha == 0 ? 255 : c.alpha, c.red, c.green, c.blue);
    p.premultiply();
    return p;
}

// Inverts the destination by the colour's bits and keeps the destination's alpha; the colour's own
// alpha plays no part. On an opaque pixel a second pass restores the first: 200 ^ 255 is 55, and
// 55 ^ 255 is 200.
void xorPixel(juce::PixelARGB& dest, const CColor& c)
{
    if (dest.getAlpha() == 255)
    {
        dest.setARGB(255, dest.getRed() ^ c.red, dest.getGreen() ^ c.green, dest.getBlue() ^ c.blue);
        return;
    }
    // The bits must be flipped in plain colour values: flipped premultiplied components could
    // exceed the alpha.
    dest.unpremultiply();
    dest.setARGB(dest.getAlpha(), dest.getRed() ^ c.red, dest.getGreen() ^ c.green,
                 dest.getBlue() ^ c.blue);
    dest.premultiply();
}

juce::Rectangle<int> toJuceRect(const CRect& r)
{
    return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.width()),
            static_cast<int>(r.height())};
}

// Farther than any image reaches, near enough that Bresenham's sums stay within 64 bits.
constexpr CCoord kReach = CCoord(1) << 29;

// a + b, held at the ends of the coordinate type instead of overflowing.
CCoord plus(CCoord a, CCoord b)
{
    CCoord sum;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // A sum overflows only when both terms have the same sign, so the sign of b tells which end
    // was passed.
    return b > 0 ? std::numeric_limits<CCoord>::max() : std::numeric_limits<CCoord>::min();
}

CPoint shifted(const CPoint& p, const CPoint& by)
{
    return {plus(p.x, by.x), plus(p.y, by.y)};
}

// The pixels from (left, top) to (right, bottom), both included, grown by `grow` on every side and
// cut to `within`, whatever the coordinates.
juce::Rectangle<int> boxWithin(CCoord left, CCoord top, CCoord right, CCoord bottom, CCoord grow,
                               const juce::Rectangle<int>& within)
{
    // Clamps in the wide type first, so the narrowing to int cannot wrap.
    auto at = [](CCoord v, int low, int high) { return static_cast<int>(std::clamp<CCoord>(v, low, high)); };
    const int l = at(plus(left, -grow), within.getX(), within.getRight());
    const int t = at(plus(top, -grow), within.getY(), within.getBottom());
    // The 1 turns the last included pixel into an exclusive edge: pixels 10 to 20 grown by 1 give
    // 9 to 22, which is pixels 9 to 21.
    const int r = at(plus(plus(right, grow), 1), within.getX(), within.getRight());
    const int b = at(plus(plus(bottom, grow), 1), within.getY(), within.getBottom());
    return juce::Rectangle<int>::leftTopRightBottom(l, t, std::max(l, r), std::max(t, b));
}

// The part of the segment a-b inside the box from (left, top) to (right, bottom), found along the
// segment's own direction (Liang-Barsky); false when no part of it is inside. An end inside stays
// as it is.
struct Box
{
    long double left, top, right, bottom;
};
bool cutToBox(long double& ax, long double& ay, long double& bx, long double& by, const Box& box)
{
    const long double dx = bx - ax, dy = by - ay;
    long double t0 = 0.0L, t1 = 1.0L;
    // For each side in turn, the point at fraction t along the segment is inside while p * t <= q.
    // A negative p means the segment enters across that side, a positive one that it leaves. For x
    // from 0 to 10 and a box from 2 to 8, the left side gives t0 = 0.2 and the right side t1 =
    // 0.8.
    const long double p[4] = {-dx, dx, -dy, dy};
    const long double q[4] = {ax - box.left, box.right - ax, ay - box.top, box.bottom - ay};
    for (int k = 0; k < 4; ++k)
    {
        // Parallel to this side: there is no crossing to divide for, and the segment is either
        // wholly outside it or not limited by it.
        if (p[k] == 0.0L)
        {
            if (q[k] < 0.0L)
                return false;
            continue;
        }
        const long double r = q[k] / p[k];
        if (p[k] < 0.0L)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    // It leaves by one side before it has entered by another, so it passes the box by.
    if (t0 > t1)
        return false;
    // Both new ends are measured from the original start, which the first assignment below
    // overwrites.
    const long double x0 = ax, y0 = ay;
    if (t0 > 0.0L)
    {
        ax = x0 + t0 * dx;
        ay = y0 + t0 * dy;
    }
    if (t1 < 1.0L)
    {
        bx = x0 + t1 * dx;
        by = y0 + t1 * dy;
    }
    return true;
}
} // namespace

namespace vstgui_detail
{
// Reads the text as UTF-8 when it is valid as such, and otherwise takes each byte as the character
// of that code, so a lone byte 0xE9 becomes U+00E9 instead of being lost. Null gives the empty
// string.
juce::String toJuceString(const char* text)
{
    if (text == nullptr)
        return {};
    const auto length = std::strlen(text);
    if (juce::CharPointer_UTF8::isValidString(text, static_cast<int>(length)))
        return juce::String::fromUTF8(text, static_cast<int>(length));
    juce::String out;
    // A code up to 255 takes at most two bytes in UTF-8.
    out.preallocateBytes(length * 2);
    // The cast to unsigned char keeps bytes above 127 from turning into negative codes.
    for (const char* p = text; *p; ++p)
        out += juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(*p)));
    return out;
}

// Resolves each property on its own: an explicit argument wins, then the font's own value, then a
// default. The font may be null.
juce::Font makeFont(const CFontDesc* font, long size, long style)
{
    juce::String name = font ? toJuceString(font->getName()) : juce::String();
    if (name.isEmpty() || name == "Default")
        name = CFontDesc::kDefaultFaceName;
    if (size <= 0)
        size = font && font->getSize() > 0 ? font->getSize() : 12;
    // Only a negative style means unspecified; 0 is a real choice, plain text, and must not fall
    // through to the font's style.
    if (style < 0)
        style = font ? font->getStyle() : 0;
    int flags = juce::Font::plain;
    if (style & kBoldFace)
        flags |= juce::Font::bold;
    if (style & kItalicFace)
        flags |= juce::Font::italic;
    if (style & kUnderlineFace)
        flags |= juce::Font::underlined;
    // The size is the em square, as the toolkit's sizes were meant (a 12 font is 12 pixels tall
    // from accent to descender of ordinary text), not JUCE's ascent-plus-descent height.
    return juce::Font(name, 10.0f, flags).withPointHeight(static_cast<float>(size));
}
} // namespace vstgui_detail

// ---- Impl ----------------------------------------------------------------------------------------

void CDrawContext::Impl::setImage(juce::Image newImage)
{
    // The old Graphics draws into the old image, so it goes first; g() makes a new one on the next
    // use.
    graphics.reset();
    image = std::move(newImage);
    clip = image.getBounds();
}

// The Graphics of the image, limited to the clip. A saved, unclipped state lies beneath the
// current one, because reduceClipRegion can only shrink a region; applyClip returns to that state
// to set a larger clip.
juce::Graphics& CDrawContext::Impl::g()
{
    if (!graphics)
    {
        graphics = std::make_unique<juce::Graphics>(image);
        graphics->saveState();
        graphics->reduceClipRegion(clip);
    }
    return *graphics;
}

void CDrawContext::Impl::applyClip()
{
    // Nothing to update yet: g() takes over the clip when it creates the Graphics.
    if (!graphics)
        return;
    // Restoring consumes the saved state, so it is saved again before clipping, ready for the next
    // change.
    graphics->restoreState();
    graphics->saveState();
    graphics->reduceClipRegion(clip);
}

// Builds the JUCE font on first need and keeps it until setFont clears fontValid. Code that
// changes font, fontSize or fontStyle must clear the flag as well.
const juce::Font& CDrawContext::Impl::currentFont()
{
    if (!fontValid)
    {
        juceFont = makeFont(font, fontSize, fontStyle);
        fontValid = true;
    }
    return juceFont;
}

// Paints the pixels from x0 up to but not including x1 in row y, in image coordinates. The span is
// cut to the clip here, so callers may pass any range, also an empty or reversed one.
void CDrawContext::Impl::fillSpan(int y, int x0, int x1, const CColor& color)
{
    if (drawsNothing(color) || y < clip.getY() || y >= clip.getBottom())
        return;
    x0 = std::max(x0, clip.getX());
    x1 = std::min(x1, clip.getRight());
    if (x0 >= x1)
        return;
    // Maps just this piece of the row, so index 0 is the pixel at x0.
    juce::Image::BitmapData data(image, x0, y, x1 - x0, 1, juce::Image::BitmapData::readWrite);
    auto* px = reinterpret_cast<juce::PixelARGB*>(data.getLinePointer(0));
    const int n = x1 - x0;
    if (drawMode == kXorMode)
    {
        for (int i = 0; i < n; ++i)
            xorPixel(px[i], color);
    }
    else
    {
        const auto p = premultiplied(color);
        if (p.getAlpha() == 255)
            std::fill(px, px + n, p);
        else
            for (int i = 0; i < n; ++i)
                px[i].blend(p);
    }
    touch({x0, y, n, 1});
}

// Starts a mask with one byte per pixel: 0 untouched, 1 fill, 2 outline. A shape is collected here
// before anything is painted, so a pixel reached by several brush stamps is blended or inverted
// only once.
void CDrawContext::Impl::beginMask(juce::Rectangle<int> area)
{
    // Cutting to the clip here makes the bounds test in maskPixel do the clipping as well.
    mask.area = area.getIntersection(clip);
    mask.bits.assign(static_cast<size_t>(std::max(0, mask.area.getWidth() * mask.area.getHeight())), 0);
}

void CDrawContext::Impl::maskPixel(int x, int y, unsigned char value)
{
    if (!mask.area.contains(x, y))
        return;
    // Rows are stored one after another: for an area 5 wide at (10, 20), the pixel (12, 21) has
    // index 1 * 5 + 2 = 7.
    auto& b = mask.bits[static_cast<size_t>((y - mask.area.getY()) * mask.area.getWidth() +
                                            (x - mask.area.getX()))];
    // The larger value stays, so the outline wins over the fill whichever is marked first.
    b = std::max(b, value);
}

void CDrawContext::Impl::maskBrush(int x, int y, unsigned char value)
{
    const int w = static_cast<int>(std::max<CCoord>(1, lineWidth));
    // Centres the square on the pixel: width 3 covers -1 to 1. An even width reaches one pixel
    // farther right and down, so width 4 covers -1 to 2.
    const int start = -(w - 1) / 2;
    for (int dy = 0; dy < w; ++dy)
        for (int dx = 0; dx < w; ++dx)
            maskPixel(x + start + dx, y + start + dy, value);
}

void CDrawContext::Impl::maskLine(CPoint a, CPoint b, unsigned char value)
{
    if (mask.area.isEmpty())
        return;
    // A line reaching farther than any image is first cut to kReach along its own direction, so
    // the sums below cannot overflow; what shows of it moves by a pixel at most.
    auto beyond = [](const CPoint& p) { return p.x < -kReach || p.x > kReach || p.y < -kReach || p.y > kReach; };
    if (beyond(a) || beyond(b))
    {
        long double ax = a.x, ay = a.y, bx = b.x, by = b.y;
        // False means the line never enters the reachable square, so none of it can show.
        if (!cutToBox(ax, ay, bx, by, {-kReach, -kReach, kReach, kReach}))
            return;
        // Clamped again after rounding, so the ends stay within the limit the sums below rely on.
        auto whole = [](long double v) { return std::clamp<CCoord>(std::llround(v), -kReach, kReach); };
        a = CPoint(whole(ax), whole(ay));
        b = CPoint(whole(bx), whole(by));
    }

    // Bresenham, both ends included; a dashed line alternates runs of 3 line widths. The pixel of
    // step i along the longer axis (the major one) lies (2 i minor + major) / (2 major) steps
    // along the other, which is where Bresenham's error term puts it: only the steps whose brush
    // can reach the mask are visited, however long the line.
    const bool xMajor = std::labs(b.x - a.x) >= std::labs(b.y - a.y);
    // The major distance is the number of steps, so each step moves exactly one pixel along that
    // axis and the line has no gaps.
    const CCoord major = xMajor ? std::labs(b.x - a.x) : std::labs(b.y - a.y);
    const CCoord minor = xMajor ? std::labs(b.y - a.y) : std::labs(b.x - a.x);
    const CCoord majorFrom = xMajor ? a.x : a.y, minorFrom = xMajor ? a.y : a.x;
    const CCoord majorStep = (xMajor ? a.x < b.x : a.y < b.y) ? 1 : -1;
    const CCoord minorStep = (xMajor ? a.y < b.y : a.x < b.x) ? 1 : -1;
    const CCoord reach = std::max<CCoord>(1, lineWidth);
    // The mask's range along the major axis, widened by the brush, since a stamp centred just
    // outside may still mark pixels inside.
    const CCoord low = (xMajor ? mask.area.getX() : mask.area.getY()) - reach;
    const CCoord high = (xMajor ? mask.area.getRight() : mask.area.getBottom()) + reach;
    // Turns that range into step numbers. For a line from x = 0 to 1000 at width 1 and a mask from
    // 100 to 110, low is 99 and high 111, so only steps 99 to 111 run. Going the other way from
    // 1000, they are 889 to 901.
    CCoord first = majorStep > 0 ? low - majorFrom : majorFrom - high;
    CCoord last = majorStep > 0 ? high - majorFrom : majorFrom - low;
    first = std::max<CCoord>(first, 0);
    last = std::min(last, major);
    const long dash = 3 * std::max<CCoord>(1, lineWidth);
    for (CCoord i = first; i <= last; ++i)
    {
        // Steps are counted from the line's start, not from the first visited one, so the dashes
        // stay in place when the clip changes. At width 2, steps 0 to 5 are drawn and 6 to 11 left
        // out.
        if (lineStyle != kLineSolid && (i / dash) % 2 != 0)
            continue;
        // With major 4 and minor 2, steps 0 to 4 give 0, 1, 1, 2, 2. A line whose ends coincide
        // has major 0 and must not divide; it marks a single stamp.
        const CCoord across = major > 0 ? (2 * minor * i + major) / (2 * major) : 0;
        const CCoord m = majorFrom + majorStep * i, n = minorFrom + minorStep * across;
        maskBrush(static_cast<int>(xMajor ? m : n), static_cast<int>(xMajor ? n : m), value);
    }
}

// Paints the collected mask in one pass, the fill colour where it holds 1 and the outline colour
// where it holds 2.
void CDrawContext::Impl::applyMask(const CColor& fill, const CColor& outline)
{
    const auto& area = mask.area;
    if (area.isEmpty())
        return;
    juce::Image::BitmapData data(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                 juce::Image::BitmapData::readWrite);
    // Both tables are indexed by the mask value. Entry 0 is a placeholder, as those pixels are
    // skipped before either table is used.
    const juce::PixelARGB colors[3] = {{}, premultiplied(fill), premultiplied(outline)};
    const CColor* source[3] = {nullptr, &fill, &outline};
    bool changed = false;
    for (int row = 0; row < area.getHeight(); ++row)
    {
        auto* px = reinterpret_cast<juce::PixelARGB*>(data.getLinePointer(row));
        const unsigned char* bits = mask.bits.data() + row * area.getWidth();
        for (int col = 0; col < area.getWidth(); ++col)
        {
            const unsigned char v = bits[col];
            // A colour that draws nothing leaves its pixels as they were. That holds for the
            // outline too: fill hidden under an invisible outline is not painted, because the mask
            // kept only the 2.
            if (v == 0 || drawsNothing(*source[v]))
                continue;
            if (drawMode == kXorMode)
                xorPixel(px[col], *source[v]);
            else if (colors[v].getAlpha() == 255)
                px[col] = colors[v];
            else
                px[col].blend(colors[v]);
            changed = true;
        }
    }
    // The whole mask area counts as touched, not just the painted pixels, but only when something
    // was painted.
    if (changed)
        touch(area);
}

// ---- construction --------------------------------------------------------------------------------

CDrawContext::CDrawContext(CFrame* frame) : d(std::make_unique<Impl>())
{
    d->frame = frame;
    // Copies of a juce::Image share their pixels, so drawing here goes directly into the frame's
    // backing image.
    if (frame)
        d->setImage(frame->peer().backing);
    d->font = kNormalFont;
}

CDrawContext::CDrawContext(CFrame* frame, CCoord width, CCoord height, const CColor background)
    : d(std::make_unique<Impl>())
{
    // No frame is kept: what this context draws does not show until copied somewhere.
    d->setImage(juce::Image(juce::Image::ARGB, static_cast<int>(std::max<CCoord>(1, width)),
                            static_cast<int>(std::max<CCoord>(1, height)), true,
                            juce::SoftwareImageType()));
    // The new image is already cleared to transparent, so an invisible background needs no work.
    if (!drawsNothing(background))
        d->image.clear(d->image.getBounds(), toJuce(background));
    d->font = kNormalFont;
}

CDrawContext::~CDrawContext()
{
    d->graphics.reset();
    // The only report to the frame, made once for everything drawn. A context that lives on keeps
    // its changes unreported.
    if (d->frame && !d->touched.isEmpty())
        d->frame->peer().showChanged(d->touched);
}

// ---- state ---------------------------------------------------------------------------------------

void CDrawContext::setLineStyle(CLineStyle style) { d->lineStyle = style; }
CLineStyle CDrawContext::getLineStyle() const { return d->lineStyle; }
// Widths of 0 or less become 1.
void CDrawContext::setLineWidth(CCoord width) { d->lineWidth = std::max<CCoord>(1, width); }
CCoord CDrawContext::getLineWidth() const { return d->lineWidth; }
void CDrawContext::setDrawMode(CDrawMode mode) { d->drawMode = mode; }
CDrawMode CDrawContext::getDrawMode() const { return d->drawMode; }

// Takes the rectangle in the caller's coordinates and stores it with the current offset added. A
// later setOffset does not move the clip.
void CDrawContext::setClipRect(const CRect& rect)
{
    CRect r = rect;
    r.offset(d->offset.x, d->offset.y);
    // Always cut to the image, because the pixel writers index rows by the clip alone. An empty or
    // reversed rectangle gives an empty clip, so nothing is drawn until the clip is set again.
    d->clip = r.isEmpty() ? juce::Rectangle<int>() : toJuceRect(r).getIntersection(d->image.getBounds());
    d->applyClip();
}

CRect& CDrawContext::getClipRect(CRect& rect) const
{
    rect = CRect(d->clip.getX(), d->clip.getY(), d->clip.getRight(), d->clip.getBottom());
    // Uses the offset of now, not the one the clip was set with: a clip from 0 to 50 set at offset
    // 10 reads back as 10 to 60 once the offset is 0.
    rect.offset(-d->offset.x, -d->offset.y);
    return rect;
}

void CDrawContext::resetClipRect()
{
    d->clip = d->image.getBounds();
    d->applyClip();
}

void CDrawContext::setFillColor(const CColor color) { d->fillColor = color; }
CColor CDrawContext::getFillColor() const { return d->fillColor; }
void CDrawContext::setFrameColor(const CColor color) { d->frameColor = color; }
CColor CDrawContext::getFrameColor() const { return d->frameColor; }
void CDrawContext::setFontColor(const CColor color) { d->fontColor = color; }
CColor CDrawContext::getFontColor() const { return d->fontColor; }

// A null font selects kNormalFont; a size of 0 or less, or a negative style, takes the value of
// the font chosen.
void CDrawContext::setFont(CFontRef font, const long& size, const long& style)
{
    d->font = font ? font : kNormalFont;
    d->fontSize = size > 0 ? size : d->font->getSize();
    d->fontStyle = style >= 0 ? style : d->font->getStyle();
    // The cached JUCE font belongs to the old settings; without this, text would go on being drawn
    // and measured with it.
    d->fontValid = false;
}

CFontRef CDrawContext::getFont() const { return d->font; }
long CDrawContext::getFontSize() const { return d->fontSize > 0 ? d->fontSize : d->font->getSize(); }
long CDrawContext::getFontStyle() const { return d->fontStyle; }

void CDrawContext::setOffset(const CPoint& offset) { d->offset = offset; }
const CPoint& CDrawContext::getOffset() const { return d->offset; }
CFrame* CDrawContext::getFrame() const { return d->frame; }
CCoord CDrawContext::getImageWidth() const { return d->image.getWidth(); }
CCoord CDrawContext::getImageHeight() const { return d->image.getHeight(); }

// ---- shapes --------------------------------------------------------------------------------------

void CDrawContext::moveTo(const CPoint& point) { d->pen = point; }
const CPoint& CDrawContext::getPoint() const { return d->pen; }

void CDrawContext::lineTo(const CPoint& point)
{
    // The temporary array lives until the end of this statement, long enough for the call. The pen
    // is stored without the offset, which drawLines adds.
    drawLines(std::array<CPoint, 2>{d->pen, point}.data(), 1);
    d->pen = point;
}

// The points come in pairs, start and end of each line, so the array must hold twice
// numberOfLines; consecutive lines are not joined.
void CDrawContext::drawLines(const CPoint* points, const long& numberOfLines)
{
    if (points == nullptr || numberOfLines <= 0 || drawsNothing(d->frameColor))
        return;
    const CPoint o = d->offset;
    // Lines are drawn only where they can show: however far their ends lie (a curve point of
    // 1e38 turned into pixels), the work is that of the clip's pixels.
    if (d->drawMode == kAntialias)
    {
        // Each line cut to the clip, grown by the stroke so that the cut ends never show.
        const long double grow = static_cast<long double>(d->lineWidth) + 2.0L;
        const auto& clip = d->clip;
        juce::Path path;
        for (long i = 0; i < numberOfLines; ++i)
        {
            const CPoint a = shifted(points[2 * i], o), b = shifted(points[2 * i + 1], o);
            long double ax = a.x, ay = a.y, bx = b.x, by = b.y;
            if (!cutToBox(ax, ay, bx, by, {clip.getX() - grow, clip.getY() - grow, clip.getRight() + grow, clip.getBottom() + grow}))
                continue;
            // Half a pixel moves the coordinate from the pixel's corner to its centre, where a
            // stroke of width 1 covers just that pixel's row or column.
            path.startNewSubPath(static_cast<float>(ax) + 0.5f, static_cast<float>(ay) + 0.5f);
            path.lineTo(static_cast<float>(bx) + 0.5f, static_cast<float>(by) + 0.5f);
        }
        // No line came near the clip, so there is nothing to stroke or to report.
        if (path.isEmpty())
            return;
        auto& g = d->g();
        g.setColour(toJuce(d->frameColor));
        g.strokePath(path, juce::PathStrokeType(static_cast<float>(d->lineWidth)));
        d->touch(path.getBounds().expanded(static_cast<float>(d->lineWidth)).getSmallestIntegerContainer().getIntersection(d->clip));
        return;
    }
    // Starts reversed, so the first point sets all four limits.
    CCoord minX = std::numeric_limits<CCoord>::max(), maxX = std::numeric_limits<CCoord>::min();
    CCoord minY = minX, maxY = maxX;
    for (long i = 0; i < 2 * numberOfLines; ++i)
    {
        const CPoint p = shifted(points[i], o);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Growing by the full line width leaves room for the brush, which reaches about half of it to
    // each side.
    d->beginMask(boxWithin(minX, minY, maxX, maxY, d->lineWidth, d->clip));
    for (long i = 0; i < numberOfLines; ++i)
        d->maskLine(shifted(points[2 * i], o), shifted(points[2 * i + 1], o), 2);
    // Only value 2 was marked, so the fill colour is passed but not used. All lines share one
    // mask, so in XOR mode two crossing lines do not cancel out where they meet.
    d->applyMask(d->fillColor, d->frameColor);
}

namespace
{
// Pixels whose centre lies inside the polygon (even-odd), as mask value 1. Image coordinates.
void maskPolygonFill(CDrawContext::Impl& d, const std::vector<juce::Point<double>>& pts)
{
    // The list must not be empty, since its size less one is taken below; drawPolygon calls this
    // with three points or more.
    const auto& area = d.mask.area;
    std::vector<double> xs;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const double yc = y + 0.5;
        xs.clear();
        // j trails i and starts at the last point, so the closing edge is included.
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
        {
            const auto& a = pts[i];
            const auto& b = pts[j];
            // An edge counts its upper end but not its lower one, so a corner shared by two edges
            // is not counted twice. Horizontal edges never pass the test, which keeps the division
            // below from dividing by zero.
            if ((a.y <= yc && yc < b.y) || (b.y <= yc && yc < a.y))
                xs.push_back(a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        // Edges come in polygon order; sorted, the crossings pair up as entry and exit from left
        // to right.
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
        {
            // Picks the pixels whose centres lie between the crossings: from 2.0 to 6.0 these are
            // pixels 2 to 5, four pixels for a width of four.
            const int x0 = static_cast<int>(std::ceil(xs[k] - 0.5));
            const int x1 = static_cast<int>(std::floor(xs[k + 1] - 0.5));
            for (int x = x0; x <= x1; ++x)
                d.maskPixel(x, y, 1);
        }
    }
}
} // namespace

void CDrawContext::drawPolygon(const CPoint* points, const long& numberOfPoints, const CDrawStyle drawStyle)
{
    if (points == nullptr || numberOfPoints <= 0)
        return;
    const bool fill = drawStyle != kDrawStroked;
    const bool stroke = drawStyle != kDrawFilled;
    const CPoint o = d->offset;
    if (d->drawMode == kAntialias)
    {
        juce::Path fillPath, strokePath;
        for (long i = 0; i < numberOfPoints; ++i)
        {
            // The fill runs along pixel edges, while the stroke is shifted by half a pixel so that
            // it runs through pixel centres.
            const float x = static_cast<float>(points[i].x + o.x), y = static_cast<float>(points[i].y + o.y);
            if (i == 0)
                fillPath.startNewSubPath(x, y), strokePath.startNewSubPath(x + 0.5f, y + 0.5f);
            else
                fillPath.lineTo(x, y), strokePath.lineTo(x + 0.5f, y + 0.5f);
        }
        fillPath.closeSubPath();
        strokePath.closeSubPath();
        auto& g = d->g();
        if (fill && !drawsNothing(d->fillColor))
        {
            g.setColour(toJuce(d->fillColor));
            g.fillPath(fillPath);
        }
        if (stroke && !drawsNothing(d->frameColor))
        {
            g.setColour(toJuce(d->frameColor));
            g.strokePath(strokePath, juce::PathStrokeType(static_cast<float>(d->lineWidth)));
        }
        d->touch(strokePath.getBounds().expanded(static_cast<float>(d->lineWidth)).getSmallestIntegerContainer().getIntersection(d->clip));
        return;
    }
    std::vector<juce::Point<double>> pts;
    // Limits are gathered without the offset, which is added when the mask area is made.
    long minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (long i = 0; i < numberOfPoints; ++i)
    {
        pts.emplace_back(static_cast<double>(points[i].x + o.x), static_cast<double>(points[i].y + o.y));
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    const int w = static_cast<int>(d->lineWidth);
    d->beginMask(juce::Rectangle<int>::leftTopRightBottom(static_cast<int>(minX + o.x) - w, static_cast<int>(minY + o.y) - w,
                                                          static_cast<int>(maxX + o.x) + w + 1, static_cast<int>(maxY + o.y) + w + 1));
    // Fewer than three points enclose no area; they can still be stroked.
    if (fill && numberOfPoints > 2)
        maskPolygonFill(*d, pts);
    if (stroke)
        for (long i = 0; i < numberOfPoints; ++i)
        {
            const CPoint& a = points[i];
            // Wraps from the last point to the first, closing the outline. A single point becomes
            // a line to itself, one brush stamp.
            const CPoint& b = points[(i + 1) % numberOfPoints];
            d->maskLine({a.x + o.x, a.y + o.y}, {b.x + o.x, b.y + o.y}, 2);
        }
    // The part not asked for gets the colour that draws nothing.
    d->applyMask(fill ? d->fillColor : kTransparentCColor, stroke ? d->frameColor : kTransparentCColor);
}

void CDrawContext::drawRect(const CRect& rect, const CDrawStyle drawStyle)
{
    const bool fill = drawStyle != kDrawStroked;
    const bool stroke = drawStyle != kDrawFilled;
    // The common case of the widgets' backgrounds, without a mask.
    if (fill && !stroke && d->drawMode != kAntialias)
    {
        if (rect.isEmpty())
            return;
        CRect r = rect;
        r.offset(d->offset.x, d->offset.y);
        // Right and bottom are excluded: a rectangle from 0 to 10 fills pixels 0 to 9, the same
        // ones the polygon path would fill.
        for (long y = r.top; y < r.bottom; ++y)
            d->fillSpan(static_cast<int>(y), static_cast<int>(r.left), static_cast<int>(r.right), d->fillColor);
        return;
    }
    // Corners in order round the rectangle, as drawPolygon joins neighbours. The outline runs
    // through right and bottom themselves, so a rectangle from 0 to 10 is outlined on pixels 0 and
    // 10, one beyond its fill.
    const CPoint corners[4] = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
    drawPolygon(corners, 4, drawStyle);
}

void CDrawContext::fillRect(const CRect& rect)
{
    drawRect(rect, kDrawFilled);
}

void CDrawContext::drawEllipse(const CRect& rect, const CDrawStyle drawStyle)
{
    const bool fill = drawStyle != kDrawStroked;
    const bool stroke = drawStyle != kDrawFilled;
    CRect r = rect;
    r.offset(d->offset.x, d->offset.y);
    if (d->drawMode == kAntialias)
    {
        auto& g = d->g();
        if (fill && !drawsNothing(d->fillColor))
        {
            g.setColour(toJuce(d->fillColor));
            g.fillEllipse(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.width()), static_cast<float>(r.height()));
        }
        if (stroke && !drawsNothing(d->frameColor))
        {
            g.setColour(toJuce(d->frameColor));
            g.drawEllipse(r.left + 0.5f, r.top + 0.5f, static_cast<float>(r.width()), static_cast<float>(r.height()), static_cast<float>(d->lineWidth));
        }
        d->touch(juce::Rectangle<int>::leftTopRightBottom(static_cast<int>(r.left) - 2, static_cast<int>(r.top) - 2,
                                                          static_cast<int>(r.right) + 3, static_cast<int>(r.bottom) + 3).getIntersection(d->clip));
        return;
    }
    const int w = static_cast<int>(d->lineWidth);
    // The outline accepts a rectangle with swapped sides, so the limits are ordered here.
    d->beginMask(juce::Rectangle<int>::leftTopRightBottom(static_cast<int>(std::min(r.left, r.right)) - w, static_cast<int>(std::min(r.top, r.bottom)) - w,
                                                          static_cast<int>(std::max(r.left, r.right)) + w + 1, static_cast<int>(std::max(r.top, r.bottom)) + w + 1));
    // A rectangle that is not empty has a height above 0, so the division by ry below is sound.
    if (fill && !r.isEmpty())
    {
        const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
        const double rx = r.width() / 2.0, ry = r.height() / 2.0;
        for (long y = r.top; y < r.bottom; ++y)
        {
            // Takes the row at its pixel centre. In a rectangle from 0 to 10, row 0 gives dy =
            // -0.9 and half about 2.18, so pixels 3 to 6 are filled.
            const double dy = (y + 0.5 - cy) / ry;
            if (dy * dy > 1.0)
                continue;
            const double half = rx * std::sqrt(1.0 - dy * dy);
            const int x0 = static_cast<int>(std::ceil(cx - half - 0.5));
            const int x1 = static_cast<int>(std::floor(cx + half - 0.5));
            for (int x = x0; x <= x1; ++x)
                d->maskPixel(x, static_cast<int>(y), 1);
        }
    }
    if (stroke)
    {
        // Through the corner points' centres: sampled finely enough that neighbours touch.
        const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
        const double rx = std::abs(r.width()) / 2.0, ry = std::abs(r.height()) / 2.0;
        // The circumference is at most 2 pi times the larger radius, so 4 pi samples per unit of
        // radius lie no more than half a pixel apart. Radius 5 gives 63 + 8 = 71 steps; an ellipse
        // of size zero still gets 8, all on one spot.
        const int steps = std::max(8, static_cast<int>(std::ceil(4.0 * juce::MathConstants<double>::pi * std::max(rx, ry))) + 8);
        for (int i = 0; i < steps; ++i)
        {
            const double a = 2.0 * juce::MathConstants<double>::pi * i / steps;
            // Neighbouring stamps overlap heavily; the mask merges them, so blending and XOR still
            // touch each pixel once.
            d->maskBrush(static_cast<int>(std::lround(cx + rx * std::cos(a))), static_cast<int>(std::lround(cy + ry * std::sin(a))), 2);
        }
    }
    d->applyMask(fill ? d->fillColor : kTransparentCColor, stroke ? d->frameColor : kTransparentCColor);
}

void CDrawContext::fillEllipse(const CRect& rect)
{
    drawEllipse(rect, kDrawFilled);
}

// A span one pixel long, so fillSpan supplies the clipping, XOR and touched area. It uses the
// given colour and leaves the context's own colours alone.
void CDrawContext::drawPoint(const CPoint& point, const CColor color)
{
    const int x = static_cast<int>(point.x + d->offset.x), y = static_cast<int>(point.y + d->offset.y);
    const auto mode = d->drawMode;
    if (mode == kAntialias)
        d->drawMode = kCopyMode;
    d->fillSpan(y, x, x + 1, color);
    d->drawMode = mode;
}

// ---- text ----------------------------------------------------------------------------------------

CCoord CDrawContext::getStringWidth(const char* text)
{
    if (text == nullptr || *text == 0)
        return 0;
    // Rounds to the nearest pixel with the context's font, while the overload below rounds up: a
    // width of 41.2 gives 41 here and 42 there.
    return static_cast<CCoord>(std::lround(d->currentFont().getStringWidthFloat(toJuceString(text))));
}

// Measures with the given font without changing the context's own font or its cache.
CCoord CDrawContext::getStringWidth(const char* text, CFontRef font, long size, long style)
{
    if (text == nullptr || *text == 0)
        return 0;
    if (font == nullptr)
        font = kNormalFont;
    const juce::Font f = makeFont(font, size > 0 ? size : static_cast<long>(font->getSize()),
                                  style >= 0 ? style : font->getStyle());
    return static_cast<CCoord>(std::ceil(f.getStringWidthFloat(toJuceString(text))));
}

void CDrawContext::drawString(const char* text, const CRect& rect, const short opaque, const CHoriTxtAlign hAlign)
{
    // Comes before the text is checked, so an empty or null text still gets its background, in the
    // fill colour.
    if (opaque)
        fillRect(rect);
    if (text == nullptr || *text == 0 || rect.isEmpty() || drawsNothing(d->fontColor))
        return;
    CRect r = rect;
    r.offset(d->offset.x, d->offset.y);
    const auto area = toJuceRect(r);
    const auto visible = area.getIntersection(d->clip);
    if (visible.isEmpty())
        return;
    auto& g = d->g();
    // Undoes the narrower clip on leaving; otherwise later drawing through the shared Graphics
    // would stay confined to this rectangle.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(area);
    g.setColour(toJuce(d->fontColor));
    const auto& font = d->currentFont();
    g.setFont(font);
    // One line, never shortened: what does not fit is cut off by the rectangle.
    const auto s = toJuceString(text);
    const float width = font.getStringWidthFloat(s);
    // Left alignment, unless changed below. Centred, a text 40 wide in an area 100 wide at 10
    // starts at 40; one 120 wide starts at 0 and is cut off equally on both sides.
    float x = static_cast<float>(area.getX());
    if (hAlign == kCenterText)
        x = area.getX() + (area.getWidth() - width) / 2.0f;
    else if (hAlign == kRightText)
        x = area.getRight() - width;
    // Centres the font's full height in the rectangle, then goes down by the ascent to the
    // baseline. With height 20, font height 12 and ascent 9, the baseline lies 4 + 9 = 13 below
    // the top.
    const float baseline = area.getY() + (area.getHeight() - font.getHeight()) / 2.0f + font.getAscent();
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, s, x, baseline);
    glyphs.draw(g);
    d->touch(visible);
}

// The point is the left end of the baseline, not a top corner, and only the context's clip limits
// the text.
void CDrawContext::drawString(const char* text, const CPoint& point, bool antialias)
{
    if (text == nullptr || *text == 0 || drawsNothing(d->fontColor))
        return;
    auto& g = d->g();
    const auto& font = d->currentFont();
    const auto s = toJuceString(text);
    const int x = static_cast<int>(point.x + d->offset.x), y = static_cast<int>(point.y + d->offset.y);
    g.setColour(toJuce(d->fontColor));
    g.setFont(font);
    g.drawSingleLineText(s, x, y);
    const int width = static_cast<int>(std::ceil(font.getStringWidthFloat(s))) + 2;
    // The box starts one ascent above the baseline, with a pixel to spare for smoothed edges.
    d->touch(juce::Rectangle<int>(x - 1, y - static_cast<int>(std::ceil(font.getAscent())) - 1, width,
                                  static_cast<int>(std::ceil(font.getHeight())) + 2).getIntersection(d->clip));
}
