// The frame and its views, headless: drawing into the backing image and the PNG render, mouse
// dispatch with capture and container coordinates, updates of dirty and invalid views, the
// controls' values and edit gestures, option menus answered through the test seam, text editing
// and tooltips on a test clock; and one case in a host's window on an X server of its own, for
// what reaches the screen.
#include "PrivateXServer.h"
#include "ThreadWakeUps.h"
#include "VstguiTestSupport.h"
#include "WindowSystem.h"
#include "XScreenshot.h"

// Xlib's event-type macro would hide the library's key class.
#undef KeyPress

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kleo::test;

namespace
{
// The editor a frame reports edit gestures to.
class RecordingEditor : public AEffGUIEditor
{
public:
    RecordingEditor() : AEffGUIEditor(nullptr) {}
    void beginEdit(VstInt32 index) override { log.push_back("begin " + std::to_string(index)); }
    void endEdit(VstInt32 index) override { log.push_back("end " + std::to_string(index)); }
    std::vector<std::string> log;
};

class RecordingListener : public CControlListener
{
public:
    void valueChanged(CControl* control) override
    {
        controls.push_back(control);
        values.push_back(control ? control->getValue() : -99.0f);
    }
    std::vector<CControl*> controls;
    std::vector<float> values;
};

// A view that fills itself with a colour, counts its draws and records the mouse calls it gets.
class ProbeView : public CView
{
public:
    ProbeView(const CRect& size, CColor color, CMouseEventResult answer = kMouseEventHandled)
        : CView(size), color(color), answer(answer)
    {
    }
    void draw(CDrawContext* context) override
    {
        ++draws;
        context->setFillColor(color);
        context->fillRect(size);
    }
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override { return note("down", where, buttons); }
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override { return note("moved", where, buttons); }
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override { return note("up", where, buttons); }
    bool onWheel(const CPoint& where, const float& distance, const long&) override
    {
        events.push_back("wheel " + std::to_string(where.x) + "," + std::to_string(where.y) + " " +
                         std::to_string(static_cast<int>(distance)));
        return true;
    }
    long onKeyDown(VstKeyCode& key) override
    {
        events.push_back("key " + std::to_string(key.character));
        return 1;
    }

    CColor color;
    CMouseEventResult answer;
    int draws = 0;
    std::vector<std::string> events;

private:
    CMouseEventResult note(const char* what, const CPoint& where, long buttons)
    {
        events.push_back(std::string(what) + " " + std::to_string(where.x) + "," + std::to_string(where.y) + " " +
                         std::to_string(buttons));
        return answer;
    }
};

const juce::Colour kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kGrey(60, 60, 60);

long long testNow = 0;
long long testClock() { return testNow; }
} // namespace

class FrameTest : public VstguiFixture
{
protected:
    void SetUp() override
    {
        frame = std::make_unique<CFrame>(CRect(0, 0, 200, 100), nullptr, &editor);
        frame->setBackgroundColor(CColor{60, 60, 60, 255});
    }
    void TearDown() override
    {
        frame.reset();
        COptionMenu::setResponder(nullptr);
        setVstguiClock(nullptr);
    }
    juce::Image render(const char* keep = nullptr)
    {
        frame->idle();
        auto image = vstgui_juce::renderFrame(*frame);
        if (keep)
            keepPNG(image, keep);
        return image;
    }
    CMouseEventResult press(CCoord x, CCoord y, long buttons = kLButton)
    {
        CPoint p(x, y);
        return frame->onMouseDown(p, buttons);
    }
    void move(CCoord x, CCoord y, long buttons = 0)
    {
        CPoint p(x, y);
        frame->onMouseMoved(p, buttons);
    }
    void release(CCoord x, CCoord y, long buttons = kLButton)
    {
        CPoint p(x, y);
        frame->onMouseUp(p, buttons);
    }

    RecordingEditor editor;
    RecordingListener listener;
    std::unique_ptr<CFrame> frame;
};

