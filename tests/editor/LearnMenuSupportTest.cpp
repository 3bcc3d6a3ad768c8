// The configuration menu and the learn button on a real control-map client, with the
// configurations in a temporary folder and the dialogs answered by the test.

#include "CControlListener.h"
#include "BitmapManager.h"
#include "COnOffButton.h"
#include "COptionMenu.h"
#include "CViewContainer.h"
#include "ControlFolder.h"
#include "ControlMapClient.h"
#include "FileSizeLimit.h"
#include "LearnMenuSupport.h"
#include "LearnMenuSupportListener.h"
#include "TempDataFolder.h"
#include "ToolbarDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <functional>
#include <vector>

using namespace kleo::test;
using ::testing::ElementsAre;

namespace
{
// Counts the requests to close the learn window, so a test can tell a close from none and one
// close from two.
struct CloseSpy : LearnMenuSupportListener
{
    int closes = 0;
    void closeLearnWindow() override { ++closes; }
};

// Stands in for the listener that create() takes and ignores what the controls report. The tests
// call process() themselves, so each command runs exactly when a test asks for it.
struct NoListener : CControlListener
{
    void valueChanged(CControl*) override {}
};

// Puts the menu and the learn button into a bare container, over a client and a repository that
// read the temporary folder. SetUp needs its order: the repository is initialised and filled, then
// the client is made, then the controls are created from that client.
class LearnMenuTest : public TempDataFolderTest
{
protected:
    // The configurations the repository starts with, the first the default and current.
    virtual std::vector<const char*> configurations() const { return {"default", "Mine"}; }

    void SetUp() override
    {
        BitmapManager::regist();
        repository = ControlMapClient::Repository::getInstance();
        repository->init(kleo::controlmap::getControlFolder());
        const auto names = configurations();
        // Each map takes a fresh id from the repository, so no two configurations share one.
        for (const char* name : names)
            repository->add(name, ControlMap(repository->takeAvailableId(), name));
        client = std::make_unique<ControlMapClient>();
        // front() on an empty vector is undefined, so an empty list skips this step and leaves the
        // client with no current configuration.
        if (!names.empty())
        {
            repository->setDefault(names.front());
            client->load(names.front());
        }
        container = new CViewContainer(CRect(0, 0, 1016, 31), nullptr);
        support.create(CRect(961, 0, 973, 24), CRect(927, 0, 961, 24), &controls, container, *client);
    }
    void TearDown() override
    {
        // The container is reference counted and held by a plain pointer, so it is released by
        // hand. The client goes next, while the fixture still holds its reference to the
        // repository.
        container->forget();
        client.reset();
        repository = nullptr;
        BitmapManager::unregist();
    }

    // Flattens the menu to one string for each entry, a checked one with "*" in front, so titles,
    // order and check mark are compared in one go: "*default" is the current configuration, "Mine"
    // another.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> out;
        COptionMenu* menu = support.getMenu();
        for (long i = 0; i < menu->getNbEntries(); ++i)
        {
            const CMenuItem* item = menu->getItem(i);
            out.push_back(std::string(menu->isCheckEntry(i) ? "*" : "") + item->getTitle());
        }
        return out;
    }
    // Does what a user's choice amounts to: the position becomes the menu's value, then process()
    // is handed the menu and reads the choice from it.
    void choose(long position)
    {
        support.getMenu()->setValue(static_cast<float>(position));
        support.process(support.getMenu(), client.get());
    }
    // The three commands, the separator, then every name in the client's order, the current one
    // checked.
    std::vector<std::string> expected() const
    {
        std::vector<std::string> out{"New Config", "Save Config As", "Delete Current Config", "-"};
        for (const auto& name : client->getConfigNames())
            out.push_back((name.toStdString() == current() ? "*" : "") + name.toStdString());
        return out;
    }
    // Turns a name into a menu position by its index in the client's list. An unknown name has
    // index -1 and lands on the separator just before the first configuration, where nothing
    // happens, so the tests check current() afterwards.
    void chooseName(const std::string& name)
    {
        const auto names = client->getConfigNames();
        choose(LearnMenuSupport::kFirstConfig + names.indexOf(juce::String(name)));
    }
    void pressLearn() { support.process(support.getLearnButton(), client.get()); }
    // Gives an empty string when no configuration is current, which matches no name in expected().
    std::string current() const { return client->getCurrent() != nullptr ? client->getCurrent()->getName().toStdString() : ""; }

