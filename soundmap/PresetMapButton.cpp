/*
 * Draws a preset marker and supplies its shapes and colours by instrument type. The type comes
 * from the preset's entry, or from m_type when there is none, and validType brings it into range
 * before it indexes a table. paintButton only turns the button's state into flags for the static
 * paintMarker, which needs no button and so can serve other components too.
 */
#include "PresetMapButton.h"

#include "CPresetCacheEntry.h"

#include <algorithm>

namespace
{
constexpr unsigned char kMarkerRgb[PresetMapButton::kTypes][3] = {
    {50, 50, 50},   {9, 88, 9},     {23, 23, 106},  {122, 21, 21},  {25, 126, 126}, {46, 122, 84},
    {45, 84, 122},  {144, 144, 46}, {156, 95, 34},  {120, 160, 80}, {72, 66, 132},  {143, 54, 121}};
constexpr unsigned char kGlowRgb[PresetMapButton::kTypes][3] = {
    {50, 50, 50}, {0, 255, 0},   {0, 0, 255},   {255, 0, 0},   {0, 255, 255}, {0, 255, 128},
    {0, 128, 255}, {255, 255, 0}, {255, 128, 0}, {128, 255, 0}, {25, 0, 255},  {25, 0, 128}};

const juce::Colour kOutlineGrey(76, 76, 76);

// Outlines are built in a 16 by 16 box, but only their proportions count: paintMarker scales them
// to the size it is given. The last one is 16 by 11 and stays wider than high at any size.
std::array<juce::Path, PresetMapButton::kShapes> buildMarkerShapes()
{
    std::array<juce::Path, PresetMapButton::kShapes> s;
    s[0].addEllipse(0, 0, 16, 16);
    s[1].addRectangle(0, 0, 16, 16);
    s[2].addTriangle(0, 0, 16, 0, 8, 16);
    s[3].addTriangle(0, 16, 16, 16, 8, 0);
    s[4].startNewSubPath(8, 0);
    s[4].lineTo(16, 8);
    s[4].lineTo(8, 16);
    s[4].lineTo(0, 8);
    s[4].closeSubPath();
    s[5].addRectangle(0, 5, 16, 11);
    return s;
}

// Maps anything outside 0..11 to 0, so the result can index the colour tables directly.
int validType(int type)
{
    return type >= 0 && type < PresetMapButton::kTypes ? type : 0;
}
}  // namespace

const juce::Path& PresetMapButton::getShape(int type)
{
    // Built once, on the first call, and shared from then on. Type 7 gives shape 7 % 6 = 1, the
    // square, in type 7's own colours.
    static const auto shapes = buildMarkerShapes();
    return shapes[static_cast<std::size_t>(validType(type) % kShapes)];
}

juce::Colour PresetMapButton::markerColour(int type)
{
    const auto& c = kMarkerRgb[validType(type)];
    return juce::Colour(c[0], c[1], c[2]).withAlpha(0.7f);
}

juce::Colour PresetMapButton::glowColour(int type)
{
    const auto& c = kGlowRgb[validType(type)];
    return juce::Colour(c[0], c[1], c[2]).withAlpha(0.7f);
}

PresetMapButton::PresetMapButton(const CPresetCacheEntry* entry, int type)
    : juce::ShapeButton({}, juce::Colours::black, juce::Colours::black, juce::Colours::black), m_entry(entry),
      m_type(type)
{
    init(entry);
}

PresetMapButton::PresetMapButton(const juce::String& name)
    : juce::ShapeButton(name, juce::Colours::black, juce::Colours::black, juce::Colours::black)
{
    init(nullptr);
}

void PresetMapButton::init(const CPresetCacheEntry* entry)
{
    // Must be set before the calls below, since getType reads it.
    m_entry = entry;
    setSize(kSize, kSize);
    if (entry != nullptr)
        setTooltip(juce::String::fromUTF8(entry->name));
    setShape(getShape(getType()), true, true, false);
    // The setShape call above resizes the button to fit its path, so the standard size has to be
    // set again.
    setSize(kSize, kSize);
    setOutline(kOutlineGrey, 2.0f);
    setColours(markerColour(getType()), juce::Colours::white, markerColour(getType()));
}

int PresetMapButton::getType() const
{
    // An entry's own type takes precedence; m_type counts only while there is no entry.
    return validType(m_entry != nullptr ? m_entry->instType : m_type);
}

void PresetMapButton::setType(int type)
{
    m_type = type;
    // The first false keeps the button's present size, unlike in init.
    setShape(getShape(getType()), false, true, false);
    setColours(markerColour(getType()), juce::Colours::white, markerColour(getType()));
}

void PresetMapButton::setBoundsFast(int x, int y, int w, int h)
{
    // The GUI library has no silent bounds setter; a marker listens to nothing of its own moves,
    // and the map repaints once after moving them all.
    setBounds(x, y, std::max(0, w), std::max(0, h));
}

void PresetMapButton::paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    const bool enabled = isEnabled();
    paintMarker(g, static_cast<float>(getWidth()), static_cast<float>(getHeight()), getType(),
                enabled && isMouseOverButton, enabled && isButtonDown, getToggleState());
}

void PresetMapButton::paintMarker(juce::Graphics& g, float w, float h, int type, bool over, bool down,
                                  bool highlighted)
{
    // Hovering replaces the glow with flat white. Otherwise a radial gradient runs from the glow
    // colour at the centre to the marker colour beyond the corners: at 16 pixels its radius is
    // about 13.6 and a corner lies 11.3 away. A width of 0 would give the gradient no radius,
    // hence the flat colour.
    if (over)
        g.setColour(juce::Colours::white);
    else if (w > 0.0f)
        g.setGradientFill(juce::ColourGradient(glowColour(type), 0.5f * w, 0.5f * h, markerColour(type), 1.1f * w,
                                               1.1f * h, true));
    else
        g.setColour(markerColour(type));

    const float o = std::min(w * 0.125f, 2.0f);
    // Half the outline's width is kept free so that the stroke stays inside the box. For w = 16, o
    // is 2 and the inset 1, so the shape spans 1 to 14 and its stroke 0 to 15. Holding the button
    // raises the inset to 2.5 and shrinks the shape to 11.5.
    const float inset = 0.5f * o + (down ? 1.5f : 0.0f);
    const juce::Path& shape = getShape(type);
    const auto fit = shape.getTransformToScaleToFit(inset, inset, w - inset - o, h - inset - o, true);
    // Work on a copy, because the shape is shared by all markers of its kind.
    juce::Path p(shape);
    p.applyTransform(fit);
    g.fillPath(p);

    if (o > 0.0f)
    {
        g.setColour(highlighted ? juce::Colours::red : kOutlineGrey);
        g.strokePath(p, juce::PathStrokeType(o, juce::PathStrokeType::beveled, juce::PathStrokeType::butt));
    }
}
