// The sound map's markers stay on their own presets whatever moves the presets to other places in
// the library: a bank renamed so that it sorts elsewhere, a save in a library whose banks were
// stored out of name order (the save sorts them), the same rename made by another process sharing
// the data folder. Each time a click on the preset's row in the map's list (in a real window,
// through its peer) loads that preset, and the map's file on disk names it by its new place. A
// marker whose preset was deleted loads nothing and says so.
#include "CMapLookAndFeel.h"
#include "CPresetBrowser.h"
#include "CPresetCache.h"
#include "CPresetListComponent.h"
#include "CPresetMapComponent.h"
#include "ComponentClick.h"
#include "KleoVarnVTestSupport.h"
#include "LiveInstance.h"
#include "MessageLoop.h"
#include "MapBuildJob.h"
#include "PresetRig.h"
#include "PrivateXServer.h"
#include "SoundMapDialogs.h"
#include "SoundMapTestSupport.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>

extern "C" {
using XErrorHandlerFunction = int (*)(void*, void*);
XErrorHandlerFunction XSetErrorHandler(XErrorHandlerFunction);
}

namespace
{
using namespace kleo::test;

int ignoreXError(void*, void*)
{
    return 0;
}

class Quiet : public MapBuildJob::Progress
{
public:
    bool shouldStop() override { return false; }
    void showStep(double, const std::string&) override {}
};

struct Messages : ISoundMapDialogs
{
    std::vector<std::string> shown;  // "title: text"
    int showMenu(const std::vector<std::pair<int, juce::String>>&) override { return 0; }
    void showMessage(const juce::String& title, const juce::String& message, const juce::String&) override
    {
        shown.push_back((title + ": " + message).toStdString());
    }
    void copyToClipboard(const juce::String&) override {}
    int editWeights(juce::Component*) override { return 0; }
};

RecordEdit cutoff(float value)
{
    return [value](ParamProgramme& r) { r.CUT_OFF = value; };
}

// Runs work in a process of its own on the same data folder (a second host), answering its exit
// status; the child leaves without running any destructor of this process's objects.
int inAnotherProcess(const std::function<int()>& work)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
        _exit(work());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class MapFollowsLibraryTest : public TempDataFolderTest
{
protected:
    MapFollowsLibraryTest() { previous = SoundMapDialogs::set(&messages); }
    ~MapFollowsLibraryTest() override { SoundMapDialogs::set(previous); }

    // Night_Shift: Guitar {Guitar_1, Guitar_2}; Studio: Leads {Leads_1, Leads_2}, Pads {Pads_1};
    // stored in name order, or Studio first.
    void writeLibrary(bool nameOrder)
    {
        const std::vector<SubBankSpec> night = {{"Guitar", {{"Guitar_1", cutoff(0.11f)}, {"Guitar_2", cutoff(0.12f)}}}};
        const std::vector<SubBankSpec> studio = {{"Leads", {{"Leads_1", cutoff(0.31f)}, {"Leads_2", cutoff(0.32f)}}},
                                                 {"Pads", {{"Pads_1", cutoff(0.41f)}}}};
        writeBank(temp.dataFolder(), nameOrder ? 0 : 1, "Night_Shift", night);
        writeBank(temp.dataFolder(), nameOrder ? 1 : 0, "Studio", studio);
    }

    // The middle of a preset's row in the list, in the table's coordinates.
    static juce::Point<int> rowCentre(CPresetBrowser& browser, const char* name)
    {
        auto& list = browser.getPresetList();
        for (int r = 0; r < static_cast<int>(list.getRows().size()); ++r)
            if (std::strcmp(list.getRows()[static_cast<std::size_t>(r)]->name, name) == 0)
                return list.getTable().getRowPosition(r, true).getCentre();
        ADD_FAILURE() << "no row " << name;
        return {-1, -1};
    }
    // The row clicked in the window, through its peer.
    void clickRow(CPresetBrowser& browser, const char* name)
    {
        click(browser.getPresetList().getTable(), rowCentre(browser, name));
    }
    // The row clicked by the X server (xdotool): the pointer moved there, the button pressed and
    // released; answers once the browser took the row's preset.
    void clickRowWithX(CPresetBrowser& browser, const char* name)
    {
        // The window is on the screen and has the keyboard focus, as a host's window has.
        const auto window = std::to_string(static_cast<unsigned long>(
            reinterpret_cast<juce::pointer_sized_uint>(browser.getPeer()->getNativeHandle())));
        ASSERT_TRUE(pumpMessagesUntil([&] {
            return std::system(("xdotool windowfocus " + window + " >/dev/null 2>&1").c_str()) == 0
                   && juce::Process::isForegroundProcess();
        }));
        const auto at = browser.getPresetList().getTable().localPointToGlobal(rowCentre(browser, name));
        const std::string command =
            "xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1 >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_TRUE(pumpMessagesUntil([&] {
            return browser.getCurrentPreset() != nullptr && std::strcmp(browser.getCurrentPreset()->name, name) == 0;
        }));
    }

    // The preset the instance has now, as bank/sub-bank/preset names.
    static std::string loaded(ISoundMapSupport& support) { return support.getCurrentChunk().originPath; }

    // What the map's file names: "name=bank/sub-bank/preset;" per line, by the tree's names at
    // the line's id ("gone" for -1), sorted.
    std::string fileNames(KleoVarnV& plugin)
    {
        std::istringstream lines(readBytes(temp.dataFolder() / "save" / "presetCache.dat"));
        std::string line;
        std::set<std::string> named;
        while (std::getline(lines, line))
        {
            CPresetCacheEntry e;
            if (!CPresetCache::parseLine(line, e))
                continue;
            std::string where = "gone";
            if (e.presetId >= 0)
            {
                int b, s, p;
                SoundMapSupportImpl::decodeID(e.presetId, b, s, p);
                const PresetTree& tree = *plugin.GetPresetTree();
                where = tree.GetBankName(b) + "/" + tree.GetSubBankName(b, s) + "/" + tree.GetPresetName(b, s, p);
            }
            named.insert(std::string(e.name) + "=" + where + ";");
        }
        std::string out;
        for (const auto& n : named)
            out += n;
        return out;
    }

    Messages messages;
    ISoundMapDialogs* previous = nullptr;
    SilentDialogs dialogs;
};
}  // namespace

