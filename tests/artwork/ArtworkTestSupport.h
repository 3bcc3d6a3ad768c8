#pragma once

// Reading back the bitmaps compiled into the plug-in, and small pixel measurements.

#include "ArtworkManifest.h"
#include "ArtworkStyle.h"
#include "KleoBitmapResources.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace kleo::test
{
// The compiled PNG of a bitmap number, decoded; a null image when it is missing or unreadable.
inline juce::Image compiledImage(int number)
{
    const auto* r = kleo::resources::findCompiledBitmap(number);
    if (r == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom(r->data, r->size);
}

// Fast reads of an image's pixels (one locked bitmap for every read).
class Pixels
{
public:
    explicit Pixels(const juce::Image& image)
        : m_image(image), m_data(m_image, juce::Image::BitmapData::readOnly)
    {
    }
    juce::Colour at(int x, int y) const { return m_data.getPixelColour(x, y); }
    int width() const { return m_image.getWidth(); }
    int height() const { return m_image.getHeight(); }

private:
    juce::Image m_image;
    juce::Image::BitmapData m_data;
};

inline bool isMagenta(juce::Colour c)
{
    return c.getRed() == 255 && c.getGreen() == 0 && c.getBlue() == 255;
}

// The largest difference of one channel between two colours.
inline int colourDistance(juce::Colour a, juce::Colour b)
{
    return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                     std::abs(a.getBlue() - b.getBlue())});
}

// Mean absolute channel difference of two equally sized regions, 0..255.
inline double meanDifference(const juce::Image& a, juce::Rectangle<int> ra, const juce::Image& b,
                             juce::Rectangle<int> rb)
{
    const Pixels pa(a), pb(b);
    double sum = 0.0;
    for (int y = 0; y < ra.getHeight(); ++y)
        for (int x = 0; x < ra.getWidth(); ++x)
        {
            const auto ca = pa.at(ra.getX() + x, ra.getY() + y);
            const auto cb = pb.at(rb.getX() + x, rb.getY() + y);
            sum += std::abs(ca.getRed() - cb.getRed()) + std::abs(ca.getGreen() - cb.getGreen()) +
                   std::abs(ca.getBlue() - cb.getBlue());
        }
    return sum / (3.0 * ra.getWidth() * ra.getHeight());
}

// The part of a strip's frames that is drawn (not magenta), as a rectangle of one frame: where
// a control is seen. The whole frame for a strip without magenta.
inline juce::Rectangle<int> drawnPart(const juce::Image& strip, int frameHeight)
{
    const Pixels px(strip);
    int left = strip.getWidth(), top = frameHeight, right = 0, bottom = 0;
    for (int y = 0; y < strip.getHeight(); ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
            if (!isMagenta(px.at(x, y)))
            {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y % frameHeight);
                bottom = std::max(bottom, y % frameHeight + 1);
            }
    return right > left ? juce::Rectangle<int>(left, top, right - left, bottom - top) : juce::Rectangle<int>();
}

// Pixels of a region within `tolerance` of a colour.
inline int countNear(const juce::Image& image, juce::Rectangle<int> r, juce::Colour colour, int tolerance)
{
    const Pixels px(image);
    int n = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (colourDistance(px.at(x, y), colour) <= tolerance)
                ++n;
    return n;
}
}  // namespace kleo::test
