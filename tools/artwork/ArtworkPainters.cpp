/*
 * Turns an ArtworkEntry into an image. renderArtwork finds a paint function by the entry's Look
 * and calls it once per frame, stacking the frames downwards in one RGB strip; panel backgrounds
 * and page transitions bypass the painters. A painter draws with its origin at the frame's top
 * left and takes its geometry and pose from the entry and the frame number. Opaque frames go
 * straight into the strip, while transparent ones are drawn on a clear image and keyed to magenta,
 * as the strip has no alpha. encodePng is a separate last step that makes bytes of a finished
 * image.
 */
#include "ArtworkPainters.h"

#include "CurveEditorPainters.h"

#include "KleoVarnVFrontLayout.h"
#include "KleoVarnVKeyboardLayout.h"

#include <algorithm>
#include <cmath>

namespace kleo::artwork
{
namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Rectangle;

constexpr float kPi = juce::MathConstants<float>::pi;
// Value 0 and value 1 of a knob, clockwise from straight down (the knob's own angles).
constexpr float kStartAngle = 0.5233333f;
// The sweep is about 5.23 radians, or 300 degrees. The two ends add up to almost a full turn, so
// value 0.5 lands at 3.14, straight up.
constexpr float kEndAngle = 5.7566667f;

// Values outside 0 to 1 are not clamped and would run into the gap at the bottom.
float angleOf(float value)
{
    return kStartAngle + value * (kEndAngle - kStartAngle);
}

// A point at `radius` from the centre in the direction of a knob angle.
juce::Point<float> along(float cx, float cy, float radius, float angle)
{
    // Angle 0 gives (cx, cy + radius) and a quarter turn gives the left side, because y grows
    // downwards. A negative radius lands on the opposite side of the centre, which
    // paintSteppedKnob uses.
    return {cx - radius * std::sin(angle), cy + radius * std::cos(angle)};
}

Colour accentOf(const ArtworkEntry& e)
{
    // An accent of 0 means that none is set.
    return e.accent != 0 ? Colour(e.accent) : colours::accent;
}

// Spreads the frames evenly and reaches both ends: of five frames, frame 2 gives 2 / 4 = 0.5. A
// single frame gives 0 instead of a division by zero.
float frameValue(const ArtworkEntry& e, int frame)
{
    return e.frames > 1 ? static_cast<float>(frame) / static_cast<float>(e.frames - 1) : 0.0f;
}

void fillKnobBody(Graphics& g, float cx, float cy, float rb)
{
    // The dark rim shows by 1 pixel at the sides, 0.5 above and 2 below, so it reads as a shadow
    // under the knob. The body has to be filled after it.
    g.setColour(colours::wellEdge);
    g.fillEllipse(cx - rb - 1.0f, cy - rb - 0.5f, 2.0f * rb + 2.0f, 2.0f * rb + 2.5f);
    g.setGradientFill(juce::ColourGradient(colours::knobLight, cx - rb * 0.7f, cy - rb * 0.9f, colours::knobDark,
                                           cx + rb * 0.6f, cy + rb, false));
    g.fillEllipse(cx - rb, cy - rb, 2.0f * rb, 2.0f * rb);
    const float rc = rb * 0.76f;
    // The inner face runs from dark to light where the body around it runs from light to dark,
    // which makes it look hollowed.
    g.setGradientFill(juce::ColourGradient(colours::knobDark.brighter(0.25f), cx - rc, cy - rc,
                                           colours::knobLight.darker(0.2f), cx + rc, cy + rc, false));
    g.fillEllipse(cx - rc, cy - rc, 2.0f * rc, 2.0f * rc);
}

// A knob's radii: the scale ring, the value arc, the body.
struct KnobGeometry
{
    // ra and stroke matter only where arc is set. scale implies arc, as its threshold is the
    // higher one.
    float cx, cy, r, ra, rb, stroke;
    bool scale, arc;

