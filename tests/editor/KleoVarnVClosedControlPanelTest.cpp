// The front page in an opened editor: every bound control follows its parameter and sets it
// through the mouse, with the host told of gestures on its own parameters only; the waveform
// knobs' modifier parameter, double-click defaults, the page band, the clip lamp on the output's
// overload; the double knobs (which of their two parameters a press turns, resets, learning,
// snapping, the popup's side and words).

#include "AControlPopup.h"
#include "ADoubleKnob.h"
#include "AFrame.h"
#include "AKnob.h"
#include "AKnobStyle.h"
#include "ALamp.h"
#include "ASwitch.h"
#include "ASwitchStyle.h"
#include "CFrame.h"
#include "COffscreenContext.h"
#include "EditorTestSupport.h"
#include "PanelMouseFixture.h"
#include "KleoVarnVClosedControlPanel.h"
#include "KleoVarnVFrontLayout.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVpanel.h"
#include "VSTGUIDefs.h"
#include "VSTGUIJuce.h"
#include "WidgetTestSupport.h"

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>

using namespace kleo::test;
using kleo::editor::ControlKind;
using kleo::editor::kFrontPanelControls;

namespace
{
class FrontPanelTest : public PanelMouseTest
{
protected:
    void open()
    {
        openEditor();
        page = edit()->getMainPanel()->getClosedPage();
        ASSERT_NE(page, nullptr);
    }
    KleoVarnVClosedControlPanel* page = nullptr;
};

// Every knob and double knob of the page: a value from the plug-in moves its frame; a drag sets
// its parameter; the host hears begin, its values and end for its own parameters (0..47) only.
TEST_F(FrontPanelTest, EveryKnobFollowsAndSetsItsParameter)
{
    open();
    linearKnobs();
    int knobs = 0;
    for (const auto& row : kFrontPanelControls)
    {
        if (row.kind != ControlKind::Knob && row.kind != ControlKind::DoubleKnob)
            continue;
        ++knobs;
        SCOPED_TRACE("control " + std::to_string(row.number) + ", parameter " + std::to_string(row.param));
        auto* knob = dynamic_cast<AKnob*>(page->getControl(row.number));
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->getX(), row.x);
        EXPECT_EQ(knob->getY(), row.y);
        EXPECT_EQ(knob->getStyle(), KleoVarnVGuiInterface::getKnobStyle(row.style));
        EXPECT_EQ(knob->getWidth(), knob->getStyle()->width);
        EXPECT_TRUE(knob->isAssignable());

        const int frames = knob->getStyle()->frameCount;
        plugin->setParameter(row.param, 0.0f);
        idle();
        EXPECT_EQ(knob->getFrameIndex(), 0);
        plugin->setParameter(row.param, 1.0f);
        idle();
        EXPECT_EQ(knob->getFrameIndex(), frames - 1);

        plugin->setParameter(row.param, 0.0f);
        idle();
        host.calls.clear();
        dragUp(knob);
        EXPECT_GT(plugin->getParameter(row.param), 0.15f) << "40 pixels of 128 up";
        const std::vector<Gesture> seen = gestures();
        if (row.param < 48)
        {
            ASSERT_GE(seen.size(), 3u);
            EXPECT_EQ(seen.front(), (Gesture{audioMasterBeginEdit, row.param}));
            EXPECT_EQ(seen[1], (Gesture{audioMasterAutomate, row.param}));
            EXPECT_EQ(seen.back(), (Gesture{audioMasterEndEdit, row.param}));
        }
        else if (row.param >= 126 && row.param <= 128)
        {
            // The host has no waveform parameter; a new zone resets the oscillator's pulse width,
            // which it has, and hears of in a gesture of its own.
            for (const Gesture& g : seen)
                EXPECT_EQ(g.index, row.param - 105) << "opcode " << g.opcode;
        }
        else
        {
            EXPECT_TRUE(seen.empty()) << "the host has no parameter " << row.param;
        }
    }
    EXPECT_EQ(knobs, 27);
}

