// The sound map on a fresh install, opened from the instrument's own editor (an instance
// in-process with the fake host, the editor off-screen, the window on an X server of the test's
// own): over a library of factory banks alone and no map yet, the first open builds the map on the
// builder's thread under its progress window while the editor's idles go on (the empty map behind
// it saying nothing of how to build one), and the window then shows every sound; a library with the user's own banks is not built unasked, and its empty map
// says in one line how to build it.
#include "COnOffButton.h"
#include "CPresetBrowser.h"
#include "CPresetBrowserWindow.h"
#include "CPresetCache.h"
#include "CPresetMapComponent.h"
#include "FakeVstHost.h"
#include "KleoVarnV.h"
#include "KleoVarnVBar.h"
#include "KleoVarnVBarLayout.h"
#include "KleoVarnVEdit.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVTestSupport.h"
#include "PrivateXServer.h"
#include "ReadOnlyFolder.h"
#include "TempDataFolder.h"
#include "WindowSystem.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
using namespace kleo::test;
using namespace kleo::editor;

int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

RecordEdit cutoff(float v)
{
    return [v](ParamProgramme& r) { r.CUT_OFF = v; };
}

class FirstMapTest : public TempDataFolderTest
{
protected:
    FirstMapTest()
    {
        host.vendor = "Test Host";
        KleoVarnV::setEditorFactory(&createKleoVarnVEdit);
    }
    ~FirstMapTest() override
    {
        plugin.reset();
        KleoVarnV::setEditorFactory(nullptr);
    }

    // Six sounds in two typed sub-banks, in a factory bank or a bank of the user's.
    void writeLibrary(bool factory)
    {
        writeBank(temp.dataFolder(), 0, factory ? "Tiny FACTORY" : "Tiny",
                  {{"Pads", {{"P1", cutoff(0.2f)}, {"P2", cutoff(0.3f)}, {"P3", cutoff(0.4f)}}},
                   {"Basses", {{"B1", cutoff(0.5f)}, {"B2", cutoff(0.6f)}, {"B3", cutoff(0.7f)}}}});
    }
    void openEditor()
    {
        if (plugin == nullptr)
            plugin.reset(static_cast<KleoVarnV*>(createEffectInstance(FakeVstHost::callback)));
        ASSERT_NE(plugin, nullptr);
        auto* edit = dynamic_cast<KleoVarnVEdit*>(plugin->getEditor());
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->openOffscreen());
        bar = edit->getToolbar();
        ASSERT_NE(bar, nullptr);
        idle();
    }
    void closeEditor()
    {
        AEffect* fx = plugin->getAeffect();
        fx->dispatcher(fx, effEditClose, 0, 0, nullptr, 0.0f);
        bar = nullptr;
    }
    // A host's idle: the editor's, and the GUI library's messages (the test's thread is its
    // message thread, which a host's idle hands its messages to).
    void idle()
    {
        AEffect* fx = plugin->getAeffect();
        fx->dispatcher(fx, effEditIdle, 0, 0, nullptr, 0.0f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    void pressMapButton()
    {
        auto* button = dynamic_cast<COnOffButton*>(bar->getControl(kTagSoundMap));
        ASSERT_NE(button, nullptr);
        button->setValue(button->getValue() > 0.5f ? 0.0f : 1.0f);
        bar->valueChanged(button);
    }
    CPresetBrowser* browser() const
    {
        return bar->getSoundMapWindow() != nullptr ? bar->getSoundMapWindow()->getBrowser() : nullptr;
    }
    std::filesystem::path mapFile() const { return temp.dataFolder() / "save" / "presetCache.dat"; }
    // The browser as drawn, kept as a picture: the count of the empty map's dark text pixels where
    // its line goes.
    int notePixels(const char* picture)
    {
        const juce::Image image = browser()->createComponentSnapshot(browser()->getLocalBounds());
        juce::File file(juce::String((std::filesystem::path(KLEO_TEST_OUTPUT_DIR) / (std::string(picture) + ".png")).string()));
        file.deleteFile();
        {
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
        // Where the line goes, the viewport's scroll bars left out.
        const juce::Rectangle<int> line = browser()->getEmptyMapNote().getBounds().withWidth(
            browser()->getMapViewport().getMaximumVisibleWidth());
        int dark = 0;
        for (int y = line.getY(); y < line.getBottom(); ++y)
            for (int x = line.getX(); x < line.getRight(); ++x)
                dark += image.getPixelAt(x, y).getBrightness() < 0.4f;
        return dark;
    }

    FakeVstHost host;
    std::unique_ptr<KleoVarnV> plugin;
    KleoVarnVBar* bar = nullptr;
};
}  // namespace

TEST_F(FirstMapTest, AFactoryLibraryIsMappedAtTheFirstOpenWithoutHoldingTheHost)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    WindowSystem windows;
    ASSERT_TRUE(windows.open());
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    writeLibrary(true);
    openEditor();
    ASSERT_TRUE(plugin->isFactoryLibraryOnly());
    ASSERT_FALSE(std::filesystem::exists(mapFile()));
    // A sound of the bank (the instance starts on the "All" bank, which the map does not hold).
    dynamic_cast<KleoVarnVEdit*>(plugin->getEditor())->getInstrumentFacade()->SetIndicePreset(0, 1, 2);
    idle();

    pressMapButton();
    ASSERT_NE(browser(), nullptr);
    EXPECT_TRUE(browser()->getMapView().getMarkers().empty()) << "the window opens on the map there is";
    EXPECT_TRUE(bar->isFirstMapBuilding()) << "and the map is built at once";
    // Behind the progress window, the map being replaced says nothing of how to build one.
    EXPECT_FALSE(browser()->getEmptyMapNote().isVisible());
    EXPECT_EQ(notePixels("first-map-building"), 0);
    // The editor's idles go on while the builder's thread works: the host is not held.
    const auto start = std::chrono::steady_clock::now();
    int idles = 0;
    while (bar->isFirstMapBuilding() && std::chrono::steady_clock::now() - start < std::chrono::minutes(3))
    {
        idle();
        ++idles;
    }
    ASSERT_FALSE(bar->isFirstMapBuilding()) << "the build ends";
    EXPECT_GT(idles, 1);
    EXPECT_TRUE(std::filesystem::exists(mapFile()));

    // The window shows the built map, its six sounds, and opens on the instance's preset.
    ASSERT_NE(browser(), nullptr);
    EXPECT_TRUE(bar->getSoundMapWindow()->isVisible());
    EXPECT_EQ(browser()->getMapView().getMarkers().size(), 6u);
    EXPECT_FALSE(browser()->getEmptyMapNote().isVisible());
    idle();
    ASSERT_NE(browser()->getCurrentPreset(), nullptr);
    EXPECT_EQ(std::string(browser()->getCurrentPreset()->name), "B3");
    auto* button = dynamic_cast<COnOffButton*>(bar->getControl(kTagSoundMap));
    EXPECT_EQ(button->getValue(), 1.0f);

    // The next editor reads the map as it is: nothing is built again.
    closeEditor();
    openEditor();
    pressMapButton();
    ASSERT_NE(browser(), nullptr);
    EXPECT_FALSE(bar->isFirstMapBuilding());
    EXPECT_EQ(browser()->getMapView().getMarkers().size(), 6u);
    closeEditor();
    plugin.reset();
}

