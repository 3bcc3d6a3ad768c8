// The open page in an opened editor: every bound control of its layout follows and sets its
// parameter (menus send their entries' values), the section notifications, the recorder section's
// choice of recorder, the matrix switch, the idle relays, the curve editor window, the page band,
// the registrations the page withdraws, and pictures of the page by section.

#include "AButton.h"
#include "AKleoVarnKeyboard.h"
#include "ACloseButton.h"
#include "AChoice.h"
#include "AChoiceStyle.h"
#include "AFrame.h"
#include "AKnob.h"
#include "ASlider.h"
#include "ASwitch.h"
#include "AutomationBigCurveEdit.h"
#include "AutomationCurveEditWindow.h"
#include "AutomationSmallCurveView.h"
#include "BitmapManager.h"
#include "CFrame.h"
#include "COptionMenu.h"
#include "CurvePoints.h"
#include "EditorTestSupport.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVKeyboardPanel.h"
#include "KleoVarnVOpenControlPanel.h"
#include "KleoVarnVOpenLayout.h"
#include "KleoVarnVpanel.h"
#include "PanelMouseFixture.h"
#include "VSTGUIDefs.h"
#include "VSTGUIJuce.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace kleo::test;
using kleo::editor::ControlKind;
using kleo::editor::kOpenPanelControls;

namespace
{
// Fixture for an editor that starts on the open page. The tests change parameters on the plug-in
// and look at the widgets, or work the widgets and look at the plug-in and at the gestures the
// host recorded. The pointers are borrowed from the editor and stay null until open() has run.
class OpenPageTest : public PanelMouseTest
{
protected:
    void open()
    {
        makePlugin();
        // Set before the editor opens, so the page is there at once and no opening animation has
        // to be run through.
        plugin->setGuiPage(1);  // the editor opens on the open page
        ASSERT_TRUE(edit()->openOffscreen());
        TestClock::set(100000);
        // Whatever the host heard while the editor opened is dropped, so the tests start from an
        // empty record.
        host.calls.clear();
        page = edit()->getMainPanel()->getOpenPage();
        ASSERT_NE(page, nullptr);
        facade = edit()->getInstrumentFacade();
        gui = facade->getGuiInterface();
    }
    // Chooses a menu entry by its index, not by the value it sends. The menu's value is set and
    // the choice told of it directly, so no popup has to be opened.
    void pick(AChoice* choice, int entry)
    {
        choice->getMenu()->setValue(static_cast<float>(entry));
        choice->valueChanged(choice->getMenu());
    }
    // Runs the engine for a number of 44-sample blocks and drops the sound. Some states the page
    // shows change only when audio is processed. In this fixture the name means sound; pictures
    // come from picture().
    void render(int blocks)
    {
        std::vector<float> left(44), right(44);
        float* outs[2] = {left.data(), right.data()};
        for (int b = 0; b < blocks; ++b)
            plugin->processReplacing(nullptr, outs, 44);
    }
    juce::Image picture()
    {
        // Several rounds of idle and backing-image update come before the frame is drawn, so
        // changes that wait for an idle have reached the picture.
        for (int i = 0; i < 12; ++i)
        {
            edit()->getWidgetFrame()->idle(0, 0);
            edit()->getCFrame()->updateBackingImage();
        }
        return vstgui_juce::renderFrame(*edit()->getCFrame());
    }
    // A part of the page, in page coordinates, as a PNG.
    void savePart(const juce::Image& image, const char* name, juce::Rectangle<int> area)
    {
        // The picture covers the whole frame, so the page's absolute position is added to the area
        // asked for.
        const int ox = page->getAbsolutePosX(true);
        const int oy = page->getAbsolutePosY(true);
        const juce::Image part = image.getClippedImage(area.translated(ox, oy));
        const std::filesystem::path dir = KLEO_PNG_DIR;
        std::filesystem::create_directories(dir);
        juce::File file(juce::String((dir / (std::string("open-page-") + name + ".png")).string()));
        // juce::FileOutputStream writes on from the end of an existing file, so an older picture
        // has to go first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(part, out);
    }

    KleoVarnVOpenControlPanel* page = nullptr;
    KleoVarnVInterface* facade = nullptr;
    GuiInterface* gui = nullptr;
};

// Counts the calls for each id and keeps the last value. Tests must withdraw it from the gui
// before it goes out of scope.
struct Counter : AParameterReceptor
{
    // Reading an id that was never heard gives 0 but also inserts it. A check with empty()
    // therefore means something only after a clear() with no lookups in between.
    std::map<int, int> times;
    std::map<int, float> last;
    void setParameter(int id, float value) override
    {
        ++times[id];
        last[id] = value;
    }
    void setHighlight(float) override {}
};
} // namespace