    // The centre is divided as integers first, so a width of 41 gives 20 and not 20.5. r keeps 1
    // pixel free inside the shorter side.
    explicit KnobGeometry(const ArtworkEntry& e)
        // The style turns the knob about (width / 2, height / 2) in whole pixels.
        : cx(static_cast<float>(e.frameWidth / 2)), cy(static_cast<float>(e.frameHeight / 2)),
          r(std::min(static_cast<float>(e.frameWidth), static_cast<float>(e.frameHeight)) / 2.0f - 1.0f)
    {
        // The shorter side decides how much fits: the scale from 32 pixels, the arc from 22. At 40
        // pixels r is 19, the body ends at 12, the arc covers 13 to 15 and the ticks start at
        // 15.5. At 24 r is 11, the body ends at 7.5 and the arc covers 8.75 to 10.25. At 16 only a
        // body of 6.5 is left.
        scale = r >= 15.0f;
        arc = r >= 10.0f;
        rb = scale ? r - 7.0f : (arc ? r - 3.5f : r - 0.5f);
        ra = scale ? r - 5.0f : r - 1.5f;
        stroke = scale ? 2.0f : 1.5f;
    }
};

// What does not turn: the scale, the arc's track and the knob's body.
juce::Image knobFace(const ArtworkEntry& e)
{
    // Starts out transparent, so that the ground already painted in a frame shows around the knob.
    juce::Image face(juce::Image::ARGB, e.frameWidth, e.frameHeight, true);
    Graphics g(face);
    const KnobGeometry k(e);
    if (k.scale)
    {
        g.setColour(colours::tick);
        for (int i = 0; i <= 10; ++i)
        {
            const float t = angleOf(static_cast<float>(i) / 10.0f);
            // The two ends and the middle get ticks 3.5 pixels long, the other eight 2.5.
            const float inner = (i == 0 || i == 5 || i == 10) ? k.r - 3.5f : k.r - 2.5f;
            g.drawLine(juce::Line<float>(along(k.cx, k.cy, inner, t), along(k.cx, k.cy, k.r, t)), 1.0f);
        }
    }
    if (k.arc)
    {
        juce::Path track;
        // JUCE counts arc angles clockwise from the top and the knob counts from the bottom, hence
        // the half turn added to both ends.
        track.addCentredArc(k.cx, k.cy, k.ra, k.ra, 0.0f, kStartAngle + kPi, kEndAngle + kPi, true);
        g.setColour(colours::wellEdge.brighter(0.15f));
        g.strokePath(track, juce::PathStrokeType(k.stroke));
    }
    fillKnobBody(g, k.cx, k.cy, k.rb);
    return face;
}

void paintKnob(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext& context)
{
    // A transparent entry has to stay clear around the knob, or keyToMagenta would find nothing to
    // key out.
    if (!e.transparent())
        g.fillAll(colours::well);
    const KnobGeometry k(e);
    const float v = frameValue(e, frame);
    const float a = angleOf(v);
    const Colour accent = accentOf(e);
    // The face depends on the entry and not on the frame, so one layer under e.number can serve
    // all its frames. Whatever turns must stay out of knobFace and be drawn after this line.
    g.drawImageAt(context.sharedLayer(e.number, [&e] { return knobFace(e); }), 0, 0);
    // At value 0 the arc would have no length, so only the track shows.
    if (k.arc && v > 0.0f)
    {
        juce::Path arc;
        arc.addCentredArc(k.cx, k.cy, k.ra, k.ra, 0.0f, kStartAngle + kPi, a + kPi, true);
        g.setColour(accent);
        g.strokePath(arc, juce::PathStrokeType(k.stroke));
    }
    // A knob too small for an arc carries its accent on the pointer instead.
    g.setColour(k.arc ? colours::pointer : accent);
    // The pointer is 17 % of the body's radius wide but not under 1.5 pixels: a body of 12 gives
    // 2.04, while one of 6.5 would give 1.1 and gets 1.5.
    g.drawLine(juce::Line<float>(along(k.cx, k.cy, k.rb * 0.25f, a), along(k.cx, k.cy, k.rb * 0.95f, a)),
               std::max(1.5f, k.rb * 0.17f));
}

// The longest step name decides how many lines every frame keeps for its readout.
struct Readout
{
    // The font at its natural width; drawFittedLine narrows it line by line.
    juce::Font font;
    std::vector<juce::StringArray> lines;  // per step
    // In pixels and shared by all steps, so that the dial above it keeps its size and place from
    // frame to frame.
    int height = 0;
};

Readout readoutFor(const ArtworkEntry& e, ArtworkContext& context)
{
    const auto& fonts = ArtworkFonts::get();
    // Must match the box paintSteppedKnob draws a line in: the window is the frame less 2 pixels,
    // and the line gives up 2 more.
    const float width = static_cast<float>(e.frameWidth - 4);
    std::vector<std::string> names;
    for (int i = 0; i < e.frames; ++i)
        names.push_back(context.texts().stepName(e.param, i, e.frames));
    Readout out;
    out.font = fonts.labelFont(9.5f);
    int maxLines = 1;
    for (const auto& name : names)
    {
        juce::StringArray lines;
        const juce::String text(name);
        // A line may be 1.25 times as wide as its box, because drawFittedLine then squeezes it to
        // 0.8. In a frame of 44 pixels width is 40, so a text of up to 50 stays on one line.
        if (out.font.getStringWidthFloat(text) <= width / 0.8f)
            lines.add(text);
        else
        {
            juce::StringArray words;
            // The added space lets a line break after a hyphen. The joins below put no space back
            // there, so the two halves of a hyphenated word meet again unchanged if they share a
            // line.
            words.addTokens(text.replace("-", "- "), " ", "");
            words.removeEmptyStrings();
            juce::String first, second;
            for (const auto& w : words)
            {
                const juce::String joined = first.isEmpty() ? w : (first.endsWith("-") ? first + w : first + " " + w);
                // Once a word has gone to the second line the rest follow it, even one short
                // enough for the first, which keeps the words in order. There is no third line: a
                // long second one is left to drawFittedLine.
                if (second.isEmpty() && out.font.getStringWidthFloat(joined) <= width / 0.8f)
                    first = joined;
                else
                    second = second.isEmpty() ? w : (second.endsWith("-") ? second + w : second + " " + w);
            }
            lines.add(first);
            if (second.isNotEmpty())
                lines.add(second);
        }
        maxLines = std::max(maxLines, lines.size());
        out.lines.push_back(lines);
    }
    // Nine pixels a line and two spare: 11 for one line, 20 for two.
    out.height = maxLines * 9 + 2;
    return out;
}

void drawFittedLine(Graphics& g, const juce::Font& font, const juce::String& text, Rectangle<float> box)
{
    const float natural = font.getStringWidthFloat(text);
    // Narrows the letters only as far as needed. A text of 50 in a box of 40 gets 0.8; one of 100
    // would need 0.4 but stops at 0.6, where it is still wider than the box.
    const float scale = natural > box.getWidth() ? std::max(0.6f, box.getWidth() / natural) : 1.0f;
    g.setFont(font.withHorizontalScale(scale));
    g.drawText(text, box, juce::Justification::centred, false);
}

void paintSteppedKnob(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext& context)
{
    g.fillAll(colours::well);
    // The readout's height is settled first, since the dial is fitted into what remains above it.
    const Readout readout = readoutFor(e, context);
    const float w = static_cast<float>(e.frameWidth);
    const float h = static_cast<float>(e.frameHeight);
    const Rectangle<float> dial(0.0f, 0.0f, w, h - static_cast<float>(readout.height));
    const float cx = dial.getCentreX();
    const float cy = dial.getCentreY();
    const float r = std::min(dial.getWidth(), dial.getHeight()) / 2.0f - 1.0f;
    const Colour accent = accentOf(e);

    for (int i = 0; i < e.frames; ++i)
    {
        // Each step's dot lies at the angle the bar takes in that step's frame, so the bar points
        // at the lit dot.
        const auto p = along(cx, cy, r - 1.5f, angleOf(static_cast<float>(i) / static_cast<float>(e.frames - 1)));
        const float d = i == frame ? 3.4f : 2.4f;
        g.setColour(i == frame ? accent : colours::tick);
        g.fillEllipse(p.x - d / 2.0f, p.y - d / 2.0f, d, d);
    }
    // Leaves a ring for the dots: the lit one reaches inwards to r - 3.2, and the body's rim comes
    // out to r - 3.5 at the sides.
    const float rb = r - 4.5f;
    fillKnobBody(g, cx, cy, rb);
    // A bar across the knob, its pointing end lit.
    const float a = angleOf(frameValue(e, frame));
    g.setColour(colours::knobLight.brighter(0.3f));
    // The negative radius starts the bar beyond the centre, on the side away from the lit dot.
    g.drawLine(juce::Line<float>(along(cx, cy, -rb * 0.55f, a), along(cx, cy, rb * 0.95f, a)), rb * 0.42f);
    g.setColour(colours::pointer);
    g.drawLine(juce::Line<float>(along(cx, cy, rb * 0.35f, a), along(cx, cy, rb * 0.95f, a)), 1.6f);

    const Rectangle<float> window(1.0f, h - static_cast<float>(readout.height), w - 2.0f,
                                  static_cast<float>(readout.height) - 1.0f);
    g.setColour(juce::Colour(0xff060606));
    g.fillRoundedRectangle(window, 2.0f);
    g.setColour(accent);
    // Each frame is one step here, so the frame number picks the step's lines.
    const auto& lines = readout.lines[static_cast<std::size_t>(frame)];
    const float lineHeight = 9.0f;
    // Centres this step's lines in a window sized for the longest name. With 20 pixels kept the
    // window is 19 high: a single line starts 5 pixels down, two lines start 0.5 down.
    float y = window.getY() + (window.getHeight() - lineHeight * static_cast<float>(lines.size())) / 2.0f;
    for (const auto& line : lines)
    {
        drawFittedLine(g, readout.font, line, {window.getX() + 1.0f, y, window.getWidth() - 2.0f, lineHeight});
        y += lineHeight;
    }
}

void paintWheel(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext&)
{
    g.fillAll(colours::well);
    const float w = static_cast<float>(e.frameWidth);
    const float h = static_cast<float>(e.frameHeight);
    const float v = frameValue(e, frame);
    const Rectangle<float> slot(2.0f, 1.0f, w - 4.0f, h - 2.0f);
    g.setColour(colours::keybed);
    g.fillRoundedRectangle(slot, 3.0f);
    const Rectangle<float> wheel = slot.reduced(3.0f, 3.0f);
    // A cylinder seen from the front: bright in the middle, dark at both ends.
    juce::ColourGradient shade(colours::knobDark, 0.0f, wheel.getY(), colours::knobDark, 0.0f, wheel.getBottom(), false);
    shade.addColour(0.5, colours::knobLight.brighter(0.1f));
    g.setGradientFill(shade);
    g.fillRoundedRectangle(wheel, 2.0f);
    // Ridges move with the wheel: they squeeze towards the ends as a turning cylinder's would.
    const float travel = wheel.getHeight() - 8.0f;
    // Value 1 is at the top. Taking 8 pixels off the travel keeps the 3 pixel mark on the wheel:
    // in a frame 60 high the wheel is 52, and the mark's centre moves 22 pixels either way out of
    // 26.
    const float markY = wheel.getCentreY() - (v - 0.5f) * travel;
    g.setColour(colours::knobDark.withAlpha(0.8f));
    for (int k = -12; k <= 12; ++k)
    {
        const float phase = (static_cast<float>(k) * 0.16f + (v - 0.5f) * 1.6f);
        // phase is the ridge's angle on the cylinder, and from a quarter turn on it is on the far
        // side. At v = 0.5, k = 9 gives 1.44 and shows while 10 gives 1.6 and does not; at v = 1
        // the shift of 0.8 hides those from k = 5 up.
        if (std::abs(phase) >= kPi / 2.0f)
            continue;
        // The sine projects the angle onto the front. On a wheel 52 pixels high at v = 0.5,
        // neighbouring ridges are about 4 pixels apart in the middle and less than 1 at the ends.
        const float y = wheel.getCentreY() - std::sin(phase) * wheel.getHeight() / 2.0f;
        g.drawHorizontalLine(static_cast<int>(y), wheel.getX() + 1.0f, wheel.getRight() - 1.0f);
    }
    g.setColour(colours::pointer);
    g.fillRect(wheel.getX(), markY - 1.5f, wheel.getWidth(), 3.0f);
    if (e.detail == 1)
    {
        // The pitch wheel's rest position, on both edges of the slot.
        g.setColour(colours::accent);
        // Level with the mark at value 0.5.
        g.fillRect(slot.getX(), slot.getCentreY() - 1.0f, 2.0f, 2.0f);
        g.fillRect(slot.getRight() - 2.0f, slot.getCentreY() - 1.0f, 2.0f, 2.0f);
    }
}

void paintToggle(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext&)
{
    const int positions = e.frames;
    // A reversed switch with three positions shows position 2 in frame 0. From here on the drawing
    // goes by pos and not by frame.
    const int pos = e.reversed() ? positions - 1 - frame : frame;
    const float w = static_cast<float>(e.frameWidth);
    const float h = static_cast<float>(e.frameHeight);
    // A square box counts as horizontal.
    const bool vertical = h > w;
    // A slide switch of its own proportions, centred in a box that is often larger: the margins
    // stay transparent, room for the label beside it.
    const float breadth = std::clamp((vertical ? w : h) - 12.0f, 6.0f, 12.0f);
    // A box of 20 by 50 gives a breadth of 8 and a length of 8 × 3.2 + 6 = 31.6. From 24 pixels
    // across, the breadth stays at 12 and the length cannot pass 44.4.
    const float length = std::min((vertical ? h : w) - 3.0f, breadth * 3.2f + 6.0f);
    const Rectangle<float> slot = vertical ? Rectangle<float>((w - breadth) / 2.0f, (h - length) / 2.0f, breadth, length)
                                           : Rectangle<float>((w - length) / 2.0f, (h - breadth) / 2.0f, length, breadth);
    g.setColour(colours::wellEdge);
    g.fillRoundedRectangle(slot.expanded(0.5f), 3.0f);
    g.setColour(colours::keybed);
    g.fillRoundedRectangle(slot, 3.0f);

    // The cap takes 42 % of the slot, or 2 pixels more than the breadth if that is longer; free is
    // the distance left for it to move. In the 20 by 50 box the cap is 13.3 long and moves 18.3.
    const float capLength = std::max(breadth + 2.0f, length * 0.42f);
    const float free = length - capLength;
    const float t = positions > 1 ? static_cast<float>(pos) / static_cast<float>(positions - 1) : 0.0f;
    // Position 0 is at the bottom or on the left. The cap stands out 1 pixel on both sides of the
    // slot.
    Rectangle<float> cap;
    if (vertical)
        cap = {slot.getX() - 1.0f, slot.getBottom() - capLength - t * free, breadth + 2.0f, capLength};
    else
        cap = {slot.getX() + t * free, slot.getY() - 1.0f, capLength, breadth + 2.0f};

    // The lit part of the slot says "on": the stretch the cap has left behind.
    if (pos > 0)
    {
        // The middle of three positions glows more weakly, so it differs from the far end in
        // strength as well as in length.
        const Colour lit = colours::accent.withAlpha(positions == 3 && pos == 1 ? 0.55f : 1.0f);
        g.setColour(lit);
        const Rectangle<float> glow = vertical ? Rectangle<float>(slot.getX() + 2.0f, cap.getBottom(), breadth - 4.0f,
                                                                  slot.getBottom() - cap.getBottom() - 2.0f)
                                               : Rectangle<float>(slot.getX() + 2.0f, slot.getY() + 2.0f,
                                                                  cap.getX() - slot.getX() - 2.0f, breadth - 4.0f);
        // After a short move the 2 pixel margin can use up the whole stretch; there is then
        // nothing to fill.
        if (glow.getWidth() > 0.0f && glow.getHeight() > 0.0f)
            g.fillRoundedRectangle(glow, 1.5f);
    }
    g.setGradientFill(juce::ColourGradient(colours::knobLight.brighter(0.5f), cap.getX(), cap.getY(), colours::knobDark,
                                           cap.getRight(), cap.getBottom(), false));
    g.fillRoundedRectangle(cap, 2.5f);
    g.setColour(colours::wellEdge);
    g.drawRoundedRectangle(cap, 2.5f, 0.8f);
    g.setColour(colours::knobDark.withAlpha(0.7f));
    for (int k = -1; k <= 1; ++k)
    {
        // Three grip lines, 3 pixels apart, run across the direction of travel.
        const float o = static_cast<float>(k) * 3.0f;
        if (vertical)
            g.drawHorizontalLine(static_cast<int>(cap.getCentreY() + o), cap.getX() + 2.0f, cap.getRight() - 2.0f);
        else
            g.drawVerticalLine(static_cast<int>(cap.getCentreX() + o), cap.getY() + 2.0f, cap.getBottom() - 2.0f);
    }
}

void paintLamp(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext&)
{
    const float w = static_cast<float>(e.frameWidth);
    const float h = static_cast<float>(e.frameHeight);
    const float r = std::min(w, h) / 2.0f - 1.0f;
    const float cx = w / 2.0f;
    const float cy = h / 2.0f;
    g.setGradientFill(juce::ColourGradient(colours::knobLight.brighter(0.6f), cx - r, cy - r, colours::knobDark,
                                           cx + r, cy + r, false));
    g.fillEllipse(cx - r, cy - r, 2.0f * r, 2.0f * r);
    const float rg = r - 2.5f;
    // Frame 0 is dark and any other frame is lit.
    const Colour glass = frame == 0 ? colours::lampOff : colours::lampOn;
    // This gradient is radial and centred up and left of the middle, which makes the glass look
    // domed; the ring around it has a straight one.
    g.setGradientFill(juce::ColourGradient(glass.brighter(frame == 0 ? 0.3f : 0.9f), cx - rg * 0.3f, cy - rg * 0.4f,
                                           glass.darker(0.4f), cx + rg, cy + rg, true));
    g.fillEllipse(cx - rg, cy - rg, 2.0f * rg, 2.0f * rg);
}

void drawLoopGlyph(Graphics& g, Rectangle<float> box, Colour colour)
{
    const float r = std::min(box.getWidth(), box.getHeight()) / 2.0f - 1.0f;
    juce::Path arc;
    // Counted from the top, the arc leaves 0.8 radians open: from 0.2 before the top to 0.6 after
    // it.
    arc.addCentredArc(box.getCentreX(), box.getCentreY(), r, r, 0.0f, 0.6f, 2.0f * kPi - 0.2f, true);
    g.setColour(colour);
    g.strokePath(arc, juce::PathStrokeType(1.4f));
    // along counts from the bottom, so half a turn is added to reach the arc's start at 0.6, where
    // the arrow head sits.
    const auto tip = along(box.getCentreX(), box.getCentreY(), r, 0.6f + kPi);
    juce::Path head;
    head.addTriangle(tip.x - 2.5f, tip.y - 1.5f, tip.x + 2.0f, tip.y - 2.5f, tip.x, tip.y + 2.0f);
    g.fillPath(head);
}

void paintLed(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext&)
{
    const Rectangle<float> pad(0.5f, 0.5f, static_cast<float>(e.frameWidth) - 1.0f,
                               static_cast<float>(e.frameHeight) - 1.0f);
    g.setColour(colours::wellEdge);
    g.fillRoundedRectangle(pad, 2.0f);
    g.setColour(frame == 0 ? colours::knobLight.darker(0.3f) : colours::knobLight);
    g.fillRoundedRectangle(pad.reduced(1.0f), 2.0f);
    const Colour accent = accentOf(e);
    // When off, the lamp keeps 30 % of the accent's brightness, so its colour can still be made
    // out.
    const Colour lit = frame == 0 ? accent.withMultipliedBrightness(0.3f) : accent;
    if (e.detail == 1)
    {
        drawLoopGlyph(g, pad.reduced(2.0f), lit);
        return;
    }
    const float d = std::min(pad.getWidth(), pad.getHeight()) - 5.0f;
    g.setColour(lit);
    g.fillEllipse(pad.getCentreX() - d / 2.0f, pad.getCentreY() - d / 2.0f, d, d);
}

void paintButton(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext&)
{
    // This exact accent value serves as a flag here; the painter takes no drawing colour from the
    // entry's accent.
    const bool disabled = e.accent == 0x80808080u;
    const Rectangle<float> body(0.5f, 0.5f, static_cast<float>(e.frameWidth) - 1.0f,
                                static_cast<float>(e.frameHeight) - 1.0f);
    g.setColour(colours::wellEdge);
    g.fillRoundedRectangle(body, 3.0f);
    // A pressed button swaps light and dark, so it seems lit from below and looks sunk. A disabled
    // body is the same in all frames, and only its glyph changes.
    const Colour top = disabled ? colours::knobLight.darker(0.4f)
                                : (frame == 0 ? colours::knobLight.brighter(0.3f) : colours::knobDark);
    const Colour bottom = disabled ? colours::knobDark : (frame == 0 ? colours::knobDark : colours::knobLight);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, body.getY(), bottom, 0.0f, body.getBottom(), false));
    g.fillRoundedRectangle(body.reduced(1.0f), 2.5f);
    const Colour glyph = disabled ? colours::tick.darker(frame == 0 ? 0.7f : 0.3f)
                                  : (frame == 0 ? colours::tick : colours::accent);
    g.setColour(glyph);
    const auto c = body.getCentre();
    // Half the glyph's width, taken from the shorter side: a body of 19 pixels gives about 4.2.
    const float s = std::min(body.getWidth(), body.getHeight()) * 0.22f;
    juce::Path p;
    // 1 is a plus, 2 a minus, 3 and 4 are triangles pointing left and right, 5 is a filled square
    // and 6 a ring. Any other number gives a filled dot.
    switch (e.detail)
    {
    case 1:
        g.fillRect(c.x - s, c.y - 1.0f, 2.0f * s, 2.0f);
        g.fillRect(c.x - 1.0f, c.y - s, 2.0f, 2.0f * s);
        break;
    case 2: g.fillRect(c.x - s, c.y - 1.0f, 2.0f * s, 2.0f); break;
    case 3:
        p.addTriangle(c.x - s, c.y, c.x + s, c.y - s, c.x + s, c.y + s);
        g.fillPath(p);
        break;
    case 4:
        p.addTriangle(c.x + s, c.y, c.x - s, c.y - s, c.x - s, c.y + s);
        g.fillPath(p);
        break;
    case 5: g.fillRect(c.x - s, c.y - s, 2.0f * s, 2.0f * s); break;
    case 6: g.drawEllipse(c.x - s, c.y - s, 2.0f * s, 2.0f * s, 1.5f); break;
    default: g.fillEllipse(c.x - s * 0.8f, c.y - s * 0.8f, 1.6f * s, 1.6f * s); break;
    }
}