// The editor goes while the first map is being built: the build ends by itself, writes the map,
// and reaches nothing of the toolbar that went.
TEST_F(FirstMapTest, AnEditorClosedDuringTheFirstBuildIsLeftAlone)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    WindowSystem windows;
    ASSERT_TRUE(windows.open());
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    writeLibrary(true);
    openEditor();
    pressMapButton();
    ASSERT_TRUE(bar->isFirstMapBuilding());
    closeEditor();
    // The build's end comes with the GUI library's loop, which runs on without the editor.
    for (int i = 0; i < 6000 && !std::filesystem::exists(mapFile()); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_TRUE(std::filesystem::exists(mapFile()));
    openEditor();
    pressMapButton();
    ASSERT_NE(browser(), nullptr);
    EXPECT_EQ(browser()->getMapView().getMarkers().size(), 6u);
    closeEditor();
    plugin.reset();
}

// A first build that cannot store its map (a data folder that cannot be written) leaves the map
// empty: once the build has ended, it says how to build it.
TEST_F(FirstMapTest, AFirstBuildThatStoresNothingLeavesTheEmptyMapSayingHow)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    WindowSystem windows;
    ASSERT_TRUE(windows.open());
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    writeLibrary(true);
    openEditor();
    ReadOnlyFolder readOnly(temp.dataFolder() / "save");
    pressMapButton();
    ASSERT_NE(browser(), nullptr);
    ASSERT_TRUE(bar->isFirstMapBuilding());
    EXPECT_FALSE(browser()->getEmptyMapNote().isVisible());
    const auto start = std::chrono::steady_clock::now();
    while (bar->isFirstMapBuilding() && std::chrono::steady_clock::now() - start < std::chrono::minutes(3))
        idle();
    ASSERT_FALSE(bar->isFirstMapBuilding()) << "the build ends";
    EXPECT_FALSE(std::filesystem::exists(mapFile()));
    ASSERT_NE(browser(), nullptr);
    EXPECT_TRUE(browser()->getMapView().getMarkers().empty());
    EXPECT_TRUE(browser()->getEmptyMapNote().isShowing());
    EXPECT_GT(notePixels("first-map-not-stored"), 50);
    closeEditor();
    plugin.reset();
}

TEST_F(FirstMapTest, AUsersLibraryIsNotBuiltUnaskedAndItsEmptyMapSaysHow)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    WindowSystem windows;
    ASSERT_TRUE(windows.open());
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    writeLibrary(false);
    openEditor();
    ASSERT_FALSE(plugin->isFactoryLibraryOnly());
    pressMapButton();
    ASSERT_NE(browser(), nullptr);
    EXPECT_FALSE(bar->isFirstMapBuilding());
    EXPECT_TRUE(browser()->getMapView().getMarkers().empty());
    const juce::Label& note = browser()->getEmptyMapNote();
    EXPECT_TRUE(note.isShowing());
    EXPECT_EQ(note.getText(), "This map is empty: right-click it and choose \"Rebuild map...\"");
    EXPECT_GT(notePixels("empty-map-with-its-line"), 50);
    // One line, wholly inside the map's view.
    EXPECT_LE(note.getFont().getStringWidthFloat(note.getText()), static_cast<float>(note.getWidth()));
    EXPECT_TRUE(browser()->getMapViewport().getBounds().contains(note.getBounds()));
    // The list view has its own rows, and no such line.
    browser()->setView(CPresetBrowser::kListView);
    EXPECT_FALSE(note.isVisible());
    browser()->setView(CPresetBrowser::kMapView);
    EXPECT_TRUE(note.isVisible());

    // A picture of the window as shown.
    const auto image = bar->getSoundMapWindow()->createComponentSnapshot(bar->getSoundMapWindow()->getLocalBounds());
    juce::File file(juce::String((std::filesystem::path(KLEO_TEST_OUTPUT_DIR) / "empty-map.png").string()));
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    closeEditor();
    plugin.reset();
}
