// The map view: markers from the cache file, zoom, type filter, highlight, the nearest four, a
// press that morphs them (read beside the instance, the blend loaded under one silence), marker clicks, the rebuild's answers, and the view
// rendered to PNG with pixel probes.

#include "CPresetCache.h"
#include "CPresetMapComponent.h"
#include "DamagedPicture.h"
#include "FakeMapSupport.h"
#include "IPresetSelector.h"
#include "IUserDialogs.h"
#include "MapPicture.h"
#include "MessageLoop.h"
#include "PluginSpecific.h"
#include "SoundMapTestSupport.h"
#include "TempDataFolder.h"
#include "UserDialogs.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace
{
using namespace kleo::test;

CPresetCacheEntry entry(int id, int type, float x, float y, const char* name)
{
    CPresetCacheEntry e;
    e.presetId = id;
    e.instType = type;
    e.x = x;
    e.y = y;
    std::strncpy(e.name, name, sizeof e.name - 1);
    std::strncpy(e.author, "tester", sizeof e.author - 1);
    return e;
}

struct Selector : IPresetSelector
{
    std::vector<const CPresetCacheEntry*> chosen;
    int reloads = 0;
    void selectPreset(const CPresetCacheEntry* e) override { chosen.push_back(e); }
    void forceReloading() override { ++reloads; }
};

// Records each box by its title and the icon its call carries.
struct Dialogs : IUserDialogs
{
    bool answer = false;
    std::vector<std::string> shown;
    juce::File chooseFileToOpen(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
    juce::File chooseFileToSave(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
    bool askOkCancel(const juce::String& title, const juce::String&, const juce::String&, const juce::String&) override
    {
        shown.push_back(title.toStdString() + " (question icon)");
        return answer;
    }
    void showWarning(const juce::String& title, const juce::String&) override
    {
        shown.push_back(title.toStdString() + " (warning icon)");
    }
    bool askOkCancelWithoutIcon(const juce::String& title, const juce::String&, const juce::String& ok,
                                const juce::String& cancel) override
    {
        shown.push_back(title.toStdString() + " [" + ok.toStdString() + "|" + cancel.toStdString() + "]");
        return answer;
    }
    void showMessageWithoutIcon(const juce::String& title, const juce::String&, const juce::String& button) override
    {
        shown.push_back(title.toStdString() + " [" + button.toStdString() + "]");
    }
};

class MapViewTest : public TempDataFolderTest
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    PluginSpecific product = PluginSpecific::makeProductRecord();
    FakeSupport support;

    MapViewTest()
    {
        std::filesystem::create_directories(temp.dataFolder() / "save");
        support.product = &product;
        support.cachePath = "save/presetCache.dat";
        support.imagePath = (temp.dataFolder() / "save" / "mapBackground.png").string();
    }

    void write(const std::vector<CPresetCacheEntry>& entries)
    {
        CPresetCache cache;
        cache.getEntries() = entries;
        ASSERT_TRUE(cache.saveCache(support.cachePath.c_str(), &product));
    }
    const MapMarker& marker(CPresetMapComponent& view, int i) { return view.getMarkers()[static_cast<std::size_t>(i)]; }
};

TEST_F(MapViewTest, MarkersFollowTheCacheAndTheZoom)
{
    write({entry(1001001, 1, 100, 200, "A"), entry(1001002, 7, 1000, 10, "B")});
    CPresetMapComponent view(&support);
    ASSERT_EQ(view.getMarkers().size(), 2u);
    EXPECT_EQ(view.getWidth(), 1024);
    EXPECT_EQ(marker(view, 0).getBounds(), juce::Rectangle<int>(100, 200, 16, 16));
    EXPECT_EQ(marker(view, 0).getTooltip(), "A");

    struct Case
    {
        float zoom;
        int side, view;
    };
    for (const Case c : {Case{2.0f, 32, 2048}, Case{3.0f, 32, 3072}, Case{0.5f, 8, 512}, Case{1.0f, 16, 1024}})
    {
        view.setZoomFactor(c.zoom);
        EXPECT_EQ(view.getWidth(), c.view) << c.zoom;
        EXPECT_EQ(view.getHeight(), c.view) << c.zoom;
        EXPECT_EQ(marker(view, 1).getBounds(),
                  juce::Rectangle<int>(static_cast<int>(c.zoom * 1000), static_cast<int>(c.zoom * 10), c.side, c.side))
            << c.zoom;
    }
    // Type 7 repeats the square of type 1 in colours of its own.
    EXPECT_EQ(PresetMapButton::getShape(7).getBounds(), PresetMapButton::getShape(1).getBounds());
    EXPECT_NE(PresetMapButton::markerColour(7), PresetMapButton::markerColour(1));
    // A missing cache gives an empty map.
    std::filesystem::remove(temp.dataFolder() / "save" / "presetCache.dat");
    CPresetMapComponent empty(&support);
    EXPECT_TRUE(empty.getMarkers().empty());
    EXPECT_FALSE(empty.pressAt(10, 10));
}

TEST_F(MapViewTest, TheTypeMaskAndTheHighlight)
{
    write({entry(1, 0, 10, 10, "other"), entry(2, 1, 50, 50, "pad"), entry(3, 11, 90, 90, "keys")});
    CPresetMapComponent view(&support);
    view.updateInstVisibility(4095 & ~(1 << 1));
    EXPECT_TRUE(marker(view, 0).isVisible());
    EXPECT_FALSE(marker(view, 1).isVisible());
    EXPECT_TRUE(marker(view, 2).isVisible());
    view.updateInstVisibility(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(marker(view, i).isVisible());

    const CPresetCacheEntry* one[] = {marker(view, 1).getEntry()};
    view.highlightPresets(one, 1, false);
    EXPECT_TRUE(marker(view, 1).getToggleState());
    EXPECT_FALSE(marker(view, 1).isVisible()) << "without the flag the filter holds";
    view.highlightPresets(one, 1, true);
    EXPECT_TRUE(marker(view, 1).isVisible());
    EXPECT_FALSE(marker(view, 0).isVisible());
    EXPECT_FALSE(marker(view, 0).getToggleState());
}

TEST_F(MapViewTest, TheNearestFourAndTheirTies)
{
    // Marker centres (entry + 8): two at equal distance 100 to the right and below of (208, 208)
    // compete for the last slot; the one made first stays.
    write({entry(1, 0, 200, 200, "near1"), entry(2, 0, 210, 200, "near2"), entry(3, 0, 200, 210, "near3"),
           entry(4, 0, 900, 900, "far"), entry(5, 0, 300, 200, "tieFirst"), entry(6, 0, 200, 300, "tieSecond"),
           entry(7, 0, 600, 600, "middle")});
    CPresetMapComponent view(&support);
    const CPresetCacheEntry* found[4];
    juce::Point<float> points[4];
    view.findNearestPresets(208, 208, found, points);
    std::vector<std::string> names;
    for (auto* e : found)
        names.push_back(e != nullptr ? e->name : "-");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"near1", "near2", "near3", "tieFirst"}));
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(found[i]->name, "near2") == 0)
            EXPECT_EQ(points[i], juce::Point<float>(218, 208)) << "the marker's centre in view pixels";

    // Zoomed, the same map point finds the same markers.
    view.setZoomFactor(2.0f);
    view.findNearestPresets(416, 416, found, points);
    names.clear();
    for (auto* e : found)
        names.push_back(e->name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"near1", "near2", "near3", "tieFirst"}));

    // One visible marker: a press does nothing.
    view.updateInstVisibility(0);
    const CPresetCacheEntry* only[] = {view.getMarkers()[0].getEntry()};
    view.highlightPresets(only, 1, true);
    EXPECT_FALSE(view.pressAt(400, 400));
    EXPECT_TRUE(support.loaded.empty());
}

