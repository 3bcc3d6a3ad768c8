/*
 * Copies a rectangle of pixels from this context's image straight into another context's image.
 * The requested area is first moved by the target's offset, then cut down to what the source
 * covers and the clip allows, and what is left is copied row by row. Pixels are replaced, not
 * blended.
 */
#include "COffscreenContext.h"

#include "VSTGUIInternals.h"

#include <algorithm>
#include <cstring>

COffscreenContext::COffscreenContext(CFrame* frame, long width, long height, const CColor backgroundColor)
    : CDrawContext(frame, width, height, backgroundColor)
{
}

COffscreenContext::~COffscreenContext() = default;

void COffscreenContext::copyFrom(CDrawContext* context, CRect destRect, CPoint srcOffset)
{
    if (context == nullptr || context == this || destRect.isEmpty())
        return;
    auto& dst = context->impl();
    auto& src = impl();
    destRect.offset(dst.offset.x, dst.offset.y);
    // Destination pixels whose source lies inside this image and which the clip allows.
    juce::Rectangle<int> target(static_cast<int>(destRect.left), static_cast<int>(destRect.top),
                                static_cast<int>(destRect.width()), static_cast<int>(destRect.height()));
    // This image's bounds placed in destination coordinates. With destRect.left 10, srcOffset.x 5
    // and a width of 20 it spans x 5 to 25, so nothing is copied from x = 25 on.
    const juce::Rectangle<int> sourceInDest(static_cast<int>(destRect.left - srcOffset.x),
                                            static_cast<int>(destRect.top - srcOffset.y),
                                            src.image.getWidth(), src.image.getHeight());
    target = target.getIntersection(sourceInDest).getIntersection(dst.clip);
    if (target.isEmpty())
        return;
    // Whatever was cut off the left or top must be skipped in the source too: if the clip starts
    // at x = 12 in that example, reading starts at 12 - 10 + 5 = 7.
    const int sx = static_cast<int>(target.getX() - destRect.left + srcOffset.x);
    const int sy = static_cast<int>(target.getY() - destRect.top + srcOffset.y);
    juce::Image::BitmapData in(src.image, sx, sy, target.getWidth(), target.getHeight(),
                               juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out(dst.image, target.getX(), target.getY(), target.getWidth(),
                                target.getHeight(), juce::Image::BitmapData::writeOnly);
    // Counts four bytes per pixel, so both images must use a 32-bit pixel format.
    const size_t rowBytes = static_cast<size_t>(target.getWidth()) * 4;
    for (int row = 0; row < target.getHeight(); ++row)
        std::memcpy(out.getLinePointer(row), in.getLinePointer(row), rowBytes);
    dst.touch(target);
}
