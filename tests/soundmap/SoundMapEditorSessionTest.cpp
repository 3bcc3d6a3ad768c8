// The sound-map window opened from the instrument's own editor (an instance in-process with the
// fake host, the editor open off-screen, the window on an X server of the test's own): a click on
// a marker loads that preset, and the editor hears of it, so the toolbar's name follows, as do
// the window's list and navigator; a preset chosen elsewhere (the toolbar's preset menu, a MIDI
// program change on the audio thread) shows in the window at the editor's next idle and enters
// its history, without loading anything again; a morph, on the map or the morpher, is an unsaved
// edit of the preset the user chose, which a Save stores there and nowhere else.
#include "CFrame.h"
#include "CMorpherComponent.h"
#include "ComponentClick.h"
#include "COnOffButton.h"
#include "COptionMenu.h"
#include "CPresetBrowser.h"
#include "CPresetBrowserBar.h"
#include "CPresetBrowserWindow.h"
#include "CPresetCache.h"
#include "CPresetListComponent.h"
#include "CPresetMapComponent.h"
#include "CTextEdit.h"
#include "FakeVstHost.h"
#include "GeneratedLibrary.h"
#include "KleoVarnV.h"
#include "KleoVarnVBar.h"
#include "KleoVarnVBarLayout.h"
#include "KleoVarnVEdit.h"
#include "KleoVarnVInterface.h"
#include "PrivateXServer.h"
#include "TempDataFolder.h"
#include "ViewportNavigator.h"
#include "WindowSystem.h"
#include "XScreenshot.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace kleo::test;
using namespace kleo::editor;

int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// A MIDI program change given to the plug-in by a host's audio thread, with the block after it.
void programChangeOnAnotherThread(KleoVarnV& plugin, int program)
{
    std::thread audio([&] {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.midiData[0] = static_cast<char>(0xC0);
        event.midiData[1] = static_cast<char>(program);
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&event);
        plugin.processEvents(&list);
        std::vector<float> left(512), right(512);
        float* outputs[2] = {left.data(), right.data()};
        plugin.processReplacing(nullptr, outputs, 512);
    });
    audio.join();
}

class SoundMapEditorSessionTest : public TempDataFolderTest
{
protected:
    SoundMapEditorSessionTest()
    {
        host.vendor = "Test Host";
        KleoVarnV::setEditorFactory(&createKleoVarnVEdit);
    }
    ~SoundMapEditorSessionTest() override
    {
        plugin.reset();
        KleoVarnV::setEditorFactory(nullptr);
    }

    // The MIDI channel preset P<k> listens on.
    static float channelOf(int k) { return static_cast<float>(1 + k % 3); }

