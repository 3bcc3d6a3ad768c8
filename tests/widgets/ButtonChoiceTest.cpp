// Buttons, button groups, hit zones and menu choices driven through the frame host as a user
// drives them (presses and releases in frame points with the platform's button bits, hover through
// idle, delays on a test clock, menu picks answered by the menu's test responder), against a
// plug-in that records what reaches it; and their drawn states rendered to PNG and checked by
// pixels.

#include "AButton.h"
#include "AButtonGroup.h"
#include "AButtonStyle.h"
#include "AChoice.h"
#include "AChoiceStyle.h"
#include "AControlPopup.h"
#include "AHitZone.h"
#include "AKnob.h"
#include "AKnobStyle.h"
#include "BitmapManager.h"
#include "COptionMenu.h"
#include "ControlTestSupport.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace kleo::test;
using ::testing::ElementsAre;

namespace
{
// Exercises buttons, button groups, hit zones and choices inside one fixture that registers small
// coloured strips by id, owns the widgets and attaches them to the harness's root panel. A test
// sends a press or hover through the host, and the outcome is read back from a recorder struct,
// from the widget's own state or from plugin.calls. Choices need a fixed order: pickNext()
// installs the answer, click() pops the menu up, and deliverMenu() lets the pick arrive. The
// clock, the last_exited mark, the menu responder and the bitmap registry are reached through
// static calls, so the fixture sets or clears them around each test.
constexpr int kStripId = 9101;
constexpr int kLooksId = 9102;
constexpr int kUnderlayId = 9103;
constexpr int kDisabledId = 9104;
constexpr int kChoiceBackId = 9105;
constexpr int kW = 30;
// With 30-pixel frames and this margin, a pixel one in from a button's corner lies in the
// keyed-out margin, while one 15 in lies in the frame colour. The picture test samples both.
constexpr int kMargin = 3;
const juce::Colour kUnderlayColour(20, 200, 220);
const juce::Colour kDisabledColour(90, 90, 90);
const juce::Colour kChoiceBack(230, 230, 200);

// Writes the button's status into the press text at the moment of the call, so an expectation also
// pins whether the status changed before or after the listener was told. Sharing one recorder
// between buttons gives their common order of events.
struct ButtonRecorder : AButtonListener
{
    std::vector<std::string> events;
    void buttonPressed(AButton* b, int buttons) override
    {
        events.push_back("press " + std::to_string(b->getUserId()) + " " + std::to_string(buttons) + " status " +
                         std::to_string(b->getStatus()));
    }
    void buttonReleased(AButton* b) override { events.push_back("release " + std::to_string(b->getUserId())); }
};

struct GroupRecorder : AButtonGroupListener
{
    std::vector<std::string> events;
    void groupSelection(AButtonGroup*, AButton* b) override { events.push_back("select " + std::to_string(b->getUserId())); }
    void groupSelectionChanged(AButtonGroup*, AButton* b) override
    {
        events.push_back("changed " + std::to_string(b->getUserId()));
    }
};

// Keeps the index passed to the listener, not the item's value, so a test can tell the two apart
// when items carry values such as 10, 11, 12.
struct ChoiceRecorder : AChoiceListener
{
    std::vector<int> picks;
    void choiceChanged(AChoice*, int index) override { picks.push_back(index); }
};

struct ZoneRecorder : AHitZoneListener
{
    std::vector<int> zones;
    void ClicInZone(int zone) override { zones.push_back(zone); }
};

class Buttons : public ControlHarness
{
protected:
    Buttons()
        : bitmaps({{kStripId, stripWithMargins(kW, kW, frameColours(2), kMargin)},
                   {kLooksId, stripWithMargins(kW, kW, frameColours(4), kMargin)},
                   {kUnderlayId, stripWithMargins(kW, kW, {kUnderlayColour, kUnderlayColour}, 0)},
                   {kDisabledId, flatImage(kW, kW, kDisabledColour)},
                   {kChoiceBackId, flatImage(120, 20, kChoiceBack)}})
    {
        // Puts a last_exited of 0 a full minute in the past, far outside the 50 ms within which a
        // neighbouring button shows its name at once. Popup expectations count from this 60000.
        TestClock::set(60000);
        AButton::last_exited = 0;
        // Looks up a strip that the bitmaps member registered in the initialiser list, so it has
        // to stay in the body, after that registration. The two -1 sizes make the style take its
        // size from the strip.
        style = std::make_unique<AButtonStyle>(BitmapManager::getBitmap(kStripId), -1, -1);
    }
    // Runs before the harness destructor, so root still exists when the widgets are taken out of
    // it. Widgets leave the tree first and are deleted second; otherwise root would hold pointers
    // to deleted components. A test may have removed a button from root already, so
    // removeComponent is then called for it a second time.
    ~Buttons() override
    {
        for (auto& b : buttons)
            root->removeComponent(b.get());
        for (auto& c : choices)
            root->removeComponent(c.get());
        buttons.clear();
        choices.clear();
        // The responder is static and would otherwise answer menus in the next test.
        COptionMenu::setResponder(nullptr);
        AButton::last_exited = 0;
        BitmapManager::forgetAll();
    }

