// The sound-map window from the instrument's editor in a real X server, hosted by the editor host
// tool as a Linux host does: a click on the toolbar's map button (with xdotool) opens "Sound MAP",
// a 640 by 542 window at (20, 50) showing the map of the library; a close request from the window
// system (what a window manager's close box sends) hides it without deleting it, and the button
// shows off again. Screenshots of the screen are kept with the test's pictures.
//
// The test runs its own X server (PrivateXServer); the data folder is a temporary one, which the
// host tool inherits through KLEO_HOME.
#if defined(KLEO_INSTRUMENT) && defined(KLEO_VST_EDITOR)

#include "CPresetCache.h"
#include "CPresetListComponent.h"
#include "EditorHostProcess.h"
#include "GeneratedLibrary.h"
#include "SoundMapTestSupport.h"
#include "KleoVarnVBarLayout.h"
#include "PluginSpecific.h"
#include "PrivateXServer.h"
#include "TempDataFolder.h"
#include "WindowSystem.h"
#include "XClipboard.h"
#include "XWindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

using namespace kleo::test;

namespace
{
// The first window named "Sound MAP" (shown ones only when asked), or empty.
std::string soundMapWindow(bool visibleOnly)
{
    std::string ids = commandOutput(std::string("xdotool search ") + (visibleOnly ? "--onlyvisible " : "") + "--name '^Sound MAP$'");
    const auto end = ids.find_first_of("\r\n");
    return end == std::string::npos ? ids : ids.substr(0, end);
}

// The map button's rectangle in the editor's window (the toolbar strip is at its top).
juce::Rectangle<int> mapButton()
{
    for (const auto& c : kleo::editor::kBarControls)
        if (c.tag == kleo::editor::kTagSoundMap)
            return {c.left, c.top, c.right - c.left, c.bottom - c.top};
    return {};
}

juce::Image buttonOf(const juce::Image& shown)
{
    return shown.getClippedImage(mapButton()).createCopy();
}

// The top-level windows the window manager stacks, bottom first (_NET_CLIENT_LIST_STACKING).
std::vector<unsigned long> stacking(Display* display)
{
    std::vector<unsigned long> out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom list = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
    if (XGetWindowProperty(display, DefaultRootWindow(display), list, 0, 1024, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success && data != nullptr && format == 32)
    {
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        out.assign(ids, ids + count);
    }
    if (data != nullptr)
        XFree(data);
    return out;
}

// The window a top-level window belongs to (WM_TRANSIENT_FOR), 0 for none.
unsigned long transientFor(Display* display, unsigned long window)
{
    Window owner = 0;
    return XGetTransientForHint(display, window, &owner) ? owner : 0;
}

bool shownByName(const char* name)
{
    return !commandOutput(std::string("xdotool search --onlyvisible --name '^") + name + "$'").empty();
}

class SoundMapUnderX : public TempDataFolderTest
{
protected:
    // openbox on the test's server; false (after a skip or a failure) when none can run.
    bool startWindowManager(const PrivateXServer& server)
    {
        if (!XWindowManager::installed())
        {
            if (PrivateXServer::required())
                ADD_FAILURE() << "no openbox";
            return false;
        }
        manager = std::make_unique<XWindowManager>(server.name());
        EXPECT_TRUE(manager->running()) << "openbox manages the screen";
        return manager->running();
    }

    // The editor open in the host tool and its map button clicked: the id of the editor's window
    // and of the shown "Sound MAP" window, or empty ones.
    std::pair<std::string, std::string> openMap(EditorHost& host)
    {
        const std::string editor = openedEditor(host);
        return editor.empty() ? std::pair<std::string, std::string>() : std::make_pair(editor, mapOf(host, editor));
    }
    // The map button clicked in the editor's window: the shown "Sound MAP" window, or empty.
    static std::string mapOf(EditorHost& host, const std::string& editor)
    {
        const auto middle = mapButton().getCentre();
        if (!xdotool("mousemove --window " + editor + " " + std::to_string(middle.x) + " " + std::to_string(middle.y)
                     + " click 1 getmouselocation"))
            return {};
        std::string map;
        if (!idleUntil(host, [&] { return !(map = soundMapWindow(true)).empty(); }))
            return {};
        return map;
    }

    std::unique_ptr<XWindowManager> manager;

    // A command of xdotool's; false when it failed.
    static bool xdotool(const std::string& command)
    {
        return std::system(("xdotool " + command + " >/dev/null").c_str()) == 0;
    }
    // A few of the host's idles, for what the last events caused.
    static bool settle(EditorHost& host)
    {
        host.send("idle 6");
        return !host.waitFor("idled").empty();
    }
    // The editor's window once it opened and idled, or empty.
    static std::string openedEditor(EditorHost& host)
    {
        const std::string editor = windowId(host.waitFor("window 0 "));
        if (host.waitFor("open 0") != "open 0 1")
            return {};
        host.send("sync");
        return host.waitFor("synced").empty() ? std::string() : editor;
    }
    // The editor's window once it opened on "Map_00" (the first bank's first preset, chosen in the
    // toolbar's bank menu with the keys), or empty.
    static std::string editorOnMap00(EditorHost& host)
    {
        const std::string editor = openedEditor(host);
        const auto& m = kleo::editor::kBankMenu;
        const bool chosen = !editor.empty()
                            && xdotool("mousemove --window " + editor + " " + std::to_string((m.left + m.right) / 2)
                                       + " " + std::to_string((m.top + m.bottom) / 2) + " click 1")
                            && settle(host) && xdotool("key Down Right Right Return") && settle(host);
        return chosen ? editor : std::string();
    }

    // Twelve presets of four types and their map, the markers spread over the window's view.
    void writeLibraryAndMap()
    {
        SubBankSpec pads{"Pads", {}};
        for (int k = 0; k < 12; ++k)
            pads.presets.push_back({(k < 10 ? "Map_0" : "Map_") + std::to_string(k),
                                    setValues({26}, {0.1f + 0.07f * static_cast<float>(k)})});
        writeBank(temp.dataFolder(), 0, "Screen", {pads});
        PluginSpecific product = PluginSpecific::makeProductRecord();
        CPresetCache cache;
        for (int k = 0; k < 12; ++k)
        {
            CPresetCacheEntry e;
            e.presetId = 1001001 + k;
            e.instType = 1 + k % 4;
            e.x = 40.0f + 36.0f * static_cast<float>(k);
            e.y = 60.0f + 90.0f * static_cast<float>(k % 4);
            std::snprintf(e.name, sizeof e.name, "Map_%02d", k);
            cache.getEntries().push_back(e);
        }
        ASSERT_TRUE(cache.saveCache((product.presetRoot + product.separator + "presetCache.dat").c_str(), &product));
    }
};
}  // namespace

TEST_F(SoundMapUnderX, TheToolbarsMapButtonOpensTheWindowAndItsCloseHidesIt)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    WindowSystem windows;
    ASSERT_TRUE(windows.open());
    // The pictures are read with the GUI library, which then lets go of what it made.
    juce::ScopedJuceInitialiser_GUI gui;
    writeLibraryAndMap();
    if (HasFatalFailure())
        return;
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string window = host.waitFor("window 0 ");
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    const std::string editor = windowId(window);
    const juce::Image off = buttonOf(screenshot(editor, "sound-map-button-off"));
    const juce::Image screenBefore = screenshot("root", "sound-map-screen-before");
    ASSERT_TRUE(off.isValid());
    EXPECT_TRUE(soundMapWindow(false).empty()) << "no window before the button";