TEST_F(OpenPageTest, EveryKnobAndSliderFollowsAndSetsItsParameter)
{
    open();
    plugin->setParameter(kParamTrappeModul, 1.0f); // the matrix amounts answer only while the matrix is on
    // Linear mode lets a straight upward drag raise a knob.
    linearKnobs();
    int knobs = 0;
    for (const auto& row : kOpenPanelControls)
    {
        const auto& c = row.control;
        if (c.kind != ControlKind::Knob && c.kind != ControlKind::DoubleKnob)
            continue;
        // Counted so that a table which lost rows, or a loop which skipped them, cannot pass
        // unnoticed.
        ++knobs;
        SCOPED_TRACE("control " + std::to_string(c.number) + ", parameter " + std::to_string(c.param));
        // The cast gives null when the layout's number belongs to another kind of widget, and the
        // assertion below catches that.
        auto* knob = dynamic_cast<AKnob*>(page->getControl(c.number));
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->getX(), c.x);
        EXPECT_EQ(knob->getY(), c.y);
        EXPECT_EQ(knob->getStyle(), KleoVarnVGuiInterface::getKnobStyle(c.style));
        EXPECT_TRUE(knob->isAssignable());
        const int frames = knob->getStyle()->frameCount;
        plugin->setParameter(c.param, 0.0f);
        // The knob's picture is checked after an idle: value 0 must show frame 0, and value 1 the
        // last one, frames - 1.
        idle();
        EXPECT_EQ(knob->getFrameIndex(), 0);
        plugin->setParameter(c.param, 1.0f);
        idle();
        EXPECT_EQ(knob->getFrameIndex(), frames - 1);
        // Back to the bottom, so the drag has the whole range above it. The host's record is
        // cleared after this, leaving the drag's own calls alone in it.
        plugin->setParameter(c.param, 0.0f);
        idle();
        host.calls.clear();
        dragUp(knob);
        EXPECT_GT(plugin->getParameter(c.param), 0.1f) << "a drag up raises it";
        const std::vector<Gesture> seen = gestures();
        // What the host hears depends on the id. Below 48 the parameter is the host's own, with a
        // begin, at least one change and an end. Ids 126 to 128 may show only as 21 to 23, the id
        // less 105. The others must stay silent.
        if (c.param < 48)
        {
            ASSERT_GE(seen.size(), 3u);
            EXPECT_EQ(seen.front(), (Gesture{audioMasterBeginEdit, c.param}));
            EXPECT_EQ(seen.back(), (Gesture{audioMasterEndEdit, c.param}));
        }
        else if (c.param >= 126 && c.param <= 128)
        {
            // The host has no waveform parameter; a new zone resets the oscillator's pulse width,
            // which it has, and hears of in a gesture of its own.
            for (const Gesture& g : seen)
                EXPECT_EQ(g.index, c.param - 105) << "opcode " << g.opcode;
        }
        else
        {
            EXPECT_TRUE(seen.empty()) << "the host has no parameter " << c.param;
        }
    }
    EXPECT_EQ(knobs, 49);

    for (const auto& row : kOpenPanelControls)
    {
        const auto& c = row.control;
        if (c.kind != ControlKind::Slider && c.kind != ControlKind::Switch)
            continue;
        SCOPED_TRACE("control " + std::to_string(c.number) + ", parameter " + std::to_string(c.param));
        AComponent* w = page->getControl(c.number);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getX(), c.x);
        EXPECT_EQ(w->getY(), c.y);
        plugin->setParameter(c.param, 0.0f);
        idle();
        // Read back and not assumed to be 0, since the comparisons below are with what the plug-in
        // really holds.
        const float before = plugin->getParameter(c.param);
        if (c.kind == ControlKind::Slider)
        {
            dragUp(w);
            EXPECT_GT(plugin->getParameter(c.param), before) << "a drag up raises it";
            continue;
        }
        // The switch is clicked near its bottom and then near its top. The value left by the
        // second click must differ from the one that setting 0 gave.
        press(w, w->getWidth() / 2, w->getHeight() - 2);
        release(w, w->getWidth() / 2, w->getHeight() - 2);
        press(w, w->getWidth() / 2, 2);
        release(w, w->getWidth() / 2, 2);
        EXPECT_NE(plugin->getParameter(c.param), before) << "a click changes it";
    }
}

