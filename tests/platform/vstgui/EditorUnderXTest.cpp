// The test plug-in's editor in a real X server, hosted by the editor host tool as a Linux host
// does: it opens as a child of the host's window, a click made with xdotool changes what the
// screen shows and reaches the host as begin edit, automate and end edit on the host's GUI thread;
// it survives reopening, and two copies of the shared object in one process unload in either
// order. Also in process: an open that cannot embed answers 0.
//
// Each test runs its own X server (PrivateXServer), so tests running at the same time never share
// a screen.
#include "EditorHostProcess.h"
#include "KleoOfflineHost.h"
#include "KleoTestGuiEditor.h"
#include "PrivateXServer.h"
#include "VstguiTestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace kleo::test;

namespace
{
juce::Colour volumeColour(bool on)
{
    using namespace kleo::testplugin;
    return on ? juce::Colour(kVolumeOn[0], kVolumeOn[1], kVolumeOn[2]) : juce::Colour(kVolumeOff[0], kVolumeOff[1], kVolumeOff[2]);
}

// A point of the Volume button below its label.
constexpr int kProbeX = kleo::testplugin::kVolumeButton[0] + 6;
constexpr int kProbeY = kleo::testplugin::kVolumeButton[3] - 6;
} // namespace

TEST(EditorUnderX, OpensAsAChildAndAClickBecomesEditGesturesOnTheGuiThread)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_TEST_PLUGIN_GUI});
    ASSERT_TRUE(host.running());
    const std::string window = host.waitFor("window 0 ");
    ASSERT_FALSE(window.empty());
    EXPECT_NE(window.find(" 300x200"), std::string::npos);
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    // The editor is a window inside the host's, not one of its own.
    EXPECT_FALSE(host.waitFor("child 0 ").empty());
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    const std::string id = windowId(window);
    const auto before = screenshot(id, "before-click");
    ASSERT_TRUE(before.isValid());
    EXPECT_TRUE(sameRGB(before.getPixelAt(kProbeX, kProbeY), volumeColour(false), 2));

    const std::string click = "xdotool mousemove --window " + id + " " + std::to_string(kProbeX) + " " +
                              std::to_string(kProbeY) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    ASSERT_FALSE(host.waitFor("record 0 endEdit").empty());
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    const auto after = screenshot(id, "after-click");
    ASSERT_TRUE(after.isValid());
    EXPECT_TRUE(sameRGB(after.getPixelAt(kProbeX, kProbeY), volumeColour(true), 2));

    EXPECT_EQ(host.linesStarting("record 0 "),
              (std::vector<std::string>{"record 0 beginEdit index=0 value=0 thread=gui",
                                        "record 0 automate index=0 value=1 thread=gui",
                                        "record 0 endEdit index=0 value=0 thread=gui"}));
    EXPECT_EQ(host.finish(), 0);
}

// A display where no window manager ever ran has none of its atoms, and a host whose X error
// handler ends the process (GTK's, Xlib's) must survive the editor all the same: opening,
// idling, reopening and closing it make no X error.
TEST(EditorUnderX, OnADisplayWithoutWindowManagerAtomsTheEditorMakesNoXError)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_TEST_PLUGIN_GUI, "--fatal-x-errors", "--no-wm-atoms", "--reopen", "2"});
    ASSERT_TRUE(host.running());
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(host.waitFor("open 0"), "open 0 1") << i;
    host.send("idle 20");
    ASSERT_FALSE(host.waitFor("idled").empty());
    host.send("reopen");
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    host.send("idle 20");
    ASSERT_FALSE(host.waitFor("idled").empty());
    EXPECT_EQ(host.finish(), 0);
    EXPECT_EQ(host.linesStarting("done").size(), 1u);
}

