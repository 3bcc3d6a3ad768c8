// The frame host (AFrame) in an off-screen frame shaped like the editor's: mouse conversion,
// drags, hover at idle, scrolling with the wheel and by dragging, the copy to the screen around an
// excluded rectangle, resizing, option menus and close.

#include "AFrame.h"
#include "CFrame.h"
#include "COffscreenContext.h"
#include "COptionMenu.h"
#include "VSTGUIJuce.h"
#include "WidgetTestSupport.h"

#include <gmock/gmock.h>

using namespace kleo::test;
using ::testing::ElementsAre;

namespace
{
constexpr CColor kRed{200, 30, 30, 255};
constexpr CColor kGreen{30, 200, 30, 255};

// The editor's geometry: a 1016 × 605 frame, the host below the 31-pixel strip, a root 1016 × 700
// (taller than the host's 574 rows, so it can scroll by up to 126).
class FrameHost : public JuceGuiTest
{
public:
    // Builds from the outside in: the frame, the host in it, then the root with its one widget.
    // The host gets its content before it joins the frame.
    FrameHost()
    {
        // The frame starts with one reference, which the destructor gives back.
        frame = new CFrame(CRect(0, 0, 1016, 605), nullptr, nullptr);
        host = new AFrame(CRect(0, 31, 1016, 605), nullptr, 0, nullptr, CPoint(0, 0), frame, &instrument, nullptr);
        root = new TestPanel();
        root->setBounds(0, 0, 1016, 700);
        a.setBounds(10, 10, 100, 100);
        root->addComponent(&a);
        host->setContentPanel(root);
        frame->addView(host);
    }
    // The widget is a member of this fixture, so it has to leave the root before the root is
    // deleted; its own destruction comes after this body.
    ~FrameHost() override
    {
        root->removeAllComponents();
        frame->forget();  // releases the host, which deletes the root
    }

    // A frame point from a root point (no scrolling).
    static CPoint at(int x, int y) { return CPoint(x, y + 31); }
    // These helpers call the host's handlers directly with frame coordinates, bypassing the
    // frame's own dispatch. They are public because table entries reach them through a FrameHost
    // reference, which a derived test could not do with protected members.
    void press(CPoint p, long buttons = kLButton) { host->onMouseDown(p, buttons); }
    void moveTo(CPoint p, long buttons = kLButton) { host->onMouseMoved(p, buttons); }
    void release(CPoint p) { host->onMouseUp(p, kLButton); }
    // The wheel turns over a spot of the root that no widget covers.
    void wheel(float distance) { host->onWheel(CPoint(500, 300), distance, 0); }

    // Declaration order matters: the instrument takes the plugin's address and the widget takes
    // the log's, so both targets must come first and go last.
    FakeVstInst plugin;
    TestInstrument instrument{&plugin};
    EventLog log;
    TestWidget a{"A", kRed, &log};
    // Not deleted directly: releasing the frame takes the host and the root along.
    CFrame* frame = nullptr;
    AFrame* host = nullptr;
    TestPanel* root = nullptr;
};

// One row of the scroll table: the starting state, an action and the offset it must leave.
struct ScrollCase
{
    const char* name;
    bool enabled;
    int rootHeight;
    // Takes the fixture as an argument, so an action can be stored in the table before it is run.
    std::function<void(FrameHost&)> act;
    int expected;
};
} // namespace

