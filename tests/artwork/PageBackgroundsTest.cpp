// The page backgrounds and the page transitions, read back from the compiled PNGs: skins differ
// around the controls and agree under them, and the transition runs from the front page to the
// open page.

#include "ArtworkPainters.h"
#include "ArtworkTestSupport.h"
#include "KleoVarnVFrontLayout.h"
#include "KleoVarnVKeyboardLayout.h"
#include "KleoVarnVOpenLayout.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using kleo::artwork::kPageTop;

class PageBackgroundsTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

// Switch strips blend their edges into the well colour before the rest of the frame becomes
// magenta: so wherever a strip lets the background through among what it draws, the background
// must be the well colour, in every skin and, for the strip, on both pages (on the open page
// below it). Otherwise every switch would sit in a fringe of another colour.
TEST_F(PageBackgroundsTest, ControlsSitOnTheWellColourInEverySkin)
{
    struct Where
    {
        const kleo::editor::PanelLayout* panel;
        int page;
    };
    const Where places[] = {{&kleo::editor::kFrontPanelLayout, 0},
                            {&kleo::editor::kKeyboardPanelLayout, 0},
                            {&kleo::editor::kKeyboardPanelLayout, 1}};
    for (int skin : kleo::artwork::kSkins)
        for (const auto& w : places)
        {
            const juce::Image back = kleo::test::compiledImage(1000 + skin + w.page);
            ASSERT_TRUE(back.isValid());
            for (const auto& c : w.panel->controls)
            {
                const auto* e = kleo::artwork::findArtwork(kleo::editor::controlBitmap(c));
                if (e == nullptr || !e->transparent())
                    continue;
                SCOPED_TRACE("skin " + std::to_string(skin) + ", " + w.panel->name + " control " +
                             std::to_string(c.number));
                const kleo::test::Pixels strip(kleo::test::compiledImage(e->number));
                const kleo::test::Pixels under(back);
                const auto drawn = kleo::test::drawnPart(kleo::test::compiledImage(e->number), e->frameHeight);
                // The open page is one panel over the strip's top rows: what lies there is
                // hidden, but for the page's cut-away corner, where the strip's switches show.
                const bool inCorner = c.x + drawn.getRight() <= kleo::editor::kStripCornerRight &&
                                      w.panel->originY + c.y + drawn.getY() >= kleo::editor::kStripCornerTop;
                const int hiddenAbove = w.page == 1 && !inCorner ? kleo::editor::kOpenPageHeight : 0;
                if (w.panel->originY + c.y + drawn.getBottom() <= hiddenAbove)
                    continue;
                int checked = 0, wrong = 0;
                for (int y = 0; y < strip.height(); ++y)
                    for (int x = 0; x < strip.width(); ++x)
                    {
                        const int fy = y % e->frameHeight;
                        if (!drawn.contains(x, fy) || !kleo::test::isMagenta(strip.at(x, y)) ||
                            w.panel->originY + c.y + fy < hiddenAbove)
                            continue;
                        ++checked;
                        const auto below = under.at(w.panel->originX + c.x + x, w.panel->originY + kPageTop + c.y + fy);
                        if (kleo::test::colourDistance(below, kleo::artwork::colours::well) > 2)
                            ++wrong;
                    }
                EXPECT_GT(checked, 0);
                EXPECT_EQ(wrong, 0);
            }
        }
}

TEST_F(PageBackgroundsTest, SkinsChangeThePanelAroundTheControls)
{
    // A spot of the page face with nothing on it, a spot of a cheek and one of the strip.
    const juce::Point<int> spots[] = {{600, kPageTop + 250}, {20, kPageTop + 150}, {600, kPageTop + 310}};
    for (auto p : spots)
    {
        SCOPED_TRACE(p.toString().toStdString());
        const auto c0 = kleo::test::compiledImage(1000).getPixelAt(p.x, p.y);
        const auto c1 = kleo::test::compiledImage(1100).getPixelAt(p.x, p.y);
        const auto c2 = kleo::test::compiledImage(1200).getPixelAt(p.x, p.y);
        EXPECT_GT(kleo::test::colourDistance(c0, c1), 8);
        EXPECT_GT(kleo::test::colourDistance(c0, c2), 8);
        EXPECT_GT(kleo::test::colourDistance(c1, c2), 8);
    }
}

// Frame f of the transition is drawn 4 rows above the main panel: its row y is editor row
// y + 27. The front page lifts away from the bottom of the page up: the rows it has uncovered
// show the open page's background, more of them at every frame.
TEST_F(PageBackgroundsTest, TransitionUncoversTheOpenPageFrameByFrame)
{
    const int rows = kleo::editor::kPageHeight;
    for (int skin : kleo::artwork::kSkins)
    {
        SCOPED_TRACE("skin " + std::to_string(skin));
        const juce::Image open = kleo::test::compiledImage(1001 + skin);
        int previous = -1;
        std::vector<int> uncovered;
        for (int f = 1; f <= 10; ++f)
        {
            const juce::Image t = kleo::test::compiledImage(4000 + skin + f - 1);
            ASSERT_TRUE(t.isValid());
            int n = 0;
            for (int y = 0; y < rows; ++y)
            {
                const juce::Rectangle<int> row(0, kPageTop + y, 1016, 1);
                if (kleo::test::meanDifference(t, row.translated(0, -kleo::artwork::kTransitionTop), open, row) < 1.0)
                    ++n;
            }
            EXPECT_GE(n, previous) << "frame " << f;
            previous = n;
            uncovered.push_back(n);
        }
        EXPECT_LT(uncovered.front(), rows / 20);
        EXPECT_LT(uncovered[3], uncovered[6]);
        EXPECT_GT(uncovered.back(), rows * 3 / 4);
    }
}
}  // namespace