TEST_F(FrontPanelTest, EverySwitchFollowsAndSetsItsParameter)
{
    open();
    int switches = 0;
    for (const auto& row : kFrontPanelControls)
    {
        if (row.kind != ControlKind::Switch)
            continue;
        ++switches;
        SCOPED_TRACE("control " + std::to_string(row.number) + ", parameter " + std::to_string(row.param));
        checkSwitchRow(dynamic_cast<ASwitch*>(page->getControl(row.number)), row);
    }
    EXPECT_EQ(switches, 17);
    EXPECT_EQ(page->getSwitches().size(), 17u);
}

// The clip lamp lights at the idle after a block whose external input overloads the mixer, and
// goes dark at the first idle more than 100 ms after the last overload it saw; lit and dark look
// apart.
TEST_F(FrontPanelTest, TheClipLampFollowsTheOutputsOverload)
{
    open();
    ALamp* lamp = page->getClipLamp();
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp, page->getControl(30));
    EXPECT_EQ(lamp->getX(), 556);
    EXPECT_EQ(lamp->getY(), 107);
    EXPECT_EQ(lamp->getWidth(), KleoVarnVGuiInterface::getSwitchStyle(34)->width);
    plugin->setParameter(kParamOnExt, 1.0f);    // external input on
    plugin->setParameter(kParamLevelExt, 1.0f); // at full level
    std::vector<float> in(512), left(512), right(512);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    auto play = [&](float level) {
        std::fill(in.begin(), in.end(), level);
        for (int b = 0; b < 4; ++b)
            plugin->processReplacing(inputs, outputs, 512);
    };
    edit()->getInstrumentFacade()->sendNoteOn(60, 100);
    play(0.1f);
    idle();
    EXPECT_EQ(lamp->getState(), 0) << "a quiet input";
    const juce::Image dark = cut(render(), lamp).createCopy();

    play(10.0f);
    idle();
    EXPECT_EQ(lamp->getState(), 1);
    EXPECT_EQ(lamp->getDrawnFrame(), 1);
    const juce::Image lit = cut(render("front-clip-lamp-lit"), lamp).createCopy();
    EXPECT_FALSE(samePixels(dark, lit));

    // The engine's input runs a little behind its output: the first quiet blocks may still
    // report the overload.
    play(0.1f);
    idle();
    play(0.1f);
    TestClock::advance(50);
    idle();
    EXPECT_EQ(lamp->getState(), 1) << "held lit for 100 ms";
    TestClock::advance(51);
    idle();
    EXPECT_EQ(lamp->getState(), 0);
    EXPECT_TRUE(samePixels(cut(render(), lamp), dark));
}

TEST_F(FrontPanelTest, WaveformKnobsSetThePulseWidthWithAModifier)
{
    open();
    linearKnobs();
    const int waves[] = {13, 14, 15};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        auto* knob = dynamic_cast<AKnob*>(page->getControl(waves[i]));
        ASSERT_NE(knob, nullptr);
        const int wave = 126 + i;
        const int width = 21 + i;
        plugin->setParameter(wave, 0.0f);
        plugin->setParameter(width, 0.0f);
        idle();
        for (long modifier : {long(kLButton | kShift), long(kRButton)})
        {
            plugin->setParameter(width, 0.0f);
            dragUp(knob, modifier);
            EXPECT_GT(plugin->getParameter(width), 0.15f);
            EXPECT_FLOAT_EQ(plugin->getParameter(wave), 0.0f) << "the waveform stays";
        }
        dragUp(knob);
        EXPECT_GT(plugin->getParameter(wave), 0.15f) << "without a modifier the waveform";
    }
}