    // The click; the final query is a round trip on xdotool's own connection, so the server has
    // queued the release for the editor when it answers.
    ASSERT_FALSE(mapButton().isEmpty());
    const auto middle = mapButton().getCentre();
    const std::string click = "xdotool mousemove --window " + editor + " " + std::to_string(middle.x) + " "
                            + std::to_string(middle.y) + " click 1 getmouselocation >/dev/null";
    ASSERT_EQ(std::system(click.c_str()), 0);
    std::string map;
    ASSERT_TRUE(idleUntil(host, [&] { return !(map = soundMapWindow(true)).empty(); })) << "no Sound MAP window shown";

    const std::string geometry = commandOutput("xdotool getwindowgeometry " + map);
    EXPECT_NE(geometry.find("Position: 20,50 "), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Geometry: 640x542"), std::string::npos) << geometry;
    EXPECT_EQ(commandOutput("xdotool getwindowname " + map), "Sound MAP\n");

    // The whole screen: the map window over the editor's, drawn where the editor was (most of
    // its pixels changed), and the button on.
    host.send("idle 5");
    ASSERT_FALSE(host.waitFor("idled").empty());
    const juce::Image screen = screenshot("root", "sound-map-screen");
    ASSERT_TRUE(screen.getBounds() == screenBefore.getBounds() && screen.getWidth() >= 660 && screen.getHeight() >= 592);
    int changed = 0;
    for (int y = 50; y < 592; ++y)
        for (int x = 20; x < 660; ++x)
            changed += !sameRGB(screen.getPixelAt(x, y), screenBefore.getPixelAt(x, y), 8);
    EXPECT_GT(changed, 640 * 542 / 2) << "the window is drawn in its place";
    const juce::Image shown = screenshot(map, "sound-map-window");
    EXPECT_EQ(shown.getWidth(), 640);
    EXPECT_EQ(shown.getHeight(), 542);
    EXPECT_TRUE(idleUntil(host, [&] { return !sameImage(buttonOf(screenshot(editor, "sound-map-button-on")), off); }))
        << "the button shows on";

    // Closed by the window system: hidden, not deleted; the button shows off again.
    ASSERT_TRUE(windows.requestClose(map));
    ASSERT_TRUE(idleUntil(host, [&] { return soundMapWindow(true).empty(); })) << "the window stays shown";
    EXPECT_EQ(soundMapWindow(false), map) << "the same window, hidden";
    // The toolbar redraws only what changed, and the window system shows it when the GUI
    // library's repaint comes round: idle until then (bounded).
    EXPECT_TRUE(idleUntil(host, [&] { return sameImage(buttonOf(screenshot(editor, "sound-map-button-closed")), off); }))
        << "the button shows off";
    screenshot("root", "sound-map-screen-closed");
    EXPECT_EQ(host.finish(), 0);
    EXPECT_EQ(host.linesStarting("done").size(), 1u);
}

// A user on a preset of their own ("Map_00", chosen in the toolbar's bank menu with the keys) clicks
// the map between four other markers, hears the blend and clicks the toolbar's Save (both clicks
// real, with xdotool): the blend is stored into "Map_00" alone, and the files of every other preset,
// the four sources among them, stay byte for byte as they were. (Before, the click left the
// toolbar on the last of the four sources, and Save wrote the blend over it.)
TEST_F(SoundMapUnderX, AClickBetweenMarkersThenSaveWritesOnlyIntoTheChosenPreset)
{
    namespace fs = std::filesystem;
    KLEO_PRIVATE_X_SERVER(xserver);
    juce::ScopedJuceInitialiser_GUI gui;
    writeLibraryAndMap();
    if (HasFatalFailure())
        return;
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string editor = editorOnMap00(host);
    ASSERT_FALSE(editor.empty());
    auto settle = [&] { return SoundMapUnderX::settle(host); };

    // Every file of the library (the map's own files aside), and the folder of each preset.
    const fs::path library = temp.dataFolder() / "save";
    auto files = [&] {
        std::map<fs::path, std::string> out;
        for (const auto& f : fs::recursive_directory_iterator(library))
            if (f.is_regular_file() && f.path().parent_path() != library)
                out[f.path()] = TempDataFolder::readFile(f.path());
        return out;
    };
    auto folderOf = [&](const std::string& name) {
        for (const auto& [path, bytes] : files())
            if (path.filename() == "NomInstrument" && std::string(bytes.c_str()) == name)
                return path.parent_path();
        return fs::path();
    };
    const fs::path chosen = folderOf("Map_00");
    ASSERT_FALSE(chosen.empty());
    const auto before = files();
    // The toolbar's preset field, naming "Map_00".
    juce::Rectangle<int> field;
    for (const auto& c : kleo::editor::kBarControls)
        if (c.tag == kleo::editor::kTagPresetName)
            field = {c.left, c.top, c.right - c.left, c.bottom - c.top};
    const juce::Image named = screenshot(editor, "morph-save-toolbar-chosen").getClippedImage(field).createCopy();

    const std::string map = mapOf(host, editor);
    ASSERT_FALSE(map.empty()) << "no Sound MAP window shown";
    ASSERT_TRUE(settle());
    // Between "Map_05", "Map_06", "Map_02" and "Map_09" (the map's view starts below the window's
    // 30-pixel bar); "Map_00" is far from there.
    ASSERT_TRUE(xdotool("mousemove --window " + map + " 240 230 click 1"));
    ASSERT_TRUE(settle());
    screenshot(map, "morph-save-map-pressed");
    screenshot(editor, "morph-save-toolbar-morphed");

    // The toolbar's Save, once the map's window (over the toolbar's left end) is moved aside, as a
    // user drags it.
    ASSERT_TRUE(xdotool("windowmove --sync " + map + " 300 200"));
    ASSERT_TRUE(settle());
    const auto save = kleo::editor::kBarControls[0];
    ASSERT_EQ(save.tag, kleo::editor::kTagSave);
    ASSERT_TRUE(xdotool("mousemove --window " + editor + " " + std::to_string((save.left + save.right) / 2) + " "
                        + std::to_string((save.top + save.bottom) / 2) + " click 1"));
    auto changedFiles = [&] {
        std::vector<fs::path> out;
        const auto now = files();
        for (const auto& [path, bytes] : now)
            if (const auto was = before.find(path); was == before.end() || was->second != bytes)
                out.push_back(path);
        for (const auto& [path, bytes] : before)
            if (now.count(path) == 0)
                out.push_back(path);
        return out;
    };
    EXPECT_TRUE(idleUntil(host, [&] { return !changedFiles().empty(); })) << "Save stored nothing";
    ASSERT_TRUE(settle());
    const juce::Image saved = screenshot(editor, "morph-save-toolbar-saved").getClippedImage(field).createCopy();
    EXPECT_TRUE(sameImage(saved, named)) << "the toolbar names \"Map_00\" again, stored";
    // Only "Map_00"'s files changed (its bank's and sub-bank's name files may be written again,
    // with the same names).
    const auto changed = changedFiles();
    const auto after = files();
    int changedInChosen = 0;
    for (const auto& path : changed)
    {
        if (path.parent_path() == chosen)
        {
            ++changedInChosen;
            continue;
        }
        const bool nameAbove = (path.filename() == "NomBanque" && path.parent_path() == chosen.parent_path())
                            || (path.filename() == "NomPreset" && path.parent_path() == chosen.parent_path().parent_path());
        const bool sameName = before.count(path) == 1 && after.count(path) == 1
                              && std::string(before.at(path).c_str()) == after.at(path).c_str();
        EXPECT_TRUE(nameAbove && sameName) << path << " changed: only \"Map_00\" may";
    }
    EXPECT_GT(changedInChosen, 0) << "the blend is stored in \"Map_00\"";
    EXPECT_EQ(host.finish(), 0);
}

// A user on "Map_00" blends it on the map, then goes back to it as it is stored, the three ways a
// user tries (all with xdotool): one click on its row in the list, a double-click there, a click
// on its marker on the map. Each time the instrument's 48 parameters are the preset's again, the
// toolbar and the map's bar name it without the mark, and its marker is lit as before the blend.
// (Before, each did nothing: the blend stayed, the toolbar kept "*", and Save stored the blend.)
// The map's name field then gives the name to Ctrl+A and Ctrl+C.
TEST_F(SoundMapUnderX, AfterAMorphTheChosenPresetClickedAgainIsLoadedAsStored)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    juce::ScopedJuceInitialiser_GUI gui;
    writeLibraryAndMap();
    if (HasFatalFailure())
        return;
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string editor = editorOnMap00(host);
    ASSERT_FALSE(editor.empty());
    auto settle = [&] { return SoundMapUnderX::settle(host); };
    auto clickAt = [&](const std::string& window, juce::Point<int> p, const std::string& how = "click 1") {
        return xdotool("mousemove --window " + window + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " "
                       + how);
    };
    constexpr int kHostParameters = 48;
    auto parameters = [&] {
        std::vector<float> out;
        for (int i = 0; i < kHostParameters; ++i)
        {
            host.send("get 0 " + std::to_string(i));
            const std::string line = host.waitFor("value 0 " + std::to_string(i) + " ");
            out.push_back(line.empty() ? -1.0f : std::stof(line.substr(line.rfind(' ') + 1)));
        }
        return out;
    };
    const std::vector<float> stored = parameters();
    ASSERT_NEAR(stored[26], 0.1f, 1e-6f) << "Map_00's cut-off, as its file holds it";

