// The toolkit's further widgets: still and frame-by-frame bitmaps, the hover outline, the link
// panel, the option menu with values, the tabbed panel, the parameter text field and the
// look-and-feel of GUI-library windows.

#include "ABitmap.h"
#include "ABitmapAnim.h"
#include "ADisplayStyle.h"
#include "AHighlightCadre.h"
#include "ALinkConnector.h"
#include "ALinkPanel.h"
#include "AOptionMenu.h"
#include "ATabbedPanel.h"
#include "ATextEdit.h"
#include "BitmapManager.h"
#include "CKleoLookAndFeel.h"
#include "CTextEdit.h"
#include "ControlTestSupport.h"

#include <gmock/gmock.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

using namespace kleo::test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{
// Starts the clock at 30000 for the animation tests and empties the bitmap cache afterwards. The
// cache is shared by the whole process, so without that a count made in one test would include
// bitmaps loaded by another.
class Further : public ControlHarness
{
protected:
    Further() { TestClock::set(30000); }
    ~Further() override { BitmapManager::forgetAll(); }
};

// Keeps both kinds of callback in one list, so their order can be checked together with their
// text.
struct AnimRecorder : ABitmapAnimListener
{
    std::vector<std::string> events;
    // Subtracts the fixture's start time, so an entry reads as milliseconds into the test.
    void animEnded(ABitmapAnim*) override { events.push_back("ended " + std::to_string(getTimeMillis() - 30000)); }
    void frameNotified(ABitmapAnim* a, const std::string& text) override
    {
        // Reads the frame inside the callback, which shows that the animation has already moved to
        // it when listeners are told.
        events.push_back(text + " at frame " + std::to_string(a->getCurrentFrame()));
    }
};
} // namespace

TEST_F(Further, BitmapAnimPlaysItsFramesAndStopsOnTheLast)
{
    ABitmapAnim anim(7000, 12);
    AnimRecorder listener;
    anim.addListener(&listener);
    // Attaches a text to frame 5; listeners get that text when playing reaches the frame.
    anim.addNotify(5, "half");
    anim.play(0, 10, 1);
    anim.idle();  // the clock starts
    std::vector<int> frames;
    // The times sit on either side of frame borders. At 24 frames a second one lasts 41.67 ms, so
    // 41 is still frame 0 and 42 is frame 1. Frame 10 comes at 416.67 and is held for its full
    // length, so the end falls at 458.33: 458 still plays and 459 ends.
    for (long t : {41L, 42L, 209L, 416L, 417L, 458L, 459L, 600L})
    {
        TestClock::set(30000 + t);
        anim.idle();
        frames.push_back(anim.getCurrentFrame());
    }
    EXPECT_THAT(frames, ElementsAre(0, 1, 5, 9, 10, 10, 10, 10));
    // The idle at 600 adds nothing: the end is reported once.
    EXPECT_THAT(listener.events, ElementsAre("half at frame 5", "ended 459"));
    EXPECT_FALSE(anim.isPlaying());
}

TEST_F(Further, BitmapAnimLoopRunsUntilStopped)
{
    ABitmapAnim anim(7000, 12);
    AnimRecorder listener;
    anim.addListener(&listener);
    anim.setFramePerSecond(12);
    // The loop begins at frame 3, not at 0. At 12 frames a second, 250 ms are 3 frames, so the
    // readings go 6, 9, then 12 wrapped to 0, then 3.
    anim.playLoop(3);
    anim.idle();
    std::vector<int> frames;
    for (long t = 250; t <= 3000; t += 250)
    {
        TestClock::set(30000 + t);
        anim.idle();
        frames.push_back(anim.getCurrentFrame());
    }
    EXPECT_THAT(frames, ElementsAre(6, 9, 0, 3, 6, 9, 0, 3, 6, 9, 0, 3)) << "round and round";
    EXPECT_TRUE(anim.isPlaying());
    // Wrapping round is not an end, so a loop never reports one.
    EXPECT_TRUE(listener.events.empty());
    anim.stop();
    // Half a second would be six more frames if the animation were still running.
    TestClock::advance(500);
    anim.idle();
    EXPECT_EQ(anim.getCurrentFrame(), 3);
}

