// The "New configuration name" dialog of the toolbar's MIDI configuration menu, in a real X server,
// opened from the instrument's editor in the editor host tool as a Linux host opens it: the host's
// thread is the GUI library's message thread and the dialog runs inside one of its idles. With
// real keys from xdotool (which go wherever the server's input focus is): what is typed as soon as
// the dialog has the focus replaces the proposed name, Return creates the configuration of that
// name, on disk at once; a click on the field leaves the dialog open and the keys in the field;
// Escape creates nothing; Ctrl+V pastes the first line of the X clipboard; no key reaches the
// host's window. The cases run on a bare server and under a window manager (which moves the focus
// to a window it maps), each on an X server of its own.
#if defined(KLEO_INSTRUMENT) && defined(KLEO_VST_EDITOR)

#include "EditorHostProcess.h"
#include "KleoVarnVBarLayout.h"
#include "PrivateXServer.h"
#include "TempDataFolder.h"
#include "XClipboard.h"
#include "XWindowManager.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

using namespace kleo::test;

namespace
{
namespace fs = std::filesystem;
constexpr const char* kTitle = "New configuration name";

void xdotool(const std::string& command)
{
    ASSERT_EQ(std::system(("xdotool " + command + " >/dev/null").c_str()), 0) << command;
}

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

// The dialog's window while it is on screen, or empty.
std::string dialogWindow()
{
    return firstLine(commandOutput(std::string("xdotool search --onlyvisible --name '^") + kTitle + "$'"));
}

std::string focusedWindow()
{
    return firstLine(commandOutput("xdotool getwindowfocus -f"));
}

// Waits (a minute at most, which only ends a hung run) for a condition on the server's state. The
// host is held in the dialog's loop meanwhile, so its idles cannot be counted.
template <class Done>
bool waitUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The configuration files in the data folder's control folder, by name.
std::set<std::string> configurations(const fs::path& dataFolder)
{
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(dataFolder / "control", error), end; !error && entry != end; entry.increment(error))
        if (entry->path().extension() == ".xml")
            names.insert(entry->path().stem().string());
    return names;
}

// The dialog's field, in the window's coordinates: the GUI library's alert layout puts a labelled
// field of 22 pixels, 50 pixels a row, above the row of buttons (28 high, 20 above the bottom row).
void clickTheField(const std::string& dialog)
{
    const std::string where = commandOutput("xdotool getwindowgeometry " + dialog);
    const auto at = where.find("Geometry: ");
    ASSERT_NE(at, std::string::npos) << where;
    const int width = std::stoi(where.substr(at + 10));
    const int height = std::stoi(where.substr(where.find('x', at) + 1));
    const int x = width * 3 / 4;
    const int y = height - 28 - 41;
    xdotool("mousemove --window " + dialog + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

struct Case
{
    const char* name;
    bool clickField;    // a click on the field before the keys
    const char* keys;   // xdotool's key names, then Return or Escape
    const char* created;  // the configuration made, or nullptr for none
    const char* offered = nullptr;  // on the X clipboard (another program's) before the keys
};

class ConfigNameDialogUnderX : public TempDataFolderTest, public ::testing::WithParamInterface<bool>
{
};

INSTANTIATE_TEST_SUITE_P(Desktop, ConfigNameDialogUnderX, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "UnderAWindowManager" : "OnABareServer"; });
} // namespace

TEST_P(ConfigNameDialogUnderX, TheTypedNameIsTheOneCreated)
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
    const Case cases[] = {
        {"typed at once, then Return", false, "S t a g e underscore P a d s Return", "Stage_Pads"},
        {"a click on the field, all selected again, typed", true, "ctrl+a B a s s Return", "Bass"},
        {"typed, then Escape", false, "O t h e r Escape", nullptr},
        // A paste keeps its first line (the library's field made the line break a space).
        {"Ctrl+A, Ctrl+V of two lines, then Return", true, "ctrl+a ctrl+v Return", "Live Rig A",
         "Live Rig A\nsecond line\n"},
    };
    XClipboard clipboard;
    ASSERT_TRUE(clipboard.open());
    std::set<std::string> expected;
    {
        EditorHost host({KLEO_INSTRUMENT});
        ASSERT_TRUE(host.running());
        const std::string window = windowId(host.waitFor("window 0 "));
        ASSERT_FALSE(window.empty());
        ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
        host.send("sync");
        ASSERT_FALSE(host.waitFor("synced").empty());

        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            if (c.offered != nullptr)
                ASSERT_TRUE(clipboard.offer(c.offered));
            // The configuration menu, its first entry: "New Config".
            const auto& m = kleo::editor::kLearnMenuRect;
            xdotool("mousemove --window " + window + " " + std::to_string((m[0] + m[2]) / 2) + " "
                    + std::to_string((m[1] + m[3]) / 2) + " click 1");
            host.send("idle 4");
            ASSERT_FALSE(host.waitFor("idled").empty());
            xdotool("key Down Return");
            // The choice runs at one of these idles, which then holds the host in the dialog.
            host.send("idle 4");

            std::string dialog;
            ASSERT_TRUE(waitUntil([&] { return !(dialog = dialogWindow()).empty(); })) << "the dialog shows";
            // What a user sees first: the dialog with the focus. Where it never gets the focus,
            // the keys go where it is, as a user's would.
            waitUntil([&] { return focusedWindow() == dialog; }, std::chrono::seconds(5));
            if (c.clickField)
            {
                clickTheField(dialog);
                // A click the dialog took for an answer would close it at once.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                EXPECT_EQ(dialogWindow(), dialog) << "the click leaves the dialog open";
            }
            else
            {
                screenshot("root", std::string(GetParam() ? "wm-" : "") + "config-name-dialog");
            }
            xdotool("key --delay 20 " + std::string(c.keys));
            EXPECT_TRUE(waitUntil([] { return dialogWindow().empty(); })) << "the dialog closes";
            ASSERT_FALSE(host.waitFor("idled").empty()) << "the host's idles go on";
            // Keys that reached the host's window while it waited would run its shortcuts now.
            EXPECT_TRUE(host.linesStarting("key 0 down ").empty()) << "no key typed for the dialog reached the host";
            if (c.created != nullptr)
                expected.insert(c.created);
            EXPECT_EQ(configurations(temp.dataFolder()), expected) << "on disk at once, while the host lives";
        }
        EXPECT_EQ(host.finish(), 0);
    }
    EXPECT_EQ(configurations(temp.dataFolder()), expected);
}

#endif
