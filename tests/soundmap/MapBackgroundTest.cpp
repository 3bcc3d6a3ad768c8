#include "CPresetCache.h"
#include "ISoundMapSupport.h"
#include "InstColors.h"
#include "KleoVarnVSoundMap.h"
#include "PluginSpecific.h"
#include "SoundMapTestSupport.h"
#include "TempDataFolder.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace kleo::test;

CPresetCacheEntry at(float x, float y, int type)
{
    CPresetCacheEntry e;
    e.x = x;
    e.y = y;
    e.instType = type;
    return e;
}

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb pixel(const juce::Image& image, int x, int y)
{
    const juce::Colour c = image.getPixelAt(x, y);
    return {c.getRed(), c.getGreen(), c.getBlue()};
}

// The picture as the plain formula gives it: every preset over every cell, column by column.
std::vector<Rgb> plainPicture(const std::vector<CPresetCacheEntry>& entries)
{
    std::vector<float> cells(1024 * 1024 * 3);
    for (std::size_t c = 0; c < cells.size(); c += 3)
    {
        cells[c] = 0.1f;
        cells[c + 1] = 0.2f;
        cells[c + 2] = 0.1f;
    }
    for (const auto& e : entries)
    {
        const InstColor colour = kInstColors[static_cast<std::size_t>(e.instType)];
        for (int i = 0; i < 1024; ++i)
            for (int j = 0; j < 1024; ++j)
            {
                const float dx = e.x - static_cast<float>(i);
                const float dy = e.y - static_cast<float>(j);
                const float d2 = dx * dx + dy * dy;
                float f = static_cast<float>(40.0f - std::pow(static_cast<double>(d2), static_cast<double>(0.33f)));
                if (f < 0.0f)
                    f = 0.0f;
                float* cell = &cells[(static_cast<std::size_t>(j) * 1024 + i) * 3];
                cell[0] += colour.red * f;
                cell[1] += colour.green * f;
                cell[2] += colour.blue * f;
            }
    }
    float high = 0.0f, low = 10000000.0f;
    for (float v : cells)
    {
        high = std::max(high, v);
        low = std::min(low, v);
    }
    const float k = 215.0f / (high - low);
    std::vector<Rgb> out(1024 * 1024);
    for (int j = 0; j < 1024; ++j)
        for (int i = 0; i < 1024; ++i)
        {
            const float* cell = &cells[(static_cast<std::size_t>(j) * 1024 + i) * 3];
            out[static_cast<std::size_t>(j) * 1024 + i] = {static_cast<int>((cell[0] - low) * k + 40.0f) & 0xFF,
                                                            static_cast<int>((cell[1] - low) * k + 40.0f) & 0xFF,
                                                            static_cast<int>((cell[2] - low) * k + 40.0f) & 0xFF};
        }
    return out;
}

class MapBackgroundTest : public TempDataFolderTest
{
protected:
    MapBackgroundTest()
    {
        std::filesystem::create_directories(temp.dataFolder() / "save");
        support.setLinks(KleoVarnVSoundMap::Links{nullptr, nullptr, nullptr, &product});
    }
    std::filesystem::path image() const { return temp.dataFolder() / "save" / "mapBackground.png"; }

    PluginSpecific product = PluginSpecific::makeProductRecord();
    // The plug-in's sound-map side with nothing behind it but the product record: the paths.
    KleoVarnVSoundMap support;
};
}  // namespace