TEST_F(MapFollowsLibraryTest, AClickInTheListLoadsItsOwnPresetAfterTheLibraryMoved)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    CMapLookAndFeel looks;
    juce::LookAndFeel::setDefaultLookAndFeel(&looks);

    struct Case
    {
        const char* name;
        bool nameOrder;
        // Moves the presets; the instance and its product record are this process's.
        std::function<void(KleoVarnV&, PluginSpecific&)> move;
        const char* bank;  // Studio's name afterwards
    };
    const Case cases[] = {
        {"a rename that sorts the bank first", true,
         [](KleoVarnV& plugin, PluginSpecific&) {
             PresetTree& tree = *plugin.GetPresetTree();
             ASSERT_EQ(tree.EcritureNomFichier("Aaa_Studio", tree.SearchBankName("Studio")), 0);
         },
         "Aaa_Studio"},
        {"a save in a library stored out of name order", false,
         [](KleoVarnV& plugin, PluginSpecific&) {
             plugin.getPresets()->SetIndicePreset(1, 0, 0);  // Night_Shift/Guitar/Guitar_1, as the menus list it
             ASSERT_EQ(plugin.getPresets()->WriteModularParameter(), 0);
             ASSERT_EQ(plugin.GetPresetTree()->GetBankName(0), "Night_Shift") << "the save sorted the banks";
         },
         "Studio"},
        {"an import of a bank that sorts first", true,
         [this](KleoVarnV& plugin, PluginSpecific& product) {
             auto rec = [](const std::string& id, const std::string& data) {
                 return id + std::string{static_cast<char>(data.size() >> 8), static_cast<char>(data.size() & 0xFF)}
                        + data;
             };
             const auto file = temp.root() / "Aaa.kleobank";
             TempDataFolder::writeFile(file, rec("KLEO", "0000") + rec("BANK", "Aaa") + rec("NBSB", "01")
                                                 + rec("SBNK", "Keys") + rec("NBPR", "01") + rec("PRST", "k1")
                                                 + rec("NBPA", "01") + rec("PARA", "VOLUME") + rec("PARV", "0.5"));
             std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product));
             ASSERT_EQ(io->OpenAbsolute(file.c_str(), "rb"), 0);
             ASSERT_EQ(plugin.getPresets()->ImportBank(io.get()), 0);
             ASSERT_EQ(plugin.GetPresetTree()->GetBankName(0), "Aaa");
         },
         "Studio"},
        {"the same rename made by another process", true,
         [](KleoVarnV&, PluginSpecific& product) {
             ASSERT_EQ(inAnotherProcess([&] {
                           PresetRig other(product);
                           return other.tree.EcritureNomFichier("Aaa_Studio", other.tree.SearchBankName("Studio"));
                       }),
                       0);
         },
         "Aaa_Studio"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(temp.dataFolder() / "save");
        writeLibrary(c.nameOrder);
        auto plugin = makeInstance();
        ASSERT_NE(plugin, nullptr);
        ISoundMapSupport& support = *plugin;
        {
            Quiet quiet;
            MapBuildJob job(&support, quiet);
            ASSERT_TRUE(job.run().bothFilesWritten());
        }
        PluginSpecific product = PluginSpecific::makeProductRecord();
        {
            CPresetBrowser browser(&support);
            browser.setTopLeftPosition(40, 40);
            browser.addToDesktop(juce::ComponentPeer::windowIsTemporary);
            browser.setVisible(true);
            browser.setView(CPresetBrowser::kListView);
            ASSERT_NE(browser.getPeer(), nullptr);

            c.move(*plugin, product);
            const std::string studio = c.bank;
            for (const char* name : {"Leads_1", "Guitar_2", "Pads_1"})
            {
                // Once as the user's own click comes, from the X server.
                if (&c == &cases[0] && std::strcmp(name, "Leads_1") == 0)
                    clickRowWithX(browser, name);
                else
                    clickRow(browser, name);
                const std::string where = std::string(name).rfind("Guitar", 0) == 0 ? "Night_Shift/Guitar/"
                                          : std::string(name).rfind("Leads", 0) == 0 ? studio + "/Leads/"
                                                                                     : studio + "/Pads/";
                EXPECT_EQ(loaded(support), where + name);
                ASSERT_NE(browser.getCurrentPreset(), nullptr);
                EXPECT_STREQ(browser.getCurrentPreset()->name, name);
            }
            EXPECT_TRUE(messages.shown.empty());
            // (Read by this instance's tree, which has followed the library by now.)
            EXPECT_EQ(fileNames(*plugin),
                      "Guitar_1=Night_Shift/Guitar/Guitar_1;Guitar_2=Night_Shift/Guitar/Guitar_2;"
                      "Leads_1=" + studio + "/Leads/Leads_1;Leads_2=" + studio + "/Leads/Leads_2;"
                      "Pads_1=" + studio + "/Pads/Pads_1;")
                << "the file names every preset by its place now";
        }
        plugin.reset();
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

TEST_F(MapFollowsLibraryTest, AMarkerWhosePresetWasDeletedLoadsNothingAndSaysSo)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    CMapLookAndFeel looks;
    juce::LookAndFeel::setDefaultLookAndFeel(&looks);
    writeLibrary(true);
    auto plugin = makeInstance();
    ASSERT_NE(plugin, nullptr);
    ISoundMapSupport& support = *plugin;
    {
        Quiet quiet;
        MapBuildJob job(&support, quiet);
        ASSERT_TRUE(job.run().bothFilesWritten());
    }
    {
        CPresetBrowser browser(&support);
        browser.setTopLeftPosition(40, 40);
        browser.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        browser.setVisible(true);
        browser.setView(CPresetBrowser::kListView);
        clickRow(browser, "Leads_2");
        ASSERT_EQ(loaded(support), "Studio/Leads/Leads_2");

        PresetTree& tree = *plugin->GetPresetTree();
        const int studio = tree.SearchBankName("Studio");
        ASSERT_EQ(tree.SuprimeRepertoireInstrument(studio, 0, 0), 0);  // Leads_1
        EXPECT_EQ(fileNames(*plugin),
                  "Guitar_1=Night_Shift/Guitar/Guitar_1;Guitar_2=Night_Shift/Guitar/Guitar_2;Leads_1=gone;"
                  "Leads_2=Studio/Leads/Leads_2;Pads_1=Studio/Pads/Pads_1;");

        // Twice: a refused row can be clicked again, and says so again.
        for (int i = 0; i < 2; ++i)
        {
            clickRow(browser, "Leads_1");
            EXPECT_EQ(loaded(support), "Studio/Leads/Leads_2") << "nothing loaded";
            EXPECT_STREQ(browser.getCurrentPreset()->name, "Leads_2");
            EXPECT_STREQ(browser.getPresetList().getHighlightedPreset()->name, "Leads_2");
            EXPECT_TRUE(browser.getBackHistory().empty());
            ASSERT_EQ(messages.shown.size(), static_cast<std::size_t>(i + 1));
            EXPECT_EQ(messages.shown.back(), "Preset Not Found: This preset is no longer in the library. Rebuild the "
                                             "map to see the library as it is now.");
        }
        // Its neighbour, now at its old place, is still its own.
        clickRow(browser, "Leads_2");
        EXPECT_EQ(loaded(support), "Studio/Leads/Leads_2");
        clickRow(browser, "Pads_1");
        EXPECT_EQ(loaded(support), "Studio/Pads/Pads_1");
    }
    plugin.reset();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

// On a full disk the map's file cannot be given the new places: it goes rather than send its
// markers to the presets now at their old places, and the open map checks each marker by its
// preset's name before it loads: a marker whose place now holds another preset loads nothing.
TEST_F(MapFollowsLibraryTest, AFileThatCannotFollowGoesAndNoMarkerLoadsAnotherPreset)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    CMapLookAndFeel looks;
    juce::LookAndFeel::setDefaultLookAndFeel(&looks);
    writeLibrary(true);
    auto plugin = makeInstance();
    ASSERT_NE(plugin, nullptr);
    ISoundMapSupport& support = *plugin;
    {
        Quiet quiet;
        MapBuildJob job(&support, quiet);
        ASSERT_TRUE(job.run().bothFilesWritten());
    }
    {
        CPresetBrowser browser(&support);
        browser.setTopLeftPosition(40, 40);
        browser.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        browser.setVisible(true);
        browser.setView(CPresetBrowser::kListView);
        clickRow(browser, "Guitar_2");
        ASSERT_EQ(loaded(support), "Night_Shift/Guitar/Guitar_2");
        {
            // Room for the name files and the library's stamp, not for the map's file.
            FileSizeLimit full(100);
            PresetTree& tree = *plugin->GetPresetTree();
            ASSERT_EQ(tree.EcritureNomFichier("Aaa_Studio", tree.SearchBankName("Studio")), 0);
        }
        EXPECT_FALSE(std::filesystem::exists(temp.dataFolder() / "save" / "presetCache.dat"));
        for (const char* name : {"Leads_1", "Guitar_1"})
        {
            SCOPED_TRACE(name);
            messages.shown.clear();
            clickRow(browser, name);
            EXPECT_EQ(loaded(support), "Night_Shift/Guitar/Guitar_2") << "nothing loaded";
            EXPECT_EQ(messages.shown.size(), 1u);
        }
    }
    plugin.reset();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