// The four nearest are read beside the instance, which stays on its preset; only the blend is
// loaded, under the process lock.
TEST_F(MapViewTest, APressReadsTheFourNearestAndLoadsOnlyTheBlend)
{
    write({entry(10, 0, 0, 0, "a"), entry(20, 1, 100, 0, "b"), entry(30, 2, 0, 100, "c"), entry(40, 3, 100, 100, "d"),
           entry(50, 4, 900, 900, "far")});
    CPresetMapComponent view(&support);
    Selector selector;
    view.setPresetSelector(&selector);
    ASSERT_TRUE(view.pressAt(58, 8));
    std::vector<int> read = support.read;
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<int>{10, 20, 30, 40}));
    EXPECT_TRUE(support.loaded.empty()) << "no source becomes the instance's preset";
    EXPECT_EQ(support.lockWhenLoaded, 1) << "the blend is loaded under the lock";
    EXPECT_EQ(support.chunkLoads, 1);
    EXPECT_EQ(support.lock.load(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(marker(view, i).getToggleState());
    EXPECT_FALSE(marker(view, 4).getToggleState());
    // Method 0 of the sources' ids, weighted by the distances to the markers' centres.
    float sum = 0, wsum = 0;
    for (int i = 0; i < 4; ++i)
    {
        const auto p = view.getSourcePosition(i);
        const float w = 1.0f / std::max(0.000001f, p.getDistanceFrom({58, 8}));
        sum += w * static_cast<float>(view.getSlot(i)->presetId);
        wsum += w;
    }
    EXPECT_NEAR(FakeSupport::word(support.live, 0), sum / wsum, 1e-3f);
    EXPECT_TRUE(selector.chosen.empty());

    // A click on a marker chooses its preset (MapMarkerLayerTest clicks through the window).
    view.markerClicked(marker(view, 4).getEntry());
    ASSERT_EQ(selector.chosen.size(), 1u);
    EXPECT_EQ(selector.chosen[0]->presetId, 50);
}

TEST_F(MapViewTest, RebuildAnswers)
{
    write({entry(1, 0, 10, 10, "a")});
    Dialogs dialogs;
    IUserDialogs* previous = UserDialogs::set(&dialogs);
    using End = CPresetMapComponent::RebuildEnd;
    struct Case
    {
        bool ok;
        bool started;
        End end;
        std::vector<std::string> shown;
        int reloads;
    };
    for (const Case& c :
         {Case{false, false, End::cancelled, {"Rebuild Preset Map [OK|Cancel]"}, 0},
          Case{true, true, End::cancelled, {"Rebuild Preset Map [OK|Cancel]"}, 1},
          Case{true, true, End::completed, {"Rebuild Preset Map [OK|Cancel]", "Rebuild complete [OK]"}, 1},
          Case{true, true, End::notStored, {"Rebuild Preset Map [OK|Cancel]", "Unable to rebuild (warning icon)"}, 1}})
    {
        dialogs.shown.clear();
        dialogs.answer = c.ok;
        Selector selector;
        bool started = false;
        {
            auto view = std::make_unique<CPresetMapComponent>(&support);
            view->setPresetSelector(&selector);
            auto* raw = view.get();
            raw->startRebuild = [&](std::function<void(End)> finished) {
                started = true;
                view.reset();  // the window (and this view) go before the answer comes
                finished(c.end);
            };
            raw->rebuildChosen();
        }
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(dialogs.shown, c.shown);
        EXPECT_EQ(selector.reloads, c.reloads);
    }
    UserDialogs::set(previous);
}

TEST_F(MapViewTest, AThousandMarkersOverTheBackgroundRender)
{
    std::vector<CPresetCacheEntry> entries;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(0.0f, 1000.0f);
    for (int i = 0; i < 1000; ++i)
        entries.push_back(entry(i + 1, i % 12, place(random), place(random), "p"));
    entries[0].x = 500;  // the probed marker, a square, away from the rest
    entries[0].y = 20;
    entries[0].instType = 1;
    for (auto& e : entries)
        if (&e != &entries[0] && std::abs(e.x - 500) < 40 && std::abs(e.y - 20) < 40)
            e.y += 100;
    write(entries);
    // A background of our own: a plain blue picture.
    {
        juce::Image back(juce::Image::RGB, 1024, 1024, true);
        back.clear(back.getBounds(), juce::Colour(0, 0, 200));
        juce::File file(support.imagePath);
        juce::FileOutputStream out(file);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(back, out));
    }
    CPresetMapComponent view(&support);
    ASSERT_EQ(view.getMarkers().size(), 1000u);
    ASSERT_TRUE(view.getBackground().isValid());
    const CPresetCacheEntry* first[] = {view.getMarkers()[0].getEntry()};
    view.highlightPresets(first, 1, true);

    for (float zoom : {1.0f, 2.0f})
    {
        view.setZoomFactor(zoom);
        const juce::Image image = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
        const juce::File out(juce::String(KLEO_TEST_OUTPUT_DIR) + "/map-view-zoom" + juce::String(zoom, 0) + ".png");
        out.deleteFile();
        juce::FileOutputStream stream(out);
        juce::PNGImageFormat().writeImageToStream(image, stream);

        const int side = std::min(static_cast<int>(16 * zoom), 32);
        const int x0 = static_cast<int>(500 * zoom), y0 = static_cast<int>(20 * zoom);
        EXPECT_EQ(image.getPixelAt(x0 - 5, y0 - 5).getBlue(), 200) << "background around the marker";
        const auto centre = image.getPixelAt(x0 + side / 2, y0 + side / 2);
        EXPECT_GT(centre.getGreen(), centre.getBlue() + 60) << "a pad marker glows green in its middle";
        // The highlighted marker's outline is red, on its left edge halfway down.
        const auto edge = image.getPixelAt(x0 + 1, y0 + side / 2);
        EXPECT_GT(edge.getRed(), 150) << zoom;
        EXPECT_LT(edge.getGreen(), 90) << zoom;
    }
}

