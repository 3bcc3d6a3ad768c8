// The toolbar's name fields in a real X server with no window manager, hosted by the editor host
// tool as a Linux host does: a click with xdotool opens the field for typing and keeps the
// keyboard there across the host's idles, keys typed by xdotool (which go wherever the server's
// input focus is) edit it, and Return renames the bank, the sub-bank or the preset on disk and in
// the toolbar's menus; Escape, a click elsewhere and a name left as it was (the preset's modified
// mark included) change nothing and raise no alert.
//
// Each test runs its own X server (PrivateXServer). The data folder is a temporary one, which the
// host tool inherits through KLEO_HOME.
#if defined(KLEO_INSTRUMENT) && defined(KLEO_VST_EDITOR)

#include "EditorHostProcess.h"
#include "KleoVarnVBarLayout.h"
#include "KleoVarnVFrontLayout.h"
#include "KleoVarnVTestSupport.h"
#include "PrivateXServer.h"
#include "TempDataFolder.h"
#include "VstguiTestSupport.h"
#include "XClipboard.h"
#include "XWindowManager.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

using namespace kleo::test;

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

juce::Rectangle<int> barRect(long tag)
{
    for (const auto& c : kleo::editor::kBarControls)
        if (c.tag == tag)
            return {c.left, c.top, c.right - c.left, c.bottom - c.top};
    return {};
}

// A window of the host process showing an alert of this title, or empty.
std::string alertWindow(const std::string& title)
{
    const std::string ids = commandOutput("xdotool search --onlyvisible --name '^" + title + "$'");
    const auto end = ids.find_first_of("\r\n");
    return end == std::string::npos ? ids : ids.substr(0, end);
}

class ToolbarUnderX : public TempDataFolderTest
{
protected:
    void SetUp() override
    {
        writeBank(temp.dataFolder(), 0, "Alpha",
                  {{"Leads", {{"One", cutoff(0.3f)}, {"Two", cutoff(0.4f)}}}, {"Pads", {{"Soft", cutoff(0.5f)}}}});
    }

    // Every name the library holds on disk in files of this name.
    // The host renames folders while this looks: a walk that meets a folder renamed under it is
    // made again.
    std::multiset<std::string> onDisk(const std::string& file)
    {
        for (;;)
        {
            std::multiset<std::string> out;
            std::error_code error;
            fs::recursive_directory_iterator entry(temp.dataFolder() / "save", error), end;
            for (; !error && entry != end; entry.increment(error))
                if (entry->path().filename() == file && entry->is_regular_file(error))
                {
                    // Names are stored in fixed fields, padded with zeros.
                    std::string text = TempDataFolder::readFile(entry->path()).c_str();
                    const auto space = text.find_first_of(" \r\n");
                    out.insert(space == std::string::npos ? text : text.substr(0, space));
                }
            if (!error)
                return out;
        }
    }

    // The editor host's window once the instrument's editor has opened in it and idled once;
    // empty when it did not.
    static std::string openedEditor(EditorHost& host)
    {
        const std::string window = windowId(host.waitFor("window 0 "));
        if (window.empty() || host.waitFor("open 0") != "open 0 1")
            return {};
        host.send("sync");
        return host.waitFor("synced").empty() ? std::string() : window;
    }

    // A command of xdotool's. xdotool ends with a round trip to the server (closing its
    // connection waits for every request), so the server has queued every event it made for the
    // editor when the command returns.
    static void xdotool(const std::string& command)
    {
        ASSERT_EQ(std::system(("xdotool " + command + " >/dev/null").c_str()), 0) << command;
    }

    // The first preset of the bank "Alpha" becomes current through the toolbar's bank menu, with
    // the keyboard in the menu's list: the instance starts on the "All" bank, which is not ours
    // to rename.
    void chooseFirstPreset(EditorHost& host, const std::string& window)
    {
        const auto& m = kleo::editor::kBankMenu;
        const juce::Point<int> menu{(m.left + m.right) / 2, (m.top + m.bottom) / 2};
        xdotool("mousemove --window " + window + " " + std::to_string(menu.x) + " " + std::to_string(menu.y)
                + " click 1");
        host.send("idle 4");
        ASSERT_FALSE(host.waitFor("idled").empty());
        xdotool("key Down Right Right Return");
        host.send("idle 4");
        ASSERT_FALSE(host.waitFor("idled").empty());
    }

