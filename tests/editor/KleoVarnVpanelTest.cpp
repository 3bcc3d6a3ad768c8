// The main panel in an opened editor: page switches and their transition on a test clock, the
// pages' places, skins, and the panel drawn headless (pages, transition frames, held keys) and
// compared with the compiled artwork.

#include "AFrame.h"
#include "AControlPopup.h"
#include "AKleoVarnKeyboard.h"
#include "AKnob.h"
#include "AWindow.h"
#include "BitmapManager.h"
#include "CFrame.h"
#include "EditorTestSupport.h"
#include "KleoBitmapResources.h"
#include "KleoVarnVClosedControlPanel.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVKeyboardPanel.h"
#include "KleoVarnVOpenControlPanel.h"
#include "KleoVarnVpanel.h"
#include "VSTGUIJuce.h"
#include "WidgetTestSupport.h"

#include <filesystem>
#include <functional>

using namespace kleo::test;

namespace
{
juce::Image compiled(int number)
{
    const auto* r = kleo::resources::findCompiledBitmap(number);
    return r != nullptr ? juce::ImageFileFormat::loadFrom(r->data, r->size) : juce::Image();
}

class MainPanelTest : public EditorTest
{
protected:
    void open()
    {
        makePlugin();
        ASSERT_TRUE(edit()->openOffscreen());
        panel = edit()->getMainPanel();
        ASSERT_NE(panel, nullptr);
    }
    bool shows(APanel* page) const
    {
        const auto& children = panel->getComponents();
        return std::find(children.begin(), children.end(), page) != children.end();
    }
    bool isTopmost(APanel* page) const { return panel->getComponents().back() == page; }
    // An idle after ms more milliseconds of the test clock.
    void idleAfter(long ms)
    {
        TestClock::advance(ms);
        panel->idle();
    }
    juce::Image render(const char* name)
    {
        // A pass leaves children that an earlier child's drawing covered for the next one: idle
        // until the tree has nothing left to draw.
        for (int i = 0; i < 3 || (i < 12 && !panel->isUpToDate()); ++i)
        {
            edit()->getWidgetFrame()->idle(0, 0);
            edit()->getCFrame()->updateBackingImage();
        }
        juce::Image image = vstgui_juce::renderFrame(*edit()->getCFrame());
        const std::filesystem::path dir = KLEO_PNG_DIR;
        std::filesystem::create_directories(dir);
        juce::File file(juce::String((dir / (std::string(name) + ".png")).string()));
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
        return image;
    }

