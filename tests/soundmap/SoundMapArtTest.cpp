// The sound map window's pictures as compiled in (drawn at build time by tools/artwork): each
// decodes at the size the window lays it out on; buttons are plates with a clear outside and a
// label that stands out from the plate, the zoom buttons plates on the panel's ground; the
// compass is opaque.

#include "CInstSelectorComponent.h"
#include "CMorpherComponent.h"
#include "CMorpherUtil.h"
#include "CPresetBrowser.h"
#include "CPresetBrowserBar.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
enum class Kind
{
    Button,   // a plate with its label
    Zoom,     // a zoom button: a plate 32 wide with its label, on the panel's dark ground
    Opaque,   // fills its whole frame
    Cursor,   // clear but for the cross and its letter
};

struct Picture
{
    const char* name;
    const char* png;
    int pngSize;
    int width;
    int height;
    Kind kind;
};

#define KLEO_PICTURE(cls, n, w, h, kind) Picture{#cls "::" #n, cls::n##_png, cls::n##_pngSize, w, h, Kind::kind}

const Picture kPictures[] = {
    KLEO_PICTURE(CMorpherUtil, arrowMorph, 24, 24, Cursor),
    KLEO_PICTURE(CPresetBrowser, zoomout, 34, 23, Zoom),
    KLEO_PICTURE(CPresetBrowser, zoomoutdown, 34, 23, Zoom),
    KLEO_PICTURE(CPresetBrowser, zoomin, 34, 23, Zoom),
    KLEO_PICTURE(CPresetBrowser, zoomindown, 34, 23, Zoom),
    KLEO_PICTURE(CPresetBrowser, zoomactual, 34, 23, Zoom),
    KLEO_PICTURE(CPresetBrowser, zoomactualdown, 34, 23, Zoom),
    KLEO_PICTURE(CPresetBrowser, zoomfill, 34, 23, Zoom),
    KLEO_PICTURE(CPresetBrowser, zoomfilldown, 34, 23, Zoom),
    KLEO_PICTURE(CPresetBrowserBar, snap1, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, snap1on, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, snap1down, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, snap2, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, snap2on, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, snap2down, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, snap3, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, snap3on, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, snap3down, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, snap4, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, snap4on, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, snap4down, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, arrowprevious, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, arrowpreviousdown, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, arrownext, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, arrownextdown, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, map, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, mapdown, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, columns, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, columnsdown, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, compassIcon, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, compassIcondown, 38, 23, Button),
    KLEO_PICTURE(CPresetBrowserBar, toola, 24, 24, Button),
    KLEO_PICTURE(CPresetBrowserBar, tbbackground, 640, 30, Opaque),
    KLEO_PICTURE(CInstSelectorComponent, all, 38, 23, Button),
    KLEO_PICTURE(CInstSelectorComponent, alldown, 38, 23, Button),
    KLEO_PICTURE(CInstSelectorComponent, none, 38, 23, Button),
    KLEO_PICTURE(CInstSelectorComponent, nonedown, 38, 23, Button),
    KLEO_PICTURE(CMorpherComponent, compass3inverted, 512, 512, Opaque),
};
#undef KLEO_PICTURE

float distance(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getPerceivedBrightness() - b.getPerceivedBrightness());
}

TEST(SoundMapArtTest, EveryPictureDecodesAtItsLayoutSizeAndReads)
{
    for (const auto& p : kPictures)
    {
        SCOPED_TRACE(p.name);
        ASSERT_NE(p.png, nullptr);
        ASSERT_GT(p.pngSize, 0);
        const juce::Image image = juce::ImageFileFormat::loadFrom(p.png, static_cast<std::size_t>(p.pngSize));
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), p.width);
        EXPECT_EQ(image.getHeight(), p.height);
        const int w = p.width, h = p.height;
        switch (p.kind)
        {
        case Kind::Opaque:
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
                EXPECT_EQ(image.getPixelAt(x, y).getAlpha(), 255) << x << "," << y;
            break;
        case Kind::Cursor:
            // The hot spot (8, 8) is drawn, the far corner of the letter's plate too, the
            // opposite corner is clear.
            EXPECT_EQ(image.getPixelAt(8, 8).getAlpha(), 255);
            EXPECT_EQ(image.getPixelAt(23, 23).getAlpha(), 255);
            EXPECT_EQ(image.getPixelAt(23, 0).getAlpha(), 0);
            break;
        case Kind::Zoom:
        case Kind::Button:
        {
            // Rounded: the corner pixel is clear (a zoom button's the panel's ground, as the
            // two columns right of its plate, which the next button or the window's edge
            // covers), the middle of each edge is the plate's rim.
            const int plateWidth = p.kind == Kind::Zoom ? 32 : w;
            const juce::Colour ground(0xff292b2a);
            if (p.kind == Kind::Zoom)
            {
                for (const auto& [x, y] : {std::pair{0, 0}, std::pair{plateWidth - 1, h - 1}, std::pair{w - 1, h / 2}})
                    EXPECT_EQ(image.getPixelAt(x, y), ground) << x << "," << y;
            }
            else
            {
                EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0);
                EXPECT_EQ(image.getPixelAt(w - 1, h - 1).getAlpha(), 0);
            }
            EXPECT_EQ(image.getPixelAt(w / 2, 0).getAlpha(), 255);
            EXPECT_EQ(image.getPixelAt(0, h / 2).getAlpha(), 255);
            if (p.kind == Kind::Zoom)
                EXPECT_GT(distance(image.getPixelAt(plateWidth - 1, h / 2), ground), 0.05f) << "the right rim";
            // The label: pixels near the middle that stand well apart from the plate's colour
            // inside its rim.
            const juce::Colour plate = image.getPixelAt(3, 3);
            int ink = 0;
            for (int y = 4; y < h - 4; ++y)
                for (int x = 4; x < plateWidth - 4; ++x)
                    ink += distance(image.getPixelAt(x, y), plate) > 0.25f ? 1 : 0;
            EXPECT_GE(ink, 6) << "no legible label";
            break;
        }
        }
    }
}
}  // namespace
