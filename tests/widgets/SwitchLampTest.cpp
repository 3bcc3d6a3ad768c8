// Switches, kick buttons, lamps and check boxes driven through the frame host against a plug-in
// that records what reaches it; lamp delays on a test clock.

#include "ACheckBox.h"
#include "ALamp.h"
#include "ASwitch.h"
#include "ASwitchStyle.h"
#include "ControlTestSupport.h"

#include <gmock/gmock.h>

#include <limits>
#include <memory>

using namespace kleo::test;
using ::testing::ElementsAre;

namespace
{
// Repeated as a literal in the expected log and learn strings, such as "set 9 1".
constexpr int kId = 9;
constexpr int kX = 100;
constexpr int kY = 100;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The widget is held as a plain component so that one fixture serves switches and kick buttons
// alike. A test calls makeStyle() first and then place(), because place() passes on whatever style
// the fixture holds at that moment, null if there is none.
class Switch : public ControlHarness
{
protected:
    Switch() { TestClock::set(90000); }
    ~Switch() override { drop(); }

    void drop()
    {
        if (widget)
            root->removeComponent(widget.get());
        widget.reset();
    }
    ASwitchStyle& makeStyle(int positions, int height = 41, int clickMode = 0)
    {
        style = std::make_unique<ASwitchStyle>(nullptr, 30, height, positions, true);
        style->clickMode = clickMode;
        return *style;
    }
    // Builds any widget whose constructor takes a style, the facade and an id. Further arguments
    // are passed on after these: the assignable flag for a switch, nothing for a kick button. The
    // returned reference is good only until the next place() or drop().
    template <class W, class... Args>
    W& place(float value, Args... args)
    {
        drop();
        // Stored before the widget is built, as nothing sends it the value later.
        plugin.values[kId] = value;
        auto made = std::make_unique<W>(style.get(), &facade, kId, args...);
        // Taken while the pointer still has its concrete type. The move below changes the owner
        // but not the object's address, so the reference stays valid.
        W& w = *made;
        widget = std::move(made);
        widget->setLocation(kX, kY);
        root->addComponent(widget.get());
        plugin.calls.clear();
        return w;
    }
    float value() { return plugin.values[kId]; }

    // Comes before the widget so that it is destroyed after it.
    std::unique_ptr<ASwitchStyle> style;
    std::unique_ptr<AComponent> widget;
};
} // namespace

