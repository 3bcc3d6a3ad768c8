// The editor's first hour, with real clicks and keys (xdotool) under a window manager (openbox),
// in the editor host tool as a Linux host runs it: after each step the editor as the screen shows
// it is compared with the same editor opened afresh on the same instance (the host's "reopen"),
// which draws everything from the instance's state. What the toolbar shows after a preset load
// through its menu (the voice menus), after the front page's band opened the open page (the page
// button), and after a knob's edit (the modified mark, which the re-created editor keeps), and a
// name longer than its field.
//
// Each test runs its own X server (PrivateXServer); the data folder is a temporary one, which the
// host tool inherits through KLEO_HOME.
#if defined(KLEO_INSTRUMENT) && defined(KLEO_VST_EDITOR)

#include "EditorHostProcess.h"
#include "KleoVarnVBarLayout.h"
#include "KleoVarnVFrontLayout.h"
#include "KleoVarnVTestSupport.h"
#include "PrivateXServer.h"
#include "TempDataFolder.h"
#include "VstguiTestSupport.h"
#include "XWindowManager.h"

#include <cstdlib>
#include <memory>
#include <string>

using namespace kleo::test;

namespace
{
RecordEdit voices(float polyphony, float mode)
{
    return [=](ParamProgramme& r) {
        r.NBR_VOIES = polyphony;
        r.MODE_ZONE = mode;
    };
}

juce::Rectangle<int> barRect(long tag)
{
    for (const auto& c : kleo::editor::kBarControls)
        if (c.tag == tag)
            return {c.left, c.top, c.right - c.left, c.bottom - c.top};
    return {};
}

// Pixels of an area that differ between two pictures of the window.
int differing(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += !sameRGB(a.getPixelAt(x, y), b.getPixelAt(x, y), 8);
    return n;
}

class EditorStateUnderX : public TempDataFolderTest
{
protected:
    void SetUp() override
    {
        // The instance starts on the "All" bank; the bank menu's first bank is this one, its
        // first sub-bank's first sound far from the defaults in both voice settings.
        writeBank(temp.dataFolder(), 0, "Mine",
                  {{"Leads", {{"Slow_Resonance", voices(5.0f, 2.0f)}, {"Two", voices(1.0f, 1.0f)}}}});
    }

    static void xdotool(const std::string& command)
    {
        ASSERT_EQ(std::system(("xdotool " + command + " >/dev/null").c_str()), 0) << command;
    }
    void click(const std::string& window, int x, int y)
    {
        xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    static void idles(EditorHost& host, int n)
    {
        host.send("idle " + std::to_string(n));
        ASSERT_FALSE(host.waitFor("idled").empty());
    }
    // The window as the screen shows it once the host idled a while (the page turns on the clock).
    static juce::Image shown(EditorHost& host, const std::string& window, const std::string& name)
    {
        idles(host, 10);
        usleep(600 * 1000);
        idles(host, 10);
        return screenshot(window, name);
    }
    // The same instance's editor closed and opened again, as the host re-creates it.
    static juce::Image reopened(EditorHost& host, const std::string& window, const std::string& name)
    {
        host.send("reopen");
        EXPECT_FALSE(host.waitFor("open 0").empty());
        return shown(host, window, name);
    }
    // A sound of the first sub-bank of the first bank, through the toolbar's bank menu and the
    // keyboard in its lists.
    void chooseSound(EditorHost& host, const std::string& window, int index)
    {
        const auto& m = kleo::editor::kBankMenu;
        click(window, (m.left + m.right) / 2, (m.top + m.bottom) / 2);
        idles(host, 4);
        std::string keys = "key Down Right Right";
        for (int i = 0; i < index; ++i)
            keys += " Down";
        xdotool(keys + " Return");
        idles(host, 4);
    }
};
} // namespace

TEST_F(EditorStateUnderX, TheToolbarShowsTheInstanceAfterClicksAndKeys)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    if (!XWindowManager::installed() && !PrivateXServer::required())
        GTEST_SKIP() << "no openbox";
    XWindowManager manager(xserver.name());
    ASSERT_TRUE(manager.running()) << "openbox manages the screen";
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string window = windowId(host.waitFor("window 0 "));
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    chooseSound(host, window, 1);
    const juce::Image before = shown(host, window, "state-start");
    ASSERT_TRUE(before.isValid());

    // A load through the toolbar's menu: the voice menus show the loaded sound's settings.
    chooseSound(host, window, 0);
    const juce::Image loaded = shown(host, window, "state-loaded");
    const juce::Rectangle<int> polyphony = barRect(kleo::editor::kTagPolyphony), mode = barRect(kleo::editor::kTagMode);
    EXPECT_GT(differing(before, loaded, polyphony), 10) << "the polyphony menu changed with the sound";
    EXPECT_GT(differing(before, loaded, mode), 10) << "the mode menu changed with the sound";
    const juce::Image loadedAfresh = reopened(host, window, "state-loaded-afresh");
    EXPECT_EQ(differing(loaded, loadedAfresh, polyphony), 0) << "polyphony as a fresh editor shows it";
    EXPECT_EQ(differing(loaded, loadedAfresh, mode), 0) << "mode as a fresh editor shows it";
    // The long name: its start and (below) the mark in the field, as a fresh editor draws it.
    const juce::Rectangle<int> name = barRect(kleo::editor::kTagPresetName);
    EXPECT_EQ(differing(loaded, loadedAfresh, name), 0);

    // A knob turned (the host sets no knob mode: from its top round to its right): the mark shows,
    // and the re-created editor keeps it.
    const auto& knob = kleo::editor::kFrontPanelLayout.controls[0];
    const kleo::editor::ControlRect r = kleo::editor::controlRect(knob);
    const int kx = kleo::editor::kFrontPanelLayout.originX + r.x + r.width / 2;
    const int ky = 31 + kleo::editor::kFrontPanelLayout.originY + r.y + r.height / 2;
    auto at = [&](int dx, int dy) {
        return " mousemove --window " + window + " " + std::to_string(kx + dx) + " " + std::to_string(ky + dy);
    };
    xdotool(at(0, -12) + " mousedown 1" + at(5, -11) + at(9, -8) + at(11, -4) + at(12, 0) + " mouseup 1");
    ASSERT_FALSE(host.waitFor("record 0 endEdit").empty()) << "the knob was turned";
    const juce::Image edited = shown(host, window, "state-edited");
    EXPECT_GT(differing(loadedAfresh, edited, name), 10) << "the mark shows";
    const juce::Image editedAfresh = reopened(host, window, "state-edited-afresh");
    EXPECT_EQ(differing(edited, editedAfresh, name), 0) << "the re-created editor shows the mark";

    // The front page's band opens the open page: the toolbar's page button reads CLOSE, as the
    // button of an editor opened on the open page does.
    click(window, 500, 31 + 15);
    const juce::Image open = shown(host, window, "state-open-page");
    const juce::Rectangle<int> page = barRect(kleo::editor::kTagPage);
    EXPECT_GT(differing(editedAfresh, open, page), 10) << "the page button changed";
    const juce::Image openAfresh = reopened(host, window, "state-open-page-afresh");
    EXPECT_EQ(differing(open, openAfresh, page), 0) << "the page button as a fresh editor shows it";
    EXPECT_EQ(host.finish(), 0);
}

#endif