    // The bank menu opened down to the first bank's first sub-bank's presets, as the screen shows
    // it: the bank, sub-bank and preset names side by side in three lists. Closed again after.
    juce::Image openedMenus(EditorHost& host, const std::string& window, const std::string& name)
    {
        const auto& m = kleo::editor::kBankMenu;
        xdotool("mousemove --window " + window + " " + std::to_string((m.left + m.right) / 2) + " "
                + std::to_string((m.top + m.bottom) / 2) + " click 1");
        host.send("idle 4");
        host.waitFor("idled");
        xdotool("key Down Right Right");
        host.send("idle 4");
        host.waitFor("idled");
        const juce::Image shown = screenshot("root", name);
        xdotool("key Escape Escape Escape");
        host.send("idle 4");
        host.waitFor("idled");
        // The lists open below the menu button and run to the right.
        const std::string where = commandOutput("xdotool getwindowgeometry " + window);
        const auto at = where.find("Position: ");
        if (!shown.isValid() || at == std::string::npos)
            return {};
        const int wx = std::stoi(where.substr(at + 10));
        const int wy = std::stoi(where.substr(where.find(',', at) + 1));
        return shown.getClippedImage({wx + m.left, wy + m.bottom, 600, 120}).createCopy();
    }

    // The editor's window once it opened and its first preset, "One", is current; empty when not.
    std::string editorOnFirstPreset(EditorHost& host)
    {
        const std::string window = openedEditor(host);
        if (window.empty())
            return {};
        chooseFirstPreset(host, window);
        return HasFatalFailure() || onDisk("NomInstrument").count("One") != 1 ? std::string() : window;
    }

    void clickField(EditorHost& host, const std::string& window, long tag)
    {
        const auto middle = barRect(tag).getCentre();
        xdotool("mousemove --window " + window + " " + std::to_string(middle.x) + " " + std::to_string(middle.y)
                + " click 1");
        // The press, then what the field's opening caused (the server's focus change) and what
        // that caused in turn, each handled at one of the host's idles.
        host.send("idle 4");
        ASSERT_FALSE(host.waitFor("idled").empty());
    }

    // Idles enough for keys already queued to be handled: for the cases where nothing may happen.
    static void settle(EditorHost& host)
    {
        host.send("idle 6");
        ASSERT_FALSE(host.waitFor("idled").empty());
    }
};
}  // namespace

// The three fields renamed through clicks and keys, on a bare server or under a window manager
// (which moves the server's input focus to the top-level window it frames at each click).
class ToolbarRenameUnderX : public ToolbarUnderX, public ::testing::WithParamInterface<bool>
{
};

INSTANTIATE_TEST_SUITE_P(Desktop, ToolbarRenameUnderX, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "UnderAWindowManager" : "OnABareServer"; });

TEST_P(ToolbarRenameUnderX, AClickOpensTheNameFieldsTypingAndReturnRenameOnDisk)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    std::unique_ptr<XWindowManager> manager;
    if (GetParam())
    {
        if (!XWindowManager::installed() && !PrivateXServer::required())
            GTEST_SKIP() << "no openbox";
        manager = std::make_unique<XWindowManager>(xserver.name());
        ASSERT_TRUE(manager->running()) << "openbox manages the screen";
    }
    EditorHost host({KLEO_INSTRUMENT});
    const std::string shot = GetParam() ? "wm-" : "";
    ASSERT_TRUE(host.running());
    const std::string window = openedEditor(host);
    ASSERT_FALSE(window.empty()) << "the editor opened and idled once";
    chooseFirstPreset(host, window);
    const juce::Image menusBefore = openedMenus(host, window, shot + "rename-menus-before");
    ASSERT_TRUE(menusBefore.isValid());

    struct Case
    {
        long tag;
        const char* file;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {kleo::editor::kTagPresetName, "NomInstrument", "One", "Lead_1"},
        {kleo::editor::kTagSubBankName, "NomBanque", "Leads", "Solos"},
        {kleo::editor::kTagBankName, "NomPreset", "Alpha", "Mine"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(onDisk(c.file).count(c.before), 1u);
        const juce::Image shownBefore = screenshot(window, shot + "rename-before-" + c.after);
        clickField(host, window, c.tag);
        EXPECT_TRUE(alertWindow("Unable to rename").empty()) << "no alert while the field opens";
        // The field's whole text is selected: what is typed replaces it.
        xdotool("type --delay 20 " + std::string(c.after));
        xdotool("key Return");
        ASSERT_TRUE(idleUntil(host, [&] { return onDisk(c.file).count(c.after) == 1; }))
            << "the typed name reaches the disk";
        EXPECT_EQ(onDisk(c.file).count(c.before), 0u);
        EXPECT_TRUE(alertWindow("Unable to rename").empty());
        settle(host);
        const juce::Image shownAfter = screenshot(window, shot + "rename-after-" + c.after);
        const juce::Rectangle<int> field = barRect(c.tag);
        int changed = 0;
        for (int y = field.getY(); y < field.getBottom(); ++y)
            for (int x = field.getX(); x < field.getRight(); ++x)
                changed += !sameRGB(shownBefore.getPixelAt(x, y), shownAfter.getPixelAt(x, y), 8);
        EXPECT_GT(changed, 20) << "the field shows the new name";
    }

    // The three lists, row by row, show other names now: one row of each list changed.
    const juce::Image menusAfter = openedMenus(host, window, shot + "rename-menus-after");
    ASSERT_TRUE(menusAfter.isValid());
    std::vector<int> changedColumns;
    for (int x = 0; x < menusBefore.getWidth(); ++x)
        for (int y = 0; y < menusBefore.getHeight(); ++y)
            if (!sameRGB(menusBefore.getPixelAt(x, y), menusAfter.getPixelAt(x, y), 8))
            {
                changedColumns.push_back(x);
                break;
            }
    EXPECT_GT(changedColumns.size(), 60u) << "the menus show the new names";
    EXPECT_EQ(host.finish(), 0);
}