    // The button takes its size from the style, so a position is enough. The fixture owns it
    // through a unique_ptr, which keeps the returned reference valid while the vector grows; it
    // ends when a test clears buttons.
    AButton& buttonAt(int x, int y, int id, AButtonStyle* s = nullptr)
    {
        buttons.push_back(std::make_unique<AButton>(s != nullptr ? s : style.get(), &facade));
        AButton& b = *buttons.back();
        b.setLocation(x, y);
        b.setUserId(id);
        root->addComponent(&b);
        return b;
    }
    // Takes ownership and returns a reference that stays valid as more choices are added. The
    // default size equals that of the kChoiceBackId image.
    AChoice& add(std::unique_ptr<AChoice> choice, int x, int y, int w = 120, int h = 20)
    {
        choices.push_back(std::move(choice));
        choices.back()->setBounds(x, y, w, h);
        root->addComponent(choices.back().get());
        return *choices.back();
    }
    // An item-list style with the values given, texts "v<value>".
    std::unique_ptr<AChoiceStyle> itemStyle(const std::vector<int>& values, CBitmap* background = nullptr)
    {
        auto s = std::make_unique<AChoiceStyle>(nullptr, 12, 0, kWhiteCColor, kGreyCColor, background);
        for (int v : values)
            s->addChoice("v" + std::to_string(v), v);
        return s;
    }
    // The next menu popped up picks `index` (-1: the list is dismissed); the pick arrives at the
    // frame's idle.
    void pickNext(long index)
    {
        // Captures the index by value, since the lambda runs long after pickNext has returned. It
        // stays installed for later menus too, until another pickNext or the destructor replaces
        // it.
        COptionMenu::setResponder([index](COptionMenu& menu) {
            return index < 0 ? COptionMenu::Choice{} : COptionMenu::Choice{&menu, index};
        });
    }
    // Idles the CFrame, which is not what the harness's idle() does: that one idles the host and
    // drives hover. Until this call a clicked choice still has its menu shown.
    void deliverMenu() { frame->idle(); }

    TestBitmaps bitmaps;
    std::unique_ptr<AButtonStyle> style;
    std::vector<std::unique_ptr<AButton>> buttons;
    std::vector<std::unique_ptr<AChoice>> choices;
};
} // namespace

// ---- buttons ------------------------------------------------------------------------------------

TEST_F(Buttons, StyleSizesAndRowOffsets)
{
    EXPECT_EQ(style->width, kW) << "negative width: the strip's";
    EXPECT_EQ(style->height, kW) << "negative height: half the strip's";
    AButtonStyle given(BitmapManager::getBitmap(kLooksId), 20, 12);
    EXPECT_EQ(given.width, 20);
    EXPECT_EQ(given.height, 12);
    struct Case
    {
        int status, look, offset;
    };
    // With looks the rows run look 0 off, look 1 off, look 0 on, look 1 on.
    for (const Case c : {Case{0, -1, 0}, Case{1, -1, 12}, Case{0, 0, 0}, Case{0, 1, 12}, Case{1, 0, 24}, Case{1, 1, 36}})
        EXPECT_EQ(given.getOffset(c.status, c.look), c.offset) << c.status << " " << c.look;
    AButton b(style.get(), &facade);
    EXPECT_EQ(b.getWidth(), kW);
    EXPECT_EQ(b.getHeight(), kW);
}

