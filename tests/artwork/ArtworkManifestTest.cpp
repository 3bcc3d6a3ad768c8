// The manifest holds every bitmap the editor's panels, styles and keyboards ask for, at the size
// and frame count they draw it with, and the plug-in's compiled table holds exactly those
// bitmaps as PNGs that decode to that size.

#include "ArtworkTestSupport.h"
#include "CBitmap.h"
#include "KleoVarnVStyleTables.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace
{
using kleo::artwork::ArtworkEntry;
using kleo::artwork::findArtwork;
using kleo::artwork::Look;

struct Expected
{
    const char* what;
    int number;
    int frameWidth;
    int frameHeight;
    int frames;
};

class ArtworkManifestTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

// Frame i of a strip.
juce::Image frameOf(const juce::Image& strip, const ArtworkEntry& e, int i)
{
    return strip.getClippedImage({0, i * e.frameHeight, e.frameWidth, e.frameHeight});
}

double frameDifference(const juce::Image& strip, const ArtworkEntry& e, int a, int b)
{
    const juce::Rectangle<int> r(0, 0, e.frameWidth, e.frameHeight);
    return kleo::test::meanDifference(strip, r.withY(a * e.frameHeight), strip, r.withY(b * e.frameHeight));
}

TEST_F(ArtworkManifestTest, NumbersAreUniqueAndSorted)
{
    const auto& all = kleo::artwork::artworkManifest();
    ASSERT_FALSE(all.empty());
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(all[i - 1].number, all[i].number) << "bitmap " << all[i].number << " listed twice or out of order";
}

TEST_F(ArtworkManifestTest, PagesTransitionsAndKeysHaveTheirSizes)
{
    std::vector<Expected> cases;
    for (int skin : kleo::artwork::kSkins)
    {
        cases.push_back({"front page background", 1000 + skin, 1016, 605, 1});
        cases.push_back({"open page background", 1001 + skin, 1016, 605, 1});
        for (int f = 1; f <= 10; ++f)
            cases.push_back({"page transition", 4000 + skin + f - 1, 1016, 413, 1});
    }
    const Expected keys[] = {
        {"C and F", 7000, 33, 190, 3}, {"top C", 7002, 32, 190, 3}, {"D", 7003, 33, 190, 3},
        {"E and B", 7004, 33, 190, 3}, {"lowest F", 7005, 33, 190, 2}, {"G", 7006, 33, 190, 3},
        {"A", 7007, 33, 190, 3},      {"black keys", 7009, 32, 115, 2},
        // the toolkit's own keyboards, where they do not share the strip's keys
        {"toolkit C", 7001, 21, 122, 3}, {"toolkit B", 7008, 21, 48, 3}, {"toolkit keyboard", 7010, 775, 122, 1},
        {"eight-frame lowest C", 5000, 20, 127, 8}, {"eight-frame F", 5005, 20, 127, 8},
        {"eight-frame G", 5006, 28, 127, 8}, {"eight-frame A", 5007, 26, 127, 8}, {"eight-frame B", 5008, 24, 127, 8},
    };
    cases.insert(cases.end(), std::begin(keys), std::end(keys));

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.number));
        const ArtworkEntry* e = findArtwork(c.number);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->frameWidth, c.frameWidth);
        EXPECT_EQ(e->frameHeight, c.frameHeight);
        EXPECT_EQ(e->frames, c.frames);
    }
}