    // Members are built from top to bottom and destroyed in reverse, so JUCE is up before the
    // other members exist and goes down after them.
    juce::ScopedJuceInitialiser_GUI gui;
    ToolbarDialogs dialogs;
    CloseSpy spy;
    NoListener controls;
    ControlMapClient::Repository::Ptr repository;
    std::unique_ptr<ControlMapClient> client;
    CViewContainer* container = nullptr;
    // Declared after the spy because it keeps a pointer to it, and so is destroyed before it.
    LearnMenuSupport support{&spy};
};

TEST_F(LearnMenuTest, BuildsBothControlsWithTheConfigurationsInOrderAndTheCurrentChecked)
{
    EXPECT_EQ(container->getNbViews(), 2);
    EXPECT_EQ(support.getMenu()->getTag(), 99001);
    EXPECT_EQ(support.getLearnButton()->getTag(), 99000);
    EXPECT_EQ(support.getLearnButton()->getValue(), 0.0f);
    const auto shown = entries();
    EXPECT_EQ(shown, expected());
    // Three commands, the separator and two configurations make 6.
    EXPECT_EQ(shown.size(), 6u);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "*default"), 1);
}

TEST_F(LearnMenuTest, LearnButtonTogglesTheModeAndEndingItClosesTheWindow)
{
    pressLearn();
    EXPECT_TRUE(client->isLearning());
    EXPECT_TRUE(dialogs.shown.empty()) << "with a configuration, learning says nothing";
    EXPECT_EQ(support.getLearnButton()->getValue(), 1.0f);
    // Starting to learn closes nothing; only the second press, which ends it, adds to the count.
    EXPECT_EQ(spy.closes, 0);
    pressLearn();
    EXPECT_FALSE(client->isLearning());
    EXPECT_EQ(support.getLearnButton()->getValue(), 0.0f);
    EXPECT_EQ(spy.closes, 1);
}

TEST_F(LearnMenuTest, NewAndSaveAsAskANameAndMakeTheResultCurrent)
{
    // Gives parameter 26 of "default" a controller, so that a copy, which keeps it, can be told
    // from a new configuration, which does not.
    client->assign(ControlMapInterface::kCC, 7, 26);

    dialogs.typed = "Live";
    choose(LearnMenuSupport::kSaveConfigAs);
    EXPECT_EQ(current(), "Live");
    EXPECT_EQ(client->getControlId(26), 7) << "a copy keeps the assignments";
    // Learning was never switched on in this test, so the close comes from the menu command
    // itself.
    EXPECT_EQ(spy.closes, 1) << "the learn window closes before the dialog";
    EXPECT_EQ(dialogs.shown.back(), "text|New configuration name|Please enter the name of the configuration being "
                                    "saved|Configuration name:|New Config|Save|Cancel");

    dialogs.typed = "New Config";
    choose(LearnMenuSupport::kNewConfig);
    EXPECT_EQ(current(), "New Config");
    // A negative id means that no controller is assigned to the parameter.
    EXPECT_LT(client->getControlId(26), 0) << "a new configuration is empty";
    const auto shown = entries();
    EXPECT_EQ(shown, expected());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "*New Config"), 1);

    // Cancelled: nothing happens.
    dialogs.answer = false;
    // A name is typed although the dialog is cancelled, so code that ignored the answer would
    // create "Other" and fail the checks below.
    dialogs.typed = "Other";
    choose(LearnMenuSupport::kNewConfig);
    EXPECT_EQ(current(), "New Config");
    // "default", "Mine", "Live" and "New Config" make 4.
    EXPECT_EQ(client->getConfigCount(), 4);
}

