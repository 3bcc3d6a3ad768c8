#include "LabelLayout.h"

#include "ArtworkStyle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace kleo::artwork
{
namespace
{
using editor::ControlKind;
using editor::LabelSide;

constexpr float kFontHeights[] = {11.0f, 10.0f, 9.0f};
constexpr float kScales[] = {1.0f, 0.88f};
// The last resort, for the tightest corners of the panels.
constexpr float kSmallHeights[] = {9.0f, 8.5f, 8.0f};
constexpr float kSmallScales[] = {0.88f, 0.8f};
constexpr int kGap = 1;          // between a label and the seen part of its control
constexpr int kClearance = 1;    // kept free around controls and other labels
// The frame host shows the main panel's rows 0..573 (the editor's rows 31..604).
constexpr int kEditorRowsBelowToolbar = 605 - 31;

struct Candidate
{
    juce::StringArray lines;
    int width;
    int height;
};

float lineWidth(const juce::Font& font, const juce::String& s)
{
    return font.getStringWidthFloat(s);
}

// The text as 1, 2 or 3 lines, each split where the widest line is narrowest.
std::vector<juce::StringArray> wrappings(const juce::String& text, const juce::Font& font)
{
    std::vector<juce::StringArray> out;
    out.push_back(juce::StringArray(text));
    juce::StringArray words;
    words.addTokens(text, " ", "");
    words.removeEmptyStrings();
    const int n = words.size();
    auto join = [&](int from, int to) {
        juce::String s;
        for (int i = from; i < to; ++i)
            s << (i > from ? " " : "") << words[i];
        return s;
    };
    if (n >= 2)
    {
        juce::StringArray best;
        float bestWidth = std::numeric_limits<float>::max();
        for (int k = 1; k < n; ++k)
        {
            juce::StringArray two{join(0, k), join(k, n)};
            const float w = std::max(lineWidth(font, two[0]), lineWidth(font, two[1]));
            if (w < bestWidth)
            {
                bestWidth = w;
                best = two;
            }
        }
        out.push_back(best);
    }
    if (n >= 3)
    {
        juce::StringArray best;
        float bestWidth = std::numeric_limits<float>::max();
        for (int a = 1; a < n - 1; ++a)
            for (int b = a + 1; b < n; ++b)
            {
                juce::StringArray three{join(0, a), join(a, b), join(b, n)};
                float w = 0.0f;
                for (const auto& l : three)
                    w = std::max(w, lineWidth(font, l));
                if (w < bestWidth)
                {
                    bestWidth = w;
                    best = three;
                }
            }
        out.push_back(best);
    }
    return out;
}

int lineHeightOf(float fontHeight)
{
    return static_cast<int>(std::ceil(fontHeight));
}

double distance(const juce::Rectangle<int>& a, const juce::Rectangle<int>& b)
{
    const int dx = std::max({0, b.getX() - a.getRight(), a.getX() - b.getRight()});
    const int dy = std::max({0, b.getY() - a.getBottom(), a.getY() - b.getBottom()});
    return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

// Zones, views and the keyboard do not make a label ambiguous: nobody reads a label as theirs.
bool namesSomething(ControlKind kind)
{
    return kind != ControlKind::PageButton && kind != ControlKind::HitZone && kind != ControlKind::Keyboard &&
           kind != ControlKind::View;
}

// A label reads as the name of what it lies directly over or under: they share columns and a
// few rows at most part them (a control's, a little more than a label's).
constexpr int kRowsToAControl = 8;
constexpr int kRowsToALabel = 4;
bool stacked(const juce::Rectangle<int>& label, const juce::Rectangle<int>& r, int rows)
{
    if (label.getHorizontalRange().getIntersectionWith(r.getHorizontalRange()).isEmpty())
        return false;
    const int apart = std::max(r.getY() - label.getBottom(), label.getY() - r.getBottom());
    return apart >= 0 && apart <= rows;
}

float centreDistance(const juce::Rectangle<int>& a, const juce::Rectangle<int>& b)
{
    return std::abs(a.toFloat().getCentreX() - b.toFloat().getCentreX());
}

std::vector<LabelSide> sideOrder(LabelSide preferred)
{
    std::vector<LabelSide> order{preferred};
    for (LabelSide s : {LabelSide::Below, LabelSide::Above, LabelSide::Right, LabelSide::Left})
        if (s != preferred)
            order.push_back(s);
    return order;
}

// `away` moves the label out from its side by that many lines of the largest type (or its own
// widths), past a neighbour's label that took the place next to the control.
juce::Rectangle<int> place(LabelSide side, const juce::Rectangle<int>& c, int w, int h, int shift, int away)
{
    const int dy = away * (static_cast<int>(std::ceil(kFontHeights[0])) + 2 * kClearance);
    const int dx = away * (w + kClearance);
    switch (side)
    {
    case LabelSide::Above: return {c.getCentreX() - w / 2 + shift, c.getY() - kGap - h - dy, w, h};
    case LabelSide::Right: return {c.getRight() + kGap + dx, c.getCentreY() - h / 2 + shift, w, h};
    case LabelSide::Left: return {c.getX() - kGap - w - dx, c.getCentreY() - h / 2 + shift, w, h};
    default: return {c.getCentreX() - w / 2 + shift, c.getBottom() + kGap + dy, w, h};
    }
}

juce::Justification justificationFor(LabelSide side)
{
    switch (side)
    {
    case LabelSide::Right: return juce::Justification::centredLeft;
    case LabelSide::Left: return juce::Justification::centredRight;
    default: return juce::Justification::centred;
    }
}
}  // namespace

juce::Font PlacedLabel::font() const
{
    return ArtworkFonts::get().labelFont(fontHeight).withHorizontalScale(horizontalScale);
}

std::vector<juce::Rectangle<int>> controlRects(const editor::PanelLayout& panel)
{
    std::vector<juce::Rectangle<int>> rects;
    for (const auto& c : panel.controls)
    {
        const auto r = editor::controlRect(c);
        rects.emplace_back(r.x, r.y, r.width, r.height);
    }
    return rects;
}

juce::Rectangle<int> visibleArea(const editor::PanelLayout& panel)
{
    return {0, 0, panel.width, std::min(panel.height, kEditorRowsBelowToolbar - panel.originY)};
}

PanelLabels layoutPanelLabels(const editor::PanelLayout& panel, const LabelText& text, const LabelObstacles& obstacles)
{
    PanelLabels result;
    const auto& rects = obstacles.controls;
    const juce::Rectangle<int> bounds = visibleArea(panel).reduced(1);
    const auto& fonts = ArtworkFonts::get();

    auto fits = [&](const juce::Rectangle<int>& box, std::size_t own, bool unambiguous, int clearance) {
        if (!bounds.contains(box))
            return false;
        if (own < obstacles.areas.size() && !obstacles.areas[own].isEmpty() && !obstacles.areas[own].contains(box))
            return false;
        for (const auto& r : rects)
            if (r.expanded(clearance).intersects(box))
                return false;
        for (const auto* list : {&obstacles.lines, &obstacles.others})
            for (const auto& r : *list)
                if (r.expanded(kClearance).intersects(box))
                    return false;
        for (const auto& l : result.labels)
            if (l.box.expanded(kClearance).intersects(box))
                return false;
        // Never read as another control's name: a label beside its control must not stand
        // over or under another one, and no label may continue another control's label below
        // or above it when it is centred nearer that label than its own control ("Osc2 Keyb.
        // Ctrl." over the Mix Modulation knob, "Osc3 Keyb. Ctrl." under its label).
        if (!stacked(box, rects[own], kRowsToAControl))
            for (std::size_t i = 0; i < rects.size(); ++i)
                if (i != own && namesSomething(panel.controls[i].kind) && stacked(box, rects[i], kRowsToAControl))
                    return false;
        for (const auto& l : result.labels)
        {
            if (l.inside)
                continue;
            const auto& theirs = rects[static_cast<std::size_t>(l.control)];
            if (stacked(box, l.box, kRowsToALabel) && (centreDistance(box, l.box) < centreDistance(box, rects[own]) ||
                                        centreDistance(l.box, box) < centreDistance(l.box, theirs)))
                return false;
        }
        if (unambiguous)
        {
            const double mine = distance(box, rects[own]);
            for (std::size_t i = 0; i < rects.size(); ++i)
                if (i != own && namesSomething(panel.controls[i].kind) && distance(box, rects[i]) <= mine)
                    return false;
        }
        return true;
    };

    // One pass over sides and sizes; true when the label found its place.
    auto tryPlace = [&](std::size_t i, const juce::String& words, const std::vector<LabelSide>& sides,
                        std::span<const float> heights, std::span<const float> scales, bool unambiguous,
                        int away = 0, int clearance = kClearance) {
        for (LabelSide side : sides)
            for (float height : heights)
                for (float scale : scales)
                {
                    const juce::Font font = fonts.labelFont(height).withHorizontalScale(scale);
                    for (const auto& lines : wrappings(words, font))
                    {
                        float widest = 0.0f;
                        for (const auto& line : lines)
                            widest = std::max(widest, lineWidth(font, line));
                        const int w = static_cast<int>(std::ceil(widest)) + 2;
                        if (panel.controls[i].labelWidth > 0 && w > panel.controls[i].labelWidth)
                            continue;
                        const int h = lines.size() * lineHeightOf(height);
                        const bool along = side == LabelSide::Above || side == LabelSide::Below;
                        const int reach = along ? w / 2 + rects[i].getWidth() / 2 : h / 2 + rects[i].getHeight() / 2;
                        const int preferred = panel.controls[i].labelShift;
                        for (int step = 0; step <= reach; step += 1)
                            for (int shift : {preferred + step, preferred - step})
                            {
                                const auto box = place(side, rects[i], w, h, shift, away);
                                if (!fits(box, i, unambiguous, clearance))
                                    continue;
                                PlacedLabel l;
                                l.control = static_cast<int>(i);
                                l.box = box;
                                l.lines = lines;
                                l.fontHeight = height;
                                l.horizontalScale = scale;
                                l.justification = justificationFor(side);
                                result.labels.push_back(l);
                                return true;
                            }
                    }
                }
        return false;
    };

    // First every label on its preferred side, so that a neighbour's fallback cannot take that
    // place; then the others, in table order.
    std::vector<std::size_t> waiting;
    for (std::size_t i = 0; i < panel.controls.size(); ++i)
    {
        const auto& c = panel.controls[i];
        if (c.label == LabelSide::None)
            continue;
        const juce::String words = juce::String::fromUTF8(text(c).c_str());
        if (words.isEmpty())
        {
            result.unplaced.push_back(static_cast<int>(i));
            continue;
        }
        if (c.label == LabelSide::Inside)
        {
            PlacedLabel l;
            l.control = static_cast<int>(i);
            l.box = controlRects(panel)[i];
            l.lines = juce::StringArray(words);
            l.fontHeight = kFontHeights[std::size(kFontHeights) - 1];
            l.justification = juce::Justification::bottomRight;
            l.inside = true;
            result.labels.push_back(l);
            continue;
        }
        if (!tryPlace(i, words, {c.label}, kFontHeights, kScales, false, c.labelAway))
            waiting.push_back(i);
    }
    for (std::size_t i : waiting)
    {
        const auto& c = panel.controls[i];
        const juce::String words = juce::String::fromUTF8(text(c).c_str());
        auto others = sideOrder(c.label);
        others.erase(others.begin());
        const bool placed = tryPlace(i, words, others, kFontHeights, kScales, true) ||
                            tryPlace(i, words, sideOrder(c.label), kSmallHeights, kSmallScales, false) ||
                            tryPlace(i, words, {c.label}, kSmallHeights, kSmallScales, false, 1) ||
                            // touching a neighbour's box: its art leaves a margin inside it
                            tryPlace(i, words, sideOrder(c.label), kSmallHeights, kSmallScales, false, 0, 0);
        if (!placed)
            result.unplaced.push_back(static_cast<int>(i));
    }
    return result;
}

namespace
{
// The separate pieces of a glyph's outline (an i: its dot and its stem), each with its rows.
std::vector<std::pair<juce::Path, juce::Range<float>>> outlinePieces(const juce::Path& outline)
{
    using E = juce::Path::Iterator::PathElementType;
    std::vector<juce::Path> paths;
    for (juce::Path::Iterator it(outline); it.next();)
    {
        if (it.elementType == E::startNewSubPath || paths.empty())
        {
            paths.emplace_back().startNewSubPath(it.x1, it.y1);
            continue;
        }
        auto& path = paths.back();
        switch (it.elementType)
        {
        case E::lineTo: path.lineTo(it.x1, it.y1); break;
        case E::quadraticTo: path.quadraticTo(it.x1, it.y1, it.x2, it.y2); break;
        case E::cubicTo: path.cubicTo(it.x1, it.y1, it.x2, it.y2, it.x3, it.y3); break;
        default: path.closeSubPath(); break;
        }
    }
    std::vector<std::pair<juce::Path, juce::Range<float>>> pieces;
    for (auto& path : paths)
    {
        const auto bounds = path.getBounds();
        pieces.emplace_back(path, juce::Range<float>(bounds.getY(), bounds.getBottom()));
    }
    return pieces;
}

// The top of an i's stem, in pixels above the baseline (the lower piece of its outline).
float stemTopAboveBaseline(const juce::Font& font)
{
    juce::GlyphArrangement glyph;
    glyph.addLineOfText(font, "i", 0.0f, 0.0f);
    juce::Path outline;
    glyph.createPath(outline);
    auto pieces = outlinePieces(outline);
    if (pieces.empty())
        return font.getAscent() * 0.55f;
    float top = pieces.front().second.getStart();
    for (const auto& p : pieces)
        top = std::max(top, p.second.getStart());  // the lowest-starting piece is the stem
    return -top;
}
}  // namespace

juce::GlyphArrangement labelGlyphs(const PlacedLabel& l, juce::Point<int> origin)
{
    juce::GlyphArrangement glyphs;
    const juce::Font font = l.font();
    const float stemTop = stemTopAboveBaseline(font);
    const int lineHeight = l.box.getHeight() / std::max(1, l.lines.size());
    const auto box = l.box + origin;
    for (int k = 0; k < l.lines.size(); ++k)
    {
        const float width = font.getStringWidthFloat(l.lines[k]);
        float x = static_cast<float>(box.getX()) + (static_cast<float>(box.getWidth()) - width) / 2.0f;
        if (l.justification.testFlags(juce::Justification::left))
            x = static_cast<float>(box.getX());
        else if (l.justification.testFlags(juce::Justification::right))
            x = static_cast<float>(box.getRight()) - width;
        const float centred = static_cast<float>(box.getY() + k * lineHeight) +
                              (static_cast<float>(lineHeight) - font.getHeight()) / 2.0f + font.getAscent();
        // The nearest baseline that puts the top of an i's stem on a row's edge.
        const float baseline = std::round(centred - stemTop) + stemTop;
        glyphs.addLineOfText(font, l.lines[k], x, baseline);
    }
    return glyphs;
}

juce::Path labelOutline(const PlacedLabel& l, juce::Point<int> origin)
{
    juce::Path all;
    auto glyphs = labelGlyphs(l, origin);
    for (int n = 0; n < glyphs.getNumGlyphs(); ++n)
    {
        const auto& glyph = glyphs.getGlyph(n);
        juce::Path outline;
        glyph.createPath(outline);
        const auto c = glyph.getCharacter();
        auto pieces = outlinePieces(outline);
        if ((c != 'i' && c != 'j') || pieces.size() != 2)
        {
            all.addPath(outline);
            continue;
        }
        // The dot rises until a whole clear row lies between it and the stem, which starts on a
        // row's edge: the gap the face has at these sizes is less than a pixel.
        std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.second.getEnd() < b.second.getEnd(); });
        const float rise = pieces[0].second.getEnd() - (std::round(pieces[1].second.getStart()) - 1.0f);
        if (rise > 0.0f)
            pieces[0].first.applyTransform(juce::AffineTransform::translation(0.0f, -rise));
        all.addPath(pieces[0].first);
        all.addPath(pieces[1].first);
    }
    return all;
}

void drawPanelLabels(juce::Graphics& g, const PanelLabels& labels, juce::Point<int> origin, juce::Colour colour)
{
    g.setColour(colour);
    for (const auto& l : labels.labels)
        if (!l.inside)  // zones draw their own words
            g.fillPath(labelOutline(l, origin));
}
}  // namespace kleo::artwork