    juce::Rectangle<int> field;
    for (const auto& c : kleo::editor::kBarControls)
        if (c.tag == kleo::editor::kTagPresetName)
            field = {c.left, c.top, c.right - c.left, c.bottom - c.top};
    auto toolbarName = [&](const std::string& name) {
        return screenshot(editor, "choose-again-toolbar-" + name).getClippedImage(field).createCopy();
    };
    const juce::Image named = toolbarName("stored");

    const std::string map = mapOf(host, editor);
    ASSERT_FALSE(map.empty()) << "no Sound MAP window shown";
    // Off the toolbar's names, as a user drags it.
    ASSERT_TRUE(xdotool("windowmove --sync " + map + " 300 200"));
    ASSERT_TRUE(settle());
    // The map's bar: its name field; Map_00's marker (at 40, 60 on the map, below the bar).
    const juce::Rectangle<int> mapName{87, 7, 137, 19};
    const juce::Rectangle<int> marker{40, 30 + 60, 16, 16};
    const juce::Image mapShown = screenshot(map, "choose-again-map-stored");
    const juce::Image mapNamed = mapShown.getClippedImage(mapName).createCopy();
    const juce::Image lit = mapShown.getClippedImage(marker).createCopy();
    // The list's rows, as the window lays them out (the list below the 30-pixel bar).
    CPresetListComponent layout(nullptr);
    layout.setBounds(0, 0, 512, 512);
    const juce::Point<int> firstRow = layout.getTable().getRowPosition(0, true).getCentre().translated(0, 30);

