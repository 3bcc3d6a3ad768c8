#pragma once

// Private to the layer: the JUCE objects behind the public classes.
#include "CDrawContext.h"
#include "CColor.h"
#include "CFontDesc.h"
#include "MessageThreadCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vstgui_detail
{
// kTransparentCColor draws nothing; alpha 0 otherwise draws opaque (see CColor).
inline bool drawsNothing(const CColor& c)
{
    return c == kTransparentCColor;
}
inline juce::Colour toJuce(const CColor& c)
{
    return juce::Colour(c.red, c.green, c.blue, c.alpha == 0 ? (juce::uint8)255 : c.alpha);
}
// UTF-8 when the bytes are valid UTF-8, else each byte as one character.
juce::String toJuceString(const char* text);
juce::Font makeFont(const CFontDesc* font, long size, long style);

} // namespace vstgui_detail

struct CDrawContext::Impl
{
    CFrame* frame = nullptr;
    juce::Image image;
    std::unique_ptr<juce::Graphics> graphics;

    CPoint offset;
    juce::Rectangle<int> clip;      // image coordinates, inside the image
    CColor fillColor = kWhiteCColor;
    CColor frameColor = kBlackCColor;
    CColor fontColor = kBlackCColor;
    CLineStyle lineStyle = kLineSolid;
    CCoord lineWidth = 1;
    CDrawMode drawMode = kCopyMode;
    CFontRef font = nullptr;
    long fontSize = 0;
    long fontStyle = 0;
    juce::Font juceFont;
    bool fontValid = false;
    CPoint pen;
    // Bounding box of every pixel changed since the last take, image coordinates.
    juce::Rectangle<int> touched;

    // Coverage of the shape being drawn: 0 none, 1 fill, 2 outline (outline wins).
    struct Mask
    {
        juce::Rectangle<int> area;
        std::vector<unsigned char> bits;
    } mask;

    void setImage(juce::Image newImage);
    juce::Graphics& g();
    void applyClip();
    const juce::Font& currentFont();
    void touch(const juce::Rectangle<int>& r) { touched = touched.isEmpty() ? r : touched.getUnion(r); }

    // Pixel work (image coordinates, clipped here).
    void fillSpan(int y, int x0, int x1, const CColor& color);    // x1 exclusive
    void beginMask(juce::Rectangle<int> area);
    void maskPixel(int x, int y, unsigned char value);
    void maskBrush(int x, int y, unsigned char value);            // lineWidth square
    void maskLine(CPoint a, CPoint b, unsigned char value);       // offset already applied
    void applyMask(const CColor& fill, const CColor& outline);
};