// The keys are the editor's only while they have something to do there: in a list of the toolbar
// while it is up, in a name field while it edits. After the edit (and after the list) the
// server's focus is back with the host's window and Space reaches it; the host's own key calls are
// the field's while it edits and the host's after. Before, the editor's window kept the focus
// once the name was typed, and the host never saw Space again.
TEST_P(ToolbarRenameUnderX, AfterANameIsTypedTheKeysAreTheHostsAgain)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    std::unique_ptr<XWindowManager> manager;
    if (GetParam())
    {
        if (!XWindowManager::installed() && !PrivateXServer::required())
            GTEST_SKIP() << "no openbox";
        manager = std::make_unique<XWindowManager>(xserver.name());
        ASSERT_TRUE(manager->running()) << "openbox manages the screen";
    }
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string window = windowId(host.waitFor("window 0 "));
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    const std::string childLine = host.waitFor("child 0 ");
    ASSERT_GT(childLine.size(), 8u);
    const std::string child = childLine.substr(8);
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    auto focus = [] {
        std::string id = commandOutput("xdotool getwindowfocus -f");
        return id.substr(0, id.find_first_of("\r\n"));
    };
    auto answer = [&](const std::string& call) {
        host.send(call);
        const std::string line = host.waitFor("keyanswer 0 ");
        return line.empty() ? -1 : std::stoi(line.substr(line.rfind(' ') + 1));
    };

    // A list driven by its keys.
    chooseFirstPreset(host, window);
    ASSERT_EQ(onDisk("NomInstrument").count("One"), 1u);
    EXPECT_NE(focus(), child) << "the list is gone, and the focus with it";

    clickField(host, window, kleo::editor::kTagPresetName);
    EXPECT_EQ(focus(), child) << "the field edits";
    // The host's Backspace clears the selected name, then the server's keys type the new one.
    EXPECT_EQ(answer("keydown 0 1 0"), 1);
    EXPECT_EQ(answer("keyup 0 1 0"), 1);
    xdotool("type --delay 20 Lead_9");
    xdotool("key Return");
    ASSERT_TRUE(idleUntil(host, [&] { return onDisk("NomInstrument").count("Lead_9") == 1; }))
        << "the typed name reaches the disk";
    settle(host);
    EXPECT_TRUE(host.linesStarting("key 0 down ").empty()) << "no key of the list's or the field's reached the host";

    EXPECT_NE(focus(), child) << "the edit is over";
    xdotool("key space");
    EXPECT_TRUE(idleUntil(host, [&] { return !host.linesStarting("key 0 down space").empty(); })) << "the host got Space";
    EXPECT_EQ(answer("keydown 32 7 0"), 0);
    EXPECT_EQ(answer("keydown 97 0 0"), 0);
    EXPECT_EQ(host.finish(), 0);
}