TEST_F(FrameHost, ScrollingStaysWithinTheRootAndOnlyWhenEnabled)
{
    // What each case does, on the fixture's host.
    const auto wheelBy = [](float d) { return [d](FrameHost& f) { f.wheel(d); }; };
    // At x 500 the pointer is far from the widget, which ends at x 109, so the press lands on the
    // bare root.
    const auto dragEmpty = [](int fromY, int toY, long buttons) {
        return [=](FrameHost& f) {
            f.press(CPoint(500, fromY), buttons);
            f.moveTo(CPoint(500, toY), buttons);
            f.release(CPoint(500, toY));
        };
    };
    // A notch is 30 pixels and a negative distance scrolls down, so -0.5 gives 15. The range is
    // the root's height less 574: -100 notches ask for 3000 and get 126, and a root of 574 gets 0.
    // Dragging up from 400 to 350 raises the offset by 50.
    const ScrollCase cases[] = {
        {"disabled: the wheel does nothing", false, 700, wheelBy(-3.0f), 0},
        {"disabled: dragging an empty area does nothing", false, 700, dragEmpty(400, 300, kLButton), 0},
        {"a notch towards the user scrolls 30 pixels down", true, 700, wheelBy(-1.0f), 30},
        {"part of a notch counts in whole pixels", true, 700, wheelBy(-0.5f), 15},
        {"never above the top", true, 700, wheelBy(5.0f), 0},
        {"never past the root's height less the host's", true, 700, wheelBy(-100.0f), 126},
        {"a root no taller than the host cannot scroll", true, 574, wheelBy(-3.0f), 0},
        {"dragging an empty area moves the tree with the pointer", true, 700, dragEmpty(400, 350, kLButton), 50},
        {"the right button drags as well", true, 700, dragEmpty(400, 380, kRButton), 20},
        {"the middle button does not", true, 700, dragEmpty(400, 350, kMButton), 0},
    };
    for (const ScrollCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        // The cases share one host, so height, switch and offset are set again before each action.
        root->setBounds(0, 0, 1016, k.rootHeight);
        host->enableScroll(k.enabled);
        host->setScrollOffset(0);
        k.act(*this);
        EXPECT_EQ(host->getScrollOffset(), k.expected);
    }
}

TEST_F(FrameHost, ADragThatBeganOnAWidgetNeverScrolls)
{
    host->enableScroll(true);
    // Declining is the telling case: even then the unused movement must not fall through to
    // scrolling, although two moves of 20 pixels up would come to 40 on an empty area.
    a.takesDrag = false;  // the widget took the press but declines the drags
    press(at(20, 20));
    moveTo(at(20, 0));
    moveTo(at(20, -20));
    release(at(20, -20));
    EXPECT_EQ(host->getScrollOffset(), 0);
    // The widget sees the pointer in its own coordinates and keeps receiving it outside its
    // bounds: root y -20 less its top of 10 is -30.
    EXPECT_THAT(log, ElementsAre("gain A", "press A 10,10", "drag A 10,-10", "drag A 10,-30", "release A 10,-30"));
}

TEST_F(FrameHost, PointsBecomeRootPointsLessTheHostsCornerPlusTheScroll)
{
    host->enableScroll(true);
    host->setScrollOffset(40);
    // Placed lower so that the scrolled point still hits it: frame y 51 less 31 plus 40 is root y
    // 60.
    a.setBounds(10, 50, 100, 100);
    press(CPoint(20, 31 + 20));  // root (20, 60): A's (10, 10)
    release(CPoint(20, 31 + 20));
    EXPECT_THAT(log, ElementsAre("gain A", "press A 10,10", "release A 10,10"));
}

TEST_F(FrameHost, DragsArriveOnlyWithTheButtonsOfThePress)
{
    press(at(20, 20));
    // The added shift makes the mask differ from the one of the press, so this move is dropped.
    moveTo(at(30, 30), kLButton | kShift);
    moveTo(at(40, 40), kLButton);
    moveTo(at(40, 40), kLButton);  // the same point again
    release(at(40, 40));
    // Only the move to (40, 40) arrives, and once: less the widget's corner at 10 it is (30, 30),
    // and the repeated point is filtered out.
    EXPECT_THAT(log, ElementsAre("gain A", "press A 10,10", "drag A 30,30", "release A 30,30"));
}

