// The product facades on a plug-in instance with a small preset library: knob mode by host, the
// learn range ids, the preset operations with their guards and the preset mark, export and
// import through the dialogs, the modified-mark rule, and the about box's words.

#include "EditorTestSupport.h"
#include "ControlMapClient.h"
#include "IUserDialogs.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVKeyboardPanel.h"
#include "KleoVarnVParameters.h"
#include "KleoVarnVPresets.h"
#include "KleoVarnVPresetModifListener.h"
#include "PageChangedListener.h"
#include "KleoVarnVTestSupport.h"
#include "UserDialogs.h"

#include <gmock/gmock.h>

using namespace kleo::test;
using ::testing::ElementsAre;

namespace
{
// The toolbar's side of the preset mark.
struct MarkSpy : KleoVarnVPresetModifListener
{
    // Ids are kept in the order they were reported, and the tests compare the whole vector, so a
    // second report for one edit fails just as a missing one does.
    std::vector<int> modified;
    // A running total. The loads that set a test up count too, so tests either zero it after them
    // or compare with the value read just before the act.
    int cleans = 0;
    void presetModified(int id) override { modified.push_back(id); }
    void presetClean() override { ++cleans; }
};

// Dialogs answered by the test: the files to choose, what was shown.
struct FakeDialogs : IUserDialogs
{
    // A default-constructed juce::File stands for a cancelled dialog. Set these before the facade
    // call that asks for a file.
    juce::File toOpen, toSave;
    // Title and message joined by "|", so that one string comparison covers both.
    std::vector<std::string> shown;
    juce::File chooseFileToOpen(const juce::String&, const juce::File&, const juce::String&) override { return toOpen; }
    juce::File chooseFileToSave(const juce::String&, const juce::File&, const juce::String&) override { return toSave; }
    bool askOkCancel(const juce::String&, const juce::String&, const juce::String&, const juce::String&) override
    {
        // Questions are answered with OK, so a deletion that does not happen was refused by its
        // guard and not by the user.
        return true;
    }
    void showWarning(const juce::String& title, const juce::String& message) override
    {
        shown.push_back(title.toStdString() + "|" + message.toStdString());
    }
};

// Gives an edit that writes one cut-off value into a preset record. The library's presets each get
// a different value, so the parameter read after a load tells which preset was loaded: 0.32 can
// only be "l2".
RecordEdit cutoff(float v)
{
    // The value is captured by copy because the edit runs after this function has returned.
    return [v](ParamProgramme& r) {
        // A throwaway manager does the writing. Its description table is set up first, and the
        // record to write into goes in as the third argument, so no plug-in instance is needed to
        // make a bank.
        CParamManager m;
        m.initParamDescTable();
        m.setParameter(kParamCutOff, v, &r);
    };
}

class FacadeTest : public EditorTest
{
protected:
    // The dialogs are set globally, so the previous ones are kept here and put back at the end for
    // the tests that follow.
    FacadeTest() { previousDialogs = UserDialogs::set(&dialogs); }
    // A destructor's body runs before the members are destroyed, so the global pointer leaves the
    // fake while the fake still exists.
    ~FacadeTest() override { UserDialogs::set(previousDialogs); }

