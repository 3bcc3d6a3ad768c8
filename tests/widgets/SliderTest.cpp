// The slider driven through the frame host as a user drives it (presses, drags and releases in
// frame points with the platform's button bits; hover through idle; delays on a test clock),
// against a plug-in that records what reaches it and fans every value back out.

#include "AControlPopup.h"
#include "ASlider.h"
#include "ASliderStyle.h"
#include "ControlTestSupport.h"

#include <gmock/gmock.h>

#include <limits>
#include <memory>

using namespace kleo::test;
using ::testing::ElementsAre;

namespace
{
// The expected log strings spell this id out ("begin 7", "set 7 0.8"), so a new value here means
// editing those strings as well.
constexpr int kId = 7;
constexpr int kX = 100;
constexpr int kY = 100;
constexpr int kWidth = 20;
constexpr int kHeight = 50;
// The height of 50 less the cursor's 13 pixels. The expected cursor positions below are worked out
// from it with fractions dropped: value 0.5 gives 37 × 0.5 = 18.5, so position 18.
constexpr int kTravel = 37;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each test builds its slider with make(), drives it through the inherited frame host and then
// looks at the plug-in's values and call log. Root is handed only a raw pointer while the fixture
// owns the slider, so a slider has to leave root before it is deleted. Tests that build a slider
// on the stack must remove it themselves.
class Slider : public ControlHarness
{
protected:
    Slider() { TestClock::set(70000); }
    ~Slider() override { drop(); }

    // Does nothing when there is no slider, so the first make() and a destructor running after an
    // explicit drop() can both call it.
    void drop()
    {
        if (slider)
            root->removeComponent(slider.get());
        slider.reset();
    }
    // A slider with no bitmaps (the geometry is what these tests look at): 20 × 50, a cursor
    // 20 × 13 travelling 37 pixels.
    ASlider& make(int steps, float value, bool assignable = true, bool horizontal = false, bool clickSteps = false,
                  int height = kHeight)
    {
        // The old slider goes first because it was built on a raw pointer to the style replaced on
        // the next line.
        drop();
        style = std::make_unique<ASliderStyle>(nullptr, nullptr, kWidth, height, 0, 0, kWidth, 13, kTravel, steps);
        style->horizontal = horizontal;
        style->clickSteps = clickSteps;
        // The value has to be in the plug-in before the slider is built, since nothing here sends
        // it to the slider afterwards.
        plugin.values[kId] = value;
        slider = std::make_unique<ASlider>(style.get(), &facade, kId, assignable);
        slider->setLocation(kX, kY);
        root->addComponent(slider.get());
        // Discards whatever the setup recorded, so that a test can compare the whole log with what
        // its own input caused.
        plugin.calls.clear();
        return *slider;
    }
    // Points are relative to the slider's corner and become frame points by adding kX and kY, so
    // this fits only a slider still standing where make() put it. The movement arrives as one
    // drag, and the release falls on the same end point.
    void gesture(int x0, int y0, int x1, int y1, long buttons = kLButton)
    {
        press(kX + x0, kY + y0, buttons);
        drag(kX + x1, kY + y1);
        release(kX + x1, kY + y1);
    }
    // Reads what the plug-in holds, not what the slider shows, so a value that never left the
    // slider would be noticed.
    float value() { return plugin.values[kId]; }

    // Declared before the slider so that it is destroyed after it: members go in reverse order.
    std::unique_ptr<ASliderStyle> style;
    std::unique_ptr<ASlider> slider;
};
} // namespace

