// The widget tree on a small test tree: mouse dispatch, focus, hover, child windows and their
// rules, incremental painting (what is repainted and what ends on top), invalidation and idle.

#include "AFrame.h"
#include "COffscreenContext.h"
#include "VSTGUIJuce.h"
#include "WidgetTestSupport.h"

#include <gmock/gmock.h>

#include <memory>

using namespace kleo::test;
using ::testing::ElementsAre;

namespace
{
// Each widget colour has a different dominant channel, so one pixel tells which widget was drawn
// there last. The grey equals TestPanel's default background.
constexpr CColor kRed{200, 30, 30, 255};
constexpr CColor kGreen{30, 200, 30, 255};
constexpr CColor kBlue{30, 30, 200, 255};
constexpr CColor kPanelGrey{40, 40, 40, 255};

// Root 400 × 300 with A (10,10 100×100), B over A's lower right (60,60 100×100) and C, invisible,
// over both (0,0 200×200).
class WidgetTree : public JuceGuiTest
{
protected:
    // The order of adding is the stacking order: B lies over A and C over both. The root is given
    // the same size as the image, so root coordinates are also pixel coordinates. C stays in the
    // child list after it is hidden, which lets the tests see where visibility counts and where it
    // does not.
    WidgetTree()
    {
        root.setBounds(0, 0, 400, 300);
        a.setBounds(10, 10, 100, 100);
        b.setBounds(60, 60, 100, 100);
        c.setBounds(0, 0, 200, 200);
        root.addComponent(&a);
        root.addComponent(&b);
        root.addComponent(&c);
        c.setVisible(false);
    }
    // The widgets are declared after the root and so are destroyed before it. Detaching them here
    // keeps the root from holding pointers to dead children.
    ~WidgetTree() override { root.removeAllComponents(); }

    // One update pass into an image of the root's size, as the frame host runs it.
    CRect updateOnce()
    {
        // An empty rectangle stands for nothing painted yet. An update that paints nothing leaves
        // it empty, which tests check with isEmpty().
        CRect dirty(-1, -1, -1, -1);
        root.update(image.get(), 0, 0, dirty);
        return dirty;
    }
    // Updates until the tree is up to date, as the frame host's idles do: a full paint of a panel
    // leaves its children to their own update, so a new tree takes a few passes.
    void settle()
    {
        // The limit of ten passes makes a tree that never comes up to date fail the assertion
        // below instead of looping forever. That assertion leaves only this helper, and the
        // calling test goes on.
        for (int pass = 0; pass < 10 && !root.isUpToDate(); ++pass)
            updateOnce();
        ASSERT_TRUE(root.isUpToDate());
    }
    juce::Colour pixel(int x, int y) { return vstgui_juce::imageOf(*image).getPixelAt(x, y); }
    // The three colour channels must match exactly; alpha is not compared.
    static bool is(juce::Colour p, CColor c) { return p.getRed() == c.red && p.getGreen() == c.green && p.getBlue() == c.blue; }

    // Declared ahead of the widgets so that it outlives them, since they keep a plain pointer to
    // it and may still log while being detached.
    EventLog log;
    TestPanel root;
    TestWidget a{"A", kRed, &log};
    TestWidget b{"B", kGreen, &log};
    TestWidget c{"C", kBlue, &log};
    // The context is reference counted, so the deleter gives up its reference with forget()
    // instead of deleting it.
    std::unique_ptr<COffscreenContext, void (*)(COffscreenContext*)> image{
        new COffscreenContext(nullptr, 400, 300, kBlackCColor), [](COffscreenContext* o) { o->forget(); }};
};
} // namespace

TEST_F(WidgetTree, APressReachesTheTopmostVisibleChildThenTheOnesBelow)
{
    b.takesPress = false;
    // The point (70,80) is (10,20) in B and (60,70) in A. The focus moves before the press is
    // offered, so B gains it even though it then declines, and A gains it before B hears of the
    // loss.
    EXPECT_TRUE(root.mousePressed(70, 80, kLButton));
    // C is on top but invisible; B declines, A takes it. Coordinates are each widget's own.
    EXPECT_THAT(log, ElementsAre("gain B", "press B 10,20", "gain A", "lose B", "press A 60,70"));
    EXPECT_EQ(root.getFocusedComponent(), &a);
}