TEST(EditorUnderX, AMenuPopsUpAsAListAndItsChoiceReachesTheHost)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_TEST_PLUGIN_GUI});
    ASSERT_TRUE(host.running());
    const std::string id = windowId(host.waitFor("window 0 "));
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    // The Tune menu; the list is the GUI library's own window, which takes the keys.
    ASSERT_EQ(std::system(("xdotool mousemove --window " + id + " 100 112 click 1").c_str()), 0);
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    const auto popped = screenshot("root", "menu-popped-up");
    ASSERT_EQ(std::system("xdotool key Down Return"), 0);
    ASSERT_FALSE(host.waitFor("record 0 endEdit index=2").empty());
    // The first entry, "Tune -12", is parameter 2 at 0.
    EXPECT_EQ(host.linesStarting("record 0 automate"),
              (std::vector<std::string>{"record 0 automate index=2 value=0 thread=gui"}));
    EXPECT_EQ(host.finish(), 0);
}

TEST(EditorUnderX, SurvivesReopeningWithAnAudioThreadRunning)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_TEST_PLUGIN_GUI, "--reopen", "3", "--audio"});
    ASSERT_TRUE(host.running());
    const std::string window = host.waitFor("window 0 ");
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(host.waitFor("open 0"), "open 0 1") << i;
    host.send("reopen");
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    const auto shown = screenshot(windowId(window), "reopened");
    ASSERT_TRUE(shown.isValid());
    EXPECT_TRUE(sameRGB(shown.getPixelAt(kProbeX, kProbeY), volumeColour(false), 2));
    EXPECT_EQ(host.finish(), 0);
    EXPECT_EQ(host.linesStarting("close 0").size(), 5u);
    EXPECT_EQ(host.linesStarting("done").size(), 1u);
}

TEST(EditorUnderX, TwoCopiesOfTheSharedObjectUnloadInEitherOrder)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    for (const bool reverse : {false, true})
    {
        SCOPED_TRACE(reverse ? "last loaded unloads first" : "first loaded unloads first");
        PluginCopy a(KLEO_TEST_PLUGIN_GUI, "a"), b(KLEO_TEST_PLUGIN_GUI, "b");
        std::vector<std::string> arguments{a.path(), b.path()};
        if (reverse)
            arguments.push_back("--unload-reverse");
        EditorHost host(arguments);
        ASSERT_TRUE(host.running());
        const std::string first = host.waitFor("window 0 ");
        const std::string second = host.waitFor("window 1 ");
        ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
        ASSERT_EQ(host.waitFor("open 1"), "open 1 1");
        host.send("sync");
        ASSERT_FALSE(host.waitFor("synced").empty());
        for (const auto& window : {first, second})
        {
            const auto shown = screenshot(windowId(window), reverse ? "copy-reverse" : "copy");
            ASSERT_TRUE(shown.isValid());
            EXPECT_TRUE(sameRGB(shown.getPixelAt(kProbeX, kProbeY), volumeColour(false), 2));
        }
        EXPECT_EQ(host.finish(), 0);
        EXPECT_EQ(host.linesStarting("done").size(), 1u);
    }
}

TEST(EditorUnderX, AnOpenThatCannotEmbedAnswersZero)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    const std::string display = xserver.name();
    struct Case
    {
        const char* name;
        const char* displayName;   // null: no display
        void* parent;
    };
    const Case cases[] = {
        {"null parent", display.c_str(), nullptr},
        {"no window of that id", display.c_str(), reinterpret_cast<void*>(0x3ffffff)},
        {"no display", nullptr, reinterpret_cast<void*>(0x3ffffff)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.displayName)
            setenv("DISPLAY", c.displayName, 1);
        else
            unsetenv("DISPLAY");
        {
            PluginCopy copy(KLEO_TEST_PLUGIN_GUI, c.name[0] == 'n' && c.name[1] == 'o' ? "nodisplay" : "embed");
            kleo::host::KleoOfflineHost host;
            ASSERT_TRUE(host.load(copy.path())) << host.error();
            EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, c.parent), 0);
            // Nothing was left open: idles and a close find nothing, the unload is clean.
            host.dispatch(effEditIdle);
            host.dispatch(effEditClose);
            EXPECT_TRUE(host.records().editorCalls.empty());
            host.unload();
        }
    }
    setenv("DISPLAY", display.c_str(), 1);
}