    // Six pads, P0 to P5, with a map of them in the data folder; the instance with its editor open.
    // channels: each listens on its own MIDI channel (channelOf), else on all of them.
    void open(bool channels = false)
    {
        SubBankSpec pads{"Pads", {}};
        for (int k = 0; k < 6; ++k)
            pads.presets.push_back({"P" + std::to_string(k), [k, channels](ParamProgramme& r) {
                                        setValues({26}, {0.2f + 0.1f * static_cast<float>(k)})(r);
                                        if (channels)
                                            r.CANAL_MIDI = channelOf(k);
                                    }});
        writeBank(temp.dataFolder(), 0, "Session", {pads});
        plugin.reset(static_cast<KleoVarnV*>(createEffectInstance(FakeVstHost::callback)));
        ASSERT_NE(plugin, nullptr);
        ISoundMapSupport& support = *plugin;
        CPresetCache cache;
        for (int k = 0; k < 6; ++k)
        {
            CPresetCacheEntry e;
            e.presetId = 1001001 + k;
            e.instType = 1;
            e.x = 60.0f + 70.0f * static_cast<float>(k);
            e.y = 80.0f + 40.0f * static_cast<float>(k % 3);
            std::strncpy(e.name, ("P" + std::to_string(k)).c_str(), sizeof e.name - 1);
            cache.getEntries().push_back(e);
        }
        ASSERT_TRUE(cache.saveCache(support.getDefPresetCacheFName().c_str(), support.getPluginSpecific()));

        auto* edit = dynamic_cast<KleoVarnVEdit*>(plugin->getEditor());
        ASSERT_NE(edit, nullptr);
        if (hostWindow != 0)
        {
            AEffect* fx = plugin->getAeffect();
            ASSERT_EQ(fx->dispatcher(fx, effEditOpen, 0, 0, reinterpret_cast<void*>(hostWindow), 0.0f), 1);
        }
        else
            ASSERT_TRUE(edit->openOffscreen());
        bar = edit->getToolbar();
        facade = edit->getInstrumentFacade();
        ASSERT_NE(bar, nullptr);
        idle();
    }
    void idle()
    {
        AEffect* fx = plugin->getAeffect();
        fx->dispatcher(fx, effEditIdle, 0, 0, nullptr, 0.0f);
    }
    // The window opened from the toolbar on the session's first preset, P0.
    void openWindowOnP0()
    {
        facade->SetIndicePreset(0, 0, 0);
        idle();
        pressMapButton();
        ASSERT_NE(bar->getSoundMapWindow(), nullptr);
        idle();
    }
    // The toolbar's map button pressed, as its click does.
    void pressMapButton()
    {
        auto* button = dynamic_cast<COnOffButton*>(bar->getControl(kTagSoundMap));
        ASSERT_NE(button, nullptr);
        button->setValue(button->getValue() > 0.5f ? 0.0f : 1.0f);
        bar->valueChanged(button);
    }
    std::string toolbarPresetName() const
    {
        auto* name = dynamic_cast<CTextEdit*>(bar->getControl(kTagPresetName));
        return name != nullptr ? name->getText() : "";
    }
    CPresetBrowser& browser() const { return *bar->getSoundMapWindow()->getBrowser(); }
    const CPresetCacheEntry* entry(int k) const
    {
        return browser().getMapView().getPresetCache().lookupEntry(1001001 + k);
    }
    const MapMarker* marker(int k) const
    {
        for (const auto& m : browser().getMapView().getMarkers())
            if (m.getEntry() == entry(k))
                return &m;
        return nullptr;
    }
    // A click at the middle of preset k's marker, as the window system delivers it.
    void clickMarker(int k) const
    {
        click(browser().getMapView().getMarkerLayer(), marker(k)->getBounds().getCentre());
    }
    // The window shows preset k: current, highlighted on the map and in the list, the navigator's
    // marker where the map has it, and its name in the window's bar.
    // marked: its marker highlighted (after a morph the map highlights the morph's sources).
    // modified: its name after the modified mark, as the toolbar shows it.
    void expectShown(int k, const char* when, bool marked = true, bool modified = false) const
    {
        SCOPED_TRACE(when);
        ASSERT_NE(entry(k), nullptr);
        EXPECT_EQ(browser().getCurrentPreset(), entry(k));
        EXPECT_EQ(browser().getPresetList().getHighlightedPreset(), entry(k));
        ASSERT_NE(marker(k), nullptr);
        if (marked)
        {
            EXPECT_TRUE(marker(k)->getToggleState());
        }
        auto& navigator = browser().getMapNavigator();
        EXPECT_TRUE(navigator.getMarker().isVisible());
        EXPECT_EQ(navigator.getMarker().getX(), static_cast<int>(navigator.getWidth() * entry(k)->x / 1024));
        EXPECT_EQ(navigator.getMarker().getY(), static_cast<int>(navigator.getHeight() * entry(k)->y / 1024));
        EXPECT_EQ(browser().getBrowserBar().presetNameEditor->getText(),
                  juce::String(modified ? "* P" : "P") + juce::String(k));
    }
    std::vector<const CPresetCacheEntry*> history(std::initializer_list<int> ks) const
    {
        std::vector<const CPresetCacheEntry*> out;
        for (int k : ks)
            out.push_back(entry(k));
        return out;
    }

    FakeVstHost host;
    // The host's window the editor opens in (an X window id), or 0 for an editor off-screen.
    unsigned long hostWindow = 0;
    std::unique_ptr<KleoVarnV> plugin;
    KleoVarnVBar* bar = nullptr;
    KleoVarnVInterface* facade = nullptr;
};
}  // namespace