TEST_F(WidgetTree, AnInvisibleChildStillGetsMovesAndTheWheel)
{
    // Only C covers (5,5), as A starts at (10,10). The wheel also gives C the focus, while the
    // move does not.
    EXPECT_TRUE(root.mouseMoved(5, 5));
    EXPECT_TRUE(root.onWheel(5, 5, 1.0f));
    EXPECT_THAT(log, ElementsAre("move C 5,5", "gain C", "wheel C 5,5"));
}

TEST_F(WidgetTree, APressNobodyTakesDropsTheFocusAndRepaintsThePanel)
{
    root.mousePressed(20, 20, kLButton);  // A
    // Settling first makes sure that the out-of-date state seen later comes from the missed press
    // alone. Clearing the log afterwards drops the paint entries as well.
    settle();
    log.clear();
    EXPECT_FALSE(root.mousePressed(390, 290, kLButton));
    EXPECT_THAT(log, ElementsAre("lose A"));
    EXPECT_EQ(root.getFocusedComponent(), nullptr);
    EXPECT_FALSE(root.isUpToDate());
    const CRect dirty = updateOnce();
    EXPECT_EQ(dirty, CRect(0, 0, 400, 300)) << "the whole panel is repainted";
}

TEST_F(WidgetTree, DragsAndTheReleaseFollowThePressedChildWherever)
{
    root.mousePressed(20, 20, kLButton);
    log.clear();
    // The point is not used to choose the receiver, only translated into A's coordinates: 380 - 10
    // = 370 and 290 - 10 = 280.
    EXPECT_TRUE(root.mouseDragged(380, 290));  // far outside A
    EXPECT_TRUE(root.mouseReleased(390, 295));
    EXPECT_THAT(log, ElementsAre("drag A 370,280", "release A 380,285"));
    EXPECT_EQ(root.getFocusedComponent(), &a) << "the focus stays after the release";
    root.removeComponent(&a);
    // The point (1,1) lies inside C, which would accept a drag, so the refusal shows that drags
    // are not dispatched by position.
    EXPECT_FALSE(root.mouseDragged(1, 1)) << "without a pressed child nothing takes a drag";
}

TEST_F(WidgetTree, HoverMovesBetweenChildrenWithExits)
{
    // C is on top and declines, so it is asked first at each point inside its 200 × 200 square and
    // the move then falls through to A or B. The exit of the old widget comes after the new one
    // has taken the move.
    c.takesMove = false;
    root.mouseMoved(20, 20);   // A
    root.mouseMoved(150, 150); // B takes over from A
    root.mouseMoved(150, 150); // still B: no exit
    root.mouseMoved(390, 290); // nothing there
    EXPECT_THAT(log, ElementsAre("move C 20,20", "move A 10,10", "move C 150,150", "move B 90,90", "exit A",
                                 "move C 150,150", "move B 90,90", "exit B"));
    EXPECT_EQ(root.getHoveredComponent(), nullptr);
}

TEST_F(WidgetTree, WheelAndKeys)
{
    // The wheel goes to the topmost child under the point, whatever it answers; with nobody there
    // the focus goes and the answer is still true.
    root.removeComponent(&c);
    // Only A is under (20,20) once C is gone, so its refusal becomes the root's answer.
    a.takesWheel = false;
    EXPECT_FALSE(root.onWheel(20, 20, 2.0f));
    EXPECT_TRUE(root.onWheel(390, 290, 1.0f));
    // Keys go to the children in the order they were added; the first that takes one ends it.
    b.takesKey = true;
    VstKeyCode key{};
    // Nobody has the focus after the wheel over empty ground, yet the key still reaches A, which
    // declines it, and then B.
    EXPECT_TRUE(root.onKeyDown(key));
    EXPECT_THAT(log, ElementsAre("gain A", "wheel A 10,10", "lose A", "key A", "key B"));
}

namespace
{
// The two flags are what each window answers to canAutoHide(). Of the four combinations, only an
// auto-hiding window over one that stays is refused.
struct WindowCase
{
    const char* name;
    bool shownAutoHides;
    bool newAutoHides;
    bool accepted;
};
} // namespace

