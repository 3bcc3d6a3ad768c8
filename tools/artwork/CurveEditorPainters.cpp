// The motion-recorder curve editor's artwork: its window (per skin), the shading that dims the
// curve outside the loop locators, and the seven tool buttons.

#include "CurveEditorPainters.h"

#include <algorithm>
#include <cmath>

namespace kleo::artwork
{
namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Rectangle;

// Where the window's parts are (the editor places its widgets at the same spots).
constexpr float kPaneX = 67.0f, kPaneY = 50.0f, kPaneW = 364.0f, kPaneH = 168.0f;
constexpr float kCloseX = 424.0f, kCloseY = 13.0f, kCloseSize = 12.0f;
constexpr float kToolY = 29.0f;
constexpr float kToolX[kCurveTools] = {186, 221, 257, 293, 328, 363, 398};
constexpr const char* kToolWords[kCurveTools] = {"Draw", "Erase", "Line", "Curve", "Noise", "Sine", "Square"};

void glyph(Graphics& g, int tool, Rectangle<float> box)
{
    const float l = box.getX(), t = box.getY(), w = box.getWidth(), h = box.getHeight();
    const float mid = t + h / 2.0f;
    juce::Path p;
    switch (tool)
    {
    case 0:  // free drawing: a hand-drawn stroke
        p.startNewSubPath(l, mid + h * 0.2f);
        p.cubicTo(l + w * 0.25f, t, l + w * 0.45f, t + h, l + w * 0.65f, mid - h * 0.1f);
        p.quadraticTo(l + w * 0.85f, t + h * 0.1f, l + w, mid - h * 0.3f);
        break;
    case 1:  // eraser: a block over a flat line
        g.fillRect(l + w * 0.25f, t + h * 0.1f, w * 0.5f, h * 0.45f);
        p.startNewSubPath(l, t + h * 0.8f);
        p.lineTo(l + w, t + h * 0.8f);
        break;
    case 2:  // line
        p.startNewSubPath(l, t + h);
        p.lineTo(l + w, t);
        break;
    case 3:  // parable: an exponential rise
        p.startNewSubPath(l, t + h);
        for (int i = 1; i <= 12; ++i)
        {
            const float u = static_cast<float>(i) / 12.0f;
            p.lineTo(l + u * w, t + h - h * (1.0f - std::exp(-3.0f * u)) / (1.0f - std::exp(-3.0f)));
        }
        break;
    case 4:  // noise: a jagged line
    {
        static const float kJags[9] = {0.5f, 0.1f, 0.8f, 0.3f, 0.95f, 0.05f, 0.6f, 0.2f, 0.7f};
        p.startNewSubPath(l, t + h * kJags[0]);
        for (int i = 1; i < 9; ++i)
            p.lineTo(l + w * static_cast<float>(i) / 8.0f, t + h * kJags[i]);
        break;
    }
    case 5:  // sine: one period
        p.startNewSubPath(l, mid);
        for (int i = 1; i <= 16; ++i)
        {
            const float u = static_cast<float>(i) / 16.0f;
            p.lineTo(l + u * w, mid - 0.5f * h * std::sin(2.0f * juce::MathConstants<float>::pi * u));
        }
        break;
    default:  // square: low half, then high half
        p.startNewSubPath(l, t + h);
        p.lineTo(l + w / 2.0f, t + h);
        p.lineTo(l + w / 2.0f, t);
        p.lineTo(l + w, t);
        break;
    }
    g.strokePath(p, juce::PathStrokeType(1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void paintCurveTool(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext&)
{
    const Rectangle<float> body(0.5f, 0.5f, static_cast<float>(e.frameWidth) - 1.0f,
                                static_cast<float>(e.frameHeight) - 1.0f);
    g.setColour(colours::wellEdge);
    g.fillRoundedRectangle(body, 3.0f);
    const Colour top = frame == 0 ? colours::knobLight.brighter(0.3f) : colours::knobDark;
    const Colour bottom = frame == 0 ? colours::knobDark : colours::knobLight;
    g.setGradientFill(juce::ColourGradient(top, 0.0f, body.getY(), bottom, 0.0f, body.getBottom(), false));
    g.fillRoundedRectangle(body.reduced(1.0f), 2.5f);
    g.setColour(frame == 0 ? colours::pointer : colours::accent);
    glyph(g, e.detail, body.reduced(4.0f));
}

void paintCurveWindow(Graphics& g, const ArtworkEntry& e, int, ArtworkContext&)
{
    const SkinPalette& skin = skinPalette(e.skin);
    const auto& fonts = ArtworkFonts::get();
    const Rectangle<float> all(0.0f, 0.0f, static_cast<float>(e.frameWidth), static_cast<float>(e.frameHeight));
    g.fillAll(skin.chassis);
    g.setGradientFill(juce::ColourGradient(skin.face, 0.0f, 0.0f, skin.faceLow, 0.0f, all.getBottom(), false));
    g.fillRoundedRectangle(all.reduced(1.0f), 6.0f);
    g.setColour(skin.line);
    g.drawRoundedRectangle(all.reduced(1.5f), 6.0f, 1.0f);

    g.setColour(skin.title);
    g.setFont(fonts.labelFont(11.0f));
    g.drawText("MOTION RECORDER CURVE", Rectangle<float>(12.0f, 8.0f, 170.0f, 14.0f), juce::Justification::centredLeft,
               false);
    g.setColour(skin.label);
    g.setFont(fonts.plainFont(9.0f));
    g.drawText("tools (or right-click the curve)", Rectangle<float>(12.0f, 30.0f, 170.0f, 14.0f),
               juce::Justification::centredLeft, false);

    // Each tool's word above its button, set as the page labels are: drawn plainly, "Line",
    // "Noise" and "Sine" read "Llne", "Nolse" and "Slne".
    for (const auto& word : curveToolWords())
        g.fillPath(labelOutline(word, {0, 0}));

    // The close mark: a white box with a black cross (the button over it draws nothing).
    const Rectangle<float> close(kCloseX, kCloseY, kCloseSize, kCloseSize);
    g.setColour(juce::Colours::white);
    g.fillRect(close);
    g.setColour(juce::Colours::black);
    g.drawRect(close, 1.0f);
    g.drawLine(kCloseX + 3.0f, kCloseY + 3.0f, kCloseX + kCloseSize - 3.0f, kCloseY + kCloseSize - 3.0f, 1.5f);
    g.drawLine(kCloseX + kCloseSize - 3.0f, kCloseY + 3.0f, kCloseX + 3.0f, kCloseY + kCloseSize - 3.0f, 1.5f);

    // The curve's field, with its value grid.
    const Rectangle<float> pane(kPaneX, kPaneY, kPaneW, kPaneH);
    g.setColour(colours::wellEdge);
    g.fillRect(pane.expanded(2.0f));
    g.setColour(colours::screen);
    g.fillRect(pane);
    g.setColour(colours::phosphor.withAlpha(0.14f));
    for (int k = 1; k < 8; ++k)
        g.drawVerticalLine(static_cast<int>(kPaneX + kPaneW * static_cast<float>(k) / 8.0f), kPaneY, kPaneY + kPaneH);
    for (int k = 1; k < 4; ++k)
        g.drawHorizontalLine(static_cast<int>(kPaneY + kPaneH * static_cast<float>(k) / 4.0f), kPaneX, kPaneX + kPaneW);
    g.setColour(colours::phosphor.withAlpha(0.3f));
    g.drawHorizontalLine(static_cast<int>(kPaneY + kPaneH / 2.0f), kPaneX, kPaneX + kPaneW);

    // The axes: the value on the left, the time along the bottom.
    g.setColour(skin.label);
    g.setFont(fonts.plainFont(9.0f));
    g.drawText("+1", Rectangle<float>(40.0f, kPaneY - 2.0f, 22.0f, 11.0f), juce::Justification::centredRight, false);
    g.drawText("0", Rectangle<float>(40.0f, kPaneY + kPaneH / 2.0f - 6.0f, 22.0f, 11.0f),
               juce::Justification::centredRight, false);
    g.drawText("-1", Rectangle<float>(40.0f, kPaneY + kPaneH - 9.0f, 22.0f, 11.0f),
               juce::Justification::centredRight, false);
    g.setFont(fonts.labelFont(8.0f));
    g.drawText("VALUE", Rectangle<float>(8.0f, kPaneY + kPaneH / 2.0f - 6.0f, 34.0f, 11.0f),
               juce::Justification::centredLeft, false);
    g.setFont(fonts.plainFont(9.0f));
    const float under = kPaneY + kPaneH + 4.0f;
    g.drawText("curve start", Rectangle<float>(kPaneX, under, 80.0f, 12.0f), juce::Justification::centredLeft, false);
    g.drawText("drag the top handles: loop start / stop", Rectangle<float>(kPaneX + 80.0f, under, kPaneW - 160.0f, 12.0f),
               juce::Justification::centred, false);
    g.drawText("curve end", Rectangle<float>(kPaneX + kPaneW - 80.0f, under, 80.0f, 12.0f),
               juce::Justification::centredRight, false);
}

void paintCurveShading(Graphics& g, const ArtworkEntry& e, int, ArtworkContext&)
{
    g.fillAll(colours::well);
    // Diagonal hatching over the curve's field: drawn half-strength over the parts of the curve
    // that do not play, it dims them and still lets the curve show.
    g.setColour(colours::knobLight.withAlpha(0.6f));
    const Rectangle<float> pane(kPaneX - 2.0f, kPaneY + 1.0f, kPaneW + 2.0f, kPaneH);
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(pane.toNearestInt());
    for (float x = pane.getX() - pane.getHeight(); x < pane.getRight(); x += 6.0f)
        g.drawLine(x, pane.getBottom(), x + pane.getHeight(), pane.getY(), 1.0f);
    (void)e;
}
} // namespace

std::vector<PlacedLabel> curveToolWords()
{
    std::vector<PlacedLabel> words;
    for (int t = 0; t < kCurveTools; ++t)
    {
        PlacedLabel w;
        w.control = t;
        w.box = Rectangle<int>(static_cast<int>(kToolX[t]) - 8, 17, 35, 11);
        w.lines = juce::StringArray(kToolWords[t]);
        w.fontHeight = 8.0f;
        words.push_back(w);
    }
    return words;
}

Painter curveEditorPainter(Look look)
{
    switch (look)
    {
    case Look::CurveWindow: return paintCurveWindow;
    case Look::CurveShading: return paintCurveShading;
    case Look::CurveTool: return paintCurveTool;
    default: return nullptr;
    }
}
}  // namespace kleo::artwork