    TestClock clock;
    KleoVarnVpanel* panel = nullptr;
};

TEST_F(MainPanelTest, OpeningStepsOneFramePer100msFromTheIdleAfterTheSwitch)
{
    struct Step
    {
        long after;  // ms since the previous idle
        int frame;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    // The first idle after the switch starts the clock; each step then counts whole 100 ms,
    // rounded to the nearest, since the last step, and a late idle moves several frames.
    const Case cases[] = {
        {"49 ms move nothing, 50 ms frame 1", {{7, 0}, {49, 0}, {1, 1}}},
        {"350 ms move from frame 0 to frame 4", {{0, 0}, {350, 4}}},
        {"the clock restarts at every step", {{0, 0}, {149, 1}, {149, 2}, {150, 4}, {100, 5}}},
        {"the last frame, then the open page", {{0, 0}, {1000, 10}, {100, KleoVarnVpanel::kOpenFrame}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        plugin.reset();
        open();
        TestClock::set(10000);
        ASSERT_EQ(panel->getAnimationFrame(), 0);
        edit()->getGuiFacade()->setPage(1);
        EXPECT_EQ(plugin->getGuiPage(), 1);
        EXPECT_FALSE(shows(panel->getClosedPage()));
        EXPECT_FALSE(shows(panel->getOpenPage()));
        EXPECT_TRUE(shows(panel->getKeyboardPanel()));
        for (const auto& s : c.steps)
        {
            idleAfter(s.after);
            EXPECT_EQ(panel->getAnimationFrame(), s.frame) << "after " << s.after << " ms";
        }
    }
    EXPECT_EQ(panel->getAnimationDirection(), 0);
    EXPECT_TRUE(shows(panel->getOpenPage()));
    EXPECT_TRUE(isTopmost(panel->getOpenPage())) << "above the keyboard strip";
    EXPECT_EQ(panel->getShownBackground(), BitmapManager::getBitmap(1001));
}

TEST_F(MainPanelTest, ClosingPlaysFramesTenDownToOneAndAReversalTurnsAround)
{
    open();
    TestClock::set(0);
    edit()->getGuiFacade()->setPage(1);
    idleAfter(0);
    for (int i = 0; i < 11; ++i)
        idleAfter(100);
    ASSERT_EQ(panel->getAnimationFrame(), KleoVarnVpanel::kOpenFrame);

    edit()->getGuiFacade()->setPage(0);
    idleAfter(0);
    std::vector<int> seen;
    for (int i = 0; i < 11 && panel->getAnimationDirection() != 0; ++i)
    {
        idleAfter(100);
        seen.push_back(panel->getAnimationFrame());
    }
    EXPECT_EQ(seen, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_TRUE(shows(panel->getClosedPage()));
    EXPECT_EQ(panel->getShownBackground(), BitmapManager::getBitmap(1000));

    // Opening to frame 3, then back: the frames run down from there.
    edit()->getGuiFacade()->setPage(1);
    idleAfter(0);
    idleAfter(300);
    ASSERT_EQ(panel->getAnimationFrame(), 3);
    edit()->getGuiFacade()->setPage(0);
    idleAfter(20);
    EXPECT_EQ(panel->getAnimationFrame(), 3) << "the clock starts again";
    idleAfter(100);
    EXPECT_EQ(panel->getAnimationFrame(), 2);
    idleAfter(200);
    EXPECT_EQ(panel->getAnimationFrame(), 0);
    EXPECT_TRUE(shows(panel->getClosedPage()));
    EXPECT_FALSE(shows(panel->getOpenPage()));
}

TEST_F(MainPanelTest, TheSamePageChangesNothing)
{
    open();
    render("main-panel-front");
    ASSERT_TRUE(panel->isUpToDate());
    edit()->getGuiFacade()->setPage(0);
    EXPECT_EQ(panel->getAnimationDirection(), 0);
    EXPECT_TRUE(shows(panel->getClosedPage()));
    EXPECT_TRUE(panel->isUpToDate()) << "no repaint";
}

TEST_F(MainPanelTest, BuiltOnTheOpenPageShowsItAtOnceAboveTheStripHoldingItsControls)
{
    makePlugin();
    plugin->setGuiPage(1);
    ASSERT_TRUE(edit()->openOffscreen());
    panel = edit()->getMainPanel();
    EXPECT_EQ(panel->getAnimationFrame(), KleoVarnVpanel::kOpenFrame);
    EXPECT_EQ(panel->getAnimationDirection(), 0);
    EXPECT_TRUE(shows(panel->getOpenPage()));
    EXPECT_TRUE(isTopmost(panel->getOpenPage()));
    EXPECT_EQ(panel->getShownBackground(), BitmapManager::getBitmap(1001));
    // Its lowest control ends at y 392; the transition reaches 409.
    EXPECT_EQ(panel->getOpenPage()->getHeight(), 409);
    EXPECT_EQ(panel->getClosedPage()->getHeight(), 295);
}

// The vendor call stores any integer; only 0, 100 and 200 are skins, others draw as 0.
TEST_F(MainPanelTest, SkinsFromThePreference)
{
    open();
    struct Case
    {
        long preference;
        int skin;
    };
    const Case cases[] = {{100, 100}, {200, 200}, {0, 0}, {5, 0}, {1, 0}, {-100, 0}, {300, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.preference);
        plugin->setSkin(c.preference);
        EXPECT_EQ(panel->getSkin(), c.skin);
        EXPECT_EQ(panel->getShownBackground(), BitmapManager::getBitmap(1000 + c.skin));
    }
}

// The front page in each skin as the editor shows it: wherever no widget lies, editor row y
// shows background row y - 5; the keys on the strip.
TEST_F(MainPanelTest, FrontPageInEachSkinDrawsItsBackgroundAndKeys)
{
    open();
    for (int skin : {0, 100, 200})
    {
        SCOPED_TRACE(skin);
        plugin->setSkin(skin);
        const juce::Image image = render(("main-panel-front-skin-" + std::to_string(skin)).c_str());
        const juce::Image back = compiled(1000 + skin);
        ASSERT_TRUE(back.isValid());
        for (auto p : {juce::Point<int>(600, 281), juce::Point<int>(20, 181), juce::Point<int>(600, 361),
                       juce::Point<int>(700, 60)})
            EXPECT_EQ(image.getPixelAt(p.x, p.y), back.getPixelAt(p.x, p.y - 5)) << p.toString();
        // A white key, low on the keyboard: ivory.
        EXPECT_GT(image.getPixelAt(133 + 40, 31 + 300 + 76 + 170).getBrightness(), 0.8f);
    }
}

// Transition frames are drawn from 4 rows above the main panel's row 0: editor row y shows
// transition row y - 27.
TEST_F(MainPanelTest, TransitionFramesDrawOverThePages)
{
    open();
    TestClock::set(0);
    edit()->getGuiFacade()->setPage(1);
    idleAfter(0);
    int frame = 0;
    for (int wanted : {1, 5, 10})
    {
        SCOPED_TRACE(wanted);
        idleAfter(100 * (wanted - frame));
        frame = wanted;
        ASSERT_EQ(panel->getAnimationFrame(), wanted);
        const juce::Image image = render(("main-panel-transition-" + std::to_string(wanted)).c_str());
        const juce::Image t = compiled(4000 + wanted - 1);
        ASSERT_TRUE(t.isValid());
        for (auto p : {juce::Point<int>(600, 100), juce::Point<int>(300, 250), juce::Point<int>(900, 320)})
            EXPECT_EQ(image.getPixelAt(p.x, p.y), t.getPixelAt(p.x, p.y - 27)) << p.toString();
    }
}

// An open editor holds the artwork of its own skin only, and the page transition's frames only
// once a switch shows them (ten frames of 1016 x 413, 17 MB decoded).
TEST_F(MainPanelTest, OnlyTheSkinInUseAndTransitionsOnceShown)
{
    BitmapManager::forgetAll();
    open();
    for (int i = 0; i < 5; ++i)
        render("main-panel-loaded");
    auto held = [](int first, int count) {
        int n = 0;
        for (int id = first; id < first + count; ++id)
            n += BitmapManager::isCached(id) ? 1 : 0;
        return n;
    };
    EXPECT_TRUE(BitmapManager::isCached(1000)) << "the front page's background";
    EXPECT_FALSE(BitmapManager::isCached(1001)) << "the open page's, before that page shows";
    for (int other : {100, 200})
    {
        EXPECT_EQ(held(1000 + other, 2), 0) << "skin " << other;
        EXPECT_EQ(held(4000 + other, KleoVarnVpanel::kTransitionFrames), 0) << "skin " << other;
    }
    EXPECT_EQ(held(4000, KleoVarnVpanel::kTransitionFrames), 0) << "no page switch yet";

    TestClock::set(0);
    edit()->getGuiFacade()->setPage(1);
    idleAfter(0);
    for (int f = 1; f <= KleoVarnVpanel::kTransitionFrames; ++f)
    {
        idleAfter(100);
        render("main-panel-loading");
    }
    EXPECT_EQ(held(4000, KleoVarnVpanel::kTransitionFrames), KleoVarnVpanel::kTransitionFrames);
    EXPECT_EQ(held(4100, KleoVarnVpanel::kTransitionFrames) + held(4200, KleoVarnVpanel::kTransitionFrames), 0);
    idleAfter(100);
    render("main-panel-open-page");
    ASSERT_NE(panel->getShownBackground(), nullptr);
    EXPECT_TRUE(BitmapManager::isCached(1001)) << "the open page shows";
    EXPECT_EQ(held(1100, 2) + held(1200, 2), 0);
}

TEST_F(MainPanelTest, HeldKeysAndAllNotesOff)
{
    open();
    for (int note : {48, 52, 55, 61})
        edit()->sendNoteOn(note);
    AKleoVarnKeyboard* keys = panel->getKeyboardPanel()->getKeyboard();
    EXPECT_TRUE(keys->isKeyDown(48 - 36));
    const juce::Image held = render("main-panel-held-keys");
    // C 48 is key index 12: octave 1 begins at x 132 in the keyboard, at 133 in the strip.
    const int cx = 133 + 132 + 16;
    const int cy = 31 + 300 + 76 + 170;
    const float down = held.getPixelAt(cx, cy).getBrightness();

    edit()->sendNoteOff(-1);
    EXPECT_FALSE(keys->isKeyDown(48 - 36));
    EXPECT_FALSE(keys->isKeyDown(61 - 36));
    const juce::Image released = render("main-panel-keys-released");
    EXPECT_GT(released.getPixelAt(cx, cy).getBrightness(), down + 0.05f);
}
} // namespace

// A knob's value popup shown by hovering goes when its page leaves with a page switch (the
// press that follows reaches the new page), and when the pointer leaves the widget tree: out of
// the editor, or over the toolbar.
TEST_F(MainPanelTest, AValuePopupGoesWithItsPageAndWithThePointer)
{
    open();
    auto* knob = dynamic_cast<AKnob*>(panel->getClosedPage()->getControl(31));
    ASSERT_NE(knob, nullptr);
    CFrame* frame = edit()->getCFrame();
    auto hoverUntilShown = [&] {
        CPoint over(knob->getAbsolutePosX(true) + knob->getWidth() / 2, knob->getAbsolutePosY(true) + knob->getHeight() / 2);
        frame->onMouseMoved(over, 0);
        idle();
        TestClock::advance(AKnob::kHoverDelay + 1);
        idle();
        ASSERT_NE(panel->getWindow(), nullptr);
        ASSERT_EQ(panel->getWindow(), static_cast<AWindow*>(knob->getPopup()));
    };

    struct Leave
    {
        const char* name;
        std::function<void()> act;
    };
    const Leave leaves[] = {
        {"out of the editor", [&] { CPoint out(500, 700); frame->onMouseExited(out, 0); }},
        {"over the toolbar", [&] { CPoint bar(600, 12); frame->onMouseMoved(bar, 0); }},
    };
    for (const auto& leave : leaves)
    {
        SCOPED_TRACE(leave.name);
        hoverUntilShown();
        if (HasFatalFailure())
            return;
        leave.act();
        idle();
        EXPECT_EQ(panel->getWindow(), nullptr);
        TestClock::advance(AKnob::kHoverDelay + 1);
        idle();
        EXPECT_EQ(panel->getWindow(), nullptr) << "it does not come back by itself";
    }

    // The page switches under the popup (the pointer stays where it was).
    hoverUntilShown();
    if (HasFatalFailure())
        return;
    const CRect shownAt = panel->getWindow()->getBounds();
    edit()->getGuiFacade()->setPage(1);
    for (int i = 0; i < 20 && panel->getAnimationDirection() != 0; ++i)
        idleAfter(100);
    ASSERT_TRUE(shows(panel->getOpenPage()));
    idle();
    EXPECT_EQ(panel->getWindow(), nullptr) << "the popup left with its page";
    CPoint inside(static_cast<CCoord>(panel->getAbsolutePosX(true) + (shownAt.left + shownAt.right) / 2),
                  static_cast<CCoord>(panel->getAbsolutePosY(true) + (shownAt.top + shownAt.bottom) / 2));
    edit()->getWidgetFrame()->onMouseDown(inside, kLButton);
    EXPECT_EQ(dynamic_cast<AWindow*>(panel->getFocusedComponent()), nullptr) << "the press reaches the page";
    edit()->getWidgetFrame()->onMouseUp(inside, kLButton);
}
