// The toolbar on a plug-in instance with a small preset library in a temporary data folder: the
// bank menus as built and as chosen, renaming with its alerts, saves, deletions, import and
// export checked against the files on disk, the toolbar's state at idle (MIDI lamp, record
// button, engine items, section requests, the modified mark, other threads' changes) on a test
// clock, and the strip drawn headless.

#include "AKMessageQueue.h"
#include "BitmapManager.h"
#include "CFrame.h"
#include "CKickButton.h"
#include "CMenuItem.h"
#include "CMovieBitmap.h"
#include "COnOffButton.h"
#include "COptionMenu.h"
#include "CTextEdit.h"
#include "EditorTestSupport.h"
#include "FileSizeLimit.h"
#include "KleoBitmapResources.h"
#include "KleoVarnVBar.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVPresets.h"
#include "KleoVarnVTestSupport.h"
#include "PluginSpecific.h"
#include "PresetTree.h"
#include "ToolbarDialogs.h"
#include "VSTGUIJuce.h"
#include "WidgetTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

using namespace kleo::test;
using ::testing::ElementsAre;

namespace
{
namespace fs = std::filesystem;

RecordEdit cutoff(float v)
{
    return [v](ParamProgramme& r) {
        CParamManager m;
        m.initParamDescTable();
        m.setParameter(kParamCutOff, v, &r);
    };
}

// One MIDI event into the plug-in, as a host's audio thread gives it.
void sendMidi(KleoVarnV& plugin, int status, int data1, int data2)
{
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    std::vector<unsigned char> list(sizeof(VstEvents) + sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(list.data());
    events->numEvents = 1;
    events->events[0] = reinterpret_cast<VstEvent*>(&event);
    plugin.processEvents(events);
}

// Entry titles of a menu, a checked one marked "*".
std::vector<std::string> titles(const COptionMenu* menu)
{
    std::vector<std::string> out;
    if (menu == nullptr)
        return out;
    for (long i = 0; i < menu->getNbEntries(); ++i)
        out.push_back(std::string(menu->isCheckEntry(i) ? "*" : "") + menu->getItem(i)->getTitle());
    return out;
}

// Whether a menu has an entry of this title, checked or not.
bool holds(const COptionMenu* menu, const std::string& title)
{
    const auto list = titles(menu);
    return std::find(list.begin(), list.end(), title) != list.end()
           || std::find(list.begin(), list.end(), "*" + title) != list.end();
}

class ToolbarTest : public EditorTest
{
protected:
    struct Bank
    {
        std::string name;
        bool factory;
        std::vector<SubBankSpec> subBanks;
    };

    static std::vector<SubBankSpec> userSubBanks()
    {
        return {{"Leads", {{"l1", cutoff(0.31f)}, {"l2", cutoff(0.32f)}, {"l3", cutoff(0.33f)}}},
                {"Pads", {{"p1", cutoff(0.41f)}}}};
    }
    static std::vector<SubBankSpec> factorySubBanks()
    {
        return {{"Bass", {{"f1", cutoff(0.1f)}, {"f2", cutoff(0.2f)}}}};
    }

    void open(const std::vector<Bank>& banks)
    {
        for (std::size_t i = 0; i < banks.size(); ++i)
            writeBank(temp.dataFolder(), static_cast<int>(i), banks[i].name + (banks[i].factory ? " FACTORY" : ""),
                      banks[i].subBanks);
        makePlugin();
        ASSERT_TRUE(edit()->openOffscreen());
        bar = edit()->getToolbar();
        ASSERT_NE(bar, nullptr);
        facade = edit()->getInstrumentFacade();
    }
    // Two factory banks, two user banks.
    void openFour()
    {
        open({{"F0", true, factorySubBanks()},
              {"F1", true, factorySubBanks()},
              {"U0", false, userSubBanks()},
              {"U1", false, {{"Keys", {{"k1", cutoff(0.5f)}}}}}});
    }
    void go(long bank, long subBank, long preset)
    {
        facade->SetIndicePreset(bank, subBank, preset);
        bar->buildMenuBanks();
        bar->updatePresetDisplay();
    }
    // A bank's index by its name (the tree keeps banks sorted, so indices move when banks come).
    long bankIndex(const std::string& name)
    {
        char text[32] = {};
        for (long i = 0; i < facade->GetNbrFichier(); ++i)
        {
            facade->GetNomFichier(text, i);
            if (name == text)
                return i;
        }
        return -1;
    }
    std::vector<long> at() { return {facade->GetIndiceFichier(), facade->GetIndiceBanque(), facade->GetIndiceInstrument()}; }

    void choose(COptionMenu* menu, long index)
    {
        ASSERT_NE(menu, nullptr);
        menu->choose(menu, index);
    }
    void press(long tag, float value = 1.0f)
    {
        auto* control = dynamic_cast<CControl*>(bar->getControl(tag));
        ASSERT_NE(control, nullptr) << tag;
        control->setValue(value);
        bar->valueChanged(control);
    }
    CTextEdit* textEdit(long tag) { return dynamic_cast<CTextEdit*>(bar->getControl(tag)); }
    void type(long tag, const std::string& text)
    {
        CTextEdit* e = textEdit(tag);
        ASSERT_NE(e, nullptr);
        e->setText(text.c_str());
        bar->valueChanged(e);
    }
    float button(long tag) { return dynamic_cast<CControl*>(bar->getControl(tag))->getValue(); }

    // Every name the library holds on disk in files of this name, sorted.
    std::multiset<std::string> onDisk(const std::string& file)
    {
        std::multiset<std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(temp.dataFolder() / "save"))
            if (entry.is_regular_file() && entry.path().filename() == file)
            {
                // Names are stored in fixed fields, padded with zeros.
                std::string text = TempDataFolder::readFile(entry.path()).c_str();
                const auto space = text.find_first_of(" \r\n");
                out.insert(space == std::string::npos ? text : text.substr(0, space));
            }
        return out;
    }
    // Every file of the library and its bytes.
    std::map<std::string, std::string> snapshot()
    {
        std::map<std::string, std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(temp.dataFolder() / "save"))
            if (entry.is_regular_file())
                out[entry.path().lexically_relative(temp.dataFolder()).string()] = TempDataFolder::readFile(entry.path());
        return out;
    }