    // Bank 0 factory; bank 1 "Alpha": "Leads" with three presets, "Pads" with one; bank 2
    // "Beta" with one; then the synthetic "All".
    void library(bool secondUserBank = true)
    {
        // Presets are addressed from zero as (bank, sub-bank, preset): here (0, 0, 1) is "f2", and
        // in the next bank (1, 0, 2) is "l3" and (1, 1, 0) is "p1".
        writeBank(temp.dataFolder(), 0, "Works FACTORY", {{"Bass", {{"f1", cutoff(0.1f)}, {"f2", cutoff(0.2f)}}}});
        writeBank(temp.dataFolder(), 1, "Alpha",
                  {{"Leads", {{"l1", cutoff(0.31f)}, {"l2", cutoff(0.32f)}, {"l3", cutoff(0.33f)}}},
                   {"Pads", {{"p1", cutoff(0.41f)}}}});
        if (secondUserBank)
            writeBank(temp.dataFolder(), 2, "Beta", {{"Keys", {{"k1", cutoff(0.51f)}}}});
    }
    // The order matters: the banks must be on disk before the plug-in is made, and the facades
    // come from the opened editor. It returns void because gtest's ASSERT macros need that.
    void open(bool secondUserBank = true)
    {
        library(secondUserBank);
        makePlugin();
        ASSERT_TRUE(edit()->openOffscreen());
        facade = edit()->getInstrumentFacade();
        gui = edit()->getGuiFacade();
        // Registered last, so that nothing reported while the editor opens is counted.
        gui->setPresetModifListener(&marks);
    }
    std::string name(long bank, long subBank, long preset)
    {
        // GetNomInstrument takes the preset first, then the bank and sub-bank, unlike this helper
        // and SetIndicePreset. The buffer starts zeroed, so a call that writes nothing gives an
        // empty name.
        char text[32] = {};
        facade->GetNomInstrument(text, preset, bank, subBank);
        return text;
    }

    FakeDialogs dialogs;
    IUserDialogs* previousDialogs = nullptr;
    MarkSpy marks;
    KleoVarnVInterface* facade = nullptr;
    KleoVarnVGuiInterface* gui = nullptr;
};

TEST_F(FacadeTest, KnobModeByHost)
{
    struct Case
    {
        const char* vendor;
        const char* product;
        // The mode sent by the host, followed by the one the facade must report. A recognised
        // vendor or product gives 2 whatever was sent ("Logic Pro" with 1 gives 2), otherwise the
        // host's mode passes through. "Blogic" keeps its 1, so containing a known name's letters
        // is not enough.
        int hostMode;
        int mode;
    };
    const Case cases[] = {
        {"FXpansion Audio", "Some Host", 0, 2}, {"ProTools", "Some Host", 1, 2},
        {"DigitalPerformer", "Some Host", 0, 2}, {"VelmontAudioUnit", "Some Host", 0, 2},
        {"Test Host", "", 0, 2},                {"Test Host", "Logic Pro", 1, 2},
        {"Test Host", "Some Host", 0, 0},       {"Test Host", "Some Host", 1, 1},
        {"Test Host", "Some Host", 2, 2},       {"Test Host", "Blogic", 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.vendor) + " / " + c.product + " / " + std::to_string(c.hostMode));
        // The old instance goes before the host's names change, so no instance sees two different
        // hosts.
        plugin.reset();
        host.vendor = c.vendor;
        host.product = c.product;
        makePlugin();
        // Sent while no editor is open, so the mode has to be kept until the editor asks for it.
        dispatch(effSetEditKnobMode, 0, c.hostMode);
        ASSERT_TRUE(edit()->openOffscreen());
        EXPECT_EQ(edit()->getInstrumentFacade()->getKnobMode(), c.mode);
        dispatch(effEditClose);
    }
}

// 253 and 254 are the range of the control being learnt: set through the plug-in (which hands
// them back to the editor) and read from the control mapping, whether a controller is assigned
// to the learnt parameter or not.
TEST_F(FacadeTest, LearnRangeIdsWithAndWithoutAnAssignment)
{
    open();
    facade->getControlMapClient()->create("Test");  // a configuration to learn into
    RecordingReceptor seen;
    // Only the lower end is listened to: setting 254 adds nothing to the list, and the two passes
    // leave one entry each.
    gui->addParameterListener(253, &seen);
    // The pass without a controller comes first, since nothing here takes the second pass's
    // assignment back.
    for (bool assigned : {false, true})
    {
        SCOPED_TRACE(assigned);
        facade->startLearningControl(26);
        EXPECT_TRUE(facade->isLearningControl());
        if (assigned)
            facade->assignControl(InstrumentInterface::Type::kCC, 74, 26);
        facade->setParameter(kParamLearnMin, 0.2f);
        facade->setParameter(kParamLearnMax, 0.7f);
        EXPECT_FLOAT_EQ(facade->getParameter(kParamLearnMin), 0.2f);
        EXPECT_FLOAT_EQ(facade->getParameter(kParamLearnMax), 0.7f);
        facade->stopLearningControl(26);
        EXPECT_FALSE(facade->isLearningControl());
    }
    EXPECT_THAT(seen.got, ElementsAre("253=0.20", "253=0.20"));
    EXPECT_TRUE(marks.modified.empty()) << "the learn range is no sound";
}

