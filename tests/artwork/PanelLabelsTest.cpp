// Every control of the front page, the open page and the keyboard strip is named on the page
// background, with the plug-in's own name for its parameter or the page's short word, where the
// name touches no control and no other name; the open page's names stay in their sections and
// clear of the keyboard strip they share rows with; and the backgrounds really carry that ink,
// in every skin.

#include "ArtworkPainters.h"
#include "ArtworkTestSupport.h"
#include "CurveEditorPainters.h"
#include "KleoVarnVFrontLayout.h"
#include "KleoVarnVKeyboardLayout.h"
#include "KleoVarnVOpenLayout.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
using kleo::artwork::ArtworkContext;
using kleo::artwork::PanelLabels;
using kleo::editor::ControlKind;
using kleo::editor::PanelLayout;

class PanelLabelsTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    ArtworkContext context;

    // The keyboard speaks for itself, and the open page's pad and curve view are named by their
    // sections; everything else a user operates has a label.
    static bool wantsLabel(const kleo::editor::PanelControl& c)
    {
        return c.kind != ControlKind::Keyboard && c.kind != ControlKind::View;
    }
};

const PanelLayout* const kPanels[] = {&kleo::editor::kFrontPanelLayout, &kleo::editor::kOpenPanelLayout,
                                      &kleo::editor::kKeyboardPanelLayout};

// Where each control is seen, from the compiled bitmaps: a switch's art may leave margins of its
// box clear, where a label can sit; zones and the keyboard count whole.
std::vector<juce::Rectangle<int>> seenParts(const PanelLayout& panel)
{
    std::vector<juce::Rectangle<int>> out;
    const auto boxes = kleo::artwork::controlRects(panel);
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        const int number = kleo::editor::controlBitmap(panel.controls[i]);
        const auto* e = kleo::artwork::findArtwork(number);
        if (e == nullptr)
        {
            out.push_back(boxes[i]);
            continue;
        }
        const auto part = kleo::test::drawnPart(kleo::test::compiledImage(number), e->frameHeight);
        out.push_back(part.translated(boxes[i].getX(), boxes[i].getY()));
    }
    return out;
}

TEST_F(PanelLabelsTest, EveryBoundControlHasOneLabelTouchingNothing)
{
    for (const PanelLayout* panel : kPanels)
    {
        SCOPED_TRACE(panel->name);
        const PanelLabels& labels = context.labels(*panel);
        EXPECT_TRUE(labels.unplaced.empty());
        const auto rects = seenParts(*panel);
        const auto boxes = kleo::artwork::controlRects(*panel);
        const juce::Rectangle<int> visible(0, 0, panel->width, std::min(panel->height, 605 - 31 - panel->originY));

        std::map<int, int> count;
        for (const auto& l : labels.labels)
            ++count[l.control];
        for (std::size_t i = 0; i < panel->controls.size(); ++i)
        {
            if (wantsLabel(panel->controls[i]))
            {
                EXPECT_EQ(count[static_cast<int>(i)], 1) << "control " << panel->controls[i].number;
            }
        }

        for (std::size_t a = 0; a < labels.labels.size(); ++a)
        {
            const auto& l = labels.labels[a];
            SCOPED_TRACE("label of control " + std::to_string(panel->controls[static_cast<std::size_t>(l.control)].number));
            EXPECT_TRUE(visible.contains(l.box));
            for (std::size_t i = 0; i < rects.size(); ++i)
            {
                if (l.inside && static_cast<int>(i) == l.control)
                {
                    EXPECT_EQ(l.box, boxes[i]);
                    continue;
                }
                EXPECT_FALSE(l.box.intersects(rects[i])) << "overlaps control " << panel->controls[i].number;
            }
            for (std::size_t b = a + 1; b < labels.labels.size(); ++b)
                EXPECT_FALSE(l.box.intersects(labels.labels[b].box))
                    << "overlaps the label of control "
                    << panel->controls[static_cast<std::size_t>(labels.labels[b].control)].number;
        }
    }
}

