// A fresh install's first hour with the sound map, as a user meets it: the factory bank installed
// into an empty data folder, the instrument's editor open in the editor host tool under a window
// manager (openbox), and a click (xdotool) on the toolbar's map button. The map is built at once
// under its progress window while the host idles on, and the "Sound MAP" window then shows the
// factory sounds over the map's picture, not an empty map.
#if defined(KLEO_INSTRUMENT) && defined(KLEO_VST_EDITOR) && defined(KLEO_FACTORY_BANK)

#include "EditorHostProcess.h"
#include "KleoVarnVBarLayout.h"
#include "PrivateXServer.h"
#include "TempDataFolder.h"
#include "XWindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace kleo::test;

namespace
{
std::string shownWindow(const std::string& name)
{
    const std::string ids = commandOutput("xdotool search --onlyvisible --name '^" + name + "$'");
    const auto end = ids.find_first_of("\r\n");
    return end == std::string::npos ? ids : ids.substr(0, end);
}

class FirstMapUnderX : public TempDataFolderTest
{
};
}  // namespace

TEST_F(FirstMapUnderX, TheFirstOpenOfAFreshInstallShowsTheFactorySounds)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    if (!XWindowManager::installed() && !PrivateXServer::required())
        GTEST_SKIP() << "no openbox";
    XWindowManager manager(xserver.name());
    ASSERT_TRUE(manager.running());
    const std::string install = std::string("\"") + KLEO_FACTORY_INSTALL + "\" \"" + KLEO_FACTORY_BANK + "\" > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    const auto map = temp.dataFolder() / "save" / "presetCache.dat";

    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string editor = windowId(host.waitFor("window 0 "));
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    ASSERT_FALSE(std::filesystem::exists(map)) << "a fresh install has no map";

    juce::Rectangle<int> button;
    for (const auto& c : kleo::editor::kBarControls)
        if (c.tag == kleo::editor::kTagSoundMap)
            button = {c.left, c.top, c.right - c.left, c.bottom - c.top};
    const auto middle = button.getCentre();
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_EQ(std::system(("xdotool mousemove --window " + editor + " " + std::to_string(middle.x) + " "
                           + std::to_string(middle.y) + " click 1 >/dev/null")
                              .c_str()),
              0);
    // The host's idles answer all along: the build runs on its own thread. (The minute only ends
    // a hung run.)
    bool built = false;
    int idles = 0;
    while (!built && std::chrono::steady_clock::now() - pressed < std::chrono::minutes(3))
    {
        host.send("idle 5");
        ASSERT_FALSE(host.waitFor("idled").empty()) << "the host answers its idles";
        idles += 5;
        built = std::filesystem::exists(map) && shownWindow("busy...").empty() && !shownWindow("Sound MAP").empty();
    }
    ASSERT_TRUE(built) << "the map is built and shown";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    RecordProperty("first_map_seconds", std::to_string(seconds));
    std::printf("the factory library's first map: %.1f s from the click to the window, %d host idles meanwhile\n",
                seconds, idles);
    host.send("idle 20");
    ASSERT_FALSE(host.waitFor("idled").empty());

    // The window's map area: the map's picture and its markers, not the empty map's one colour.
    const std::string window = shownWindow("Sound MAP");
    ASSERT_FALSE(window.empty());
    const juce::Image shown = screenshot(window, "first-map");
    ASSERT_TRUE(shown.isValid());
    const juce::Rectangle<int> area{20, 60, 460, 440};
    const juce::Colour empty(218, 218, 225);
    int other = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            other += !sameRGB(shown.getPixelAt(x, y), empty, 6);
    EXPECT_GT(other, area.getWidth() * area.getHeight() / 2) << "the map is drawn";
    EXPECT_EQ(host.finish(), 0);
}

#endif