TEST_F(ArtworkManifestTest, EveryStyleFindsItsBitmapWithItsFrames)
{
    using namespace kleo::editor;
    for (std::size_t i = 0; i < kKnobStyles.size(); ++i)
    {
        const auto& s = kKnobStyles[i];
        SCOPED_TRACE("knob style " + std::to_string(i));
        const ArtworkEntry* e = findArtwork(s.bitmap);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->frameWidth, s.width);
        EXPECT_EQ(e->frameHeight, s.height);
        EXPECT_EQ(e->frames, s.frames);
        EXPECT_EQ(e->transparent(), s.transparent) << "knob strips are opaque unless the style keys magenta";
    }
    for (std::size_t i = 0; i < kSwitchStyles.size(); ++i)
    {
        const auto& s = kSwitchStyles[i];
        SCOPED_TRACE("switch style " + std::to_string(i));
        const ArtworkEntry* e = findArtwork(s.bitmap);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->frameWidth, s.width);
        EXPECT_EQ(e->frameHeight, s.height);
        // A strip taller than its positions would be read as having a disabled frame.
        EXPECT_EQ(e->frames, s.positions);
        EXPECT_TRUE(e->transparent()) << "every switch style draws with its colour key";
        EXPECT_EQ(e->reversed(), s.reversed);
    }
    for (const auto& s : kSliderStyles)
    {
        const ArtworkEntry* e = findArtwork(s.cursor);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->frameWidth, std::abs(s.cursorX1 - s.cursorX2));
        EXPECT_EQ(e->frameHeight, std::abs(s.cursorY1 - s.cursorY2));
    }
    for (std::size_t i = 0; i < kButtonStyles.size(); ++i)
    {
        const auto& s = kButtonStyles[i];
        SCOPED_TRACE("button style " + std::to_string(i));
        for (int number : {s.bitmap, s.disabledBitmap})
        {
            if (number == 0)
                continue;
            const ArtworkEntry* e = findArtwork(number);
            ASSERT_NE(e, nullptr) << number;
            EXPECT_EQ(e->frames, 2) << "rows off and on";
            if (s.width > 0)
            {
                EXPECT_EQ(e->frameWidth, s.width);
            }
            if (s.height > 0)
            {
                EXPECT_EQ(e->frameHeight, s.height);
            }
        }
    }
}

TEST_F(ArtworkManifestTest, CompiledTableHoldsExactlyTheManifestAsPngs)
{
    std::set<int> compiled;
    for (const auto& r : kleo::resources::compiledBitmaps())
        compiled.insert(static_cast<int>(r.id));
    std::set<int> listed;
    for (const auto& e : kleo::artwork::artworkManifest())
        listed.insert(e.number);
    EXPECT_EQ(compiled, listed);

    for (const auto& e : kleo::artwork::artworkManifest())
    {
        SCOPED_TRACE(e.number);
        const auto* r = kleo::resources::findCompiledBitmap(e.number);
        ASSERT_NE(r, nullptr);
        ASSERT_GT(r->size, 8u);
        juce::MemoryInputStream bytes(r->data, r->size, false);
        EXPECT_TRUE(juce::PNGImageFormat().canUnderstand(bytes));
        const juce::Image image = kleo::test::compiledImage(e.number);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), e.width());
        EXPECT_EQ(image.getHeight(), e.height());
    }
    EXPECT_EQ(kleo::resources::findCompiledBitmap(1), nullptr);
}

// Installed as the view layer's table, the compiled bitmaps are what CBitmap loads by number.
TEST_F(ArtworkManifestTest, BitmapsLoadByNumberOnceInstalled)
{
    kleo::resources::installCompiledBitmaps();
    for (int number : {1000, 1201, 4209, 3001, 3044, 7009, 4505, 4617, 9001})
    {
        SCOPED_TRACE(number);
        const ArtworkEntry* e = findArtwork(number);
        ASSERT_NE(e, nullptr);
        CBitmap bitmap(number);
        ASSERT_TRUE(bitmap.isLoaded());
        EXPECT_EQ(bitmap.getWidth(), e->width());
        EXPECT_EQ(bitmap.getHeight(), e->height());
    }
    EXPECT_FALSE(CBitmap(4817).isLoaded()) << "no bitmap behind a number outside the manifest";
    BitmapResources::setTable(nullptr, 0);
}

// Transparent looks are keyed: each frame has magenta around the control and no pinkish fringe
// (a pixel half way to magenta would survive the colour key). Opaque looks have no magenta.
TEST_F(ArtworkManifestTest, ColourKeyOnlyWhereTheLookIsTransparent)
{
    for (const auto& e : kleo::artwork::artworkManifest())
    {
        if (e.look == Look::PanelBackground || e.look == Look::PageTransition)
            continue;
        SCOPED_TRACE(e.number);
        const juce::Image strip = kleo::test::compiledImage(e.number);
        ASSERT_TRUE(strip.isValid());
        for (int f = 0; f < e.frames; ++f)
        {
            const kleo::test::Pixels px(strip);
            int magenta = 0, fringe = 0;
            for (int y = f * e.frameHeight; y < (f + 1) * e.frameHeight; ++y)
                for (int x = 0; x < e.frameWidth; ++x)
                {
                    const auto c = px.at(x, y);
                    if (kleo::test::isMagenta(c))
                        ++magenta;
                    else if (c.getRed() > 200 && c.getBlue() > 200 && c.getGreen() < 60)
                        ++fringe;
                }
            if (e.transparent())
                EXPECT_GT(magenta, 0) << "frame " << f;
            else
                EXPECT_EQ(magenta, 0) << "frame " << f;
            EXPECT_EQ(fringe, 0) << "frame " << f;
        }
    }
}