TEST_F(WidgetTree, WindowsReplaceEachOtherUnlessAPopupMeetsAWindowThatStays)
{
    const WindowCase cases[] = {
        {"a popup replaces a popup", true, true, true},
        {"the learn window replaces a popup", true, false, true},
        {"a popup is refused over the learn window", false, true, false},
        {"the learn window replaces the learn window", false, false, true},
    };
    for (const WindowCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        TestWindow shown(k.shownAutoHides);
        TestWindow next(k.newAutoHides);
        shown.setBounds(10, 10, 50, 50);
        next.setBounds(200, 100, 50, 50);
        ASSERT_TRUE(root.showWindow(&shown));
        // Showing the current window again succeeds but does not call windowOpening() a second
        // time, hence the count of one.
        EXPECT_TRUE(root.showWindow(&shown)) << "showing the shown window again";
        EXPECT_EQ(shown.openings, 1);
        EXPECT_EQ(root.showWindow(&next), k.accepted);
        EXPECT_EQ(root.getWindow(), k.accepted ? &next : &shown);
        if (k.accepted)
        {
            EXPECT_EQ(root.getInvalidRect(), CRect(10, 10, 60, 60)) << "the replaced window leaves its area to repaint";
        }
        // Passing null hides whichever window is current, so the same line serves accepted and
        // refused cases. It must run before the two local windows go out of scope.
        root.hideWindow(nullptr);
        EXPECT_EQ(root.getWindow(), nullptr);
    }
}

TEST_F(WidgetTree, AShownWindowTakesTheMouseFirstAndAWheelOutsideClosesIt)
{
    // C would otherwise lie on top at (20,20) and take the wheel that is meant to reach A.
    root.removeComponent(&c);
    TestWindow w(true);
    w.setBounds(50, 50, 40, 40);  // over A and B
    root.showWindow(&w);
    // The window has no children to take the press, and the answer is still true.
    EXPECT_TRUE(root.mousePressed(60, 60, kLButton)) << "a window swallows presses";
    EXPECT_EQ(root.getFocusedComponent(), &w);
    EXPECT_TRUE(log.empty()) << "nothing below the window heard of it";
    EXPECT_TRUE(root.mouseMoved(60, 60));
    EXPECT_TRUE(root.onWheel(60, 60, 1.0f));
    EXPECT_EQ(root.getWindow(), &w);
    EXPECT_TRUE(log.empty());

    // This point is outside the window's 50 to 90 square. The same wheel event both closes the
    // window and goes on to A, so it is not used up by the closing.
    root.onWheel(20, 20, 1.0f);
    EXPECT_EQ(root.getWindow(), nullptr);
    EXPECT_THAT(log, ElementsAre("gain A", "wheel A 10,10")) << "then the children below handle it";
    EXPECT_EQ(root.getInvalidRect(), CRect(50, 50, 90, 90));
}

TEST_F(WidgetTree, ANestedPanelShowsWindowsThroughTheRootInItsOwnCoordinates)
{
    TestPanel nested;
    nested.setBounds(100, 50, 200, 200);
    root.addComponent(&nested);
    TestWindow w(true);
    w.setBounds(10, 10, 30, 30);
    // Showing rewrites the window's position from the nested panel's coordinates to the root's:
    // 100 + 10 = 110 across and 50 + 10 = 60 down. Both panels then report the same window,
    // because the root holds it.
    EXPECT_TRUE(nested.showWindow(&w));
    EXPECT_EQ(root.getWindow(), &w);
    EXPECT_EQ(nested.getWindow(), &w);
    EXPECT_EQ(w.getX(), 110);
    EXPECT_EQ(w.getY(), 60);
    nested.hideWindow(&w);
    EXPECT_EQ(root.getWindow(), nullptr);
    root.removeComponent(&nested);
}

TEST_F(WidgetTree, TheLastAreaLeftWinsWhenAChildGoesAndAWindowHides)
{
    settle();
    TestWindow w(true);
    w.setBounds(300, 200, 50, 50);
    root.showWindow(&w);
    root.removeComponent(&a);
    // The root keeps a single invalid rectangle. Hiding the window next replaces this one; a union
    // of the two would have been (10,10) to (350,250).
    EXPECT_EQ(root.getInvalidRect(), CRect(10, 10, 110, 110));
    root.hideWindow(&w);
    EXPECT_EQ(root.getInvalidRect(), CRect(300, 200, 350, 250));

    // The next update repaints that area only, with what lies in it.
    const int bPaints = b.paints;
    const int backPaints = root.backPaints;
    EXPECT_EQ(updateOnce(), CRect(300, 200, 350, 250));
    EXPECT_EQ(b.paints, bPaints) << "B is outside the area";
    EXPECT_EQ(root.backPaints, backPaints + 1);
    // The update uses up the invalid rectangle, so a later pass does not paint the area again.
    EXPECT_TRUE(root.getInvalidRect().isEmpty());
}

