// The sound-map window through the toolbar's support, on an X server of its own: the button's
// presses make, hide and show the same window; preset changes wait for a visible window and only
// the last one arrives; the close button only hides; the plug-in's close request and the editor's
// close delete it; a rebuild closes it and the next window reads the new cache.

#include "CMapLookAndFeel.h"
#include "COnOffButton.h"
#include "CPresetBrowser.h"
#include "CPresetBrowserWindow.h"
#include "CPresetCache.h"
#include "CPresetMapComponent.h"
#include "FakeMapSupport.h"
#include "MapBuilderSettings.h"
#include "PluginSpecific.h"
#include "PrivateXServer.h"
#include "SMToolbarSupport.h"
#include "SoundMapDialogs.h"
#include "SoundMapTestSupport.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

extern "C" {
using XErrorHandlerFunction = int (*)(void*, void*);
XErrorHandlerFunction XSetErrorHandler(XErrorHandlerFunction);
}

namespace
{
using namespace kleo::test;

int ignoreXError(void*, void*)
{
    return 0;
}

CPresetCacheEntry entry(int id, int type, float x, float y, const char* name)
{
    CPresetCacheEntry e;
    e.presetId = id;
    e.instType = type;
    e.x = x;
    e.y = y;
    std::strncpy(e.name, name, sizeof e.name - 1);
    return e;
}

// The toolbar's part: hidden windows stay (outside the maker's standalone host).
struct Toolbar : SMToolbarSupport
{
    int hiddenReports = 0;
    void processWindowVisibilityChanged(juce::DocumentWindow*) override { ++hiddenReports; }
    void setButton(COnOffButton* b) { soundMapButton = b; }
};

struct Dialogs : ISoundMapDialogs
{
    int menuAnswer = 0;
    int weightsAnswer = 0;
    int showMenu(const std::vector<std::pair<int, juce::String>>&) override { return menuAnswer; }
    void showMessage(const juce::String&, const juce::String&, const juce::String&) override {}
    void copyToClipboard(const juce::String&) override {}
    int editWeights(juce::Component*) override { return weightsAnswer; }
};

// The plug-in's close request reaches the toolbar, as the editor passes it on.
struct Support : FakeSupport
{
    Toolbar* toolbar = nullptr;
    void closeSoundMap() override
    {
        FakeSupport::closeSoundMap();
        if (toolbar != nullptr)
            toolbar->removePresetBrowser();
    }
};

class SoundMapToolbarTest : public TempDataFolderTest
{
protected:
    PluginSpecific product = PluginSpecific::makeProductRecord();
    Support support;
    Dialogs dialogs;

    SoundMapToolbarTest()
    {
        std::filesystem::create_directories(temp.dataFolder() / "save");
        support.product = &product;
        support.cachePath = "save/presetCache.dat";
        support.imagePath = (temp.dataFolder() / "save" / "mapBackground.png").string();
        write({entry(1001001, 1, 100, 100, "A"), entry(1001002, 2, 400, 100, "B"), entry(1001003, 3, 100, 400, "C")});
    }
    void write(const std::vector<CPresetCacheEntry>& entries)
    {
        CPresetCache cache;
        cache.getEntries() = entries;
        ASSERT_TRUE(cache.saveCache(support.cachePath.c_str(), &product));
    }
    static CPresetBrowser& browserOf(Toolbar& t) { return *t.getSoundMapWindow()->getBrowser(); }
};

// The GUI library on the test's private screen, with the plug-in's look.
struct Gui
{
    Gui()
    {
        XSetErrorHandler(ignoreXError);
        juce::LookAndFeel::setDefaultLookAndFeel(&laf);
    }
    ~Gui() { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }
    juce::ScopedJuceInitialiser_GUI init;
    CMapLookAndFeel laf;
};

TEST_F(SoundMapToolbarTest, ThreePressesPendingChangesAndTheCloseButton)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    Gui gui;
    ISoundMapDialogs* previous = SoundMapDialogs::set(&dialogs);
    COnOffButton button(CRect(0, 0, 20, 20), nullptr, 1, nullptr);
    {
        Toolbar toolbar;
        toolbar.setButton(&button);
        toolbar.presetChangedSoundMap(1001001, false);  // before any window: waits
        toolbar.idleSoundMap();
        EXPECT_TRUE(toolbar.isPresetChangePending());

        toolbar.showPresetBrowser(&support);
        auto* window = toolbar.getSoundMapWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isOnDesktop());
        EXPECT_EQ(window->getName(), "Sound MAP");
        EXPECT_EQ(window->getContentComponent()->getBounds().getWidth(), 640);
        EXPECT_EQ(window->getContentComponent()->getBounds().getHeight(), 542);
        EXPECT_TRUE(window->isUsingNativeTitleBar());
        EXPECT_EQ(button.getValue(), 1.0f);
        // The first idle after opening delivers the plug-in's preset: the browser starts on it.
        toolbar.idleSoundMap();
        EXPECT_FALSE(toolbar.isPresetChangePending());
        EXPECT_EQ(browserOf(toolbar).getCurrentPreset()->presetId, 1001001);
        EXPECT_TRUE(support.loaded.empty()) << "shown, not loaded again";