    TestClock clock;
    ToolbarDialogs dialogs;
    KleoVarnVBar* bar = nullptr;
    KleoVarnVInterface* facade = nullptr;
};

// ---- bank menus ---------------------------------------------------------------------------------------------------

TEST_F(ToolbarTest, BankMenuEntriesChecksAndCommandsByTheTree)
{
    struct Case
    {
        const char* name;
        std::vector<Bank> banks;
        long current;
        std::vector<std::string> entries;
        long newBank;
        long deleteBank;
    };
    const Case cases[] = {
        {"two factory banks, two user banks",
         {{"F0", true, factorySubBanks()}, {"F1", true, factorySubBanks()}, {"U0", false, userSubBanks()},
          {"U1", false, userSubBanks()}},
         2,
         {"F0", "F1", "-", "*U0", "U1", "-", "All", "-", "New bank ...", "-", "Delete bank \"U0\""},
         8,
         10},
        {"only U0 writable",
         {{"F0", true, factorySubBanks()}, {"F1", true, factorySubBanks()}, {"U0", false, userSubBanks()}},
         2,
         {"F0", "F1", "-", "*U0", "-", "All", "-", "New bank ..."},
         7,
         -1},
        {"no user bank",
         {{"F0", true, factorySubBanks()}, {"F1", true, factorySubBanks()}},
         1,
         {"F0", "*F1", "-", "All", "-", "New bank ..."},
         5,
         -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(temp.dataFolder() / "save");
        plugin.reset();
        open(c.banks);
        go(c.current, 0, 0);
        EXPECT_EQ(titles(bar->getBankMenu()), c.entries);
        EXPECT_EQ(bar->getNewBankPosition(), c.newBank);
        EXPECT_EQ(bar->getDeleteBankPosition(), c.deleteBank);

        // "New bank ..." makes a bank wherever the entry landed, and the next idle rebuilds.
        const long banks = facade->GetNbrFichier();
        choose(bar->getBankMenu(), c.newBank);
        EXPECT_EQ(facade->GetNbrFichier(), banks + 1);
        EXPECT_TRUE(bar->isRebuildRequested());
        idle();
        EXPECT_FALSE(bar->isRebuildRequested());
        EXPECT_EQ(bar->getBankMenu()->getNbEntries() > static_cast<long>(c.entries.size()), true);
    }
}

TEST_F(ToolbarTest, SubBankAndPresetMenusOfferDeletionOnlyWhereItIsAllowed)
{
    openFour();
    go(2, 0, 1);
    EXPECT_EQ(titles(bar->getShownSubBankMenu()),
              (std::vector<std::string>{"*Leads", "Pads", "-", "New subbank ...", "-", "Delete sub bank \"Leads\""}));
    EXPECT_EQ(titles(bar->getShownPresetMenu()),
              (std::vector<std::string>{"l1", "*l2", "l3", "-", "New preset ...", "-", "Delete preset \"l2\""}));
    EXPECT_EQ(titles(bar->getPresetMenu(2, 1)), (std::vector<std::string>{"p1", "-", "New preset ..."}));
    EXPECT_EQ(titles(bar->getSubBankMenu(3)), (std::vector<std::string>{"Keys", "-", "New subbank ..."}))
        << "no delete entry outside the current bank";
    EXPECT_EQ(titles(bar->getSubBankMenu(0)), (std::vector<std::string>{"Bass"})) << "factory banks offer nothing";
    EXPECT_EQ(titles(bar->getPresetMenu(0, 0)), (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(titles(bar->getSaveAsMenu()), (std::vector<std::string>{"U0", "U1", "-", "New bank ..."}));
    EXPECT_EQ(titles(bar->getSavePresetMenu(0, 0)), (std::vector<std::string>{"l1", "l2", "l3", "-", "New preset ..."}));

    // The current preset again loads nothing and asks for no rebuild; another one loads.
    choose(bar->getShownPresetMenu(), 1);
    EXPECT_FALSE(bar->isRebuildRequested());
    choose(bar->getShownPresetMenu(), 2);
    EXPECT_EQ(at(), (std::vector<long>{2, 0, 2}));
    EXPECT_TRUE(bar->isRebuildRequested());
    // A preset of another bank's menu loads it.
    choose(bar->getPresetMenu(3, 0), 0);
    EXPECT_EQ(at(), (std::vector<long>{3, 0, 0}));
    // Positions past the entries, and menus that are not the toolbar's, do nothing.
    idle();
    const auto before = at();
    choose(bar->getShownPresetMenu(), 9);
    COptionMenu stray(CRect(0, 0, 1, 1), bar, 122);
    stray.addEntry("x");
    choose(&stray, 0);
    EXPECT_EQ(at(), before);
}

TEST_F(ToolbarTest, CreateAndDeleteThroughTheMenusChangeTheLibraryOnDisk)
{
    openFour();
    go(2, 0, 0);
    // New preset, then delete it again.
    choose(bar->getShownPresetMenu(), 4);
    EXPECT_EQ(facade->GetNbrInstrument(2, 0), 4);
    EXPECT_EQ(onDisk("NomInstrument").size(), 2u + 2u + 3u + 1u + 1u + 1u);
    idle();
    go(2, 0, 3);
    const long deletePreset = bar->getShownPresetMenu()->getNbEntries() - 1;
    choose(bar->getShownPresetMenu(), deletePreset);
    EXPECT_EQ(facade->GetNbrInstrument(2, 0), 3);
    idle();

    // Delete the current sub-bank: the other stays, and the last one is never offered.
    choose(bar->getShownSubBankMenu(), bar->getShownSubBankMenu()->getNbEntries() - 1);
    EXPECT_EQ(facade->GetNbrBanque(2), 1);
    EXPECT_EQ(onDisk("NomBanque").count("Leads"), 0u);
    idle();
    EXPECT_EQ(titles(bar->getShownSubBankMenu()), (std::vector<std::string>{"*Pads", "-", "New subbank ..."}));

    // Delete the current bank; with one user bank left, no delete entry any more.
    choose(bar->getBankMenu(), bar->getDeleteBankPosition());
    EXPECT_EQ(onDisk("NomPreset").count("U0"), 0u);
    idle();
    EXPECT_EQ(bar->getDeleteBankPosition(), -1);
}

TEST_F(ToolbarTest, SaveAsIntoANewPresetSubBankBankAndOntoAnExistingPreset)
{
    openFour();
    go(0, 0, 1);  // a factory sound saved into the user banks
    const long banks = facade->GetNbrFichier();

    choose(bar->getSavePresetMenu(0, 1), 2);  // U0 / Pads: "New preset ..."
    EXPECT_EQ(facade->GetNbrInstrument(2, 1), 2);
    idle();
    choose(bar->getSaveSubBankMenu(1), 2);  // U1: "New subbank ..."
    EXPECT_EQ(facade->GetNbrBanque(3), 2);
    idle();
    choose(bar->getSaveAsMenu(), bar->getSaveAsMenu()->getNbEntries() - 1);  // "New bank ..."
    EXPECT_EQ(facade->GetNbrFichier(), banks + 1);
    idle();

    // Onto l3: the preset keeps its place and name, the sound is the one saved.
    go(0, 0, 0);
    const long u0 = bankIndex("U0");
    long firstUser = 0;
    while (!facade->IsBankWritable(firstUser))
        ++firstUser;
    const auto before = onDisk("NomInstrument");
    choose(bar->getSavePresetMenu(static_cast<int>(u0 - firstUser), 0), 2);
    EXPECT_EQ(onDisk("NomInstrument"), before);
    EXPECT_EQ(at(), (std::vector<long>{u0, 0, 2}));

    // A stray save menu does nothing.
    COptionMenu stray(CRect(0, 0, 1, 1), bar, 5011);
    choose(&stray, 0);
    EXPECT_EQ(at(), (std::vector<long>{u0, 0, 2}));
}

// ---- renaming -----------------------------------------------------------------------------------------------------

TEST_F(ToolbarTest, RefusedRenamesSayWhyAndRenameNothing)
{
    openFour();
    struct Case
    {
        const char* name;
        std::vector<long> where;
        long tag;
        const char* text;
        const char* alert;
    };
    const char* taken = "warning|Unable to rename|This name is already taken. Please choose another one.";
    const char* invalid = "warning|Unable to rename|This name contains invalid characters";
    const Case cases[] = {
        {"a preset name of the sub-bank", {2, 0, 0}, 5003, "l2", taken},
        {"a sub-bank name of the bank", {2, 0, 0}, 5002, "Pads", taken},
        {"a bank name", {2, 0, 0}, 5001, "F1", taken},
        {"a blank inside", {2, 0, 0}, 5003, "a b", invalid},
        {"empty", {2, 0, 0}, 5003, "", invalid},
        {"a path", {2, 0, 0}, 5003, "x/y", invalid},
        {"dots and a separator", {2, 0, 0}, 5002, "../up", invalid},
        {"a factory bank", {0, 0, 0}, 5003, "Mine", "warning|Unable to rename|You cannot rename factory presets"},
    };
    const auto files = snapshot();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        go(c.where[0], c.where[1], c.where[2]);
        const std::string shownBefore = textEdit(c.tag)->getText();
        dialogs.shown.clear();
        type(c.tag, c.text);
        EXPECT_THAT(dialogs.shown, ElementsAre(c.alert));
        EXPECT_EQ(textEdit(c.tag)->getText(), shownBefore) << "the current name comes back";
        EXPECT_EQ(snapshot(), files);
    }
}

TEST_F(ToolbarTest, ValidRenamesReachTheFilesAndKeepAtMost23Characters)
{
    openFour();
    go(2, 0, 0);
    type(5003, "Lead_1(b)+.&-");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(onDisk("NomInstrument").count("Lead_1(b)+.&-"), 1u);
    EXPECT_EQ(onDisk("NomInstrument").count("l1"), 0u);
    EXPECT_TRUE(bar->isRebuildRequested());
    idle();
    EXPECT_EQ(titles(bar->getShownPresetMenu())[0], "*Lead_1(b)+.&-");

    type(5003, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
    EXPECT_EQ(onDisk("NomInstrument").count("ABCDEFGHIJKLMNOPQRSTUVW"), 1u);
    EXPECT_EQ(std::string(textEdit(5003)->getText()), "ABCDEFGHIJKLMNOPQRSTUVW");

    // A sub-bank may take the name of a sub-bank of another bank.
    type(5002, "Keys");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(onDisk("NomBanque").count("Keys"), 2u);

    type(5001, "Mine");
    EXPECT_EQ(onDisk("NomPreset").count("Mine"), 1u);
    EXPECT_EQ(onDisk("NomPreset").count("U0"), 0u);
}

// A name field takes no more characters, typed or pasted, than a stored name holds (23), the
// preset's modified mark before its name not counted: what the field shows when Return is pressed
// is the name stored, nothing cut without a word.
TEST_F(ToolbarTest, ANameFieldTakesNoMoreThanAStoredNameHolds)
{
    openFour();
    const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";  // 30
    const std::string first23 = typed.substr(0, 23);
    struct Case
    {
        const char* name;
        long tag;
        const char* file;
        bool modified;
        bool pasted;
        bool append;  // typed after what the field shows, not over it
        std::string field;  // what the field holds once typed
        std::string stored;
    };
    const Case cases[] = {
        {"the bank, typed", 5001, "NomPreset", false, false, false, first23, first23},
        {"the sub-bank, pasted", 5002, "NomBanque", false, true, false, first23, first23},
        {"the preset, typed", 5003, "NomInstrument", false, false, false, first23, first23},
        {"the preset, modified, typed over", 5003, "NomInstrument", true, false, false, first23, first23},
        {"the preset, modified, typed after the mark and name", 5003, "NomInstrument", true, false, true,
         "* l1" + typed.substr(0, 21), "l1" + typed.substr(0, 21)},
        {"the preset, pasted after the name", 5003, "NomInstrument", false, true, true, "l1" + typed.substr(0, 21),
         "l1" + typed.substr(0, 21)},
    };
    float cutOff = 0.5f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        go(2, 0, 0);
        const std::string before = textEdit(c.tag)->getText();
        if (c.modified)
            facade->setParameter(kParamCutOff, cutOff += 0.01f);
        idle();
        CTextEdit* edit = textEdit(c.tag);
        ASSERT_NE(edit, nullptr);
        edit->takeFocus();
        juce::TextEditor* field = vstgui_juce::textEditorOf(*edit);
        ASSERT_NE(field, nullptr);
        if (c.append)
            field->moveCaretToEnd();
        if (c.pasted)
            field->insertTextAtCaret(typed);
        else
            for (char k : typed)
                field->keyPressed(juce::KeyPress(k, 0, static_cast<juce::juce_wchar>(k)));
        EXPECT_EQ(field->getText().toStdString(), c.field);
        EXPECT_TRUE(field->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
        vstgui_juce::dispatchPending();
        EXPECT_FALSE(edit->isEditing());
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_EQ(onDisk(c.file).count(c.stored), 1u);
        EXPECT_EQ(std::string(edit->getText()), c.stored);
        // The name it had, for the next case.
        type(c.tag, before);
        idle();
    }
}

// A field opened and closed as it was (the preset's modified mark included, on a factory bank
// too) renames nothing and says nothing; a name typed after the mark is the name without it.
TEST_F(ToolbarTest, AnUnchangedNameRenamesNothingAndSaysNothing)
{
    openFour();
    struct Case
    {
        const char* name;
        std::vector<long> where;
        bool modified;
        long tag;
    };
    const Case cases[] = {
        {"the bank", {2, 0, 0}, false, 5001},
        {"the sub-bank", {2, 0, 0}, false, 5002},
        {"the preset", {2, 0, 0}, false, 5003},
        {"the preset with its modified mark", {2, 0, 0}, true, 5003},
        {"a factory preset", {0, 0, 1}, false, 5003},
        {"a factory bank, modified", {0, 0, 1}, true, 5001},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        go(c.where[0], c.where[1], c.where[2]);
        if (c.modified)
            facade->setParameter(kParamCutOff, 0.66f);
        ASSERT_EQ(bar->isModified(), c.modified);
        idle();
        const auto files = snapshot();
        const std::string shown = textEdit(c.tag)->getText();
        dialogs.shown.clear();
        type(c.tag, shown);
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_FALSE(bar->isRebuildRequested());
        EXPECT_EQ(std::string(textEdit(c.tag)->getText()), shown);
        EXPECT_EQ(bar->isModified(), c.modified) << "nothing was stored";
        EXPECT_EQ(snapshot(), files);
        bar->programChanged();
        idle();
    }

    go(2, 0, 0);
    facade->setParameter(kParamCutOff, 0.66f);
    type(5003, "* Brass");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(onDisk("NomInstrument").count("Brass"), 1u);
    EXPECT_EQ(std::string(textEdit(5003)->getText()), "Brass");
}

// A store that fails (here a folder stands where the preset's parameter file goes) says so, from
// the Save button and from the Save-As menus alike; the modified mark stays.
TEST_F(ToolbarTest, AFailedSaveSaysSoAndKeepsTheMark)
{
    openFour();
    struct Case
    {
        const char* name;
        std::function<void()> act;
        float cutoff;  // an edit: a value the preset does not hold (each case stores its own)
    };
    const Case cases[] = {
        {"Save", [&] { press(5000); }, 0.66f},
        {"Save As over the preset itself", [&] { choose(bar->getSavePresetMenu(0, 0), 0); }, 0.77f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        go(2, 0, 0);
        facade->setParameter(kParamCutOff, c.cutoff);
        fs::path parameters;
        for (const auto& entry : fs::recursive_directory_iterator(temp.dataFolder() / "save"))
            if (entry.path().filename() == "NomInstrument"
                && std::string(TempDataFolder::readFile(entry.path()).c_str()).rfind("l1", 0) == 0)
                parameters = entry.path().parent_path() / "Parametres";
        ASSERT_FALSE(parameters.empty());
        fs::remove(parameters);
        fs::create_directory(parameters);
        fs::create_directory(parameters / "keep");
        dialogs.shown.clear();
        c.act();
        EXPECT_THAT(dialogs.shown, ElementsAre("warning|Unable to save|The preset could not be stored."));
        idle();
        EXPECT_TRUE(bar->isModified());
        EXPECT_EQ(std::string(textEdit(5003)->getText()), "* l1");
        // Writable again: the next save goes through without a word.
        fs::remove_all(parameters);
        dialogs.shown.clear();
        press(5000);
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_FALSE(bar->isModified());
    }
}

TEST_F(ToolbarTest, ARenameStorageRefusesKeepsTheOldNamesAndSaysSo)
{
    openFour();
    go(2, 0, 0);
    // Storage cannot write the preset's name file: the disk takes no byte more, as a full one.
    // (The library itself is as the tree read it: a name file that is no longer a file would be
    // a change made outside the plug-in, which a write reads again first.)
    {
        kleo::test::FileSizeLimit full(0);
        ASSERT_TRUE(full.set());
        type(5003, "Renamed");
    }
    EXPECT_THAT(dialogs.shown, ElementsAre("warning|Unable to rename|The new name could not be stored."));
    EXPECT_EQ(std::string(textEdit(5003)->getText()), "l1");
    char b[24], sb[24], p[24];
    facade->GetNouveauxNoms(b, sb, p);
    EXPECT_STREQ(p, "l1") << "the refused name is not kept as current";
    idle();
    EXPECT_EQ(titles(bar->getShownPresetMenu())[0], "*l1");
    EXPECT_EQ(onDisk("NomInstrument").count("Renamed"), 0u);
}

// Save where nothing can be stored ("All", where a fresh instance starts, and a factory bank)
// stores nothing and says in one line why and what to do; on a bank of the user's it stores
// without a word.
TEST_F(ToolbarTest, SaveOnAllOrAFactoryBankStoresNothingAndSaysWhatToDo)
{
    openFour();
    const std::string onAll = std::string("warning|Unable to save|") + KleoVarnVBar::kSaveOnAllText;
    const std::string onFactory = std::string("warning|Unable to save|") + KleoVarnVBar::kSaveOnFactoryText;
    const long all = facade->GetNbrFichier() - 1;
    ASSERT_EQ(facade->GetIndiceFichier(), all) << "a fresh instance stands on \"All\"";
    struct Case
    {
        const char* name;
        std::vector<long> where;  // empty: where the instance started
        bool edited;
        std::string alert;        // empty: stored, nothing said
    };
    const Case cases[] = {
        {"a fresh instance, on All", {}, false, onAll},
        {"a sound of All, edited", {all, 0, 2}, true, onAll},
        {"a factory preset", {0, 0, 0}, false, onFactory},
        {"a factory preset, edited", {1, 0, 1}, true, onFactory},
        {"a preset of the user's, edited", {2, 0, 0}, true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!c.where.empty())
            go(c.where[0], c.where[1], c.where[2]);
        if (c.edited)
            facade->setParameter(kParamCutOff, 0.9f);
        idle();
        const auto files = snapshot();
        dialogs.shown.clear();
        press(5000);
        if (c.alert.empty())
        {
            EXPECT_TRUE(dialogs.shown.empty());
            EXPECT_NE(snapshot(), files) << "on a user bank the preset is stored";
            EXPECT_FALSE(bar->isModified());
            continue;
        }
        EXPECT_THAT(dialogs.shown, ElementsAre(c.alert));
        EXPECT_EQ(snapshot(), files) << "nothing is stored";
        EXPECT_EQ(bar->isModified(), c.edited) << "the edits stay marked";
        // One line: no line break in what is said.
        EXPECT_EQ(c.alert.find('\n'), std::string::npos);
    }
}

// ---- import and export ----------------------------------------------------------------------------------------------

TEST_F(ToolbarTest, ExportProposesTheNameAsksBeforeReplacingAndReImportsIdentically)
{
    openFour();
    go(2, 0, 0);
    const juce::File folder(juce::String((temp.root() / "out").string()));
    folder.createDirectory();
    struct Case
    {
        long entry;
        const char* proposed;
    };
    for (const Case& c : {Case{0, "U0.kleobank"}, Case{1, "Leads.kleobank"}, Case{2, "l1.kleobank"}})
    {
        SCOPED_TRACE(c.proposed);
        dialogs.shown.clear();
        dialogs.toSave = folder.getChildFile(c.proposed);
        choose(dynamic_cast<COptionMenu*>(bar->getControl(5014)), c.entry);
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.shown[0], std::string("save|Please select the file you want to export...|") + c.proposed);
        EXPECT_TRUE(dialogs.toSave.existsAsFile());
    }

    // Replacing asks; cancelled, nothing is written.
    const juce::File bankFile = folder.getChildFile("U0.kleobank");
    bankFile.replaceWithText("old");
    dialogs.toSave = bankFile;
    dialogs.answer = false;
    choose(dynamic_cast<COptionMenu*>(bar->getControl(5014)), 0);
    EXPECT_EQ(dialogs.shown.back().rfind("ask|U0.kleobank already exists", 0), 0u) << dialogs.shown.back();
    EXPECT_EQ(bankFile.loadFileAsString(), "old");
    dialogs.answer = true;
    choose(dynamic_cast<COptionMenu*>(bar->getControl(5014)), 0);
    EXPECT_NE(bankFile.loadFileAsString(), "old");

    // Import: a new bank under a name of its own, with the same content; menus at the next idle.
    const long banks = facade->GetNbrFichier();
    dialogs.toOpen = bankFile;
    press(5013);
    EXPECT_EQ(facade->GetNbrFichier(), banks + 1);
    EXPECT_TRUE(bar->isRebuildRequested());
    idle();
    const auto names = titles(bar->getBankMenu());
    EXPECT_EQ(std::count(names.begin(), names.end(), "U0") + std::count(names.begin(), names.end(), "*U0"), 1)
        << "the imported bank gets a unique name";
    EXPECT_EQ(onDisk("NomInstrument").count("l1"), 2u);
    EXPECT_EQ(onDisk("NomInstrument").count("l3"), 2u);
    EXPECT_EQ(onDisk("NomInstrument").count("p1"), 2u);
}

// ---- toolbar state --------------------------------------------------------------------------------------------------

TEST_F(ToolbarTest, TheMidiLampStaysLitWhileInputComesAndDarkensAfterItsHold)
{
    openFour();
    auto* lamp = dynamic_cast<CMovieBitmap*>(bar->getControl(5012));
    ASSERT_NE(lamp, nullptr);
    auto midiIn = [&] { sendMidi(*plugin, 0xB0, 7, 100); };
    midiIn();
    idle();
    EXPECT_TRUE(bar->isMidiLampLit());
    EXPECT_EQ(lamp->getValue(), 1.0f);
    // Input at every idle: stays lit, its deadline does not move.
    for (int i = 0; i < 10; ++i)
    {
        TestClock::advance(100);
        midiIn();
        idle();
        EXPECT_TRUE(bar->isMidiLampLit()) << i;
    }
    // The input stops: dark at the first idle after 500 ms from the lighting.
    idle();
    EXPECT_FALSE(bar->isMidiLampLit());
    EXPECT_EQ(lamp->getValue(), 0.0f);
}

// An idle with nothing new leaves the toolbar with nothing to redraw (it marked itself whole at
// every idle, and the frame redrew and copied its 1016 x 31 pixels each time); what an idle does
// change, the MIDI lamp here, is still drawn.
TEST_F(ToolbarTest, AnIdleWithNothingNewLeavesNothingToRedraw)
{
    openFour();
    for (int i = 0; i < 5; ++i)
        idle();
    ASSERT_FALSE(bar->isDirty());
    bar->idle();
    EXPECT_FALSE(bar->isDirty());
    sendMidi(*plugin, 0xB0, 7, 100);
    bar->idle();
    ASSERT_TRUE(bar->isMidiLampLit());
    EXPECT_TRUE(bar->getControl(5012)->isDirty()) << "the lamp that lit";
    idle();
    EXPECT_FALSE(bar->isDirty()) << "drawn by the editor's idle";
}

TEST_F(ToolbarTest, RecordButtonArmsBlinksAndFollowsTheEngine)
{
    openFour();
    ASSERT_EQ(button(167), 0.0f);
    press(242);
    EXPECT_EQ(bar->getMRState(), KleoVarnVBar::kWaitingLit);
    EXPECT_EQ(button(242), 1.0f);
    EXPECT_EQ(button(167), 1.0f) << "arming switches the motion recorder on";
    EXPECT_GT(plugin->getParameter(kParamOnMotionRecorder), 0.5f);
    EXPECT_FLOAT_EQ(plugin->getParameter(kParamCourbe1Write), 0.75f) << "the first empty recorder is armed";

    // 300 ms lit, 200 ms dark, lit again.
    TestClock::advance(299);
    idle();
    EXPECT_EQ(bar->getMRState(), KleoVarnVBar::kWaitingLit);
    TestClock::advance(1);
    idle();
    EXPECT_EQ(bar->getMRState(), KleoVarnVBar::kWaitingDark);
    EXPECT_EQ(button(242), 0.0f);
    TestClock::advance(200);
    idle();
    EXPECT_EQ(bar->getMRState(), KleoVarnVBar::kWaitingLit);
    EXPECT_EQ(button(242), 1.0f);

    // Pressed while waiting: back to idle.
    press(242);
    EXPECT_EQ(bar->getMRState(), KleoVarnVBar::kIdle);
    EXPECT_EQ(button(242), 0.0f);

    // The engine reports a recording start, then its stop on recorder 3 of the cutoff: one item
    // per idle; the stop writes disarm, read, the engine's stop position and the destination.
    float locators[8] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    plugin->setLocatorHandler(locators);
    RecordingReceptor written;
    for (int id : {233, 232, 226, 224})
        edit()->getGuiFacade()->addParameterListener(id, &written);
    plugin->getEngine().RecordTrigged(3);
    plugin->getEngine().RecordStopped(3, 26, 3, 0.625f);
    idle();
    EXPECT_EQ(bar->getMRState(), KleoVarnVBar::kRecording);
    EXPECT_EQ(button(242), 1.0f);
    EXPECT_TRUE(written.got.empty());
    // Pressed while recording: the lamp goes, nothing is written.
    press(242);
    EXPECT_EQ(bar->getMRState(), KleoVarnVBar::kIdle);
    EXPECT_TRUE(written.got.empty());
    idle();
    EXPECT_THAT(written.got, ElementsAre("233=0.00", "232=1.00", "226=0.62", "224=11.0"));

    // A parameter no recorder drives writes no destination.
    written.got.clear();
    plugin->getEngine().RecordStopped(0, 1, 0, 0.5f);
    idle();
    for (const auto& w : written.got)
        EXPECT_NE(w.rfind("224=", 0), 0u) << w;
    EXPECT_EQ(bar->recordedDestination(1), -1);
    EXPECT_EQ(bar->recordedDestination(35), 25);
    edit()->getGuiFacade()->removeParameterListener(&written);
    plugin->setLocatorHandler(nullptr);
}

TEST_F(ToolbarTest, SectionRequestsSwitchSectionsOnInOrder)
{
    openFour();
    for (int id : {166, 113})
        facade->setParameter(id, 0.0f);
    RecordingReceptor switched;
    for (int id : {166, 167, 119, 113, 115})
        edit()->getGuiFacade()->addParameterListener(id, &switched);
    facade->setParameter(kParamChorusSectionRequest, 1.0f); // chorus
    facade->setParameter(kParamVowelSectionRequest, 1.0f);  // formant filter
    EXPECT_TRUE(switched.got.empty()) << "requests wait for the idle";
    idle();
    EXPECT_THAT(switched.got, ElementsAre("166=1.00", "113=1.00"));
    EXPECT_EQ(button(166), 1.0f);
    EXPECT_EQ(button(113), 1.0f);
    // A section already on is left alone.
    switched.got.clear();
    facade->setParameter(kParamVowelSectionRequest, 1.0f);
    idle();
    EXPECT_TRUE(switched.got.empty());
    edit()->getGuiFacade()->removeParameterListener(&switched);
}

TEST_F(ToolbarTest, ButtonsAndMenusMirrorTheirParameters)
{
    openFour();
    struct Case
    {
        int id;
        float value;
        float shown;
    };
    const Case cases[] = {
        {113, 1.0f, 1.0f}, {113, 0.2f, 0.0f}, {115, 0.7f, 1.0f}, {119, 0.6f, 1.0f}, {166, 0.51f, 1.0f},
        {167, 0.0f, 0.0f}, {148, 20.0f, 16.0f}, {148, -3.0f, 0.0f}, {148, 5.0f, 5.0f}, {147, 9.0f, 9.0f},
        {147, 31.0f, -1.0f}, {143, 2.0f, 2.0f}, {143, -1.0f, -1.0f}, {143, 7.0f, -1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.value));
        bar->setParameter(c.id, c.value);
        EXPECT_EQ(button(c.id), c.shown);
    }
    auto* midi = dynamic_cast<COptionMenu*>(bar->getControl(148));
    bar->setParameter(kParamCanalMidi, 20.0f);
    char text[256];
    midi->getCurrent(text);
    EXPECT_STREQ(text, "16");
    bar->setParameter(kParamCanalMidi, -3.0f);
    midi->getCurrent(text);
    EXPECT_STREQ(text, "All");
}

TEST_F(ToolbarTest, OtherThreadsReachTheToolbarOnlyThroughTheEditorsIdle)
{
    openFour();
    go(2, 0, 0);
    facade->setParameter(kParamOnFormantFilter, 0.0f);
    facade->setParameter(kParamCutOff, 0.4f);
    ASSERT_TRUE(bar->isModified());
    // A MIDI program change loads the next preset on the audio thread, then automation switches
    // the vowel filter on (a switch that does not mark the preset).
    std::thread audio([&] {
        sendMidi(*plugin, 0xC0, 1, 0);
        plugin->setParameter(kParamOnFormantFilter, 1.0f);
    });
    audio.join();
    EXPECT_EQ(button(166), 0.0f);
    EXPECT_TRUE(bar->isModified());
    EXPECT_EQ(std::string(textEdit(5003)->getText()), "* l1");
    idle();
    EXPECT_EQ(button(166), 1.0f);
    EXPECT_FALSE(bar->isModified());
    EXPECT_EQ(std::string(textEdit(5003)->getText()), "l2");
}

TEST_F(ToolbarTest, TheModifiedMarkAndThePageButton)
{
    openFour();
    go(2, 0, 0);
    EXPECT_EQ(std::string(textEdit(5003)->getText()), "l1");
    facade->setParameter(kParamCutOff, 0.77f);
    EXPECT_TRUE(bar->isModified());
    EXPECT_EQ(std::string(textEdit(5003)->getText()), "* l1");
    press(5000);
    EXPECT_FALSE(bar->isModified()) << "a store cleans";
    EXPECT_EQ(std::string(textEdit(5003)->getText()), "l1");
    // The plug-in's report of a preset change takes the instance's mark: it went with a load and
    // stays when nothing was loaded.
    facade->setParameter(kParamCutOff, 0.5f);
    bar->programChanged();
    EXPECT_TRUE(bar->isModified());
    plugin->getPresets()->SetIndicePreset(2, 0, 0);
    bar->programChanged();
    EXPECT_FALSE(bar->isModified());
    idle();
    EXPECT_EQ(std::string(textEdit(5003)->getText()), "l1");

    auto* page = dynamic_cast<CKickButton*>(bar->getControl(5008));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getBackground(), BitmapManager::getBitmap(150));
    press(5008, 0.0f);
    EXPECT_EQ(edit()->getGuiFacade()->getPage(), 0) << "a release does nothing";
    press(5008);
    EXPECT_EQ(edit()->getGuiFacade()->getPage(), 1);
    EXPECT_EQ(page->getBackground(), BitmapManager::getBitmap(151));
    bar->pageChanged(1);
    EXPECT_EQ(page->getBackground(), BitmapManager::getBitmap(151));
    press(5008);
    EXPECT_EQ(edit()->getGuiFacade()->getPage(), 0);
    EXPECT_EQ(page->getBackground(), BitmapManager::getBitmap(150));
}

// ---- other instances and other processes ------------------------------------------------------------------------

// Two instances of one process share the tree: what one instance's toolbar changes, the other's
// menus show after its next idle, and that instance stays on its own preset even when the change
// moves its bank to another place in the list.
TEST_F(ToolbarTest, AnotherInstancesChangeReachesTheMenusAtTheNextIdle)
{
    openFour();
    go(3, 0, 0);  // U1 / Keys / k1
    const std::vector<std::string> before = titles(bar->getBankMenu());
    ASSERT_EQ(before, (std::vector<std::string>{"F0", "F1", "-", "U0", "*U1", "-", "All", "-", "New bank ...", "-",
                                                "Delete bank \"U1\""}));

    std::unique_ptr<KleoVarnV> other(static_cast<KleoVarnV*>(createEffectInstance(FakeVstHost::callback)));
    ASSERT_NE(other, nullptr);
    auto* otherEdit = dynamic_cast<KleoVarnVEdit*>(other->getEditor());
    ASSERT_NE(otherEdit, nullptr);
    ASSERT_TRUE(otherEdit->openOffscreen());
    KleoVarnVBar* otherBar = otherEdit->getToolbar();
    KleoVarnVInterface* otherFacade = otherEdit->getInstrumentFacade();
    otherFacade->SetIndicePreset(2, 0, 0);  // U0 / Leads / l1
    otherBar->buildMenuBanks();
    otherBar->updatePresetDisplay();

    // The other instance renames U0 to a name that sorts after U1, then saves into a new preset.
    auto* bankName = dynamic_cast<CTextEdit*>(otherBar->getControl(5001));
    ASSERT_NE(bankName, nullptr);
    bankName->setText("Zed");
    otherBar->valueChanged(bankName);
    EXPECT_TRUE(bar->isRebuildRequested());
    EXPECT_EQ(titles(bar->getBankMenu()), before) << "nothing rebuilt before the idle";
    idle();
    EXPECT_FALSE(bar->isRebuildRequested());
    EXPECT_EQ(titles(bar->getBankMenu()), (std::vector<std::string>{"F0", "F1", "-", "*U1", "Zed", "-", "All", "-",
                                                                     "New bank ...", "-", "Delete bank \"U1\""}));
    EXPECT_EQ(at(), (std::vector<long>{2, 0, 0})) << "still U1 / Keys / k1";
    EXPECT_EQ(std::string(textEdit(5001)->getText()), "U1");

    const long presetsBefore = facade->GetNbrInstrument(2, 0);
    otherFacade->SetIndicePreset(2, 0, 0);  // U1 / Keys / k1 for the other instance too
    otherBar->buildMenuBanks();
    otherBar->updatePresetDisplay();
    COptionMenu* newPreset = otherBar->getShownPresetMenu();
    ASSERT_NE(newPreset, nullptr);
    long entry = -1;
    for (long i = 0; i < newPreset->getNbEntries(); ++i)
        if (std::string(newPreset->getItem(i)->getTitle()) == "New preset ...")
            entry = i;
    ASSERT_GE(entry, 0);
    newPreset->choose(newPreset, entry);
    ASSERT_EQ(facade->GetNbrInstrument(2, 0), presetsBefore + 1);
    // The new preset takes a name of its own and its place in the sorted list.
    std::string made;
    for (long i = 0; i < facade->GetNbrInstrument(2, 0); ++i)
    {
        char text[32] = {};
        facade->GetNomInstrument(text, i, 2, 0);
        if (std::string(text) != "k1")
            made = text;
    }
    ASSERT_FALSE(made.empty());
    EXPECT_FALSE(holds(bar->getShownPresetMenu(), made));
    idle();
    EXPECT_TRUE(holds(bar->getShownPresetMenu(), made)) << made;
    EXPECT_TRUE(holds(bar->getShownPresetMenu(), "*k1")) << "the check mark stays on its own preset";
    EXPECT_EQ(std::string(textEdit(5003)->getText()), "k1");

    other.reset();
}

// Another instance deletes the preset or the sub-bank this one is on. This instance keeps its
// sound and its names; its indices then name nothing, so its menus check no entry there and offer
// no deletion of it (the entry would read "Delete ... \"Error\"").
TEST_F(ToolbarTest, AnotherInstanceDeletesWhatThisOneIsOn)
{
    struct Case
    {
        const char* name;
        std::vector<long> where;  // U0 has a third sub-bank, Zeta with z1
        const char* deleteEntry;
        bool subBankLevel;
        const char* shownName;
    };
    const Case cases[] = {
        {"the preset", {2, 0, 2}, "Delete preset", false, "l3"},
        {"the sub-bank", {2, 2, 0}, "Delete sub bank", true, "Zeta"},
    };
    auto find = [](const COptionMenu* menu, const std::string& prefix) {
        for (long i = 0; menu != nullptr && i < menu->getNbEntries(); ++i)
            if (std::string(menu->getItem(i)->getTitle()).rfind(prefix, 0) == 0)
                return i;
        return -1L;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(temp.dataFolder() / "save");
        plugin.reset();
        openFour();
        char sub[24] = "Zeta";
        char preset[24] = "z1";
        ASSERT_GE(plugin->GetPresetTree()->CreerRepertoireBanque(sub, preset, 2, sizeof sub), 0);
        go(c.where[0], c.where[1], c.where[2]);

        std::unique_ptr<KleoVarnV> other(static_cast<KleoVarnV*>(createEffectInstance(FakeVstHost::callback)));
        ASSERT_NE(other, nullptr);
        auto* otherEdit = dynamic_cast<KleoVarnVEdit*>(other->getEditor());
        ASSERT_NE(otherEdit, nullptr);
        ASSERT_TRUE(otherEdit->openOffscreen());
        KleoVarnVBar* otherBar = otherEdit->getToolbar();
        otherEdit->getInstrumentFacade()->SetIndicePreset(c.where[0], c.where[1], c.where[2]);
        otherBar->buildMenuBanks();
        COptionMenu* menu = c.subBankLevel ? otherBar->getShownSubBankMenu() : otherBar->getShownPresetMenu();
        const long entry = find(menu, c.deleteEntry);
        ASSERT_GE(entry, 0);
        menu->choose(menu, entry);
        idle();

        EXPECT_EQ(std::string(textEdit(c.subBankLevel ? 5002 : 5003)->getText()), c.shownName);
        for (const COptionMenu* shown : {bar->getShownSubBankMenu(), bar->getShownPresetMenu()})
        {
            for (long i = 0; shown != nullptr && i < shown->getNbEntries(); ++i)
            {
                const std::string title = shown->getItem(i)->getTitle();
                EXPECT_EQ(title.find("Error"), std::string::npos) << title;
                EXPECT_FALSE(shown->isCheckEntry(i) && title.rfind("New ", 0) == 0) << title;
            }
        }
        const COptionMenu* level = c.subBankLevel ? bar->getShownSubBankMenu() : bar->getShownPresetMenu();
        ASSERT_NE(level, nullptr);
        for (long i = 0; i < level->getNbEntries(); ++i)
            EXPECT_FALSE(level->isCheckEntry(i)) << level->getItem(i)->getTitle();
        EXPECT_LT(find(level, c.deleteEntry), 0);
        other.reset();
    }
}

// Another process sharing the library changes it (played here by a second tree on the same
// folders): the host's next call on its main thread reads the library again, so the toolbar shows
// each change at the editor's next idle, whichever idle that is, and stays on its own preset.
TEST_F(ToolbarTest, AnotherProcessChangeIsShownAtTheNextIdle)
{
    openFour();
    go(3, 0, 0);
    PluginSpecific otherProduct = PluginSpecific::makeProductRecord();
    PresetTree otherTree(&otherProduct);

    struct Step
    {
        const char* name;
        std::function<void()> change;
        int idlesBefore;  // idles with nothing new before the change
        std::function<bool()> shown;
    };
    char sub[24] = "Strings";
    char preset[24] = "s1";
    char bank[24] = "Other";
    char added[24] = "k2";
    const Step steps[] = {
        {"a bank renamed", [&] { ASSERT_EQ(otherTree.EcritureNomFichier("Zed", otherTree.SearchBankName("U0")), 0); },
         1, [&] { return holds(bar->getBankMenu(), "Zed") && !holds(bar->getBankMenu(), "U0"); }},
        {"a preset added",
         [&] { ASSERT_EQ(otherTree.CreerRepertoireInstrument(added, otherTree.SearchBankName("U1"), 0, 24), 0); },
         20, [&] { return holds(bar->getShownPresetMenu(), "k2"); }},
        {"a bank added", [&] { ASSERT_EQ(otherTree.CreerRepertoireFichier(bank, sub, preset, 24), 0); }, 3,
         [&] { return holds(bar->getBankMenu(), "Other"); }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        idle(step.idlesBefore);
        step.change();
        EXPECT_FALSE(step.shown()) << "nothing is read before the host's next call";
        idle();
        EXPECT_TRUE(step.shown());
        EXPECT_EQ(std::string(textEdit(5001)->getText()), "U1") << "still on its own preset";
        EXPECT_EQ(std::string(textEdit(5003)->getText()), "k1");
    }
}

TEST_F(ToolbarTest, TheStripDrawnHeadless)
{
    openFour();
    go(2, 0, 1);
    facade->setParameter(kParamCutOff, 0.7f); // the "* " mark
    idle(2);
    const juce::Image image = vstgui_juce::renderFrame(*edit()->getCFrame());
    ASSERT_EQ(image.getWidth(), 1016);
    const fs::path dir = KLEO_PNG_DIR;
    fs::create_directories(dir);
    {
        juce::File file(juce::String((dir / "toolbar.png").string()));
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image.getClippedImage({0, 0, 1016, 31}), out);
    }
    auto compiled = [](int number) {
        const auto* r = kleo::resources::findCompiledBitmap(number);
        return r != nullptr ? juce::ImageFileFormat::loadFrom(r->data, r->size) : juce::Image();
    };
    // The strip's lip under the controls, a button's face and a separator, as the artwork has them.
    const juce::Image strip = compiled(164);
    for (int x : {5, 500, 1010})
        EXPECT_EQ(image.getPixelAt(x, 28), strip.getPixelAt(x, 28)) << x;
    const juce::Image save = compiled(129);
    EXPECT_EQ(image.getPixelAt(1 + 15, 12), save.getPixelAt(15, 12));
    const juce::Image separator = compiled(161);
    EXPECT_EQ(image.getPixelAt(65 + 1, 12), separator.getPixelAt(1, 12));
    // The names are written over their fields in the light text colour.
    auto light = [&](int x0, int x1) {
        int n = 0;
        for (int y = 4; y < 20; ++y)
            for (int x = x0; x < x1; ++x)
                if (image.getPixelAt(x, y).getBrightness() > 0.6f)
                    ++n;
        return n;
    };
    EXPECT_GT(light(81, 163), 10) << "bank name";
    EXPECT_GT(light(179, 261), 10) << "sub-bank name";
    EXPECT_GT(light(277, 359), 10) << "preset name";
}
}  // namespace