TEST_F(FacadeTest, PresetStepsStopAtTheEndsOfTheSubBank)
{
    open();
    facade->SetIndicePreset(1, 0, 2);
    // The load above has already raised the count.
    marks.cleans = 0;
    // Index 2 is the last of the three "Leads" presets, so the step neither moves nor loads, and
    // the mark is not cleared.
    facade->incrementPreset();
    EXPECT_EQ(facade->GetIndiceInstrument(), 2);
    EXPECT_EQ(marks.cleans, 0);
    facade->decrementPreset();
    EXPECT_EQ(facade->GetIndiceInstrument(), 1);
    EXPECT_EQ(marks.cleans, 1);
    // 0.32 is the cut-off of "l2": the step loaded the preset and did not just move the index.
    EXPECT_NEAR(facade->getParameter(kParamCutOff), 0.32f, 1e-4);
    // From index 1 the first step loads preset 0 and the second is refused, so the count goes from
    // 1 to 2 and not to 3.
    facade->decrementPreset();
    facade->decrementPreset();
    EXPECT_EQ(facade->GetIndiceInstrument(), 0);
    EXPECT_EQ(marks.cleans, 2);
    facade->incrementPreset();
    EXPECT_EQ(facade->GetIndiceInstrument(), 1);
}

TEST_F(FacadeTest, SaveAsOntoAnExistingPresetKeepsTheSoundAndTheTargetsName)
{
    open();
    facade->SetIndicePreset(1, 0, 0);
    // The sound to store is "l1" (0.31) edited to 0.77. Were the target "l3" loaded before the
    // store, 0.33 would come back below.
    facade->setParameter(kParamCutOff, 0.77f);
    marks.cleans = 0;
    facade->saveAs(1, 0, 2);
    EXPECT_EQ(facade->GetIndiceFichier(), 1);
    EXPECT_EQ(facade->GetIndiceBanque(), 0);
    EXPECT_EQ(facade->GetIndiceInstrument(), 2);
    EXPECT_NEAR(facade->getParameter(kParamCutOff), 0.77f, 1e-4) << "the target was not read first";
    EXPECT_GE(marks.cleans, 1);
    EXPECT_EQ(name(1, 0, 2), "l3");
    EXPECT_EQ(name(1, 0, 0), "l1");
    // Stored: reading the target again gives the saved sound; the preset saved from is untouched.
    facade->SetIndicePreset(1, 0, 0);
    EXPECT_NEAR(facade->getParameter(kParamCutOff), 0.31f, 1e-4);
    facade->SetIndicePreset(1, 0, 2);
    EXPECT_NEAR(facade->getParameter(kParamCutOff), 0.77f, 1e-4);
}

TEST_F(FacadeTest, SaveAsBeyondTheEndsCreates)
{
    open();
    facade->SetIndicePreset(1, 0, 0);
    const long banks = facade->GetNbrFichier();
    facade->setParameter(kParamCutOff, 0.66f);

    // An index equal to the count is one past the last and asks for a new entry: "Leads" holds
    // presets 0 to 2, so saving at 3 makes a fourth. The sub-bank and the bank below work the same
    // way.
    facade->saveAs(1, 0, static_cast<int>(facade->GetNbrInstrument(1, 0)));
    EXPECT_EQ(facade->GetNbrInstrument(1, 0), 4) << "a new preset in the sub-bank";
    facade->saveAs(1, static_cast<int>(facade->GetNbrBanque(1)), 0);
    EXPECT_EQ(facade->GetNbrBanque(1), 3) << "a new sub-bank in the bank";
    facade->saveAs(static_cast<int>(facade->GetNbrFichier()), 0, 0);
    EXPECT_EQ(facade->GetNbrFichier(), banks + 1) << "a new bank";
    // The edited sound is still current after three stores to three places.
    EXPECT_NEAR(facade->getParameter(kParamCutOff), 0.66f, 1e-4);
}