TEST_F(FrameTest, HeadlessFrameDrawsItsControlsAndWritesThePNG)
{
    TestBitmaps bitmaps({{10, stripWithMargins(20, 10, {juce::Colours::red, juce::Colours::lime}, 0)},
                         {11, stripWithMargins(20, 10, {juce::Colours::blue, juce::Colours::yellow, juce::Colours::white}, 0)}});
    EXPECT_FALSE(frame->isOpen());
    auto* onOff = new COnOffButton(CRect(10, 10, 30, 20), &listener, 1, new CBitmap(10));
    auto* kick = new CKickButton(CRect(40, 10, 60, 20), &listener, 2, new CBitmap(10));
    auto* movie = new CMovieBitmap(CRect(70, 10, 90, 20), nullptr, 0, 3, 10, new CBitmap(11));
    auto* text = new CTextEdit(CRect(10, 40, 190, 60), &listener, 3, "Preset name");
    text->setBackColor(kWhiteCColor);
    text->setFontColor(kBlackCColor);
    text->setFont(kNormalFontSmall);
    text->setHoriAlign(kLeftText);
    for (CView* v : std::initializer_list<CView*>{onOff, kick, movie, text})
        frame->addView(v);
    // The controls keep their bitmaps with a reference of their own.
    onOff->getBackground()->forget();
    kick->getBackground()->forget();
    movie->getBackground()->forget();
    onOff->setValue(1.0f);
    movie->setValue(0.5f);

    const juce::File png = juce::File::createTempFile(".png");
    ASSERT_TRUE(frame->writePNG(png.getFullPathName().toRawUTF8()));
    const auto image = juce::ImageFileFormat::loadFrom(png);
    png.deleteFile();
    ASSERT_TRUE(image.isValid());
    keepPNG(image, "frame-controls");
    EXPECT_EQ(image.getWidth(), 200);
    EXPECT_EQ(image.getHeight(), 100);
    EXPECT_TRUE(sameRGB(image.getPixelAt(100, 80), kGrey));             // background
    EXPECT_TRUE(sameRGB(image.getPixelAt(15, 15), juce::Colours::lime));  // on
    EXPECT_TRUE(sameRGB(image.getPixelAt(45, 15), juce::Colours::red));   // kick released
    EXPECT_TRUE(sameRGB(image.getPixelAt(75, 15), juce::Colours::yellow)); // middle image of three
    EXPECT_GT(inkCount(image, {10, 40, 100, 20}, juce::Colours::white), 40);   // the name's ink
    EXPECT_EQ(inkCount(image, {110, 40, 80, 20}, juce::Colours::white), 0);
}

TEST_F(FrameTest, PressesReachTheTopmostViewInItsContainersCoordinatesAndCaptureTheMouse)
{
    auto* below = new ProbeView(CRect(0, 0, 200, 100), kWhiteCColor);
    auto* container = new CViewContainer(CRect(50, 20, 150, 80), frame.get());
    auto* inner = new ProbeView(CRect(10, 10, 30, 30), kRedCColor);
    auto* declining = new ProbeView(CRect(40, 10, 60, 30), kBlueCColor, kMouseEventNotHandled);
    container->addView(inner);
    container->addView(declining);
    frame->addView(below);
    frame->addView(container);

    EXPECT_EQ(press(65, 35, kLButton | kShift), kMouseEventHandled);
    ASSERT_EQ(inner->events.size(), 1u);
    EXPECT_EQ(inner->events[0], "down 15,15 18");
    // Dragged far outside: still the pressed view, in its container's coordinates.
    move(190, 95, kLButton);
    release(190, 95);
    EXPECT_EQ(inner->events, (std::vector<std::string>{"down 15,15 18", "moved 140,75 2", "up 140,75 2"}));
    EXPECT_TRUE(below->events.empty());

    // A view that declines lets the press through to what lies below it.
    press(95, 35);
    EXPECT_EQ(declining->events.size(), 1u);
    EXPECT_EQ(below->events, (std::vector<std::string>{"down 95,35 2"}));
    release(95, 35);

    // The whole tree draws where the containers put it.
    const auto image = render("frame-containers");
    EXPECT_TRUE(sameRGB(image.getPixelAt(61, 31), kRed));
    EXPECT_TRUE(sameRGB(image.getPixelAt(79, 49), kRed));
    EXPECT_TRUE(sameRGB(image.getPixelAt(80, 50), juce::Colours::white));
    EXPECT_TRUE(sameRGB(image.getPixelAt(95, 35), kBlue));
}

