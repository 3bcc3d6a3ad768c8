#include "CDrawContext.h"

#include "CFrame.h"
#include "FramePeer.h"
#include "VSTGUIInternals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

using namespace vstgui_detail;

namespace
{
juce::PixelARGB premultiplied(const CColor& c)
{
    juce::PixelARGB p(c.alpha == 0 ? 255 : c.alpha, c.red, c.green, c.blue);
    p.premultiply();
    return p;
}

void xorPixel(juce::PixelARGB& dest, const CColor& c)
{
    if (dest.getAlpha() == 255)
    {
        dest.setARGB(255, dest.getRed() ^ c.red, dest.getGreen() ^ c.green, dest.getBlue() ^ c.blue);
        return;
    }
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
} // namespace

namespace vstgui_detail
{
juce::String toJuceString(const char* text)
{
    if (text == nullptr)
        return {};
    const auto length = std::strlen(text);
    if (juce::CharPointer_UTF8::isValidString(text, static_cast<int>(length)))
        return juce::String::fromUTF8(text, static_cast<int>(length));
    juce::String out;
    out.preallocateBytes(length * 2);
    for (const char* p = text; *p; ++p)
        out += juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(*p)));
    return out;
}

juce::Font makeFont(const CFontDesc* font, long size, long style)
{
    juce::String name = font ? toJuceString(font->getName()) : juce::String();
    if (name.isEmpty() || name == "Default")
        name = CFontDesc::kDefaultFaceName;
    if (size <= 0)
        size = font && font->getSize() > 0 ? font->getSize() : 12;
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
    graphics.reset();
    image = std::move(newImage);
    clip = image.getBounds();
}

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
    if (!graphics)
        return;
    graphics->restoreState();
    graphics->saveState();
    graphics->reduceClipRegion(clip);
}

const juce::Font& CDrawContext::Impl::currentFont()
{
    if (!fontValid)
    {
        juceFont = makeFont(font, fontSize, fontStyle);
        fontValid = true;
    }
    return juceFont;
}