TEST_F(PanelLabelsTest, LabelsSayThePluginsNames)
{
    struct Case
    {
        const PanelLayout* panel;
        int number;
        const char* text;
    };
    const Case cases[] = {
        {&kleo::editor::kFrontPanelLayout, 1, "Glide"},
        {&kleo::editor::kFrontPanelLayout, 11, "Fine Osc2"},
        {&kleo::editor::kFrontPanelLayout, 13, "Wave Osc1"},
        {&kleo::editor::kFrontPanelLayout, 20, "Ext. On"},
        {&kleo::editor::kFrontPanelLayout, 30, "Clip"},
        {&kleo::editor::kFrontPanelLayout, 31, "CutOff"},
        {&kleo::editor::kFrontPanelLayout, 40, "General Level"},
        {&kleo::editor::kFrontPanelLayout, 41, "A-440"},  // the plug-in has no display name for it
        {&kleo::editor::kOpenPanelLayout, 2, "Glide"},
        {&kleo::editor::kOpenPanelLayout, 17, "CutOff"},
        {&kleo::editor::kOpenPanelLayout, 40, "Depth"},
        {&kleo::editor::kOpenPanelLayout, 44, "Feedback L"},
        {&kleo::editor::kOpenPanelLayout, 63, "A-440"},
        {&kleo::editor::kOpenPanelLayout, 74, "Clip"},
        {&kleo::editor::kOpenPanelLayout, 76, "Octave"},
        {&kleo::editor::kOpenPanelLayout, 79, "Source 1"},
        {&kleo::editor::kOpenPanelLayout, 94, "Destination 8"},
        {&kleo::editor::kOpenPanelLayout, 103, "Rec 4"},
        {&kleo::editor::kOpenPanelLayout, 105, "Quantize"},
        {&kleo::editor::kKeyboardPanelLayout, 1, "PitchBend Coarse"},
        {&kleo::editor::kKeyboardPanelLayout, 3, "Modulation Wheel"},
        {&kleo::editor::kKeyboardPanelLayout, 9, "Bend On"},
        {&kleo::editor::kKeyboardPanelLayout, 11, "about"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.panel->name) + " " + std::to_string(c.number));
        const auto& labels = context.labels(*c.panel);
        const auto it = std::find_if(labels.labels.begin(), labels.labels.end(), [&](const auto& l) {
            return c.panel->controls[static_cast<std::size_t>(l.control)].number == c.number;
        });
        ASSERT_NE(it, labels.labels.end());
        // The matrix rows' numbers are joined to their words by no-break spaces.
        EXPECT_EQ(it->lines.joinIntoString(" ").replace(juce::String::fromUTF8("\u00a0"), " ").toStdString(), c.text);
    }
}