TEST_F(Further, BitmapAnimWithAllFramesStepsOnePerIdle)
{
    ABitmapAnim anim(7000, 8);
    anim.setPlayAllFrame(true);
    // Starts at frame 6 of 8 with a last frame far beyond the count, so the index has to wrap from
    // 7 to 0 instead of running on.
    anim.play(6, 100, 1);
    anim.idle();
    std::vector<int> frames;
    TestClock::advance(900);  // a very late idle: 21 frames are due
    // The clock stands still during these idles, yet each one moves on by a frame, drawing on the
    // 21 that are overdue.
    for (int i = 0; i < 4; ++i)
    {
        anim.idle();
        frames.push_back(anim.getCurrentFrame());
    }
    EXPECT_THAT(frames, ElementsAre(7, 0, 1, 2)) << "no frame skipped, wrapping at the end";
}

TEST_F(Further, BitmapAnimPreloadsOneFrameEverySixthIdleWhileStopped)
{
    ABitmapAnim anim(7100, 3);
    std::vector<int> loaded;
    for (int i = 0; i < 20; ++i)
    {
        anim.idle();
        loaded.push_back(anim.getPreloadedCount());
    }
    // The bitmaps arrive on the 6th, 12th and 18th idle, which spreads the loading out instead of
    // stalling one idle with all three.
    EXPECT_THAT(loaded, ElementsAre(0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3));
    EXPECT_FALSE(anim.isPreloading());
    // Counts the cache of the whole process, so it also shows that no other bitmaps were left
    // there.
    EXPECT_EQ(BitmapManager::cachedCount(), 3u);

    // Uses other bitmap numbers than the first animation, so nothing it needs is in the cache yet.
    ABitmapAnim playing(7200, 3);
    playing.play(0, 1, 1);
    playing.idle();
    EXPECT_FALSE(playing.isPreloading()) << "playing ends the preloading";
    ABitmapAnim none(7300, 0);
    // More than three rounds of six idles, with nothing to load and no frame to step to.
    for (int i = 0; i < 20; ++i)
        none.idle();
    EXPECT_EQ(none.getCurrentFrame(), 0);
}

TEST_F(Further, HighlightCadreOutlinesWhileHovered)
{
    AHighlightCadre cadre;
    cadre.setBounds(200, 200, 60, 40);
    root->addComponent(&cadre);
    juce::Image image = render("cadre-idle");
    EXPECT_TRUE(is(rootPixel(image, 200, 200), kBackground));
    // Inside the outline's x 200 to 259 and y 200 to 239; the last pixel of that area is checked
    // below.
    hover(220, 220);
    EXPECT_TRUE(cadre.isHovered());
    image = render("cadre-hovered");
    EXPECT_TRUE(is(rootPixel(image, 200, 200), kWhiteCColor));
    EXPECT_TRUE(is(rootPixel(image, 259, 239), kWhiteCColor));
    EXPECT_TRUE(is(rootPixel(image, 230, 220), kBackground)) << "only the outline";
    hover(500, 500);
    EXPECT_FALSE(cadre.isHovered());
    image = render("cadre-left");
    EXPECT_TRUE(is(rootPixel(image, 200, 200), kBackground)) << "the panel repainted over the old outline";
    // The outline is a local object, so the panel must let go of it before the test returns.
    root->removeComponent(&cadre);
}