void CDrawContext::Impl::fillSpan(int y, int x0, int x1, const CColor& color)
{
    if (drawsNothing(color) || y < clip.getY() || y >= clip.getBottom())
        return;
    x0 = std::max(x0, clip.getX());
    x1 = std::min(x1, clip.getRight());
    if (x0 >= x1)
        return;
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

void CDrawContext::Impl::beginMask(juce::Rectangle<int> area)
{
    mask.area = area.getIntersection(clip);
    mask.bits.assign(static_cast<size_t>(std::max(0, mask.area.getWidth() * mask.area.getHeight())), 0);
}

void CDrawContext::Impl::maskPixel(int x, int y, unsigned char value)
{
    if (!mask.area.contains(x, y))
        return;
    auto& b = mask.bits[static_cast<size_t>((y - mask.area.getY()) * mask.area.getWidth() +
                                            (x - mask.area.getX()))];
    b = std::max(b, value);
}

void CDrawContext::Impl::maskBrush(int x, int y, unsigned char value)
{
    const int w = static_cast<int>(std::max<CCoord>(1, lineWidth));
    const int start = -(w - 1) / 2;
    for (int dy = 0; dy < w; ++dy)
        for (int dx = 0; dx < w; ++dx)
            maskPixel(x + start + dx, y + start + dy, value);
}

void CDrawContext::Impl::maskLine(CPoint a, CPoint b, unsigned char value)
{
    // Bresenham, both ends included; a dashed line alternates runs of 3 line widths.
    long x = a.x, y = a.y;
    const long dx = std::labs(b.x - a.x), dy = -std::labs(b.y - a.y);
    const long sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    long err = dx + dy;
    const long dash = 3 * std::max<CCoord>(1, lineWidth);
    long step = 0;
    for (;;)
    {
        if (lineStyle == kLineSolid || (step / dash) % 2 == 0)
            maskBrush(static_cast<int>(x), static_cast<int>(y), value);
        ++step;
        if (x == b.x && y == b.y)
            break;
        const long e2 = 2 * err;
        if (e2 >= dy)
        {
            err += dy;
            x += sx;
        }
        if (e2 <= dx)
        {
            err += dx;
            y += sy;
        }
    }
}

void CDrawContext::Impl::applyMask(const CColor& fill, const CColor& outline)
{
    const auto& area = mask.area;
    if (area.isEmpty())
        return;
    juce::Image::BitmapData data(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                 juce::Image::BitmapData::readWrite);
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
    if (changed)
        touch(area);
}

// ---- construction --------------------------------------------------------------------------------

CDrawContext::CDrawContext(CFrame* frame) : d(std::make_unique<Impl>())
{
    d->frame = frame;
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
    if (!drawsNothing(background))
        d->image.clear(d->image.getBounds(), toJuce(background));
    d->font = kNormalFont;
}

CDrawContext::~CDrawContext()
{
    d->graphics.reset();
    if (d->frame && !d->touched.isEmpty())
        d->frame->peer().showChanged(d->touched);
}

// ---- state ---------------------------------------------------------------------------------------

void CDrawContext::setLineStyle(CLineStyle style) { d->lineStyle = style; }
CLineStyle CDrawContext::getLineStyle() const { return d->lineStyle; }
void CDrawContext::setLineWidth(CCoord width) { d->lineWidth = std::max<CCoord>(1, width); }
CCoord CDrawContext::getLineWidth() const { return d->lineWidth; }
void CDrawContext::setDrawMode(CDrawMode mode) { d->drawMode = mode; }
CDrawMode CDrawContext::getDrawMode() const { return d->drawMode; }

void CDrawContext::setClipRect(const CRect& rect)
{
    CRect r = rect;
    r.offset(d->offset.x, d->offset.y);
    d->clip = r.isEmpty() ? juce::Rectangle<int>() : toJuceRect(r).getIntersection(d->image.getBounds());
    d->applyClip();
}

CRect& CDrawContext::getClipRect(CRect& rect) const
{
    rect = CRect(d->clip.getX(), d->clip.getY(), d->clip.getRight(), d->clip.getBottom());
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

void CDrawContext::setFont(CFontRef font, const long& size, const long& style)
{
    d->font = font ? font : kNormalFont;
    d->fontSize = size > 0 ? size : d->font->getSize();
    d->fontStyle = style >= 0 ? style : d->font->getStyle();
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
    drawLines(std::array<CPoint, 2>{d->pen, point}.data(), 1);
    d->pen = point;
}

void CDrawContext::drawLines(const CPoint* points, const long& numberOfLines)
{
    if (points == nullptr || numberOfLines <= 0 || drawsNothing(d->frameColor))
        return;
    const CPoint o = d->offset;
    if (d->drawMode == kAntialias)
    {
        juce::Path path;
        for (long i = 0; i < numberOfLines; ++i)
        {
            path.startNewSubPath(points[2 * i].x + o.x + 0.5f, points[2 * i].y + o.y + 0.5f);
            path.lineTo(points[2 * i + 1].x + o.x + 0.5f, points[2 * i + 1].y + o.y + 0.5f);
        }
        auto& g = d->g();
        g.setColour(toJuce(d->frameColor));
        g.strokePath(path, juce::PathStrokeType(static_cast<float>(d->lineWidth)));
        d->touch(path.getBounds().expanded(static_cast<float>(d->lineWidth)).getSmallestIntegerContainer().getIntersection(d->clip));
        return;
    }
    long minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (long i = 0; i < 2 * numberOfLines; ++i)
    {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    const int w = static_cast<int>(d->lineWidth);
    d->beginMask(juce::Rectangle<int>::leftTopRightBottom(static_cast<int>(minX + o.x) - w, static_cast<int>(minY + o.y) - w,
                                                          static_cast<int>(maxX + o.x) + w + 1, static_cast<int>(maxY + o.y) + w + 1));
    for (long i = 0; i < numberOfLines; ++i)
        d->maskLine({points[2 * i].x + o.x, points[2 * i].y + o.y},
                    {points[2 * i + 1].x + o.x, points[2 * i + 1].y + o.y}, 2);
    d->applyMask(d->fillColor, d->frameColor);
}

namespace
{
// Pixels whose centre lies inside the polygon (even-odd), as mask value 1. Image coordinates.
void maskPolygonFill(CDrawContext::Impl& d, const std::vector<juce::Point<double>>& pts)
{
    const auto& area = d.mask.area;
    std::vector<double> xs;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const double yc = y + 0.5;
        xs.clear();
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
        {
            const auto& a = pts[i];
            const auto& b = pts[j];
            if ((a.y <= yc && yc < b.y) || (b.y <= yc && yc < a.y))
                xs.push_back(a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
        {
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
    if (fill && numberOfPoints > 2)
        maskPolygonFill(*d, pts);
    if (stroke)
        for (long i = 0; i < numberOfPoints; ++i)
        {
            const CPoint& a = points[i];
            const CPoint& b = points[(i + 1) % numberOfPoints];
            d->maskLine({a.x + o.x, a.y + o.y}, {b.x + o.x, b.y + o.y}, 2);
        }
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
        for (long y = r.top; y < r.bottom; ++y)
            d->fillSpan(static_cast<int>(y), static_cast<int>(r.left), static_cast<int>(r.right), d->fillColor);
        return;
    }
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
    d->beginMask(juce::Rectangle<int>::leftTopRightBottom(static_cast<int>(std::min(r.left, r.right)) - w, static_cast<int>(std::min(r.top, r.bottom)) - w,
                                                          static_cast<int>(std::max(r.left, r.right)) + w + 1, static_cast<int>(std::max(r.top, r.bottom)) + w + 1));
    if (fill && !r.isEmpty())
    {
        const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
        const double rx = r.width() / 2.0, ry = r.height() / 2.0;
        for (long y = r.top; y < r.bottom; ++y)
        {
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
        const int steps = std::max(8, static_cast<int>(std::ceil(4.0 * juce::MathConstants<double>::pi * std::max(rx, ry))) + 8);
        for (int i = 0; i < steps; ++i)
        {
            const double a = 2.0 * juce::MathConstants<double>::pi * i / steps;
            d->maskBrush(static_cast<int>(std::lround(cx + rx * std::cos(a))), static_cast<int>(std::lround(cy + ry * std::sin(a))), 2);
        }
    }
    d->applyMask(fill ? d->fillColor : kTransparentCColor, stroke ? d->frameColor : kTransparentCColor);
}

void CDrawContext::fillEllipse(const CRect& rect)
{
    drawEllipse(rect, kDrawFilled);
}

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
    return static_cast<CCoord>(std::lround(d->currentFont().getStringWidthFloat(toJuceString(text))));
}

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
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(area);
    g.setColour(toJuce(d->fontColor));
    const auto& font = d->currentFont();
    g.setFont(font);
    // One line, never shortened: what does not fit is cut off by the rectangle.
    const auto s = toJuceString(text);
    const float width = font.getStringWidthFloat(s);
    float x = static_cast<float>(area.getX());
    if (hAlign == kCenterText)
        x = area.getX() + (area.getWidth() - width) / 2.0f;
    else if (hAlign == kRightText)
        x = area.getRight() - width;
    const float baseline = area.getY() + (area.getHeight() - font.getHeight()) / 2.0f + font.getAscent();
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, s, x, baseline);
    glyphs.draw(g);
    d->touch(visible);
}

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
    d->touch(juce::Rectangle<int>(x - 1, y - static_cast<int>(std::ceil(font.getAscent())) - 1, width,
                                  static_cast<int>(std::ceil(font.getHeight())) + 2).getIntersection(d->clip));
}