TEST_F(OpenPageTest, MenusSendTheirEntriesValuesAndTheMatrixSwitchEnablesTheMatrix)
{
    open();
    plugin->setParameter(kParamTrappeModul, 1.0f);
    for (int r = 0; r < 8; ++r)
    {
        SCOPED_TRACE(r);
        AChoice* source = page->getMatrixSource(r);
        AChoice* destination = page->getMatrixDestination(r);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(destination, nullptr);
        // The ids alternate with the destination first: row 0 has 168 and 169, row 7 has 182 and
        // 183.
        EXPECT_EQ(source->getParameterId(), 169 + 2 * r);
        EXPECT_EQ(destination->getParameterId(), 168 + 2 * r);
        EXPECT_EQ(source->getX(), kleo::editor::kMatrixRows[static_cast<std::size_t>(r)].sourceX);
        EXPECT_EQ(source->getWidth(), 54);
        EXPECT_EQ(source->getHeight(), 10);
        // The last source entry is "Off", value 12.
        const int last = source->getStyle()->getNbChoice() - 1;
        pick(source, last);
        EXPECT_EQ(plugin->getParameter(169 + 2 * r), 12.0f);
        pick(destination, 2);
        // The entry's value comes from the menu's style, so index 2 need not send 2.
        EXPECT_EQ(plugin->getParameter(168 + 2 * r), static_cast<float>(destination->getStyle()->getChoiceValue(2)));
    }

    // Counts the widgets in the wanted state: source menu, destination menu and amount knob
    // (controls 28 to 35) for eight rows. 24 means that none was left out.
    auto matrixEnabled = [&](bool on) {
        int n = 0;
        for (int r = 0; r < 8; ++r)
        {
            n += page->getMatrixSource(r)->isEnabled() == on;
            n += page->getMatrixDestination(r)->isEnabled() == on;
            n += page->getControl(28 + r)->isEnabled() == on;
        }
        return n;
    };
    // There is no idle between the change and the count, so the matrix has to follow the switch
    // within the call.
    plugin->setParameter(kParamTrappeModul, 0.0f);
    EXPECT_EQ(matrixEnabled(false), 24);
    plugin->setParameter(kParamTrappeModul, 1.0f);
    EXPECT_EQ(matrixEnabled(true), 24);

    // Quantise menus send the choice index.
    pick(page->getRecorderQuantize(0), 3);
    EXPECT_EQ(plugin->getParameter(kParamCourbe1Quant), 3.0f);
}

TEST_F(OpenPageTest, OperatingASectionsControlAsksForThatSection)
{
    open();
    linearKnobs();
    Counter heard;
    // These four ids are requests to show a section. Listening to all of them lets the test see a
    // wrong request as well as a missing one.
    for (int id : {244, 245, 247, 248})
        gui->addParameterListener(id, &heard);
    struct Case
    {
        int control;  // row of the layout
        int notification;
    };
    // Controls 39, 40 and 71 belong to one section, 42, 46 and 72 to another, 47 and 49 to a
    // third. The fourth request, 245, is tried at the end through a recorder menu.
    const Case cases[] = {{40, 247}, {39, 247}, {71, 247}, {42, 248}, {46, 248}, {72, 248}, {47, 244}, {49, 244}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.control);
        heard.times.clear();
        AComponent* w = page->getControl(c.control);
        ASSERT_NE(w, nullptr);
        // A knob has to be dragged to change. The others answer to a click near their top.
        if (dynamic_cast<AKnob*>(w) != nullptr)
            dragUp(w);
        else
        {
            press(w, w->getWidth() / 2, 2);
            release(w, w->getWidth() / 2, 2);
        }
        // At least one, because a single drag may ask more than once.
        EXPECT_GE(heard.times[c.notification], 1);
        for (int other : {244, 245, 247, 248})
        {
            if (other != c.notification)
            {
                EXPECT_EQ(heard.times[other], 0) << other;
            }
        }
    }
    // Controls of no section ask for none.
    heard.times.clear();
    // The map was cleared just above and not read since, so empty() shows that none of the four
    // requests came.
    dragUp(page->getControl(17));
    EXPECT_TRUE(heard.times.empty());
    // Recorder controls ask for the recorder section.
    pick(page->getRecorderQuantize(0), 2);
    EXPECT_EQ(heard.times[245], 1);
    // The counter is a local, so it has to leave the listener list before the test ends.
    gui->removeParameterListener(&heard);
}