// A PNG of any size made row by row (grey, one bit a pixel, all black), so a huge picture costs
// the test almost nothing.
std::string hugePng(png_uint_32 side)
{
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, side, side, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row((side + 7) / 8, 0);
    for (png_uint_32 y = 0; y < side; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

TEST_F(MapViewTest, ADamagedOrForeignPictureLeavesThePlainMap)
{
    write({entry(1, 1, 500, 500, "a"), entry(2, 2, 600, 600, "b")});
    // Our own picture: plain blue, written as the map builder writes it.
    juce::Image blue(juce::Image::RGB, 1024, 1024, true);
    blue.clear(blue.getBounds(), juce::Colour(0, 0, 200));
    juce::MemoryOutputStream written;
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(blue, written));
    const std::string good(static_cast<const char*>(written.getData()), written.getDataSize());
    {
        writeBytes(support.imagePath, good);
        CPresetMapComponent view(&support);
        ASSERT_TRUE(view.getBackground().isValid());
        EXPECT_EQ(view.getBackground().getWidth(), 1024);
        EXPECT_EQ(view.getBackground().getPixelAt(700, 100), juce::Colour(0, 0, 200));
    }

    std::string badChecksum = good;
    const auto data = badChecksum.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    badChecksum[data + 20] = static_cast<char>(badChecksum[data + 20] ^ 0x55);
    const std::string huge = hugePng(20000);
    ASSERT_GT(huge.size(), 1000u);
    ASSERT_LT(huge.size(), 4u << 20) << "small on disk, 400 million pixels inside";
    struct Case
    {
        const char* what;
        std::string bytes;  // empty: a FIFO
    };
    for (const Case& c : {Case{"cut in half", good.substr(0, good.size() / 2)}, Case{"one bad checksum", badChecksum},
                          Case{"20,000 pixels square", huge}, Case{"not a PNG", "GIF89a and so on"},
                          Case{"a FIFO", ""}})
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(support.imagePath);
        if (c.bytes.empty())
            ASSERT_EQ(mkfifo(support.imagePath.c_str(), 0600), 0);
        else
            writeBytes(support.imagePath, c.bytes);
        // The map opens (no crash, no hang, no gigabytes) on its plain colour, markers and all.
        CPresetMapComponent view(&support);
        EXPECT_FALSE(view.getBackground().isValid());
        EXPECT_EQ(view.getMarkers().size(), 2u);
        const juce::Image image = view.createComponentSnapshot({100, 100, 1, 1}, true, 1.0f);
        EXPECT_EQ(image.getPixelAt(0, 0), juce::Colour(218, 218, 225));
        std::string why;
        EXPECT_FALSE(MapPicture::load(support.imagePath, &why).isValid());
        EXPECT_FALSE(why.empty());
    }
}

