// The map's markers as a user meets them, on an X server of the test's own: the map view in a
// window of its own, events through its peer as the window system delivers them. The pointer
// over a marker lights it white and names its preset; a click chooses it; a press between
// markers reaches the map (the morph) and chooses nothing; each marker keeps its type's colours
// and the highlight's red outline. A real right-click (xdotool) opens "Rebuild map..." at the
// pointer, wherever on the map it was, and the menu's window is placed there on the X server.
#include "ComponentClick.h"
#include "CPresetCache.h"
#include "CPresetMapComponent.h"
#include "FakeMapSupport.h"
#include "IPresetSelector.h"
#include "MessageLoop.h"
#include "PluginSpecific.h"
#include "PrivateXServer.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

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

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    return out;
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

struct Selector : IPresetSelector
{
    std::vector<const CPresetCacheEntry*> chosen;
    void selectPreset(const CPresetCacheEntry* e) override { chosen.push_back(e); }
};

// The view on the desktop at a known place, its markers from a cache file in the data folder.
class MapMarkerLayerTest : public TempDataFolderTest
{
protected:
    static constexpr int kLeft = 60;
    static constexpr int kTop = 40;

    void makeView(const std::vector<CPresetCacheEntry>& entries)
    {
        std::filesystem::create_directories(temp.dataFolder() / "save");
        support.product = &product;
        support.cachePath = "save/presetCache.dat";
        support.imagePath = (temp.dataFolder() / "save" / "mapBackground.png").string();
        CPresetCache cache;
        cache.getEntries() = entries;
        ASSERT_TRUE(cache.saveCache(support.cachePath.c_str(), &product));
        view = std::make_unique<CPresetMapComponent>(&support);
        view->setPresetSelector(&selector);
        view->setTopLeftPosition(kLeft, kTop);
        view->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        view->setVisible(true);
    }
    juce::Colour pixel(juce::Point<int> at) { return view->createComponentSnapshot({at.x, at.y, 1, 1}).getPixelAt(0, 0); }

    PluginSpecific product = PluginSpecific::makeProductRecord();
    FakeSupport support;
    Selector selector;
    std::unique_ptr<CPresetMapComponent> view;
};
}  // namespace

TEST_F(MapMarkerLayerTest, HoverClickAndPressBetweenMarkers)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    // A pad (green), a bass (blue) over it, half covering it, and two more for the morph's four.
    makeView({entry(10, 1, 100, 100, "Warm Pad"), entry(20, 2, 108, 100, "Deep Bass"), entry(30, 3, 300, 300, "Lead"),
              entry(40, 4, 120, 300, "Noise")});
    ASSERT_NE(view->getPeer(), nullptr);
    auto& layer = view->getMarkerLayer();
    const auto& markers = view->getMarkers();

    // Colours by type: the pad's visible half glows green, the bass blue.
    const auto padCentre = juce::Point<int>(103, 108);
    const auto bassCentre = markers[1].getBounds().getCentre();
    EXPECT_GT(pixel(padCentre).getGreen(), pixel(padCentre).getBlue() + 60);
    EXPECT_GT(pixel(bassCentre).getBlue(), pixel(bassCentre).getGreen() + 60);

    // Over the overlap the later marker is the one under the pointer: it lights and names itself.
    moveTo(*view, {112, 108});
    EXPECT_EQ(layer.getHoveredMarker(), 1);
    EXPECT_EQ(layer.getTooltip(), "Deep Bass");
    const auto lit = pixel(bassCentre);
    EXPECT_GT(lit.getRed(), 240);
    EXPECT_GT(lit.getBlue(), 240);
    moveTo(*view, padCentre);
    EXPECT_EQ(layer.getTooltip(), "Warm Pad");
    moveTo(*view, {600, 600});
    EXPECT_EQ(layer.getHoveredMarker(), -1);
    EXPECT_EQ(layer.getTooltip(), "");
    EXPECT_LT(pixel(bassCentre).getRed(), 100) << "back to its colours once the pointer left";

    // A click on a marker chooses it, and nothing else happens.
    click(*view, {112, 108});
    ASSERT_EQ(selector.chosen.size(), 1u);
    EXPECT_EQ(selector.chosen[0]->presetId, 20);
    EXPECT_TRUE(support.loaded.empty());

    // A press between markers is the map's: the four nearest are read and blended.
    click(*view, {200, 200});
    EXPECT_EQ(selector.chosen.size(), 1u) << "no marker chosen";
    EXPECT_EQ(support.read.size(), 4u);
    EXPECT_TRUE(support.loaded.empty());
    EXPECT_EQ(support.chunkLoads, 1);
    EXPECT_TRUE(markers[2].getToggleState()) << "the sources are highlighted";
    const auto leadEdge = markers[2].getBounds().getCentre().withX(markers[2].getBounds().getX() + 1);
    EXPECT_GT(pixel(leadEdge).getRed(), 150) << "in the highlight's red";

    // Hidden by the type filter, a marker is neither drawn nor hit: the press goes to the map.
    view->updateInstVisibility(4095 & ~(1 << 2));
    support.loaded.clear();
    click(*view, {112, 108});
    EXPECT_EQ(selector.chosen.size(), 2u);
    EXPECT_EQ(selector.chosen[1]->presetId, 10) << "the pad under the hidden bass";

    view.reset();
}