// The whole road from the mouse to the plug-in: a control of a switched-off section dragged
// through the frame host is one gesture on its own parameter for the host (the recorder's
// settings are not the host's to see); at the next idle the toolbar turns the section's switch on
// in the plug-in, a switch the host does not see either. With the section on, the same drag
// leaves the switch alone.
TEST_F(OpenPageTest, DraggingAControlOfASwitchedOffSectionTurnsTheSectionOnInThePlugin)
{
    open();
    linearKnobs();
    struct Case
    {
        const char* name;
        // A function, so the widget is fetched from the page when its case runs.
        std::function<AComponent*()> control;
        int param;
        bool hostSees;
        int sectionSwitch;
    };
    const Case cases[] = {
        {"chorus depth", [&] { return page->getControl(40); }, 5, true, 113},
        {"delay wet", [&] { return page->getControl(46); }, 11, true, 115},
        {"vowel resonance", [&] { return page->getControl(48); }, 47, true, 166},
        {"recorder 1 amount", [&] { return page->getRecorderAmount(0); }, 198, false, 167},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AComponent* w = c.control();
        ASSERT_NE(w, nullptr);
        plugin->setParameter(c.sectionSwitch, 0.0f);
        plugin->setParameter(c.param, 0.2f);
        idle();
        // Reading the gestures also empties the record, so this call throws away what the set-up
        // left.
        gestures();
        dragUp(w);
        EXPECT_GT(plugin->getParameter(c.param), 0.2f);
        // The drag must reach the host as exactly one begin, one change and one end, in this
        // order.
        const std::vector<Gesture> one{
            {audioMasterBeginEdit, c.param}, {audioMasterAutomate, c.param}, {audioMasterEndEdit, c.param}};
        EXPECT_EQ(gestures(), c.hostSees ? one : std::vector<Gesture>{});
        // The drag only leaves a request behind; the section's switch moves at the idle below and
        // not within the mouse handling.
        EXPECT_LT(plugin->getParameter(c.sectionSwitch), 0.5f) << "the toolbar acts at its idle";
        idle();
        EXPECT_GT(plugin->getParameter(c.sectionSwitch), 0.5f);
        EXPECT_TRUE(gestures().empty());

        // The second drag starts from the same value but with the section already on. The host may
        // hear of the dragged parameter and of nothing else.
        plugin->setParameter(c.param, 0.2f);
        dragUp(w);
        idle();
        EXPECT_GT(plugin->getParameter(c.sectionSwitch), 0.5f);
        for (const Gesture& g : gestures())
            EXPECT_EQ(g.index, c.param) << "opcode " << g.opcode;
    }
}