// A refused name raises its alert without holding the host: the host's idles go on while the box
// is up, and its button closes it.
TEST_F(ToolbarUnderX, ARefusedNameAlertsWithoutHoldingTheHost)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string window = openedEditor(host);
    ASSERT_FALSE(window.empty()) << "the editor opened and idled once";
    chooseFirstPreset(host, window);
    const auto before = onDisk("NomInstrument");

    clickField(host, window, kleo::editor::kTagPresetName);
    xdotool("type --delay 20 'a b'");
    xdotool("key Return");
    std::string alert;
    ASSERT_TRUE(idleUntil(host, [&] { return !(alert = alertWindow("Unable to rename")).empty(); }))
        << "the alert shows";
    // Each idle answers while the box is up: the host's thread is not held in a loop of the box's.
    host.send("idle 10");
    ASSERT_FALSE(host.waitFor("idled").empty());
    EXPECT_EQ(alertWindow("Unable to rename"), alert);
    screenshot("root", "rename-refused-alert");
    EXPECT_EQ(onDisk("NomInstrument"), before);

    // Its one button, from the keyboard.
    xdotool("windowfocus --sync " + alert + " key Return");
    EXPECT_TRUE(idleUntil(host, [&] { return alertWindow("Unable to rename").empty(); })) << "the box closes";
    EXPECT_EQ(host.finish(), 0);
}

// A fresh instance stands on "All": the toolbar's Save, clicked, stores nothing and says in a box
// why and what to do; the box's button closes it, the host's idles going on meanwhile.
TEST_F(ToolbarUnderX, SaveOnAllSaysWhyItStoresNothing)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string window = openedEditor(host);
    ASSERT_FALSE(window.empty()) << "the editor opened and idled once";
    const auto names = [&] { return std::make_tuple(onDisk("NomPreset"), onDisk("NomBanque"), onDisk("NomInstrument")); };
    const auto before = names();

    const auto save = barRect(kleo::editor::kTagSave).getCentre();
    xdotool("mousemove --window " + window + " " + std::to_string(save.x) + " " + std::to_string(save.y) + " click 1");
    std::string alert;
    ASSERT_TRUE(idleUntil(host, [&] { return !(alert = alertWindow("Unable to save")).empty(); })) << "the box shows";
    host.send("idle 10");
    ASSERT_FALSE(host.waitFor("idled").empty());
    EXPECT_EQ(alertWindow("Unable to save"), alert);
    screenshot("root", "save-on-all-alert");
    EXPECT_EQ(names(), before);

    xdotool("windowfocus --sync " + alert + " key Return");
    EXPECT_TRUE(idleUntil(host, [&] { return alertWindow("Unable to save").empty(); })) << "the box closes";
    EXPECT_EQ(names(), before) << "nothing stored";
    EXPECT_EQ(host.finish(), 0);
}

// The preset's name field takes 23 characters, as many as a stored name holds: of 25 typed keys
// the last two go nowhere, so a Backspace then takes off the 23rd, and what the field shows when
// Return is pressed is the name stored (before, the field took all 25, and the store cut them to
// 23 without a word: the Backspace and the key after it were lost).
TEST_F(ToolbarUnderX, TheNameFieldTakesNoMoreThanAStoredNameHolds)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string window = editorOnFirstPreset(host);
    ASSERT_FALSE(window.empty()) << "the editor opened on \"One\"";

    clickField(host, window, kleo::editor::kTagPresetName);
    xdotool("type --delay 20 ABCDEFGHIJKLMNOPQRSTUVWXY");
    settle(host);
    screenshot(window, "name-field-full");
    xdotool("key BackSpace");
    xdotool("type --delay 20 Z");
    xdotool("key Return");
    ASSERT_TRUE(idleUntil(host, [&] { return onDisk("NomInstrument").count("One") == 0; })) << "the name is stored";
    EXPECT_EQ(onDisk("NomInstrument").count("ABCDEFGHIJKLMNOPQRSTUVZ"), 1u);
    EXPECT_TRUE(alertWindow("Unable to rename").empty());
    settle(host);
    screenshot(window, "name-field-stored");
    EXPECT_EQ(host.finish(), 0);
}