// The frame number is not used, so all frames of a cursor look alike.
void paintSliderCursor(Graphics& g, const ArtworkEntry& e, int, ArtworkContext&)
{
    const Rectangle<float> cap(0.0f, 0.0f, static_cast<float>(e.frameWidth), static_cast<float>(e.frameHeight));
    g.setGradientFill(juce::ColourGradient(colours::knobLight.brighter(0.6f), 0.0f, 0.0f, colours::knobDark, 0.0f,
                                           cap.getBottom(), false));
    g.fillRoundedRectangle(cap, 2.5f);
    g.setColour(colours::accent);
    g.fillRect(1.0f, cap.getCentreY() - 0.5f, cap.getWidth() - 2.0f, 1.0f);
}

void paintVowelPad(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext&)
{
    const Rectangle<float> field(0.0f, 0.0f, static_cast<float>(e.frameWidth), static_cast<float>(e.frameHeight));
    g.setColour(colours::screen);
    g.fillRoundedRectangle(field, 4.0f);
    g.setColour(colours::phosphor.withAlpha(0.18f));
    // Seven lines each way divide the field into eight by eight cells.
    for (int k = 1; k < 8; ++k)
    {
        g.drawVerticalLine(static_cast<int>(field.getWidth() * static_cast<float>(k) / 8.0f), 2.0f,
                           field.getBottom() - 2.0f);
        g.drawHorizontalLine(static_cast<int>(field.getHeight() * static_cast<float>(k) / 8.0f), 2.0f,
                             field.getRight() - 2.0f);
    }
    // Only the outline's strength tells frame 0 from the others.
    g.setColour(colours::phosphor.withAlpha(frame == 0 ? 0.55f : 0.95f));
    g.drawRoundedRectangle(field.reduced(0.5f), 4.0f, 1.0f);
}