// Whatever host parameter a drag moves, the host hears of it inside a gesture on that parameter and
// ends up with the value the sound has: a waveform knob's drag into another zone resets its
// oscillator's pulse width, and its alternate drag sets the width where the zone allows it.
TEST_F(FrontPanelTest, EveryHostParameterADragMovesReachesTheHostInItsGesture)
{
    open();
    linearKnobs();
    struct Case
    {
        const char* name;
        int control;
        long buttons;
        int presetParam;  // set before the drag (-1: none)
        float presetValue;
    };
    const Case cases[] = {
        {"wave osc 1, plain drag across zones", 13, kLButton, 126, 0.0f},
        {"wave osc 2, plain drag across zones", 14, kLButton, 127, 0.0f},
        {"wave osc 3, plain drag across zones", 15, kLButton, 128, 0.0f},
        {"wave osc 1, alternate drag on a sawtooth", 13, kRButton, 126, 0.45f},
        {"wave osc 3, alternate drag on a sawtooth", 15, kLButton | kShift, 128, 0.45f},
        {"wave osc 2, alternate drag on wide rectangles", 14, kRButton, 127, 0.75f},
        {"fine osc 2, alternate drag", 11, kLButton | kShift, 129, 0.5f},
        {"fine osc 3, alternate drag", 12, kRButton, 130, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.presetParam >= 0)
            plugin->setParameter(c.presetParam, c.presetValue);
        idle();
        // What the host believes before the drag: the plug-in's values.
        float hostView[48];
        for (int i = 0; i < 48; ++i)
            hostView[i] = plugin->getParameter(i);
        host.calls.clear();
        AComponent* knob = page->getControl(c.control);
        ASSERT_NE(knob, nullptr);
        dragUp(knob, c.buttons);
        int open[48] = {};
        for (const auto& call : host.calls)
        {
            if (call.opcode == audioMasterBeginEdit)
                ++open[call.index];
            else if (call.opcode == audioMasterEndEdit)
                --open[call.index];
            else if (call.opcode == audioMasterAutomate)
            {
                EXPECT_GT(open[call.index], 0) << "automate outside a gesture on " << call.index;
                hostView[call.index] = call.opt;
            }
        }
        for (int i = 0; i < 48; ++i)
        {
            EXPECT_EQ(open[i], 0) << "gesture left open on " << i;
            EXPECT_FLOAT_EQ(hostView[i], plugin->getParameter(i)) << "the host's value of parameter " << i;
        }
    }
}

// A width dragged under a waveform with a fixed width (the sawtooths) sent the host each dragged
// value and then the width kept: 0.547, 0.5, 0.594, 0.5 ... which a host recording automation
// recorded as a zig-zag, while the popup read "0.0". The host is told the width the instrument
// keeps, once per move, and the popup shows it; elsewhere the width follows the drag.
TEST_F(FrontPanelTest, AWidthDragTellsTheHostTheWidthKeptOncePerMove)
{
    open();
    linearKnobs();
    struct Case
    {
        const char* name;
        int control;
        int wave;
        float waveValue;
        long buttons;
        float kept;  // < 0: none, the width follows the drag
        const char* shown;
    };
    const Case cases[] = {
        {"osc 1, sawtooth, right-drag", 13, 126, 0.45f, kRButton, 0.5f, "0.50 "},
        {"osc 2, sawtooth, Shift-drag", 14, 127, 0.4f, kLButton | kShift, 0.5f, "0.50 "},
        {"osc 3, sawtooth", 15, 128, 0.45f, kRButton, 0.0f, "0.00 "},
        {"osc 3, inverted saw", 15, 128, 0.25f, kLButton | kShift, 0.0f, "0.00 "},
        {"osc 1, square: the width follows", 13, 126, 0.55f, kRButton, -1.0f, "0.84 "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* knob = dynamic_cast<AKnob*>(page->getControl(c.control));
        ASSERT_NE(knob, nullptr);
        const int width = knob->getSecondId();
        plugin->setParameter(c.wave, c.waveValue);
        plugin->setParameter(width, 0.4f);
        idle();
        host.calls.clear();
        constexpr int kMoves = 8;
        press(knob, 20, 20, c.buttons);
        for (int m = 1; m <= kMoves; ++m)
            drag(knob, 20, 20 - 7 * m);
        const juce::Image shot = render(std::string("front-width-drag-") + (c.kept < 0 ? "square" : "saw") + "-" +
                                        std::to_string(c.control));
        AControlPopup* popup = knob->getPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->getLine(2), std::string("Width Osc") + std::to_string(c.control - 12) + " : " + c.shown +
                                         " (shift + click)");
        release(knob, 20, 20 - 7 * kMoves);

        std::vector<float> told;
        for (const auto& call : host.calls)
            if (call.opcode == audioMasterAutomate)
            {
                EXPECT_EQ(call.index, width);
                told.push_back(call.opt);
            }
        ASSERT_EQ(told.size(), std::size_t(kMoves)) << "once per move";
        for (std::size_t i = 1; i < told.size(); ++i)
            EXPECT_GE(told[i], told[i - 1]) << "no value after " << i << " comes back down";
        if (c.kept >= 0.0f)
            for (float v : told)
                EXPECT_EQ(v, c.kept) << "the width kept, only";
        else
            EXPECT_FLOAT_EQ(told.back(), 0.4f + 7.0f * kMoves / 128.0f);
        EXPECT_EQ(told.back(), plugin->getParameter(width)) << "the host ends with the sound's value";
    }
}