// The compiled backgrounds carry the label ink: the front page's labels on the front page's
// background, the strip's on both (on the open page's only below it), in each skin.
TEST_F(PanelLabelsTest, BackgroundsCarryTheLabelInk)
{
    struct Where
    {
        const PanelLayout* panel;
        int page;
    };
    const Where places[] = {{&kleo::editor::kFrontPanelLayout, 0},
                            {&kleo::editor::kOpenPanelLayout, 1},
                            {&kleo::editor::kKeyboardPanelLayout, 0},
                            {&kleo::editor::kKeyboardPanelLayout, 1}};
    for (int skin : kleo::artwork::kSkins)
        for (const auto& w : places)
        {
            SCOPED_TRACE(std::string(w.panel->name) + " on page " + std::to_string(w.page) + ", skin " +
                         std::to_string(skin));
            const juce::Image back = kleo::test::compiledImage(1000 + skin + w.page);
            ASSERT_TRUE(back.isValid());
            const juce::Colour ink = kleo::artwork::skinPalette(skin).label;
            for (const auto& l : context.labels(*w.panel).labels)
            {
                if (l.inside)
                    continue;
                const auto box = l.box.translated(w.panel->originX, w.panel->originY + kleo::artwork::kPageTop);
                const int number = w.panel->controls[static_cast<std::size_t>(l.control)].number;
                // The open page is one panel over the strip's top rows: what lies there is
                // hidden, but for the page's cut-away corner, where the strip's names show whole.
                const bool inCorner = l.box.getRight() <= kleo::editor::kStripCornerRight &&
                                      w.panel->originY + l.box.getY() >= kleo::editor::kStripCornerTop;
                if (w.page == 1 && w.panel->originY + l.box.getBottom() <= kleo::editor::kOpenPageHeight && !inCorner)
                    continue;
                EXPECT_GE(kleo::test::countNear(back, box, ink, 40), 4) << "no ink for control " << number;
            }
        }
}
// The open page stacks its sections: each label stays inside the section of its control, and
// the page's lowest rows, over the keyboard strip, leave what shows of the strip alone both ways:
// no open-page name in the cut-away corner where the strip's switches show, or on a strip
// control or name there; no open-page control over a strip name (it would hide it while the
// open page shows).
TEST_F(PanelLabelsTest, OpenPageLabelsKeepToTheirSectionsAndClearOfTheStrip)
{
    const PanelLayout& open = kleo::editor::kOpenPanelLayout;
    const PanelLayout& strip = kleo::editor::kKeyboardPanelLayout;
    const auto boxes = kleo::artwork::controlRects(open);
    auto sectionOf = [](juce::Point<int> p) {
        for (const auto& s : kleo::editor::kOpenSections)
        {
            const juce::Rectangle<int> r(s.left, s.top, s.right - s.left, s.bottom - s.top);
            if (r.contains(p))
                return r;
        }
        return juce::Rectangle<int>();
    };
    // Under the open page the strip shows only in the page's cut-away corner.
    const juce::Rectangle<int> corner(0, kleo::editor::kStripCornerTop, kleo::editor::kStripCornerRight,
                                      kleo::editor::kOpenPageHeight - kleo::editor::kStripCornerTop);
    const int dy = strip.originY - open.originY;
    std::vector<juce::Rectangle<int>> stripThings{corner};
    const auto stripParts = seenParts(strip);
    for (std::size_t i = 0; i < stripParts.size(); ++i)
        if (stripParts[i].translated(0, dy).intersects(corner))
            stripThings.push_back(stripParts[i].translated(0, dy));
    for (const auto& l : context.labels(strip).labels)
        if (!l.inside && l.box.translated(0, dy).intersects(corner))
            stripThings.push_back(l.box.translated(0, dy));

    for (const auto& l : context.labels(open).labels)
    {
        const auto& c = open.controls[static_cast<std::size_t>(l.control)];
        SCOPED_TRACE("label of control " + std::to_string(c.number));
        if (l.inside)
            continue;
        const auto section = sectionOf(boxes[static_cast<std::size_t>(l.control)].getCentre());
        ASSERT_FALSE(section.isEmpty());
        EXPECT_TRUE(section.contains(l.box));
        for (const auto& r : stripThings)
            EXPECT_FALSE(l.box.intersects(r)) << "on the keyboard strip at " << r.toString();
        for (const auto& t : kleo::artwork::sectionTitles(open))
            EXPECT_FALSE(l.box.intersects(t)) << "on a section title";
    }
    for (const auto& l : context.labels(strip).labels)
    {
        if (l.inside)
            continue;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            EXPECT_FALSE(boxes[i].intersects(l.box.translated(0, dy)))
                << "open-page control " << open.controls[i].number << " hides the strip's label of control "
                << strip.controls[static_cast<std::size_t>(l.control)].number;
    }
}