TEST_F(FacadeTest, DeletionGuards)
{
    open();
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::function<long()> count;
        // How far the count moves: 0 for a refused deletion. It also decides whether the mark must
        // be cleared.
        long change;
    };
    // The cases share one library and build on each other, so keep their order: "Beta" has to go
    // before "Alpha" is the last user bank.
    const Case cases[] = {
        {"the only preset of a sub-bank stays", [&] { facade->deletePreset(1, 1, 0); },
         [&] { return facade->GetNbrInstrument(1, 1); }, 0},
        {"a factory preset stays", [&] { facade->deletePreset(0, 0, 1); }, [&] { return facade->GetNbrInstrument(0, 0); }, 0},
        {"a user preset goes", [&] { facade->deletePreset(1, 0, 1); }, [&] { return facade->GetNbrInstrument(1, 0); }, -1},
        {"the only sub-bank of a bank stays", [&] { facade->deleteSubbank(2, 0); }, [&] { return facade->GetNbrBanque(2); }, 0},
        {"a sub-bank goes", [&] { facade->deleteSubbank(1, 1); }, [&] { return facade->GetNbrBanque(1); }, -1},
        {"a factory bank stays", [&] { facade->deleteBank(0); }, [&] { return facade->GetNbrFichier(); }, 0},
        {"a user bank goes while another stays", [&] { facade->deleteBank(2); }, [&] { return facade->GetNbrFichier(); }, -1},
        {"the last user bank stays", [&] { facade->deleteBank(1); }, [&] { return facade->GetNbrFichier(); }, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const long before = c.count();
        const int cleans = marks.cleans;
        c.act();
        EXPECT_EQ(c.count(), before + c.change);
        EXPECT_EQ(marks.cleans, cleans + (c.change != 0 ? 1 : 0));
    }
}