TEST_F(LearnMenuTest, RefusedNamesShowTheRepositorysTextAndChangeNothing)
{
    struct Case
    {
        const char* name;
        long command;
        const char* typed;
        const char* shownPrefix;
    };
    const Case cases[] = {
        {"a taken name", LearnMenuSupport::kSaveConfigAs, "Mine", "info|Error|could not add configuration, already exists"},
        {"a path", LearnMenuSupport::kNewConfig, "../x", "info|Error|"},
        {"an empty name", LearnMenuSupport::kSaveConfigAs, "", "info|Error|"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that entry 0 is the name dialog and entry 1 the refusal.
        dialogs.shown.clear();
        dialogs.typed = c.typed;
        choose(c.command);
        ASSERT_EQ(dialogs.shown.size(), 2u);
        // rfind with position 0 can match only at the start, so a result of 0 means that the text
        // begins with the prefix.
        EXPECT_EQ(dialogs.shown[1].rfind(c.shownPrefix, 0), 0u) << dialogs.shown[1];
        // The prefix alone has 11 characters and would pass the check above; a longer text proves
        // that a reason follows it.
        EXPECT_GT(dialogs.shown[1].size(), std::string("info|Error|").size()) << "the box says why";
        EXPECT_EQ(current(), "default");
        EXPECT_EQ(client->getConfigCount(), 2);
        EXPECT_EQ(support.getMenu()->getNbEntries(), 6) << "the menu is filled again";
    }
}

TEST_F(LearnMenuTest, DeleteAsksKeepsTheLastAndNoKeepsAll)
{
    // Moves off "default", so the deletion below also shows which configuration becomes current
    // once the current one is gone.
    chooseName("Mine");
    ASSERT_EQ(current(), "Mine");

    dialogs.answer = false;
    choose(LearnMenuSupport::kDeleteConfig);
    EXPECT_EQ(dialogs.shown.back(), "ask info|Remove Mine?|Are you sure you want to remove Mine?|Yes|No");
    EXPECT_EQ(client->getConfigCount(), 2);

    dialogs.answer = true;
    choose(LearnMenuSupport::kDeleteConfig);
    EXPECT_EQ(client->getConfigCount(), 1);
    EXPECT_EQ(current(), "default");

    // The answer is still yes, yet an information box comes in place of the question and the count
    // stays at 1.
    choose(LearnMenuSupport::kDeleteConfig);
    EXPECT_EQ(dialogs.shown.back(), "info|Cannot remove the last configuration|There must be one configuration at least");
    EXPECT_EQ(client->getConfigCount(), 1);
    // Spelled out rather than taken from expected(), so the client's own list cannot hide a
    // mistake.
    EXPECT_THAT(entries(), ElementsAre("New Config", "Save Config As", "Delete Current Config", "-", "*default"));
}

TEST_F(LearnMenuTest, ChoosingAConfigurationEndsLearningAndPositionsOutsideDoNothing)
{
    pressLearn();
    ASSERT_TRUE(client->isLearning());
    chooseName("Mine");
    EXPECT_EQ(current(), "Mine");
    EXPECT_FALSE(client->isLearning());
    EXPECT_EQ(support.getLearnButton()->getValue(), 1.0f) << "the button follows only at its next press";

    // With two configurations the valid positions are 4 and 5. Tried here are the separator, the
    // first position past the end, one far beyond it and a negative one.
    for (long position : {3L, 6L, 99L, -1L})
    {
        SCOPED_TRACE(position);
        choose(position);
        EXPECT_EQ(current(), "Mine");
    }
    // Tags other than the two do nothing; a null control too.
    support.process(nullptr, client.get());
    // Nothing is compared after these two calls: the test only requires that they return.
    support.process(support.getMenu(), nullptr);
}
// Each change made in the menu is on disk when the menu returns, as a process starting now reads
// it (the repository of this one never goes meanwhile).
TEST_F(LearnMenuTest, EveryChangeMadeInTheMenuIsOnDiskAtOnce)
{
    // One menu action, with the names and the default that must be on disk after it.
    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> names;
        const char* defaultName;
    };
    // The steps build on one another: two configurations grow to four, and the deletion of "Mine"
    // leaves three.
    const Step steps[] = {
        {"New Config", [&] { dialogs.typed = "Live Rig A"; choose(LearnMenuSupport::kNewConfig); },
         {"Live Rig A", "Mine", "default"}, "Live Rig A"},
        {"Save Config As", [&] { dialogs.typed = "Live Rig B"; choose(LearnMenuSupport::kSaveConfigAs); },
         {"Live Rig A", "Live Rig B", "Mine", "default"}, "Live Rig B"},
        {"a configuration chosen", [&] { chooseName("Mine"); }, {"Live Rig A", "Live Rig B", "Mine", "default"}, "Mine"},
        {"Delete Current Config", [&] { dialogs.answer = true; choose(LearnMenuSupport::kDeleteConfig); },
         {"Live Rig A", "Live Rig B", "default"}, "default"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.act();
        // A separate repository object, filled only from the folder, so a change held just in the
        // client's memory would not show up here.
        ControlMapRepository reader;
        reader.init(kleo::controlmap::getControlFolder());
        std::vector<std::string> names;
        for (const juce::String& name : reader.getConfigNames())
            names.push_back(name.toStdString());
        EXPECT_EQ(names, step.names);
        // Stops the test here when no default was read, since the next line dereferences it.
        ASSERT_NE(reader.getDefault(), nullptr);
        EXPECT_EQ(reader.getDefault()->getName(), step.defaultName);
        EXPECT_EQ(current(), step.defaultName) << "what the menu made current is what new instances start with";
    }
}

// A disk that refuses the file: the box says what could not be written and why, and the menu, the
// current configuration and the folder stay as they were.
TEST_F(LearnMenuTest, AWriteTheDiskRefusesIsShownAndChangesNothing)
{
    const juce::File folder = kleo::controlmap::getControlFolder();
    // Gives "Mine" an assignment that would be lost if New Config replaced it, then goes back to
    // "default", so that "Mine" is not current when its name is typed.
    client->load("Mine");
    client->assign(ControlMapInterface::kCC, 7, 26);
    client->handleAssignmentRequest();
    client->load("default");
    // Maps each file name to its contents. The map is sorted, so the order in which the directory
    // is read does not matter, and an added, missing or altered file makes two snapshots differ.
    auto filesNow = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder.getFullPathName().toStdString()))
            files[entry.path().filename().string()] = juce::File(entry.path().string()).loadFileAsString().toStdString();
        return files;
    };
    const auto filesBefore = filesNow();
    const auto menuBefore = entries();
    {
        FileSizeLimit limit(8);
        // Without the limit in force the writes would succeed and the rest of the test would prove
        // nothing.
        ASSERT_TRUE(limit.set());
        dialogs.typed = "Live Rig A";
        choose(LearnMenuSupport::kNewConfig);
        dialogs.typed = "Mine"; // taken: New Config would empty it
        choose(LearnMenuSupport::kNewConfig);
        dialogs.typed = "Live Rig B";
        choose(LearnMenuSupport::kSaveConfigAs);
    }
    // Three commands with two dialogs each: the name prompts are entries 0, 2 and 4, the errors 1,
    // 3 and 5.
    ASSERT_EQ(dialogs.shown.size(), 6u);
    EXPECT_EQ(dialogs.shown[1], "info|Error|could not save configuration, Live Rig A.xml: File too large");
    EXPECT_EQ(dialogs.shown[3], "info|Error|could not save configuration, Mine.xml: File too large");
    EXPECT_EQ(dialogs.shown[5], "info|Error|could not save configuration, Live Rig B.xml: File too large");
    EXPECT_EQ(current(), "default");
    EXPECT_EQ(entries(), menuBefore);
    // Asked of the map by its name, because the client's own getControlId answers for the current
    // configuration, which is "default".
    EXPECT_EQ(client->getControlMap("Mine")->getControlId(26), 7) << "not emptied";
    EXPECT_EQ(filesNow(), filesBefore);
}