TEST_F(MapBackgroundTest, TheGlowOfPresetsAsTheFormulaGivesIt)
{
    struct Probe
    {
        int x, y;
        Rgb colour;
    };
    struct Case
    {
        const char* name;
        std::vector<CPresetCacheEntry> entries;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"no preset: every pixel the lowest red and blue, the highest green", {},
         {{0, 0, {40, 255, 40}}, {511, 700, {40, 255, 40}}, {1023, 1023, {40, 255, 40}}}},
        {"one preset of type 0 at the corner",
         {at(0, 0, 0)},
         {{0, 0, {252, 255, 252}}, {100, 0, {141, 144, 141}}, {0, 100, {141, 144, 141}}, {300, 0, {40, 42, 40}},
          {1023, 1023, {40, 42, 40}}}},
        {"rows are the map's y, columns its x",
         {at(1023, 1023, 3)},
         {{1023, 1023, {255, 78, 77}}, {0, 0, {40, 41, 40}}, {1023, 923, {142, 58, 57}}, {923, 1023, {142, 58, 57}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPresetCache cache;
        cache.getEntries() = c.entries;
        const auto picture = cache.createBackground();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->getWidth(), 1024);
        EXPECT_EQ(picture->getHeight(), 1024);
        EXPECT_EQ(picture->getFormat(), juce::Image::RGB);
        for (const Probe& p : c.probes)
            EXPECT_EQ(pixel(*picture, p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
    }
}

// Each preset is drawn only within its reach and the rows are shared among threads; the picture
// is still the plain formula's to the last bit.
TEST_F(MapBackgroundTest, TheWindowedThreadedPictureEqualsThePlainFormula)
{
    const std::vector<CPresetCacheEntry> entries = {at(0.25f, 1022.6f, 1), at(511.5f, 511.5f, 11), at(530.3f, 480.7f, 4),
                                                    at(1023.0f, 0.0f, 7), at(700.9f, 260.1f, 9)};
    CPresetCache cache;
    cache.getEntries() = entries;
    const auto picture = cache.createBackground();
    ASSERT_NE(picture, nullptr);
    const auto plain = plainPicture(entries);
    int differing = 0;
    for (int j = 0; j < 1024; ++j)
        for (int i = 0; i < 1024; ++i)
            differing += !(pixel(*picture, i, j) == plain[static_cast<std::size_t>(j) * 1024 + i]);
    EXPECT_EQ(differing, 0);
}

TEST_F(MapBackgroundTest, EntriesWithoutAPlaceOrAColourCannotSpoilThePicture)
{
    CPresetCache cache;
    cache.getEntries() = {at(std::numeric_limits<float>::quiet_NaN(), 3, 1), at(10, 10, 99), at(10, 10, -4)};
    const auto picture = cache.createBackground();
    ASSERT_NE(picture, nullptr);
    // The two at (10, 10) glow as "other" (type 0, grey, twice); the one without a place is left out.
    EXPECT_EQ(pixel(*picture, 10, 10), (Rgb{253, 255, 253}));
    EXPECT_EQ(pixel(*picture, 3, 3).r, pixel(*picture, 3, 3).b);
}

TEST_F(MapBackgroundTest, TheFileIsA1024By1024RgbPng)
{
    CPresetCache cache;
    cache.getEntries() = {at(300, 200, 2), at(800, 900, 10)};
    ASSERT_TRUE(cache.computeBackImage(&support));
    const std::string bytes = readBytes(image());
    // IHDR: width, height, bit depth 8, colour type 2 (RGB, no alpha).
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    auto be32 = [&](std::size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16)
             | (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    EXPECT_EQ(be32(16), 1024u);
    EXPECT_EQ(be32(20), 1024u);
    EXPECT_EQ(uint8_t(bytes[24]), 8);
    EXPECT_EQ(uint8_t(bytes[25]), 2);

    const juce::Image decoded = juce::ImageFileFormat::loadFrom(juce::File(image().string()));
    ASSERT_TRUE(decoded.isValid());
    EXPECT_EQ(decoded.getWidth(), 1024);
    EXPECT_EQ(decoded.getHeight(), 1024);
    const auto picture = cache.createBackground();
    for (auto [x, y] : {std::pair{300, 200}, {800, 900}, {0, 0}, {512, 512}})
        EXPECT_EQ(pixel(decoded, x, y), pixel(*picture, x, y));
    std::filesystem::copy_file(image(), outputFolder() / "map-background-two-presets.png",
                               std::filesystem::copy_options::overwrite_existing);
}

TEST_F(MapBackgroundTest, AFailedOpenWriteOrStopKeepsTheOldPicture)
{
    CPresetCache cache;
    cache.getEntries() = {at(300, 200, 2)};
    ASSERT_TRUE(cache.computeBackImage(&support));
    const std::string old = "an older picture";
    writeBytes(image(), old);
    {
        NoMoreOpenFiles noFiles;
        EXPECT_FALSE(cache.computeBackImage(&support));
    }
    EXPECT_EQ(readBytes(image()), old);
    {
        FileSizeLimit small(4096);
        EXPECT_FALSE(cache.computeBackImage(&support));
    }
    EXPECT_EQ(readBytes(image()), old);
    int rows = 0;
    EXPECT_FALSE(cache.computeBackImage(&support, [&] { return ++rows < 50; }));
    EXPECT_EQ(readBytes(image()), old);
    EXPECT_TRUE(std::filesystem::is_directory(image().parent_path()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(image().parent_path()), {}), 1)
        << "no temporary file left beside it";
}