TEST_F(FrameHost, HoverReachesTheTreeAtIdleOnlyForANewPointAndNotWhileAButtonIsHeld)
{
    CPoint p = at(20, 20);
    // No button is held, so the host only remembers the point; the tree learns of it from idle.
    host->onMouseMoved(p, 0);
    EXPECT_TRUE(log.empty()) << "free moves wait for the idle";
    EXPECT_EQ(host->getLastMovePoint(), p);
    // idle is given the pointer's place in frame coordinates. The second call repeats the point
    // and must add no event.
    host->idle(static_cast<int>(p.x), static_cast<int>(p.y));
    host->idle(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_THAT(log, ElementsAre("move A 10,10")) << "a pointer that stays still moves nothing more";

    log.clear();
    press(at(30, 30));
    // Root (40, 40) is a new point and lies on the widget, so only the held button can be what
    // suppresses the move event.
    host->idle(40, 31 + 40);
    EXPECT_THAT(log, ElementsAre("gain A", "press A 20,20")) << "no hover while the button is held";
    release(at(30, 30));
}

TEST_F(FrameHost, AutoScrollMovesTenPixelsNearTheTopOrBottomWhileDragging)
{
    host->enableScroll(true);
    host->setAutoScroll(true);
    host->setScrollOffset(50);
    // With an offset of 50 this is root (20, 70), still on the widget. Automatic scrolling
    // therefore works in a drag that began on a widget, where plain drag scrolling does not.
    press(at(20, 20));
    // y 19 is above the host's first row and takes 10 off the offset. y 586, 19 above the lower
    // edge, adds 10, and y 300 is near neither edge and changes nothing.
    moveTo(CPoint(20, 19));
    EXPECT_EQ(host->getScrollOffset(), 40);
    moveTo(CPoint(20, 605 - 19));
    EXPECT_EQ(host->getScrollOffset(), 50);
    moveTo(CPoint(20, 300));
    EXPECT_EQ(host->getScrollOffset(), 50);
    release(CPoint(20, 300));
    // Set by the tree through any panel.
    root->setAutoScroll(false);
    // The panel passes the setting up to the host, so a widget in the tree needs no pointer to the
    // host.
    EXPECT_FALSE(host->getAutoScroll());
}

TEST_F(FrameHost, WithoutARootPressesAreTakenAndTheRestIsIgnored)
{
    // Has neither an instrument nor a content panel, and is never added to the frame, so the test
    // holds the only reference and releases it at the end.
    auto* bare = new AFrame(CRect(0, 31, 1016, 605), nullptr, 0, nullptr, CPoint(0, 0), frame, nullptr, nullptr);
    CPoint p(10, 40);
    // The result tells the GUI library that the press is taken and that no moves or release need
    // to follow.
    EXPECT_EQ(bare->onMouseDown(p, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FALSE(bare->onWheel(p, 1.0f, 0));
    VstKeyCode key{};
    EXPECT_FALSE(bare->keyDown(key));
    bare->enableScroll(true);
    bare->setScrollOffset(30);
    // With no root there is no height to scroll through, so the offset stays 0 although scrolling
    // is enabled.
    EXPECT_EQ(bare->getScrollOffset(), 0);
    bare->idle(1, 2);
    // Without a tree the call must return before it uses the context, which is null here.
    bare->draw(nullptr);
    bare->forget();
}

// Every pixel of the source image says where it came from: red = x, green = y.
TEST_F(FrameHost, TheCopyToTheScreenLeavesTheExcludedRectangleAlone)
{
    auto* image = new COffscreenContext(nullptr, 200, 200, kBlackCColor);
    {
        // Pixel access ends with this block, before the image is copied from. Coordinates stop at
        // 199, so each fits in an 8-bit colour channel.
        juce::Image::BitmapData pixels(vstgui_juce::imageOf(*image), juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                pixels.setPixelColour(x, y, juce::Colour(static_cast<juce::uint8>(x), static_cast<juce::uint8>(y), 0));
    }
    // White marks what was never written: source pixels have no blue, so a copied one cannot be
    // mistaken for it.
    auto* screen = new COffscreenContext(nullptr, 300, 300, kWhiteCColor);

    // Destination and excluded rectangle are in screen coordinates. The source point is the image
    // pixel that lands on the destination's top-left corner, so screen (15, 100) must show image
    // (10, 87).
    CRect destination(10, 20, 110, 120);
    CRect excluded(40, 50, 70, 80);
    CPoint source(5, 7);
    host->copyExclude(image, screen, destination, excluded, source);

    const juce::Image& out = vstgui_juce::imageOf(*screen);
    struct Probe
    {
        const char* where;
        int x, y;
        bool copied;
    };
    // One probe for each side of the hole, then the hole itself. Right and bottom edges are
    // exclusive, so (69, 79) is the last pixel left alone by a rectangle ending at (70, 80).
    const Probe probes[] = {
        {"left piece", 15, 100, true},   {"right piece", 100, 30, true},   {"above the hole", 50, 25, true},
        {"below the hole", 60, 110, true}, {"hole", 55, 65, false},        {"hole's last pixel", 69, 79, false},
        {"outside the destination", 5, 5, false}, {"right of the destination", 115, 50, false},
    };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(p.where);
        const juce::Colour c = out.getPixelAt(p.x, p.y);
        if (p.copied)
        {
            EXPECT_EQ(c.getRed(), p.x - 10 + 5);
            EXPECT_EQ(c.getGreen(), p.y - 20 + 7);
        }
        else
        {
            EXPECT_EQ(c, juce::Colours::white);
        }
    }
    // Without a hole in it, the destination is copied whole.
    CRect none(-1, -1, -1, -1);
    // The same call again with a rectangle outside the destination. The middle of the former hole
    // now gets its pixel too, with red 50, and out sees it because it still refers to the screen's
    // pixels.
    host->copyExclude(image, screen, destination, none, source);
    EXPECT_EQ(out.getPixelAt(55, 65).getRed(), 55 - 10 + 5);
    image->forget();
    screen->forget();
}

TEST_F(FrameHost, ResizingAsksTheHostAndKeepsTheScrollInRange)
{
    host->enableScroll(true);
    host->setScrollOffset(100);
    // The third argument is the scroll offset to set, and -1 keeps the current one, cut to the new
    // range. The width and height are the host's own, so the plugin is asked for 650 plus the
    // strip's 31, which is 681.
    EXPECT_TRUE(host->resize(800, 650, -1));
    EXPECT_EQ(host->getViewSize(), CRect(0, 31, 800, 681));
    EXPECT_EQ(host->getScrollOffset(), 50) << "at most the root's 700 less the new 650";
    EXPECT_THAT(plugin.calls, ElementsAre("size 800 681"));
    CRect frameSize;
    frame->getSize(frameSize);
    EXPECT_EQ(frameSize.width(), 800);
    EXPECT_EQ(frameSize.height(), 681);

    // An offset of 30 is within the new range of 0 to 50, so it is taken as given.
    EXPECT_TRUE(host->resize(800, 650, 30));
    EXPECT_EQ(host->getScrollOffset(), 30);
}

TEST_F(FrameHost, OneMenuAtATimeIsAddedToTheFrameAndItsPlaceFollowsTheScroll)
{
    // The responder stands in for the user and answers at once with an empty choice, so showing a
    // menu does not block the test.
    COptionMenu::setResponder([](COptionMenu&) { return COptionMenu::Choice{}; });
    // The test keeps its own reference to both menus throughout, which is why it can look at them
    // after they leave the frame and must release them itself.
    auto* first = new COptionMenu(CRect(10, 100, 110, 120), nullptr, 1);
    auto* second = new COptionMenu(CRect(10, 100, 110, 120), nullptr, 2);
    host->showMenu(first);
    EXPECT_TRUE(frame->isChild(first));
    EXPECT_EQ(frame->getFocusView(), first);

    host->enableScroll(true);
    host->setScrollOffset(40);
    host->showMenu(second);
    EXPECT_FALSE(frame->isChild(first)) << "the first is taken away, not released";
    EXPECT_TRUE(frame->isChild(second));
    // The menu's rectangle is given for an unscrolled tree: 100 and 120 less the offset of 40 are
    // 60 and 80.
    EXPECT_EQ(second->getViewSize(), CRect(10, 60, 110, 80)) << "moved by the origin less the scroll";
    EXPECT_EQ(host->getShownMenu(), second);
    // False although the second menu is still on the frame, so this query and getShownMenu are not
    // interchangeable.
    EXPECT_FALSE(host->menuIsShowing());

    host->hideMenu(false);
    EXPECT_FALSE(frame->isChild(second));
    EXPECT_EQ(host->getShownMenu(), nullptr);
    first->forget();
    second->forget();
    // The responder is shared by all option menus, so it is cleared here and cannot answer for a
    // later test.
    COptionMenu::setResponder(nullptr);
}

TEST_F(FrameHost, CloseHidesTheTreeDropsTheMenuAndFreesTheImage)
{
    COptionMenu::setResponder([](COptionMenu&) { return COptionMenu::Choice{}; });
    // Drawing the frame is what makes the host create its image, so this has to come before the
    // check.
    frame->updateBackingImage();
    ASSERT_NE(host->getOffscreen(), nullptr) << "the first draw made the image";
    auto* menu = new COptionMenu(CRect(10, 100, 110, 120), nullptr, 1);
    host->showMenu(menu);
    // One call has to undo three things: the image, the menu on the frame and the visibility of
    // the widgets in the tree.
    host->close();
    EXPECT_EQ(host->getOffscreen(), nullptr);
    EXPECT_FALSE(frame->isChild(menu));
    EXPECT_FALSE(a.isVisible());
    // Hiding goes to the root's children; the root itself keeps its flag.
    EXPECT_TRUE(root->isVisible());
    // close took the menu off the frame without releasing it, so the test's reference is still
    // there to give back.
    menu->forget();
    COptionMenu::setResponder(nullptr);
}