// Every section of the open page has its title on the background, clear of the controls (the
// band's click zone draws nothing: the lower half's titles sit in it, under the drawn band).
TEST_F(PanelLabelsTest, OpenPageSectionsCarryTheirTitles)
{
    const PanelLayout& open = kleo::editor::kOpenPanelLayout;
    const auto titles = kleo::artwork::sectionTitles(open);
    ASSERT_EQ(titles.size(), kleo::editor::kOpenSections.size());
    const auto boxes = kleo::artwork::controlRects(open);
    for (int skin : kleo::artwork::kSkins)
    {
        const juce::Image back = kleo::test::compiledImage(1001 + skin);
        ASSERT_TRUE(back.isValid());
        const juce::Colour ink = kleo::artwork::skinPalette(skin).title;
        for (std::size_t s = 0; s < titles.size(); ++s)
        {
            SCOPED_TRACE(std::string(kleo::editor::kOpenSections[s].title) + ", skin " + std::to_string(skin));
            for (std::size_t i = 0; i < boxes.size(); ++i)
                if (open.controls[i].kind != ControlKind::PageButton)
                    EXPECT_FALSE(titles[s].intersects(boxes[i])) << "on control " << open.controls[i].number;
            EXPECT_GE(kleo::test::countNear(back, titles[s].translated(0, kleo::artwork::kPageTop), ink, 40), 10);
        }
    }
}
}  // namespace

namespace
{
// Down the middle column of every i of a label drawn on `back` (its panel's top-left corner at
// origin) the ink fades between the dot and the stem; counts the i's looked at.
int checkDotsOfI(const juce::Image& back, const kleo::artwork::PlacedLabel& l, juce::Point<int> origin,
                 juce::Colour ink)
{
    int checked = 0;
    auto glyphs = kleo::artwork::labelGlyphs(l, origin);
    for (int n = 0; n < glyphs.getNumGlyphs(); ++n)
    {
        const auto& glyph = glyphs.getGlyph(n);
        if (glyph.getCharacter() != 'i')
            continue;
        SCOPED_TRACE("\"" + l.lines.joinIntoString(" ").toStdString() + "\"");
        // How near each row of the glyph's middle comes to the ink colour, 0..1.
        const int x = juce::roundToInt(glyph.getLeft() + glyph.getRight()) / 2;
        const int top = static_cast<int>(std::floor(glyph.getBaselineY() - l.font().getAscent()));
        const int bottom = static_cast<int>(std::ceil(glyph.getBaselineY()));
        const juce::Colour paper = back.getPixelAt(l.box.getX() + origin.x - 2, bottom - 3);
        const float full = static_cast<float>(kleo::test::colourDistance(paper, ink));
        std::vector<float> rows;
        for (int y = top; y < bottom; ++y)
        {
            float best = 0.0f;
            for (int dx : {-1, 0, 1})
            {
                const float d = static_cast<float>(kleo::test::colourDistance(back.getPixelAt(x + dx, y), paper));
                best = std::max(best, d / full);
            }
            rows.push_back(best);
        }
        // A valley down the column: a row clearly lighter than the dot above it and the stem
        // below it.
        bool dotSeen = false;
        for (std::size_t g = 1; g + 1 < rows.size() && !dotSeen; ++g)
        {
            const float above = *std::max_element(rows.begin(), rows.begin() + static_cast<long>(g));
            const float below = *std::max_element(rows.begin() + static_cast<long>(g) + 1, rows.end());
            dotSeen = above >= 0.6f && below >= 0.6f && rows[g] < 0.6f * std::min(above, below);
        }
        std::string profile;
        for (float v : rows)
            profile += std::to_string(static_cast<int>(v * 100)) + " ";
        EXPECT_TRUE(dotSeen) << "the i at x " << x << " has no dot; ink down its middle: " << profile;
        ++checked;
    }
    return checked;
}

// Every i of every label keeps its dot on the compiled backgrounds, in every skin: where the gap
// fell across two rows the dot ran into the stem, and "Voices", "Pitch" or "Sustain" read
// "Volces", "Pltch", "Sustaln".
TEST_F(PanelLabelsTest, EveryLetterIKeepsItsDot)
{
    struct Where
    {
        const PanelLayout* panel;
        int page;
    };
    const Where places[] = {{&kleo::editor::kFrontPanelLayout, 0},
                            {&kleo::editor::kOpenPanelLayout, 1},
                            {&kleo::editor::kKeyboardPanelLayout, 0}};
    int checked = 0;
    for (int skin : kleo::artwork::kSkins)
        for (const auto& w : places)
        {
            SCOPED_TRACE(std::string(w.panel->name) + " skin " + std::to_string(skin));
            const juce::Image back = kleo::test::compiledImage(1000 + skin + w.page);
            ASSERT_TRUE(back.isValid());
            const juce::Colour ink = kleo::artwork::skinPalette(skin).label;
            const juce::Point<int> origin(w.panel->originX, w.panel->originY + kleo::artwork::kPageTop);
            for (const auto& l : context.labels(*w.panel).labels)
                if (!l.inside)
                    checked += checkDotsOfI(back, l, origin, ink);
        }
    EXPECT_GT(checked, 30);
}

// The same for the tool words over the curve editor's buttons: "Line", "Noise" and "Sine" read
// "Llne", "Nolse" and "Slne".
TEST_F(PanelLabelsTest, TheCurveEditorsToolWordsKeepTheirDots)
{
    int checked = 0;
    for (int skin : kleo::artwork::kSkins)
    {
        SCOPED_TRACE("skin " + std::to_string(skin));
        const juce::Image window = kleo::test::compiledImage(kleo::artwork::kCurveWindow + skin);
        ASSERT_TRUE(window.isValid());
        for (const auto& word : kleo::artwork::curveToolWords())
            checked += checkDotsOfI(window, word, {0, 0}, kleo::artwork::skinPalette(skin).label);
    }
    EXPECT_EQ(checked, 3 * static_cast<int>(std::size(kleo::artwork::kSkins)));  // Line, Noise, Sine
}
}  // namespace

