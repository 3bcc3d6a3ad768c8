// A data folder that cannot be written (a read-only medium, no write permission): what the user
// asks the toolbar to store is refused by the disk, and the toolbar says so, as a failed save
// does, instead of going on as if nothing had been asked. Nothing on disk changes.

#include "COptionMenu.h"
#include "EditorTestSupport.h"
#include "KleoVarnVBar.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVTestSupport.h"
#include "ReadOnlyFolder.h"
#include "ToolbarDialogs.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <string>
#include <map>
#include <optional>

using namespace kleo::test;
using ::testing::ElementsAre;

namespace
{
namespace fs = std::filesystem;

// The value is captured by copy, so the returned edit stays usable after this call ends.
RecordEdit cutoff(float v)
{
    return [v](ParamProgramme& r) { r.CUT_OFF = v; };
}

class ReadOnlyLibraryTest : public EditorTest
{
protected:
    // Each preset gets its own cutoff, and U0/Leads holds two presets so that open() can select
    // one that is not the first.
    void writeLibrary()
    {
        writeBank(temp.dataFolder(), 0, "F0 FACTORY", {{"Bass", {{"f1", cutoff(0.1f)}}}});
        writeBank(temp.dataFolder(), 1, "U0", {{"Leads", {{"l1", cutoff(0.31f)}, {"l2", cutoff(0.32f)}}}});
    }
    // Also used to start over after plugin.reset(): it fetches bar and facade again, since the old
    // pointers belonged to the previous instance. The toolbar is asked for only once the editor is
    // open.
    void open()
    {
        makePlugin();
        ASSERT_TRUE(edit()->openOffscreen());
        bar = edit()->getToolbar();
        ASSERT_NE(bar, nullptr);
        facade = edit()->getInstrumentFacade();
        facade->SetIndicePreset(1, 0, 1);  // U0/Leads/l2
        bar->buildMenuBanks();
        bar->updatePresetDisplay();
    }
    // Drives the toolbar's valueChanged directly, without a mouse event; a tag with no control, or
    // one that is not a CControl, fails the assertion.
    void press(long tag)
    {
        auto* control = dynamic_cast<CControl*>(bar->getControl(tag));
        ASSERT_NE(control, nullptr) << tag;
        control->setValue(1.0f);
        bar->valueChanged(control);
    }
    // The position of a menu's entry by its text, or -1.
    static long entry(COptionMenu* menu, const char* text)
    {
        char shown[256];
        for (long i = 0; menu != nullptr && i < menu->getNbEntries(); ++i)
            if (menu->getEntry(i, shown) && std::string(shown) == text)
                return i;
        // A missing text or a null menu ends here, and choose() then fails on the -1 instead of
        // picking some other entry.
        return -1;
    }
    void choose(COptionMenu* menu, long index)
    {
        ASSERT_NE(menu, nullptr);
        ASSERT_GE(index, 0);
        menu->choose(menu, index);
    }
    // Maps each relative path to its contents. Folders are listed too, so a new empty folder also
    // counts as a change.
    std::map<std::string, std::string> disk()
    {
        std::map<std::string, std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(temp.dataFolder()))
            out[entry.path().lexically_relative(temp.dataFolder()).string()] =
                entry.is_regular_file() ? TempDataFolder::readFile(entry.path()) : std::string("<folder>");
        return out;
    }

    ToolbarDialogs dialogs;
    KleoVarnVBar* bar = nullptr;
    KleoVarnVInterface* facade = nullptr;
};
}  // namespace

TEST_F(ReadOnlyLibraryTest, StoringIntoIsRefusedAloud)
{
    struct Case
    {
        const char* name;
        std::function<void()> act;
        const char* said;
    };
    // The lambdas look up bar and its menus when they run, not when this table is built: bar is
    // still null here, and open() replaces it in each round.
    const Case cases[] = {
        {"Save", [&] { press(5000); }, "warning|Unable to save|The preset could not be stored."},
        {"New bank", [&] { choose(bar->getBankMenu(), bar->getNewBankPosition()); },
         "warning|Unable to save|The new bank could not be stored."},
        {"New subbank", [&] { choose(bar->getSubBankMenu(1), entry(bar->getSubBankMenu(1), "New subbank ...")); },
         "warning|Unable to save|The new subbank could not be stored."},
        {"New preset", [&] { choose(bar->getPresetMenu(1, 0), entry(bar->getPresetMenu(1, 0), "New preset ...")); },
         "warning|Unable to save|The new preset could not be stored."},
    };
    // 0 locks the folder after opening, 1 opens and closes once before locking, 2 locks before the
    // first opening; with four actions that makes twelve rounds.
    for (const int startedReadOnly : {0, 1, 2})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(startedReadOnly == 1 ? "an instance started on the read-only folder"
                         : startedReadOnly == 2 ? "the first instance ever, on the read-only folder"
                                                : "an instance started before the folder became read-only");
            // The previous round's instance goes before its folder is deleted and rebuilt.
            plugin.reset();
            fs::remove_all(temp.dataFolder());
            fs::create_directories(temp.dataFolder());
            writeLibrary();
            std::optional<ReadOnlyFolder> readOnly;
            if (startedReadOnly)
            {
                // Started once before, as the folder's files show.
                if (startedReadOnly == 1)
                {
                    open();
                    plugin.reset();
                }
                readOnly.emplace(temp.dataFolder());
            }
            open();
            EXPECT_EQ(facade->GetNbrFichier(), 3) << "F0, U0 and All: the library is listed whole";
            // Differs from the 0.32 stored in l2, so the preset has an unsaved change.
            facade->setParameter(kParamCutOff, 0.66f);
            // Taken after opening, so files written at start-up do not count as changes.
            const auto before = disk();
            if (!startedReadOnly)
                readOnly.emplace(temp.dataFolder());
            // If writing still worked, the refusals expected below would prove nothing.
            ASSERT_FALSE(ReadOnlyFolder::writable(temp.dataFolder() / "save"));
            // Drops anything shown while opening, so that exactly one message must come from the
            // action.
            dialogs.shown.clear();
            c.act();
            EXPECT_THAT(dialogs.shown, ElementsAre(c.said));
            idle();
            EXPECT_TRUE(bar->isModified()) << "the sound on disk is not the one shown";
            // Ends the read-only state before the comparison, and before the next round has to
            // delete the folder.
            readOnly.reset();
            EXPECT_EQ(disk(), before);
        }
}
