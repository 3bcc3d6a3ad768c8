#include "ArtworkPainters.h"

#include "KleoVarnVFrontLayout.h"
#include "KleoVarnVKeyboardLayout.h"
#include "KleoVarnVOpenLayout.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kleo::artwork
{
namespace
{
using editor::ControlKind;
using juce::Colour;
using juce::Graphics;
using juce::Rectangle;

constexpr int kPageRows = editor::kPageHeight;                       // 295
constexpr int kStripTop = kPageTop + editor::kKeyboardPanelY;         // 326
constexpr int kCheekLeft = 40;                                        // x 0..39
constexpr int kCheekRight = 978;                                      // x 978..1015
// Section titles and dividers of the front page, and the note under its controls (page rows).
constexpr int kTitleRow = 33;
constexpr int kDividerTop = kTitleRow + 22;
constexpr int kDividerBottom = kPageRows - 8;
const Rectangle<int> kFrontNote(kCheekLeft + 10, 262, kCheekRight - kCheekLeft - 20, 14);
// The open page's face ends where the keyboard strip begins: its dividers stop above that.
constexpr int kOpenFaceBottom = kPageRows - 8;
constexpr int kStackedTitleHeight = 12;

juce::Font sectionTitleFont()
{
    return ArtworkFonts::get().labelFont(11.0f).withExtraKerningFactor(0.08f);
}

// Titles and dividers of a page whose sections stack, in panel coordinates. A title sits in
// its section's top row, centred, or moved along the row to the nearest place that touches
// no control, else likewise in its bottom row; dividers run along the sides two sections share.
struct SectionMarks
{
    std::vector<std::pair<juce::String, Rectangle<int>>> titles;
    std::vector<Rectangle<int>> dividers;
};

SectionMarks stackedSectionMarks(const editor::PanelLayout& panel, std::span<const editor::PanelSection> sections)
{
    SectionMarks marks;
    // The band's zone reaches past the band drawn; what draws nothing does not keep titles off.
    std::vector<Rectangle<int>> drawn;
    const auto boxes = controlRects(panel);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (panel.controls[i].kind != ControlKind::PageButton && panel.controls[i].kind != ControlKind::HitZone)
            drawn.push_back(boxes[i]);
    auto clear = [&](const Rectangle<int>& box) {
        return std::none_of(drawn.begin(), drawn.end(), [&](const Rectangle<int>& c) { return c.expanded(1).intersects(box); });
    };
    const juce::Font font = sectionTitleFont();
    for (const auto& s : sections)
    {
        const int w = static_cast<int>(std::ceil(font.getStringWidthFloat(s.title))) + 4;
        const int centre = (s.left + s.right - w) / 2;
        const Rectangle<int> first(centre, s.top + 1, w, kStackedTitleHeight);
        std::optional<Rectangle<int>> found;
        // The top row, centred or moved along to the nearest clear place; else the bottom row.
        for (const int y : {s.top + 1, s.bottom - 1 - kStackedTitleHeight})
            for (int step = 0; !found && step < s.right - s.left; ++step)
                for (const int x : {centre + step, centre - step})
                {
                    const Rectangle<int> box(x, y, w, kStackedTitleHeight);
                    if (!found && box.getX() >= s.left + 2 && box.getRight() <= s.right - 2 && clear(box))
                        found = box;
                }
        marks.titles.emplace_back(s.title, found.value_or(first));
    }
    for (const auto& a : sections)
        for (const auto& b : sections)
            if (a.right + 1 == b.left)
            {
                const int top = std::max(a.top, b.top);
                const int bottom = std::min({a.bottom, b.bottom, kOpenFaceBottom});
                if (bottom > top)
                    marks.dividers.emplace_back(a.right, top, 2, bottom - top);
            }
    return marks;
}

// One frame of a strip with its colour key made transparent.
juce::Image keyedFrame(const juce::Image& strip, const ArtworkEntry& e, int frame)
{
    juce::Image one = strip.getClippedImage({0, frame * e.frameHeight, e.frameWidth, e.frameHeight})
                          .convertedToFormat(juce::Image::ARGB);
    if (e.transparent())
    {
        juce::Image::BitmapData px(one, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < one.getHeight(); ++y)
            for (int x = 0; x < one.getWidth(); ++x)
                if (px.getPixelColour(x, y) == colours::magenta)
                    px.setPixelColour(x, y, juce::Colours::transparentBlack);
    }
    return one;
}

Rectangle<int> inEditor(const editor::PanelLayout& panel, Rectangle<int> r)
{
    return r.translated(panel.originX, panel.originY + kPageTop);
}

// Each control sits in a well of one colour in every skin; the strips are drawn on it. A well
// is as large as what the control shows, so that a label may sit in a switch's clear margin.
void drawWells(Graphics& g, const editor::PanelLayout& panel, ArtworkContext& context)
{
    const auto& seen = context.obstacles(panel).controls;
    for (std::size_t i = 0; i < seen.size(); ++i)
    {
        const ControlKind kind = panel.controls[i].kind;
        if (kind == ControlKind::PageButton || kind == ControlKind::HitZone || kind == ControlKind::Keyboard ||
            kind == ControlKind::View || kind == ControlKind::Menu || kind == ControlKind::Button)
            continue;
        const auto r = inEditor(panel, seen[i]).toFloat();
        g.setColour(colours::wellEdge);
        g.fillRoundedRectangle(r.expanded(2.0f), 3.5f);
        g.setColour(colours::well);
        g.fillRoundedRectangle(r.expanded(1.0f), 2.5f);
    }
}

void drawCheek(Graphics& g, const SkinPalette& skin, Rectangle<int> area)
{
    g.setColour(skin.cheek);
    g.fillRect(area);
    // A few long grain lines, always the same so that every build draws the same picture.
    juce::Random grain(static_cast<juce::int64>(area.getX() * 7919 + 17));
    g.setColour(skin.cheekGrain.withAlpha(0.55f));
    for (int k = 0; k < 9; ++k)
    {
        const float x = static_cast<float>(area.getX()) + 3.0f + grain.nextFloat() * static_cast<float>(area.getWidth() - 6);
        g.drawLine(x, static_cast<float>(area.getY()), x + grain.nextFloat() * 4.0f - 2.0f,
                   static_cast<float>(area.getBottom()), 1.0f + grain.nextFloat());
    }
    g.setGradientFill(juce::ColourGradient(Colour(0x30ffffff), static_cast<float>(area.getX()), 0.0f, Colour(0x40000000),
                                           static_cast<float>(area.getRight()), 0.0f, false));
    g.fillRect(area);
}

// The open page's cut-away lower left corner, where the strip shows, in editor rows.
Rectangle<int> openPageCorner()
{
    return {0, kPageTop + editor::kStripCornerTop, editor::kStripCornerRight,
            editor::kOpenPageHeight - editor::kStripCornerTop};
}

// Where the keyboard strip shows on a page's background: the open page covers its top rows but
// for its lower left corner.
juce::RectangleList<int> stripShownArea(int page)
{
    if (page == 0)
        return juce::RectangleList<int>(Rectangle<int>(0, kStripTop, kEditorWidth, kEditorHeight - kStripTop));
    const int below = kPageTop + editor::kOpenPageHeight;
    juce::RectangleList<int> area(Rectangle<int>(0, below, kEditorWidth, kEditorHeight - below));
    area.add(openPageCorner());
    return area;
}

// A ledge along an edge of a page over the strip: light at the page's face, dark at the strip.
void drawLedge(Graphics& g, const SkinPalette& p, Rectangle<int> r, bool across)
{
    const auto f = r.toFloat();
    const Colour light = p.line.brighter(0.4f);
    g.setGradientFill(across ? juce::ColourGradient(light, 0.0f, f.getY(), p.chassis, 0.0f, f.getBottom(), false)
                             : juce::ColourGradient(light, f.getX(), 0.0f, p.chassis, f.getRight(), 0.0f, false));
    g.fillRect(r);
}

// Base: chassis, the keyboard strip (alike under both pages), the page face with its cheeks and
// the divider between page and strip. The open page's face runs on over the strip's top rows
// down to the page's bottom, so that its lower half is one panel: none of the strip shows
// between its controls; only its lower left corner is cut away for the strip's switches, with
// a ledge along the cut.
void paintBase(Graphics& g, int skin, int pageNumber, ArtworkContext&)
{
    const SkinPalette& p = skinPalette(skin);
    g.fillAll(p.chassis);
    const Rectangle<int> strip(0, kStripTop, kEditorWidth, kEditorHeight - kStripTop);
    g.setGradientFill(juce::ColourGradient(p.strip.brighter(0.08f), 0.0f, static_cast<float>(strip.getY()), p.strip, 0.0f,
                                           static_cast<float>(strip.getBottom()), false));
    g.fillRect(strip);

    const bool open = pageNumber != 0;
    const Rectangle<int> page(0, kPageTop, kEditorWidth, open ? editor::kOpenPageHeight : kPageRows);
    {
        const Graphics::ScopedSaveState keep(g);
        if (open)
            g.excludeClipRegion(openPageCorner());
        g.setGradientFill(juce::ColourGradient(p.face, 0.0f, static_cast<float>(page.getY()), p.faceLow, 0.0f,
                                               static_cast<float>(page.getBottom()), false));
        g.fillRect(page);
        drawCheek(g, p, {0, page.getY(), kCheekLeft, page.getHeight()});
        drawCheek(g, p, {kCheekRight, page.getY(), kEditorWidth - kCheekRight, page.getHeight()});
    }

    if (!open)
    {
        // Between page and strip: a brushed bar.
        drawLedge(g, p, {0, page.getBottom(), kEditorWidth, kStripTop - page.getBottom()}, true);
        return;
    }
    // The open page's own ledges: along its bottom and around the cut corner.
    constexpr int ledge = editor::kStripCornerLedge;
    const Rectangle<int> corner = openPageCorner();
    drawLedge(g, p, {corner.getRight(), page.getBottom() - ledge, kEditorWidth - corner.getRight(), ledge}, true);
    drawLedge(g, p, {0, corner.getY() - ledge, corner.getRight() + ledge, ledge}, true);
    drawLedge(g, p, {corner.getRight(), corner.getY(), ledge, corner.getHeight() - ledge}, false);
}

// The band of a page whose click switches to the other page, and the words saying so.
void drawBand(Graphics& g, const SkinPalette& p, Rectangle<int> band, const juce::String& hint, bool withName)
{
    const auto r = band.toFloat();
    g.setColour(p.band);
    g.fillRoundedRectangle(r, 4.0f);
    g.setColour(p.line);
    g.drawRoundedRectangle(r.reduced(0.5f), 4.0f, 1.0f);
    const auto& fonts = ArtworkFonts::get();
    if (withName)
    {
        g.setColour(p.title);
        g.setFont(fonts.labelFont(15.0f).withExtraKerningFactor(0.12f));
        g.drawText("KLEOVARN V TRELLINE", band.getX() + 12, band.getY() + 3, 320, 18, juce::Justification::centredLeft,
                   false);
    }
    g.setColour(p.label.withAlpha(0.85f));
    g.setFont(fonts.plainFont(11.0f));
    const int hintWidth = static_cast<int>(std::ceil(fonts.plainFont(11.0f).getStringWidthFloat(hint))) + 22;
    const Rectangle<int> hintBox(band.getRight() - hintWidth - 8, band.getY() + 3, hintWidth, 18);
    g.drawText(hint, hintBox.withTrimmedLeft(16), juce::Justification::centredLeft, false);
    // A small arrow in front of the hint, pointing where the page goes.
    juce::Path arrow;
    const float ax = static_cast<float>(hintBox.getX()) + 6.0f;
    const float ay = static_cast<float>(hintBox.getCentreY());
    if (withName)
        arrow.addTriangle(ax - 4.0f, ay - 2.5f, ax + 4.0f, ay - 2.5f, ax, ay + 3.0f);
    else
        arrow.addTriangle(ax - 4.0f, ay + 2.5f, ax + 4.0f, ay + 2.5f, ax, ay - 3.0f);
    g.setColour(p.title);
    g.fillPath(arrow);
}

void drawSections(Graphics& g, const SkinPalette& p, std::span<const editor::PanelSection> sections)
{
    const int titleY = kPageTop + kTitleRow;
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        const auto& s = sections[i];
        g.setColour(p.title);
        g.setFont(sectionTitleFont());
        g.drawText(s.title, s.left, titleY, s.right - s.left, 13, juce::Justification::centred, false);
        g.setColour(p.line);
        g.fillRect(s.left + 6, titleY + 15, s.right - s.left - 12, 1);
        if (i + 1 < sections.size())
        {
            // Dividers run between sections, from under the titles to the page's bottom.
            g.setColour(p.line.withAlpha(0.7f));
            g.fillRect(s.right, kPageTop + kDividerTop, 1, kDividerBottom - kDividerTop);
            g.setColour(Colour(0x30000000));
            g.fillRect(s.right + 1, kPageTop + kDividerTop, 1, kDividerBottom - kDividerTop);
        }
    }
}

void paintFront(Graphics& g, int skin, int, ArtworkContext& context)
{
    const SkinPalette& p = skinPalette(skin);
    const auto& panel = editor::kFrontPanelLayout;
    const auto& labels = context.labels(panel);
    const auto& band = editor::kFrontPanelControls.back();
    juce::String hint("click this band to open the extended panel");
    for (const auto& l : labels.labels)
        if (l.inside && l.control == static_cast<int>(editor::kFrontPanelControls.size()) - 1)
            hint = l.lines[0];
    // The band is drawn between the cheeks; the click zone reaches beyond.
    const Rectangle<int> bandArea(kCheekLeft + 6, kPageTop + band.y + 2, kCheekRight - kCheekLeft - 12, 22);
    drawBand(g, p, bandArea, hint, true);
    drawSections(g, p, editor::kFrontSections);
    drawWells(g, panel, context);
    drawPanelLabels(g, labels, {panel.originX, panel.originY + kPageTop}, p.label);

    g.setColour(p.label.withAlpha(0.7f));
    g.setFont(ArtworkFonts::get().plainFont(10.5f));
    g.drawText("Shift-drag or right-drag: the waveform knobs set the pulse width (Width Osc1, Osc2, Osc3), "
               "the fine tune knobs the coarse tune (Coarse Osc2, Osc3)",
               kFrontNote.translated(0, kPageTop), juce::Justification::centred, false);
}

void paintOpen(Graphics& g, int skin, int, ArtworkContext& context)
{
    const SkinPalette& p = skinPalette(skin);
    const auto& panel = editor::kOpenPanelLayout;
    const auto& labels = context.labels(panel);
    juce::String hint("click this band to close the extended panel");
    for (const auto& l : labels.labels)
        if (l.inside && panel.controls[static_cast<std::size_t>(l.control)].kind == ControlKind::PageButton)
            hint = l.lines[0];
    const Rectangle<int> band(kCheekLeft + 6, kPageTop + editor::kOpenBandY + 12, kCheekRight - kCheekLeft - 12, 22);
    drawBand(g, p, band, hint, false);

    const juce::Point<int> origin(panel.originX, panel.originY + kPageTop);
    const SectionMarks marks = stackedSectionMarks(panel, editor::kOpenSections);
    g.setFont(sectionTitleFont());
    g.setColour(p.title);
    for (const auto& [title, box] : marks.titles)
        g.drawText(title, box + origin, juce::Justification::centred, false);
    for (const auto& d : marks.dividers)
    {
        const auto r = d + origin;
        g.setColour(p.line.withAlpha(0.7f));
        g.fillRect(r.withWidth(1));
        g.setColour(Colour(0x30000000));
        g.fillRect(r.withTrimmedLeft(1));
    }
    drawWells(g, panel, context);
    drawPanelLabels(g, labels, origin, p.label);
}

void paintStrip(Graphics& g, int skin, int page, ArtworkContext& context)
{
    const SkinPalette& p = skinPalette(skin);
    const auto& panel = editor::kKeyboardPanelLayout;
    const auto& fonts = ArtworkFonts::get();
    // Under the open page only what it leaves shown.
    const Graphics::ScopedSaveState keep(g);
    g.reduceClipRegion(stripShownArea(page));

    // The keybed under the keys, with a strip of felt along their back.
    const auto& keys = panel.controls[9];
    const auto bed = inEditor(panel, {keys.x, keys.y, keys.width, keys.height}).toFloat();
    g.setColour(colours::keybed);
    g.fillRoundedRectangle(bed.expanded(3.0f, 3.0f), 4.0f);
    g.setColour(Colour(0xff6b1414));
    g.fillRect(bed.getX() - 1.0f, bed.getY() - 3.0f, bed.getWidth() + 2.0f, 3.0f);

    drawWells(g, panel, context);

    const auto& labels = context.labels(panel);
    drawPanelLabels(g, labels, {panel.originX, panel.originY + kPageTop}, p.label);
    // The name plate, which is also the zone that opens the about box. The open page's lowest
    // controls lie over it: there it is left out, and their labels take its place.
    if (page != 0)
        return;
    const auto& zone = panel.controls[10];
    const auto plate = inEditor(panel, {zone.x, zone.y, zone.width, zone.height});
    g.setColour(p.band);
    g.fillRoundedRectangle(plate.toFloat(), 4.0f);
    g.setColour(p.line);
    g.drawRoundedRectangle(plate.toFloat().reduced(0.5f), 4.0f, 1.0f);
    g.setColour(p.title);
    g.setFont(fonts.labelFont(17.0f).withExtraKerningFactor(0.06f));
    g.drawText("KLEOVARN V", plate.getX(), plate.getY() + 4, plate.getWidth(), 20, juce::Justification::centred, false);
    g.setFont(fonts.labelFont(11.0f).withExtraKerningFactor(0.35f));
    g.drawText("TRELLINE", plate.getX(), plate.getY() + 23, plate.getWidth(), 13, juce::Justification::centred, false);

    for (const auto& l : labels.labels)
        if (l.inside)
        {
            g.setColour(p.label.withAlpha(0.8f));
            g.setFont(fonts.plainFont(10.0f));
            g.drawText(l.lines[0], plate.getX(), plate.getBottom() - 15, plate.getWidth(), 12,
                       juce::Justification::centred, false);
        }
}

const BackgroundLayer kLayers[] = {
    {"base", PageSet::Both, paintBase},
    {"front page", PageSet::Front, paintFront},
    {"open page", PageSet::Open, paintOpen},
    {"keyboard strip", PageSet::Both, paintStrip},
};

bool layerApplies(PageSet set, int page)
{
    return set == PageSet::Both || (set == PageSet::Front) == (page == 0);
}

// A page as it looks with its controls at rest, for the transition and for people to look at:
// the background with each control's first frame (knobs at their middle frame) drawn where its
// panel puts it, and the keys up.
void drawControlsAtRest(Graphics& g, const editor::PanelLayout& panel, ArtworkContext& context)
{
    for (const auto& c : panel.controls)
    {
        const ArtworkEntry* e = findArtwork(editor::controlBitmap(c));
        if (e == nullptr)
            continue;
        const bool knob = c.kind == ControlKind::Knob || c.kind == ControlKind::DoubleKnob;
        const int frame = knob ? e->frames / 2 : 0;
        g.drawImageAt(keyedFrame(context.artwork(*e), *e, frame), panel.originX + c.x, panel.originY + c.y + kPageTop);
    }
}

// The keyboard strip's 44 keys, from the lowest F (note 41) to the top C (note 84).
void drawKeysAtRest(Graphics& g, ArtworkContext& context)
{
    const auto& keys = editor::kKeyboardPanelControls[9];
    const int ox = keys.x;
    const int oy = editor::kKeyboardPanelY + keys.y + kPageTop;
    // White keys by semitone within the octave, and where each black key begins.
    static const int kWhiteBitmap[12] = {7000, 0, 7003, 0, 7004, 7000, 0, 7006, 0, 7007, 0, 7004};
    static const int kBlackOffset[12] = {0, 19, 0, 59, 0, 0, 118, 0, 155, 0, 191, 0};
    static const int kWhiteOffset[12] = {0, 0, 33, 0, 66, 99, 0, 132, 0, 165, 0, 198};
    auto key = [&](int number, int x) {
        if (const ArtworkEntry* e = findArtwork(number))
            g.drawImageAt(keyedFrame(context.artwork(*e), *e, 0), ox + x, oy);
    };
    for (int pass = 0; pass < 2; ++pass)
        for (int index = 5; index <= 48; ++index)
        {
            const int octave = index / 12;
            const int semitone = index % 12;
            const int octaveX = 231 * octave - 99;
            const bool black = kWhiteBitmap[semitone] == 0;
            if (pass == 0 && !black)
                key(index == 5 ? 7005 : (index == 48 ? 7002 : kWhiteBitmap[semitone]), octaveX + kWhiteOffset[semitone]);
            if (pass == 1 && black)
                key(7009, octaveX + kBlackOffset[semitone]);
        }
}

juce::Image pageWithControls(int skin, int page, ArtworkContext& context)
{
    juce::Image image = context.background(skin, page).createCopy();
    Graphics g(image);
    if (page == 0)
        drawControlsAtRest(g, editor::kFrontPanelLayout, context);
    // The open page hides the strip's top rows, keys and switches alike, but for its corner.
    g.reduceClipRegion(stripShownArea(page));
    drawControlsAtRest(g, editor::kKeyboardPanelLayout, context);
    drawKeysAtRest(g, context);
    return image;
}
}  // namespace