    struct Way
    {
        const char* name;
        std::function<bool()> chooseAgain;
    };
    const Way ways[] = {
        {"a click on its row in the list",
         [&] { return clickAt(map, {577, 16}) && settle() && clickAt(map, firstRow); }},
        {"a double-click on its row",
         [&] { return clickAt(map, {577, 16}) && settle() && clickAt(map, firstRow, "click --repeat 2 --delay 80 1"); }},
        // The pointer then leaves the marker, which it would light.
        {"a click on its marker",
         [&] { return clickAt(map, marker.getCentre()) && settle() && xdotool("mousemove --window " + map + " 450 500"); }},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.name);
        // The map view, and a press between "Map_05", "Map_06", "Map_02" and "Map_09".
        ASSERT_TRUE(clickAt(map, {540, 16}));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(clickAt(map, {240, 230}));
        ASSERT_TRUE(settle());
        ASSERT_NE(parameters(), stored) << "the blend is playing";
        EXPECT_TRUE(idleUntil(host, [&] { return !sameImage(toolbarName("morphed"), named); }))
            << "the toolbar marks the blend";
        EXPECT_TRUE(idleUntil(host, [&] {
            return !sameImage(screenshot(map, "choose-again-map-morphed").getClippedImage(mapName).createCopy(), mapNamed);
        })) << "the map's bar marks it too";

