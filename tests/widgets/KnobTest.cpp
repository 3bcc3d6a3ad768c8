// The knob driven through the frame host as a user drives it (presses, drags and releases in frame
// points with the platform's button bits; hover through idle; delays on a test clock), against a
// plug-in that records what reaches it and fans every value back out as the real one does.

#include "AControlPopup.h"
#include "AKnob.h"
#include "AKnobStyle.h"
#include "ControlTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace kleo::test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{
constexpr int kId = 5;
constexpr int kSecond = 129;
// The knob's place in the root panel; its centre is 20 pixels in.
constexpr int kX = 100;
constexpr int kY = 100;
constexpr int kSize = 40;

class Knob : public ControlHarness
{
protected:
    Knob() { TestClock::set(50000); }
    ~Knob() override
    {
        if (knob)
            root->removeComponent(knob.get());
    }

    AKnob& make(int frames = 11, int secondId = -1, bool assignable = true, float value = 0.0f,
                const std::function<void(AKnobStyle&)>& tweak = nullptr)
    {
        if (knob)
            root->removeComponent(knob.get());
        knob.reset();
        style = std::make_unique<AKnobStyle>(nullptr, kSize, kSize, frames, false);
        if (tweak)
            tweak(*style);
        plugin.values[kId] = value;
        knob = std::make_unique<AKnob>(style.get(), &facade, kId, secondId, assignable);
        knob->setLocation(kX, kY);
        root->addComponent(knob.get());
        return *knob;
    }
    // A press, drag and release; points relative to the knob.
    void gesture(int x0, int y0, int x1, int y1, long buttons = kLButton)
    {
        press(kX + x0, kY + y0, buttons);
        drag(kX + x1, kY + y1);
        release(kX + x1, kY + y1);
    }
    float value() { return plugin.values[kId]; }
    // The knob's arc: from the start angle (value 0) to the end angle (value 1).
    static float knobArc()
    {
        const AKnobStyle s(nullptr, kSize, kSize, 11, false);
        return s.endAngle - s.startAngle;
    }

    std::unique_ptr<AKnobStyle> style;
    std::unique_ptr<AKnob> knob;
};
} // namespace

TEST_F(Knob, LinearAndFineDrags)
{
    struct Case
    {
        const char* name;
        long buttons;
        float start;
        int up;  // pixels the pointer moves up
        float expected;
    };
    const Case cases[] = {
        {"64 up from a quarter", kLButton, 0.25f, 64, 0.75f},
        {"Shift: fine", kLButton | kShift, 0.25f, 64, 0.25f + 64.0f / 2000.0f},
        {"right button: fine", kRButton, 0.25f, 64, 0.25f + 64.0f / 2000.0f},
        {"down past the bottom stops at 0", kLButton, 0.25f, -100, 0.0f},
        {"up past the top stops at 1", kLButton, 0.25f, 300, 1.0f},
        {"128 pixels are the whole range", kLButton, 0.0f, 128, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        make(11, -1, true, c.start);
        plugin.calls.clear();
        gesture(20, 20, 25, 20 - c.up, c.buttons);
        EXPECT_NEAR(value(), c.expected, 1e-6);
        const auto log = plugin.log();
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log.front(), "begin 5");
        EXPECT_EQ(log.back(), "end 5");
        EXPECT_EQ(std::count(log.begin(), log.end(), "begin 5"), 1);
        EXPECT_FALSE(knob->isDragging());
    }
}