namespace
{
// Links kept as the owner keeps them.
struct Links : ALinkPanelListener
{
    // Pairs of output and input, in the order they were made; the panel asks for them through the
    // two getters below.
    std::vector<std::pair<int, int>> links;
    std::vector<std::string> log;
    // The last argument is the connector the drag ended on, which can be an input or an output.
    void linkCreated(int out, int in, ALinkConnector* on) override
    {
        links.emplace_back(out, in);
        log.push_back("created " + std::to_string(out) + "-" + std::to_string(in) + " on " + std::to_string(on->id));
    }
    void linkDeleted(int out, int in) override
    {
        log.push_back("deleted " + std::to_string(out) + "-" + std::to_string(in));
        // Removes the pairs equal to this one and does nothing when there is none.
        std::erase(links, std::make_pair(out, in));
    }
    // Gives the count to go with getLinkTarget, whose index runs from 0 to one less than this.
    int getNbLinks(int out) override
    {
        int n = 0;
        for (auto& l : links)
            n += l.first == out;
        return n;
    }
    // The index counts down only on links of the wanted output, because the left side of the && is
    // tested first. With links 1-10, 2-11 and 1-12, output 1 at index 1 skips 10, ignores 11 and
    // returns 12. An index past the end gives -1.
    int getLinkTarget(int out, int index) override
    {
        for (auto& l : links)
            if (l.first == out && index-- == 0)
                return l.second;
        return -1;
    }
};
} // namespace

TEST_F(Further, LinkPanelCreatesSelectsAndDeletesLinks)
{
    // The links live here and not in the panel, which reports changes and asks for the current
    // links. Declared first, the owner outlives the panel.
    Links owner;
    ALinkPanel panel(&owner);
    panel.setBounds(100, 100, 300, 200);
    // Outputs 1 and 2 on the left, inputs 10 and 11 on the right; centres at y 20 and 120.
    auto connector = [&](int id, bool output, int left, int top) {
        // Handed over to the panel, and not deleted by this test. Each connector is 20 pixels
        // square, so its centre is 10 in from the corner: output 1 at (10, 20), input 11 at (290,
        // 120).
        auto* c = new ALinkConnector(nullptr, id, output);
        c->setBounds(left, top, 20, 20);
        panel.addConnector(c);
    };
    connector(1, true, 0, 10);
    connector(2, true, 0, 110);
    connector(10, false, 280, 10);
    connector(11, false, 280, 110);
    root->addComponent(&panel);

    // Dragging from output 1 to input 10 and from input 11 to output 2 makes two links, output first.
    press(100 + 10, 100 + 20);
    // A spot between the connectors, so the drag is still open when the image is taken.
    drag(100 + 200, 100 + 50);
    EXPECT_TRUE(panel.isDragging());
    const juce::Image dragging = render("links-dragging");
    EXPECT_TRUE(is(rootPixel(dragging, 100 + 290, 100 + 10), kGreenCColor)) << "inputs highlighted";
    EXPECT_TRUE(is(rootPixel(dragging, 100 + 10, 100 + 110), kRedCColor)) << "outputs not highlighted";
    release(100 + 290, 100 + 20);
    // Dragged backwards, from an input to an output. The log still names the output first, and the
    // connector reported is the one under the release, here 2.
    press(100 + 290, 100 + 120);
    release(100 + 10, 100 + 120);
    // Output on output makes nothing.
    press(100 + 10, 100 + 20);
    release(100 + 10, 100 + 120);
    EXPECT_THAT(owner.log, ElementsAre("created 1-10 on 10", "created 2-11 on 2"));

    // The point clicked and the link that must be selected afterwards, with -1 for none.
    struct Case
    {
        const char* name;
        int x, y;  // in the panel
        int output, input;
    };
    // The link 1-10 runs along y 20 from x 10 to x 290.
    const Case cases[] = {
        {"on the line", 150, 20, 1, 10},
        {"1 pixel above", 150, 19, 1, 10},
        {"exactly 2 pixels above", 150, 18, -1, -1},
        {"between the two links", 150, 70, -1, -1},
        {"at an end: not strictly between", 10, 20, -1, -1},
        {"on the lower link", 200, 121, 2, 11},
    };
    // The selection carries over between cases, so a miss after a hit also shows that clicking
    // nothing clears it. A line is hit at a distance below 2 pixels. The last case leaves link
    // 2-11 selected, which the image and the deletion below rely on.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        click(100 + c.x, 100 + c.y);
        EXPECT_EQ(panel.getSelectedOutput(), c.output);
        EXPECT_EQ(panel.getSelectedInput(), c.input);
        EXPECT_EQ(panel.isSelectedLink(), c.output != -1);
    }
    const juce::Image selected = render("links-selected");
    EXPECT_TRUE(is(rootPixel(selected, 100 + 200, 100 + 120), kGreenCColor)) << "the selected link";
    EXPECT_TRUE(is(rootPixel(selected, 100 + 200, 100 + 20), kRedCColor)) << "the other";

    // The panel only asks; the owner removes the link from its list in linkDeleted.
    panel.deleteSelectedLink();
    EXPECT_EQ(owner.log.back(), "deleted 2-11");
    EXPECT_FALSE(panel.isSelectedLink());
    panel.deleteSelectedLink();
    EXPECT_EQ(owner.log.size(), 3u) << "nothing selected, nothing deleted";

    // A move without a button abandons a drag whose release was lost.
    panel.mousePressed(10, 20, kLButton);
    // Called on the panel itself, in its own coordinates. The release that follows lies on input
    // 10, which would have made a link if the drag were still alive.
    panel.mouseMoved(50, 50);
    EXPECT_FALSE(panel.isDragging());
    panel.mouseReleased(290, 20);
    EXPECT_EQ(owner.log.size(), 3u);
    root->removeComponent(&panel);
}