std::vector<juce::Rectangle<int>> pageLines(const editor::PanelLayout& panel)
{
    std::vector<juce::Rectangle<int>> lines;
    if (panel.controls.data() == editor::kOpenPanelLayout.controls.data())
    {
        const SectionMarks marks = stackedSectionMarks(panel, editor::kOpenSections);
        for (const auto& t : marks.titles)
            lines.push_back(t.second);
        lines.insert(lines.end(), marks.dividers.begin(), marks.dividers.end());
        return lines;
    }
    if (panel.controls.data() != editor::kFrontPanelControls.data())
        return lines;
    for (std::size_t i = 0; i + 1 < editor::kFrontSections.size(); ++i)
        lines.emplace_back(editor::kFrontSections[i].right, kDividerTop, 2, kDividerBottom - kDividerTop);
    lines.push_back(kFrontNote);
    return lines;
}

std::vector<juce::Rectangle<int>> sectionTitles(const editor::PanelLayout& panel)
{
    std::vector<juce::Rectangle<int>> boxes;
    if (panel.controls.data() == editor::kOpenPanelLayout.controls.data())
        for (const auto& t : stackedSectionMarks(panel, editor::kOpenSections).titles)
            boxes.push_back(t.second);
    return boxes;
}

std::span<const BackgroundLayer> backgroundLayers()
{
    return kLayers;
}