TEST_F(Switch, ClicksAdvanceToTheCentreOfTheNextPosition)
{
    struct Case
    {
        int positions;
        std::vector<float> values;  // after each click, from 0
    };
    // The centre of position i of n is (i + 0.5)/n. With three positions, 0 lies in position 0, so
    // the clicks give 1.5/3 = 0.5, 2.5/3 = 0.8333 and, wrapping, 0.5/3 = 0.1667. A single position
    // steps onto itself.
    const Case cases[] = {
        {2, {0.75f, 0.25f, 0.75f}},
        {3, {0.5f, 0.8333333f, 0.1666667f, 0.5f}},
        {1, {0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        makeStyle(c.positions);
        // One switch takes all the clicks of a case, so each click starts from the value the last
        // one left.
        place<ASwitch>(0.0f, true);
        for (float expected : c.values)
        {
            click(kX + 5, kY + 5);
            EXPECT_NEAR(value(), expected, 1e-6) << c.positions << " positions";
        }
        // Finding "set 9" at index 0 means that the line starts with it; a begin or end entry
        // would fail.
        for (const std::string& line : plugin.log())
            EXPECT_EQ(line.rfind("set 9", 0), 0u) << "a switch brackets nothing: " << line;
    }
}

TEST_F(Switch, ClickModesOneAndOthers)
{
    struct Case
    {
        int clickMode;
        int height;
        int clickY;
        float expected;
    };
    // Mode 1 takes the click's distance from the top over the style's height, so 20 of 41 pixels
    // gives 20/41. The other modes listed leave the value at 0.3. Advancing as mode 0 does would
    // have shown: 0.3 is in position 1 of four, and the next centre is 0.625.
    const Case cases[] = {
        {1, 41, 20, 20.0f / 41.0f},
        {1, 41, 0, 0.0f},
        {1, 0, 0, 0.3f},  // no height: nothing to divide by, nothing changes
        {2, 41, 20, 0.3f},
        {-1, 41, 20, 0.3f},
    };
    for (const Case& c : cases)
    {
        makeStyle(4, c.height, c.clickMode);
        ASwitch& s = place<ASwitch>(0.3f, true);
        s.setBounds(kX, kY, 30, 41);  // hittable even without a height of its own
        click(kX + 5, kY + c.clickY);
        EXPECT_NEAR(value(), c.expected, 1e-6) << "mode " << c.clickMode << " height " << c.height;
    }
}

TEST_F(Switch, DisabledOrLearningTakesNoValue)
{
    makeStyle(2);
    ASwitch& s = place<ASwitch>(0.0f, true);
    s.setEnabled(false);
    click(kX + 5, kY + 5);
    EXPECT_TRUE(plugin.calls.empty());

    facade.learning = true;
    // A new switch replaces the disabled one, so learning alone accounts for the missing value.
    // The reference s must not be used from here on.
    place<ASwitch>(0.0f, true);
    click(kX + 5, kY + 5);
    EXPECT_TRUE(plugin.calls.empty());
    EXPECT_THAT(facade.learnCalls, ElementsAre("open 9", "start 9"));

    facade.learnCalls.clear();
    // Learning is still on, but a switch that is not assignable takes the click as usual and moves
    // from 0 to 0.75, the centre of the second position.
    place<ASwitch>(0.0f, false);
    click(kX + 5, kY + 5);
    EXPECT_TRUE(facade.learnCalls.empty());
    EXPECT_EQ(value(), 0.75f);
}

TEST_F(Switch, TellsItsOperationListener)
{
    OperationRecorder recorder;
    makeStyle(2);
    ASwitch& s = place<ASwitch>(0.0f, true);
    s.operationListener = &recorder;
    s.setUserId(3);
    click(kX + 5, kY + 5);
    EXPECT_THAT(recorder.calls, ElementsAre(std::make_pair(3, kId)));
}

// Needs no fixture: positionFrame() is static and works from its arguments alone.
TEST(SwitchFrames, ValuesMapIntoThePositions)
{
    struct Case
    {
        float value;
        int positions;
        bool reversed;
        int frame;
    };
    // The value times the positions, cut to a whole number and held within the strip: 0.34 × 3 =
    // 1.02 gives frame 1, and 1 × 3 gives 2 rather than 3. Reversed counts from the other end, so
    // 0 gives 3 − 1 − 0 = 2. NaN counts as 0, and zero or negative positions give frame 0.
    const Case cases[] = {
        {0.0f, 3, false, 0}, {0.34f, 3, false, 1}, {1.0f, 3, false, 2}, {0.0f, 3, true, 2}, {1.0f, 3, true, 0},
        {kNaN, 3, false, 0}, {-5.0f, 3, false, 0}, {1e30f, 3, false, 2}, {0.5f, 0, false, 0}, {0.5f, -2, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ASwitch::positionFrame(c.value, c.positions, c.reversed), c.frame)
            << c.value << " of " << c.positions << (c.reversed ? " reversed" : "");
}

TEST_F(Switch, MovesToAnotherParameterWithItsRegistration)
{
    makeStyle(2);
    ASwitch& s = place<ASwitch>(0.0f, true);
    EXPECT_EQ(gui.getParameterListenerCount(kId), 1u);
    s.setParameterIndex(11);
    EXPECT_EQ(gui.getParameterListenerCount(kId), 0u);
    EXPECT_EQ(gui.getParameterListenerCount(11), 1u);
    // Marked as drawn first, so the false below shows that a change of parameter 11 now reaches
    // the switch.
    s.setUpToDate(true);
    gui.setParameter(11, 1.0f);
    EXPECT_FALSE(s.isUpToDate());
    drop();
    EXPECT_EQ(gui.getParameterListenerCount(), 0u);
}

TEST_F(Switch, KickButtonWritesOneWhileHeld)
{
    makeStyle(2);
    AKickButton& k = place<AKickButton>(0.0f);
    // Press and release are sent separately here, since the held state can be checked only between
    // them.
    press(kX + 5, kY + 5);
    EXPECT_TRUE(k.isPressed());
    EXPECT_EQ(k.getDrawnFrame(), 1) << "as a switch at 1";
    release(kX + 5, kY + 5);
    EXPECT_FALSE(k.isPressed());
    EXPECT_THAT(plugin.log(), ElementsAre("set 9 1", "set 9 0"));

    // Disabled still works; a learn press and its release write nothing.
    k.setEnabled(false);
    plugin.calls.clear();
    click(kX + 5, kY + 5);
    EXPECT_THAT(plugin.log(), ElementsAre("set 9 1", "set 9 0"));
    // The release matters too: a 0 written without its 1 would show up in the log.
    facade.learning = true;
    plugin.calls.clear();
    click(kX + 5, kY + 5);
    EXPECT_TRUE(plugin.calls.empty());
    EXPECT_THAT(facade.learnCalls, ElementsAre("open 9", "start 9"));
}

namespace
{
// Lamps are called directly and need no frame, so this fixture offers only the clock and a style
// of three positions, frames 0 to 2.
class Lamp : public JuceGuiTest
{
protected:
    Lamp() { TestClock::set(10000); }
    TestClock clock;
    ASwitchStyle style{nullptr, 10, 10, 3, true};
};
} // namespace

TEST_F(Lamp, StaysLitAtLeastAHundredMilliseconds)
{
    struct Step
    {
        long at;     // ms after the start
        int value;   // -1: an idle
        int state;   // after it
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // An off only takes effect once more than 100 ms have passed since the last pulse: at 100 the
    // lamp is still lit, at 101 it is dark. In the third case the pulse at 90 restarts the count,
    // so 170 is only 80 ms in and 191 is 101 ms in.
    const Case cases[] = {
        {"off within 100 ms: lit until an idle after", {{0, 1, 1}, {30, 0, 1}, {60, -1, 1}, {100, -1, 1}, {101, -1, 0}}},
        {"off after 100 ms: dark at once", {{0, 1, 1}, {101, 0, 0}}},
        {"a new pulse renews the hold", {{0, 1, 1}, {50, 0, 1}, {90, 2, 2}, {150, 0, 2}, {170, -1, 2}, {191, -1, 0}}},
        {"a pulse cancels a pending off", {{0, 1, 1}, {50, 0, 1}, {60, 1, 1}, {200, -1, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new lamp for each case, because the clock jumps back to the start and an old lamp
        // would still carry its earlier pulse time.
        ALamp lamp(&style);
        for (const Step& s : c.steps)
        {
            TestClock::set(10000 + s.at);
            if (s.value < 0)
                lamp.idle();
            else
                lamp.setValue(s.value);
            EXPECT_EQ(lamp.getState(), s.state) << "at " << s.at;
        }
    }
}

TEST_F(Lamp, PollsThePluginsLampAndDrawsAFrameWithinTheStrip)
{
    RecordingPlugin plugin;
    struct Lamps : ControlFacade
    {
        using ControlFacade::ControlFacade;
        int lit = 0;
        // Answers for id 4 alone, so a lamp polling another id would stay dark.
        int getEtatLed(int id) override { return id == 4 ? lit : 0; }
    } facade(&plugin);
    ALamp lamp(&style, &facade, 4);
    facade.lit = 2;
    // The lamp fetches the plug-in's state when it idles; changing lit by itself does not reach
    // it.
    lamp.idle();
    EXPECT_EQ(lamp.getState(), 2);
    EXPECT_EQ(lamp.getDrawnFrame(), 2);
    facade.lit = 0;
    lamp.idle();
    EXPECT_EQ(lamp.getState(), 2) << "held";
    // One millisecond over the hold, so the next idle may let the pending off through.
    TestClock::advance(101);
    lamp.idle();
    EXPECT_EQ(lamp.getState(), 0);

    struct Case
    {
        int state;
        int positions;
        bool reversed;
        int frame;
    };
    // States are held within the strip before any reversal: 7 of 3 becomes 2, and reversed 3 − 1 −
    // 2 = 0. With no positions the frame is 0.
    const Case cases[] = {{1, 3, false, 1}, {1, 3, true, 1}, {0, 3, true, 2}, {7, 3, false, 2}, {-4, 3, false, 0},
                          {7, 3, true, 0},  {1, 0, false, 0}};
    for (const Case& c : cases)
    {
        ASwitchStyle st(nullptr, 10, 10, c.positions, true);
        st.reversed = c.reversed;
        // Built without a facade, so setValue() is the only source of its state.
        ALamp l(&st);
        l.setValue(c.state);
        EXPECT_EQ(l.getDrawnFrame(), c.frame) << c.state << " of " << c.positions;
    }
}

// Borrows the fixture for its frame host only; the box is local and the fixture's own widget stays
// empty.
TEST_F(Switch, CheckBoxTogglesAndTellsItsListener)
{
    struct Listener : ACheckBoxListener
    {
        std::vector<bool> told;
        void checkBoxChanged(ACheckBox*, bool ticked) override { told.push_back(ticked); }
    } listener;
    ACheckBox box(&listener);
    box.setBounds(kX, kY, 12, 12);
    box.setEnabled(false);  // not consulted
    root->addComponent(&box);
    click(kX + 5, kY + 5);
    EXPECT_TRUE(box.getValue());
    click(kX + 5, kY + 5);
    EXPECT_FALSE(box.getValue());
    EXPECT_THAT(listener.told, ElementsAre(true, false));
    // The box was unticked, so this is a real change, and the list still holds just the two
    // clicks.
    box.setValue(true);
    EXPECT_THAT(listener.told, ElementsAre(true, false)) << "setValue tells nobody";
    // Both the box and its listener end with this test, so root gives up its pointer first.
    root->removeComponent(&box);
}