        ASSERT_TRUE(way.chooseAgain());
        ASSERT_TRUE(settle());
        EXPECT_EQ(parameters(), stored) << "Map_00 as its file holds it";
        EXPECT_TRUE(idleUntil(host, [&] { return sameImage(toolbarName("again"), named); }))
            << "the toolbar names Map_00 without the mark";
        const juce::Image again = screenshot(map, "choose-again-map-again");
        EXPECT_TRUE(sameImage(again.getClippedImage(mapName).createCopy(), mapNamed)) << "so does the map's bar";
        if (std::string(way.name).find("marker") != std::string::npos)
        {
            // The pointer's leaving is painted at the map's next paint, which may come after the
            // shot above.
            EXPECT_TRUE(idleUntil(host, [&] {
                return sameImage(screenshot(map, "choose-again-map-marker").getClippedImage(marker).createCopy(), lit);
            })) << "its marker lit as before the blend";
        }
    }

    // The map's name field only shows: Ctrl+A and Ctrl+C take the name from it to the clipboard.
    XClipboard clipboard;
    ASSERT_TRUE(clipboard.open());
    ASSERT_TRUE(clickAt(map, mapName.getCentre()));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(xdotool("key --delay 30 ctrl+a ctrl+c"));
    EXPECT_TRUE(idleUntil(host, [&] { return clipboard.ownedElsewhere(); })) << "the map holds the clipboard";
    // The map's window answers the request at a pass of the host's event loop: the host idles
    // while the clipboard is read.
    auto copied = std::async(std::launch::async, [&] { return clipboard.read(); });
    idleUntil(host, [&] { return copied.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_EQ(copied.get().value_or("(none)"), "Map_00");
    EXPECT_EQ(host.finish(), 0);
}

// A user rebuilds the map of a large library and the host closes the plug-in while the build
// runs: right-click on the map, "Rebuild map..." (the menu's first entry), OK in the question,
// then, the progress window up, the host quits (editor closed, effClose, the shared object
// unloaded). The plug-in ends the build first, so the host ends cleanly and the map's files are
// as they were. (Before, the build's thread went on in an instance and code that were gone.)
TEST_F(SoundMapUnderX, AHostThatClosesThePlugInDuringARebuildEndsCleanly)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    WindowSystem windows;
    ASSERT_TRUE(windows.open());
    juce::ScopedJuceInitialiser_GUI gui;
    writeGeneratedLibrary(temp.dataFolder(), {.presets = 3000, .types = 12, .seed = 5});
    const auto save = temp.dataFolder() / "save";
    writeBytes(save / "presetCache.dat", "1001001,1,1,1,0,0,old,map\n");
    // A whole picture (one the map could not read would be drawn again from the cache as the map
    // opens, which is not what this case looks at).
    std::string oldPicture;
    {
        juce::Image picture(juce::Image::RGB, 8, 8, true);
        picture.clear(picture.getBounds(), juce::Colours::darkseagreen);
        juce::MemoryOutputStream png;
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(picture, png));
        oldPicture.assign(static_cast<const char*>(png.getData()), png.getDataSize());
    }
    writeBytes(save / "mapBackground.png", oldPicture);

    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const auto [editor, map] = openMap(host);
    ASSERT_FALSE(map.empty()) << "no Sound MAP window shown";

    // The map's menu, its first entry chosen with the keys, as the menu takes them.
    ASSERT_EQ(std::system(("xdotool mousemove --window " + map + " 200 200 click 3 getmouselocation >/dev/null").c_str()), 0);
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    ASSERT_EQ(std::system("xdotool key Down Return"), 0);
    // The question runs its own loop inside the host's idle; OK is its Return key.
    host.send("sync");
    auto shown = [](const char* name) {
        return !commandOutput(std::string("xdotool search --onlyvisible --name '^") + name + "$'").empty();
    };
    auto waitShown = [&](const char* name) {
        for (int i = 0; i < 600 && !shown(name); ++i)
            usleep(100000);
        return shown(name);
    };
    ASSERT_TRUE(waitShown("Rebuild Preset Map")) << "no question";
    screenshot("root", "rebuild-question");
    ASSERT_EQ(std::system("xdotool key Return"), 0);
    ASSERT_FALSE(host.waitFor("synced").empty());
    ASSERT_TRUE(idleUntil(host, [&] { return shown("busy..."); })) << "no progress window";
    screenshot("root", "rebuild-progress-before-quit");

    // The host quits while the build runs.
    host.send("quit");
    EXPECT_EQ(host.finish(), 0);
    EXPECT_EQ(host.linesStarting("done").size(), 1u);
    EXPECT_EQ(readBytes(save / "presetCache.dat"), "1001001,1,1,1,0,0,old,map\n");
    EXPECT_TRUE(readBytes(save / "mapBackground.png") == oldPicture) << "the map's picture was written";
}