void paintVowelPoint(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext&)
{
    static const Colour kVowelColours[5] = {Colour(0xffff6b5a), Colour(0xffffb347), Colour(0xfff5e663),
                                            Colour(0xff7ee08a), Colour(0xff74b6ff)};
    static const char* const kLetters[5] = {"A", "E", "I", "O", "U"};
    // Keeps the index inside both tables: -1 would draw A and 7 would draw U.
    const int v = std::clamp(e.detail, 0, 4);
    // The disc is anchored at the top left corner, so in a frame that is not square it is not
    // centred.
    const float d = static_cast<float>(std::min(e.frameWidth, e.frameHeight)) - 1.0f;
    const Rectangle<float> disc(0.5f, 0.5f, d, d);
    g.setColour(frame == 0 ? kVowelColours[v] : kVowelColours[v].brighter(0.5f));
    g.fillEllipse(disc);
    if (frame != 0)
    {
        g.setColour(juce::Colours::white);
        g.drawEllipse(disc.reduced(0.5f), 1.0f);
    }
    g.setColour(juce::Colours::black);
    g.setFont(ArtworkFonts::get().labelFont(d * 0.8f));
    g.drawText(kLetters[v], disc, juce::Justification::centred, false);
}

void paintVowelListener(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext&)
{
    // The margin of 1.5 pixels leaves room for the cross hairs, which stick out 1 pixel beyond the
    // ring.
    const float d = static_cast<float>(std::min(e.frameWidth, e.frameHeight)) - 3.0f;
    const Rectangle<float> ring(1.5f, 1.5f, d, d);
    g.setColour(frame == 0 ? juce::Colours::white : colours::accent);
    g.drawEllipse(ring, 1.6f);
    g.drawLine(ring.getCentreX(), ring.getY() - 1.0f, ring.getCentreX(), ring.getBottom() + 1.0f, 1.0f);
    g.drawLine(ring.getX() - 1.0f, ring.getCentreY(), ring.getRight() + 1.0f, ring.getCentreY(), 1.0f);
}