// The mark is cleared after a load or a store that succeeded, and only then.
TEST_F(FacadeTest, ThePresetMarkClearsOnlyAfterALoadOrAStore)
{
    open();
    facade->SetIndicePreset(1, 0, 0);
    struct Case
    {
        const char* what;
        std::function<void()> act;
        bool cleans;
    };
    // Order matters here too: the first case makes (1, 0, 1) current, and the save and the store
    // then write to it. Bank 1 has two sub-banks, so sub-bank 9 does not exist, and neither does
    // bank 40.
    const Case cases[] = {
        {"a load", [&] { facade->SetIndicePreset(1, 0, 1); }, true},
        {"a save", [&] { facade->save(); }, true},
        {"a store", [&] { EXPECT_EQ(facade->WriteModularParameter(), 0); }, true},
        {"a new preset", [&] { facade->createPreset(1, 0); }, true},
        {"a new preset where no sub-bank is", [&] { facade->createPreset(1, 9); }, false},
        {"a new sub-bank where no bank is", [&] { facade->createSubBank(40); }, false},
        {"an import cancelled", [&] { dialogs.toOpen = juce::File(); facade->importBank(); }, false},
        {"an export", [&] { dialogs.toSave = juce::File(); facade->exportBank(); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int before = marks.cleans;
        c.act();
        EXPECT_EQ(marks.cleans, before + (c.cleans ? 1 : 0));
    }
}

// A bank exported through the save dialog comes back through the open dialog as a new bank;
// the import loads nothing, so the mark stays.
TEST_F(FacadeTest, ExportThenImportABank)
{
    open();
    // exportBank takes no argument: the bank exported is the current one, chosen by this load.
    facade->SetIndicePreset(1, 0, 0);
    const juce::File file = juce::File(juce::String(temp.root().string())).getChildFile("alpha.kleobank");
    dialogs.toSave = file;
    facade->exportBank();
    ASSERT_TRUE(file.existsAsFile());
    // Counted after the export, so the difference below is the import's alone.
    const long banks = facade->GetNbrFichier();
    dialogs.toOpen = file;
    const int cleans = marks.cleans;
    facade->importBank();
    EXPECT_EQ(facade->GetNbrFichier(), banks + 1);
    EXPECT_EQ(marks.cleans, cleans);
}

TEST_F(FacadeTest, TheModifiedMarkRule)
{
    open();
    struct Case
    {
        int id;
        bool marks;
    };
    // The flag is what to expect while the instance is marked. While it is clean no id marks,
    // whatever its flag.
    const Case cases[] = {{26, true},   {0, true},    {146, true},  {12, false},  {107, false}, {116, false},
                          {151, false}, {166, false}, {167, false}, {186, false}, {187, false}, {199, false},
                          {211, false}, {223, false}, {197, false}, {209, false}, {221, false}, {233, false},
                          {234, true},  {235, false}, {245, false}, {253, false}, {-3, true}};
    RecordingReceptor widget;
    // The instance decides whether the sound changed (a value sent again as stored is no edit);
    // the ids decide which of its values the toolbar marks for.
    for (const bool instanceMarked : {true, false})
    {
        if (instanceMarked)
            plugin->setParameter(kParamCutOff, plugin->getParameter(kParamCutOff) + 0.1f);
        else
            plugin->getPresets()->SetIndicePreset(1, 0, 0);
        // The rest of the pass means nothing unless the instance is in the state the pass is named
        // for.
        ASSERT_EQ(plugin->getParameters().isPresetModified(), instanceMarked);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.id) + (instanceMarked ? ", instance marked" : ", instance clean"));
            // One receptor serves the ids in turn and is withdrawn at the end of each round, so
            // exactly one call can be expected.
            gui->addParameterListener(c.id, &widget);
            marks.modified.clear();
            widget.got.clear();
            gui->setParameter(c.id, 0.5f);
            EXPECT_EQ(widget.got.size(), 1u) << "the widgets hear it either way";
            // For id 26 this expects {26} in the first pass and nothing in the second; for id 12,
            // nothing in both.
            EXPECT_EQ(marks.modified, c.marks && instanceMarked ? std::vector<int>{c.id} : std::vector<int>{});
            gui->removeParameterListener(c.id, &widget);
        }
    }
}

TEST_F(FacadeTest, PagesRememberedByThePluginAndToldToTheToolbar)
{
    open();
    struct PageSpy : PageChangedListener
    {
        std::vector<int> pages;
        void pageChanged(int page) override { pages.push_back(page); }
    } spy;
    gui->setPageChangedListener(&spy);
    EXPECT_EQ(gui->getPage(), 0);
    gui->setPage(1);
    EXPECT_EQ(gui->getPage(), 1);
    EXPECT_EQ(plugin->getGuiPage(), 1);
    // Setting the page already shown is told again, hence the two equal entries below.
    gui->setPage(1);
    EXPECT_THAT(spy.pages, ElementsAre(1, 1));
    // The spy is a local of this test, so it is withdrawn before it goes out of scope.
    gui->setPageChangedListener(nullptr);
}

TEST_F(FacadeTest, AboutBoxWords)
{
    open();
    // A panel of its own over the editor's facades. Its zone is called directly, so no mouse
    // handling is involved.
    KleoVarnVKeyboardPanel panel(facade, gui);
    panel.ClicInZone(0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0], "Kleovarn V Trelline|Version 2.5.2    64-bit\nv35204:35206P\n(Jun 18 2012 / 18:06:19)");
}
} // namespace