// The clipboard keys in the three name fields, with real keys and the X clipboard held by another
// program (or by the editor itself after its Ctrl+C): Ctrl+V pastes over the selected name, a
// paste longer than a stored name stops at 23 characters, a pasted text keeps its first line,
// Ctrl+A selects all again, Ctrl+C and Ctrl+X put the field's text on the clipboard.
TEST_F(ToolbarUnderX, TheNameFieldsTakeCtrlCXVAWithTheXClipboard)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    XClipboard clipboard;
    ASSERT_TRUE(clipboard.open());
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string window = editorOnFirstPreset(host);
    ASSERT_FALSE(window.empty()) << "the editor opened on \"One\"";

    struct Case
    {
        const char* name;
        long tag;
        const char* file;
        const char* offered;  // on the clipboard before the keys; null: left as it is
        const char* keys;     // xdotool's key names, ending the edit
        const char* stored;   // the name on disk after
        const char* copied;   // the clipboard's text after; null: not looked at
    };
    const Case cases[] = {
        {"Ctrl+V over the selected name", kleo::editor::kTagPresetName, "NomInstrument", "Lead_9", "ctrl+v Return",
         "Lead_9", nullptr},
        {"a paste longer than a name", kleo::editor::kTagPresetName, "NomInstrument", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
         "ctrl+v Return", "ABCDEFGHIJKLMNOPQRSTUVW", nullptr},
        {"a pasted line and the lines after it", kleo::editor::kTagPresetName, "NomInstrument",
         "\nPad_7\nsecond line\n", "ctrl+v Return", "Pad_7", nullptr},
        {"typed, Ctrl+A, Ctrl+V", kleo::editor::kTagPresetName, "NomInstrument", "Bass_2",
         "End x y z ctrl+a ctrl+v Return", "Bass_2", nullptr},
        {"Ctrl+C copies the selected name", kleo::editor::kTagPresetName, "NomInstrument", "other", "ctrl+c Escape",
         "Bass_2", "Bass_2"},
        {"Ctrl+X cuts, Ctrl+V puts it back and more", kleo::editor::kTagPresetName, "NomInstrument", "other",
         "ctrl+x ctrl+v ctrl+v Return", "Bass_2Bass_2", "Bass_2"},
        {"the sub-bank's field", kleo::editor::kTagSubBankName, "NomBanque", "Keys_2", "ctrl+v Return", "Keys_2",
         nullptr},
        {"the bank's field", kleo::editor::kTagBankName, "NomPreset", "Studio_B\n", "ctrl+v Return", "Studio_B",
         nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clipboard.offer(c.offered));
        clickField(host, window, c.tag);
        xdotool("key --delay 30 " + std::string(c.keys));
        EXPECT_TRUE(idleUntil(host, [&] { return onDisk(c.file).count(c.stored) == 1; }))
            << "stored: " << c.stored;
        if (c.copied != nullptr)
        {
            EXPECT_TRUE(clipboard.ownedElsewhere()) << "the editor holds the clipboard";
            EXPECT_EQ(clipboard.read().value_or("(none)"), c.copied);
        }
        EXPECT_TRUE(alertWindow("Unable to rename").empty());
        settle(host);
    }
    screenshot(window, "name-fields-after-pastes");
    EXPECT_EQ(host.finish(), 0);
}

// A host that hands its keys to the editor one by one (Ardour does while its plug-in window holds
// the keyboard) sends Ctrl as a key of its own and the V after it without modifier bits; another
// passes Ctrl+V as its control code. Both paste in the name field that edits (before, the first
// typed a "v", the second nothing), and Shift+Insert still does.
TEST_F(ToolbarUnderX, CtrlVFromAHostsKeyCallsPastes)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    XClipboard clipboard;
    ASSERT_TRUE(clipboard.open());
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string window = editorOnFirstPreset(host);
    ASSERT_FALSE(window.empty()) << "the editor opened on \"One\"";

    // The host's key calls: "keydown CHARACTER VIRTUAL MODIFIERS" (VKEY_CONTROL 55, VKEY_SHIFT 54,
    // VKEY_INSERT 21, VKEY_RETURN 4).
    struct Case
    {
        const char* name;
        std::vector<std::string> calls;
        const char* pasted;
    };
    const Case cases[] = {
        {"Ctrl, then V with no modifier bits",
         {"keydown 0 55 0", "keydown 118 0 0", "keyup 118 0 0", "keyup 0 55 0"}, "Ctrl_Key_1"},
        {"Ctrl+V as its control code", {"keydown 22 0 0", "keyup 22 0 0"}, "Code_Key_2"},
        {"Shift+Insert with the modifier bit", {"keydown 0 21 1", "keyup 0 21 1"}, "Insert_Key_3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clipboard.offer(c.pasted));
        clickField(host, window, kleo::editor::kTagPresetName);
        for (const auto& call : c.calls)
        {
            host.send(call);
            ASSERT_FALSE(host.waitFor("keyanswer 0 ").empty());
        }
        host.send("keydown 0 4 0");
        ASSERT_FALSE(host.waitFor("keyanswer 0 ").empty());
        EXPECT_TRUE(idleUntil(host, [&] { return onDisk("NomInstrument").count(c.pasted) == 1; }))
            << "stored: " << c.pasted;
        settle(host);
    }
    // Typing goes on as before once Ctrl is up: letters are letters.
    clickField(host, window, kleo::editor::kTagPresetName);
    for (const char* call : {"keydown 0 55 0", "keyup 0 55 0", "keydown 76 0 0", "keydown 0 4 0"})
    {
        host.send(call);
        ASSERT_FALSE(host.waitFor("keyanswer 0 ").empty());
    }
    EXPECT_TRUE(idleUntil(host, [&] { return onDisk("NomInstrument").count("L") == 1; }));
    EXPECT_EQ(host.finish(), 0);
}

