// The scrollable pane alone: real and screen coordinates at several zooms and scrolls, the hit
// tests of its bars, the thumb that centres on a click and drags on, zoom zones (the corner
// included), auto-scroll of a content drag past an edge, the right-click rules, a thumb that fills
// its track, what it draws at two zoom and scroll states, and content far beyond its range.

#include "COffscreenContext.h"
#include "COptionMenu.h"
#include "ScrollablePane.h"
#include "VSTGUIDefs.h"
#include "VSTGUIJuce.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using namespace kleo::test;

namespace
{
// A pane that logs what reaches its content and draws a diagonal line across its real range.
class ProbePane : public ScrollablePane
{
public:
    ProbePane(int w, int h, float x0, float x1, float y0, float y1, int hBar, int vBar, bool withMenu = false)
        : ScrollablePane(nullptr, w, h, x0, x1, y0, y1, hBar, vBar, CColor{10, 10, 40, 255}, CColor{60, 60, 60, 255},
                         CColor{200, 200, 60, 255}, CColor{0, 0, 0, 255}, CColor{0, 200, 200, 255},
                         CColor{120, 0, 0, 255})
    {
        if (withMenu)
        {
            menu = new COptionMenu(CRect(0, 0, 0, 0), this, 0);
            menu->addEntry("one");
            menu->addEntry("two");
        }
    }
    ~ProbePane() override
    {
        if (menu != nullptr)
            menu->forget();
    }

    struct Call
    {
        std::string what;
        float x, y;
        int buttons;
    };
    std::vector<Call> calls;
    long menuChoice = -1;

protected:
    void _paint(float, float, float, float, int, int) override
    {
        SetForeColor(CColor{255, 255, 255, 255});
        DrawLine(rx0, ry0, rx1, ry1);
    }
    bool _mousePressed(float x, float y, int buttons) override
    {
        calls.push_back({"press", x, y, buttons});
        return true;
    }
    bool _mouseReleased(float x, float y) override
    {
        calls.push_back({"release", x, y, 0});
        return true;
    }
    bool _mouseMoved(float x, float y) override
    {
        calls.push_back({"move", x, y, 0});
        return false;
    }
    bool _mouseDragged(float x, float y) override
    {
        calls.push_back({"drag", x, y, 0});
        return true;
    }
    void _menuPressed(long index) override { menuChoice = index; }
};

// A pane whose content is one line from the middle of its real range to a given point.
class LinePane : public ScrollablePane
{
public:
    LinePane(float x, float y)
        : ScrollablePane(nullptr, 200, 100, 0.0f, 10.0f, 0.0f, 5.0f, 10, 10, CColor{10, 10, 40, 255},
                         CColor{60, 60, 60, 255}, CColor{200, 200, 60, 255}, CColor{0, 0, 0, 255},
                         CColor{0, 200, 200, 255}, CColor{120, 0, 0, 255}),
          x(x), y(y)
    {
        setHorizontalZoom(1.0f);
        setVerticalZoom(1.0f);
    }

protected:
    void _paint(float, float, float, float, int, int) override
    {
        SetForeColor(CColor{255, 128, 0, 255});
        DrawLine(5.0f, 2.5f, x, y);
    }
    bool _mousePressed(float, float, int) override { return false; }
    bool _mouseReleased(float, float) override { return false; }
    bool _mouseMoved(float, float) override { return false; }
    bool _mouseDragged(float, float) override { return false; }

private:
    float x, y;
};

class ScrollablePaneTest : public JuceGuiTest
{
};

// 200 x 100 with bars of 10: a view of 190 x 90 over x 0..10, y 0..5.
ProbePane makePane(bool withMenu = false)
{
    return ProbePane(200, 100, 0.0f, 10.0f, 0.0f, 5.0f, 10, 10, withMenu);
}
} // namespace