// Up (0), down (1), down beside a down key on its left (2): a pressed key sinks, its front lip
// shortens and, unless its left neighbour is down too, that neighbour's edge throws a shadow.
void paintWhiteKey(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext&)
{
    const float w = static_cast<float>(e.frameWidth);
    const float h = static_cast<float>(e.frameHeight);
    const bool down = frame > 0;
    // At 100 rows the lip is 8 when up and 4 when down. At 50 rows or fewer the 8 % limit holds
    // for both, and the lip no longer changes.
    const float lip = std::min(down ? 4.0f : 9.0f, h * 0.08f);
    // Starting 4 rows above the frame puts the rounded top corners out of sight.
    const Rectangle<float> key(0.0f, -4.0f, w, h + 4.0f);
    const Colour top = down ? colours::ivory.darker(0.12f) : colours::ivory;
    g.setGradientFill(juce::ColourGradient(top.darker(0.05f), 0.0f, 0.0f, top, 0.0f, h * 0.6f, false));
    g.fillRoundedRectangle(key, 3.0f);
    g.setGradientFill(juce::ColourGradient(colours::ivoryShade, 0.0f, h - lip, colours::ivoryShade.darker(0.3f), 0.0f,
                                           h, false));
    g.fillRoundedRectangle(Rectangle<float>(0.0f, h - lip - 3.0f, w, lip + 3.0f), 3.0f);
    g.setColour(colours::ivory.darker(down ? 0.1f : 0.0f));
    // Covers the top 3 rows of the lip's rounded rectangle, so the lip meets the key in a straight
    // edge and only its lower corners are round.
    g.fillRect(0.0f, h - lip - 3.0f, w, 3.0f);
    if (down)
    {
        g.setGradientFill(juce::ColourGradient(Colour(0x66000000), 0.0f, 0.0f, Colour(0x00000000), 0.0f, 10.0f, false));
        g.fillRect(0.0f, 0.0f, w, 10.0f);
        if (frame == 1)
        {
            g.setGradientFill(juce::ColourGradient(Colour(0x55000000), 0.0f, 0.0f, Colour(0x00000000), 4.0f, 0.0f, false));
            g.fillRect(0.0f, 0.0f, 4.0f, h - lip);
        }
    }
    // The gap to the left neighbour.
    g.setColour(colours::ivoryShade.darker(0.45f));
    // Drawn last, so that it lies over the side shadow.
    g.fillRect(0.0f, 0.0f, 1.0f, h - 2.0f);
}

void paintBlackKey(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext&)
{
    const float w = static_cast<float>(e.frameWidth);
    const float h = static_cast<float>(e.frameHeight);
    const float bodyWidth = std::min(w - 2.0f, 24.0f);
    // Hides the top corners as on the white key and ends 1 row above the frame's bottom.
    const Rectangle<float> body((w - bodyWidth) / 2.0f, -4.0f, bodyWidth, h + 3.0f);
    const bool down = frame != 0;
    g.setColour(Colour(0xff000000));
    g.fillRoundedRectangle(body.expanded(0.8f, 0.0f), 2.5f);
    g.setGradientFill(juce::ColourGradient(down ? Colour(0xff2a2a2a) : Colour(0xff3a3a3a), body.getX(), 0.0f,
                                           colours::ebony, body.getRight(), 0.0f, false));
    g.fillRoundedRectangle(body, 2.5f);
    // The top face, lit from the front; shorter when the key is down.
    const float front = down ? 5.0f : 11.0f;
    // The top trim takes off the 4 hidden rows, the bottom trim leaves the front visible. In a
    // frame of 80 rows the face ends at 67 when up and at 73 when down.
    const Rectangle<float> face = body.reduced(2.5f, 0.0f).withTrimmedTop(4.0f).withTrimmedBottom(front + 1.0f);
    // A held key tips towards the player and catches more light.
    g.setGradientFill(juce::ColourGradient(Colour(down ? 0xff2e2e2e : 0xff1c1c1c), 0.0f, face.getY(),
                                           Colour(down ? 0xff606060 : 0xff4a4a4a), 0.0f, face.getBottom(), false));
    g.fillRoundedRectangle(face, 1.5f);
}

