// The text display and the looping animation: texts bounded and drawn over the right background,
// frames stepped five times a second by the test clock with the time of frames not yet shown
// carried over.

#include "AAnim.h"
#include "ADisplay.h"
#include "ADisplayStyle.h"
#include "COffscreenContext.h"
#include "ControlTestSupport.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using namespace kleo::test;
using ::testing::ElementsAreArray;

namespace
{
// A near-white text colour, so glyph pixels stand out when ink is counted against the darker
// backgrounds used below.
constexpr CColor kInk{250, 250, 250, 255};

// Puts the test clock at 20000 before a test body runs, so an animation's times can be written as
// offsets from that start.
class Displays : public ControlHarness
{
protected:
    Displays() { TestClock::set(20000); }
};
} // namespace

TEST_F(Displays, TextIsCutTo255Characters)
{
    ADisplayStyle style(nullptr, 120, 16, 12, kInk, 0, 0);
    // The long string is a temporary that is gone after this line, so the next check holds only if
    // the display keeps its own text: 300 characters go in and the first 255 stay.
    ADisplay display(&style, std::string(300, 'x').c_str());
    EXPECT_EQ(std::string(display.getText()), std::string(255, 'x'));
    // A null text reads back as an empty string, so callers of getText need no null check.
    display.setText(nullptr);
    EXPECT_STREQ(display.getText(), "");
    display.setText("Learning...");
    EXPECT_STREQ(display.getText(), "Learning...");
    EXPECT_EQ(display.getWidth(), 120);
    EXPECT_EQ(display.getHeight(), 16);
}

TEST_F(Displays, TextGoesOverThePanelsBackgroundOrOverNothing)
{
    ADisplayStyle left(nullptr, 200, 20, 12, kInk, 0, 1);
    ADisplayStyle centred(nullptr, 200, 20, 12, CColor{90, 90, 90, 255}, 1, 0);
    // The unique_ptr frees the display should the facade ever start to return one.
    auto display = std::unique_ptr<ADisplay>(root->CreateDisplay(0, "nothing", 0, 0));
    EXPECT_EQ(display, nullptr) << "no display style in the base facade";

    ADisplay a(&left, "Move a control", false);
    ADisplay b(&centred, "Centred", false);
    a.setLocation(50, 50);
    b.setLocation(50, 80);
    // The panel is given addresses of local displays, so both must be removed again before the
    // test returns.
    root->addComponent(&a);
    root->addComponent(&b);
    const juce::Image image = render("display-panel");
    const juce::Colour back(kBackground.red, kBackground.green, kBackground.blue);
    // The display covers x 50 to 249 and y 50 to 69, so this is its last pixel, well past the end
    // of the short text. rootPixel takes root coordinates, while the inkCount rectangles below add
    // the 31-pixel strip themselves.
    EXPECT_TRUE(is(rootPixel(image, 249, 69), kBackground)) << "the panel's background behind the text";
    EXPECT_GT(inkCount(image, {50, 50 + 31, 60, 20}, back), 20) << "left-aligned text starts at the left";
    // The middle of the 200-pixel display is x 150, so a short centred text stays clear of x 50 to
    // 89 and shows up in x 110 to 189.
    EXPECT_EQ(inkCount(image, {50, 80 + 31, 40, 20}, back), 0) << "centred text leaves the left end bare";
    EXPECT_GT(inkCount(image, {110, 80 + 31, 80, 20}, back, 40), 10);
    root->removeComponent(&a);
    root->removeComponent(&b);

    // Outside any panel only the text is drawn.
    COffscreenContext context(nullptr, 200, 20, CColor{0, 0, 255, 255});
    ADisplay alone(&left, "Alone", false);
    // Painted straight into a context filled with blue, with no parent to supply a background, so
    // blue must survive wherever no glyph lies.
    alone.paint(&context, 0, 0);
    const juce::Image& pixels = vstgui_juce::imageOf(context);
    EXPECT_TRUE(is(pixels.getPixelAt(190, 10), CColor{0, 0, 255, 255}));
    EXPECT_GT(inkCount(pixels, {0, 0, 60, 20}, juce::Colour(0, 0, 255)), 20);
}