// A host that sets no knob mode (Ardour) leaves the knobs circular. A press a pixel off a knob's
// centre took the gap's angle: CutOff went from 0.70 to 0.00 at the press and to 0.50 at the
// first move, and the host's Touch recording kept the dip. Wherever the press lands on a knob or
// a double knob, the host hears the gesture begin and no value; then the drag turns the value
// from where it stood, in small steps.
TEST_F(FrontPanelTest, InAHostThatSetsNoKnobModeAPressKeepsTheValue)
{
    open();
    struct Knob
    {
        const char* name;
        int control;
        int param;
    };
    const Knob knobs[] = {{"CutOff", 31, kParamCutOff}, {"Fine Osc2 (a double knob)", 11, kParamFineOsc2}};
    const CPoint offsets[] = {{0, 0}, {1, 1}, {-2, 0}, {0, 2}, {0, 12}, {-5, 13}, {0, -14}, {13, 0}};
    const float starts[] = {0.0f, 0.3f, 0.7f, 1.0f};
    for (const auto& k : knobs)
        for (const CPoint& o : offsets)
            for (const float start : starts)
            {
                SCOPED_TRACE(std::string(k.name) + ", press at centre + (" + std::to_string(o.x) + ", " +
                             std::to_string(o.y) + "), value " + std::to_string(start));
                AComponent* knob = page->getControl(k.control);
                ASSERT_NE(knob, nullptr);
                plugin->setParameter(k.param, start);
                idle();
                TestClock::advance(1000);  // no double click
                host.calls.clear();
                const int x = knob->getWidth() / 2 + static_cast<int>(o.x);
                const int y = knob->getHeight() / 2 + static_cast<int>(o.y);
                press(knob, x, y);
                EXPECT_EQ(plugin->getParameter(k.param), start);
                EXPECT_EQ(gestures(), (std::vector<Gesture>{{audioMasterBeginEdit, k.param}})) << "no value at the press";
                // A quarter of a turn around the knob, a pixel at a time, on a circle through the press.
                std::vector<float> told;
                for (int step = 1; step <= 12; ++step)
                {
                    drag(knob, x + step, y - step);
                    for (const auto& call : host.calls)
                        if (call.opcode == audioMasterAutomate && call.index == k.param)
                            told.push_back(call.opt);
                    host.calls.clear();
                }
                release(knob, x + 12, y - 12);
                float previous = start;
                for (float v : told)
                {
                    EXPECT_LE(std::abs(v - previous), 0.1f) << "a jump the host would record";
                    previous = v;
                }
            }
}

// Double clicks within 500 ms set the style's default; after 500 ms the second press is a press.
TEST_F(FrontPanelTest, DoubleClickDefaults)
{
    open();
    linearKnobs();
    struct Case
    {
        int control;
        int param;
        long gap;
        float expected;  // < 0: unchanged
    };
    const Case cases[] = {
        {40, 0, 200, 0.6f},  // volume
        {2, 2, 499, 0.5f},   // tune
        {16, 18, 100, 0.6f}, // level osc 1
        {40, 0, 500, -1},    // too slow
        {31, 26, 100, -1},   // cutoff has no default
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("control " + std::to_string(c.control) + " after " + std::to_string(c.gap) + " ms");
        AComponent* knob = page->getControl(c.control);
        plugin->setParameter(c.param, 0.1f);
        idle();
        TestClock::advance(5000);
        press(knob, 10, 10);
        release(knob, 10, 10);
        TestClock::advance(c.gap);
        press(knob, 10, 10);
        release(knob, 10, 10);
        EXPECT_FLOAT_EQ(plugin->getParameter(c.param), c.expected < 0 ? 0.1f : c.expected);
    }
}