        // State that a hide keeps.
        browserOf(toolbar).actionListenerCallback("ZI");
        browserOf(toolbar).actionListenerCallback("fn");

        toolbar.showPresetBrowser(&support);  // hides
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(button.getValue(), 0.0f);
        EXPECT_EQ(toolbar.hiddenReports, 1);
        // Changes while hidden: only the last arrives, once shown.
        toolbar.presetChangedSoundMap(1001002, false);
        toolbar.presetChangedSoundMap(1001003, false);
        toolbar.idleSoundMap();
        EXPECT_TRUE(toolbar.isPresetChangePending());
        EXPECT_EQ(browserOf(toolbar).getCurrentPreset()->presetId, 1001001);

        toolbar.showPresetBrowser(nullptr);  // the same window again
        EXPECT_EQ(toolbar.getSoundMapWindow(), window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(button.getValue(), 1.0f);
        toolbar.idleSoundMap();
        EXPECT_EQ(browserOf(toolbar).getCurrentPreset()->presetId, 1001003);
        EXPECT_EQ(browserOf(toolbar).getBackHistory().size(), 1u) << "B never arrived";
        EXPECT_DOUBLE_EQ(browserOf(toolbar).getZoomSlider().getValue(), 2.0);
        EXPECT_EQ(browserOf(toolbar).getSnapshotCount(), 1);

        // The title bar's close button only hides.
        window->closeButtonPressed();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(toolbar.getSoundMapWindow(), window);
        EXPECT_EQ(button.getValue(), 0.0f);
        toolbar.showPresetBrowser(&support);
        EXPECT_EQ(toolbar.getSoundMapWindow(), window);
        EXPECT_TRUE(window->isVisible());

        // A look at the window as shown.
        const auto image = window->createComponentSnapshot(window->getLocalBounds());
        juce::FileOutputStream out(juce::File((outputFolder() / "sound-map-window.png").string()));
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);

        // The editor's close: off the desktop, deleted, the button at 0.
        toolbar.deleteSoundMapComponents();
        EXPECT_EQ(toolbar.getSoundMapWindow(), nullptr);
        EXPECT_EQ(button.getValue(), 0.0f);
        toolbar.removePresetBrowser();  // nothing left: nothing happens

        toolbar.showPresetBrowser(&support);  // a new window with a new browser
        EXPECT_EQ(browserOf(toolbar).getCurrentPreset(), nullptr);
        EXPECT_EQ(browserOf(toolbar).getSnapshotCount(), 0);
    }  // the toolbar's destruction deletes its window
    SoundMapDialogs::set(previous);
}

TEST_F(SoundMapToolbarTest, ARebuildClosesTheWindowAndTheNextReadsTheNewCache)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    Gui gui;
    ISoundMapDialogs* previous = SoundMapDialogs::set(&dialogs);
    COnOffButton button(CRect(0, 0, 20, 20), nullptr, 1, nullptr);
    Toolbar toolbar;
    toolbar.setButton(&button);
    support.toolbar = &toolbar;

    toolbar.showPresetBrowser(&support);
    EXPECT_EQ(browserOf(toolbar).getMapView().getMarkers().size(), 3u);
    // The map changes on disk; the open window keeps its own.
    write({entry(1, 1, 10, 10, "X"), entry(2, 2, 20, 20, "Y")});
    dialogs.menuAnswer = CPresetBrowser::kMds;
    dialogs.weightsAnswer = MapBuilderSettings::kOkResult;
    // "MDS" rebuilds from the plug-in's presets (none here: the fake answers no preset ids) and
    // the plug-in's close request deletes the window inside the command.
    write({entry(1, 1, 10, 10, "X"), entry(2, 2, 20, 20, "Y")});
    browserOf(toolbar).actionListenerCallback("T");
    EXPECT_EQ(toolbar.getSoundMapWindow(), nullptr);
    EXPECT_EQ(support.closeRequests, 1);
    EXPECT_EQ(button.getValue(), 0.0f);

    write({entry(1, 1, 10, 10, "X"), entry(2, 2, 20, 20, "Y")});
    toolbar.showPresetBrowser(&support);
    EXPECT_EQ(browserOf(toolbar).getMapView().getMarkers().size(), 2u);
    toolbar.deleteSoundMapComponents();
    SoundMapDialogs::set(previous);
}
}  // namespace