TEST(OptionMenu, EntriesCarryValuesUpTo256)
{
    auto* menu = new AOptionMenu(CRect(0, 0, 10, 10), 3, nullptr, nullptr, 0);
    // Values of ten times the index cannot be mixed up with the index itself.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(menu->addParamEntry(("entry " + std::to_string(i)).c_str(), i * 10));
    // False means that the value was not stored, not that the entry was refused: the menu then has
    // 257 entries, and the last one reads -1 like an index out of range.
    EXPECT_FALSE(menu->addParamEntry("the 257th", 5));
    EXPECT_EQ(menu->getNbEntries(), 257) << "added, without a value";
    EXPECT_EQ(menu->getParameter(0), 0);
    EXPECT_EQ(menu->getParameter(255), 2550);
    EXPECT_EQ(menu->getParameter(256), -1);
    EXPECT_EQ(menu->getParameter(-1), -1);
    auto* empty = new AOptionMenu(CRect(0, 0, 10, 10), 3, nullptr, nullptr, 0);
    // With no entries even index 0 is out of range.
    EXPECT_EQ(empty->getParameter(0), -1);
    menu->forget();
    empty->forget();
}

TEST_F(Further, TabbedPanelShowsOneTabAtATime)
{
    auto* tabs = new ATabbedPanel(&facade, &gui);
    tabs->setBounds(100, 100, 200, 150);
    auto* a = new TestWidget("a", CColor{200, 0, 0, 255});
    auto* b = new TestWidget("b", CColor{0, 0, 200, 255});
    // Adding a tab gives it the panel's full area, with its corner at (0, 0), but selects nothing:
    // the current tab stays null until selectTab is called.
    tabs->addTab(a, 1);
    tabs->addTab(b, 2);
    EXPECT_EQ(a->getBounds(), CRect(0, 0, 200, 150));
    EXPECT_EQ(tabs->getCurrentTab(), nullptr);
    tabs->selectTab(2);
    // An unknown number leaves the selection as it was.
    tabs->selectTab(7);  // no such tab
    EXPECT_EQ(tabs->getCurrentTab(), b);
    // Only the selected tab is a child of the panel, so the other is neither drawn nor sent
    // events.
    EXPECT_THAT(tabs->getComponents(), ElementsAre(b));
    root->addComponent(tabs);
    juce::Image image = render("tabs-2");
    EXPECT_TRUE(is(rootPixel(image, 150, 150), CColor{0, 0, 200, 255}));
    tabs->selectTab(1);
    image = render("tabs-1");
    EXPECT_TRUE(is(rootPixel(image, 150, 150), CColor{200, 0, 0, 255}));
    EXPECT_THAT(tabs->getComponents(), ElementsAre(a));
    // The root must let go of the panel before it is deleted.
    root->removeComponent(tabs);
    delete tabs;  // and both tabs with it
}