TEST_F(FrontPanelTest, TheTopBandOpensTheOpenPageAndClosesTheLearnWindow)
{
    for (auto where : {std::pair{10, 7}, std::pair{500, 30}, std::pair{1006, 50}})
    {
        SCOPED_TRACE(std::to_string(where.first) + "," + std::to_string(where.second));
        plugin.reset();
        open();
        ASSERT_EQ(plugin->getGuiPage(), 0);
        CPoint p(page->getAbsolutePosX(true) + where.first, page->getAbsolutePosY(true) + where.second);
        frame()->onMouseDown(p, kLButton);
        frame()->onMouseUp(p, kLButton);
        EXPECT_EQ(plugin->getGuiPage(), 1);
        EXPECT_EQ(edit()->getInstrumentFacade()->getLearnWindow(), nullptr);
    }
    // The band is an invisible button above every other control of the page.
    plugin.reset();
    open();
    AButton* band = page->getPageButton();
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(page->getComponents().back(), band);
    EXPECT_EQ(band->getListener(), page);
    EXPECT_EQ(band->getWidth(), 997);
    EXPECT_EQ(band->getHeight(), 44);
    // Just below the band: a knob-free spot of the page does nothing.
    plugin.reset();
    open();
    CPoint below(page->getAbsolutePosX(true) + 600, page->getAbsolutePosY(true) + 52);
    frame()->onMouseDown(below, kLButton);
    frame()->onMouseUp(below, kLButton);
    EXPECT_EQ(plugin->getGuiPage(), 0);
}

// ---- double knobs -----------------------------------------------------------------------------------

class DoubleKnobTest : public FrontPanelTest
{
protected:
    void openOn(int control)
    {
        open();
        linearKnobs();
        knob = dynamic_cast<ADoubleKnob*>(page->getControl(control));
        ASSERT_NE(knob, nullptr);
        fine = knob->getParameterId();
        coarse = knob->getDoubleSecondId();
        plugin->setParameter(fine, 0.5f);
        plugin->setParameter(coarse, 0.5f);
        idle();
        host.calls.clear();
    }
    ADoubleKnob* knob = nullptr;
    int fine = -1;
    int coarse = -1;
};

TEST_F(DoubleKnobTest, APressPicksTheParameterItsGestureEndsOn)
{
    struct Case
    {
        const char* what;
        int control;
        long buttons;
        bool coarseMoves;
    };
    const Case cases[] = {
        {"plain drag, osc 2", 11, kLButton, false},
        {"shift drag, osc 2", 11, kLButton | kShift, true},
        {"right drag, osc 3", 12, kRButton, true},
        {"plain drag, osc 3", 12, kLButton, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        plugin.reset();
        openOn(c.control);
        EXPECT_EQ(fine, c.control == 11 ? 16 : 17);
        EXPECT_EQ(coarse, c.control == 11 ? 129 : 130);
        dragUp(knob, c.buttons);
        const int moved = c.coarseMoves ? coarse : fine;
        const int still = c.coarseMoves ? fine : coarse;
        EXPECT_GT(plugin->getParameter(moved), 0.6f);
        EXPECT_FLOAT_EQ(plugin->getParameter(still), 0.5f);
        EXPECT_EQ(knob->getActiveParameter(), c.coarseMoves ? 2 : 1);
        const std::vector<Gesture> seen = gestures();
        // Fine tune is a host parameter, coarse tune an internal one.
        if (c.coarseMoves)
            EXPECT_TRUE(seen.empty());
        else
        {
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.front(), (Gesture{audioMasterBeginEdit, fine}));
            EXPECT_EQ(seen.back(), (Gesture{audioMasterEndEdit, fine}));
        }
    }
}