// Under a window manager, the map's menu on a window left alone a few seconds: its first
// right-click opens the menu, whose first entry (chosen with the keys, as the menu takes them)
// asks the rebuild's question. The GUI library lets a window's image go after three seconds
// without a paint and places the window again when it makes the next one, at the paint of that
// click; the manager answers with a configure event, and the library dismissed any menu window
// over a window with a title bar at that event: the first right-click (two, in a host) showed nothing.
TEST_F(SoundMapUnderX, TheFirstRightClickOnAMapLeftAloneOpensItsMenu)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    if (!startWindowManager(xserver))
        GTEST_SKIP() << "no window manager";
    juce::ScopedJuceInitialiser_GUI gui;
    writeLibraryAndMap();
    if (HasFatalFailure())
        return;
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const auto [editor, map] = openMap(host);
    ASSERT_FALSE(map.empty()) << "no Sound MAP window shown";
    // Time for the library to let the window's image go (the tool idles meanwhile, as a host).
    std::this_thread::sleep_for(std::chrono::seconds(4));

    ASSERT_EQ(std::system(("xdotool mousemove --window " + map + " 200 200 click 3 getmouselocation >/dev/null").c_str()), 0);
    host.send("idle 6");
    ASSERT_FALSE(host.waitFor("idled").empty());
    screenshot(map, "map-menu-first-right-click");
    ASSERT_EQ(std::system("xdotool key Down Return"), 0);
    // The question runs its own loop inside the host's idle; Escape is its Cancel.
    host.send("sync");
    bool asked = false;
    for (int i = 0; i < 100 && !(asked = shownByName("Rebuild Preset Map")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(asked) << "the menu was up and its entry asked the question";
    if (asked)
        ASSERT_EQ(std::system("xdotool key Escape"), 0);
    ASSERT_FALSE(host.waitFor("synced").empty());
    EXPECT_TRUE(idleUntil(host, [] { return !shownByName("Rebuild Preset Map"); }));
    EXPECT_EQ(host.finish(), 0);
}

// The map's window belongs to the host's window that holds the editor, as the host's own plug-in
// windows belong to it: a click in the host's window raises that window and the map stays above
// it (before, the map dropped behind at the first click in the host).
TEST_F(SoundMapUnderX, TheMapStaysAboveTheHostsWindowAtAClickInIt)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    if (!startWindowManager(xserver))
        GTEST_SKIP() << "no window manager";
    WindowSystem windows;
    ASSERT_TRUE(windows.open());
    juce::ScopedJuceInitialiser_GUI gui;
    writeLibraryAndMap();
    if (HasFatalFailure())
        return;
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const auto [editor, map] = openMap(host);
    ASSERT_FALSE(map.empty()) << "no Sound MAP window shown";
    const unsigned long hostWindow = std::stoul(editor), mapWindow = std::stoul(map);
    EXPECT_EQ(transientFor(windows.connection(), mapWindow), hostWindow);
    auto above = [&] {
        const auto order = stacking(windows.connection());
        const auto h = std::find(order.begin(), order.end(), hostWindow);
        const auto m = std::find(order.begin(), order.end(), mapWindow);
        return h != order.end() && m != order.end() && m > h;
    };
    EXPECT_TRUE(idleUntil(host, above)) << "the map opens above the host's window";

    // A click on the strip of the editor's toolbar, where no control is; the manager raises the
    // window it frames.
    ASSERT_EQ(std::system(("xdotool mousemove --window " + editor + " 1000 28 click 1 getmouselocation >/dev/null").c_str()), 0);
    host.send("idle 6");
    ASSERT_FALSE(host.waitFor("idled").empty());
    EXPECT_TRUE(above()) << "the map stays above the host's window";
    screenshot("root", "map-above-host-after-click");
    EXPECT_EQ(soundMapWindow(true), map) << "still shown";
    EXPECT_EQ(host.finish(), 0);
}

#endif