// A fresh data folder: no configuration at all, so nothing learnt could be kept.
class LearnMenuWithoutConfigurationTest : public LearnMenuTest
{
protected:
    // SetUp calls this on the finished object rather than from a constructor, so the override
    // takes effect.
    std::vector<const char*> configurations() const override { return {}; }
};

TEST_F(LearnMenuWithoutConfigurationTest, LearnSaysToCreateOneAndLearnsOnceNewConfigMadeIt)
{
    ASSERT_EQ(client->getCurrent(), nullptr);
    pressLearn();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0], "info|No MIDI configuration|MIDI learn needs a configuration to keep what it learns. "
                                "Create one with \"New Config\" in the MIDI assignment menu beside the learn button.");
    EXPECT_TRUE(client->isLearning()) << "the learn stays on for the configuration to come";
    EXPECT_EQ(support.getLearnButton()->getValue(), 1.0f);

    // Switched off, nothing is said; on again, the box comes again.
    pressLearn();
    // The count stays at 1, as the press that ends learning shows no box.
    EXPECT_EQ(dialogs.shown.size(), 1u);
    pressLearn();
    EXPECT_EQ(dialogs.shown.size(), 2u);

    // As the box says: "New Config", then the next controller moved is learnt.
    dialogs.typed = "New Config";
    choose(LearnMenuSupport::kNewConfig);
    ASSERT_EQ(current(), "New Config");
    ASSERT_TRUE(client->isLearning());
    // Chooses the parameter, then feeds in controller 7 as if it had been moved. The assignment is
    // read only after handleAssignmentRequest() has run.
    client->setLearntParameter(26);
    client->learn(ControlMapInterface::kCC, 7, 0.5f);
    client->handleAssignmentRequest();
    EXPECT_EQ(client->getControlType(26), ControlMapInterface::kCC);
    EXPECT_EQ(client->getControlId(26), 7);
    // Two boxes from the two presses that switched learning on, plus the name dialog, make 3.
    EXPECT_EQ(dialogs.shown.size(), 3u) << "only the name dialog since";
}
}  // namespace