TEST_F(FrameTest, OnlyDirtyViewsRedrawAndInvalidAreasShowWhatIsUnderThem)
{
    auto* a = new ProbeView(CRect(0, 0, 100, 100), kRedCColor);
    auto* b = new ProbeView(CRect(100, 0, 200, 100), kBlueCColor);
    frame->addView(a);
    frame->addView(b);
    frame->idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 1);
    frame->idle();
    EXPECT_EQ(a->draws, 1);
    b->setDirty();
    frame->idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 2);

    // Hidden: its area shows the frame's background at the next idle, and it draws no more.
    b->setVisible(false);
    auto image = render();
    EXPECT_TRUE(sameRGB(image.getPixelAt(150, 50), kGrey));
    EXPECT_EQ(b->draws, 2);
    // An invalid area redraws every view it touches.
    frame->invalidRect(CRect(90, 0, 110, 10));
    frame->idle();
    EXPECT_EQ(a->draws, 2);
    // Removing a view shows what was under it.
    frame->removeView(a);
    image = render();
    EXPECT_TRUE(sameRGB(image.getPixelAt(50, 50), kGrey));
}

// The frame in a host's window of 200 x 100 on an X server of the test's own, with what reaches
// the screen seen in screenshots.
class FrameUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KLEO_REQUIRE_X_SERVER(xserver);
        ASSERT_TRUE(windows.open());
        // The library after the server: it opens its display when it starts.
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        display = windows.connection();
        host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
        XMapWindow(display, host);
        XSync(display, False);
        frame = std::make_unique<CFrame>(CRect(0, 0, 200, 100), reinterpret_cast<void*>(host), nullptr);
        ASSERT_TRUE(frame->isOpen());
    }
    void TearDown() override
    {
        frame.reset();
        gui.reset();
    }

    // Whether the window shows `colour` at (x, y) (the screenshot kept under `name`).
    bool shows(int x, int y, juce::Colour colour, const char* name)
    {
        const juce::Image shown = screenshot(std::to_string(host), name);
        return shown.isValid() && sameRGB(shown.getPixelAt(x, y), colour);
    }

    // The host's idle (window events and the library's own paints that wait, then the frame's
    // idle) until `done` holds; the limit only ends a hung run.
    template <typename Done>
    bool idleUntil(Done done)
    {
        for (int i = 0; i < 600; ++i)
        {
            if (done())
                return true;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
            frame->idle();
        }
        return done();
    }

    PrivateXServer xserver;
    WindowSystem windows;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    Display* display = nullptr;
    Window host = 0;
    std::unique_ptr<CFrame> frame;
};

// A view marked dirty between two idles (by a window event or a posted call, say), and the window
// system's request to paint another area of the frame (uncovered by a window that went) served by
// the GUI library before the next idle: that paint draws every dirty view into the backing image
// but shows only its own area. The view changed must still reach the window at a following idle.
TEST_F(FrameUnderX, AViewMarkedBetweenIdlesReachesTheWindowThoughAPaintOfAnotherAreaCameFirst)
{
    auto* a = new ProbeView(CRect(0, 0, 100, 100), kRedCColor);
    auto* b = new ProbeView(CRect(100, 0, 200, 100), kBlueCColor);
    frame->addView(a);
    frame->addView(b);
    const auto both = [&](juce::Colour left, const char* name) {
        return shows(50, 50, left, name) && shows(150, 50, kBlue, name);
    };
    ASSERT_TRUE(idleUntil([&] { return both(kRed, "frame-embedded"); }));

    a->color = kGreenCColor;
    a->setDirty();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, host, &root, &parent, &children, &count) && count == 1) << "the frame's window";
    const Window window = children[0];
    XFree(children);
    XClearArea(display, window, 100, 0, 100, 100, True);
    XSync(display, False);
    const auto until = juce::Time::getMillisecondCounter() + 60000;
    while (a->isDirty() && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    ASSERT_FALSE(a->isDirty()) << "the library did not paint the area asked for";
    EXPECT_EQ(a->draws, 2);
    EXPECT_TRUE(idleUntil([&] { return both(kGreen, "frame-changed-behind-a-paint"); }))
        << "the window keeps the view's old picture";
}