TEST_F(Buttons, MomentaryButtonIsOnOnlyWhilePressedAndToggleLeavesItsStatusToItsListener)
{
    ButtonRecorder recorder;
    AButton& momentary = buttonAt(10, 10, 1);
    momentary.setAuto(true);
    momentary.setListener(&recorder);
    AButton& toggle = buttonAt(60, 10, 2);
    toggle.setListener(&recorder);

    press(20, 20);
    EXPECT_EQ(momentary.getStatus(), 1);
    release(20, 20);
    EXPECT_EQ(momentary.getStatus(), 0);
    click(70, 20, kLButton | kShift);
    EXPECT_EQ(toggle.getStatus(), 0) << "a toggle button never sets itself";
    // The second field is the raw button bits: 2 is the left button and 18 is left plus shift (2 +
    // 16). "status 1" in the first entry shows that the momentary button is already on when its
    // listener hears of the press.
    EXPECT_THAT(recorder.events, ElementsAre("press 1 2 status 1", "release 1", "press 2 18 status 0", "release 2"));

    recorder.events.clear();
    momentary.setEnabled(false);
    click(20, 20);
    EXPECT_TRUE(recorder.events.empty()) << "a disabled button takes no press";
    EXPECT_EQ(momentary.getStatus(), 0);
}