TEST_F(WidgetTree, AChildWhoseIdleChangesTheListEndsThatPass)
{
    // Removing B while the root is walking its children changes the list under the loop. The root
    // ends the pass there, so C, which comes after B, has to wait for the next idle.
    a.onIdle = [this] { root.removeComponent(&b); };
    root.idle();
    EXPECT_EQ(a.idles, 1);
    EXPECT_EQ(b.idles, 0);
    EXPECT_EQ(c.idles, 0) << "the rest of the list is left alone this time";
    // With the callback gone the second pass leaves the list unchanged and gets as far as C.
    a.onIdle = nullptr;
    root.idle();
    EXPECT_EQ(c.idles, 1);
}

TEST_F(WidgetTree, OnlyChangedWidgetsRepaintAndWhatTheyCoverIsRepaintedWholeOnTop)
{
    TestWidget far("D", kBlue, &log);
    far.setBounds(300, 200, 50, 50);
    root.addComponent(&far);
    settle();
    // The pixel also lies inside C, whose paint() returns before filling while it is invisible, so
    // no blue appears.
    EXPECT_TRUE(is(pixel(80, 80), kGreen)) << "B, added after A, is on top";
    EXPECT_TRUE(is(pixel(250, 20), kPanelGrey));

    const int aPaints = a.paints, bPaints = b.paints, dPaints = far.paints;
    EXPECT_TRUE(updateOnce().isEmpty()) << "nothing changed, nothing painted";
    EXPECT_EQ(a.paints, aPaints);

    // A new colour requests a repaint of A alone. B shares the square from (60,60) to (110,110)
    // with it and must be drawn again afterwards, or A would end up covering it.
    a.setColour(kBlue);
    const CRect dirty = updateOnce();
    EXPECT_EQ(a.paints, aPaints + 1);
    EXPECT_EQ(b.paints, bPaints + 1) << "B lies over A: repainted whole";
    EXPECT_EQ(far.paints, dPaints) << "D is elsewhere";
    // The area is the union of the rectangles drawn. C's square from 0 to 200 contains those of A
    // and B, and it counts although C is invisible.
    EXPECT_EQ(dirty, CRect(0, 0, 200, 200)) << "A, B and C (touched by them) were drawn";
    EXPECT_TRUE(is(pixel(80, 80), kGreen)) << "B still on top";
    EXPECT_TRUE(is(pixel(20, 20), kBlue)) << "A's new colour";
    root.removeComponent(&far);
}

TEST_F(WidgetTree, VisibilityEnablingAndAddingMakeTheTreeOutOfDate)
{
    settle();
    struct Change
    {
        const char* name;
        std::function<void()> apply;
        bool dirty;
    };
    TestWidget late("E", kRed);
    late.setBounds(0, 0, 5, 5);
    const Change changes[] = {
        {"the same visibility again", [&] { a.setVisible(true); }, false},
        {"hidden", [&] { a.setVisible(false); }, true},
        {"disabled", [&] { b.setEnabled(false); }, true},
        {"a new child", [&] { root.addComponent(&late); }, true},
        {"a repaint request", [&] { b.repaint(); }, true},
    };
    // The changes build on one another, so A stays hidden once hidden. Settling after each one
    // means that the next check sees only its own effect.
    for (const Change& k : changes)
    {
        SCOPED_TRACE(k.name);
        k.apply();
        EXPECT_EQ(root.isUpToDate(), !k.dirty);
        settle();
    }
    // A panel passes visibility to its children and keeps its own.
    root.setVisible(false);
    // The root must stay visible itself while its children take the new value.
    EXPECT_TRUE(root.isVisible());
    EXPECT_FALSE(b.isVisible());
    root.removeComponent(&late);
}