// Declared ahead because paintKeyboardBack calls it before its definition.
void drawToolkitKeyboard(Graphics& g, float width, float height);

void paintKeyboardBack(Graphics& g, const ArtworkEntry& e, int, ArtworkContext&)
{
    // This colour stays visible in the gaps between the white keys.
    g.fillAll(colours::keybed);
    drawToolkitKeyboard(g, static_cast<float>(e.frameWidth), static_cast<float>(e.frameHeight));
}

// The toolkit's five-octave keyboard at rest: white keys 21 or 22 pixels wide, the top C at
// 755; the black keys at the toolkit's offsets, 73 rows high.
void drawToolkitKeyboard(Graphics& g, float, float height)
{
    // The eighth entry is no key but the right end of the seventh, so that each width is the
    // difference of two neighbours. It is also the octave's width, 151.
    static const float kWhiteX[8] = {0, 21, 43, 64, 86, 107, 129, 151};
    static const float kBlackX[5] = {14, 38, 79, 102, 125};
    for (int o = 0; o < 5; ++o)
    {
        const float base = 151.0f * static_cast<float>(o);
        for (int k = 0; k < 7; ++k)
        {
            // Half a pixel off either side leaves a gap of 1 between keys: the first runs from 0.5
            // to 20.5.
            const Rectangle<float> key(base + kWhiteX[k] + 0.5f, 0.0f, kWhiteX[k + 1] - kWhiteX[k] - 1.0f, height - 1.0f);
            g.setColour(colours::ivory);
            g.fillRoundedRectangle(key, 2.0f);
        }
        // The black keys must follow the white ones they overlap. The last ends at 125 + 19 = 144,
        // short of 151, so the next octave's white keys do not paint over it.
        for (float x : kBlackX)
        {
            g.setColour(colours::ebony);
            g.fillRoundedRectangle(Rectangle<float>(base + x, 0.0f, 19.0f, 73.0f), 2.0f);
        }
    }
    g.setColour(colours::ivory);
    // The loop gives seven white keys an octave, so the C that closes the fifth, at 5 × 151, is
    // drawn on its own.
    g.fillRoundedRectangle(Rectangle<float>(755.5f, 0.0f, 19.0f, height - 1.0f), 2.0f);
}

// The eight frames of a key piece: bit 0 the key itself down, bit 1 the black key left of it
// down, bit 2 the white key left of it down.
void paintKeyPiece(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext&)
{
    const float w = static_cast<float>(e.frameWidth);
    const float h = static_cast<float>(e.frameHeight);
    const bool down = (frame & 1) != 0;
    g.setColour(down ? colours::ivory.darker(0.12f) : colours::ivory);
    g.fillRoundedRectangle(Rectangle<float>(0.5f, -3.0f, w - 1.0f, h + 2.0f), 2.5f);
    // Frames 1 and 3 get the shadow of a left neighbour that is up. In 5 and 7 it is down as well
    // and throws none.
    if (down && (frame & 4) == 0)
    {
        g.setColour(Colour(0x44000000));
        g.fillRect(0.5f, 0.0f, 3.0f, h - 2.0f);
    }
    g.setColour(colours::ivoryShade.darker(0.45f));
    g.fillRect(0.0f, 0.0f, 1.0f, h - 2.0f);
}

// ---- the toolbar and the learn window -------------------------------------------------------------------------

namespace bar
{
// The bar and learn painters share these colours. This one is the plain ground that fields,
// separators and the learn pieces fill their frames with first.
const Colour strip{0xff232427};
const Colour stripHigh{0xff303236};
const Colour groove{0xff0e0e10};
const Colour field{0xff101113};
const Colour text{0xffe7e0d6};
const Colour dimText{0xffa39c90};
}  // namespace bar

void drawBarLabel(Graphics& g, const juce::String& text, Rectangle<float> box, Colour colour, float height)
{
    // drawFittedLine sets the font but not the colour, so the colour has to be set before the
    // call.
    g.setColour(colour);
    drawFittedLine(g, ArtworkFonts::get().labelFont(height), text, box);
}

void paintBarStrip(Graphics& g, const ArtworkEntry& e, int, ArtworkContext&)
{
    const float w = static_cast<float>(e.frameWidth);
    const float h = static_cast<float>(e.frameHeight);
    g.setGradientFill(juce::ColourGradient(bar::stripHigh, 0.0f, 0.0f, bar::strip, 0.0f, h, false));
    // Without an argument fillAll uses the current fill, here the gradient.
    g.fillAll();
    // The controls take the top 24 rows; the rows below are a lip above the panel.
    g.setColour(bar::groove);
    // A dark row with a light one under it reads as an engraved line.
    g.fillRect(0.0f, 25.0f, w, 1.0f);
    g.setColour(bar::stripHigh.brighter(0.1f));
    g.fillRect(0.0f, 26.0f, w, 1.0f);
    g.setColour(colours::wellEdge);
    g.fillRect(0.0f, h - 1.0f, w, 1.0f);
}

