// The key-range window and the titled popup window, driven through the frame host and rendered
// headless to PNG files under the build folder (png/windows-*.png): layout, title, labels and
// range drawn, clicks passed on unchanged, the close box hiding the shown window (and no other),
// and a window deleted while shown leaving the panel safe.

#include "ACloseButton.h"
#include "AKeyboardWindow.h"
#include "APopupWindow.h"
#include "ControlTestSupport.h"

#include <memory>
#include <string>
#include <vector>

using namespace kleo::test;

namespace
{
const juce::Colour kGrey(192, 192, 192);

struct RangeLog : AKeyboardWindowListener
{
    std::vector<std::string> calls;
    void noteMinClicked(int o, int w, int b) override { log("min", o, w, b); }
    void noteMaxClicked(int o, int w, int b) override { log("max", o, w, b); }
    void log(const char* what, int o, int w, int b)
    {
        calls.push_back(std::string(what) + " " + std::to_string(o) + " " + std::to_string(w) + " " + std::to_string(b));
    }
};

class Windows : public ControlHarness
{
protected:
    ~Windows() override
    {
        root->hideWindow(nullptr);
        for (auto& w : widgets)
            root->removeComponent(w.get());
    }
    template <class W>
    W& add(std::unique_ptr<W> w, int x, int y)
    {
        W& ref = *w;
        ref.setLocation(x, y);
        root->addComponent(&ref);
        widgets.push_back(std::move(w));
        return ref;
    }
    const juce::Colour back{kBackground.red, kBackground.green, kBackground.blue};
    std::vector<std::unique_ptr<AComponent>> widgets;
};
} // namespace

TEST_F(Windows, KeyboardWindowLaysOutItsKeyboardAndCloseBox)
{
    AKeyboardWindow window(nullptr);
    EXPECT_EQ(window.getWidth(), 521);
    EXPECT_EQ(window.getHeight(), 58);
    const AKleoKeyboard* keyboard = window.getRangeKeyboard();
    EXPECT_EQ(keyboard->getX(), 4);
    EXPECT_EQ(keyboard->getY(), 16);
    const ACloseButton* close = window.getCloseButton();
    EXPECT_EQ(close->getX(), 505);
    EXPECT_EQ(close->getY(), 2);
    EXPECT_EQ(close->getWidth(), 12);
    EXPECT_EQ(close->getListener(), &window);
    window.setMinRange(0, 0, 1);
    window.setMaxRange(7, 6, 0);
    EXPECT_EQ(keyboard->getLowerMarker(), 6);
    EXPECT_EQ(keyboard->getUpperMarker(), 504);
}

TEST_F(Windows, KeyboardWindowPassesClicksOnAndClosesItself)
{
    RangeLog ranges;
    AKeyboardWindow window(&ranges);
    window.setLocation(100, 100);
    ASSERT_TRUE(root->showWindow(&window));
    // Keyboard points (x, y) are at window (4 + x, 16 + y), root (104 + x, 116 + y).
    struct Case
    {
        int x, y;
        long buttons;
        const char* expected;
    };
    const Case cases[] = {
        {14, 25, kLButton, "min 0 1 0"},
        {9, 5, kLButton | kShift, "max 0 0 1"},
        {27, 5, kRButton, "max 0 3 0"},
        {9 * 9 + 4, 5, kLButton, "min 1 1 1"},  // a boundary pixel: D#, the black key left of E
        {504, 25, kLButton, "min 8 0 0"},
    };
    for (const Case& c : cases)
    {
        ranges.calls.clear();
        click(104 + c.x, 116 + c.y, c.buttons);
        EXPECT_EQ(ranges.calls, (std::vector<std::string>{c.expected})) << c.x << ", " << c.y;
    }
    ranges.calls.clear();
    click(110, 105);  // the title: no key
    EXPECT_TRUE(ranges.calls.empty());

    window.setListener(nullptr);
    click(104 + 14, 116 + 25);
    EXPECT_EQ(root->getWindow(), &window) << "a click with no listener changes nothing";

    click(100 + 505 + 6, 100 + 2 + 6);
    EXPECT_EQ(root->getWindow(), nullptr) << "the close box hides the window";
    click(100 + 505 + 6, 100 + 2 + 6);  // now on the panel below: nothing to reach
}