TEST_F(SoundMapEditorSessionTest, MarkerClicksReachTheEditorAndChangesElsewhereReachTheWindow)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    // The instance (and its editor and window) go before the GUI library does.
    struct Release
    {
        std::unique_ptr<KleoVarnV>& instance;
        ~Release() { instance.reset(); }
    } release{plugin};
    open();
    if (HasFatalFailure())
        return;
    // The instance starts in the bank of all presets; the session's bank is the one on the map.
    facade->SetIndicePreset(0, 0, 0);
    idle();
    pressMapButton();
    ASSERT_NE(bar->getSoundMapWindow(), nullptr);
    ASSERT_TRUE(bar->getSoundMapWindow()->isVisible());
    idle();
    expectShown(0, "opened on the plug-in's preset");
    EXPECT_TRUE(browser().getBackHistory().empty());

    // A click on P3's marker: the plug-in is on P3, and at the next idle the toolbar says so.
    ASSERT_NE(marker(3), nullptr);
    clickMarker(3);
    EXPECT_EQ(facade->GetIndiceFichier(), 0);
    EXPECT_EQ(facade->GetIndiceBanque(), 0);
    EXPECT_EQ(facade->GetIndiceInstrument(), 3);
    expectShown(3, "clicked");
    idle();
    EXPECT_EQ(toolbarPresetName(), "P3");
    expectShown(3, "after the editor's idle");
    EXPECT_EQ(browser().getBackHistory(), history({0}));

    // The toolbar's preset menu: the window follows at the same idle, and records it.
    auto* presets = bar->getShownPresetMenu();
    ASSERT_NE(presets, nullptr);
    presets->choose(presets, 5);
    EXPECT_EQ(facade->GetIndiceInstrument(), 5);
    EXPECT_EQ(browser().getCurrentPreset(), entry(3)) << "nothing before the idle";
    idle();
    EXPECT_EQ(toolbarPresetName(), "P5");
    expectShown(5, "chosen in the toolbar");
    EXPECT_EQ(browser().getBackHistory(), history({0, 3}));

    // A MIDI program change on the audio thread reaches the editor by its mailbox: one idle.
    programChangeOnAnotherThread(*plugin, 1);
    EXPECT_EQ(facade->GetIndiceInstrument(), 1);
    EXPECT_EQ(browser().getCurrentPreset(), entry(5)) << "nothing before the idle";
    idle();
    EXPECT_EQ(toolbarPresetName(), "P1");
    expectShown(1, "a MIDI program change");
    EXPECT_EQ(browser().getBackHistory(), history({0, 3, 5}));
    EXPECT_TRUE(browser().getForwardHistory().empty());

    // Back goes to P5 again, through the plug-in; the toolbar follows at its idle.
    browser().actionListenerCallback(CPresetBrowserBar::kCmdPrev);
    EXPECT_EQ(facade->GetIndiceInstrument(), 5);
    idle();
    EXPECT_EQ(toolbarPresetName(), "P5");
    expectShown(5, "back");
    EXPECT_EQ(browser().getForwardHistory(), history({1}));

    // The button again hides the window; the editor's close deletes it.
    pressMapButton();
    ASSERT_NE(bar->getSoundMapWindow(), nullptr);
    EXPECT_FALSE(bar->getSoundMapWindow()->isVisible());
    AEffect* fx = plugin->getAeffect();
    fx->dispatcher(fx, effEditClose, 0, 0, nullptr, 0.0f);
}