ArtworkContext::ArtworkContext() : m_texts(std::make_unique<ParameterTexts>()) {}

ArtworkContext::~ArtworkContext() = default;

std::string ArtworkContext::labelText(const editor::PanelControl& control)
{
    if (control.text != nullptr)
        return control.text;
    return control.param >= 0 ? m_texts->displayName(control.param) : std::string();
}

const PanelLabels& ArtworkContext::labels(const editor::PanelLayout& panel)
{
    auto it = m_labels.find(panel.controls.data());
    if (it == m_labels.end())
        it = m_labels
                 .emplace(panel.controls.data(),
                          layoutPanelLabels(
                              panel, [this](const editor::PanelControl& c) { return labelText(c); },
                              obstacles(panel)))
                 .first;
    return it->second;
}

const juce::Image& ArtworkContext::background(int skin, int page)
{
    const int key = kClosedBackground + skin + page;
    auto it = m_backgrounds.find(key);
    if (it != m_backgrounds.end())
        return it->second;
    juce::Image image(juce::Image::RGB, kEditorWidth, kEditorHeight, true);
    {
        Graphics g(image);
        for (const auto& layer : kLayers)
            if (layerApplies(layer.pages, page))
                layer.paint(g, skin, page, *this);
    }
    return m_backgrounds.emplace(key, image).first->second;
}