TEST_F(Further, TextFieldsParseWhatTheUserTyped)
{
    struct Case
    {
        const char* name;
        int type;
        const char* typed;
        // The plugin calls expected from the entry; an empty list means that the text was rejected
        // and the parameter left alone.
        std::vector<std::string> writes;
        const char* shown;  // the field's text afterwards (a value written comes back through the fan-out)
    };
    // Parsing is strict: the whole text has to be a number once spaces are dropped, and it has to
    // fit its type. 99999999999 is beyond a 32-bit int and 1e39 beyond a float's largest value of
    // about 3.4e38. An integer field also rejects 0. Reals are shown with two decimals, so -1.5e2
    // comes back as -150.00.
    const Case cases[] = {
        {"an integer", ATextEdit::kInteger, "12", {"set 150 12"}, "12"},
        {"spaces around it", ATextEdit::kInteger, "  7 ", {"set 150 7"}, "7"},
        {"zero puts the value back", ATextEdit::kInteger, "0", {}, "3"},
        {"letters put the value back", ATextEdit::kInteger, "twelve", {}, "3"},
        {"a trailing letter", ATextEdit::kInteger, "12a", {}, "3"},
        {"too large for an int", ATextEdit::kInteger, "99999999999", {}, "3"},
        {"a real", ATextEdit::kReal, "0.25", {"set 150 0.25"}, "0.25"},
        {"a real with an exponent", ATextEdit::kReal, "-1.5e2", {"set 150 -150"}, "-150.00"},
        {"a comma is not a decimal point", ATextEdit::kReal, "0,25", {}, "3.70"},
        {"beyond a float", ATextEdit::kReal, "1e39", {}, "3.70"},
        {"not a number", ATextEdit::kReal, "nan", {}, "3.70"},
    };
    // Whatever the process's locale says, '.' is the decimal point.
    const char* locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set again for each case, as an accepted entry changes the stored value. An integer field
        // cuts 3.7 to 3 and does not round it to 4.
        plugin.values[150] = 3.7f;
        ATextEdit edit(nullptr, &facade, 150);
        edit.setTextType(c.type);
        EXPECT_STREQ(edit.getText(), c.type == ATextEdit::kInteger ? "3" : "3.70");
        edit.setText(c.typed);
        // Clears what creating the field may have logged, so only the calls made by the entry are
        // compared.
        plugin.calls.clear();
        // Stands for the user finishing the entry: the field parses its text, then writes the
        // parameter or restores the old text.
        edit.valueChanged(edit.getEditView());
        EXPECT_EQ(plugin.log(), c.writes);
        EXPECT_STREQ(edit.getText(), c.shown);
    }
    // Null means that the German locale is not installed and nothing was changed. Otherwise the
    // process-wide setting is put back for later tests.
    if (locale != nullptr)
        std::setlocale(LC_NUMERIC, "C");

    struct Listener : ATextEditListener
    {
        int changes = 0;
        void textEditChanged(ATextEdit*) override { ++changes; }
    } listener;
    // A parameter number of -1 ties the field to no parameter, so the text goes to the listener
    // and the plugin hears nothing.
    ATextEdit free(nullptr, &facade, -1);
    free.setListener(&listener);
    free.setText("a name");
    free.valueChanged(free.getEditView());
    EXPECT_EQ(listener.changes, 1);
    EXPECT_TRUE(plugin.calls.empty());
    // The fields of the loop unregistered when they were destroyed, and the free field never
    // registered.
    EXPECT_EQ(gui.getParameterListenerCount(), 0u);
}