void paintBarButton(Graphics& g, const ArtworkEntry& e, int frame, ArtworkContext&)
{
    const float w = static_cast<float>(e.frameWidth);
    const float h = static_cast<float>(e.frameHeight);
    // A detail of 1 makes the button look pressed in whatever frame is drawn.
    const bool on = frame == 1 || e.detail == 1;
    const Rectangle<float> body(0.5f, 0.5f, w - 1.0f, h - 1.0f);
    g.setColour(colours::wellEdge);
    g.fillRoundedRectangle(body, 2.5f);
    const Colour top = on ? colours::knobDark : colours::knobLight.brighter(0.15f);
    const Colour bottom = on ? colours::knobLight.darker(0.2f) : colours::knobDark;
    g.setGradientFill(juce::ColourGradient(top, 0.0f, body.getY(), bottom, 0.0f, body.getBottom(), false));
    g.fillRoundedRectangle(body.reduced(1.0f), 2.0f);
    const Colour ink = on ? colours::accent : bar::text;
    const auto c = body.getCentre();
    juce::Path p;
    // 2 and 3 are arrows, 4 is a check box and 5 a cross. Other details, 1 among them, show the
    // label.
    switch (e.detail)
    {
    case 2:
    case 3: {
        // Up for the preceding preset, down for the next one.
        const float s = std::min(w, h) * 0.32f;
        if (e.detail == 2)
            p.addTriangle(c.x - s * 1.3f, c.y + s * 0.7f, c.x + s * 1.3f, c.y + s * 0.7f, c.x, c.y - s * 0.8f);
        else
            p.addTriangle(c.x - s * 1.3f, c.y - s * 0.7f, c.x + s * 1.3f, c.y - s * 0.7f, c.x, c.y + s * 0.8f);
        g.setColour(ink);
        g.fillPath(p);
        break;
    }
    case 4:
        // A check box: empty off, ticked on.
        g.setColour(bar::field);
        // Covers the button's shaded face except for a narrow border, so only the tick shows the
        // state inside it.
        g.fillRect(body.reduced(2.0f));
        if (on)
        {
            p.startNewSubPath(2.5f, h * 0.5f);
            p.lineTo(w * 0.42f, h - 3.0f);
            p.lineTo(w - 2.5f, 2.5f);
            g.setColour(colours::accent);
            g.strokePath(p, juce::PathStrokeType(1.8f));
        }
        break;
    case 5:
        g.setColour(ink);
        g.drawLine(3.0f, 3.0f, w - 3.0f, h - 3.0f, 1.6f);
        g.drawLine(w - 3.0f, 3.0f, 3.0f, h - 3.0f, 1.6f);
        break;
    default: {
        const juce::String label = e.label != nullptr ? juce::String(e.label) : juce::String();
        const float size = h >= 20.0f ? 8.0f : 7.0f;
        juce::StringArray words;
        words.addTokens(label, " ", "");
        // Two words on a narrow button are stacked. At 24 rows their boxes run from 2.5 to 12.7
        // and from 11.3 to 21.5; they overlap a little, but each word is centred in its own.
        if (words.size() == 2 && w < 40.0f)
        {
            drawBarLabel(g, words[0], body.withTrimmedBottom(h * 0.45f).withTrimmedTop(2.0f), ink, size);
            drawBarLabel(g, words[1], body.withTrimmedTop(h * 0.45f).withTrimmedBottom(2.0f), ink, size);
        }
        else
        {
            drawBarLabel(g, label, body.reduced(2.0f, 0.0f), ink, size);
        }
        // A button with a single frame has no second state to tell, so it gets no lamp.
        if (e.frames == 2)
        {
            // A small lamp in the corner tells on from off at a glance.
            g.setColour(on ? colours::lampOn : colours::lampOff);
            g.fillEllipse(w - 5.0f, 2.0f, 3.0f, 3.0f);
        }
        break;
    }
    }
}

void paintBarField(Graphics& g, const ArtworkEntry& e, int, ArtworkContext&)
{
    const float w = static_cast<float>(e.frameWidth);
    const float h = static_cast<float>(e.frameHeight);
    g.fillAll(bar::strip);
    // With a label the field is a caption on the bare ground; without one it is an empty well.
    if (e.label != nullptr)
    {
        drawBarLabel(g, e.label, Rectangle<float>(0.0f, 0.0f, w, h), bar::dimText, 7.5f);
        return;
    }
    const Rectangle<float> well(0.5f, 2.5f, w - 1.0f, h - 5.0f);
    g.setColour(bar::field);
    g.fillRoundedRectangle(well, 2.0f);
    g.setColour(colours::wellEdge);
    g.drawRoundedRectangle(well, 2.0f, 1.0f);
}

void paintBarSeparator(Graphics& g, const ArtworkEntry& e, int, ArtworkContext&)
{
    const float h = static_cast<float>(e.frameHeight);
    g.fillAll(bar::strip);
    g.setColour(bar::groove);
    // The columns are fixed, dark at 1 and light at 2, so the frame has to be at least 3 pixels
    // wide to show both.
    g.fillRect(1.0f, 2.0f, 1.0f, h - 4.0f);
    g.setColour(bar::stripHigh.brighter(0.2f));
    g.fillRect(2.0f, 2.0f, 1.0f, h - 4.0f);
}

void paintMenuArrow(Graphics& g, const ArtworkEntry& e, int, ArtworkContext&)
{
    const float w = static_cast<float>(e.frameWidth);
    const float h = static_cast<float>(e.frameHeight);
    // A detail of 1 is the highlighted look, with a lighter ground and the accent as ink.
    g.fillAll(e.detail == 1 ? colours::knobLight : bar::field);
    const Colour ink = e.detail == 1 ? colours::accent : bar::text;
    // The label's text is not drawn; having one at all selects this form.
    if (e.label != nullptr)
    {
        // The configuration menu: three lines of a list over the arrow.
        g.setColour(ink);
        for (int k = 0; k < 3; ++k)
            g.fillRect(2.0f, 4.0f + 3.0f * static_cast<float>(k), w - 4.0f, 1.0f);
    }
    juce::Path p;
    // Moves the arrow below the list lines. At 20 rows the lines end at 11 and the arrow starts at
    // 12.
    const float cy = e.label != nullptr ? h * 0.7f : h * 0.5f;
    p.addTriangle(1.0f, cy - 2.0f, w - 1.0f, cy - 2.0f, w * 0.5f, cy + 2.5f);
    g.setColour(ink);
    g.fillPath(p);
}

void paintLearnWindow(Graphics& g, const ArtworkEntry& e, int, ArtworkContext&)
{
    const float w = static_cast<float>(e.frameWidth);
    const float h = static_cast<float>(e.frameHeight);
    g.fillAll(bar::strip);
    g.setColour(bar::stripHigh);
    // The header is 16 rows high, and the accent then takes its last row.
    g.fillRect(0.0f, 0.0f, w, 16.0f);
    g.setColour(colours::accent);
    g.fillRect(0.0f, 15.0f, w, 1.0f);
    g.setColour(colours::wellEdge);
    // Comes last so that the border also runs over the ends of the header and its accent line.
    g.drawRect(0.0f, 0.0f, w, h, 1.0f);
}

void paintLearnTrack(Graphics& g, const ArtworkEntry& e, int, ArtworkContext&)
{
    const float w = static_cast<float>(e.frameWidth);
    const float h = static_cast<float>(e.frameHeight);
    g.fillAll(bar::strip);
    g.setColour(bar::field);
    g.fillRoundedRectangle(w * 0.5f - 2.5f, 2.0f, 5.0f, h - 4.0f, 2.0f);
    g.setColour(colours::tick);
    for (int k = 0; k <= 4; ++k)
    {
        // Spreads five ticks between 4 rows from the top and 4 from the bottom: 108 rows give 4,
        // 29, 54, 79 and 104.
        const float y = 4.0f + (h - 8.0f) * static_cast<float>(k) / 4.0f;
        g.fillRect(1.0f, y, 4.0f, 1.0f);
        g.fillRect(w - 5.0f, y, 4.0f, 1.0f);
    }
}