// The smallest picture file whose chunk claims more than the file holds (41 bytes). The PNG library
// allocated and cleared the claimed length before it found the file's end (12 s and 2 GB on the
// editor's thread). The map opens at once on its own colour, the picture refused before the library
// reads it, and draws the picture again from its cache in the background: the damaged file is
// replaced and the open view shows the new picture.
TEST_F(MapViewTest, APictureWhoseChunkClaimsMoreThanTheFileIsRefusedAndDrawnAgain)
{
    write({entry(1, 1, 500, 500, "a"), entry(2, 2, 600, 600, "b")});
    const std::string shape = pictureWithALongChunk();
    ASSERT_EQ(shape.size(), 41u);
    writeBytes(support.imagePath, shape);
    std::string why;
    EXPECT_FALSE(MapPicture::load(support.imagePath, &why).isValid());
    EXPECT_EQ(why, "a chunk claims more bytes than the file holds");

    // The picture is written through the data folder's file access, by the path relative to it.
    support.relativeImagePath = "save/mapBackground.png";
    CPresetMapComponent view(&support);
    EXPECT_FALSE(view.getBackground().isValid());
    EXPECT_EQ(view.getMarkers().size(), 2u);
    EXPECT_EQ(view.createComponentSnapshot({100, 100, 1, 1}, true, 1.0f).getPixelAt(0, 0),
              juce::Colour(218, 218, 225));

    ASSERT_TRUE(pumpMessagesUntil([&] { return !view.isRepairingPicture() && view.getBackground().isValid(); }));
    EXPECT_EQ(view.getBackground().getWidth(), 1024);
    EXPECT_TRUE(MapPicture::load(support.imagePath).isValid());
    // The glow of the preset at (500, 500) is there, where the plain colour was.
    EXPECT_NE(view.createComponentSnapshot({500, 500, 1, 1}, true, 1.0f).getPixelAt(0, 0),
              juce::Colour(218, 218, 225));
}

