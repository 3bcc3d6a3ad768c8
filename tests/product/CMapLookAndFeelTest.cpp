/*
 * Checks the look-and-feel's geometry, colours and drawing without opening a window. Drawing tests
 * paint into an image in memory and probe chosen pixels, while other checks compare the values
 * that static helpers return. A recording subclass catches the tick box rectangle that
 * drawToggleButton passes on, which ties the helper's answer to what is really drawn. All tests
 * share a fixture that keeps JUCE's GUI side initialised.
 */
#include "CMapLookAndFeel.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace
{
struct TickCall
{
    // The -1 values match no expected box, so the comparison fails if drawTickBox was never
    // called.
    int x = -1, y = -1, w = -1, h = -1;
    bool ticked = false;
};

class RecordingLookAndFeel : public CMapLookAndFeel
{
public:
    using CMapLookAndFeel::drawTickBox;
    // Notes the rectangle and then calls the base, so the pixels are still painted and can be
    // probed. Declaring this overload hides any others in the base; the using line keeps them
    // callable.
    void drawTickBox(juce::Graphics& g, juce::Component& c, int x, int y, int w, int h, bool ticked, bool enabled,
                     bool over, bool down) override
    {
        last = { x, y, w, h, ticked };
        CMapLookAndFeel::drawTickBox(g, c, x, y, w, h, ticked, enabled, over, down);
    }
    TickCall last;
};

class CMapLookAndFeelTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(CMapLookAndFeelTest, ToggleButtonTickBoxAndTextFollowTheButtonHeight)
{
    struct Case
    {
        int height;
        juce::Rectangle<int> box;
        int textX;
    };
    // The box is centred in the height with any half pixel dropped: (20 - 8) / 2 = 6, (40 - 15) /
    // 2 = 12 and (27 - 15) / 2 = 6. The text starts 5 pixels after the box: 4 + 8 + 5 = 17 and 4 +
    // 15 + 5 = 24.
    const Case cases[] = { { 20, { 4, 6, 8, 8 }, 17 }, { 40, { 4, 12, 15, 15 }, 24 }, { 27, { 4, 6, 15, 15 }, 24 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(CMapLookAndFeel::getTickBoxArea(c.height), c.box);
        EXPECT_EQ(CMapLookAndFeel::getToggleTextArea(100, c.height).getX(), c.textX);

        RecordingLookAndFeel laf;
        juce::ToggleButton button("On");
        button.setSize(100, c.height);
        button.setToggleState(true, juce::dontSendNotification);
        button.setColour(juce::ToggleButton::textColourId, juce::Colours::white);
        // The image starts cleared to transparent, so an alpha of 0 below means that nothing was
        // painted there.
        juce::Image image(juce::Image::ARGB, 100, c.height, true);
        juce::Graphics g(image);
        laf.drawToggleButton(g, button, false, false);
        EXPECT_EQ(juce::Rectangle<int>(laf.last.x, laf.last.y, laf.last.w, laf.last.h), c.box);
        EXPECT_TRUE(laf.last.ticked);
        // Outline of the box, then the filled inside 3 pixels in, and a gap between them.
        EXPECT_EQ(image.getPixelAt(c.box.getX(), c.box.getY()).getAlpha(), 255);
        EXPECT_EQ(image.getPixelAt(c.box.getX() + 1, c.box.getY() + 1).getAlpha(), 0);
        EXPECT_EQ(image.getPixelAt(c.box.getX() + 3, c.box.getY() + 3).getAlpha(), 255);
    }
}

TEST_F(CMapLookAndFeelTest, SortArrowGeometry)
{
    const auto fwd = CMapLookAndFeel::getSortArrow(100, 20, juce::TableHeaderComponent::sortedForwards);
    ASSERT_TRUE(fwd.present);
    // The arrow is 6 high around the middle line of the 20 high header: 10 - 3 = 7 for the tip and
    // 10 + 3 = 13 for the base, which runs from x 83.5 to 93.5. Sorting backwards swaps the two
    // heights.
    EXPECT_FLOAT_EQ(fwd.tip.y, 7.0f);
    EXPECT_FLOAT_EQ(fwd.left.y, 13.0f);
    EXPECT_FLOAT_EQ(fwd.right.y, 13.0f);
    EXPECT_FLOAT_EQ(fwd.left.x, 96.0f - 12.5f);
    EXPECT_FLOAT_EQ(fwd.right.x - fwd.left.x, 10.0f);

    const auto back = CMapLookAndFeel::getSortArrow(100, 20, juce::TableHeaderComponent::sortedBackwards);
    ASSERT_TRUE(back.present);
    EXPECT_FLOAT_EQ(back.tip.y, 13.0f);
    EXPECT_FLOAT_EQ(back.left.y, 7.0f);

    // A column that is visible but not sorted gets no arrow.
    EXPECT_FALSE(CMapLookAndFeel::getSortArrow(100, 20, juce::TableHeaderComponent::visible).present);
}

TEST_F(CMapLookAndFeelTest, ColourSchemeAndScrollBarWidth)
{
    CMapLookAndFeel laf;
    const auto backBright = CMapLookAndFeel::kBackColor.brighter(0.4f);
    struct Case
    {
        int id;
        juce::Colour colour;
    };
    const Case cases[] = {
        { 0x1000100, juce::Colours::transparentBlack },
        { 0x1000101, backBright },
        { 0x1000103, CMapLookAndFeel::kForeColor.brighter(0.4f) },
        { 0x1000102, CMapLookAndFeel::kForeColor },
        { 0x1000202, backBright },
        { 0x1001b00, juce::Colour(119, 119, 121) },
        { 0x1000300, CMapLookAndFeel::kBackColor },
        { 0x1000900, backBright },
        { 0x1001820, CMapLookAndFeel::kForeColor },
        { 0x1001310, juce::Colour(128, 128, 128) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(laf.findColour(c.id), c.colour);
    }
    // The table above compares against these constants and would follow a change to them, so their
    // actual values are pinned here.
    EXPECT_EQ(CMapLookAndFeel::kBackColor, juce::Colour(41, 43, 42));
    EXPECT_EQ(CMapLookAndFeel::kForeColor, juce::Colour(220, 224, 223));
    EXPECT_EQ(laf.getDefaultScrollbarWidth(), 14);
}

TEST_F(CMapLookAndFeelTest, TableHeaderBackgroundDrawsColumnSeparators)
{
    CMapLookAndFeel laf;
    juce::TableHeaderComponent header;
    header.addColumn("A", 1, 30);
    header.addColumn("B", 2, 40);
    header.setSize(70, 20);
    juce::Image image(juce::Image::ARGB, 70, 20, true);
    juce::Graphics g(image);
    laf.drawTableHeaderBackground(g, header);
    // The columns cover x 0 to 29 and 30 to 69, so the first separator falls at 30 - 1 = 29 and x
    // 30 is plain again.
    const auto plain = image.getPixelAt(10, 5);
    EXPECT_EQ(plain, CMapLookAndFeel::kBackColor);
    EXPECT_NE(image.getPixelAt(29, 5), plain); // right edge of the first column, minus 1
    EXPECT_NE(image.getPixelAt(10, 19), plain); // bottom row
    EXPECT_EQ(image.getPixelAt(30, 5), plain);
}
} // namespace

// A message box draws its icon whole, inside its outline: no part of it is cut by the box's left
// or top edge (the base look draws it from a tenth of its size above and left of the corner),
// for each kind and for boxes of one to several lines, and the text beside it keeps clear of it.
TEST_F(CMapLookAndFeelTest, AlertBoxIconsLieWholeInsideTheBox)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> text;  // where a message box of that size puts its text
    };
    const Case boxes[] = {{360, 110, {12, 12, 336, 30}}, {420, 160, {12, 12, 396, 70}}, {300, 80, {12, 12, 276, 16}}};
    const juce::MessageBoxIconType kinds[] = {juce::MessageBoxIconType::WarningIcon,
                                              juce::MessageBoxIconType::InfoIcon,
                                              juce::MessageBoxIconType::QuestionIcon};
    for (const auto& box : boxes)
        for (auto kind : kinds)
        {
            SCOPED_TRACE(std::to_string(box.height) + " high, kind " + std::to_string(static_cast<int>(kind)));
            juce::Image image(juce::Image::RGB, box.width, box.height, true);
            {
                juce::Graphics g(image);
                g.fillAll(CMapLookAndFeel::kBackColor);
                CMapLookAndFeel::drawAlertIcon(g, kind, box.height, box.text);
            }
            // The icon is the only coloured thing on the grey box.
            auto tinted = [&](juce::Rectangle<int> area) {
                int n = 0;
                // Some areas run past the image: for the 360 wide box the last check below spans x
                // 92 to 452, and is cut at 360 so that only real pixels are read.
                area = area.getIntersection(image.getBounds());
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                    {
                        const auto p = image.getPixelAt(x, y);
                        const int hi = std::max({p.getRed(), p.getGreen(), p.getBlue()});
                        const int lo = std::min({p.getRed(), p.getGreen(), p.getBlue()});
                        // A grey has nearly equal channels: kBackColor (41, 43, 42) differs by 2
                        // and is not counted. The limit of 30 also leaves out faintly tinted
                        // pixels.
                        n += hi - lo > 30 ? 1 : 0;
                    }
                return n;
            };
            // Without this lower bound the zero checks below would also pass on a box with no
            // icon. With the text at x 12, they leave x 3 to 91 for the coloured pixels.
            EXPECT_GT(tinted({0, 0, box.text.getX() + 80, box.height}), 150) << "an icon left of the text";
            EXPECT_EQ(tinted({0, 0, 3, box.height}), 0) << "cut by the left edge";
            EXPECT_EQ(tinted({0, 0, box.width, 3}), 0) << "cut by the top edge";
            EXPECT_EQ(tinted({0, box.height - 3, box.width, 3}), 0) << "cut by the bottom edge";
            EXPECT_EQ(tinted({box.text.getX() + 80, 0, box.width, box.height}), 0) << "under the text";
        }
}
