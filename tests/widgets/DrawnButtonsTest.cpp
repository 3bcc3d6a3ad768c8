// The drawn learn and close buttons, driven through the frame host and rendered headless to PNG
// files under the build folder (png/windows-*.png): box, frame and text ink of each button status,
// the close box's cross and its invisible form, presses reaching the listener.

#include "ACloseButton.h"
#include "ALearnButton.h"
#include "ControlTestSupport.h"

#include <memory>
#include <string>
#include <vector>

using namespace kleo::test;

namespace
{
// Writes presses and releases into one list, so comparing that list checks their order as well as
// their content.
struct PressLog : AButtonListener
{
    std::vector<std::string> calls;
    void buttonPressed(AButton* b, int buttons) override
    {
        // The button mask is logged as a plain number: the left button alone gives 2 and shift
        // adds 16, hence the 18 expected further down.
        calls.push_back("press " + std::to_string(b->getUserId()) + " " + std::to_string(buttons));
    }
    void buttonReleased(AButton* b) override { calls.push_back("release " + std::to_string(b->getUserId())); }
};

// Owns the widgets of a test, while the root only refers to them, and takes them out of the root
// when the test ends.
class DrawnButtons : public ControlHarness
{
protected:
    // Members of this class are destroyed before the base harness, so the widgets must leave the
    // root here; otherwise the root would still refer to freed widgets while the harness shuts
    // down.
    ~DrawnButtons() override
    {
        root->hideWindow(nullptr);
        for (auto& w : widgets)
            root->removeComponent(w.get());
    }
    template <class W>
    W& add(std::unique_ptr<W> w, int x, int y)
    {
        // Taken before the pointer is moved into the list. The widget lives on the heap, so the
        // reference stays good when the vector grows, and the caller keeps the concrete type.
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

TEST_F(DrawnButtons, LearnButtonSaysWhatItsStatusIs)
{
    // Never added to a panel: the size comes from the constructor alone.
    ALearnButton probe;
    EXPECT_EQ(probe.getWidth(), 128);
    EXPECT_EQ(probe.getHeight(), 16);
    // One button per status: 0 "Learn", 1 "Learning...", 2 no text.
    ALearnButton* buttons[3];
    for (int s = 0; s < 3; ++s)
    {
        // Tops at 20, 50 and 80 with a height of 16 leave gaps, so the ink of one button cannot be
        // counted for another.
        buttons[s] = &add(std::make_unique<ALearnButton>(), 20, 20 + 30 * s);
        buttons[s]->setStatus(s);
    }
    const juce::Image image = render("windows-learn-buttons");
    // Counts inside the frame only: 2 pixels are left off each side, so 128 x 16 becomes 124 x 12.
    // inkCount works on the whole image, hence kStrip, which rootPixel below does not need.
    auto ink = [&](int s) { return inkCount(image, {22, 20 + 30 * s + 2 + kStrip, 124, 12}, juce::Colours::white); };
    for (int s = 0; s < 3; ++s)
    {
        EXPECT_TRUE(is(rootPixel(image, 20, 20 + 30 * s), kBlackCColor)) << "framed, status " << s;
        // 20 + 128 - 1 is 147 and 20 + 16 - 1 is 35, the last pixel still inside the box.
        EXPECT_TRUE(is(rootPixel(image, 147, 35 + 30 * s), kBlackCColor)) << "the frame's far corner, status " << s;
        EXPECT_TRUE(is(rootPixel(image, 23, 28 + 30 * s), kWhiteCColor)) << "white inside, status " << s;
    }
    EXPECT_GT(ink(0), 15) << "\"Learn\"";
    EXPECT_GT(ink(1), ink(0)) << "\"Learning...\" is the longer text";
    EXPECT_EQ(ink(2), 0) << "no text for other statuses";
    // Centred: the short text leaves both ends of the box bare.
    EXPECT_EQ(inkCount(image, {22, 22 + kStrip, 40, 12}, juce::Colours::white), 0);
    // The inner area ends at x 146, so this is its last 40 columns. With the first 40 bare too,
    // the text lies between x 62 and 105.
    EXPECT_EQ(inkCount(image, {106, 22 + kStrip, 40, 12}, juce::Colours::white), 0);
}

TEST_F(DrawnButtons, LearnButtonPressesGoToItsListenerAndItsStatusIsTheOwners)
{
    PressLog log;
    ALearnButton& learn = add(std::make_unique<ALearnButton>(), 20, 20);
    learn.setUserId(7);
    learn.setListener(&log);
    click(30, 25, kLButton | kShift);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"press 7 18", "release 7"}));
    // The press does not turn the text to "Learning..."; that takes a setStatus call from the
    // owner.
    EXPECT_EQ(learn.getStatus(), 0) << "a learn button keeps no state of its own";
}

TEST_F(DrawnButtons, CloseBoxDrawsACrossOrNothing)
{
    ACloseButton& box = add(std::make_unique<ACloseButton>(), 20, 20);
    // 40 pixels to the right of the first box, so the two 12-pixel squares never touch.
    ACloseButton& zone = add(std::make_unique<ACloseButton>(), 60, 20);
    EXPECT_EQ(box.getWidth(), 12);
    EXPECT_EQ(box.getHeight(), 12);
    EXPECT_TRUE(box.getDrawBox());
    zone.setDrawBox(false);
    PressLog log;
    zone.setUserId(-1);
    zone.setListener(&log);

    const juce::Image image = render("windows-close-boxes");
    struct Case
    {
        int x, y;
        CColor colour;
        const char* what;
    };
    // The box spans 20 to 31 both ways. A pixel is on the falling diagonal when its offsets from
    // the corner are equal, (5, 5), and on the rising one when they add up to 11, (7, 4). Offsets
    // (4, 2) and (8, 9) meet neither rule and stay white.
    const Case cases[] = {
        {20, 20, kBlackCColor, "top-left corner"},    {31, 31, kBlackCColor, "bottom-right corner"},
        {25, 25, kBlackCColor, "falling diagonal"},   {27, 24, kBlackCColor, "rising diagonal"},
        {24, 22, kWhiteCColor, "between the arms"},   {28, 29, kWhiteCColor, "between the arms, low"},
        {32, 32, kBackground, "nothing past the box"}, {60, 20, kBackground, "an invisible zone"},
        {65, 25, kBackground, "an invisible zone's middle"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(is(rootPixel(image, c.x, c.y), c.colour)) << c.what;

    // Inside the zone's x 60 to 71 and y 20 to 31, where the render showed only the panel's
    // background.
    click(66, 26);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"press -1 2", "release -1"})) << "the invisible zone still takes presses";
}
