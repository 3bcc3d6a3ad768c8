// The two facades of the toolkit: the fan-out of parameter values to bound widgets, and what the
// widgets' facade forwards to the plug-in and answers about the host.

#include "AParameterReceptor.h"
#include "GuiInterface.h"
#include "WidgetTestSupport.h"

#include <gmock/gmock.h>

#include <cstring>
#include <functional>

using namespace kleo::test;
using ::testing::ElementsAre;

namespace
{
// Writes each call as one line of text into a log that the receptors of a test share, so the log
// shows the order across receptors and not just within one. The log is held by reference and must
// outlive the receptor.
struct Receptor : AParameterReceptor
{
    Receptor(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void setParameter(int id, float value) override
    {
        // std::to_string prints six decimals and the cut to three characters truncates instead of
        // rounding: 0.25 becomes "0.250000" and then "0.2". Values of ten and more would lose
        // their decimals.
        log.push_back(name + " " + std::to_string(id) + "=" + std::to_string(value).substr(0, 3));
    }
    // The id is left out here and in setHighlight, so these lines tell who was reached but not
    // through which id.
    void setIntParameter(int id, int value) override { log.push_back(name + " int " + std::to_string(value)); }
    void setHighlight(float level) override { log.push_back(name + " light " + std::to_string(level).substr(0, 3)); }
    std::string name;
    std::vector<std::string>& log;
};

struct HostCase
{
    const char* vendor;
    int code;
};
} // namespace

TEST(GuiInterface, ValuesReachEveryRegistrationInOrder)
{
    std::vector<std::string> log;
    Receptor knob("knob", log), lamp("lamp", log);
    // Declared after the receptors and so destroyed before them: the pointers registered below
    // stay valid for as long as gui exists.
    GuiInterface gui;
    // A knob bound to a main and a second id, a lamp on the main id, the knob once more on the second.
    gui.addParameterListener(5, &knob);
    gui.addParameterListener(7, &knob);
    gui.addParameterListener(5, &lamp);
    // A repeated pair of id and receptor is kept as a second registration, so knob is told twice
    // of each value for id 7.
    gui.addParameterListener(7, &knob);
    gui.setParameter(5, 0.5f);
    gui.setParameter(7, 0.25f);
    gui.setParameter(99, 1.0f);  // nobody
    gui.setHighlight(5, 2.0f);
    gui.setIntParameter(5, 3);
    // The two equal "knob 7=0.2" lines come from the double registration. Id 99 adds no line, and
    // the highlight and the integer reach the two receptors of id 5 in the order they were added.
    EXPECT_THAT(log, ElementsAre("knob 5=0.5", "lamp 5=0.5", "knob 7=0.2", "knob 7=0.2", "knob light 2.0", "lamp light 2.0",
                                 "knob int 3", "lamp int 3"));

    log.clear();
    gui.removeParameterListener(7, &knob);  // the first of the two
    gui.removeParameterListener(7, &lamp);  // never registered there
    gui.setParameter(7, 1.0f);
    // One line instead of two: the removal took a single registration and left its duplicate, and
    // removing lamp from an id it was not bound to changed nothing.
    EXPECT_THAT(log, ElementsAre("knob 7=1.0"));
    gui.removeAllParameterListeners();
    gui.setParameter(5, 1.0f);
    // The log was not cleared since the previous check, so a size of 1 is still the line for id 7,
    // and the value for id 5 reached no one.
    EXPECT_EQ(log.size(), 1u);
}

TEST(InstrumentInterface, HostCodesComeFromTheVendorStringsBeginning)
{
    // Text after the recognised beginning does not matter, as the version in "ProTools 10.3"
    // shows. A beginning cut short does: "Logi" gives 0, and so does "Velmont" alone, although two
    // longer strings that start with it have codes of their own.
    const HostCase cases[] = {
        {"", 0},
        {"VelmontAudioUnit", 1},
        {"ProTools 10.3", 2},
        {"Image-Line", 3},
        {"FXpansion Audio", 4},
        {"DigitalPerformer", 5},
        {"Logic Pro", 6},
        {"Velmont Soundfolio 2", 7},
        {"Velmont", 0},
        {"Logi", 0},
        {"Bitwig", 0},
    };
    FakeVstInst plugin;
    // One facade serves all cases while the vendor changes underneath it, so getHost has to follow
    // the plug-in's present answer and must not keep the first one.
    TestInstrument facade(&plugin);
    for (const HostCase& c : cases)
    {
        SCOPED_TRACE(c.vendor);
        plugin.hostVendor = c.vendor;
        EXPECT_EQ(facade.getHost(), c.code);
        EXPECT_EQ(facade.getKnobMode(), 2) << "linear whatever the host";
    }
}

TEST(InstrumentInterface, ForwardsToThePlugin)
{
    FakeVstInst plugin;
    TestInstrument facade(&plugin);
    GuiInterface gui;
    facade.setGuiInterface(&gui);
    EXPECT_EQ(facade.getGuiInterface(), &gui);

    facade.beginParameterAutomated(3);
    facade.setParameter(3, 0.75f);
    facade.endParameterAutomated(3);
    facade.sendNoteOn(60, 64, 0);
    facade.sendNoteOff(60, 0);
    facade.setFrameSize(800, 600);
    facade.startMidiLearn(12);
    // A note-off arrives as a note with velocity 0. The "automate" line does not show the value
    // 0.75, which is why it is read back below.
    EXPECT_THAT(plugin.calls, ElementsAre("begin 3 0", "automate 3 0", "end 3 0", "note 60 64", "note 60 0", "size 800 600",
                                          "learn 12 0"));

    float value = 0.0f;
    // Both outputs start out different from what is expected, so a getMultiParameter that wrote
    // nothing would fail the checks.
    bool several = true;
    facade.getMultiParameter(3, value, several);
    EXPECT_EQ(value, 0.75f);
    EXPECT_FALSE(several);
    EXPECT_FALSE(facade.isParameterAutomatable(3));
    EXPECT_TRUE(facade.isMidiControlable(3));
    EXPECT_FALSE(facade.isMidiControlable(100));
    EXPECT_TRUE(facade.isHoverPopupEnabled());
    EXPECT_TRUE(facade.isPressPopupEnabled());
}

namespace
{
// A receptor that runs a reaction when told, as panels do that build or drop widgets from inside
// the fan-out.
struct ReactingReceptor : AParameterReceptor
{
    ReactingReceptor(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void setParameter(int id, float) override
    {
        // Logged before reacting, so lines caused by the reaction come after this one, and a
        // reaction can look at the end of the log to learn which id it was told of.
        log.push_back(name + " " + std::to_string(id));
        // An empty std::function throws when called, and b never gets a reaction in the test
        // below.
        if (react)
            react();
    }
    void setHighlight(float) override {}
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> react;
};
} // namespace

TEST(GuiInterface, ReceptorsMayChangeRegistrationsDuringTheWalk)
{
    struct Case
    {
        const char* name;
        // What the first receptor does when told of id 5 (a, b and c are registered for 5 in order).
        std::function<void(GuiInterface&, ReactingReceptor&, ReactingReceptor&, ReactingReceptor&)> react;
        // The log of the value during which a reacts, then that of a second value without a
        // reaction, which shows what registrations were left behind.
        std::vector<std::string> firstWalk;
        std::vector<std::string> secondWalk;
    };
    // The last case nests two walks: a logs "a 5" and sets id 6, c logs "c 6" and drops b from id
    // 5, and the outer walk then resumes, skips b and ends with "c 5".
    const Case cases[] = {
        {"removes itself", [](GuiInterface& g, ReactingReceptor& a, ReactingReceptor&, ReactingReceptor&) { g.removeParameterListener(5, &a); },
         {"a 5", "b 5", "c 5"}, {"b 5", "c 5"}},
        {"removes a later one, which is not called", [](GuiInterface& g, ReactingReceptor&, ReactingReceptor& b, ReactingReceptor&) { g.removeParameterListener(5, &b); },
         {"a 5", "c 5"}, {"a 5", "c 5"}},
        {"removes every registration of a later one", [](GuiInterface& g, ReactingReceptor&, ReactingReceptor&, ReactingReceptor& c) { g.removeParameterListener(&c); },
         {"a 5", "b 5"}, {"a 5", "b 5"}},
        {"adds one, which waits for the next value", [](GuiInterface& g, ReactingReceptor&, ReactingReceptor& b, ReactingReceptor&) { g.addParameterListener(5, &b); },
         {"a 5", "b 5", "c 5"}, {"a 5", "b 5", "c 5", "b 5"}},
        {"forgets everything", [](GuiInterface& g, ReactingReceptor&, ReactingReceptor&, ReactingReceptor&) { g.removeAllParameterListeners(); },
         {"a 5"}, {}},
        {"sets another id, whose receptor drops b", [](GuiInterface& g, ReactingReceptor&, ReactingReceptor&, ReactingReceptor&) { g.setParameter(6, 0.0f); },
         {"a 5", "c 6", "c 5"}, {"a 5", "c 5"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        // The third receptor is called cc because c is the loop's case; it still logs as "c".
        ReactingReceptor a("a", log), b("b", log), cc("c", log);
        GuiInterface gui;
        gui.addParameterListener(5, &a);
        gui.addParameterListener(5, &b);
        gui.addParameterListener(5, &cc);
        gui.addParameterListener(6, &cc);
        // Acts on id 6 alone, so it stays idle in the cases that never set that id. log.back() is
        // this receptor's own line, pushed just before the reaction runs.
        cc.react = [&] {
            if (log.back() == "c 6")
                gui.removeParameterListener(5, &b);
        };
        bool reacted = false;  // only at the first value
        a.react = [&] {
            if (!reacted)
                c.react(gui, a, b, cc);
            // Set after the reaction has returned. A new case whose reaction sets id 5 itself
            // would therefore enter a again with the flag still false and recurse without end.
            reacted = true;
        };
        gui.setParameter(5, 0.5f);
        EXPECT_EQ(log, c.firstWalk);
        log.clear();
        gui.setParameter(5, 0.5f);
        EXPECT_EQ(log, c.secondWalk);
    }
}

TEST(GuiInterface, StyleListsAreFilledOnceAtTheirFirstLookup)
{
    // Overrides two of the fill hooks and counts their calls; the slider list is left to the base
    // class.
    struct Product : GuiInterface
    {
        int knobCreations = 0;
        int choiceCreations = 0;
        void CreateKnobStyles() override
        {
            ++knobCreations;
            knobStyles.emplace_back(nullptr, 40, 40, 61, true);
            knobStyles.emplace_back(nullptr, 20, 24, 31, false);
        }
        void CreateChoiceStyles() override { ++choiceCreations; }  // leaves its list empty
    } gui;

    AKnobStyle* first = gui.GetKnobStyle(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 40);
    EXPECT_EQ(gui.GetKnobStyle(1)->height, 24);
    EXPECT_EQ(gui.GetKnobStyle(0), first) << "the same record each time";
    // Three valid lookups have been made by now, two for index 0 and one for index 1, and the list
    // was filled by the first of them.
    EXPECT_EQ(gui.knobCreations, 1);
    EXPECT_EQ(gui.GetKnobStyle(2), nullptr) << "past the end";
    EXPECT_EQ(gui.GetKnobStyle(-1), nullptr);

    EXPECT_EQ(gui.GetChoiceStyle(0), nullptr);
    EXPECT_EQ(gui.GetChoiceStyle(0), nullptr);
    // Emptiness cannot serve as the sign that a list still needs filling; that it was filled has
    // to be remembered separately.
    EXPECT_EQ(gui.choiceCreations, 1) << "an empty list is not filled again";
    EXPECT_EQ(gui.GetSliderStyle(0), nullptr) << "the base fills nothing";
}

TEST(KnobStyle, DefaultsAndAnglesWorkedOutWithPiAs314)
{
    const AKnobStyle s(nullptr, 41, 38, 61, true);
    // 3.14 / 6 = 0.5233333 and 11 * 3.14 / 6 = 5.7566667. With a more exact pi the start would be
    // 0.5235988, too far off for EXPECT_FLOAT_EQ, so replacing the constant breaks this test.
    EXPECT_FLOAT_EQ(s.startAngle, 0.5233333f);
    EXPECT_FLOAT_EQ(s.endAngle, 5.7566667f);
    // Half the size in whole pixels, rounded down: 41 / 2 = 20 and 38 / 2 = 19.
    EXPECT_EQ(s.centerX, 20);
    EXPECT_EQ(s.centerY, 19);
    EXPECT_TRUE(s.circularAllowed);
    EXPECT_FALSE(s.stepped || s.reversed || s.clickStep || s.springBack);
    EXPECT_EQ(s.defaultValue, 0.5f);
    EXPECT_EQ(s.doubleClickTime, 0);
}

TEST(StyleCopies, OwnTheirTextsAndFonts)
{
    auto* display = new ADisplayStyle(nullptr, 100, 16, 10, CColor{255, 255, 255, 255}, 1, 1);
    const ADisplayStyle copy(*display);
    ASSERT_NE(copy.font, nullptr);
    EXPECT_NE(copy.font, display->font);
    // The original goes first, so the font checks below read what the copy holds by itself.
    delete display;
    EXPECT_EQ(copy.font->getSize(), 10);
    EXPECT_EQ(copy.font->getStyle(), 1);

    auto* array = new AChoiceStyle(3, nullptr, 12, 0, kBlackCColor, kGreyCColor);
    std::strcpy(array->texts[0], "one");
    std::strcpy(array->texts[2], "three");
    std::vector<AChoiceStyle> list;
    list.push_back(*array);
    list.push_back(*array);  // the first copy moves when the list grows
    delete array;
    for (const AChoiceStyle& s : list)
    {
        EXPECT_STREQ(s.getChoice(0), "one");
        // texts[1] was never written, so an unset text has to read as an empty string.
        EXPECT_STREQ(s.getChoice(1), "");
        EXPECT_STREQ(s.getChoice(2), "three");
    }
    EXPECT_NE(list[0].texts[0], list[1].texts[0]);
    // Assignment replaces texts the entry already has, unlike the copy construction tested above,
    // and has to bring the contents along.
    list[0] = list[1];
    EXPECT_STREQ(list[0].getChoice(2), "three");
}