// A data folder without MIDI configurations (nothing installed one): the learn button, clicked,
// says in a box how to make one, and the box's button closes it.
TEST_F(ToolbarUnderX, LearnWithoutAConfigurationSaysHowToMakeOne)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    ASSERT_FALSE(fs::exists(temp.dataFolder() / "control"));
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string window = openedEditor(host);
    ASSERT_FALSE(window.empty()) << "the editor opened and idled once";

    const auto& b = kleo::editor::kLearnButtonRect;
    xdotool("mousemove --window " + window + " " + std::to_string((b[0] + b[2]) / 2) + " "
            + std::to_string((b[1] + b[3]) / 2) + " click 1");
    std::string alert;
    ASSERT_TRUE(idleUntil(host, [&] { return !(alert = alertWindow("No MIDI configuration")).empty(); }))
        << "the box shows";
    screenshot("root", "learn-without-configuration");
    xdotool("windowfocus --sync " + alert + " key Return");
    EXPECT_TRUE(idleUntil(host, [&] { return alertWindow("No MIDI configuration").empty(); })) << "the box closes";
    EXPECT_EQ(host.finish(), 0);
}

TEST_F(ToolbarUnderX, EscapeAndAnUnchangedNameChangeNothingAndRaiseNoAlert)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string window = openedEditor(host);
    ASSERT_FALSE(window.empty()) << "the editor opened and idled once";
    chooseFirstPreset(host, window);
    const auto names = [&] { return std::make_tuple(onDisk("NomPreset"), onDisk("NomBanque"), onDisk("NomInstrument")); };
    const auto before = names();

    for (long tag : {kleo::editor::kTagBankName, kleo::editor::kTagSubBankName, kleo::editor::kTagPresetName})
    {
        SCOPED_TRACE(tag);
        // Typed, then dropped with Escape.
        clickField(host, window, tag);
        xdotool("type --delay 20 Other");
        xdotool("key Escape");
        settle(host);
        EXPECT_TRUE(alertWindow("Unable to rename").empty());
        EXPECT_EQ(names(), before);
        // Opened and closed as it was, with Return and with a click elsewhere in the editor.
        clickField(host, window, tag);
        xdotool("key Return");
        settle(host);
        EXPECT_TRUE(alertWindow("Unable to rename").empty());
        clickField(host, window, tag);
        xdotool("mousemove --window " + window + " 500 300 click 1");
        settle(host);
        EXPECT_TRUE(alertWindow("Unable to rename").empty());
        EXPECT_EQ(names(), before);
    }

    // The preset modified: its field shows "* One". Opened and closed, the name stays as it was.
    const auto& knob = kleo::editor::kFrontPanelLayout.controls[0];
    ASSERT_EQ(knob.kind, kleo::editor::ControlKind::Knob);
    const kleo::editor::ControlRect r = kleo::editor::controlRect(knob);
    const int kx = kleo::editor::kFrontPanelLayout.originX + r.x + r.width / 2;
    const int ky = 31 + kleo::editor::kFrontPanelLayout.originY + r.y + r.height / 2;
    auto at = [&](int y) { return " mousemove --window " + window + " " + std::to_string(kx) + " " + std::to_string(y); };
    xdotool(at(ky) + " mousedown 1" + at(ky - 10) + at(ky - 20) + " mouseup 1");
    ASSERT_FALSE(host.waitFor("record 0 endEdit").empty()) << "the knob was turned";
    settle(host);
    clickField(host, window, kleo::editor::kTagPresetName);
    xdotool("key Return");
    settle(host);
    EXPECT_TRUE(alertWindow("Unable to rename").empty());
    EXPECT_EQ(names(), before);
    EXPECT_EQ(host.finish(), 0);
}

#endif