TEST_F(ScrollablePaneTest, ConvertsBetweenRealAndScreenAtEveryZoomAndScroll)
{
    struct Case
    {
        const char* name;
        float zoomX, scrollX, zoomY, scrollY;
        float sx, sy;  // widget pixels
        float rx, ry;  // the real point there
    };
    // vx = ((10 - 1) z + 1) / 10: zoom 0 shows one real unit of ten, zoom 1 all of them.
    const Case cases[] = {
        {"whole range, top left", 1, 0, 1, 0, 0, 0, 0, 5},
        {"whole range, bottom right", 1, 0, 1, 0, 190, 90, 10, 0},
        {"whole range, middle", 1, 0.5f, 1, 0.5f, 95, 45, 5, 2.5f},
        {"one unit, scrolled to the start", 0, 0, 1, 0, 190, 0, 1, 5},
        {"one unit, scrolled to the end", 0, 1, 1, 0, 0, 0, 9, 5},
        {"one of five units high, scrolled to the top", 1, 0, 0, 0, 0, 90, 0, 4},
        {"one of five units high, scrolled to the bottom", 1, 0, 0, 1, 0, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProbePane pane = makePane();
        pane.setHorizontalZoom(c.zoomX);
        pane.setHorizontalScroll(c.scrollX);
        pane.setVerticalZoom(c.zoomY);
        pane.setVerticalScroll(c.scrollY);
        const auto real = pane.screen_to_real(c.sx, c.sy);
        EXPECT_NEAR(real.first, c.rx, 1e-4);
        EXPECT_NEAR(real.second, c.ry, 1e-4);
    }

    // Real to screen uses W - 1: the range's corners land on the view's first and last pixels.
    ProbePane pane = makePane();
    pane.setHorizontalZoom(1.0f);
    pane.setVerticalZoom(1.0f);
    auto s = pane.real_to_screen(0.0f, 5.0f);
    EXPECT_FLOAT_EQ(s.first, 0.5f);
    EXPECT_FLOAT_EQ(s.second, 0.5f);
    s = pane.real_to_screen(10.0f, 0.0f);
    EXPECT_FLOAT_EQ(s.first, 189.5f);
    EXPECT_FLOAT_EQ(s.second, 89.5f);
}

TEST_F(ScrollablePaneTest, HitTestsOfTheViewTheBarsAndTheZoomZones)
{
    ProbePane pane = makePane();
    pane.setHorizontalZoom(0.0f);  // thumbs of int(0.1 x 152) = 15 and int(0.2 x 72) = 14
    pane.setVerticalZoom(0.0f);
    pane.setHorizontalScroll(0.0f);
    pane.setVerticalScroll(0.0f);
    ASSERT_EQ(pane.GetHorThumbWidth(), 15);
    ASSERT_EQ(pane.GetVertThumbWidth(), 14);
    struct Case
    {
        int x, y;
        bool view, hBar, vBar, hThumb, vThumb, hZoom, vZoom;
    };
    // Tracks: 0..151 along the bottom (Th = 152), 0..71 down the right (Tv = 72).
    const Case cases[] = {
        {0, 0, true, false, false, false, false, false, false},
        {189, 89, true, false, false, false, false, false, false},
        {0, 90, false, true, false, true, false, false, false},
        {14, 99, false, true, false, true, false, false, false},
        {15, 95, false, true, false, false, false, false, false},
        {151, 95, false, true, false, false, false, false, false},
        {152, 95, false, false, false, false, false, true, false},
        {195, 95, false, false, false, false, false, true, true},  // the corner is in both zones
        {190, 0, false, false, true, false, true, false, false},
        {190, 72, false, false, false, false, false, false, true},
        {200, 50, false, false, false, false, false, false, false},
        {-1, 50, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(pane.PointInScreen(c.x, c.y), c.view);
        EXPECT_EQ(pane.PointOnHorizontalScrollBar(c.x, c.y), c.hBar);
        EXPECT_EQ(pane.PointOnVerticalScrollBar(c.x, c.y), c.vBar);
        EXPECT_EQ(pane.PointOnHorizontalScrollThumb(c.x, c.y), c.hThumb);
        EXPECT_EQ(pane.PointOnVerticalScrollThumb(c.x, c.y), c.vThumb);
        EXPECT_EQ(pane.PointOnHorZoomZone(c.x, c.y), c.hZoom);
        EXPECT_EQ(pane.PointOnVertZoomZone(c.x, c.y), c.vZoom);
    }
    int x = 500, y = -3;
    pane.Constrain(x, y);
    EXPECT_EQ(x, 189);
    EXPECT_EQ(y, 0);
}

TEST_F(ScrollablePaneTest, AClickBesideTheThumbCentresItAndTheSamePressDragsIt)
{
    ProbePane pane = makePane();
    pane.setHorizontalZoom(0.0f);
    pane.setHorizontalScroll(0.0f);
    pane.mousePressed(100, 95, kLButton);
    // HorScroll(100 - 15 / 2 = 93): 93 / (152 - 15).
    EXPECT_NEAR(pane.getHorizontalScroll(), 93.0f / 137.0f, 1e-5);
    EXPECT_EQ(pane.GetHorThumbStart(), 93);
    pane.mouseDragged(110, 95);
    EXPECT_EQ(pane.GetHorThumbStart(), 103);
    pane.mouseDragged(1000, 95);
    EXPECT_FLOAT_EQ(pane.getHorizontalScroll(), 1.0f);
    pane.mouseReleased(1000, 95);
    EXPECT_TRUE(pane.calls.size() == 1 && pane.calls[0].what == "release") << "the content only hears the release";

    // With the whole range shown the thumb fills its track: no scrolling, no division by zero.
    ProbePane full = makePane();
    full.setHorizontalZoom(1.0f);
    full.setHorizontalScroll(0.25f);
    full.HorScroll(60);
    full.mousePressed(60, 95, kLButton);
    full.mouseDragged(90, 95);
    EXPECT_FLOAT_EQ(full.getHorizontalScroll(), 0.25f);
    full.setVerticalZoom(1.0f);
    full.setVerticalScroll(0.75f);
    full.VertScroll(10);
    EXPECT_FLOAT_EQ(full.getVerticalScroll(), 0.75f);
}

TEST_F(ScrollablePaneTest, ZoomZonesAndTheCorner)
{
    ProbePane pane = makePane();
    pane.mousePressed(171, 95, kLButton);  // halfway along the bottom zoom zone (152..190)
    EXPECT_FLOAT_EQ(pane.getHorizontalZoom(), 0.5f);
    pane.mouseDragged(100, 95);
    EXPECT_FLOAT_EQ(pane.getHorizontalZoom(), 0.0f);
    pane.mouseReleased(100, 95);

    ProbePane corner = makePane();
    corner.mousePressed(195, 95, kLButton);
    EXPECT_FLOAT_EQ(corner.getHorizontalZoom(), 1.0f) << "the corner counts as the horizontal zoom zone";
    EXPECT_FLOAT_EQ(corner.getVerticalZoom(), 0.0f);
    corner.mouseReleased(195, 95);

    ProbePane vertical = makePane();
    vertical.mousePressed(195, 81, kLButton);  // halfway down the right zoom zone (72..90)
    EXPECT_FLOAT_EQ(vertical.getVerticalZoom(), 0.5f);
    vertical.mouseReleased(195, 81);

    // A pane without a vertical zoom zone: the whole right bar is track.
    ProbePane none = makePane();
    none.setVerticalZoomZone(0.0f);
    none.setVerticalZoom(0.3f);
    none.mousePressed(195, 85, kLButton);
    EXPECT_FLOAT_EQ(none.getVerticalZoom(), 0.3f);
    EXPECT_FALSE(none.PointOnVertZoomZone(195, 85));
}

TEST_F(ScrollablePaneTest, AContentDragPastAnEdgeScrollsAtMostThreePixelsPerEvent)
{
    struct Case
    {
        int dragX;
        float step;  // pixels' worth of scroll
    };
    const Case cases[] = {{190 + 5, 1.5f}, {190 + 15, 2.5f}, {190 + 35, 3.0f}, {190 + 300, 3.0f}, {-5, -1.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dragX);
        ProbePane pane = makePane();
        pane.setHorizontalZoom(0.0f);
        pane.setHorizontalScroll(0.5f);
        pane.mousePressed(50, 40, kLButton);
        pane.mouseDragged(c.dragX, 40);
        EXPECT_NEAR(pane.getHorizontalScroll(), 0.5f + c.step / 190.0f, 1e-6);
        ASSERT_EQ(pane.calls.size(), 2u);
        EXPECT_EQ(pane.calls[1].what, "drag");
        // The content hears the position clamped into the view.
        const auto edge = pane.screen_to_real(c.dragX > 0 ? 189.0f : 0.0f, 40.0f);
        EXPECT_NEAR(pane.calls[1].x, edge.first, 1e-4);
    }
}

TEST_F(ScrollablePaneTest, OnlyTheRightButtonAloneOpensTheMenu)
{
    struct Case
    {
        long buttons;
        bool menu;
    };
    const Case cases[] = {{kRButton, true}, {kRButton | kShift, false}, {kRButton | kLButton, false},
                          {kRButton | kControl, false}, {kLButton, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.buttons);
        ProbePane pane = makePane(true);
        pane.mousePressed(40, 40, static_cast<int>(c.buttons));
        EXPECT_EQ(pane.isMenuShown(), c.menu);
        EXPECT_EQ(pane.calls.size(), c.menu ? 0u : 1u);
        pane.mouseReleased(40, 40);
        EXPECT_FALSE(pane.isMenuShown());
        EXPECT_EQ(pane.calls.size(), c.menu ? 0u : 2u) << "the release after the menu is swallowed";
        if (!c.menu)
        {
            EXPECT_EQ(pane.calls[0].buttons, c.buttons);
        }
    }
    // Without a menu a right click is a press like any other.
    ProbePane plain = makePane(false);
    plain.mousePressed(40, 40, kRButton);
    EXPECT_EQ(plain.calls.size(), 1u);

    // A choice in the menu reaches the content as its index.
    ProbePane chooser = makePane(true);
    chooser.getMenu()->setCurrent(1);
    chooser.valueChanged(chooser.getMenu());
    EXPECT_EQ(chooser.menuChoice, 1);
}

// Drawn at two states: the whole range (thumbs fill their tracks, the line spans the view) and a
// quarter zoom scrolled to the end (the thumbs stand at the ends of their tracks).
TEST_F(ScrollablePaneTest, DrawsItsViewBarsAndZoomHandles)
{
    struct State
    {
        const char* file;
        float zoom, scroll;
        int thumbStart, thumbWidth;
    };
    const State states[] = {{"scrollable-pane-whole.png", 1.0f, 0.0f, 0, 152},
                            {"scrollable-pane-zoomed.png", 0.25f, 1.0f, 152 - 49, 49}};
    for (const State& st : states)
    {
        SCOPED_TRACE(st.file);
        ProbePane pane = makePane();
        pane.setHorizontalZoom(st.zoom);
        pane.setHorizontalScroll(st.scroll);
        pane.setVerticalZoom(st.zoom);
        pane.setVerticalScroll(st.scroll);
        ASSERT_EQ(pane.GetHorThumbWidth(), st.thumbWidth);
        COffscreenContext context(nullptr, 220, 120, CColor{255, 0, 255, 255});
        pane.paint(&context, 10, 10);
        const juce::Image& image = vstgui_juce::imageOf(context);
        const std::filesystem::path dir = KLEO_PNG_DIR;
        std::filesystem::create_directories(dir);
        juce::File file(juce::String((dir / st.file).string()));
        file.deleteFile();
        {
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
        auto at = [&](int x, int y) { return image.getPixelAt(10 + x, 10 + y); };
        EXPECT_EQ(at(100, 40), juce::Colour(10, 10, 40)) << "the view's background";
        EXPECT_EQ(at(st.thumbStart + st.thumbWidth / 2, 95), juce::Colour(200, 200, 60)) << "the thumb";
        if (st.thumbStart > 2)
        {
            EXPECT_EQ(at(st.thumbStart / 2, 95), juce::Colour(60, 60, 60)) << "the track before the thumb";
        }
        EXPECT_EQ(at(195, 95), juce::Colour(120, 0, 0)) << "the corner";
        EXPECT_EQ(image.getPixelAt(5, 5), juce::Colour(255, 0, 255)) << "nothing outside the widget";
        // The line from (x0, y0) to (x1, y1) starts at the view's bottom left when all shows.
        if (st.zoom == 1.0f)
        {
            EXPECT_EQ(at(0, 89), juce::Colour(255, 255, 255));
        }
    }
}

// Content values far beyond the real range (a damaged curve's 1e38, an infinity) become pixels far
// beyond the view on their own side, and the line toward them is drawn inside the view only.
TEST_F(ScrollablePaneTest, AContentPointOfAnySizeLiesOnItsOwnSideOfTheView)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float x, y;
        bool up;  // the line leaves the middle upward (larger real y), else downward
    };
    const Case cases[] = {
        {"1e6", 5.5f, 1e6f, true},   {"-1e6", 5.5f, -1e6f, false}, {"1e38", 5.5f, 1e38f, true},
        {"-1e38", 5.5f, -1e38f, false}, {"infinity", 5.5f, kInf, true}, {"minus infinity", 5.5f, -kInf, false},
        {"far right and below", 1e38f, -1e38f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LinePane pane(c.x, c.y);
        COffscreenContext context(nullptr, 220, 120, CColor{255, 0, 255, 255});
        pane.paint(&context, 10, 10);
        const juce::Image& image = vstgui_juce::imageOf(context);
        int above = 0, below = 0, outside = 0;
        for (int py = 0; py < image.getHeight(); ++py)
            for (int px = 0; px < image.getWidth(); ++px)
            {
                if (image.getPixelAt(px, py) != juce::Colour(255, 128, 0))
                    continue;
                if (px < 10 || px >= 200 || py < 10 || py >= 100)
                    ++outside;
                else if (py < 10 + 45)
                    ++above;
                else if (py > 10 + 45)
                    ++below;
            }
        EXPECT_EQ(outside, 0) << "ink outside the view";
        EXPECT_GT(c.up ? above : below, 40);
        EXPECT_EQ(c.up ? below : above, 0);
    }
    // A point that is no number lies somewhere outside; the line toward it stays in the view.
    LinePane pane(5.5f, std::numeric_limits<float>::quiet_NaN());
    COffscreenContext context(nullptr, 220, 120, CColor{255, 0, 255, 255});
    pane.paint(&context, 10, 10);
    const std::filesystem::path dir = KLEO_PNG_DIR;
    std::filesystem::create_directories(dir);
    juce::File file(juce::String((dir / "scrollable-pane-nan-line.png").string()));
    file.deleteFile();
    {
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(vstgui_juce::imageOf(context), out);
    }
    EXPECT_EQ(vstgui_juce::imageOf(context).getPixelAt(5, 5), juce::Colour(255, 0, 255));
}