TEST_F(Slider, ValuesMapToCursorPositions)
{
    struct Case
    {
        int steps;
        float value;
        // Counted in pixels from the top end of the travel, so a higher value has a smaller
        // position.
        int position;
    };
    // With five steps, 0.4 falls in range 2 of 0 to 4, and 37 × (1 − 2/4) = 18.5 gives 18. Values
    // outside 0 to 1 land on the nearer end, and NaN lands where 0 does.
    const Case cases[] = {
        // Five positions over 37 pixels: ranges of 0.2, the last one including 1.
        {5, 0.0f, 37}, {5, 0.19f, 37}, {5, 0.2f, 27}, {5, 0.4f, 18}, {5, 0.6f, 9}, {5, 0.8f, 0}, {5, 1.0f, 0},
        {5, -3.0f, 37}, {5, 1e30f, 0}, {5, kNaN, 37},
        // Continuous, and one step drawn as continuous (no division by steps − 1).
        {0, 0.0f, 37}, {0, 0.5f, 18}, {0, 1.0f, 0}, {-2, 0.25f, 27}, {1, 0.5f, 18}, {1, 1.0f, 0},
        {2, 0.49f, 37}, {2, 0.5f, 0},
    };
    for (const Case& c : cases)
    {
        // The slider stays at 0 throughout; the value under test goes in as an argument, so only
        // the step count matters here.
        make(c.steps, 0.0f);
        EXPECT_EQ(slider->value2CursorPos(c.value), c.position) << c.value << " on " << c.steps << " steps";
    }
}

TEST_F(Slider, DragsOverTheirSensitivityInOneGesture)
{
    struct Case
    {
        const char* name;
        int steps;
        bool horizontal;
        long buttons;
        float start;
        // Frame points grow downwards, so on a vertical slider a negative dy raises the value.
        int dx, dy;  // pointer movement
        float expected;
    };
    // The expected value is the start plus the movement over the sensitivity, held within 0 to 1.
    // 32 pixels down over 128 take 0.25 from 0.5, 500 up over 2000 add 0.25, and 25 up over the
    // stepped slider's height of 50 add 0.5. The horizontal case adds 64/128 to 0.25 and takes
    // nothing from its dy of −40.
    const Case cases[] = {
        {"128 pixels up: the whole range", 0, false, kLButton, 0.0f, 0, -128, 1.0f},
        {"32 down", 0, false, kLButton, 0.5f, 0, 32, 0.25f},
        {"Shift: 2000 pixels", 0, false, kLButton | kShift, 0.0f, 0, -500, 0.25f},
        {"right button: 2000 pixels", 0, false, kRButton, 0.0f, 0, -2000, 1.0f},
        {"past the ends stops at 0", 0, false, kLButton, 0.5f, 0, 300, 0.0f},
        {"stepped: its height for the whole range", 5, false, kLButton, 0.0f, 0, -25, 0.5f},
        {"stepped ignores Shift", 5, false, kLButton | kShift, 0.0f, 0, -25, 0.5f},
        {"horizontal: right raises", 0, true, kLButton, 0.25f, 64, -40, 0.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        make(c.steps, c.start, true, c.horizontal);
        // The end point may lie far outside the slider, up to 2000 pixels above it; the movement
        // still counts because the press began on the slider.
        gesture(10, 10, 10 + c.dx, 10 + c.dy, c.buttons);
        EXPECT_NEAR(value(), c.expected, 1e-6);
        const auto log = plugin.log();
        // An assertion rather than an expectation, because front() and back() on an empty log are
        // undefined. Three entries are the least a changing drag leaves: begin, a set and end.
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log.front(), "begin 7");
        EXPECT_EQ(log.back(), "end 7");
        // The first entry is already known to be a begin; the count shows that the drag did not
        // open a second gesture.
        EXPECT_EQ(std::count(log.begin(), log.end(), "begin 7"), 1);
        EXPECT_EQ(slider->getCursorPosition(), slider->value2CursorPos(c.expected));
    }
}