void paintLearnChoice(Graphics& g, const ArtworkEntry& e, int, ArtworkContext&)
{
    const float w = static_cast<float>(e.frameWidth);
    const float h = static_cast<float>(e.frameHeight);
    g.fillAll(bar::strip);
    g.setColour(bar::field);
    g.fillRoundedRectangle(0.5f, 0.5f, w - 1.0f, h - 1.0f, 2.0f);
    juce::Path p;
    // The arrow is measured from the right edge, so it stays there at any width: 80 pixels put it
    // between 69 and 77.
    p.addTriangle(w - 11.0f, h * 0.5f - 2.0f, w - 3.0f, h * 0.5f - 2.0f, w - 7.0f, h * 0.5f + 2.5f);
    g.setColour(bar::text);
    g.fillPath(p);
}

struct PainterEntry
{
    Look look;
    Painter painter;
};

// Each look stands here once, so the order does not matter. One that is missing is passed on to
// curveEditorPainter, so a new look needs either a row here or a painter there.
const PainterEntry kPainters[] = {
    {Look::Knob, paintKnob},
    {Look::SteppedKnob, paintSteppedKnob},
    {Look::Wheel, paintWheel},
    {Look::Toggle, paintToggle},
    {Look::Lamp, paintLamp},
    {Look::Led, paintLed},
    {Look::Button, paintButton},
    {Look::SliderCursor, paintSliderCursor},
    {Look::VowelPad, paintVowelPad},
    {Look::VowelPoint, paintVowelPoint},
    {Look::VowelListener, paintVowelListener},
    {Look::WhiteKey, paintWhiteKey},
    {Look::BlackKey, paintBlackKey},
    {Look::KeyboardBack, paintKeyboardBack},
    {Look::KeyPiece, paintKeyPiece},
    {Look::BarStrip, paintBarStrip},
    {Look::BarButton, paintBarButton},
    {Look::BarField, paintBarField},
    {Look::BarSeparator, paintBarSeparator},
    {Look::MenuArrow, paintMenuArrow},
    {Look::LearnWindow, paintLearnWindow},
    {Look::LearnTrack, paintLearnTrack},
    {Look::LearnChoice, paintLearnChoice},
};

// What a transparent control's soft edges are blended into: the colour it is drawn on.
Colour matteFor(const ArtworkEntry& e)
{
    // A matte that differed from the real ground would show as a fringe around the control.
    switch (e.look)
    {
    case Look::BlackKey: return colours::ivory;
    case Look::WhiteKey:
    case Look::KeyPiece: return colours::keybed;
    default: return colours::well;
    }
}

// Pixels that are mostly covered become opaque, blended over the matte; the rest becomes the
// colour key.
void keyToMagenta(juce::Image& frame, Colour matte)
{
    juce::Image::BitmapData px(frame, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
        {
            const Colour c = px.getPixelColour(x, y);
            // The strip holds no alpha, so a half covered pixel has to go one way or the other.
            // The limit is 96 of 255, about 38 % cover. The key colour must stay unblended, or it
            // would no longer match as a key.
            if (c.getAlpha() < 96)
                px.setPixelColour(x, y, colours::magenta);
            else
                px.setPixelColour(x, y, matte.overlaidWith(c).withAlpha(static_cast<juce::uint8>(255)));
        }
}
}  // namespace

bool drawsText(Look look)
{
    // Goes by the look alone and not by the entry: BarField counts with or without a label. The
    // bar and learn looks are all listed, also BarSeparator and LearnTrack, whose painters set no
    // letters.
    switch (look)
    {
    case Look::PanelBackground:
    case Look::PageTransition:
    case Look::SteppedKnob:
    case Look::VowelPoint:
    case Look::CurveWindow:
    case Look::BarButton:
    case Look::BarField:
    case Look::BarStrip:
    case Look::MenuArrow:
    case Look::LearnWindow:
    case Look::LearnTrack:
    case Look::LearnChoice:
    case Look::BarSeparator: return true;
    default: return false;
    }
}

Painter painterFor(Look look)
{
    for (const auto& p : kPainters)
        if (p.look == look)
            return p.painter;
    // Callers have to allow for a null pointer, as renderArtwork does.
    return curveEditorPainter(look);
}

juce::Image renderArtwork(const ArtworkEntry& entry, ArtworkContext& context)
{
    // A juce::Image is a shared handle to its pixels, so the copy lets the caller change the
    // result without touching the context's background.
    if (entry.look == Look::PanelBackground)
        return context.background(entry.skin, entry.detail).createCopy();
    // This look and the one above are whole images and not rows of frames, so they have to be
    // dealt with before a painter is looked up.
    if (entry.look == Look::PageTransition)
        return renderTransition(entry.skin, entry.detail, context);

    // Starts out black, and stays so for a look without a painter.
    juce::Image strip(juce::Image::RGB, entry.width(), entry.height(), true);
    const Painter painter = painterFor(entry.look);
    if (painter == nullptr)
        return strip;
    juce::Graphics out(strip);
    for (int f = 0; f < entry.frames; ++f)
    {
        if (!entry.transparent())
        {
            // Opaque frames are drawn in place, on the well colour.
            juce::Graphics::ScopedSaveState state(out);
            // The clip must come before the new origin, while coordinates are still the strip's:
            // frame 3 of 40 rows takes rows 120 to 159. Painters do draw outside their frame, as
            // the white key does from row -4, and without the clip they would spoil the frame
            // above.
            out.reduceClipRegion(0, f * entry.frameHeight, entry.frameWidth, entry.frameHeight);
            // Origins add up, so each frame needs the saved state back. Leaving the block restores
            // it, and the continue below does so too.
            out.setOrigin(0, f * entry.frameHeight);
            out.fillAll(colours::well);
            painter(out, entry, f, context);
            continue;
        }
        // A clear image for each frame lets the alpha record how far the painter covered each
        // pixel, which the keying goes by.
        juce::Image frame(juce::Image::ARGB, entry.frameWidth, entry.frameHeight, true);
        {
            // The inner block ends the Graphics, and with it the drawing, before keyToMagenta
            // reads the pixels.
            juce::Graphics g(frame);
            painter(g, entry, f, context);
        }
        keyToMagenta(frame, matteFor(entry));
        out.drawImageAt(frame, 0, f * entry.frameHeight);
    }
    return strip;
}

juce::MemoryBlock encodePng(const juce::Image& image)
{
    // Declared before the stream that writes into it, so that it outlives the stream. The false
    // makes the stream start afresh instead of appending.
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream stream(bytes, false);
    juce::PNGImageFormat png;
    // The conversion drops any alpha, so the PNG holds plain RGB whatever image comes in.
    png.writeImageToStream(image.convertedToFormat(juce::Image::RGB), stream);
    // The block grows ahead of what is written, and flush trims it to the real length. Without
    // this the result could end in surplus bytes.
    stream.flush();
    return bytes;
}
}  // namespace kleo::artwork