TEST_F(Buttons, GroupSelectsAloneAndShiftAddsOrRemovesButNeverEmpties)
{
    AButtonGroup group;
    GroupRecorder recorder;
    group.setListener(&recorder);
    for (int i = 0; i < 3; ++i)
        group.addButton(&buttonAt(10 + 40 * i, 10, -1), 10 + i);
    auto statuses = [&] {
        std::string s;
        for (auto& b : buttons)
            s += std::to_string(b->getStatus());
        return s;
    };
    EXPECT_EQ(buttons[1]->getUserId(), 11) << "the id given becomes the user id";
    EXPECT_EQ(buttons[1]->getListener(), &group);

    struct Step
    {
        const char* name;
        int button;
        long bits;
        const char* statuses;
        const char* event;  // null: nobody told
    };
    // The steps build on each other: each starts from the statuses the one before left, so they
    // can't be reordered or run alone. The event names the pressed button, also when shift has
    // just removed it from the selection.
    const Step steps[] = {
        {"a press selects alone", 0, kLButton, "100", "select 10"},
        {"shift adds", 2, kLButton | kShift, "101", "changed 12"},
        {"shift on one of two removes it", 0, kLButton | kShift, "001", "changed 10"},
        {"shift on the only one keeps it, telling nobody", 2, kLButton | kShift, "001", nullptr},
        {"a plain press selects alone again", 1, kLButton, "010", "select 11"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        recorder.events.clear();
        click(20 + 40 * s.button, 20, s.bits);
        EXPECT_EQ(statuses(), s.statuses);
        if (s.event != nullptr)
            EXPECT_THAT(recorder.events, ElementsAre(s.event));
        else
            EXPECT_TRUE(recorder.events.empty());
    }

    group.setMultiSelect(false);
    recorder.events.clear();
    click(20, 20, kLButton | kShift);
    EXPECT_EQ(statuses(), "100") << "without multi-select shift selects alone";

    recorder.events.clear();
    // Asks for a notification, yet none arrives, because no button ends up selected. The next call
    // selects button 1 with the flag false and is silent for that reason, so the recorder is still
    // empty after both.
    group.selectButton(3, true);
    EXPECT_EQ(statuses(), "000") << "an index equal to the count only clears";
    group.selectButton(1, false);
    EXPECT_EQ(statuses(), "010");
    EXPECT_TRUE(recorder.events.empty());
    group.selectButton(2, true);
    EXPECT_THAT(recorder.events, ElementsAre("select 12"));
    group.selectButton(-1, true);
    EXPECT_EQ(statuses(), "000");
    // Gives buttons 1 and 2 the same id, so selecting by id has two matches. The event list still
    // holds the earlier "select 12" alone, which shows that selectButtonId, like the clearing call
    // with -1, tells nobody.
    buttons[2]->setUserId(11);
    group.selectButtonId(11);
    EXPECT_EQ(statuses(), "011") << "every button of the id";
    EXPECT_THAT(recorder.events, ElementsAre("select 12"));
}

TEST_F(Buttons, NamePopupAfterHoverPassedAlongARowAndNeverWithoutAName)
{
    AButton& a = buttonAt(100, 100, 1);
    a.setName("Alpha");
    AButton& b = buttonAt(140, 100, 2);  // a 10-pixel gap between them
    b.setName("Beta");
    AButton& nameless = buttonAt(180, 100, 3);

    hover(110, 110);
    // The delay has to be exceeded, not just reached: the hover starts at 60000, nothing shows at
    // 61000, and the popup is there at 61001.
    wait(1000);
    EXPECT_EQ(root->getWindow(), nullptr) << "not before more than 1000 ms";
    wait(1);
    ASSERT_NE(a.getNamePopup(), nullptr);
    EXPECT_EQ(root->getWindow(), a.getNamePopup());
    EXPECT_EQ(a.getNamePopup()->getName(), "Alpha");

    hover(135, 110);  // the gap: the popup goes, and its time is kept
    EXPECT_EQ(a.getNamePopup(), nullptr) << "the popup exists only while shown";
    EXPECT_EQ(root->getWindow(), nullptr);
    EXPECT_EQ(AButton::last_exited, 60000 + 1001);
    // Advances the clock without idling, so the tree sees the elapsed time together with the next
    // pointer position. The pointer left the first button at 61001 and enters the second at 61050,
    // which is 49 ms and inside the window; showing the popup then resets last_exited to 0.
    TestClock::advance(49);
    hover(150, 110);
    EXPECT_EQ(root->getWindow(), b.getNamePopup()) << "within 49 ms the next button shows its name at once";
    EXPECT_EQ(AButton::last_exited, 0);

    hover(175, 110);
    // The second button was left at 61050 and the first is entered at 61100. A gap of exactly 50
    // ms is already too long, so the full delay starts over from this hover.
    TestClock::advance(50);
    hover(110, 110);
    EXPECT_EQ(root->getWindow(), nullptr) << "50 ms later the delay runs again";
    wait(1001);
    EXPECT_EQ(root->getWindow(), a.getNamePopup());

    hover(190, 110);
    wait(5000);
    EXPECT_EQ(root->getWindow(), nullptr) << "no name, no popup";
    EXPECT_EQ(nameless.getNamePopup(), nullptr);

    facade.hoverPopups = false;
    hover(110, 110);
    wait(5000);
    EXPECT_EQ(root->getWindow(), nullptr) << "hover popups switched off";
}

TEST_F(Buttons, NamePopupPlacementBesideTheButton)
{
    // The frame host lies 31 pixels down, so a button at root y is at absolute y + 31.
    struct Case
    {
        const char* name;
        int x, y;
        int popupX, popupY;
    };
    // The limits are tested in absolute coordinates while the expected positions are in root
    // points. Root y 369 is absolute 400 and still places the popup below, at 369 + 30 = 399; root
    // y 370 is absolute 401 and moves it above, to 370 - 20 = 350. The host starts at x 0, so x
    // needs no conversion.
    const Case cases[] = {
        {"right and below", 100, 100, 130, 130},
        {"absolute x 700: still right", 700, 100, 730, 130},
        {"absolute x 701: left", 701, 100, 601, 130},
        {"absolute y 400: still below", 100, 369, 130, 399},
        {"absolute y 401: above", 100, 370, 130, 350},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AButton& b = buttonAt(c.x, c.y, 0);
        b.setName("Placed");
        b.showControlPopup();
        ASSERT_EQ(root->getWindow(), b.getNamePopup());
        EXPECT_EQ(b.getNamePopup()->getX(), c.popupX);
        EXPECT_EQ(b.getNamePopup()->getY(), c.popupY);
        EXPECT_EQ(b.getNamePopup()->getWidth(), ANamePopup::kWidth);
        b.hideControlPopup();
        // Takes the button out of the tree before the next case, whose button may overlap it. The
        // object itself stays in buttons until the fixture goes.
        root->removeComponent(&b);
    }
}

TEST_F(Buttons, ButtonGoingWhileItsPopupShowsTakesItAway)
{
    AButton& a = buttonAt(100, 100, 1);
    a.setName("Alpha");
    a.showControlPopup();
    ASSERT_NE(root->getWindow(), nullptr);
    root->removeComponent(&a);
    // Deletes the button, so the reference a must not be used from here on. The root's window
    // pointer has to be cleared by then, or the render below would draw a popup that no longer
    // exists.
    buttons.clear();
    EXPECT_EQ(root->getWindow(), nullptr);
    render("button-gone-with-popup");  // nothing of it is drawn any more
}

TEST_F(Buttons, HitZoneReportsItsZoneAndDrawsNothing)
{
    ZoneRecorder recorder;
    AHitZone zone(7, &recorder);
    zone.setBounds(50, 50, 40, 40);
    root->addComponent(&zone);
    click(60, 60);
    // Lies outside the zone, which covers 50 to 90 in both directions, so the single recorded 7
    // comes from the first click.
    click(100, 100);
    EXPECT_THAT(recorder.zones, ElementsAre(7));
    const juce::Image image = render("hitzone");
    EXPECT_TRUE(is(rootPixel(image, 70, 70), kBackground));
    // The zone lives on the stack and root outlives this test body, so it has to leave the tree
    // before the scope ends.
    root->removeComponent(&zone);
}

// ---- choices ------------------------------------------------------------------------------------

TEST_F(Buttons, ChoiceStyleItemValuesAndLookups)
{
    auto list = itemStyle({13, 14, 15});
    list->addChoice("fourth", -1);
    EXPECT_EQ(list->getChoiceValue(3), 3) << "a negative value becomes the item's position";
    EXPECT_EQ(list->lookupChoiceValue(14), 1);
    EXPECT_EQ(list->lookupChoiceValue(99), -1);

    // The leading count selects array mode, where there are no items to search: the count stays at
    // 3 although addChoice is called, and a lookup returns its argument even beyond that count.
    AChoiceStyle array(3, nullptr, 12, 0, kWhiteCColor, kGreyCColor);
    array.addChoice("ignored", 1);
    EXPECT_EQ(array.getNbChoice(), 3);
    EXPECT_EQ(array.lookupChoiceValue(5), 5) << "array mode answers the value itself";
}

TEST_F(Buttons, BoundChoiceShowsTheItemOfTheParameterTruncated)
{
    auto s = itemStyle({10, 11, 12, 13});
    struct Case
    {
        const char* name;
        float parameter;
        int index;
    };
    // The parameter is cut to a whole number and looked up among the items: 12.7 becomes 12, which
    // is at index 2. Converting a NaN or a float beyond the int range to int is undefined in C++,
    // so the last two cases pin down that such values end at index 0.
    const Case cases[] = {
        {"12.7 is item 12", 12.7f, 2},
        {"a value no item has: the first", 99.0f, 0},
        {"not a number: the first", std::numeric_limits<float>::quiet_NaN(), 0},
        {"huge: the first", 3e30f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Must be set before the choice is built, because the constructor takes its first index
        // from the parameter.
        plugin.values[40] = c.parameter;
        AChoice choice(s.get(), &facade, 40);
        EXPECT_EQ(choice.getValue(), c.index);
        // Moves the choice to index 3, which no case expects, so the check after the fan-out can't
        // pass on a leftover index. Writing to the map directly notifies nobody, hence the
        // explicit refresh().
        plugin.values[40] = 13.0f;
        choice.refresh();
        EXPECT_EQ(choice.getValue(), 3);
        gui.setParameter(40, c.parameter);
        EXPECT_EQ(choice.getValue(), c.index) << "through the fan-out";
    }

    AChoiceStyle array(3, nullptr, 12, 0, kWhiteCColor, kGreyCColor);
    plugin.values[41] = 5.0f;
    AChoice last(&array, &facade, 41);
    EXPECT_EQ(last.getValue(), 2) << "array mode: 5 selects the last of three";
}

TEST_F(Buttons, BoundChoicePickWritesTheItemValueWithoutAGesture)
{
    auto s = itemStyle({10, 11, 12, 13});
    plugin.values[40] = 10.0f;
    OperationRecorder operations;
    AChoice& choice = add(std::make_unique<AChoice>(s.get(), &facade, 40), 200, 100);
    choice.setUserId(4);
    choice.operationListener = &operations;

    pickNext(2);
    click(210, 105);
    EXPECT_EQ(host->getShownMenu(), choice.getMenu()) << "the press shows the menu through the frame host";
    EXPECT_EQ(choice.getMenu()->getNbEntries(), 4);
    deliverMenu();
    EXPECT_EQ(host->getShownMenu(), nullptr);
    // The pick has index 2, whose item value is 12, and that value is what gets written. Comparing
    // the whole log also shows that no begin or end call surrounds it.
    EXPECT_THAT(plugin.log(), ElementsAre("set 40 12")) << "the item's own value, no begin or end";
    EXPECT_EQ(choice.getValue(), 2);
    // The pair is the user id set above and the bound parameter id.
    EXPECT_THAT(operations.calls, ElementsAre(std::make_pair(4, 40)));

    plugin.calls.clear();
    pickNext(-1);
    click(210, 105);
    deliverMenu();
    EXPECT_TRUE(plugin.calls.empty()) << "a dismissed list changes nothing";
    EXPECT_EQ(choice.getValue(), 2);

    // A pick past the last item (the menu no longer matching the items) changes nothing but still
    // hides the menu.
    choice.getMenu()->setValue(4.0f);
    choice.valueChanged(choice.getMenu());
    EXPECT_TRUE(plugin.calls.empty());
    EXPECT_EQ(choice.getValue(), 2);
    EXPECT_EQ(host->getShownMenu(), nullptr);

    plugin.calls.clear();
    choice.setEnabled(false);
    pickNext(1);
    click(210, 105);
    EXPECT_EQ(host->getShownMenu(), nullptr) << "a disabled choice shows no menu";
    // Idles as for a real pick, so that one queued despite the disabled state would still turn up
    // in plugin.calls.
    deliverMenu();
    EXPECT_TRUE(plugin.calls.empty());
}

TEST_F(Buttons, ListenerChoiceTellsItsListenerAndWritesNothing)
{
    auto s = itemStyle({10, 11, 12});
    ChoiceRecorder recorder;
    AChoice& choice = add(std::make_unique<AChoice>(s.get(), &recorder), 200, 100);
    pickNext(1);
    click(210, 105);
    deliverMenu();
    // Reports index 1, whereas the item's value is 11; the text "v11" below confirms which item is
    // selected.
    EXPECT_THAT(recorder.picks, ElementsAre(1));
    EXPECT_TRUE(plugin.calls.empty());
    EXPECT_STREQ(choice.getStringValue(), "v11");
}

TEST_F(Buttons, EmptyChoiceSelectsNothingAndShowsNoText)
{
    // With no items the index still reads 0, although there is no item 0. Text lookup, drawing and
    // picking must all cope with that index, and each is tried below.
    auto s = itemStyle({});
    plugin.values[40] = 3.0f;
    AChoice& choice = add(std::make_unique<AChoice>(s.get(), &facade, 40), 200, 100);
    EXPECT_EQ(choice.getValue(), 0);
    EXPECT_STREQ(choice.getStringValue(), "");
    gui.setParameter(40, 7.0f);
    EXPECT_EQ(choice.getValue(), 0);
    pickNext(0);
    click(210, 105);
    deliverMenu();
    EXPECT_TRUE(plugin.calls.empty());
    const juce::Image image = render("choice-empty");
    // inkCount works on the image's own coordinates, so the area is shifted by kStrip by hand;
    // rootPixel adds that shift itself.
    EXPECT_EQ(inkCount(image, {200, 100 + kStrip, 120, 20}, juce::Colour(kBackground.red, kBackground.green, kBackground.blue)), 0);
}

TEST_F(Buttons, ChoiceRegistrationsFollowTheIdAndGoWithTheChoice)
{
    auto s = itemStyle({0, 1, 2, 3});
    auto choice = std::make_unique<AChoice>(s.get(), &facade, 40);
    // Moves the registration from 40 to 41. Parameter 41 was never set and reads as 0, so the
    // choice stands at index 0 before the two calls that follow.
    choice->setParameterIndex(41);
    gui.setParameter(40, 2.0f);
    EXPECT_EQ(choice->getValue(), 0) << "the old id no longer reaches it";
    gui.setParameter(41, 3.0f);
    EXPECT_EQ(choice->getValue(), 3);
    choice.reset();
    // There is no value left to compare: the check is that the call returns without touching the
    // deleted choice, which requires its destructor to have unregistered it.
    gui.setParameter(41, 1.0f);  // would reach a choice that is gone
    SUCCEED();
}

TEST_F(Buttons, ChoiceStyleChangeRebuildsTheMenuAndKeepsTheIndexInRange)
{
    auto four = itemStyle({0, 1, 2, 3});
    auto two = itemStyle({5, 6});
    plugin.values[40] = 3.0f;
    AChoice choice(four.get(), &facade, 40);
    EXPECT_EQ(choice.getValue(), 3);
    choice.setStyle(two.get());
    EXPECT_EQ(choice.getMenu()->getNbEntries(), 2);
    // The old index 3 is limited to the new last index, 1. Looking the parameter up again would
    // give a different result, since no item of the new style has the value 3.
    EXPECT_EQ(choice.getValue(), 1);
    char text[256];
    ASSERT_TRUE(choice.getMenu()->getEntry(1, text));
    EXPECT_STREQ(text, "v6");
}

TEST_F(Buttons, KnobPopupNamesItsRelativeChoicesAsAPair)
{
    auto sources = itemStyle({0, 1, 2});
    auto targets = itemStyle({0, 1});
    plugin.values[50] = 2.0f;
    plugin.values[51] = 1.0f;
    // The two choices are never added to root; the knob just reads their texts. Being declared
    // before the knob, they are destroyed after it, so the pointers it was given stay valid for
    // its whole life.
    AChoice source(sources.get(), &facade, 50);
    AChoice target(targets.get(), &facade, 51);
    AKnobStyle knobStyle(nullptr, 40, 40, 11, false);
    AKnob knob(&knobStyle, &facade, 52, -1, true);
    knob.setLocation(400, 200);
    root->addComponent(&knob);
    knob.setRelativeChoices(&source, &target);
    knob.showControlPopup();
    // The picture is not inspected. The call idles and draws the popup before its first line is
    // read.
    render("knob-popup-relative");
    EXPECT_STREQ(knob.getPopup()->getLine(0), "v2 -> v1");
    knob.hideControlPopup();
    root->removeComponent(&knob);
}

// ---- pictures ----------------------------------------------------------------------------------

TEST_F(Buttons, ButtonRowsLooksUnderlayAndDisabledDrawn)
{
    // References into a static map: asking for another count later does not move the entries
    // already made.
    const auto& two = frameColours(2);
    const auto& four = frameColours(4);
    AButtonStyle looks(BitmapManager::getBitmap(kLooksId), kW, kW);
    AButtonStyle underlaid(BitmapManager::getBitmap(kStripId), -1, -1, BitmapManager::getBitmap(kUnderlayId));
    AButtonStyle withDisabled(BitmapManager::getBitmap(kStripId), -1, -1, nullptr, BitmapManager::getBitmap(kDisabledId));

    // The buttons stand 40 pixels apart and are 30 wide. A sample 15 in from the corner hits the
    // frame colour, and one 1 in hits the margin.
    buttonAt(20, 20, 0);                             // off
    buttonAt(60, 20, 0).setStatus(1);                // on
    AButton& look1Off = buttonAt(100, 20, 0, &looks);
    look1Off.setLookOption(1);
    AButton& look1On = buttonAt(140, 20, 0, &looks);
    look1On.setLookOption(1);
    look1On.setStatus(1);
    AButton& look0On = buttonAt(180, 20, 0, &looks);
    look0On.setLookOption(0);
    look0On.setStatus(1);
    buttonAt(220, 20, 0, &underlaid);
    buttonAt(260, 20, 0, &withDisabled).setEnabled(false);
    AButton& named = buttonAt(300, 20, 0);
    named.setName("Filter on");
    named.showControlPopup();

    const juce::Image image = render("buttons");
    const juce::Colour back(kBackground.red, kBackground.green, kBackground.blue);
    auto near = [](juce::Colour p, juce::Colour c) { return sameRGB(p, c, 2); };
    EXPECT_TRUE(near(rootPixel(image, 35, 35), two[0])) << "off row";
    EXPECT_TRUE(near(rootPixel(image, 21, 21), back)) << "magenta keyed out";
    EXPECT_TRUE(near(rootPixel(image, 75, 35), two[1])) << "on row";
    // Rows of the four-frame strip follow status * 2 + look: look 1 off is row 1, look 1 on is row
    // 3 and look 0 on is row 2.
    EXPECT_TRUE(near(rootPixel(image, 115, 35), four[1])) << "look 1 off";
    EXPECT_TRUE(near(rootPixel(image, 155, 35), four[3])) << "look 1 on";
    EXPECT_TRUE(near(rootPixel(image, 195, 35), four[2])) << "look 0 on";
    // The underlay shows at half strength in the strip's keyed-out margin.
    auto mix = [](int a, int b) { return static_cast<juce::uint8>((a * 127 + b * 128) / 255); };
    const juce::Colour half(mix(kUnderlayColour.getRed(), kBackground.red), mix(kUnderlayColour.getGreen(), kBackground.green),
                            mix(kUnderlayColour.getBlue(), kBackground.blue));
    EXPECT_TRUE(near(rootPixel(image, 221, 21), half)) << "underlay at half strength";
    EXPECT_TRUE(near(rootPixel(image, 235, 35), two[0])) << "the strip over it";
    EXPECT_TRUE(near(rootPixel(image, 275, 35), kDisabledColour)) << "disabled bitmap instead of the strip";
    // The name popup right of and below the button: its box, frame and black text.
    const juce::Colour fill(224, 208, 160);
    // The button at 300, 20 is 30 wide and high, so its popup starts at 330, 50. This sample lies
    // to the right of the area where the text is counted below, so it meets plain fill.
    EXPECT_TRUE(near(rootPixel(image, 330 + 90, 50 + 10), fill));
    EXPECT_TRUE(near(rootPixel(image, 330, 50), juce::Colours::black)) << "framed in black";
    EXPECT_GT(inkCount(image, {330 + 4, 50 + 3 + kStrip, 60, 14}, fill), 20) << "the name is written";
    named.hideControlPopup();
}

TEST_F(Buttons, ChoiceTextCentredInItsColoursOverItsBackground)
{
    auto plain = itemStyle({0, 1, 2});
    auto backed = itemStyle({0, 1, 2}, BitmapManager::getBitmap(kChoiceBackId));
    plugin.values[40] = 1.0f;
    add(std::make_unique<AChoice>(plain.get(), &facade, 40), 20, 100);
    AChoice& disabled = add(std::make_unique<AChoice>(plain.get(), &facade, 40), 20, 140);
    disabled.setEnabled(false);
    add(std::make_unique<AChoice>(backed.get(), &facade, 40), 20, 180);

    const juce::Image image = render("choices");
    const juce::Colour back(kBackground.red, kBackground.green, kBackground.blue);
    // Counts pixels close to one ink colour. The tolerance of 40 also accepts slightly blended
    // edge pixels of the text, while the panel background stays well outside it for white.
    auto countOf = [&](juce::Rectangle<int> area, CColor ink) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += is(image.getPixelAt(x, y), ink, 40) ? 1 : 0;
        return n;
    };
    const juce::Rectangle<int> first(20, 100 + kStrip, 120, 20);
    EXPECT_GT(countOf(first, kWhiteCColor), 10) << "enabled text in the text colour";
    // Centred: as much ink left of the middle as right of it, give or take.
    const int left = countOf(first.withWidth(60), kWhiteCColor);
    const int right = countOf(first.withTrimmedLeft(60), kWhiteCColor);
    EXPECT_GT(left, 3);
    EXPECT_GT(right, 3);
    EXPECT_EQ(countOf({20, 100 + kStrip, 40, 20}, kWhiteCColor), 0) << "nothing at the left edge";
    EXPECT_EQ(countOf({20, 140 + kStrip, 120, 20}, kWhiteCColor), 0) << "disabled: no text colour";
    EXPECT_GT(countOf({20, 140 + kStrip, 120, 20}, kGreyCColor), 10) << "disabled text colour";
    // Two pixels in from the field's corner, well away from the centred text, so the sample shows
    // the background alone.
    EXPECT_TRUE(sameRGB(rootPixel(image, 22, 182), kChoiceBack, 2)) << "the style's background";
    EXPECT_TRUE(sameRGB(rootPixel(image, 22, 102), back, 2)) << "else the panel's";
}
