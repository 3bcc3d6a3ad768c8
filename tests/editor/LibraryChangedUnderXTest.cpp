// The toolbar's Save in a real X server, hosted by the editor host tool as a Linux host does, on a
// library that other programs changed: a backup restored behind the open editor (by the shell:
// rm -rf save; tar -x) with one more preset in front, and a preset folder removed by hand before
// the host started. The click stores the sound shown into the preset the toolbar names, and no
// other preset's files change.
//
// Each test runs its own X server (PrivateXServer). The data folder is a temporary one, which the
// host tool inherits through KLEO_HOME.
#if defined(KLEO_INSTRUMENT) && defined(KLEO_VST_EDITOR)

#include "EditorHostProcess.h"
#include "KleoVarnVBarLayout.h"
#include "KleoVarnVTestSupport.h"
#include "LibraryBehind.h"
#include "PrivateXServer.h"
#include "TempDataFolder.h"
#include "VstguiTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace kleo::test;

namespace
{
namespace fs = std::filesystem;
using Presets = std::map<std::string, std::map<std::string, std::string>>;

RecordEdit cutoff(float v)
{
    return [v](ParamProgramme& r) {
        CParamManager m;
        m.initParamDescTable();
        m.setParameter(kParamCutOff, v, &r);
    };
}

// Alpha: Leads {Mine_01 ... Mine_06}, each with a cut-off of its own; with Mine_00 in front when
// asked.
std::vector<PresetSpec> mine(bool withMine00)
{
    std::vector<PresetSpec> presets;
    for (int n = withMine00 ? 0 : 1; n <= 6; ++n)
        presets.push_back({"Mine_0" + std::to_string(n), cutoff(0.1f + 0.05f * static_cast<float>(n))});
    return presets;
}

juce::Point<int> barCentre(long tag)
{
    for (const auto& c : kleo::editor::kBarControls)
        if (c.tag == tag)
            return {(c.left + c.right) / 2, (c.top + c.bottom) / 2};
    return {};
}

class LibraryChangedUnderX : public TempDataFolderTest
{
protected:
    static void xdotool(const std::string& command)
    {
        ASSERT_EQ(std::system(("xdotool " + command + " >/dev/null").c_str()), 0) << command;
    }
    static void click(EditorHost& host, const std::string& window, juce::Point<int> p)
    {
        xdotool("mousemove --window " + window + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
        host.send("idle 4");
        ASSERT_FALSE(host.waitFor("idled").empty());
    }
    // The editor open and idled once, on the first preset of the first bank (chosen with the
    // keys in the toolbar's bank menu: the instance starts on the "All" bank).
    static std::string openOnFirstPreset(EditorHost& host)
    {
        const std::string window = windowId(host.waitFor("window 0 "));
        if (window.empty() || host.waitFor("open 0") != "open 0 1")
            return {};
        host.send("sync");
        if (host.waitFor("synced").empty())
            return {};
        const auto& m = kleo::editor::kBankMenu;
        click(host, window, {(m.left + m.right) / 2, (m.top + m.bottom) / 2});
        xdotool("key Down Right Right Return");
        host.send("idle 4");
        return host.waitFor("idled").empty() ? std::string() : window;
    }
    // The sound shown changed through the host, as automation changes it.
    static void turnCutoff(EditorHost& host, float value)
    {
        host.send("set 0 " + std::to_string(kParamCutOff) + " " + std::to_string(value));
        ASSERT_FALSE(host.waitFor("value 0 " + std::to_string(kParamCutOff) + " ").empty());
    }
    Presets presets() const { return presetsBelow(temp.dataFolder() / "save"); }
};
}  // namespace

// The editor shows Mine_01; a backup restored behind it puts Mine_00 where Mine_01 was. Save,
// clicked: Mine_01 takes the sound shown, Mine_00 and every other preset keep their files, and no
// alert is raised.
TEST_F(LibraryChangedUnderX, SaveAfterABackupIsRestoredStoresThePresetTheToolbarNames)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    const fs::path older = temp.root() / "older";
    writeBank(older, 0, "Alpha", {{"Leads", mine(true)}});
    const fs::path backup = temp.root() / "backup.tar";
    ASSERT_TRUE(archiveLibrary(older, backup));
    writeBank(temp.dataFolder(), 0, "Alpha", {{"Leads", mine(false)}});

    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string window = openOnFirstPreset(host);
    ASSERT_FALSE(window.empty()) << "the editor opened on Alpha/Leads/Mine_01";
    turnCutoff(host, 0.93f);

    ASSERT_TRUE(restoreLibrary(temp.dataFolder(), backup));
    const Presets behind = presets();
    ASSERT_EQ(behind.size(), 7u);
    // Two idles' time, as a user takes before clicking.
    host.send("idle 60");
    ASSERT_FALSE(host.waitFor("idled").empty());
    click(host, window, barCentre(kleo::editor::kTagSave));
    ASSERT_TRUE(idleUntil(host, [&] {
        const Presets now = presets();
        return now.count("Mine_01") == 1 && now.at("Mine_01") != behind.at("Mine_01");
    })) << "the save reaches Mine_01";
    Presets now = presets();
    EXPECT_EQ(now.count("Mine_01#2"), 0u);
    now.erase("Mine_01");
    Presets others = behind;
    others.erase("Mine_01");
    EXPECT_EQ(now, others) << "Mine_00 and the others as the backup left them";
    EXPECT_TRUE(commandOutput("xdotool search --onlyvisible --name '^Unable to save$'").empty());
    EXPECT_EQ(host.finish(), 0);
}

// Mine_03's folder removed by hand before the host starts: the toolbar's next-preset button walks
// past where it was to every preset after it, and Save stores the sound shown into the one it
// names.
TEST_F(LibraryChangedUnderX, APresetAfterAFolderRemovedByHandIsReachedAndSaved)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    writeBank(temp.dataFolder(), 0, "Alpha", {{"Leads", mine(false)}});
    fs::remove_all(temp.dataFolder() / "save/P0/B0/I2");
    const Presets before = presets();

    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string window = openOnFirstPreset(host);
    ASSERT_FALSE(window.empty()) << "the editor opened on Alpha/Leads/Mine_01";
    // Mine_01, Mine_02, then Mine_04, Mine_05 and Mine_06.
    for (int n = 0; n < 4; ++n)
        click(host, window, barCentre(kleo::editor::kTagNext));
    turnCutoff(host, 0.93f);
    click(host, window, barCentre(kleo::editor::kTagSave));
    ASSERT_TRUE(idleUntil(host, [&] { return presets().at("Mine_06") != before.at("Mine_06"); }))
        << "the save reaches Mine_06";
    Presets now = presets();
    now.erase("Mine_06");
    Presets others = before;
    others.erase("Mine_06");
    EXPECT_EQ(now, others);
    EXPECT_FALSE(fs::exists(temp.dataFolder() / "save/P0/B0/I5")) << "the folders numbered without a gap";
    EXPECT_EQ(host.finish(), 0);
}

#endif