TEST_F(WidgetTree, AShownWindowIsPaintedWholeOverTheTreeAtEveryDraw)
{
    settle();
    TestWindow w(true, CColor{250, 250, 0, 255});
    w.setBounds(70, 70, 20, 20);  // inside A and B
    root.showWindow(&w);
    CRect dirty = updateOnce();
    // The window is painted after the update so that it ends on top. The rectangle equals the
    // window's alone, which shows that the update had nothing to paint.
    root.paintWindow(image.get(), 0, 0, dirty);
    EXPECT_EQ(dirty, CRect(70, 70, 90, 90));
    EXPECT_TRUE(is(pixel(75, 75), CColor{250, 250, 0, 255}));
    // The point is inside A, B and the window. The search runs in the order of adding and finds A,
    // the opposite of a press, which starts from the top.
    EXPECT_EQ(root.getComponentAt(75, 75), &a) << "hit tests look at the children only, first added first";
    root.hideWindow(&w);
}

namespace
{
struct ClampCase
{
    const char* name;
    int x, y, w, h;
    int scroll;
    int expectedX, expectedY;
};
} // namespace

// The root of an editor-sized frame host: the host at (0, 31) to (1016, 605), the root 1016 × 579.
TEST_F(WidgetTree, AWindowIsKeptInsideTheFrameHostsViewRaisedBy30Pixels)
{
    // The lowest top edge is 605 - 30 - height, so a window 100 high stops at 475, or at 480 with
    // a scroll offset of 5. The right edge gives 1016 - 200 = 816. For a height of 600 the bottom
    // rule would give -25, but the top limit of 31 wins.
    const ClampCase cases[] = {
        {"inside stays", 100, 100, 200, 100, 0, 100, 100},
        {"past the bottom right ends at the right edge, 30 pixels above the bottom", 900, 550, 200, 100, 0, 816, 475},
        {"left of and above the view is brought in", -50, 0, 200, 100, 0, 0, 31},
        {"taller than the view keeps its top in", 10, 10, 200, 600, 0, 10, 31},
        {"the view moves down with the scroll offset", 900, 550, 200, 100, 5, 816, 480},
    };
    for (const ClampCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        auto* host = new AFrame(CRect(0, 31, 1016, 605), nullptr, 0, nullptr, CPoint(0, 0), nullptr, nullptr, nullptr);
        auto* editorRoot = new TestPanel();
        editorRoot->setBounds(0, -5, 1016, 579);
        host->setContentPanel(editorRoot);
        host->enableScroll(true);
        host->setScrollOffset(k.scroll);
        // The expected positions hold only for the requested offset, so the case stops if the host
        // kept another. The content is 579 high and the view 574, which leaves exactly 5 pixels to
        // scroll.
        ASSERT_EQ(host->getScrollOffset(), k.scroll);
        TestWindow w(true);
        w.setBounds(k.x, k.y, k.w, k.h);
        EXPECT_TRUE(editorRoot->showWindow(&w));
        EXPECT_EQ(w.getX(), k.expectedX);
        EXPECT_EQ(w.getY(), k.expectedY);
        // The window is a local object, so it is taken off the panel before the host is released.
        editorRoot->hideWindow(&w);
        host->forget();
    }
}

TEST_F(WidgetTree, AbsolutePositionsAddThePanelsAndTheFrameHostsPlace)
{
    auto* host = new AFrame(CRect(0, 31, 1016, 605), nullptr, 0, nullptr, CPoint(0, 0), nullptr, nullptr, nullptr);
    auto* editorRoot = new TestPanel();
    editorRoot->setBounds(0, -5, 1016, 700);
    host->setContentPanel(editorRoot);
    TestPanel nested;
    nested.setBounds(100, 50, 200, 200);
    TestWidget w("W", kRed);
    w.setBounds(5, 6, 10, 10);
    nested.addComponent(&w);
    editorRoot->addComponent(&nested);
    host->enableScroll(true);
    host->setScrollOffset(20);

    // Across, 100 for the nested panel and 5 for the widget make 105; down, 50 + 6 = 56. The
    // root's own -5 is left out.
    EXPECT_EQ(w.getAbsolutePosX(false), 105) << "the root's own position never counts";
    EXPECT_EQ(w.getAbsolutePosY(false), 56);
    EXPECT_EQ(w.getAbsolutePosX(true), 105);
    // With the frame included, the host's top of 31 is added and the scroll offset of 20 is taken
    // off, giving 67.
    EXPECT_EQ(w.getAbsolutePosY(true), 56 + 31 - 20);
    EXPECT_EQ(w.getFrame(), host);
    // The nested panel and the widget are local objects, so both are detached before the host is
    // let go.
    editorRoot->removeAllComponents();
    nested.removeAllComponents();
    host->forget();
}