TEST_F(Displays, AnimationRunsFiveCyclesASecondAndCarriesTime)
{
    struct Case
    {
        const char* name;
        int frames;
        // Times must ascend and pair one to one with the expected frames, because each idle
        // continues from the state the previous one left.
        std::vector<long> idleAt;  // milliseconds after the clock started
        std::vector<int> expected;
    };
    // A cycle lasts 200 ms whatever the frame count, so a frame lasts 200 / frames. At 10 frames,
    // an idle at 39 ms shows frame 1 and keeps 19 ms; 2 ms later the sum is 21, enough for frame
    // 2. At 4 frames, 1000 ms is 20 steps, which wraps to frame 0.
    const Case cases[] = {
        {"10 frames: one each 20 ms", 10, {19, 20, 60, 199, 200}, {0, 1, 3, 9, 0}},
        {"the part of a frame not shown carries over", 10, {39, 41}, {1, 2}},
        {"a late idle skips frames", 10, {150}, {7}},
        {"4 frames: one each 50 ms", 4, {49, 50, 130, 1000}, {0, 1, 2, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new animation for each case, so no leftover time or frame passes from one case to the
        // next.
        AAnim anim(&facade, nullptr, 10, 10, c.frames);
        TestClock::set(20000);
        anim.idle();  // the clock starts
        std::vector<int> seen;
        for (long t : c.idleAt)
        {
            TestClock::set(20000 + t);
            anim.idle();
            seen.push_back(anim.getCurrentFrame());
        }
        EXPECT_THAT(seen, ElementsAreArray(c.expected));
    }
}

TEST_F(Displays, StoppedOrDisabledAnimationsHoldTheirFrame)
{
    struct Clicks : AAnimListener
    {
        int n = 0;
        void animClicked() override { ++n; }
    } clicks;
    AAnim anim(&facade, nullptr, 10, 10, 10);
    anim.setListener(&clicks);
    anim.setBounds(10, 10, 10, 10);
    anim.idle();
    // 40 ms at 20 ms a frame is two steps.
    wait(40);
    anim.idle();
    EXPECT_EQ(anim.getCurrentFrame(), 2);

    // playStop toggles and returns the new state: false for stopped, true for running.
    EXPECT_FALSE(anim.playStop());
    TestClock::advance(500);
    anim.idle();
    EXPECT_EQ(anim.getCurrentFrame(), 2);
    EXPECT_TRUE(anim.playStop());
    anim.idle();  // the clock restarts: the stopped time is not played
    TestClock::advance(20);
    anim.idle();
    EXPECT_EQ(anim.getCurrentFrame(), 3);

    // The 100 ms that follow would be five frames, yet a disabled animation stays where it is.
    anim.setEnabled(false);
    TestClock::advance(100);
    anim.idle();
    EXPECT_EQ(anim.getCurrentFrame(), 3);
    // A disabled animation still takes the press, so it goes no further, but the listener is not
    // told.
    EXPECT_TRUE(anim.mousePressed(1, 1, kLButton)) << "the press is consumed";
    EXPECT_EQ(clicks.n, 0);
    anim.setEnabled(true);
    anim.mousePressed(1, 1, kLButton);
    EXPECT_EQ(clicks.n, 1);

    // Without frames, or after a very long time, nothing runs away.
    AAnim empty(&facade, nullptr, 10, 10, 0);
    // With zero frames there is no frame length to divide by, so idling must leave the frame at 0.
    empty.idle();
    TestClock::advance(1000);
    empty.idle();
    EXPECT_EQ(empty.getCurrentFrame(), 0);
    TestClock::advance(1000L * 1000 * 1000 * 1000);
    anim.idle();
    // Which frame comes up does not matter here, only that it is a valid index from 0 to 9.
    EXPECT_GE(anim.getCurrentFrame(), 0);
    EXPECT_LT(anim.getCurrentFrame(), 10);
}