// A value for the other parameter arriving mid-drag (the host's automation) neither moves the
// drag to that parameter nor ends the gesture on it.
TEST_F(DoubleKnobTest, AHostValueMidDragKeepsTheGestureOnItsParameter)
{
    openOn(11);
    press(knob, 20, 20);
    drag(knob, 20, 10);
    plugin->setParameter(coarse, 0.9f);
    idle();
    drag(knob, 20, 0);
    release(knob, 20, 0);
    EXPECT_FLOAT_EQ(plugin->getParameter(coarse), 0.9f) << "the drag stayed on fine tune";
    EXPECT_GT(plugin->getParameter(fine), 0.6f);
    const std::vector<Gesture> seen = gestures();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (Gesture{audioMasterBeginEdit, fine}));
    EXPECT_EQ(seen.back(), (Gesture{audioMasterEndEdit, fine}));
    EXPECT_EQ(host.count(audioMasterBeginEdit), 0);  // gestures() cleared them
    // After the gesture the knob follows whichever parameter changes last.
    plugin->setParameter(coarse, 1.0f);
    idle();
    EXPECT_EQ(knob->getActiveParameter(), 2);
    EXPECT_EQ(knob->getFrameIndex(), knob->getStyle()->frameCount - 1);
    plugin->setParameter(fine, 0.0f);
    idle();
    EXPECT_EQ(knob->getActiveParameter(), 1);
    EXPECT_EQ(knob->getFrameIndex(), 0);
    // And the wheel steps that one.
    knob->onWheel(20, 20, 1.0f);
    EXPECT_GT(plugin->getParameter(fine), 0.0f);
    EXPECT_FLOAT_EQ(plugin->getParameter(coarse), 1.0f);
}

TEST_F(DoubleKnobTest, ADoubleClickResetsBothThenGoesOnAsAPress)
{
    openOn(11);
    plugin->setParameter(fine, 0.1f);
    plugin->setParameter(coarse, 0.9f);
    idle();
    press(knob, 20, 20);
    release(knob, 20, 20);
    host.calls.clear();
    TestClock::advance(200);
    press(knob, 20, 20, kLButton | kShift);
    EXPECT_FLOAT_EQ(plugin->getParameter(fine), 0.5f);
    EXPECT_FLOAT_EQ(plugin->getParameter(coarse), 0.5f);
    drag(knob, 20, 0);
    release(knob, 20, 0);
    EXPECT_GT(plugin->getParameter(coarse), 0.6f) << "the press goes on with shift: coarse";
    EXPECT_FLOAT_EQ(plugin->getParameter(fine), 0.5f);
    // The reset is bracketed on fine (the host's); the rest is the coarse drag, which it never sees.
    const std::vector<Gesture> seen = gestures();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (Gesture{audioMasterBeginEdit, fine}));
    EXPECT_EQ(seen[1], (Gesture{audioMasterAutomate, fine}));
    EXPECT_EQ(seen[2], (Gesture{audioMasterEndEdit, fine}));
}

// In learn mode a press learns the main parameter; with shift the second one, but only when the
// main one is controllable by MIDI. Nothing is set and no gesture begins.
TEST(DoubleKnobAlone, LearningTakesTheMainParameterUnlessShiftAndControllable)
{
    struct LearningInstrument : TestInstrument
    {
        using TestInstrument::TestInstrument;
        bool controllable = true;
        std::vector<int> learnt;
        bool isLearningControl() override { return true; }
        bool isMidiControlable(int) override { return controllable; }
        void startLearningControl(int id) override { learnt.push_back(id); }
    };
    struct Case
    {
        bool controllable;
        int buttons;
        int expected;
    };
    const Case cases[] = {
        {true, kLButton, 16}, {true, kLButton | kShift, 129}, {true, kRButton, 129},
        {false, kLButton | kShift, 16}, {false, kLButton, 16},
    };
    AKnobStyle style(nullptr, 40, 40, 64, false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.controllable) + " " + std::to_string(c.buttons));
        FakeVstInst plugin;
        LearningInstrument instrument{&plugin};
        instrument.controllable = c.controllable;
        ADoubleKnob knob(&style, &instrument, 16, 129, true);
        EXPECT_TRUE(knob.mousePressed(20, 20, c.buttons));
        knob.mouseReleased(20, 20);
        EXPECT_EQ(instrument.learnt, std::vector<int>{c.expected});
        EXPECT_TRUE(plugin.calls.empty()) << plugin.calls.front();
    }
}

// A style that snaps to frames makes every value it sets a multiple of 1 / (frames - 1).
TEST(DoubleKnobAlone, SnappingStylesSetWholeFrames)
{
    FakeVstInst plugin;
    TestInstrument instrument{&plugin};
    AKnobStyle style(nullptr, 40, 40, 5, false);
    style.stepped = true;
    ADoubleKnob knob(&style, &instrument, 16, 129, false);
    for (float v : {0.0f, 0.1f, 0.26f, 0.5f, 0.74f, 0.99f, 1.0f})
    {
        knob.setValue(v);
        const float set = instrument.getParameter(kParamFineOsc2);
        EXPECT_FLOAT_EQ(set * 4.0f, std::floor(set * 4.0f)) << v;
        EXPECT_LE(set, v);
        EXPECT_EQ(knob.getFrameIndex(), static_cast<int>(set * 4.0f + 0.001f));
    }
}