TEST_F(Further, TextFieldShowsItsParameterAndGoesWithItsView)
{
    ADisplayStyle style(nullptr, 80, 18, 11, kWhiteCColor, 0, 0);
    // Held by a pointer so that the test can choose when the field is destroyed and look at the
    // frame afterwards.
    auto edit = std::make_unique<ATextEdit>(&style, &facade, 151);
    edit->setTextType(ATextEdit::kReal);
    edit->setEditBackColor(CColor{20, 20, 120, 255});
    edit->setLocation(300, 200);
    EXPECT_EQ(edit->getWidth(), 80);
    root->addComponent(edit.get());
    // The change comes from outside the field, which follows it because it listens to its
    // parameter.
    gui.setParameter(151, 0.5f);
    EXPECT_STREQ(edit->getText(), "0.50");
    idle();
    EXPECT_TRUE(edit->getEditView()->isAttached()) << "joined the frame at the first idle";
    // The view belongs to the frame, so its rectangle is in frame coordinates: root y 200 plus the
    // 31-pixel strip is 231.
    EXPECT_EQ(edit->getEditView()->getViewSize(), CRect(300, 231, 380, 249));
    const juce::Image image = render("textedit");
    EXPECT_TRUE(is(rootPixel(image, 378, 216), CColor{20, 20, 120, 255})) << "the edit at the widget's place";
    EXPECT_TRUE(is(rootPixel(image, 298, 202), kBackground));
    EXPECT_TRUE(is(rootPixel(image, 302, 198), kBackground));
    // Drawn into the tree's image with its frame coordinates, the view would appear at root y 231
    // to 248, so a point in that band shows whether this happens.
    EXPECT_TRUE(is(rootPixel(image, 378, 240), kBackground)) << "no copy of it lower down in the tree's image";

    // Hiding takes the view off the frame at once and showing puts it back, with no idle in
    // between.
    edit->setVisible(false);
    EXPECT_FALSE(edit->getEditView()->isAttached());
    edit->setVisible(true);
    EXPECT_TRUE(edit->getEditView()->isAttached());
    // The field leaves the root first, since the root would otherwise refer to a destroyed widget.
    root->removeComponent(edit.get());
    edit.reset();  // the view is freed once (the sanitizer watches)
    EXPECT_EQ(gui.getParameterListenerCount(), 0u);
    EXPECT_EQ(frame->getNbViews(), 1) << "only the frame host is left on the frame";
}

TEST(KleoLookAndFeel, ProductColours)
{
    // The library has to be initialised before the look-and-feel is made and shut down after it is
    // gone, which this order of locals ensures.
    juce::ScopedJuceInitialiser_GUI gui;
    CKleoLookAndFeel laf;
    EXPECT_EQ(CKleoLookAndFeel::kBackColor, juce::Colour(41, 43, 42));
    EXPECT_EQ(CKleoLookAndFeel::kForeColor, juce::Colour(220, 224, 223));
    EXPECT_EQ(laf.getDefaultScrollbarWidth(), 14);
    EXPECT_EQ(laf.findColour(juce::PopupMenu::backgroundColourId), CKleoLookAndFeel::kBackColor);
    // Derived from the back colour, so changing that one also moves the highlight.
    EXPECT_EQ(laf.findColour(juce::PopupMenu::highlightedBackgroundColourId), CKleoLookAndFeel::kBackColor.brighter(0.4f));
    EXPECT_EQ(laf.findColour(juce::TooltipWindow::backgroundColourId), juce::Colour(119, 119, 121));
    EXPECT_EQ(laf.findColour(juce::Slider::trackColourId), juce::Colour(128, 128, 128));
}