namespace
{
// A label is read as the name of what it stands directly over or under. So a label beside its
// control must not stand over or under another control, and a label must not continue another
// control's label, above or below it, while it lies nearer that label's middle than its own
// control's. "Osc2 Keyb. Ctrl." sat left of its switch right over the Mix Modulation knob, and
// "Osc3 Keyb. Ctrl." ran on under that knob's "Mix Modulation": both read as its names.
TEST_F(PanelLabelsTest, NoLabelReadsAsAnotherControlsName)
{
    // Rows that may part a name from what it names, at most: from a control, from a label.
    constexpr int kToAControl = 8;
    constexpr int kToALabel = 4;
    auto over = [&](juce::Rectangle<int> label, juce::Rectangle<int> r, int rows) {
        const bool columns = label.getRight() > r.getX() && r.getRight() > label.getX();
        const int apart = std::max(r.getY() - label.getBottom(), label.getY() - r.getBottom());
        return columns && apart >= 0 && apart <= rows;
    };
    auto middle = [](juce::Rectangle<int> a, juce::Rectangle<int> b) {
        return std::abs(a.toFloat().getCentreX() - b.toFloat().getCentreX());
    };
    for (const PanelLayout* panel : kPanels)
    {
        const auto& labels = context.labels(*panel);
        const auto rects = seenParts(*panel);
        for (const auto& l : labels.labels)
        {
            if (l.inside)
                continue;
            const auto& own = rects[static_cast<std::size_t>(l.control)];
            SCOPED_TRACE(std::string(panel->name) + " \"" + l.lines.joinIntoString(" ").toStdString() + "\" at " +
                         l.box.toString().toStdString());
            if (!over(l.box, own, kToAControl))
                for (std::size_t i = 0; i < rects.size(); ++i)
                    if (static_cast<int>(i) != l.control && wantsLabel(panel->controls[i]) &&
                        panel->controls[i].kind != ControlKind::HitZone &&
                        panel->controls[i].kind != ControlKind::PageButton)
                        EXPECT_FALSE(over(l.box, rects[i], kToAControl)) << "beside its control, over or under control "
                                                            << panel->controls[i].number;
            for (const auto& m : labels.labels)
                if (!m.inside && m.control != l.control && over(l.box, m.box, kToALabel))
                    EXPECT_GE(middle(l.box, m.box), middle(l.box, own))
                        << "runs on from the label of control "
                        << panel->controls[static_cast<std::size_t>(m.control)].number << " at " << m.box.toString();
        }
    }
}
}  // namespace