TEST_F(Slider, ClicksStepAndWrap)
{
    struct Case
    {
        const char* name;
        int steps;
        float start;
        // The click is compared with the cursor's top edge, not with its whole body. At 0 that
        // edge is at 37, so a click at 45 steps down although the cursor is 13 pixels tall; a
        // click exactly on the edge, as at 0 with the value 1, steps up.
        int clickY;
        // Compared in full, so one extra or missing set fails the case. A step is 1/steps: 0.2 on
        // five steps takes 1 to 0.8 and 0.5 to 0.7.
        std::vector<std::string> log;
    };
    // A five-step slider at 1 has its cursor at the top (position 0); at 0.5 at position 18.
    const Case cases[] = {
        {"on the cursor at 1: up, wrapping to 0", 5, 1.0f, 0, {"begin 7", "set 7 0", "end 7"}},
        {"below the cursor: one step down", 5, 1.0f, 30, {"begin 7", "set 7 0.8", "end 7"}},
        {"above the cursor: up", 5, 0.5f, 10, {"begin 7", "set 7 0.7", "end 7"}},
        {"at 0 below the cursor: down, wrapping to 1", 5, 0.0f, 45, {"begin 7", "set 7 1", "end 7"}},
        {"two steps always go up", 2, 1.0f, 45, {"begin 7", "set 7 0", "end 7"}},
        {"continuous: no step to take", 0, 0.5f, 10, {"begin 7", "end 7"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        make(c.steps, c.start, true, false, true);
        click(kX + 10, kY + c.clickY);
        EXPECT_EQ(plugin.log(), c.log);
    }
    // A drag is not a click: one pixel down over a height of 50.
    make(5, 0.5f, true, false, true);
    // 1/50 taken from 0.5 leaves 0.48, so a drag is not rounded to a step. Had it counted as a
    // click at 10, above the cursor's edge at 18, the value would be 0.7.
    gesture(10, 10, 10, 11);
    EXPECT_NEAR(value(), 0.48f, 1e-6);
    // Without click steps a click changes nothing.
    make(5, 0.5f, true, false, false);
    // The press and release still bracket a gesture; only the set between them is absent.
    click(kX + 10, kY + 10);
    EXPECT_THAT(plugin.log(), ElementsAre("begin 7", "end 7"));
}

TEST_F(Slider, HorizontalClicksStepTowardTheirSideOfTheCursor)
{
    // 60 × 20 with a 13 × 20 cursor travelling 47 pixels; at 0.5 (five steps) the cursor's left
    // edge lies at 47 − 23 = 24 pixels from the left.
    ASliderStyle wide(nullptr, nullptr, 60, 20, 13, 20, 0, 0, 47, 5);
    wide.horizontal = true;
    wide.clickSteps = true;
    struct Case
    {
        int clickX;
        float expected;
    };
    // 23 and 24 lie on either side of the cursor's left edge: left of it takes a step of 0.2 off
    // 0.5, the edge itself and beyond adds one.
    for (const Case c : {Case{10, 0.3f}, Case{23, 0.3f}, Case{24, 0.7f}, Case{50, 0.7f}})
    {
        // The click of the previous round changed the plug-in's value, so it is put back before
        // the next slider is built.
        plugin.values[kId] = 0.5f;
        ASlider s(&wide, &facade, kId, true);
        s.setLocation(kX, kY);
        root->addComponent(&s);
        click(kX + c.clickX, kY + 5);
        EXPECT_NEAR(value(), c.expected, 1e-6) << c.clickX;
        // The slider dies at the end of this round, so root must let go of its pointer first.
        root->removeComponent(&s);
    }
}

TEST_F(Slider, WheelStepsInsideItsOwnGesture)
{
    make(0, 0.5f);
    // Without steps one wheel unit is worth 1/16, so 0.5 becomes 0.5625; with five steps it is
    // worth 1/5.
    slider->onWheel(0, 0, 1.0f);
    EXPECT_THAT(plugin.log(), ElementsAre("begin 7", "set 7 0.5625", "end 7"));
    make(5, 0.2f);
    slider->onWheel(0, 0, 1.0f);
    EXPECT_NEAR(value(), 0.4f, 1e-6);
    // Unlike click steps, the wheel stops at the ends instead of wrapping.
    slider->onWheel(0, 0, 100.0f);
    EXPECT_EQ(value(), 1.0f);
    slider->onWheel(0, 0, -1e30f);
    EXPECT_EQ(value(), 0.0f);
    plugin.calls.clear();
    // NaN is turned away before the gesture opens, so not even a begin and end pair is recorded.
    slider->onWheel(0, 0, kNaN);
    EXPECT_TRUE(plugin.calls.empty());
}

TEST_F(Slider, LearnPressesReachNothingAndTheirReleaseNeither)
{
    facade.learning = true;
    make(5, 1.0f, true, false, true);
    // As an ordinary click, 30 lies below the cursor and would step down to 0.8. In learn mode the
    // press goes to the facade instead, and the release must not send an end for a gesture that
    // never began.
    click(kX + 10, kY + 30);
    EXPECT_THAT(facade.learnCalls, ElementsAre("open 7", "start 7"));
    EXPECT_TRUE(plugin.calls.empty()) << "no gesture, no click step";
    EXPECT_EQ(value(), 1.0f);

    facade.learnCalls.clear();
    make(5, 1.0f, false, false, true);  // not assignable: an ordinary click
    click(kX + 10, kY + 30);
    EXPECT_TRUE(facade.learnCalls.empty());
    EXPECT_THAT(plugin.log(), ElementsAre("begin 7", "set 7 0.8", "end 7"));

    // Learning is switched off so that being disabled is the only reason left for the press to do
    // nothing.
    facade.learning = false;
    make(0, 0.5f);
    slider->setEnabled(false);
    click(kX + 10, kY + 10);
    EXPECT_TRUE(plugin.calls.empty()) << "a disabled slider takes no press";
}

TEST_F(Slider, TellsItsOperationListenerAfterTheRelease)
{
    OperationRecorder recorder;
    make(0, 0.5f);
    slider->operationListener = &recorder;
    // Differs from the parameter id, so a pair with its halves swapped would fail.
    slider->setUserId(42);
    // The recorder must hold exactly one pair afterwards: the drag inside the gesture adds no call
    // of its own.
    gesture(10, 10, 10, 0);
    EXPECT_THAT(recorder.calls, ElementsAre(std::make_pair(42, kId)));
}

TEST_F(Slider, FanOutMovesTheCursorAndRepaintsOnlyOnAPixelChange)
{
    make(0, 0.0f);
    ASlider twin(style.get(), &facade, kId, false);
    twin.setLocation(200, 100);
    root->addComponent(&twin);
    // Two sliders on one parameter hold two separate registrations, so one change has to reach
    // both.
    EXPECT_EQ(gui.getParameterListenerCount(kId), 2u);

    gui.setParameter(kId, 1.0f);
    EXPECT_EQ(slider->getCursorPosition(), 0);
    EXPECT_EQ(twin.getCursorPosition(), 0);
    // Marks the twin as drawn, so that a later false can only come from the change that follows.
    twin.setUpToDate(true);
    gui.setParameter(kId, 0.99f);  // 0.37 pixels: still position 0
    EXPECT_TRUE(twin.isUpToDate());
    gui.setParameter(kId, 0.5f);
    EXPECT_FALSE(twin.isUpToDate());
    EXPECT_EQ(twin.getCursorPosition(), 18);
    gui.setParameter(kId, kNaN);
    EXPECT_EQ(twin.getCursorPosition(), 37);
    // The twin is local to this test and drop() knows nothing of it, so it leaves root here.
    root->removeComponent(&twin);
}

TEST_F(Slider, RefreshReadsTheMixedFlag)
{
    // Stands in front of the same plug-in but answers the mixed question itself; the value still
    // comes through getParameter(), so only the flag varies between the two refreshes.
    struct Several : ControlFacade
    {
        using ControlFacade::ControlFacade;
        bool several = true;
        void getMultiParameter(int id, float& value, bool& s) override
        {
            value = getParameter(id);
            s = several;
        }
    } multi(&plugin);
    multi.setGuiInterface(&gui);
    plugin.values[kId] = 0.5f;
    ASliderStyle st(nullptr, nullptr, kWidth, kHeight, 0, 0, kWidth, 13, kTravel, 0);
    ASlider s(&st, &multi, kId, false);
    // The value stays at 0.5, so the repaint asked for below comes from the flag turning true, not
    // from a moved cursor.
    s.setUpToDate(true);
    s.refresh();
    EXPECT_TRUE(s.isMixed());
    EXPECT_FALSE(s.isUpToDate());
    multi.several = false;
    s.refresh();
    EXPECT_FALSE(s.isMixed());
}

TEST_F(Slider, RegistrationGoesWithTheSlider)
{
    make(0, 0.0f);
    EXPECT_EQ(gui.getParameterListenerCount(kId), 1u);
    drop();
    EXPECT_EQ(gui.getParameterListenerCount(), 0u);
    // A registration left behind would lead this call into the deleted slider.
    gui.setParameter(kId, 1.0f);  // reaches nobody
}

TEST_F(Slider, HighlightLevels)
{
    make(0, 0.0f);
    struct Case
    {
        float level;
        int stored;
    };
    // Fractions are cut off, so 2.7 is stored as 2. NaN and 1e30 have no int value, and converting
    // them would be undefined, so they are stored as −1. 7 is kept as it is.
    const Case cases[] = {{2.0f, 2}, {2.7f, 2}, {0.0f, 0}, {3.0f, 3}, {-1.0f, -1}, {kNaN, -1}, {1e30f, -1}, {7.0f, 7}};
    for (const Case& c : cases)
    {
        slider->setHighlight(c.level);
        EXPECT_EQ(slider->getHighlight(), c.stored) << c.level;
    }
}

TEST_F(Slider, HoverPopupBesideTheSliderAndGoneOnExit)
{
    // The frame host lies 31 pixels down: a slider at root y is at absolute y + 31.
    struct Case
    {
        const char* name;
        int x, y;
        int popupX, popupY;
    };
    // The popup starts at the slider's right and bottom edges: 100 + 20 and 100 + 50. At root y
    // 370 the absolute y is 370 + 31 = 401, just past 400, so it moves above; 501 is likewise the
    // first x past 500.
    const Case cases[] = {
        {"right and below", 100, 100, 120, 150},
        {"absolute x past 500: left", 501, 100, 501 - AControlPopup::kWidth, 150},
        {"absolute y past 400: above", 100, 370, 120, 370 - AControlPopup::kHeight},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        make(0, 0.25f);
        slider->setLocation(c.x, c.y);
        hover(c.x + 5, c.y + 5);
        // Exactly 1000 ms must still show nothing; the further millisecond below is what brings
        // the popup up.
        wait(1000);
        EXPECT_EQ(root->getWindow(), nullptr) << "not before more than 1000 ms";
        wait(1);
        ASSERT_EQ(root->getWindow(), slider->getPopup());
        EXPECT_EQ(slider->getPopup()->getX(), c.popupX);
        EXPECT_EQ(slider->getPopup()->getY(), c.popupY);
        // This point is clear of all three slider places, so the popup closes and the next case
        // can start without a window.
        hover(900, 10);
        EXPECT_EQ(root->getWindow(), nullptr);
    }
}

TEST_F(Slider, NoPopupForAParameterWithoutAName)
{
    struct Nameless : ControlFacade
    {
        using ControlFacade::ControlFacade;
        const char* ParamName(long) override { return ""; }
    } nameless(&plugin);
    nameless.setGuiInterface(&gui);
    ASliderStyle st(nullptr, nullptr, kWidth, kHeight, 0, 0, kWidth, 13, kTravel, 0);
    ASlider s(&st, &nameless, kId, false);
    s.setLocation(kX, kY);
    root->addComponent(&s);
    // Called directly rather than through a hover, so the missing popup cannot be blamed on the
    // delay.
    s.showControlPopup();
    EXPECT_EQ(root->getWindow(), nullptr);
    root->removeComponent(&s);
}