const LabelObstacles& ArtworkContext::obstacles(const editor::PanelLayout& panel)
{
    auto it = m_obstacles.find(panel.controls.data());
    if (it != m_obstacles.end())
        return it->second;
    LabelObstacles o;
    const auto boxes = controlRects(panel);
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        juce::Rectangle<int> seen = boxes[i];
        const ArtworkEntry* e = findArtwork(editor::controlBitmap(panel.controls[i]));
        if (e != nullptr && e->transparent())
        {
            // The bounds of every pixel any frame draws.
            const juce::Image& strip = artwork(*e);
            int left = e->frameWidth, top = e->frameHeight, right = 0, bottom = 0;
            for (int y = 0; y < strip.getHeight(); ++y)
                for (int x = 0; x < strip.getWidth(); ++x)
                    if (strip.getPixelAt(x, y) != colours::magenta)
                    {
                        const int fy = y % e->frameHeight;
                        left = std::min(left, x);
                        right = std::max(right, x + 1);
                        top = std::min(top, fy);
                        bottom = std::max(bottom, fy + 1);
                    }
            if (right > left && bottom > top)
                seen = {boxes[i].getX() + left, boxes[i].getY() + top, right - left, bottom - top};
        }
        o.controls.push_back(seen);
    }
    o.lines = pageLines(panel);
    if (panel.controls.data() == editor::kOpenPanelLayout.controls.data())
    {
        // Each label stays in its control's section; the page's lowest rows lie over the
        // keyboard strip and hide it, but for the cut-away corner where the strip's switches
        // and their names show.
        for (const auto& box : boxes)
        {
            juce::Rectangle<int> area;
            for (const auto& s : editor::kOpenSections)
            {
                const Rectangle<int> r(s.left, s.top, s.right - s.left, s.bottom - s.top);
                if (r.contains(box.getCentre()))
                    area = r;
            }
            o.areas.push_back(area);
        }
        constexpr int ledge = editor::kStripCornerLedge;
        o.others.emplace_back(0, editor::kStripCornerTop - ledge, editor::kStripCornerRight + ledge,
                              editor::kOpenPageHeight - editor::kStripCornerTop + ledge);
    }
    return m_obstacles.emplace(panel.controls.data(), std::move(o)).first->second;
}

