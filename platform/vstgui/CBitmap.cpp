/*
 * Holds ARGB images, loaded or blank, and composes parts of them into a drawing context. The three
 * draw calls differ only in the kind and alpha they hand to blit, which moves the rectangle by the
 * context's offset, cuts it to the bitmap and the clip, and then mixes pixels straight into the
 * context's image. A bitmap whose image stayed invalid makes blit return at once.
 */
#include "CBitmap.h"

#include "BitmapResources.h"
#include "CDrawContext.h"
#include "VSTGUIInternals.h"
#include "VSTGUIJuce.h"

#include <algorithm>

struct CBitmap::Impl
{
    // Either invalid or in ARGB format; blit reads its rows as PixelARGB and depends on that.
    juce::Image image;
    CColor transparentColor;
    bool hasTransparent = false;
};

namespace
{
enum class Blit
{
    plain,
    keyed,
    blended
};

// Copies the bitmap part starting at offset into rect of the context, composing over what is there.
void blit(CBitmap::Impl& bitmap, CDrawContext* context, const CRect& rect, const CPoint& offset,
          Blit kind, unsigned alpha)
{
    if (context == nullptr || !bitmap.image.isValid() || rect.isEmpty() || alpha == 0)
        return;
    auto& d = context->impl();
    CRect r = rect;
    r.offset(d.offset.x, d.offset.y);
    juce::Rectangle<int> target(static_cast<int>(r.left), static_cast<int>(r.top),
                                static_cast<int>(r.width()), static_cast<int>(r.height()));
    // The whole bitmap placed so that its pixel at offset lands on the rectangle's corner. With
    // left 100, offset 30 and a bitmap 50 wide it spans 70 to 120, so a wider rectangle is cut at
    // 120.
    const juce::Rectangle<int> sourceInDest(static_cast<int>(r.left - offset.x),
                                            static_cast<int>(r.top - offset.y),
                                            bitmap.image.getWidth(), bitmap.image.getHeight());
    target = target.getIntersection(sourceInDest).getIntersection(d.clip);
    if (target.isEmpty())
        return;
    // Clipping may have moved the target's corner, so the first source pixel moves by the same
    // amount.
    const int sx = static_cast<int>(target.getX() - r.left + offset.x);
    const int sy = static_cast<int>(target.getY() - r.top + offset.y);
    juce::Image::BitmapData in(bitmap.image, sx, sy, target.getWidth(), target.getHeight(),
                               juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out(d.image, target.getX(), target.getY(), target.getWidth(),
                                target.getHeight(), juce::Image::BitmapData::readWrite);
    const bool keyed = kind != Blit::plain && bitmap.hasTransparent;
    const CColor key = bitmap.transparentColor;
    for (int row = 0; row < target.getHeight(); ++row)
    {
        auto* src = reinterpret_cast<const juce::PixelARGB*>(in.getLinePointer(row));
        auto* dst = reinterpret_cast<juce::PixelARGB*>(out.getLinePointer(row));
        for (int col = 0; col < target.getWidth(); ++col)
        {
            juce::PixelARGB p = src[col];
            const auto a = p.getAlpha();
            if (a == 0)
                continue;
            // Only opaque pixels are compared: the others hold premultiplied components, which no
            // longer equal the plain colour.
            if (keyed && a == 255 && p.getRed() == key.red && p.getGreen() == key.green &&
                p.getBlue() == key.blue)
                continue;
            // Scales the colour components along with the alpha, as premultiplied pixels need.
            if (alpha < 255)
                p.multiplyAlpha(static_cast<int>(alpha));
            if (p.getAlpha() == 255)
                dst[col] = p;
            else
                dst[col].blend(p);
        }
    }
    d.touch(target);
}
} // namespace

CBitmap::CBitmap(const CResourceDescription& desc) : description(desc), d(std::make_unique<Impl>())
{
    if (const auto* resource = BitmapResources::find(desc.id))
        if (resource->data != nullptr && resource->size > 0)
        {
            auto image = juce::ImageFileFormat::loadFrom(resource->data, resource->size);
            // A PNG may decode to a format without alpha, so it is converted to the one blit
            // expects.
            if (image.isValid())
                d->image = image.convertedToFormat(juce::Image::ARGB);
        }
}

CBitmap::CBitmap(CFrame&, CCoord width, CCoord height) : description(0), d(std::make_unique<Impl>())
{
    // Other sizes leave the image invalid, which counts as not loaded.
    if (width > 0 && height > 0)
        d->image = juce::Image(juce::Image::ARGB, static_cast<int>(width), static_cast<int>(height),
                               true, juce::SoftwareImageType());
}

CBitmap::~CBitmap() = default;

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    blit(*d, context, rect, offset, Blit::plain, 255);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    blit(*d, context, rect, offset, Blit::keyed, 255);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset,
                             unsigned char alpha)
{
    blit(*d, context, rect, offset, Blit::blended, alpha);
}

CCoord CBitmap::getWidth() const { return d->image.isValid() ? d->image.getWidth() : 0; }
CCoord CBitmap::getHeight() const { return d->image.isValid() ? d->image.getHeight() : 0; }
bool CBitmap::isLoaded() const { return d->image.isValid(); }

void CBitmap::setTransparentColor(const CColor color)
{
    d->transparentColor = color;
    d->hasTransparent = true;
}

CColor CBitmap::getTransparentColor() const { return d->transparentColor; }
bool CBitmap::hasTransparentColor() const { return d->hasTransparent; }

const juce::Image& vstgui_juce::imageOf(const CBitmap& bitmap)
{
    return bitmap.impl().image;
}