// A missing picture stays missing: only the map builder or the browser's command draws one.
TEST_F(MapViewTest, AMissingPictureIsNotDrawnByTheView)
{
    write({entry(1, 1, 500, 500, "a")});
    support.relativeImagePath = "save/mapBackground.png";
    std::filesystem::remove(support.imagePath);
    {
        CPresetMapComponent view(&support);
        EXPECT_FALSE(view.isRepairingPicture());
        EXPECT_FALSE(view.getBackground().isValid());
    }
    EXPECT_FALSE(std::filesystem::exists(support.imagePath));
}

// A view closed while its picture is being drawn stops the drawing and leaves the damaged file
// as it was, rather than waiting for the picture or writing half of it.
TEST_F(MapViewTest, AViewClosedWhileItsPictureIsDrawnStopsTheDrawing)
{
    write({entry(1, 1, 500, 500, "a")});
    const std::string shape = pictureWithALongChunk();
    writeBytes(support.imagePath, shape);
    support.relativeImagePath = "save/mapBackground.png";
    {
        CPresetMapComponent view(&support);
    }
    // Either the drawing was stopped (the file untouched) or it finished first (a good picture).
    std::ifstream in(support.imagePath, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(now == shape || MapPicture::load(support.imagePath).isValid());
}
}  // namespace