// A host idles an open editor many times a second, mostly with nothing new to show. Such an idle
// asks nothing of the X server (the wait for its answer was a wake-up of the host's thread at every
// idle); an idle that shows a change has it on the screen when it returns, with no idle or event
// after it.
TEST_F(FrameUnderX, AnIdleWaitsForTheServerOnlyWhenItShowsAChange)
{
    auto* view = new ProbeView(CRect(0, 0, 200, 100), kRedCColor);
    frame->addView(view);
    ASSERT_TRUE(idleUntil([&] { return shows(100, 50, kRed, "frame-idle-first"); }));
    for (int i = 0; i < 5; ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        frame->idle();
    }

    // At a host's pace: the server has gone to sleep between two idles, as it has in a host, so a
    // wait for its answer is a sleep of this thread too. The host's own sleeps are counted apart.
    constexpr int kIdles = 30;
    const pid_t self = gettid();
    long hostSleeps = 0;
    long all = 0;
    for (int i = 0; i < kIdles; ++i)
    {
        const long beforeSleep = voluntarySwitches(self);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const long beforeIdle = voluntarySwitches(self);
        frame->idle();
        hostSleeps += beforeIdle - beforeSleep;
        all += voluntarySwitches(self) - beforeSleep;
    }
    EXPECT_LE(all - hostSleeps, 2) << "thirty idles with nothing to show";

    view->color = kGreenCColor;
    view->setDirty();
    frame->idle();
    EXPECT_TRUE(shows(100, 50, kGreen, "frame-idle-change")) << "the change is on the screen when the idle returns";
}