// Each frame shows another state: a strip whose frames were all drawn alike, or stacked with a
// wrong height, would show one look for every value.
TEST_F(ArtworkManifestTest, FramesShowDifferentStates)
{
    for (const auto& e : kleo::artwork::artworkManifest())
    {
        if (e.frames < 2)
            continue;
        SCOPED_TRACE(e.number);
        const juce::Image strip = kleo::test::compiledImage(e.number);
        ASSERT_TRUE(strip.isValid());
        EXPECT_GT(frameDifference(strip, e, 0, e.frames - 1), 0.5);
        if (e.frames > 8)
            continue;
        for (int f = 1; f < e.frames; ++f)
            EXPECT_GT(frameDifference(strip, e, f - 1, f), 0.1) << "frames " << f - 1 << " and " << f;
    }
}

// The pointer of a knob frame: where the pointer's colour is, relative to the turning centre.
juce::Point<float> pointerDirection(const juce::Image& strip, const ArtworkEntry& e, int frame)
{
    const kleo::test::Pixels f(frameOf(strip, e, frame));
    const float cx = static_cast<float>(e.frameWidth / 2);
    const float cy = static_cast<float>(e.frameHeight / 2);
    float sx = 0.0f, sy = 0.0f;
    int n = 0;
    for (int y = 0; y < e.frameHeight; ++y)
        for (int x = 0; x < e.frameWidth; ++x)
            if (kleo::test::colourDistance(f.at(x, y), kleo::artwork::colours::pointer) < 40)
            {
                sx += static_cast<float>(x) - cx;
                sy += static_cast<float>(y) - cy;
                ++n;
            }
    return n > 0 ? juce::Point<float>(sx / static_cast<float>(n), sy / static_cast<float>(n)) : juce::Point<float>();
}

// Value 0 points down-left, the middle up, value 1 down-right: the same turning as the knob's
// circular drag (30 to 330 degrees clockwise from straight down), so a knob follows the mouse.
TEST_F(ArtworkManifestTest, KnobPointersTurnClockwiseFromBottomLeft)
{
    for (int number : {3001, 3030, 3039, 3046, 2010, 3052})
    {
        SCOPED_TRACE(number);
        const ArtworkEntry* e = findArtwork(number);
        ASSERT_NE(e, nullptr);
        const juce::Image strip = kleo::test::compiledImage(number);
        const auto low = pointerDirection(strip, *e, 0);
        const auto mid = pointerDirection(strip, *e, e->frames / 2);
        const auto high = pointerDirection(strip, *e, e->frames - 1);
        EXPECT_LT(low.x, -1.0f);
        EXPECT_GT(low.y, 1.0f);
        EXPECT_LT(mid.y, -2.0f);
        EXPECT_NEAR(mid.x, 0.0f, 1.5f);
        EXPECT_GT(high.x, 1.0f);
        EXPECT_GT(high.y, 1.0f);
    }
}

// A switch of the front page: the "on" frame lights the slot in the accent colour, "off" does
// not; a reversed switch shows "on" in its first frame.
TEST_F(ArtworkManifestTest, SwitchFramesLightWhenOn)
{
    struct Case
    {
        int number;
        int offFrame;
        int onFrame;
    };
    const Case cases[] = {{3018, 0, 1}, {3005, 0, 1}, {3043, 0, 1}, {3044, 1, 0}, {3078, 0, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.number);
        const ArtworkEntry* e = findArtwork(c.number);
        ASSERT_NE(e, nullptr);
        const juce::Image strip = kleo::test::compiledImage(c.number);
        const juce::Rectangle<int> frame(0, 0, e->frameWidth, e->frameHeight);
        const int litOff = kleo::test::countNear(strip, frame.withY(c.offFrame * e->frameHeight),
                                                 kleo::artwork::colours::accent, 30);
        const int litOn = kleo::test::countNear(strip, frame.withY(c.onFrame * e->frameHeight),
                                                kleo::artwork::colours::accent, 30);
        EXPECT_EQ(litOff, 0);
        EXPECT_GT(litOn, 10);
    }
}
}  // namespace
