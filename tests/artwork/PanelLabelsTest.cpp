// Every bound control of the front page and of the keyboard strip is named on the page
// background, with the plug-in's own name for its parameter, where the name touches no control
// and no other name; and the backgrounds really carry that ink, in every skin.

#include "ArtworkPainters.h"
#include "ArtworkTestSupport.h"
#include "KleoVarnVFrontLayout.h"
#include "KleoVarnVKeyboardLayout.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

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

    static bool wantsLabel(const kleo::editor::PanelControl& c)
    {
        return c.param >= 0 || c.kind == ControlKind::Lamp || c.kind == ControlKind::HitZone ||
               c.kind == ControlKind::PageButton;
    }
};

const PanelLayout* const kPanels[] = {&kleo::editor::kFrontPanelLayout, &kleo::editor::kKeyboardPanelLayout};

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
        EXPECT_EQ(it->lines.joinIntoString(" ").toStdString(), c.text);
    }
}

// The compiled backgrounds carry the label ink: the front page's labels on the front page's
// background, the strip's on both, in each skin.
TEST_F(PanelLabelsTest, BackgroundsCarryTheLabelInk)
{
    struct Where
    {
        const PanelLayout* panel;
        int page;
    };
    const Where places[] = {{&kleo::editor::kFrontPanelLayout, 0},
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
                EXPECT_GE(kleo::test::countNear(back, box, ink, 40), 4)
                    << "no ink for control " << w.panel->controls[static_cast<std::size_t>(l.control)].number;
            }
        }
}
}  // namespace