// Circular mode (knob mode 0, which a host that sets no knob mode leaves, as Ardour does): the
// value turns by the angle the pointer travels around the centre, from where it stood at the
// press, the whole range over the knob's arc (330 - 30 degrees).
TEST_F(Knob, CircularDragTurnsByTheAngleTravelled)
{
    const float quarter = (3.14159265f / 2.0f) / (knobArc());
    struct Case
    {
        const char* name;
        int knobMode;
        long buttons;
        float start;
        std::vector<CPoint> path;  // the press, then each move; relative to the knob
        float expected;
        bool circularAllowed = true;
        bool stepped = false;
    };
    const Case cases[] = {
        {"a quarter turn clockwise, top to right", 0, kLButton, 0.5f, {{20, 2}, {38, 20}}, 0.5f + quarter},
        {"the same from 0.1: from where it stood", 0, kLButton, 0.1f, {{20, 2}, {38, 20}}, 0.1f + quarter},
        {"a quarter turn back", 0, kLButton, 0.5f, {{38, 20}, {20, 2}}, 0.5f - quarter},
        {"relative circular mode alike", 1, kLButton, 0.5f, {{38, 20}, {20, 2}}, 0.5f - quarter},
        {"pressed at the centre, then round from the left to the top", 0, kLButton, 0.3f, {{20, 20}, {2, 20}, {20, 2}},
         0.3f + quarter},
        {"on round past the end: the end", 0, kLButton, 0.9f, {{20, 2}, {38, 20}, {20, 38}}, 1.0f},
        {"across the gap from 0.95: the near end, never the far one", 0, kLButton, 0.95f, {{30, 35}, {20, 37}, {10, 35}},
         1.0f},
        {"across the gap from 0.05, the other way", 0, kLButton, 0.05f, {{10, 35}, {20, 37}, {30, 35}}, 0.0f},
        {"through the centre: no half turn", 0, kLButton, 0.5f, {{20, 5}, {20, 20}, {20, 35}}, 0.5f},
        {"a stepped knob turns the same way", 0, kLButton, 0.5f, {{20, 2}, {38, 20}}, 0.5f + quarter, true, true},
        {"Option makes a linear-mode knob circular", 2, kLButton | kAlt, 0.5f, {{20, 2}, {38, 20}}, 0.5f + quarter},
        {"Option makes a circular-mode knob linear", 0, kLButton | kAlt, 0.5f, {{20, 2}, {38, 20}}, 0.5f - 18.0f / 128.0f},
        // Ctrl does what Alt does: window managers keep Alt+drag for themselves.
        {"Ctrl makes a linear-mode knob circular", 2, kLButton | kControl, 0.5f, {{20, 2}, {38, 20}}, 0.5f + quarter},
        {"Ctrl makes a circular-mode knob linear", 0, kLButton | kControl, 0.5f, {{20, 2}, {38, 20}},
         0.5f - 18.0f / 128.0f},
        {"a style without circular drags", 0, kLButton, 0.5f, {{20, 35}, {20, 3}}, 0.5f + 32.0f / 128.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        facade.knobMode = c.knobMode;
        make(11, -1, true, c.start, [&](AKnobStyle& st) {
            st.circularAllowed = c.circularAllowed;
            st.stepped = c.stepped;
        });
        press(kX + static_cast<int>(c.path.front().x), kY + static_cast<int>(c.path.front().y), c.buttons);
        for (std::size_t i = 1; i < c.path.size(); ++i)
            drag(kX + static_cast<int>(c.path[i].x), kY + static_cast<int>(c.path[i].y));
        release(kX + static_cast<int>(c.path.back().x), kY + static_cast<int>(c.path.back().y));
        EXPECT_NEAR(value(), c.expected, 1e-4);
    }
}

// A press a pixel or two off the centre read the angle of the gap at the bottom and set one end
// of the range (Ardour: CutOff 0.70 to 0.00 at the press, 0.50 at the first move), and a host
// recording the gesture kept the dip. Wherever a press lands, in either circular mode, the host
// hears the gesture begin and no value; the first pixel of movement turns the value by little.
TEST_F(Knob, APressKeepsTheValueWhereverItLands)
{
    const CPoint offsets[] = {
        {0, 0},   {1, 0},   {0, 1},  {-1, -1}, {2, 1},  {-2, 2},  // the centre and a pixel or two off it
        {0, 15},  {-6, 16}, {6, 16}, {0, 19},                    // the gap at the bottom
        {0, -18}, {-18, 0}, {18, 0}, {12, -12}, {-9, 9},         // on the ring
    };
    const float starts[] = {0.0f, 0.05f, 0.3f, 0.7f, 0.95f, 1.0f};
    for (const int knobMode : {0, 1})
        for (const CPoint& o : offsets)
            for (const float start : starts)
            {
                SCOPED_TRACE("mode " + std::to_string(knobMode) + ", press at centre + (" + std::to_string(o.x) + ", " +
                             std::to_string(o.y) + "), value " + std::to_string(start));
                facade.knobMode = knobMode;
                make(11, -1, true, start);
                plugin.calls.clear();
                const int x = kX + 20 + static_cast<int>(o.x);
                const int y = kY + 20 + static_cast<int>(o.y);
                press(x, y);
                EXPECT_THAT(plugin.log(), ElementsAre("begin 5"));
                EXPECT_EQ(value(), start);
                drag(x + 1, y);
                EXPECT_NEAR(value(), start, 0.06f) << "the first pixel of movement";
                release(x + 1, y);
            }
}

TEST_F(Knob, ASecondIdIsEditedWithShiftOrTheRightButtonOnly)
{
    make(11, kSecond, true, 0.5f);
    plugin.values[kSecond] = 0.25f;
    gesture(20, 20, 20, 20 - 64, kLButton | kShift);
    EXPECT_FLOAT_EQ(plugin.values[kSecond], 0.75f) << "not the fine drag: Shift picks the second id";
    EXPECT_FLOAT_EQ(value(), 0.5f);
    EXPECT_EQ(knob->getEditedId(), kId) << "back to the main id after release";
    EXPECT_EQ(plugin.log().front(), "begin 129");
    EXPECT_EQ(plugin.log().back(), "end 129");

    plugin.calls.clear();
    gesture(20, 20, 20, 20 - 32, kRButton);
    EXPECT_FLOAT_EQ(plugin.values[kSecond], 1.0f);
    plugin.calls.clear();
    gesture(20, 20, 20, 20 - 32);
    EXPECT_FLOAT_EQ(value(), 0.75f);
    EXPECT_EQ(plugin.log().front(), "begin 5");
}

// A waveform knob with its pulse width behind it: six frames, each a waveform picture with its
// name. A Shift- or right-drag of the width (here to 0.397) showed the width as a waveform
// (frame 2, "sawtooth") while the oscillator stayed square; the strip shows the waveform only.
TEST_F(Knob, ASecondIdsValueNeverPicksTheFrame)
{
    struct Case
    {
        const char* name;
        long buttons;
    };
    const Case cases[] = {{"Shift-drag", kLButton | kShift}, {"right-drag", kRButton}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        make(6, kSecond, true, 0.55f);
        plugin.values[kSecond] = 0.48f;
        ASSERT_EQ(knob->getFrameIndex(), 3) << "square";
        press(kX + 20, kY + 20, c.buttons);
        drag(kX + 20, kY + 20 + 11);
        EXPECT_NEAR(plugin.values[kSecond], 0.394f, 0.001f);
        EXPECT_EQ(knob->getFrameIndex(), 3) << "while the width moves";
        release(kX + 20, kY + 20 + 11);
        EXPECT_FLOAT_EQ(value(), 0.55f);
        EXPECT_EQ(knob->getFrameIndex(), 3) << "after the release";
    }
}

TEST_F(Knob, DoubleClickResetsInItsOwnGestureAndDoesNotJump)
{
    struct Case
    {
        const char* name;
        int doubleClickTime;
        long gap;  // milliseconds between the two presses
        std::vector<std::string> secondPress;
        float after;
    };
    // Circular mode: an ordinary press keeps the value.
    const Case cases[] = {
        {"within the time", 300, 100, {"begin 5", "set 5 0.25", "end 5", "begin 5", "end 5"}, 0.25f},
        {"too late", 300, 300, {"begin 5", "end 5"}, 0.5f},
        {"double clicks off", 0, 10, {"begin 5", "end 5"}, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        facade.knobMode = 0;
        make(11, -1, true, 0.5f);
        style->doubleClickTime = c.doubleClickTime;
        style->defaultValue = 0.25f;
        click(kX + 20, kY + 2);  // the first press after creation is never a double click
        EXPECT_EQ(value(), 0.5f);
        plugin.calls.clear();
        clock.advance(c.gap);
        click(kX + 38, kY + 20);
        EXPECT_EQ(plugin.log(), c.secondPress);
        EXPECT_NEAR(value(), c.after, 1e-3);
    }
}

TEST_F(Knob, ClickStepAdvancesOneFrameAndWraps)
{
    make(6, -1, true, 0.0f);
    style->clickStep = true;
    std::vector<int> frames;
    for (int i = 0; i < 7; ++i)
    {
        click(kX + 20, kY + 20);
        frames.push_back(knob->getFrameIndex());
    }
    EXPECT_THAT(frames, ElementsAre(1, 2, 3, 4, 5, 0, 1));

    // A drag is not a click.
    gesture(20, 20, 20, 19);
    EXPECT_EQ(knob->getFrameIndex(), 1);
}

TEST_F(Knob, SpringsBackToTheCentreInTwoHundredMilliseconds)
{
    make(11, -1, true, 0.5f, [](AKnobStyle& st) { st.springBack = true; });
    gesture(20, 20, 20, 20 - 51);  // 0.5 + 51/128 ≈ 0.898
    const float released = value();
    ASSERT_NEAR(released, 0.9f, 0.01f);
    ASSERT_TRUE(knob->isSpringing());
    plugin.calls.clear();
    wait(100);
    EXPECT_NEAR(value(), released + (0.5f - released) * 0.5f, 1e-5) << "about 0.7";
    wait(100);
    EXPECT_EQ(value(), 0.5f) << "exactly the centre at 200 ms";
    wait(1);
    EXPECT_FALSE(knob->isSpringing());
    EXPECT_EQ(value(), 0.5f);
    for (const std::string& line : plugin.log())
        EXPECT_EQ(line.rfind("set 5", 0), 0u) << "the spring writes outside any gesture: " << line;

    // A press stops a running spring.
    gesture(20, 20, 20, 10);
    wait(50);
    plugin.calls.clear();
    press(kX + 20, kY + 20);
    wait(300);
    EXPECT_THAT(plugin.log(), ElementsAre("begin 5"));
    release(kX + 20, kY + 20);
}

TEST_F(Knob, LearnPressesOpenTheLearnWindowAndTheirReleaseDoesNothing)
{
    struct Case
    {
        const char* name;
        int secondId;
        bool assignable;
        long buttons;
        std::vector<std::string> learnCalls;
    };
    const Case cases[] = {
        {"main id", -1, true, kLButton, {"open 5", "start 5"}},
        {"Shift with a second id: the second", kSecond, true, kLButton | kShift, {"open 129", "start 129"}},
        {"right button alone learns the main", kSecond, true, kRButton, {"open 5", "start 5"}},
        {"not assignable: an ordinary press", -1, false, kLButton, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        facade.learning = true;
        facade.learnCalls.clear();
        make(6, c.secondId, c.assignable, 0.0f);
        style->clickStep = true;
        plugin.calls.clear();
        click(kX + 20, kY + 20, c.buttons);
        EXPECT_EQ(facade.learnCalls, c.learnCalls);
        if (c.assignable)
        {
            EXPECT_TRUE(plugin.calls.empty()) << "no gesture, no step";
            EXPECT_EQ(value(), 0.0f);
        }
        else
        {
            EXPECT_THAT(plugin.log(), ElementsAre("begin 5", "set 5 0.1667", "end 5"));
        }
    }
    // The learnt parameter may not be MIDI-controllable: Shift then learns the main id.
    facade.learnCalls.clear();
    plugin.values.clear();
    root->removeComponent(knob.get());
    knob = std::make_unique<AKnob>(style.get(), &facade, 120, kSecond, true);
    knob->setLocation(kX, kY);
    root->addComponent(knob.get());
    click(kX + 20, kY + 20, kLButton | kShift);
    EXPECT_THAT(facade.learnCalls, ElementsAre("open 120", "start 120"));
}

TEST_F(Knob, WheelStepsInsideItsOwnGesture)
{
    make(11, -1, true, 0.5f);
    knob->onWheel(0, 0, 1.0f);
    EXPECT_THAT(plugin.log(), ElementsAre("begin 5", "set 5 0.5625", "end 5"));
    knob->onWheel(0, 0, 100.0f);
    EXPECT_EQ(value(), 1.0f);
    knob->onWheel(0, 0, -1e30f);
    EXPECT_EQ(value(), 0.0f);
    plugin.calls.clear();
    knob->onWheel(0, 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(plugin.calls.empty());
    EXPECT_EQ(value(), 0.0f);
}

TEST(KnobFrames, ValuesMapIntoTheStrip)
{
    struct Case
    {
        float value;
        int frames;
        int expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.0f, 61, 0},  {1.0f, 61, 60},  {0.5f, 61, 30}, {-0.3f, 61, 0}, {0.99999f, 61, 60}, {1e30f, 61, 60},
        {nan, 61, 0},   {inf, 61, 60},   {-inf, 61, 0},  {0.5f, 0, 0},   {0.5f, -3, 0},      {1.0f, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AKnob::computeFrame(c.value, c.frames), c.expected) << c.value << " of " << c.frames;
}

TEST_F(Knob, FanOutMovesEveryKnobOnTheIdAndOnlyThem)
{
    AKnob& first = make(11, -1, true, 0.0f);
    AKnobStyle otherStyle(nullptr, kSize, kSize, 11, false);
    AKnob twin(&otherStyle, &facade, kId, -1, false);
    AKnob other(&otherStyle, &facade, 6, kId, false);  // kId only as its second id
    twin.setLocation(200, 100);
    other.setLocation(300, 100);
    root->addComponent(&twin);
    root->addComponent(&other);
    root->setUpToDate(true);
    for (AComponent* c : root->getComponents())
        c->setUpToDate(true);

    gesture(20, 20, 20, 20 - 128);  // to 1
    EXPECT_EQ(first.getFrameIndex(), 10);
    EXPECT_EQ(twin.getFrameIndex(), 10);
    EXPECT_FALSE(twin.isUpToDate());
    EXPECT_EQ(other.getFrameIndex(), 0) << "a second id's value changes only the popup";
    EXPECT_TRUE(other.isUpToDate());

    gui.setParameter(kId, 0.35f);  // from the plug-in: automation or a preset
    EXPECT_EQ(first.getFrameIndex(), 3);
    EXPECT_EQ(twin.getFrameIndex(), 3);
    root->removeComponent(&twin);
    root->removeComponent(&other);
}

TEST_F(Knob, RegistrationsGoWithTheKnob)
{
    make(11, kSecond, true, 0.0f);
    EXPECT_EQ(gui.getParameterListenerCount(kId), 1u);
    EXPECT_EQ(gui.getParameterListenerCount(kSecond), 1u);
    knob->changeParameterId(7);
    EXPECT_EQ(gui.getParameterListenerCount(kId), 0u);
    EXPECT_EQ(gui.getParameterListenerCount(7), 1u);
    root->removeComponent(knob.get());
    knob.reset();
    EXPECT_EQ(gui.getParameterListenerCount(), 0u);
    gui.setParameter(7, 1.0f);  // reaches nobody, and nothing freed
    gui.setParameter(kSecond, 1.0f);
}

TEST_F(Knob, AKnobDeletedFromInsideTheFanOutIsNotCalledAgain)
{
    struct Dropper : AParameterReceptor
    {
        std::unique_ptr<AKnob>* victim;
        APanel* panel;
        void setParameter(int, float) override
        {
            if (*victim)
                panel->removeComponent(victim->get());
            victim->reset();
        }
        void setHighlight(float) override {}
    } dropper;
    dropper.victim = &knob;
    dropper.panel = root;
    gui.addParameterListener(kId, &dropper);  // before the knob: it drops the knob first
    make(11, -1, true, 0.0f);
    gui.setParameter(kId, 0.5f);
    EXPECT_EQ(knob, nullptr);
    EXPECT_EQ(gui.getParameterListenerCount(kId), 1u);
    gui.removeParameterListener(kId, &dropper);
}

TEST_F(Knob, HighlightsOutlineAndGoingDarkRepaintsThePanel)
{
    make(11, -1, true, 0.0f);
    root->setUpToDate(true);
    knob->setUpToDate(true);
    knob->setHighlight(2.0f);
    EXPECT_EQ(knob->getHighlight(), 2);
    EXPECT_FALSE(knob->isUpToDate());
    root->setUpToDate(true);
    knob->setUpToDate(true);
    knob->setHighlight(2.7f);  // the same level
    EXPECT_TRUE(knob->isUpToDate());
    knob->setUpToDate(true);
    knob->setHighlight(-1.0f);
    EXPECT_EQ(knob->getHighlight(), -1);
    EXPECT_TRUE(knob->isUpToDate());
    EXPECT_FALSE(root->isUpToDate()) << "the whole panel repaints, wiping the old outline";
    knob->setHighlight(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(knob->getHighlight(), -1);
}

TEST_F(Knob, PopupAfterHoverBesideTheKnobAndGoneOnExit)
{
    // The frame host lies 31 pixels down, so a knob at root y is at absolute y + 31.
    struct Case
    {
        const char* name;
        int x, y;  // the knob's place in the root
        int popupX, popupY;
    };
    const Case cases[] = {
        {"right and below", 100, 100, 140, 140},
        {"absolute x 500: still right", 500, 100, 540, 140},
        {"absolute x 501: left", 501, 100, 501 - 192, 140},
        {"absolute y 400: still below", 100, 369, 140, 409},
        {"absolute y 401: above", 100, 370, 140, 370 - 30},
        {"kept inside the view: not above its top", 100, -20, 140, 31},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        make(11, -1, true, 0.25f);
        knob->setLocation(c.x, c.y);
        hover(c.x + 10, std::max(c.y, 0) + 10);
        wait(1000);
        EXPECT_EQ(root->getWindow(), nullptr) << "not before more than 1000 ms";
        wait(1);
        ASSERT_EQ(root->getWindow(), knob->getPopup());
        EXPECT_EQ(knob->getPopup()->getX(), c.popupX);
        EXPECT_EQ(knob->getPopup()->getY(), c.popupY);
        hover(c.x + 10, 560);  // off the knob: it hears mouseExited
        EXPECT_EQ(root->getWindow(), nullptr);
    }

    facade.hoverPopups = false;
    make(11, -1, true, 0.25f);
    hover(kX + 10, kY + 10);
    wait(5000);
    EXPECT_EQ(root->getWindow(), nullptr) << "hover popups switched off";
}

TEST_F(Knob, PressPopupShowsTheValueAndTheReleaseHidesIt)
{
    facade.pressPopups = true;
    make(11, kSecond, true, 0.25f);
    plugin.values[kSecond] = 0.5f;
    press(kX + 20, kY + 20);
    ASSERT_EQ(root->getWindow(), knob->getPopup());
    EXPECT_EQ(knob->getPopup()->getHeight(), AControlPopup::kHeightWithSecond);
    drag(kX + 20, kY + 20 - 64);
    const juce::Image image = render("knob-popup-drag");
    EXPECT_STREQ(knob->getPopup()->getLine(0), "Param 5");
    EXPECT_STREQ(knob->getPopup()->getLine(1), "0.750") << "copied before the next call overwrote it";
    EXPECT_STREQ(knob->getPopup()->getLine(2), "Param 129 : 0.500 (shift + click)");
    const CColor fill{224, 208, 160, 255};
    EXPECT_TRUE(is(rootPixel(image, kX + kSize + 150, kY + kSize + 40), fill)) << "the popup's box right of and below";
    EXPECT_GT(inkCount(image, juce::Rectangle<int>(kX + kSize + 4, kY + kSize + 2 + 31, 80, 40), juce::Colour(224, 208, 160)), 40)
        << "text";
    release(kX + 200, kY + 300);  // far outside the knob
    EXPECT_EQ(root->getWindow(), nullptr);
    EXPECT_EQ(plugin.log().back(), "end 5");
}

TEST_F(Knob, RefreshShowsSeveralValuesAsMixedUntilDragged)
{
    struct Several : ControlFacade
    {
        using ControlFacade::ControlFacade;
        void getMultiParameter(int id, float& value, bool& several) override
        {
            value = getParameter(id);
            several = true;
        }
    } multi(&plugin);
    multi.setGuiInterface(&gui);
    AKnobStyle s(nullptr, kSize, kSize, 11, false);
    AKnob k(&s, &multi, kId, -1, true);
    k.setLocation(kX, kY);
    root->addComponent(&k);
    k.refresh();
    EXPECT_TRUE(k.isMixed());
    press(kX + 20, kY + 20);
    drag(kX + 20, kY + 10);
    EXPECT_FALSE(k.isMixed());
    release(kX + 20, kY + 10);
    root->removeComponent(&k);
}