TEST_F(OpenPageTest, TheRecorderSectionShowsOneRecorderAtATime)
{
    open();
    // Gives the index of the recorder shown, or -1 for none. The quantise menu sets the standard:
    // the loop, amount and speed controls of the same recorder must agree with it, and a second
    // visible recorder fails.
    auto visibleRecorder = [&] {
        int shown = -1;
        for (int k = 0; k < 4; ++k)
        {
            const bool v = page->getRecorderQuantize(k)->isVisible();
            EXPECT_EQ(page->getRecorderLoop(k)->isVisible(), v);
            EXPECT_EQ(page->getRecorderAmount(k)->isVisible(), v);
            EXPECT_EQ(page->getRecorderSpeed(k)->isVisible(), v);
            EXPECT_TRUE(page->getRecorderDestination(k)->isVisible()) << "destination menus always show";
            if (v)
            {
                EXPECT_EQ(shown, -1) << "one recorder at a time";
                shown = k;
            }
        }
        return shown;
    };
    EXPECT_EQ(visibleRecorder(), 0);
    EXPECT_EQ(page->getRecorderButton(0)->getStatus(), 1);

    struct Case
    {
        const char* name;
        std::function<void()> act;
        int recorder;
    };
    Counter heard;
    gui->addParameterListener(245, &heard);
    // Indices outside 0 to 3 wrap round and are not clamped: 5 gives recorder 1 (5 - 4) and -4
    // gives recorder 0. Each case starts from the recorder the one before it chose, so each has to
    // bring about a change.
    const Case cases[] = {
        {"setEditedCurve(5)", [&] { page->setEditedCurve(5); }, 1},
        {"recorder 3's destination menu", [&] { pick(page->getRecorderDestination(2), 3); }, 2},
        {"select button 4", [&] { page->getRecorderButton(3)->mousePressed(3, 3, 2); }, 3},
        {"setEditedCurve(-4)", [&] { page->setEditedCurve(-4); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(visibleRecorder(), c.recorder);
        EXPECT_EQ(page->getEditedCurve(), c.recorder);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(page->getRecorderButton(k)->getStatus(), k == c.recorder ? 1 : 0) << k;
        // The choice is held in several places, which must agree after each case: the page, the
        // select buttons, the small curve view and the facade.
        EXPECT_EQ(page->getCurveView()->getShownCurve(), c.recorder);
        EXPECT_EQ(facade->currentCurve, c.recorder);
    }
    // Four cases but two requests: calling setEditedCurve directly changes the recorder without
    // asking for the section.
    EXPECT_EQ(heard.times[245], 2) << "the menu and the select button ask for the section";
    gui->removeParameterListener(&heard);
}

TEST_F(OpenPageTest, IdleRelaysRecordStatesTrailsAndTheTick)
{
    open();
    Counter heard;
    // 186 is the tick and 187 the trail. The other four are the record states of recorders 1 to 4,
    // twelve ids apart.
    for (int id : {186, 187, 197, 209, 221, 233})
        gui->addParameterListener(id, &heard);
    // The page's own idle is called here and not the fixture's, so one call counts as exactly one
    // idle.
    page->idle();
    for (int id : {197, 209, 221, 233})
        EXPECT_EQ(heard.times[id], 1) << "the first idle sends all four states: " << id;
    EXPECT_EQ(heard.times[186], 1);
    heard.times.clear();
    page->idle();
    for (int id : {197, 209, 221, 233})
        EXPECT_EQ(heard.times[id], 0) << "unchanged states are not sent again";
    EXPECT_EQ(heard.times[186], 1) << "the tick comes at every idle";

    // Arming recorder 2 changes its state: only that one is relayed.
    plugin->setParameter(kParamCourbe2Write, 0.75f);
    // The engine has to process a little sound before the recorder's state follows the parameter.
    render(2);
    heard.times.clear();
    page->idle();
    EXPECT_EQ(heard.times[209], 1);
    // The state is relayed and not the parameter's value: 0.75 was set, 1 is heard.
    EXPECT_EQ(heard.last[209], 1.0f);
    EXPECT_EQ(heard.times[197], 0);
    // Disarmed again, so that the trail below is one of playback and not of recording.
    plugin->setParameter(kParamCourbe2Write, 0.0f);

    // A trail that moved: 187 once, then not again until it moves again.
    plugin->setParameter(kParamOnMotionRecorder, 1.0f);
    plugin->setParameter(kParamCourbe1Dest, 3.0f);
    plugin->TraitEvenement(60, 100, 0);
    // 202 blocks of 44 samples make 8888 samples, enough for recorder 1's trail to move while the
    // note is held.
    render(202);
    heard.times.clear();
    page->idle();
    EXPECT_EQ(heard.times[187], 1);
    EXPECT_EQ(heard.last[187], 0.0f);
    page->idle();
    // Still 1 in total: the counts were not cleared, and no sound was processed between the two
    // idles.
    EXPECT_EQ(heard.times[187], 1);
    plugin->TraitEvenement(60, 0, 0);
    gui->removeParameterListener(&heard);
}

TEST_F(OpenPageTest, TheCurveEditorWindowOpensFromTheViewAndTheRequestIds)
{
    open();
    EXPECT_NE(page->getCurveWindow(), nullptr) << "made with the page, hidden";
    // The page holds the window from the start, but the main panel names it only while it is
    // shown.
    EXPECT_EQ(edit()->getMainPanel()->getWindow(), nullptr);
    AutomationCurveEditWindow* window = page->getCurveWindow();

    page->setEditedCurve(2);
    press(page->getCurveView(), 20, 20);
    release(page->getCurveView(), 20, 20);
    EXPECT_EQ(edit()->getMainPanel()->getWindow(), window);
    // The window is placed at (164, 146) on the page, and the page's own position is added because
    // the window is measured from the page's parent.
    EXPECT_EQ(window->getX(), 164 + page->getX());
    EXPECT_EQ(window->getY(), 146 + page->getY());
    // A click on the view while the window is open must keep the same window.
    press(page->getCurveView(), 20, 20);
    release(page->getCurveView(), 20, 20);
    EXPECT_EQ(page->getCurveWindow(), window) << "no second window";

    struct Request
    {
        int id;
        int curve;
    };
    // The id less 238 is the curve: 241 asks for curve 3. Curve 2 was chosen before and the window
    // is already open, so each request has to switch the curve it shows.
    for (const Request& r : {Request{238, 0}, Request{241, 3}, Request{239, 1}})
    {
        plugin->setParameter(r.id, 1.0f);
        EXPECT_EQ(window->getPane()->getCurrentCurve(), r.curve) << r.id;
        EXPECT_EQ(edit()->getMainPanel()->getWindow(), window);
    }
    page->closeCurveWindow();
    EXPECT_EQ(edit()->getMainPanel()->getWindow(), nullptr);
}

// The close box is a hot zone over the mark the window's background draws: the mark shows in the
// editor's picture, and a click on it through the frame hides the window (kept for the next
// opening) without touching a parameter; a click beside it does nothing.
TEST_F(OpenPageTest, TheCurveEditorsCloseBoxShowsAndClosesThroughTheFrame)
{
    open();
    AutomationCurveEditWindow* window = page->getCurveWindow();
    ASSERT_NE(window, nullptr);
    KleoVarnVpanel* main = edit()->getMainPanel();
    press(page->getCurveView(), 20, 20);
    release(page->getCurveView(), 20, 20);
    ASSERT_EQ(main->getWindow(), window);
    ACloseButton* close = window->getCloseButton();
    // The size and place of the box drawn in the background. The pixel checks below use offsets
    // from this corner, so they hold only while zone and drawing coincide.
    EXPECT_EQ(close->getX(), 424);
    EXPECT_EQ(close->getY(), 13);
    EXPECT_EQ(close->getWidth(), 12);
    EXPECT_EQ(close->getHeight(), 12);
    EXPECT_EQ(close->getUserId(), AutomationCurveEditWindow::kCloseId);

    const juce::Image image = picture();
    const int wx = window->getAbsolutePosX(true);
    const int wy = window->getAbsolutePosY(true);
    // savePart takes page coordinates, so the page's absolute position is taken off the window's.
    savePart(image, "curve-window", {wx - page->getAbsolutePosX(true), wy - page->getAbsolutePosY(true),
                                     window->getWidth(), window->getHeight()});
    // A white box with a dark frame and a dark cross through its middle.
    const int cx = close->getAbsolutePosX(true);
    const int cy = close->getAbsolutePosY(true);
    // The points are chosen in a box of 12 by 12: (6, 2) and (2, 6) lie between the arms of the
    // cross, (6, 6) and (4, 4) on its diagonal, (6, 0) on the top edge and (11, 6) on the right
    // one.
    EXPECT_GT(image.getPixelAt(cx + 6, cy + 2).getBrightness(), 0.9f) << "the box";
    EXPECT_GT(image.getPixelAt(cx + 2, cy + 6).getBrightness(), 0.9f) << "the box";
    EXPECT_LT(image.getPixelAt(cx + 6, cy + 6).getBrightness(), 0.5f) << "the cross";
    EXPECT_LT(image.getPixelAt(cx + 4, cy + 4).getBrightness(), 0.5f) << "the cross";
    EXPECT_LT(image.getPixelAt(cx + 6, cy).getBrightness(), 0.5f) << "the frame";
    EXPECT_LT(image.getPixelAt(cx + 11, cy + 6).getBrightness(), 0.5f) << "the frame";

    // Empties the gesture record, so the check after the clicks sees only what they caused.
    gestures();
    // Column 420 is four to the left of the box, which starts at 424, and row 19 is at its middle
    // height.
    press(window, 424 - 4, 13 + 6);
    release(window, 424 - 4, 13 + 6);
    EXPECT_EQ(main->getWindow(), window) << "beside the box";
    press(close, 6, 6);
    release(close, 6, 6);
    EXPECT_EQ(main->getWindow(), nullptr);
    // Closing hides the window but the page keeps the same object, which the view shows again
    // below.
    EXPECT_EQ(page->getCurveWindow(), window);
    EXPECT_TRUE(gestures().empty());

    // Shown again by the view, it closes again.
    press(page->getCurveView(), 20, 20);
    release(page->getCurveView(), 20, 20);
    ASSERT_EQ(main->getWindow(), window);
    // Close to the corner this time: the zone takes clicks away from its middle too.
    press(close, 1, 1);
    release(close, 1, 1);
    EXPECT_EQ(main->getWindow(), nullptr);
}

TEST_F(OpenPageTest, TheBandBringsBackTheFrontPage)
{
    open();
    AButton* band = page->getPageButton();
    EXPECT_EQ(band->getX(), 10);
    EXPECT_EQ(band->getY(), 164);
    EXPECT_EQ(band->getWidth(), 997);
    EXPECT_EQ(band->getHeight(), 48);
    // Called on the button itself, so the point is in the button's own coordinates and the frame
    // takes no part.
    band->mousePressed(5, 5, 2);
    band->mouseReleased(5, 5);
    EXPECT_EQ(plugin->getGuiPage(), 0);
}

TEST_F(OpenPageTest, APageWithdrawsItsRegistrationsWhenItGoes)
{
    open();
    // Two counts are taken: the total finds a registration left behind under any id, and the one
    // for the matrix switch shows that a page registers there exactly once.
    const std::size_t before = gui->getParameterListenerCount();
    const std::size_t matrix = gui->getParameterListenerCount(kParamTrappeModul);
    {
        // A second page on the same facades, in a block of its own so that its destructor runs
        // before the counts are compared again.
        KleoVarnVOpenControlPanel another(facade, edit()->getGuiFacade());
        EXPECT_EQ(gui->getParameterListenerCount(kParamTrappeModul), matrix + 1);
        EXPECT_GT(gui->getParameterListenerCount(), before);
    }
    EXPECT_EQ(gui->getParameterListenerCount(kParamTrappeModul), matrix);
    EXPECT_EQ(gui->getParameterListenerCount(), before);
    plugin->setParameter(kParamTrappeModul, 1.0f); // nothing left to reach the page that went
    plugin->setParameter(kParamOpenPageTick, 0.0f);
}

TEST_F(OpenPageTest, PicturesBySection)
{
    open();
    for (int i = 0; i < 384; ++i)
    {
        // Each curve gets its own shape, so the pictures tell the recorders apart: a sine, a
        // slower cosine, a ramp from -0.5 to just under 0.5, and a flat line at -0.4.
        CurvePoints::Store(plugin->GetCurve(0), i, 0.7f * std::sin(static_cast<float>(i) * 0.04f));
        CurvePoints::Store(plugin->GetCurve(1), i, 0.5f * std::cos(static_cast<float>(i) * 0.02f));
        CurvePoints::Store(plugin->GetCurve(2), i, static_cast<float>(i) / 384.0f - 0.5f);
        CurvePoints::Store(plugin->GetCurve(3), i, -0.4f);
    }
    plugin->setParameter(kParamOnFormantFilter, 1.0f);
    plugin->setParameter(kParamFormantLfoOn, 1.0f);
    plugin->setParameter(kParamFormantListenerX, 0.75f);
    plugin->setParameter(kParamFormantListenerY, 0.4f);
    // A few blocks are processed so that the engine has taken up the vowel settings before the
    // picture.
    render(8);
    plugin->setParameter(kParamTrappeModul, 1.0f);
    const juce::Image on = picture();
    savePart(on, "matrix-on", {398, 14, 560, 60});
    savePart(on, "lfo-arpeggiator", {395, 75, 325, 70});
    savePart(on, "chorus-delay", {712, 75, 290, 70});
    savePart(on, "vowel-pad", {278, 10, 120, 140});
    savePart(on, "lower-half", {0, 212, 1016, 197});
    // Only the matrix switch changes between the two pictures, so they can be compared pixel by
    // pixel at the end.
    plugin->setParameter(kParamTrappeModul, 0.0f);
    const juce::Image off = picture();
    savePart(off, "matrix-off", {398, 14, 560, 60});
    for (int k = 0; k < 4; ++k)
    {
        page->setEditedCurve(k);
        const juce::Image image = picture();
        // The same part of the page for each recorder, taken after the page was told to show it.
        savePart(image, ("recorder-" + std::to_string(k + 1)).c_str(), {0, 0, 280, 140});
    }
    // The matrix menus are drawn dimmed while the matrix is off: their pixels differ.
    const int ox = page->getAbsolutePosX(true);
    const int oy = page->getAbsolutePosY(true);
    int differing = 0;
    // An area of 54 by 10, the size of one matrix menu. More than 10 of its 540 pixels must
    // change, so a stray pixel does not pass for dimming.
    for (int y = 30; y < 40; ++y)
        for (int x = 404; x < 458; ++x)
            differing += on.getPixelAt(ox + x, oy + y) != off.getPixelAt(ox + x, oy + y) ? 1 : 0;
    EXPECT_GT(differing, 10);
}

// Over the keyboard strip's top rows the open page is one panel: wherever it lies (all but its
// cut-away lower left corner) the page's own background shows between its controls (no key, no
// switch of the strip), the keys show from the page's bottom on, and a press on its face there
// plays nothing.
TEST_F(OpenPageTest, OverTheKeyboardStripThePageIsOnePanel)
{
    open();
    const juce::Image image = picture();
    savePart(image, "over-the-strip", {0, 280, 1016, 160});
    const juce::Image back = vstgui_juce::imageOf(*BitmapManager::getBitmap(1001));
    ASSERT_TRUE(back.isValid());
    const int ox = page->getAbsolutePosX(true);
    const int oy = page->getAbsolutePosY(true);
    // Which rows of the background the page shows: those that match the band's words.
    auto close = [](juce::Colour a, juce::Colour b) {
        // The three channel differences are added up, and a sum of 6 or less counts as the same
        // colour.
        return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
                   std::abs(a.getBlue() - b.getBlue()) <= 6;
    };
    // The vertical shift is found by trial: a patch of 260 by 20 pixels with the band's words is
    // compared at shifts from 0 to 40 rows, and the shift with the most matches is kept. On a tie
    // the smaller shift stays.
    int backDy = 0;
    int bestMatches = -1;
    for (int dy = 0; dy <= 40; ++dy)
    {
        int matches = 0;
        for (int y = 180; y < 200; ++y)
            for (int x = 700; x < 960; ++x)
                matches += close(image.getPixelAt(ox + x, oy + y), back.getPixelAt(ox + x, y + dy)) ? 1 : 0;
        if (matches > bestMatches)
        {
            bestMatches = matches;
            backDy = dy;
        }
    }
    // Compares a point in page coordinates with the background. Columns count from the frame's
    // left edge, and rows are moved by the shift found above.
    auto same = [&](int x, int y) { return close(image.getPixelAt(ox + x, oy + y), back.getPixelAt(ox + x, y + backDy)); };
    // Nine tenths of the 5200 pixels, 4680, must match. With less, the shift would be a guess and
    // the comparisons below would mean nothing.
    ASSERT_GT(bestMatches, 20 * 260 * 9 / 10) << "the background's rows as the page draws them";

    std::vector<juce::Rectangle<int>> controls;
    for (AComponent* c : page->getComponents())
        if (c->isVisible())
            controls.emplace_back(c->getX(), c->getY(), c->getWidth(), c->getHeight());
    int open = 0;
    int differing = 0;
    for (int y = KleoVarnVOpenControlPanel::kStripTop; y < page->getHeight(); ++y)
        for (int x = 0; x < page->getWidth(); ++x)
        {
            // One pixel around each visible control is left out as well, so that its edges are not
            // taken for the strip showing through.
            if (std::any_of(controls.begin(), controls.end(), [&](const auto& r) { return r.expanded(1).contains(x, y); }))
                continue;
            // contains() wants coordinates of the page's parent, hence the page's position added.
            // It leaves out the cut-away corner, where the strip may show.
            if (!page->contains(page->getX() + x, page->getY() + y))
                continue;
            ++open;
            differing += same(x, y) ? 0 : 1;
        }
    // Makes sure that enough pixels were really compared: with few left over, the next check would
    // pass without showing anything.
    EXPECT_GT(open, 50000);
    // Up to half a percent may differ: 250 pixels out of 50000.
    EXPECT_LT(differing, open / 200) << "the strip shows through the page between its controls";

    // The page's face over a white key (the strip's keys begin 76 rows down the strip).
    AKleoVarnKeyboard* keys = edit()->getMainPanel()->getKeyboardPanel()->getKeyboard();
    // The top of the keys in page coordinates. It must lie above the page's bottom, or there would
    // be no covered key to press.
    const int keysTop = keys->getAbsolutePosY(true) - oy;
    ASSERT_LT(keysTop, page->getHeight());
    juce::Point<int> face(-1, -1);
    // Looks along the row four above the page's bottom, in steps of three, for the first point at
    // least two pixels clear of a control. A face.x still at -1 means that none was found, and the
    // assertion below stops the test.
    for (int x = keys->getAbsolutePosX(true) - ox + 10; x < page->getWidth() && face.x < 0; x += 3)
        if (std::none_of(controls.begin(), controls.end(),
                         [&](const auto& r) { return r.expanded(2).contains(x, page->getHeight() - 4); }))
            face = {x, page->getHeight() - 4};
    ASSERT_GE(face.x, 0);
    // The press goes to the page at a point where a key lies underneath, so a key going down would
    // mean that the click went through.
    press(page, face.x, face.y);
    for (int k = 0; k < 61; ++k)
        EXPECT_FALSE(keys->isKeyDown(k)) << "key " << k << " under the page went down";
    release(page, face.x, face.y);
    // From the page's bottom on the keys are there.
    EXPECT_FALSE(same(face.x, page->getHeight() + 4)) << "a key below the page";
}

// A switched-off matrix row still reads: its menus' texts ("Off" by default) stand out from the
// page under them by a contrast of 4 or more, dimmed as they are (dark green on dark grey read
// as nothing).
TEST_F(OpenPageTest, ASwitchedOffMatrixRowsTextsStillRead)
{
    open();
    plugin->setParameter(kParamTrappeModul, 0.0f);
    const juce::Image image = picture();
    // Relative luminance as WCAG defines it: each sRGB channel is made linear first, then the
    // three are weighted, giving 0 for black and 1 for white.
    auto luminance = [](juce::Colour c) {
        auto lin = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.getRed()) + 0.7152 * lin(c.getGreen()) + 0.0722 * lin(c.getBlue());
    };
    for (int row = 0; row < 8; ++row)
        for (AChoice* menu : {page->getMatrixSource(row), page->getMatrixDestination(row)})
        {
            SCOPED_TRACE("row " + std::to_string(row + 1));
            // The contrast is only of interest in the dimmed state, so the test stops if the menu
            // is still enabled.
            ASSERT_FALSE(menu->isEnabled());
            const int x0 = menu->getAbsolutePosX(true);
            const int y0 = menu->getAbsolutePosY(true);
            // The field's own colour is its commonest; the text's ink, the most distant from it.
            std::map<juce::uint32, int> counts;
            for (int y = 0; y < menu->getHeight(); ++y)
                for (int x = 0; x < menu->getWidth(); ++x)
                    ++counts[image.getPixelAt(x0 + x, y0 + y).getARGB()];
            // The text covers less of the menu than its ground does, so the colour with the
            // highest count is taken as the field.
            const auto field = juce::Colour(std::max_element(counts.begin(), counts.end(), [](auto a, auto b) {
                                                return a.second < b.second;
                                            })->first);
            // Starts at 1, the contrast of a colour with itself, and grows with the colour
            // furthest from the field.
            double best = 1.0;
            for (const auto& [argb, n] : counts)
            {
                const double a = luminance(juce::Colour(argb)) + 0.05;
                const double b = luminance(field) + 0.05;
                // The lighter over the darker, each with 0.05 added, so it works for light text on
                // dark and the reverse. White on black gives 1.05 / 0.05 = 21.
                best = std::max(best, std::max(a, b) / std::min(a, b));
            }
            EXPECT_GE(best, 4.0) << "the text on " << field.toDisplayString(false);
        }
}