TEST_F(Windows, KeyboardWindowDrawsItsTitleLabelsAndRange)
{
    AKeyboardWindow window(nullptr);
    window.setMinRange(2, 0, 0);
    window.setMaxRange(5, 6, 0);
    window.setLocation(100, 100);
    ASSERT_TRUE(root->showWindow(&window));
    const juce::Image image = render("windows-keyboard");
    EXPECT_TRUE(is(rootPixel(image, 100, 100), kBlackCColor)) << "framed";
    EXPECT_TRUE(is(rootPixel(image, 300, 105), CColor{192, 192, 192, 255})) << "a grey box, right of the title";
    EXPECT_GT(inkCount(image, {104, 100 + kStrip, 128, 16}, kGrey), 40) << "the title";
    // The whole title: its first letter right at the box's left edge, its end past the box.
    int first = -1, last = -1;
    for (int x = 101; x < 600; ++x)
        if (inkCount(image, {x, 101 + kStrip, 1, 15}, kGrey) > 0)
        {
            first = first < 0 ? x : first;
            last = x;
        }
    EXPECT_GE(first, 104);
    EXPECT_LE(first, 106) << "not cut at the left";
    EXPECT_GT(last, 104 + 128) << "runs on past the box rather than being cut";
    EXPECT_LT(last, 605) << "and stops before the close box";
    // "C0" … "C7" under the keyboard, one every 63 pixels.
    for (int i = 0; i < 8; ++i)
        EXPECT_GT(inkCount(image, {104 + 63 * i, 146 + kStrip, 20, 11}, kGrey), 5) << "C" << i;
    EXPECT_EQ(inkCount(image, {104 + 30, 146 + kStrip, 25, 11}, kGrey), 0) << "nothing between the labels";
    // The keyboard: shaded below C2 and above B5, white inside the range; the close box's cross.
    EXPECT_TRUE(is(rootPixel(image, 104 + 100, 116 + 25), CColor{127, 127, 127, 255}));
    EXPECT_TRUE(is(rootPixel(image, 104 + 130, 116 + 25), kWhiteCColor));
    EXPECT_TRUE(is(rootPixel(image, 104 + 380, 116 + 25), CColor{127, 127, 127, 255}));
    EXPECT_TRUE(is(rootPixel(image, 605 + 5, 102 + 5), kBlackCColor)) << "the close box's cross";
}

TEST_F(Windows, WindowsDeletedWhileShownLeaveThePanel)
{
    auto keys = std::make_unique<AKeyboardWindow>(nullptr);
    ASSERT_TRUE(root->showWindow(keys.get()));
    keys.reset();
    EXPECT_EQ(root->getWindow(), nullptr);
    auto popup = std::make_unique<APopupWindow>(nullptr, "Gone");
    popup->setBounds(10, 10, 100, 60);
    ASSERT_TRUE(root->showWindow(popup.get()));
    popup.reset();
    EXPECT_EQ(root->getWindow(), nullptr);
    render("windows-deleted");  // paints and idles with no window
    click(20, 20);
}

TEST_F(Windows, PopupWindowFitsItsContentUnderTheTitle)
{
    auto* content = new BackgroundPanel(CColor{30, 120, 200, 255});
    APopupWindow window(content, "Chorus setup");
    EXPECT_EQ(content->getX(), 4);
    EXPECT_EQ(content->getY(), 16);
    EXPECT_EQ(window.getContent(), content);
    EXPECT_TRUE(window.canAutoHide());

    window.setBounds(200, 100, 180, 90);
    EXPECT_EQ(window.getBounds(), CRect(200, 100, 380, 190));
    EXPECT_EQ(content->getBounds(), CRect(2, 18, 178, 88)) << "inside the window's frame";
    EXPECT_EQ(window.getCloseButton()->getBounds(), CRect(164, 4, 176, 16));

    ASSERT_TRUE(root->showWindow(&window));
    const juce::Image image = render("windows-popup");
    EXPECT_TRUE(is(rootPixel(image, 200, 100), kBlackCColor)) << "framed";
    EXPECT_TRUE(is(rootPixel(image, 379, 189), kBlackCColor)) << "framed to the far corner";
    EXPECT_TRUE(is(rootPixel(image, 345, 110), CColor{192, 192, 192, 255})) << "grey title bar";
    EXPECT_GT(inkCount(image, {204, 100 + kStrip, 128, 20}, kGrey), 40) << "the title";
    EXPECT_TRUE(is(rootPixel(image, 290, 160), CColor{30, 120, 200, 255})) << "the content";
    EXPECT_TRUE(is(rootPixel(image, 202, 118), CColor{30, 120, 200, 255})) << "the content's corner";
    EXPECT_TRUE(is(rootPixel(image, 378, 150), kWhiteCColor)) << "the window's white right of the content";
    EXPECT_TRUE(is(rootPixel(image, 364 + 6, 104 + 6), kBlackCColor)) << "the close box's cross";
    EXPECT_TRUE(is(rootPixel(image, 385, 195), kBackground)) << "nothing past the window";

    click(370, 110);
    EXPECT_EQ(root->getWindow(), nullptr) << "the close box hides the window";
}

TEST_F(Windows, APopupWindowGivesWayToAnotherWindow)
{
    APopupWindow first(nullptr, "First");
    first.setBounds(10, 10, 100, 60);
    APopupWindow second(nullptr, "Second");
    second.setBounds(200, 10, 100, 60);
    ASSERT_TRUE(root->showWindow(&first));
    ASSERT_TRUE(root->showWindow(&second));
    EXPECT_EQ(root->getWindow(), &second);
    // The first window's close box, no longer shown, closes nothing else.
    first.buttonPressed(first.getCloseButton(), kLButton);
    EXPECT_EQ(root->getWindow(), &second);
}
