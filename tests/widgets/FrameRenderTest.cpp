// The frame host drawn into an off-screen editor frame and rendered as the screen shows it,
// checked by pixels and kept as PNG files (KLEO_PNG_DIR) for a person to look at: the tree sits
// below the 31-pixel strip, a shown window lies on top and goes away cleanly, scrolling moves the
// tree under a fixed strip.

#include "AFrame.h"
#include "CFrame.h"
#include "VSTGUIJuce.h"
#include "WidgetTestSupport.h"

#include <filesystem>

using namespace kleo::test;

namespace
{
constexpr CColor kStrip{20, 60, 110, 255};
constexpr CColor kPanel{40, 40, 40, 255};
constexpr CColor kRed{200, 30, 30, 255};
constexpr CColor kGreen{30, 200, 30, 255};
constexpr CColor kYellow{250, 230, 0, 255};

class FrameRender : public JuceGuiTest
{
protected:
    FrameRender()
    {
        frame = new CFrame(CRect(0, 0, 1016, 605), nullptr, nullptr);
        frame->setBackgroundColor(kStrip);
        host = new AFrame(CRect(0, 31, 1016, 605), nullptr, 0, nullptr, CPoint(0, 0), frame, nullptr, nullptr);
        root = new TestPanel(kPanel);
        root->setBounds(0, 0, 1016, 700);
        top.setBounds(10, 10, 200, 100);
        bottom.setBounds(400, 650, 200, 40);  // below what the host shows unscrolled
        root->addComponent(&top);
        root->addComponent(&bottom);
        host->setContentPanel(root);
        frame->addView(host);
    }
    ~FrameRender() override
    {
        root->removeAllComponents();
        frame->forget();
    }

    // Idles as the editor does until the tree is drawn, then renders the frame and keeps the PNG.
    juce::Image show(const char* name)
    {
        for (int i = 0; i < 10; ++i)
        {
            host->idle(0, 0);
            frame->updateBackingImage();
        }
        juce::Image image = vstgui_juce::renderFrame(*frame);
        const std::filesystem::path dir = KLEO_PNG_DIR;
        std::filesystem::create_directories(dir);
        juce::File file(juce::String((dir / (std::string(name) + ".png")).string()));
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
        return image;
    }
    static bool is(const juce::Image& image, int x, int y, CColor c)
    {
        const juce::Colour p = image.getPixelAt(x, y);
        return p.getRed() == c.red && p.getGreen() == c.green && p.getBlue() == c.blue;
    }

    CFrame* frame = nullptr;
    AFrame* host = nullptr;
    TestPanel* root = nullptr;
    TestWidget top{"top", kRed};
    TestWidget bottom{"bottom", kGreen};
};
} // namespace

TEST_F(FrameRender, TheTreeLiesBelowThe31PixelStrip)
{
    const juce::Image image = show("frame-tree");
    ASSERT_EQ(image.getWidth(), 1016);
    ASSERT_EQ(image.getHeight(), 605);
    EXPECT_TRUE(is(image, 500, 0, kStrip));
    EXPECT_TRUE(is(image, 500, 30, kStrip)) << "the strip's last row";
    EXPECT_TRUE(is(image, 500, 31, kPanel)) << "the root's first row";
    EXPECT_TRUE(is(image, 10, 31 + 10, kRed)) << "the widget at its place in the root";
    EXPECT_TRUE(is(image, 209, 31 + 109, kRed));
    EXPECT_TRUE(is(image, 210, 31 + 109, kPanel));
    EXPECT_TRUE(is(image, 1015, 604, kPanel)) << "the host reaches the frame's corner";
}

TEST_F(FrameRender, AWindowIsDrawnOnTopAndLeavesNothingBehind)
{
    show("frame-before-window");
    TestWindow window(true, kYellow);
    window.setBounds(150, 50, 120, 80);  // over the red widget's right end
    ASSERT_TRUE(root->showWindow(&window));
    juce::Image image = show("frame-window");
    EXPECT_TRUE(is(image, 160, 31 + 60, kYellow)) << "over the widget";
    EXPECT_TRUE(is(image, 260, 31 + 120, kYellow)) << "over the panel";
    EXPECT_TRUE(is(image, 140, 31 + 60, kRed)) << "the widget beside it";

    root->hideWindow(&window);
    image = show("frame-window-hidden");
    EXPECT_TRUE(is(image, 160, 31 + 60, kRed));
    EXPECT_TRUE(is(image, 260, 31 + 120, kPanel));
}

// A popup that takes another's place within one idle (the pointer moved from one control to the
// next): the place the old one leaves is repainted first, and the new one is drawn whole over it,
// not cut to the old one's rectangle, in that one idle and for good (a popup, once drawn, is up
// to date and is not drawn again until it changes).
TEST_F(FrameRender, AWindowThatReplacesAnotherInOneIdleIsDrawnWhole)
{
    struct Popup : TestWindow
    {
        using TestWindow::TestWindow;
        void paint(CDrawContext* context, int x, int y) override
        {
            TestWindow::paint(context, x, y);
            upToDate = true;
        }
    };
    Popup small(true, kYellow);
    small.setBounds(300, 200, 60, 20);
    ASSERT_TRUE(root->showWindow(&small));
    show("frame-window-small");
    Popup large(true, kGreen);
    large.setBounds(290, 190, 200, 90);
    ASSERT_TRUE(root->showWindow(&large));
    ASSERT_EQ(root->getWindow(), &large);
    auto check = [&](const juce::Image& image) {
        EXPECT_TRUE(is(image, 320, 31 + 210, kGreen)) << "where the old one was";
        EXPECT_TRUE(is(image, 295, 31 + 195, kGreen)) << "the new one's corner";
        EXPECT_TRUE(is(image, 480, 31 + 270, kGreen)) << "the new one's far corner";
        EXPECT_TRUE(is(image, 286, 31 + 195, kPanel)) << "the panel beside it";
    };
    host->idle(0, 0);
    frame->updateBackingImage();
    {
        SCOPED_TRACE("the idle of the change");
        check(vstgui_juce::renderFrame(*frame));
    }
    SCOPED_TRACE("idles later");
    check(show("frame-window-replaced"));
}

TEST_F(FrameRender, ScrollingMovesTheTreeUnderTheStrip)
{
    juce::Image image = show("frame-unscrolled");
    EXPECT_TRUE(is(image, 500, 604, kPanel)) << "the lower widget is out of sight";
    host->enableScroll(true);
    host->onWheel(CPoint(500, 300), -10.0f, 0);  // as far as it goes: 700 - 574
    ASSERT_EQ(host->getScrollOffset(), 126);
    image = show("frame-scrolled");
    EXPECT_TRUE(is(image, 500, 31 + 650 - 126, kGreen));
    EXPECT_TRUE(is(image, 20, 31, kPanel)) << "the red widget went up out of sight";
    EXPECT_TRUE(is(image, 20, 30, kStrip)) << "the strip stays";
}
