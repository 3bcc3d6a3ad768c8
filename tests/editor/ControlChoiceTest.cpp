// The two small widgets that come with the learn window: a text button's texts by status, and a
// factory-filled choice telling its listener the pick and taking the value it answers.

#include "ATextButton.h"
#include "CMenuItem.h"
#include "COptionMenu.h"
#include "ControlChoice.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
struct Factory : ControlMenuFactory
{
    int fills = 0;
    void fillMenu(COptionMenu* menu) override
    {
        ++fills;
        for (const char* entry : {"Off", "Soft", "Hard"})
            menu->addEntry(entry);
    }
};

struct Listener : ControlChoiceListener
{
    std::vector<std::string> picks;
    float answer = 0.0f;
    float choiceSelected(ControlChoice*, int index, const char* text) override
    {
        picks.push_back(std::to_string(index) + " " + text);
        return answer;
    }
};

TEST(ATextButton, TheOnTextIsTheOffTextUnlessGiven)
{
    ATextButton plain("Go");
    EXPECT_EQ(plain.getOffText(), "Go");
    EXPECT_EQ(plain.getOnText(), "Go");
    ATextButton both("Play", "Stop");
    EXPECT_EQ(both.getOnText(), "Stop");
    ATextButton none(nullptr);
    EXPECT_EQ(none.getOffText(), "");
}

TEST(ControlChoice, TheFactoryFillsAndTheListenerDecidesTheValue)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Factory factory;
    Listener listener;
    ControlChoice choice(&factory, &listener, nullptr, nullptr, false);
    EXPECT_EQ(factory.fills, 1);
    ASSERT_EQ(choice.getMenu()->getNbEntries(), 3);

    choice.updateMenu();
    EXPECT_EQ(factory.fills, 2);
    EXPECT_EQ(choice.getMenu()->getNbEntries(), 3) << "emptied before it is filled again";

    listener.answer = 1.0f;
    choice.getMenu()->choose(choice.getMenu(), 2);
    ASSERT_EQ(listener.picks.size(), 1u);
    EXPECT_EQ(listener.picks[0], "2 Hard");
    EXPECT_EQ(choice.getMenu()->getValue(), 1.0f) << "the menu takes the listener's answer";

    // Without a frame, opening and a dismissed menu do nothing.
    EXPECT_TRUE(choice.mousePressed(1, 1, 2));
    choice.valueChanged(nullptr);
    EXPECT_EQ(listener.picks.size(), 1u);
}
}  // namespace