// A name or value text of the plug-in longer than the knob's and the popup's buffers is cut to
// them (the sanitizer build sees any copy past their ends).
TEST(DoubleKnobAlone, OverlongTextsAreCutToTheirBuffers)
{
    struct WordyPlugin : FakeVstInst
    {
        std::string text = std::string(3000, 'x');
        const char* ParamToValue(int) override { return text.c_str(); }
        const char* ParamName(int) override { return text.c_str(); }
    };
    juce::ScopedJuceInitialiser_GUI gui;
    WordyPlugin plugin;
    TestInstrument instrument{&plugin};
    AKnobStyle style(nullptr, 40, 40, 64, false);
    ADoubleKnob knob(&style, &instrument, 16, 129, false);
    EXPECT_EQ(std::strlen(knob.getDoubleName()), std::size_t(ADoubleKnob::kNameSize - 1));
    COffscreenContext context(nullptr, 300, 60, kWhiteCColor);
    knob.getFreqPopup()->paint(&context, 0, 0);
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(std::strlen(knob.getFreqPopup()->getLine(line)),
                  line == 0 ? std::size_t(ADoubleKnob::kNameSize - 1) : std::size_t(AOscFreqPopup::kTextSize - 1))
            << line;
}

// The popup opens right of and below a knob in the upper left of the editor, left of and above
// one past x 500 or y 400; its words are the plug-in's value texts.
TEST_F(DoubleKnobTest, ThePopupSideAndWords)
{
    openOn(11);
    press(knob, 20, 20);
    AOscFreqPopup* popup = knob->getFreqPopup();
    ASSERT_EQ(edit()->getMainPanel()->getWindow(), popup);
    // At least 256 wide, wider where a line needs it ("... (shift + click)").
    EXPECT_GE(popup->getWidth(), 256);
    EXPECT_EQ(popup->getHeight(), 43);
    EXPECT_EQ(popup->getX(), knob->getX() + knob->getWidth());
    EXPECT_EQ(popup->getY(), knob->getY() + knob->getHeight());

    for (int i = 0; i < 4; ++i)
    {
        edit()->getWidgetFrame()->idle(0, 0);
        edit()->getCFrame()->updateBackingImage();
    }
    const juce::Image image = vstgui_juce::renderFrame(*edit()->getCFrame());
    const std::filesystem::path dir = KLEO_PNG_DIR;
    std::filesystem::create_directories(dir);
    juce::File file(juce::String((dir / "front-double-knob-popup.png").string()));
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    out.flush();
    EXPECT_STREQ(popup->getLine(0), "Fine Osc2");
    EXPECT_EQ(std::string(popup->getLine(1)).rfind("Coarse tune: ", 0), 0u) << popup->getLine(1);
    EXPECT_EQ(std::string(popup->getLine(2)).rfind("Fine tune: ", 0), 0u) << popup->getLine(2);
    // The popup's fill, inside its frame.
    const int px = popup->getAbsolutePosX(true) + 200;
    const int py = popup->getAbsolutePosY(true) + 38;
    EXPECT_EQ(image.getPixelAt(px, py), juce::Colour(224, 208, 160));
    release(knob, 20, 20);
    EXPECT_EQ(edit()->getMainPanel()->getWindow(), nullptr);

    // Past x 500 in the editor: left; past y 400: above.
    struct Place
    {
        int x, y;
        int popupX, popupY;
    };
    const int w = knob->getWidth();
    const int h = knob->getHeight();
    const int pw = popup->getWidth();
    const Place places[] = {{469, 100, 469 + w, 100 + h}, {700, 100, 700 - pw, 100 + h},
                            {700, 380, 700 - pw, 380 - 43}, {100, 380, 100 + w, 380 - 43}};
    for (const auto& p : places)
    {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        knob->setLocation(p.x, p.y);
        knob->showControlPopup();
        EXPECT_EQ(popup->getX(), p.popupX);
        EXPECT_EQ(popup->getY(), p.popupY);
        knob->hideControlPopup();
    }
}
}  // namespace