// A morph, on the map (a press between P1, P2, P3 and P4) or on the morpher (snapshots of P1 and
// P4), while the user's preset is P5: the instance stays on P5 (its place, names, MIDI channel and
// origin), the toolbar names it with the modified mark, the window's preset and history are as
// they were, and the toolbar's Save then writes the blend into P5's files alone: every source's
// files stay byte for byte as they were.
TEST_F(SoundMapEditorSessionTest, AMorphKeepsTheChosenPresetAndSaveWritesOnlyIntoIt)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    struct Release
    {
        std::unique_ptr<KleoVarnV>& instance;
        ~Release() { instance.reset(); }
    } release{plugin};
    open(true);
    if (HasFatalFailure())
        return;
    openWindowOnP0();
    if (HasFatalFailure())
        return;
    // Two snapshots for the morpher: P1 at North, P4 at South.
    clickMarker(1);
    idle();
    browser().actionListenerCallback(CPresetBrowserBar::kCmdSnapNorthAlt);
    clickMarker(4);
    idle();
    browser().actionListenerCallback(CPresetBrowserBar::kCmdSnapSouthAlt);

    // Every file of the library (the map's own files aside) and its bytes.
    namespace fs = std::filesystem;
    const fs::path library = temp.dataFolder() / "save";
    auto files = [&] {
        std::map<fs::path, std::string> out;
        for (const auto& f : fs::recursive_directory_iterator(library))
            if (f.is_regular_file() && f.path().parent_path() != library)
                out[f.path()] = TempDataFolder::readFile(f.path());
        return out;
    };
    // The folder of preset P<k>: the one whose name file names it.
    auto folderOf = [&](int k) {
        for (const auto& [path, bytes] : files())
            if (path.filename() == "NomInstrument" && std::string(bytes.c_str()).rfind("P" + std::to_string(k), 0) == 0)
                return path.parent_path();
        return fs::path();
    };

    auto& map = browser().getMapView();
    auto& morpher = browser().getMorpher();
    struct Case
    {
        const char* name;
        std::function<void()> morph;
        std::vector<int> sources;
    };
    const Case cases[] = {
        {"a press between markers",
         [&] {
             browser().setView(CPresetBrowser::kMapView);
             click(map, {235, 135});
         },
         {1, 2, 3, 4}},
        {"a press on the morpher",
         [&] {
             browser().setView(CPresetBrowser::kMorpherView);
             click(morpher, {256, 200});
         },
         {1, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The user's choice: P5, as it is stored (loaded again for the second case, which the
        // window, already on P5, only hears of).
        facade->SetIndicePreset(0, 0, 5);
        idle();
        expectShown(5, "chosen", false);
        const auto backBefore = browser().getBackHistory();
        const auto before = files();
        const ParamProgramme stored = plugin->getCurrentChunk();

        c.morph();
        const CMorpherUtil& util = c.sources.size() == 4 ? static_cast<const CMorpherUtil&>(map) : morpher;
        std::vector<int> sources;
        for (int i = 0; i < 4; ++i)
            if (util.getSlot(i) != nullptr)
                sources.push_back(util.getSlot(i)->presetId - 1001001);
        std::sort(sources.begin(), sources.end());
        ASSERT_EQ(sources, c.sources);
        EXPECT_NE(plugin->getCurrentChunk().CUT_OFF, stored.CUT_OFF) << "the blend is playing";
        EXPECT_EQ(facade->GetIndiceFichier(), 0);
        EXPECT_EQ(facade->GetIndiceBanque(), 0);
        EXPECT_EQ(facade->GetIndiceInstrument(), 5) << "not a source, nor a preset the blend of the selectors points at";
        idle();
        idle();
        EXPECT_EQ(facade->GetIndiceInstrument(), 5);
        char names[3][64] = {};
        facade->GetNouveauxNoms(names[0], names[1], names[2]);
        EXPECT_EQ(std::string(names[2]), "P5") << "the names it stands under";
        EXPECT_EQ(plugin->getCurrentChunk().CANAL_MIDI, channelOf(5)) << "the channel of the preset it stands on";
        EXPECT_EQ(toolbarPresetName(), "* P5") << "the toolbar names that preset, modified by the blend";
        EXPECT_TRUE(juce::String(plugin->getCurrentChunk().originPath).endsWith("/P5"))
            << plugin->getCurrentChunk().originPath;
        // Not the user's choice: the window's preset and history are as they were, its name
        // marked as the toolbar's.
        expectShown(5, "after the morph and the editor's idles", false, true);
        EXPECT_EQ(browser().getBackHistory(), backBefore);
        EXPECT_TRUE(browser().getForwardHistory().empty());

        // Save: P5's files take the blend; every other file, the sources' among them, is unchanged
        // (the name files of P5's bank and sub-bank may be written again, with the same names).
        auto* save = dynamic_cast<CControl*>(bar->getControl(kTagSave));
        ASSERT_NE(save, nullptr);
        save->setValue(1.0f);
        bar->valueChanged(save);
        idle();
        EXPECT_EQ(toolbarPresetName(), "P5");
        const fs::path p5 = folderOf(5);
        ASSERT_FALSE(p5.empty());
        const auto after = files();
        int changedInP5 = 0;
        for (const auto& [path, bytes] : after)
        {
            const auto was = before.find(path);
            const bool changed = was == before.end() || was->second != bytes;
            if (!changed)
                continue;
            if (path.parent_path() == p5)
            {
                ++changedInP5;
                continue;
            }
            const bool nameAbove = (path.filename() == "NomBanque" && path.parent_path() == p5.parent_path())
                                || (path.filename() == "NomPreset" && path.parent_path() == p5.parent_path().parent_path());
            EXPECT_TRUE(nameAbove && was != before.end() && std::string(was->second.c_str()) == bytes.c_str())
                << path << " changed";
        }
        for (const auto& [path, bytes] : before)
            EXPECT_EQ(after.count(path), 1u) << path << " went";
        EXPECT_GT(changedInP5, 0) << "the blend is stored in P5";
        for (int k : c.sources)
        {
            const fs::path source = folderOf(k);
            ASSERT_FALSE(source.empty());
            for (const auto& [path, bytes] : before)
            {
                if (path.parent_path() == source)
                {
                    EXPECT_EQ(after.at(path), bytes) << "source P" << k << ": " << path;
                }
            }
        }
    }

    // What the user then loads in the toolbar still enters the history.
    const auto backBefore = browser().getBackHistory();
    auto* presets = bar->getShownPresetMenu();
    ASSERT_NE(presets, nullptr);
    presets->choose(presets, 0);
    idle();
    expectShown(0, "chosen in the toolbar after the morphs");
    auto back = backBefore;
    back.push_back(entry(5));
    EXPECT_EQ(browser().getBackHistory(), back);

    AEffect* fx = plugin->getAeffect();
    fx->dispatcher(fx, effEditClose, 0, 0, nullptr, 0.0f);
}

// After a morph the user goes back to the preset they chose, as it is stored: a click on its
// marker, on its row in the list, or a double-click on that row (the clicks as the window system
// delivers them). The instance plays the preset's file again, the toolbar and the window name it
// without the mark, and its marker alone is highlighted; the history is as it was. (Before, each
// of the three did nothing after a morph: the blend stayed, marked, and a Save would have stored
// it.)
TEST_F(SoundMapEditorSessionTest, TheChosenPresetChosenAgainAfterAMorphIsLoadedAsStored)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    struct Release
    {
        std::unique_ptr<KleoVarnV>& instance;
        ~Release() { instance.reset(); }
    } release{plugin};
    open();
    if (HasFatalFailure())
        return;
    openWindowOnP0();
    if (HasFatalFailure())
        return;
    ISoundMapSupport& support = *plugin;

    // Every parameter the map knows, of the live sound and of P5's file read beside it.
    auto values = [&](const ParamProgramme& record) {
        std::vector<float> out;
        for (int id = support.getNextParameterID(-1); id >= 0; id = support.getNextParameterID(id))
            out.push_back(support.getParameterValue(id, record));
        return out;
    };
    ParamProgramme file{};
    ASSERT_TRUE(support.readPreset(1001006, file));
    const std::vector<float> stored = values(file);
    ASSERT_FALSE(stored.empty());

    auto rowOf = [&](int k) {
        const auto& rows = browser().getPresetList().getRows();
        return static_cast<int>(std::find(rows.begin(), rows.end(), entry(k)) - rows.begin());
    };
    auto clickRow = [&](int k) {
        auto& table = browser().getPresetList().getTable();
        click(table, table.getRowPosition(rowOf(k), true).getCentre());
    };
    struct Case
    {
        const char* name;
        std::function<void()> chooseAgain;
    };
    const Case cases[] = {
        {"a click on its marker", [&] { clickMarker(5); }},
        {"a click on its row", [&] { clickRow(5); }},
        {"a double-click on its row", [&] { clickRow(5); clickRow(5); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        browser().setView(CPresetBrowser::kMapView);
        clickMarker(5);
        idle();
        expectShown(5, "chosen");
        const auto backBefore = browser().getBackHistory();
        ASSERT_EQ(values(plugin->getCurrentChunk()), stored) << "P5 as stored";

        click(browser().getMapView(), {235, 135});
        idle();
        ASSERT_NE(values(plugin->getCurrentChunk()), stored) << "the blend is playing";
        EXPECT_EQ(toolbarPresetName(), "* P5");
        expectShown(5, "morphed", false, true);
        EXPECT_FALSE(marker(5)->getToggleState()) << "the sources are highlighted";

        if (std::string(c.name).find("row") != std::string::npos)
            browser().setView(CPresetBrowser::kListView);
        c.chooseAgain();
        EXPECT_EQ(values(plugin->getCurrentChunk()), stored) << "P5 as stored, again";
        EXPECT_FALSE(support.isPresetModified());
        idle();
        EXPECT_EQ(toolbarPresetName(), "P5");
        expectShown(5, "chosen again");
        int lit = 0;
        for (const auto& m : browser().getMapView().getMarkers())
            lit += m.getToggleState();
        EXPECT_EQ(lit, 1) << "P5's marker alone";
        EXPECT_EQ(browser().getBackHistory(), backBefore);
        EXPECT_TRUE(browser().getForwardHistory().empty());
    }

    AEffect* fx = plugin->getAeffect();
    fx->dispatcher(fx, effEditClose, 0, 0, nullptr, 0.0f);
}

// The editor open in the host's window, the Sound MAP window over part of it; the user closes the
// map with the window system's close box. The window system then asks the editor to paint the
// area the map uncovered, and the GUI library may paint it before the editor's next idle (its own
// paint timer runs among the window events a host's idle hands over). That paint drew the toolbar's
// button, switched off by the close a moment before, but put only the uncovered area on screen:
// the button's area kept the lit picture, and with nothing left marked, no idle redrew it. Here
// the library's paint is let in between on purpose; after the next idle the window shows what the
// editor drew.
TEST_F(SoundMapEditorSessionTest, AfterTheCloseBoxTheButtonShowsOffThoughTheUncoveredAreaWasPaintedFirst)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    WindowSystem windows;
    ASSERT_TRUE(windows.open());
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    struct Release
    {
        std::unique_ptr<KleoVarnV>& instance;
        ~Release() { instance.reset(); }
    } release{plugin};
    // Where the editor host tool puts its window: the map's window at (20, 50) then lies over the
    // editor's left part, and the button (the toolbar's right part) stays clear of it.
    Display* display = windows.connection();
    hostWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 40, KleoVarnVEdit::kWidth,
                                     KleoVarnVEdit::kHeight, 0, 0, 0);
    XMapWindow(display, hostWindow);
    XSync(display, False);
    open();
    if (HasFatalFailure())
        return;
    CFrame* frame = bar->getFrame();
    CView* button = bar->getControl(kTagSoundMap);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(button, nullptr);
    const CRect r = button->getViewSize();
    const juce::Rectangle<int> area(static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.width()),
                                    static_cast<int>(r.height()));
    const auto drawn = [&] { return vstgui_juce::renderFrame(*frame).getClippedImage(area).createCopy(); };
    const auto shown = [&](const char* name) {
        return screenshot(std::to_string(hostWindow), name).getClippedImage(area).createCopy();
    };
    // The host's idle (the window events and the library's own paints that wait, then the
    // editor's idle) until `done` holds; the limit only ends a hung run.
    const auto idleUntilItHolds = [&](auto done) {
        for (int i = 0; i < 600; ++i)
        {
            if (done())
                return true;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
            idle();
        }
        return done();
    };
    ASSERT_TRUE(idleUntilItHolds([&] { return sameImage(shown("session-button-off"), drawn()); })) << "the editor shows";
    const juce::Image off = drawn();

    pressMapButton();
    CPresetBrowserWindow* map = bar->getSoundMapWindow();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(idleUntilItHolds([&] {
        const juce::Image on = drawn();
        return !sameImage(on, off) && sameImage(shown("session-button-on"), on);
    })) << "the button shows on";
    ASSERT_TRUE(map->isShowing());

    // The close box; the window goes at the window event, and the button is marked for the next
    // idle.
    ASSERT_TRUE(windows.requestClose(std::to_string(reinterpret_cast<std::uintptr_t>(map->getWindowHandle()))));
    const auto until = juce::Time::getMillisecondCounter() + 60000;
    while (map->isVisible() && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    ASSERT_FALSE(map->isVisible()) << "the window stays shown";
    EXPECT_EQ(dynamic_cast<CControl*>(button)->getValue(), 0.0f);
    // The area the map uncovered is painted by the library itself, before any idle: that paint
    // draws every view marked since the last idle, the button among them. The window system asks
    // for it when the map leaves the screen; asked again here for that area (as it would be for
    // a window that went only now), so the paint comes whatever the server's timing.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, hostWindow, &root, &parent, &children, &count) && count == 1) << "the editor's window";
    const Window editorWindow = children[0];
    XFree(children);
    XClearArea(display, editorWindow, 20, 10, 640, 542, True);
    XSync(display, False);
    while (button->isDirty() && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    ASSERT_FALSE(button->isDirty()) << "the library did not paint the uncovered area";
    EXPECT_TRUE(sameImage(drawn(), off)) << "the editor drew the button off";

    // The host's idles then show it: at once, or once the library has seen its last paint reach
    // the server (it holds new paints back until then).
    EXPECT_TRUE(idleUntilItHolds([&] { return sameImage(shown("session-button-closed"), off); }))
        << "the window still shows the button on";

    AEffect* fx = plugin->getAeffect();
    fx->dispatcher(fx, effEditClose, 0, 0, nullptr, 0.0f);
}