TEST_F(MapMarkerLayerTest, TheRebuildMenuOpensAtThePointer)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    makeView({entry(10, 1, 100, 100, "A"), entry(20, 2, 900, 900, "B")});
    ASSERT_NE(view->getPeer(), nullptr);
    // A menu stays up only while the process has the keyboard focus, as in a host's window.
    const auto window = std::to_string(static_cast<unsigned long>(
        reinterpret_cast<juce::pointer_sized_uint>(view->getPeer()->getNativeHandle())));
    ASSERT_TRUE(pumpMessagesUntil([&] {
        run("xdotool windowfocus " + window + " 2>/dev/null");
        return juce::Process::isForegroundProcess();
    }));

    auto menuWindow = []() -> juce::Component* {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent(i); c != nullptr && c->getName() == "menu" && c->isShowing())
                return c;
        return nullptr;
    };
    struct Case
    {
        int x, y;
    };
    for (const Case c : {Case{700, 600}, Case{300, 200}})
    {
        SCOPED_TRACE(c.x);
        // A real right-click there: the pointer moved by the X server, the button pressed and
        // released.
        const juce::Point<int> pointer(kLeft + c.x, kTop + c.y);
        run("xdotool mousemove " + std::to_string(pointer.x) + " " + std::to_string(pointer.y) + " click 3");
        ASSERT_TRUE(pumpMessagesUntil([&] { return menuWindow() != nullptr && menuWindow()->getPeer() != nullptr; }));
        juce::Component* menu = menuWindow();
        // The menu's own window on the X server, as the window system places it: its corner at
        // the pointer (the menu's border aside), not at the map's corner.
        const auto handle = static_cast<unsigned long>(
            reinterpret_cast<juce::pointer_sized_uint>(menu->getPeer()->getNativeHandle()));
        ASSERT_TRUE(pumpMessagesUntil([&] {
            return run("xdotool getwindowgeometry " + std::to_string(handle)).find("Position:") != std::string::npos;
        }));
        const std::string geometry = run("xdotool getwindowgeometry " + std::to_string(handle));
        int x = -1, y = -1;
        const auto position = geometry.find("Position:");
        ASSERT_NE(position, std::string::npos) << geometry;
        ASSERT_EQ(std::sscanf(geometry.c_str() + position, "Position: %d,%d", &x, &y), 2) << geometry;
        EXPECT_LE(std::abs(x - pointer.x), 12) << geometry;
        EXPECT_LE(std::abs(y - pointer.y), 12) << geometry;
        EXPECT_EQ(menu->getScreenPosition(), juce::Point<int>(x, y));
        EXPECT_TRUE(support.read.empty()) << "a right-click does not morph";
        EXPECT_EQ(support.chunkLoads, 0);
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE(pumpMessagesUntil([&] { return menuWindow() == nullptr; }));
    }
    view.reset();
}
