// The sound-map window opened from the instrument's own editor (an instance in-process with the
// fake host, the editor open off-screen, the window on an X server of the test's own): a click on
// a marker loads that preset, and the editor hears of it, so the toolbar's name follows, as do
// the window's list and navigator; a preset chosen elsewhere (the toolbar's preset menu, a MIDI
// program change on the audio thread) shows in the window at the editor's next idle and enters
// its history, without loading anything again.
#include "CFrame.h"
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

#include <cstdint>
#include <cstring>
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
    void expectShown(int k, const char* when) const
    {
        SCOPED_TRACE(when);
        ASSERT_NE(entry(k), nullptr);
        EXPECT_EQ(browser().getCurrentPreset(), entry(k));
        EXPECT_EQ(browser().getPresetList().getHighlightedPreset(), entry(k));
        ASSERT_NE(marker(k), nullptr);
        EXPECT_TRUE(marker(k)->getToggleState());
        auto& navigator = browser().getMapNavigator();
        EXPECT_TRUE(navigator.getMarker().isVisible());
        EXPECT_EQ(navigator.getMarker().getX(), static_cast<int>(navigator.getWidth() * entry(k)->x / 1024));
        EXPECT_EQ(navigator.getMarker().getY(), static_cast<int>(navigator.getHeight() * entry(k)->y / 1024));
        EXPECT_EQ(browser().getBrowserBar().presetNameEditor->getText(), juce::String("P") + juce::String(k));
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

TEST_F(SoundMapEditorSessionTest, APressBetweenMarkersMovesNeitherTheSelectionNorTheHistory)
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
    facade->SetIndicePreset(0, 0, 0);
    idle();
    pressMapButton();
    ASSERT_NE(bar->getSoundMapWindow(), nullptr);
    idle();
    clickMarker(3);
    idle();
    expectShown(3, "clicked");
    ASSERT_EQ(browser().getBackHistory(), history({0}));

    // A click on the map between P1, P2, P3 and P4: the four are loaded in turn to be blended,
    // and the instance stays where the last of those loads put it, named so by the toolbar.
    auto& map = browser().getMapView();
    click(map, {235, 135});
    ASSERT_NE(map.getSlot(3), nullptr) << "four sources";
    const int last = map.getSlot(3)->presetId - 1001001;
    EXPECT_EQ(facade->GetIndiceFichier(), 0);
    EXPECT_EQ(facade->GetIndiceBanque(), 0);
    EXPECT_EQ(facade->GetIndiceInstrument(), last) << "not a preset the blend of the selectors points at";
    idle();
    idle();
    EXPECT_EQ(facade->GetIndiceInstrument(), last);
    char names[3][64] = {};
    facade->GetNouveauxNoms(names[0], names[1], names[2]);
    EXPECT_EQ(std::string(names[2]), "P" + std::to_string(last)) << "the names it stands under";
    EXPECT_EQ(plugin->getCurrentChunk().CANAL_MIDI, channelOf(last)) << "the channel of the preset it stands on, not a blend";
    EXPECT_EQ(toolbarPresetName(), "* P" + std::to_string(last)) << "the toolbar names that preset, modified by the blend";
    EXPECT_TRUE(juce::String(plugin->getCurrentChunk().originPath).endsWith("/P" + juce::String(last)))
        << plugin->getCurrentChunk().originPath;
    // Not the user's choice: the window's preset and history are as they were.
    expectShown(3, "after the press and the editor's idles");
    EXPECT_EQ(browser().getBackHistory(), history({0}));
    EXPECT_TRUE(browser().getForwardHistory().empty());

    // What the user then loads in the toolbar still enters the history.
    auto* presets = bar->getShownPresetMenu();
    ASSERT_NE(presets, nullptr);
    presets->choose(presets, 5);
    idle();
    expectShown(5, "chosen in the toolbar after the press");
    EXPECT_EQ(browser().getBackHistory(), history({0, 3}));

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