const juce::Image& ArtworkContext::sharedLayer(int number, const std::function<juce::Image()>& make)
{
    auto it = m_layers.find(number);
    if (it == m_layers.end())
        it = m_layers.emplace(number, make()).first;
    return it->second;
}

const juce::Image& ArtworkContext::artwork(const ArtworkEntry& entry)
{
    auto it = m_artwork.find(entry.number);
    if (it == m_artwork.end())
        it = m_artwork.emplace(entry.number, renderArtwork(entry, *this)).first;
    return it->second;
}

juce::Image pagePreview(int skin, int page, ArtworkContext& context)
{
    juce::Image image = context.pageSnapshot(skin, page).createCopy();
    if (page == 0)
        return image;
    // The open page's controls over the transition's picture, which leaves them out; what the
    // editor draws itself (menus, buttons, the pad, the curve view) as plain boxes.
    Graphics g(image);
    const auto& panel = editor::kOpenPanelLayout;
    drawControlsAtRest(g, panel, context);
    for (const auto& c : panel.controls)
    {
        if (c.kind != ControlKind::Menu && c.kind != ControlKind::Button && c.kind != ControlKind::View)
            continue;
        const auto r = inEditor(panel, {c.x, c.y, c.width, c.height});
        g.setColour(Colour(0xff202020));
        g.fillRect(r);
        g.setColour(Colour(0xff808080));
        g.drawRect(r);
    }
    return image;
}