TEST_F(FrameTest, ButtonsReportTheirValuesInsideOneEditGesture)
{
    struct Step
    {
        char what;   // d down, m move, u up
        CCoord x, y;
    };
    struct Case
    {
        const char* name;
        std::function<CControl*(CControlListener*)> make;
        std::vector<Step> steps;
        std::vector<float> reported;
        float finalValue;
    };
    const Case cases[] = {
        {"on/off turns on", [](CControlListener* l) { return new COnOffButton(CRect(10, 10, 30, 30), l, 7, nullptr); },
         {{'d', 15, 15}, {'u', 15, 15}}, {1.0f}, 1.0f},
        {"kick presses and releases", [](CControlListener* l) { return new CKickButton(CRect(10, 10, 30, 30), l, 7, nullptr); },
         {{'d', 15, 15}, {'m', 16, 16}, {'u', 16, 16}}, {1.0f, 0.0f}, 0.0f},
        {"kick dragged off lets go", [](CControlListener* l) { return new CKickButton(CRect(10, 10, 30, 30), l, 7, nullptr); },
         {{'d', 15, 15}, {'m', 50, 50}, {'m', 15, 15}, {'u', 60, 60}}, {1.0f, 0.0f, 1.0f, 0.0f}, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingListener l;
        editor.log.clear();
        CControl* control = c.make(&l);
        frame->addView(control);
        for (const auto& s : c.steps)
        {
            if (s.what == 'd')
                press(s.x, s.y);
            else if (s.what == 'm')
                move(s.x, s.y, kLButton);
            else
                release(s.x, s.y);
        }
        EXPECT_EQ(l.values, c.reported);
        EXPECT_EQ(control->getValue(), c.finalValue);
        EXPECT_EQ(editor.log, (std::vector<std::string>{"begin 7", "end 7"}));
        frame->removeView(control);
    }
    // Right presses do nothing to either.
    RecordingListener l;
    editor.log.clear();
    frame->addView(new COnOffButton(CRect(10, 10, 30, 30), &l, 8, nullptr));
    press(15, 15, kRButton);
    EXPECT_TRUE(l.values.empty());
    EXPECT_TRUE(editor.log.empty());
}

TEST_F(FrameTest, WheelAndKeysReachTheirViews)
{
    auto* probe = new ProbeView(CRect(20, 20, 60, 60), kRedCColor);
    frame->addView(probe);
    EXPECT_TRUE(frame->onWheel(CPoint(30, 40), -1.0f, 0));
    EXPECT_FALSE(frame->onWheel(CPoint(150, 40), 1.0f, 0));
    // Host keys go through the editor base to the frame.
    VstKeyCode key{'z', 0, MODIFIER_CONTROL};
    EXPECT_TRUE(editor.onKeyDown(key));
    EXPECT_EQ(probe->events, (std::vector<std::string>{"wheel 30,40 -1", "key 122"}));
    frame.reset();
    EXPECT_FALSE(editor.onKeyDown(key));   // the frame detached itself
}

TEST_F(FrameTest, MenuChoicesThroughTheSeamArriveAtTheNextIdle)
{
    auto* menu = new COptionMenu(CRect(10, 10, 60, 30), &listener, 120, nullptr, nullptr, COptionMenu::kCheckStyle);
    auto* sub = new COptionMenu(CRect(), &listener, 121);
    sub->addEntry("Sub one");
    sub->addEntry("Sub two");
    menu->addEntry("One");
    menu->addEntry("-");
    menu->addEntry(sub, "More");
    sub->forget();   // the entry holds it
    frame->addView(menu);
    EXPECT_EQ(menu->getNbEntries(), 3);
    EXPECT_TRUE(menu->getItem(1)->isSeparator());

    struct Case
    {
        const char* name;
        COptionMenu::Choice answer;
        std::vector<CControl*> told;
        float menuValue, subValue;
    };
    const Case cases[] = {
        {"an entry of the menu", {menu, 0}, {menu}, 0.0f, -1.0f},
        {"an entry of the sub-menu reports the sub-menu", {sub, 1}, {sub}, 0.0f, 1.0f},
        {"dismissed tells nobody", {nullptr, -1}, {}, 0.0f, 1.0f},
        {"an entry that does not exist tells nobody", {menu, 9}, {}, 0.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        listener.controls.clear();
        int asked = 0;
        COptionMenu::setResponder([&](COptionMenu& shown) {
            ++asked;
            EXPECT_EQ(&shown, menu);
            return c.answer;
        });
        press(20, 20);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(menu->isPoppedUp());
        EXPECT_TRUE(listener.controls.empty());   // nothing before the idle
        frame->idle();
        EXPECT_FALSE(menu->isPoppedUp());
        EXPECT_EQ(listener.controls, c.told);
        EXPECT_EQ(menu->getValue(), c.menuValue);
        EXPECT_EQ(sub->getValue(), c.subValue);
    }
    long index = -1;
    EXPECT_EQ(menu->getLastItemMenu(index), sub);
    EXPECT_EQ(index, 1);
}

TEST_F(FrameTest, NoMenuCallsBackAfterItLeftItsFrameOrTheFrameClosed)
{
    COptionMenu::setResponder([](COptionMenu& shown) { return COptionMenu::Choice{&shown, 0}; });
    struct Case
    {
        const char* name;
        std::function<void(CFrame&, COptionMenu*)> between;   // after the pop-up, before the idle
    };
    const Case cases[] = {
        {"removed from the frame", [](CFrame& f, COptionMenu* m) { f.removeView(m, false); m->forget(); }},
        {"released with its entries", [](CFrame& f, COptionMenu* m) { f.removeView(m); }},
        {"frame closed", [](CFrame& f, COptionMenu*) { f.close(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingListener l;
        auto* menu = new COptionMenu(CRect(0, 0, 20, 20), &l, 1);
        menu->addEntry("Only");
        frame->addView(menu);
        frame->setFocusView(menu);   // as the frame host pops a menu up
        c.between(*frame, menu);
        frame->idle();
        EXPECT_TRUE(l.controls.empty());
        if (frame->isChild(menu))
            frame->removeView(menu);
    }
    // Deleted with the frame before the idle: nothing is left to call back.
    RecordingListener l;
    auto* menu = new COptionMenu(CRect(0, 0, 20, 20), &l, 1);
    menu->addEntry("Only");
    frame->addView(menu);
    frame->setFocusView(menu);
    frame.reset();
    EXPECT_TRUE(l.controls.empty());
}

TEST_F(FrameTest, CheckMarksAndCurrentEntry)
{
    COptionMenu menu(CRect(), nullptr, 0, nullptr, nullptr, COptionMenu::kMultipleCheckStyle | CParamDisplay::kNoTextStyle);
    for (const char* t : {"Read-only", "-", "User", "All"})
        menu.addEntry(t);
    menu.addEntry("First", 0);
    EXPECT_EQ(menu.getNbEntries(), 5);
    char title[256];
    ASSERT_TRUE(menu.getEntry(0, title));
    EXPECT_STREQ(title, "First");
    menu.checkEntry(1, true);
    menu.checkEntryAlone(3);
    EXPECT_FALSE(menu.isCheckEntry(1));
    EXPECT_TRUE(menu.isCheckEntry(3));
    EXPECT_FALSE(menu.checkEntry(2, true));   // a separator takes no mark
    EXPECT_EQ(menu.getCurrent(), -1);         // no current entry until one is set
    EXPECT_TRUE(menu.setCurrent(2, false));   // third real entry: "User", position 3
    EXPECT_EQ(menu.getCurrent(title), 3);
    EXPECT_STREQ(title, "User");
    EXPECT_EQ(menu.getCurrent(nullptr, false), 2);
    menu.setValue(-1.0f);
    EXPECT_EQ(menu.getCurrent(), -1);
    EXPECT_TRUE(menu.removeEntry(0));
    EXPECT_TRUE(menu.removeAllEntry());
    EXPECT_EQ(menu.getNbEntries(), 0);
}

TEST_F(FrameTest, TextEditOpensAnEditorInsideTheFrameAndCommitsOnReturn)
{
    auto* edit = new CTextEdit(CRect(20, 30, 180, 50), &listener, 5001, "Bank");
    edit->setBackColor(CColor{0, 0, 0, 255});
    edit->setFontColor(CColor{231, 224, 214, 255});
    frame->addView(edit);
    render();

    press(30, 40);
    ASSERT_TRUE(edit->isEditing());
    EXPECT_EQ(frame->getFocusView(), edit);
    auto* field = vstgui_juce::textEditorOf(*edit);
    ASSERT_NE(field, nullptr);
    field->setText("Brass 2", false);
    // The editor is part of what the frame shows, also without a display.
    auto image = render("frame-text-editing");
    EXPECT_GT(inkCount(image, {20, 30, 160, 20}, juce::Colours::black), 30);

    EXPECT_TRUE(field->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    dispatchPendingMessages();
    EXPECT_FALSE(edit->isEditing());
    EXPECT_STREQ(edit->getText(), "Brass 2");
    EXPECT_EQ(listener.controls, (std::vector<CControl*>{edit}));
    EXPECT_EQ(frame->getFocusView(), nullptr);

    // Escape keeps the old text and tells nobody.
    press(30, 40);
    vstgui_juce::textEditorOf(*edit)->setText("Nope", false);
    vstgui_juce::textEditorOf(*edit)->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    dispatchPendingMessages();
    EXPECT_STREQ(edit->getText(), "Brass 2");
    EXPECT_EQ(listener.controls.size(), 1u);

    // A press elsewhere ends the edit and keeps what was typed.
    press(30, 40);
    vstgui_juce::textEditorOf(*edit)->setText("Strings", false);
    press(5, 90);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_STREQ(edit->getText(), "Strings");
    EXPECT_EQ(listener.controls.size(), 2u);
    // Long texts are cut, and copies out are bounded.
    edit->setText(std::string(400, 'x').c_str());
    EXPECT_EQ(std::string(edit->getText()).size(), 255u);
    char small[8];
    edit->getText(small, sizeof small);
    EXPECT_STREQ(small, "xxxxxxx");
}

// The host's key calls (effEditKeyDown and effEditKeyUp through the editor): a key is the editor's
// only while a text field edits and takes it; every other key is answered as not used, so that
// the host keeps it (Space for its transport, after a click in the editor too).
TEST_F(FrameTest, HostKeysAreUsedOnlyByATextFieldThatEdits)
{
    auto* edit = new CTextEdit(CRect(20, 30, 180, 50), &listener, 5001, "Bank");
    frame->addView(edit);
    frame->addView(new COnOffButton(CRect(10, 60, 30, 80), &listener, 8, nullptr));
    auto down = [&](VstInt32 character, unsigned char virt = 0, unsigned char modifier = 0) {
        VstKeyCode key{character, virt, modifier};
        return editor.onKeyDown(key);
    };
    auto up = [&](VstInt32 character, unsigned char virt = 0) {
        VstKeyCode key{character, virt, 0};
        return editor.onKeyUp(key);
    };

    // Nothing edits: no key is the editor's, whatever was clicked.
    press(15, 65);
    EXPECT_FALSE(down(' ', VKEY_SPACE));
    EXPECT_FALSE(up(' ', VKEY_SPACE));
    EXPECT_FALSE(down('a'));
    EXPECT_FALSE(down(0, VKEY_RETURN));

    press(30, 40);
    ASSERT_TRUE(edit->isEditing());
    struct Case
    {
        const char* name;
        VstInt32 character;
        unsigned char virt, modifier;
        bool used;
    };
    const Case cases[] = {
        {"a letter", 'L', 0, MODIFIER_SHIFT, true},
        {"a space typed into the name", ' ', VKEY_SPACE, 0, true},
        {"an X key symbol of a Unicode letter", 0x1000000 + 0x00e9, 0, 0, true},
        {"backspace", 0, VKEY_BACK, 0, true},
        {"a letter again", 'x', 0, 0, true},
        {"left", 0, VKEY_LEFT, 0, true},
        {"tab: the field has no use for it", 0, VKEY_TAB, 0, false},
        {"a function key the field does not name", 0, 40, 0, false},
        {"an X key symbol of the keypad", 0xffb1, 0, 0, false},
        {"a control code: Ctrl+C, the field's copy", 3, 0, 0, true},
        {"a line code: no letter's", '\n', 0, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(down(c.character, c.virt, c.modifier), c.used);
        EXPECT_EQ(up(c.character, c.virt), c.used) << "the release goes with the press";
    }
    // "Bank" was selected: "L", " ", "é", backspace, "x", and the caret one to the left.
    EXPECT_EQ(vstgui_juce::textEditorOf(*edit)->getText(), juce::String::fromUTF8("L x"));

    // Return ends the edit, posted by the field; its release is still the field's.
    EXPECT_TRUE(down(0, VKEY_RETURN));
    dispatchPendingMessages();
    EXPECT_FALSE(edit->isEditing());
    EXPECT_STREQ(edit->getText(), "L x");
    EXPECT_TRUE(up(0, VKEY_RETURN));
    EXPECT_FALSE(down(' ', VKEY_SPACE)) << "the host's again";
    EXPECT_FALSE(up(0, VKEY_RETURN)) << "one release per press";
}

// A host that hands its keys over one by one (Ardour) sends the modifier keys as keys of their
// own, with no modifier bits on the keys between: the field applies those it holds down, and lets
// the host keep the modifier keys themselves.
TEST_F(FrameTest, ModifierKeysAHostSendsAloneApplyToTheKeysBetween)
{
    auto* edit = new CTextEdit(CRect(20, 30, 180, 50), &listener, 5001, "Bank");
    frame->addView(edit);
    auto key = [&](bool press, VstInt32 character, unsigned char virt = 0) {
        VstKeyCode code{character, virt, 0};
        return press ? editor.onKeyDown(code) : editor.onKeyUp(code);
    };
    press(30, 40);
    ASSERT_TRUE(edit->isEditing());
    auto* field = vstgui_juce::textEditorOf(*edit);
    field->moveCaretToEnd(false);

    EXPECT_FALSE(key(true, 0, VKEY_CONTROL)) << "the host keeps Ctrl";
    EXPECT_TRUE(key(true, 'a')) << "Ctrl+A: all selected";
    EXPECT_TRUE(key(false, 'a'));
    EXPECT_FALSE(key(false, 0, VKEY_CONTROL));
    EXPECT_TRUE(key(true, 'Z', 0)) << "a letter again, over the selection";
    EXPECT_EQ(field->getText(), "Z");
    EXPECT_FALSE(key(true, 0, VKEY_SHIFT));
    EXPECT_TRUE(key(true, 0, VKEY_LEFT)) << "Shift+Left: a selection";
    EXPECT_FALSE(key(false, 0, VKEY_SHIFT));
    EXPECT_EQ(field->getHighlightedText(), "Z");

    // A Ctrl the host never released (its window lost the keyboard meanwhile) is forgotten with
    // the edit, which a press elsewhere ends.
    EXPECT_FALSE(key(true, 0, VKEY_CONTROL));
    press(5, 90);
    ASSERT_FALSE(edit->isEditing());
    press(30, 40);
    ASSERT_TRUE(edit->isEditing());
    EXPECT_TRUE(key(true, 'b'));
    EXPECT_EQ(vstgui_juce::textEditorOf(*edit)->getText(), "b");
}

TEST_F(FrameTest, TooltipShowsAfterTheDelayOnTheTestClock)
{
    setVstguiClock(&testClock);
    testNow = 1000;
    auto tooltips = std::make_unique<CTooltipSupport>(frame.get(), nullptr, 500);
    auto* button = new ProbeView(CRect(10, 10, 50, 30), kRedCColor);
    const char tip[] = "Save";
    button->setAttribute(kCViewTooltipAttribute, sizeof tip, tip);
    frame->addView(button);

    move(20, 20);
    testNow = 1499;
    frame->idle();
    EXPECT_EQ(tooltips->shownText(), nullptr);
    testNow = 1500;
    frame->idle();
    ASSERT_NE(tooltips->shownText(), nullptr);
    EXPECT_STREQ(tooltips->shownText(), "Save");
    const auto image = render("frame-tooltip");
    EXPECT_GT(inkCount(image, {20, 36, 60, 20}, kGrey), 50);   // the label below the pointer
    press(20, 20);
    EXPECT_EQ(tooltips->shownText(), nullptr);
    // A view without a tip shows nothing, however long the pointer rests.
    move(150, 80);
    testNow = 9000;
    frame->idle();
    EXPECT_EQ(tooltips->shownText(), nullptr);
    tooltips.reset();
    move(20, 20);   // the frame no longer reports to it

    // A support that outlives its frame watches nothing and goes quietly.
    tooltips = std::make_unique<CTooltipSupport>(frame.get(), nullptr, 0);
    move(21, 21);
    frame->idle();
    EXPECT_NE(tooltips->shownText(), nullptr);
    frame.reset();
    EXPECT_EQ(tooltips->shownText(), nullptr);
    tooltips.reset();
}

TEST_F(FrameTest, EditorIdleRedrawsThroughTheAttachedFrame)
{
    auto* probe = new ProbeView(CRect(0, 0, 10, 10), kRedCColor);
    frame->addView(probe);
    editor.idle();
    EXPECT_EQ(probe->draws, 1);
    probe->setDirty();
    editor.idle();
    EXPECT_EQ(probe->draws, 2);
    // A second frame attached later is the one idled; deleting the first leaves it attached.
    auto second = std::make_unique<CFrame>(CRect(0, 0, 20, 20), nullptr, &editor);
    auto* other = new ProbeView(CRect(0, 0, 10, 10), kBlueCColor);
    second->addView(other);
    frame.reset();
    editor.idle();
    EXPECT_EQ(other->draws, 1);
    EXPECT_EQ(editor.getEditorFrame(), second.get());
}

TEST_F(FrameTest, ResizingKeepsDrawingTheWholeFrame)
{
    frame->addView(new ProbeView(CRect(150, 50, 300, 150), kRedCColor));
    EXPECT_TRUE(frame->setSize(320, 160));
    const auto image = render();
    EXPECT_EQ(image.getWidth(), 320);
    EXPECT_EQ(image.getHeight(), 160);
    EXPECT_TRUE(sameRGB(image.getPixelAt(299, 149), kRed));
    EXPECT_TRUE(sameRGB(image.getPixelAt(310, 10), kGrey));
    EXPECT_FALSE(frame->setSize(0, 10));
    CCoord x = 0, y = 0;
    EXPECT_FALSE(frame->getPosition(x, y));   // not on screen
}

#ifndef NDEBUG
TEST_F(FrameTest, TouchingTheFrameOffTheMessageThreadIsCaughtInDebugBuilds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread other([] { CFrame f(CRect(0, 0, 10, 10), nullptr, nullptr); });
            other.join();
        },
        "message thread");
}
#endif