const juce::Image& ArtworkContext::pageSnapshot(int skin, int page)
{
    const int key = kClosedBackground + skin + page;
    auto it = m_snapshots.find(key);
    if (it == m_snapshots.end())
        it = m_snapshots.emplace(key, pageWithControls(skin, page, *this)).first;
    return it->second;
}

// The front page lifts away like a lid hinged at its top edge: it shortens and darkens as it
// turns, casting a shadow on the open page it uncovers. Below the pages the two backgrounds
// blend.
juce::Image renderTransition(int skin, int frame, ArtworkContext& context)
{
    const float t = static_cast<float>(std::clamp(frame, 1, kTransitionFrames)) / static_cast<float>(kTransitionFrames + 1);
    const juce::Image& closed = context.pageSnapshot(skin, 0);
    const juce::Image& open = context.pageSnapshot(skin, 1);
    juce::Image out(juce::Image::RGB, kEditorWidth, kTransitionHeight, true);
    Graphics g(out);
    // A frame shown for a tenth of a second needs no careful resampling.
    g.setImageResamplingQuality(Graphics::lowResamplingQuality);
    g.setOrigin(0, -kTransitionTop);

    const Rectangle<int> page(0, kPageTop, kEditorWidth, kPageRows);
    g.drawImageAt(open, 0, 0);
    const int below = kTransitionTop + kTransitionHeight - page.getBottom();
    g.setOpacity(1.0f - t);
    g.drawImage(closed, 0, page.getBottom(), kEditorWidth, below, 0, page.getBottom(), kEditorWidth, below);
    g.setOpacity(1.0f);

    const float lid = static_cast<float>(kPageRows) * std::cos(t * juce::MathConstants<float>::halfPi);
    const int lidRows = std::max(1, static_cast<int>(std::lround(lid)));
    g.setColour(Colour(0x90000000));
    g.fillRect(0, page.getY() + lidRows, kEditorWidth, std::min(14, kPageRows - lidRows));
    g.drawImage(closed, 0, page.getY(), kEditorWidth, lidRows, 0, page.getY(), kEditorWidth, kPageRows);
    g.setColour(Colour::fromFloatRGBA(0.0f, 0.0f, 0.0f, 0.55f * t));
    g.fillRect(0, page.getY(), kEditorWidth, lidRows);
    const auto& p = skinPalette(skin);
    g.setColour(p.line.brighter(0.6f));
    g.fillRect(0, page.getY() + lidRows - 2, kEditorWidth, 2);
    return out;
}
}  // namespace kleo::artwork
