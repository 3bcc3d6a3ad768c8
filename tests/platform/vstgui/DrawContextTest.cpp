// Drawing of the VSTGUI layer, checked on the pixels of off-screen images: pixel coverage of the
// shapes, text ink, bitmaps with colour keys and alpha, exclusive-or drawing, clipping and copies,
// lines whose ends lie any distance outside the image.
#include "ChildProcess.h"
#include "VstguiTestSupport.h"

#include <array>
#include <climits>
#include <random>
#include <set>
#include <sstream>
#include <utility>

using namespace kleo::test;

namespace
{
// The images are read back as juce::Colour, so the backgrounds given to the contexts as CColor
// constants need counterparts of that type to compare with.
const juce::Colour kWhite(255, 255, 255);
const juce::Colour kBlack(0, 0, 0);

// Pixels that differ from the background, as a set of points.
std::vector<juce::Point<int>> changed(const juce::Image& image, juce::Colour background)
{
    // The points come out row by row, but callers rely only on their number, their bounds or a set
    // built from them.
    std::vector<juce::Point<int>> out;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (!sameRGB(image.getPixelAt(x, y), background))
                out.emplace_back(x, y);
    return out;
}

juce::Rectangle<int> boundsOf(const std::vector<juce::Point<int>>& points)
{
    // An empty rectangle stands for "no point yet": the first point replaces it instead of being
    // joined to it, or every result would stretch to the origin. No points at all give (0, 0) with
    // size 0 by 0, and the single point (4, 4) gives {4, 4, 1, 1}.
    juce::Rectangle<int> r;
    for (auto p : points)
        r = r.isEmpty() ? juce::Rectangle<int>(p.x, p.y, 1, 1) : r.getUnion({p.x, p.y, 1, 1});
    return r;
}

// A picture with every pixel different, so a wrong restore cannot hide.
void paintPattern(COffscreenContext& context)
{
    // The pixels are set in the image behind the context, so neither its draw mode nor its clip
    // plays a part. In the 30 by 24 image of the exclusive-or test the largest channel values are
    // 29 * 7 = 203, 23 * 5 = 115 and 52 * 3 = 156. None wraps, so red alone tells the column and
    // green the row.
    auto& image = vstgui_juce::imageOf(context);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt(x, y, juce::Colour(static_cast<juce::uint8>(x * 7), static_cast<juce::uint8>(y * 5),
                                                static_cast<juce::uint8>((x + y) * 3)));
}
} // namespace

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class DrawContextTest : public VstguiFixture
{
};

TEST_F(DrawContextTest, ShapesCoverTheDocumentedPixels)
{
    // The bounds and the count work together: a shape with holes can have the right bounds, and a
    // shifted shape can have the right count.
    struct Case
    {
        const char* name;
        std::function<void(CDrawContext&)> draw;
        juce::Rectangle<int> bounds;   // of the changed pixels
        int count;                     // how many changed
    };
    // Fills leave out the right and bottom edges, while strokes include them. The rectangle (2, 2,
    // 6, 5) therefore strokes a box of 5 by 4, whose border is 2 * 5 + 2 * 4 - 4 = 14 pixels, or
    // 20 with the inside. The wide line puts a 3 by 3 brush on x = 5 to 9, which covers 4 to 10 in
    // three rows, 21 pixels. The triangle has rows of 8, 7, down to 1 pixels, 36 in all.
    const Case cases[] = {
        {"filled rectangle is half-open", [](CDrawContext& c) { c.fillRect(CRect(2, 3, 7, 5)); }, {2, 3, 5, 2}, 10},
        {"stroked rectangle runs through its corners", [](CDrawContext& c) { c.drawRect(CRect(2, 2, 6, 5)); }, {2, 2, 5, 4}, 14},
        {"filled and stroked covers the corners' box", [](CDrawContext& c) { c.drawRect(CRect(2, 2, 6, 5), kDrawFilledAndStroked); }, {2, 2, 5, 4}, 20},
        {"line keeps both ends", [](CDrawContext& c) { c.moveTo(CPoint(1, 1)); c.lineTo(CPoint(8, 1)); }, {1, 1, 8, 1}, 8},
        {"line to the same point marks it", [](CDrawContext& c) { c.moveTo(CPoint(4, 4)); c.lineTo(CPoint(4, 4)); }, {4, 4, 1, 1}, 1},
        {"diagonal line", [](CDrawContext& c) { c.moveTo(CPoint(0, 0)); c.lineTo(CPoint(5, 5)); }, {0, 0, 6, 6}, 6},
        {"wide line", [](CDrawContext& c) { c.setLineWidth(3); c.moveTo(CPoint(5, 5)); c.lineTo(CPoint(9, 5)); }, {4, 4, 7, 3}, 21},
        {"ellipse shrunk to a point", [](CDrawContext& c) { c.drawEllipse(CRect(6, 6, 6, 6)); }, {6, 6, 1, 1}, 1},
        {"point", [](CDrawContext& c) { c.drawPoint(CPoint(9, 2), kBlackCColor); }, {9, 2, 1, 1}, 1},
        {"filled triangle", [](CDrawContext& c) { const CPoint p[3] = {{0, 0}, {8, 0}, {0, 8}}; c.drawPolygon(p, 3, kDrawFilled); }, {0, 0, 8, 8}, 36},
        {"offset moves everything", [](CDrawContext& c) { c.setOffset(CPoint(3, 4)); c.fillRect(CRect(0, 0, 2, 2)); }, {3, 4, 2, 2}, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh context, since some of them change the line width or the offset
        // and would shift the cases after them.
        COffscreenContext context(nullptr, 16, 16, kWhiteCColor);
        // Fill and frame share one colour because the count doesn't tell a filled pixel from a
        // stroked one.
        context.setFillColor(kBlackCColor);
        context.setFrameColor(kBlackCColor);
        c.draw(context);
        const auto ink = changed(vstgui_juce::imageOf(context), kWhite);
        EXPECT_EQ(boundsOf(ink), c.bounds);
        EXPECT_EQ(static_cast<int>(ink.size()), c.count);
    }
}

TEST_F(DrawContextTest, EllipseOutlineIsClosedAndInsideItsRectangle)
{
    COffscreenContext context(nullptr, 40, 30, kWhiteCColor);
    context.setFrameColor(kRedCColor);
    context.drawEllipse(CRect(5, 4, 35, 24));
    const auto& image = vstgui_juce::imageOf(context);
    // The outline includes the right and bottom edges, so columns 5 to 35 make 31 and rows 4 to 24
    // make 21.
    EXPECT_EQ(boundsOf(changed(image, kWhite)), juce::Rectangle<int>(5, 4, 31, 21));
    // Closed: the middle row meets the outline exactly twice, on both edges.
    int crossings = 0;
    // A crossing is counted where ink follows background, so an outline several pixels thick at
    // one side still counts once. The test for x == 0 comes first to keep the look at the left
    // neighbour inside the image.
    for (int x = 0; x < 40; ++x)
        if (!sameRGB(image.getPixelAt(x, 14), kWhite) && (x == 0 || sameRGB(image.getPixelAt(x - 1, 14), kWhite)))
            ++crossings;
    EXPECT_EQ(crossings, 2);
    // (20, 14) is the centre of the rectangle; it stays white because the default style strokes
    // without filling.
    EXPECT_TRUE(sameRGB(image.getPixelAt(20, 14), kWhite));
}

TEST_F(DrawContextTest, TextLeavesInkInsideItsRectangleOnly)
{
    // Without the font package no face by this name exists and no text is drawn.
    ASSERT_TRUE(juce::Font::findAllTypefaceNames().contains(CFontDesc::kDefaultFaceName))
        << "install fonts-dejavu-core and fontconfig";
    COffscreenContext context(nullptr, 200, 40, kWhiteCColor);
    context.setFont(kNormalFontSmall, 12, kBoldFace);
    context.setFontColor(kBlackCColor);
    const CRect box(10, 10, 190, 26);
    context.drawString("Cutoff 1.2 kHz", box, false, kLeftText);
    const auto& image = vstgui_juce::imageOf(context);
    keepPNG(image, "draw-text");
    // The box (10, 10) to (190, 26) written as position and size. The count over the whole image
    // below must equal this one, which proves that no ink fell outside.
    const int inside = inkCount(image, {10, 10, 180, 16}, kWhite);
    EXPECT_GT(inside, 80);
    EXPECT_EQ(inkCount(image, image.getBounds(), kWhite), inside);
    // Left aligned: ink begins near the left edge and ends well before the right one.
    const auto ink = boundsOf(changed(image, kWhite));
    EXPECT_LE(ink.getX(), 13);
    EXPECT_LT(ink.getRight(), 150);
    // Centred vertically: about as much room above the ink as below it.
    EXPECT_NEAR(ink.getY() - 10, 26 - ink.getBottom(), 3);
    // The measured width and the width of the ink may differ by a few pixels, because a glyph's
    // advance includes blank space at its sides.
    const CCoord width = context.getStringWidth("Cutoff 1.2 kHz");
    EXPECT_NEAR(static_cast<double>(width), ink.getWidth(), 4.0);

    // A narrow rectangle cuts the text off at its edge.
    COffscreenContext clipped(nullptr, 200, 40, kWhiteCColor);
    clipped.setFont(kNormalFontSmall, 12);
    clipped.setFontColor(kBlackCColor);
    clipped.drawString("Cutoff 1.2 kHz", CRect(10, 10, 30, 26), false, kLeftText);
    // getRight() is one past the last inked column, so 30 means that column 29 is the last one
    // touched.
    EXPECT_LE(boundsOf(changed(vstgui_juce::imageOf(clipped), kWhite)).getRight(), 30);
}

TEST_F(DrawContextTest, OpaqueTextFillsItsRectangleFirst)
{
    COffscreenContext context(nullptr, 60, 20, kWhiteCColor);
    context.setFillColor(kBlueCColor);
    context.setFontColor(kWhiteCColor);
    // The fourth argument asks for the rectangle to be filled with the fill colour before the text
    // is drawn. White text on a white image would be invisible without that, so ink is counted
    // against blue below.
    context.drawString("Ab", CRect(5, 2, 55, 18), true, kCenterText);
    const auto& image = vstgui_juce::imageOf(context);
    // (6, 3) is near the rectangle's corner, away from the centred text, and shows the plain fill.
    // (2, 3) lies left of the rectangle and must keep the background.
    EXPECT_TRUE(sameRGB(image.getPixelAt(6, 3), juce::Colour(0, 0, 255)));
    EXPECT_TRUE(sameRGB(image.getPixelAt(2, 3), kWhite));
    EXPECT_GT(inkCount(image, {5, 2, 50, 16}, juce::Colour(0, 0, 255)), 10);
}

TEST_F(DrawContextTest, BitmapsByNumberWithColourKeysAndAlpha)
{
    const std::vector<juce::Colour> frames = {juce::Colour(200, 0, 0), juce::Colour(0, 160, 0), juce::Colour(0, 0, 120)};
    // Three frames of 10 by 8 stacked in one picture, 24 rows in all, each with a margin of 2
    // pixels in the key colour around its own colour.
    TestBitmaps bitmaps({{2000, stripWithMargins(10, 8, frames, 2)}});
    CBitmap strip(2000);
    ASSERT_TRUE(strip.isLoaded());
    EXPECT_EQ(strip.getWidth(), 10);
    EXPECT_EQ(strip.getHeight(), 24);
    // The key is matched by the margin's red, green and blue; the plain draw in the first case
    // must still copy it.
    strip.setTransparentColor(CColor{255, 0, 255, 0});

    struct Case
    {
        const char* name;
        int frame;
        std::function<void(CBitmap&, CDrawContext*, const CRect&, const CPoint&)> draw;
        juce::Colour margin;   // what the margin pixel shows
        juce::Colour middle;   // what the middle pixel shows
    };
    const juce::Colour grey(100, 100, 100);
    // The half mix is worked out over the grey of 100: red is 200 * 128 / 255 + 100 * 127 / 255,
    // about 150, and green and blue are 100 * 127 / 255, about 50. The margin stays grey in that
    // case, so the key holds for blended draws too.
    const Case cases[] = {
        {"draw copies the key colour too", 0, [](CBitmap& b, CDrawContext* c, const CRect& r, const CPoint& o) { b.draw(c, r, o); }, juce::Colour(255, 0, 255), frames[0]},
        {"transparent leaves the key out", 1, [](CBitmap& b, CDrawContext* c, const CRect& r, const CPoint& o) { b.drawTransparent(c, r, o); }, grey, frames[1]},
        {"alpha 255 is a transparent draw", 2, [](CBitmap& b, CDrawContext* c, const CRect& r, const CPoint& o) { b.drawAlphaBlend(c, r, o, 255); }, grey, frames[2]},
        {"alpha 128 mixes half", 0, [](CBitmap& b, CDrawContext* c, const CRect& r, const CPoint& o) { b.drawAlphaBlend(c, r, o, 128); }, grey, juce::Colour(150, 50, 50)},
        {"alpha 0 draws nothing", 0, [](CBitmap& b, CDrawContext* c, const CRect& r, const CPoint& o) { b.drawAlphaBlend(c, r, o, 0); }, grey, grey},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        COffscreenContext context(nullptr, 20, 20, CColor{100, 100, 100, 255});
        // The source point selects the frame: frame 2 starts at row 16 of the strip. The
        // destination has the size of one frame, so no neighbouring frame can show.
        c.draw(strip, &context, CRect(5, 5, 15, 13), CPoint(0, 8 * c.frame));
        const auto& image = vstgui_juce::imageOf(context);
        // (5, 5) is the destination's first pixel and lies in the margin; (10, 9) is pixel (5, 4)
        // of the frame and lies inside it. The tolerance of 2 allows for rounding in the blend.
        EXPECT_TRUE(sameRGB(image.getPixelAt(5, 5), c.margin, 2)) << image.getPixelAt(5, 5).toDisplayString(true);
        EXPECT_TRUE(sameRGB(image.getPixelAt(10, 9), c.middle, 2)) << image.getPixelAt(10, 9).toDisplayString(true);
        // Nothing outside the destination rectangle.
        EXPECT_TRUE(sameRGB(image.getPixelAt(4, 9), grey));
        // Column 15 is the first one past the half-open destination, as column 4 is the last one
        // before it.
        EXPECT_TRUE(sameRGB(image.getPixelAt(15, 9), grey));
    }
}

TEST_F(DrawContextTest, MissingBitmapLoadsNothingAndDrawsNothing)
{
    TestBitmaps bitmaps({{1, flatImage(4, 4, juce::Colours::red)}});
    // The table holds number 1 only, so these are zero, a near neighbour, a large number and a
    // negative one.
    for (long id : {0L, 2L, 99999L, -1L})
    {
        SCOPED_TRACE(id);
        CBitmap missing(id);
        EXPECT_FALSE(missing.isLoaded());
        EXPECT_EQ(missing.getWidth(), 0);
        EXPECT_EQ(missing.getHeight(), 0);
        COffscreenContext context(nullptr, 8, 8, kWhiteCColor);
        missing.draw(&context, CRect(0, 0, 8, 8));
        missing.drawTransparent(&context, CRect(0, 0, 8, 8));
        missing.drawAlphaBlend(&context, CRect(0, 0, 8, 8));
        EXPECT_TRUE(changed(vstgui_juce::imageOf(context), kWhite).empty());
    }
    // Bytes that are no image count as missing too.
    const unsigned char garbage[] = {1, 2, 3, 4, 5};
    const BitmapResource table[] = {{7, garbage, sizeof garbage}};
    // The table now has one entry, so number 7 is found and the failure comes from decoding its
    // five bytes, not from the lookup.
    BitmapResources::setTable(table, 1);
    EXPECT_FALSE(CBitmap(7).isLoaded());
}

TEST_F(DrawContextTest, BitmapDrawStopsAtTheBitmapsEdge)
{
    TestBitmaps bitmaps({{3, flatImage(4, 4, juce::Colours::red)}});
    CBitmap small(3);
    COffscreenContext context(nullptr, 12, 12, kWhiteCColor);
    small.draw(&context, CRect(0, 0, 12, 12), CPoint(2, 1));
    // Starting at (2, 1), a 4 by 4 bitmap has 2 columns and 3 rows left. The rest of the 12 by 12
    // destination stays white: the bitmap is neither repeated nor stretched.
    EXPECT_EQ(boundsOf(changed(vstgui_juce::imageOf(context), kWhite)), juce::Rectangle<int>(0, 0, 2, 3));
}

TEST_F(DrawContextTest, XorDrawnTwiceRestoresEveryPixel)
{
    struct Case
    {
        const char* name;
        std::function<void(CDrawContext&)> draw;
    };
    const Case cases[] = {
        {"filled rectangle", [](CDrawContext& c) { c.fillRect(CRect(3, 3, 20, 12)); }},
        {"filled and stroked rectangle", [](CDrawContext& c) { c.drawRect(CRect(3, 3, 20, 12), kDrawFilledAndStroked); }},
        {"stroked polygon with shared corners", [](CDrawContext& c) { const CPoint p[4] = {{2, 2}, {25, 5}, {20, 20}, {4, 15}}; c.drawPolygon(p, 4); }},
        {"filled polygon", [](CDrawContext& c) { const CPoint p[4] = {{2, 2}, {25, 5}, {20, 20}, {4, 15}}; c.drawPolygon(p, 4, kDrawFilledAndStroked); }},
        {"wide lines crossing", [](CDrawContext& c) { c.setLineWidth(3); const CPoint p[4] = {{0, 0}, {29, 22}, {29, 0}, {0, 22}}; c.drawLines(p, 2); }},
        {"ellipse", [](CDrawContext& c) { c.drawEllipse(CRect(4, 4, 26, 18), kDrawFilledAndStroked); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        COffscreenContext context(nullptr, 30, 24, kBlackCColor);
        paintPattern(context);
        // A juce::Image shares its pixels when it is copied by assignment. Without createCopy()
        // the drawing would change `before` as well, and the comparisons would compare the image
        // with itself.
        const juce::Image before = vstgui_juce::imageOf(context).createCopy();
        context.setDrawMode(kXorMode);
        context.setFillColor(CColor{0x5a, 0xa5, 0xff, 255});
        context.setFrameColor(CColor{0xff, 0x0f, 0x33, 255});
        c.draw(context);
        const auto& image = vstgui_juce::imageOf(context);
        // The first pass must change something, or a draw that did nothing would pass the restore
        // check.
        int differing = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 30; ++x)
                if (image.getPixelAt(x, y) != before.getPixelAt(x, y))
                    ++differing;
        EXPECT_GT(differing, 10);
        // The same shape on the same context applies the same colours to the same pixels again.
        // They cancel even where the fill and the frame overlap or two lines cross: v ^ f ^ s ^ f
        // ^ s is v.
        c.draw(context);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(image.getPixelAt(x, y), before.getPixelAt(x, y)) << x << "," << y;
    }
}

TEST_F(DrawContextTest, XorInvertsWithTheColourBits)
{
    COffscreenContext context(nullptr, 4, 4, CColor{0x10, 0x20, 0x30, 255});
    context.setDrawMode(kXorMode);
    context.setFillColor(CColor{0xff, 0x0f, 0xf0, 255});
    context.fillRect(CRect(0, 0, 2, 2));
    // Each channel is combined by itself: 0x10 ^ 0xff = 0xef, 0x20 ^ 0x0f = 0x2f and 0x30 ^ 0xf0 =
    // 0xc0. Pixel (2, 2) is just outside the half-open rectangle and keeps its colour.
    EXPECT_EQ(vstgui_juce::imageOf(context).getPixelAt(1, 1), juce::Colour(0xef, 0x2f, 0xc0));
    EXPECT_EQ(vstgui_juce::imageOf(context).getPixelAt(2, 2), juce::Colour(0x10, 0x20, 0x30));
}

TEST_F(DrawContextTest, ClipLimitsEveryKindOfDrawing)
{
    TestBitmaps bitmaps({{5, flatImage(30, 30, juce::Colours::red)}});
    CBitmap bitmap(5);
    COffscreenContext source(nullptr, 30, 30, kRedCColor);
    struct Case
    {
        const char* name;
        std::function<void(CDrawContext&)> draw;
    };
    // The drawings reach beyond the clip, so a kind that ignored it would leave ink outside. In
    // the stroke case the outer rectangle misses the clip altogether; the inner one, moved by the
    // offset to (11, 12), gives the ink that the check for emptiness needs.
    const Case cases[] = {
        {"fill", [](CDrawContext& c) { c.fillRect(CRect(0, 0, 30, 30)); }},
        {"stroke", [](CDrawContext& c) { c.setLineWidth(5); c.drawRect(CRect(0, 0, 29, 29)); c.drawRect(CRect(9, 9, 21, 21)); }},
        {"ellipse", [](CDrawContext& c) { c.drawEllipse(CRect(0, 0, 30, 30), kDrawFilled); }},
        {"bitmap", [&](CDrawContext& c) { bitmap.draw(&c, CRect(0, 0, 30, 30)); }},
        {"copy", [&](CDrawContext& c) { source.copyFrom(&c, CRect(0, 0, 30, 30)); }},
        {"text", [](CDrawContext& c) { c.setFont(kNormalFont, 30, kBoldFace); c.drawString("WWW", CRect(0, 0, 30, 30)); }},
        {"antialiased", [](CDrawContext& c) { c.setDrawMode(kAntialias); c.drawEllipse(CRect(0, 0, 30, 30), kDrawFilled); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        COffscreenContext context(nullptr, 30, 30, kWhiteCColor);
        context.setFillColor(kRedCColor);
        context.setFrameColor(kRedCColor);
        context.setFontColor(kRedCColor);
        // The clip is given in the offset coordinates.
        context.setOffset(CPoint(2, 3));
        // Moved by the offset (2, 3), this clip covers (10, 10) to (20, 20) of the image, the 10
        // by 10 square checked below. getClipRect must hand back the coordinates as given, without
        // the offset.
        context.setClipRect(CRect(8, 7, 18, 17));
        CRect clip;
        EXPECT_EQ(context.getClipRect(clip), CRect(8, 7, 18, 17));
        c.draw(context);
        const auto ink = changed(vstgui_juce::imageOf(context), kWhite);
        // A case that drew nothing would say nothing about the clip.
        ASSERT_FALSE(ink.empty());
        EXPECT_TRUE(juce::Rectangle<int>(10, 10, 10, 10).contains(boundsOf(ink))) << boundsOf(ink).toString();
    }
    COffscreenContext reset(nullptr, 30, 30, kWhiteCColor);
    reset.setClipRect(CRect(0, 0, 2, 2));
    reset.resetClipRect();
    reset.setFillColor(kRedCColor);
    reset.fillRect(CRect(0, 0, 30, 30));
    // With the 2 by 2 clip gone, the fill reaches all 30 * 30 = 900 pixels.
    EXPECT_EQ(changed(vstgui_juce::imageOf(reset), kWhite).size(), 900u);
}

TEST_F(DrawContextTest, CopyTakesTheSourceOffsetAndKeepsWithinBothImages)
{
    COffscreenContext source(nullptr, 10, 10, kWhiteCColor);
    source.setFillColor(kRedCColor);
    source.fillRect(CRect(4, 4, 6, 6));
    COffscreenContext target(nullptr, 20, 20, kBlueCColor);
    // Source (3, 3) lands at (12, 12): the red square at (13..14, 13..14); the source ends at
    // (10, 10), so destination column and row 19 stay blue like everything left of and above (12, 12).
    source.copyFrom(&target, CRect(12, 12, 40, 40), CPoint(3, 3));
    const auto& image = vstgui_juce::imageOf(target);
    EXPECT_EQ(image.getPixelAt(13, 13), juce::Colour(255, 0, 0));
    EXPECT_EQ(image.getPixelAt(12, 12), juce::Colour(255, 255, 255));
    EXPECT_EQ(image.getPixelAt(11, 11), juce::Colour(0, 0, 255));
    EXPECT_EQ(image.getPixelAt(18, 18), juce::Colour(255, 255, 255));
    EXPECT_EQ(image.getPixelAt(19, 18), juce::Colour(0, 0, 255));
    // Source columns and rows 3 to 9 are copied, 7 * 7 = 49 pixels, though the destination
    // rectangle asks for 28 by 28 and runs past the target's edge.
    EXPECT_EQ(changed(image, juce::Colour(0, 0, 255)).size(), 49u);
}

TEST_F(DrawContextTest, TransparentColourDrawsNothingAndAlphaZeroDrawsOpaque)
{
    COffscreenContext context(nullptr, 10, 10, kWhiteCColor);
    context.setFillColor(kTransparentCColor);
    context.fillRect(CRect(0, 0, 10, 10));
    EXPECT_TRUE(changed(vstgui_juce::imageOf(context), kWhite).empty());
    // Alpha 0 alone does not make a colour invisible: this grey is drawn as if opaque, while
    // kTransparentCColor above leaves no mark.
    context.setFillColor(CColor{192, 192, 192, 0});
    context.fillRect(CRect(0, 0, 5, 5));
    EXPECT_EQ(vstgui_juce::imageOf(context).getPixelAt(2, 2), juce::Colour(192, 192, 192));
    context.setFillColor(CColor{0, 0, 0, 128});
    // This quarter is still white, so black at alpha 128 leaves 255 * 127 / 255 = 127.
    context.fillRect(CRect(5, 5, 10, 10));
    EXPECT_TRUE(sameRGB(vstgui_juce::imageOf(context).getPixelAt(7, 7), juce::Colour(127, 127, 127), 2));
}

namespace
{
// The pixels a line marks, as the step-by-step walk of Bresenham's algorithm gives them: both
// ends included, each pixel a square brush of the line width, a dashed line in runs of 3 widths.
std::set<std::pair<int, int>> walkedLine(CPoint a, CPoint b, int width, bool dashed)
{
    // Neighbouring brush squares overlap when the line is wide; the set keeps each pixel once.
    std::set<std::pair<int, int>> out;
    long x = a.x, y = a.y;
    // dy is kept negative, so one error term serves both axes. From (0, 0) to (5, 2), dx is 5, dy
    // is -2 and the error starts at 3; the walk gives (0, 0), (1, 0), (2, 1), (3, 1), (4, 2), (5,
    // 2).
    const long dx = std::labs(b.x - a.x), dy = -std::labs(b.y - a.y);
    const long sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    long err = dx + dy;
    // The end is tested after marking, so the last pixel is included and a line of no length still
    // marks one. The loop takes a step for each pixel, which suits only ends that are fairly near.
    for (long step = 0;; ++step)
    {
        // At width 2 a dashed line draws steps 0 to 5 and skips 6 to 11. The brush starts (width -
        // 1) / 2 before the pixel: width 3 is centred, while width 2 reaches one pixel right and
        // down.
        if (!dashed || (step / (3 * width)) % 2 == 0)
            for (int i = 0; i < width; ++i)
                for (int j = 0; j < width; ++j)
                    out.emplace(static_cast<int>(x) - (width - 1) / 2 + i, static_cast<int>(y) - (width - 1) / 2 + j);
        if (x == b.x && y == b.y)
            break;
        // Both tests use the error from before the step, so it is taken once; a diagonal step is
        // one in which both hold.
        const long e2 = 2 * err;
        if (e2 >= dy)
            err += dy, x += sx;
        if (e2 <= dx)
            err += dx, y += sy;
    }
    return out;
}

std::string describe(const std::vector<juce::Point<int>>& ink)
{
    // The result leaves the child process as text, so the expected ink is written in this same
    // form. An empty list reads "0 pixels in (0, 0) 0 by 0".
    const auto r = boundsOf(ink);
    std::ostringstream text;
    text << ink.size() << " pixels in (" << r.getX() << ", " << r.getY() << ") " << r.getWidth() << " by "
         << r.getHeight();
    return text.str();
}
} // namespace

// However far a line's ends lie from the image (a curve point of 1e38 turned into pixels), it is
// drawn in the time of the pixels it crosses, and only there: each case runs in a child process
// with a time limit that only a line walked pixel by pixel to its far end would pass.
TEST_F(DrawContextTest, LinesWithFarEndsDrawOnlyTheirVisiblePixelsAtOnce)
{
    // Too far for 32-bit arithmetic, and too many steps to walk within the time limit.
    constexpr CCoord kFar = CCoord(1) << 40;
    struct Case
    {
        const char* name;
        std::vector<CPoint> points;  // a polyline
        CDrawMode mode;
        std::string ink;             // what shows inside the clip (15, 10) .. (45, 30)
    };
    // The clip's right and bottom edges are excluded: from y = 12 down, rows 12 to 29 show, 18
    // pixels. The diagonal shows where x = y lies in both 15 to 44 and 10 to 29, so 15 pixels.
    // From LONG_MIN to LONG_MAX even the difference of the ends does not fit in a long. In the
    // outside case the last leg passes the view's rows about 2^40 pixels to its left.
    const Case cases[] = {
        {"down to the largest coordinate", {{20, 12}, {20, LONG_MAX}}, kCopyMode, "18 pixels in (20, 12) 1 by 18"},
        {"across from the smallest to the largest", {{LONG_MIN, 20}, {LONG_MAX, 20}}, kCopyMode,
         "30 pixels in (15, 20) 30 by 1"},
        {"a diagonal through the view", {{-kFar, -kFar}, {kFar, kFar}}, kCopyMode, "15 pixels in (15, 15) 15 by 15"},
        {"wholly outside, far away", {{kFar, kFar}, {kFar + 5, 2 * kFar}, {LONG_MIN, LONG_MIN}}, kCopyMode,
         "0 pixels in (0, 0) 0 by 0"},
        {"anti-aliased across", {{LONG_MIN, 20}, {LONG_MAX, 20}}, kAntialias, "30 pixels in (15, 20) 30 by 1"},
        {"anti-aliased down", {{20, LONG_MIN}, {20, LONG_MAX}}, kAntialias, "20 pixels in (20, 10) 1 by 20"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto answer = runInChild(
            [&] {
                COffscreenContext context(nullptr, 60, 40, kWhiteCColor);
                context.setFrameColor(kBlackCColor);
                context.setDrawMode(c.mode);
                context.setClipRect(CRect(15, 10, 45, 30));
                context.moveTo(c.points.front());
                // The first point only sets the position; each lineTo then goes on from the end of
                // the one before.
                for (std::size_t i = 1; i < c.points.size(); ++i)
                    context.lineTo(c.points[i]);
                // Anti-aliasing's faint edge pixels aside.
                auto ink = changed(vstgui_juce::imageOf(context), kWhite);
                // Only pixels at least half way to black are kept, so the anti-aliased cases can
                // be held to exact counts like the others.
                std::erase_if(ink, [&](juce::Point<int> p) {
                    return vstgui_juce::imageOf(context).getPixelAt(p.x, p.y).getBrightness() > 0.5f;
                });
                return describe(ink);
            },
            std::chrono::seconds(60));
        // It has to be an ASSERT, because the next line reads the answer, which is empty when the
        // time has run out.
        ASSERT_TRUE(answer.has_value()) << "the line was still drawing after a minute";
        EXPECT_EQ(*answer, c.ink);
    }
}

// A curve of a motion recorder whose points alternate between 0.3 and 1e6 (and hold 1e38, an
// infinity, a NaN) as the small curve view turns it into pixels: 48 million pixels a step. It
// draws at once, inside the clip, as the same curve held to the view would.
TEST_F(DrawContextTest, ACurveOfHugeValuesDrawsOnlyInsideItsClip)
{
    // Value 1 maps to row 0, 0 to row 48 and -1 to row 96, which is why the image is 97 high. 1e38
    // * 48 overflows a float to infinity and is clamped to -1e9 before the conversion, which would
    // be undefined for a value out of range. A NaN passes through a clamp unchanged, so it gets a
    // far negative row of its own.
    auto pixelOf = [](float value) {
        const float y = 48.0f - value * 48.0f;
        return std::isnan(y) ? -(CCoord(1) << 30) : static_cast<CCoord>(std::clamp(y, -1e9f, 1e9f));
    };
    const float values[] = {0.3f, 1e6f, 0.3f, -1e6f, 1e38f, 0.3f, std::numeric_limits<float>::infinity(), 0.3f,
                            std::numeric_limits<float>::quiet_NaN(), -0.3f, 0.3f, 1e6f};
    const auto answer = runInChild(
        [&] {
            COffscreenContext context(nullptr, 136, 97, CColor{20, 20, 20, 255});
            context.setFrameColor(CColor{150, 0, 0, 255});
            context.setLineWidth(2);
            context.setClipRect(CRect(0, 0, 136, 97));
            context.moveTo(CPoint(0, pixelOf(values[0])));
            // One point for each column, going round the 12 values, so most segments move one
            // pixel across and millions up or down.
            for (int i = 1; i < 136; ++i)
                context.lineTo(CPoint(i, pixelOf(values[static_cast<std::size_t>(i) % std::size(values)])));
            keepPNG(vstgui_juce::imageOf(context), "draw-context-huge-curve");
            return describe(changed(vstgui_juce::imageOf(context), juce::Colour(20, 20, 20)));
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(answer.has_value()) << "the curve was still drawing after a minute";
    // Every column shows the curve, from top to bottom of the view.
    EXPECT_EQ(answer->substr(answer->find(" in ")), " in (0, 0) 136 by 97") << *answer;
}

// A line drawn only where it can show marks the very pixels of the step-by-step walk: lines with
// ends well outside a clip, of widths 1 to 3, solid and dashed, against the walk cut to the clip.
TEST_F(DrawContextTest, ALineOutsideItsClipMarksTheWalksPixelsInside)
{
    // The fixed seed repeats the same lines on each run, so the line number in a failure's trace
    // can be found again.
    std::mt19937 random(44);
    // The range is centred near the clip, and halving the vertical coordinate gives -200 to 220.
    // Some lines cross the clip and others miss it, in which case both sets must be empty.
    std::uniform_int_distribution<long> coordinate(-400, 440);
    const juce::Rectangle<int> clip(12, 9, 23, 17);
    for (int n = 0; n < 600; ++n)
    {
        const CPoint a(coordinate(random), coordinate(random) / 2), b(coordinate(random), coordinate(random) / 2);
        // Width and dashing change at different rates, so the 600 lines give each of the 6
        // combinations 100 times.
        const int width = 1 + n % 3;
        const bool dashed = (n / 3) % 2 == 1;
        SCOPED_TRACE("line " + std::to_string(n) + " from (" + std::to_string(a.x) + ", " + std::to_string(a.y) +
                     ") to (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ") width " + std::to_string(width) +
                     (dashed ? " dashed" : ""));
        COffscreenContext context(nullptr, 48, 40, kWhiteCColor);
        context.setFrameColor(kBlackCColor);
        context.setLineWidth(width);
        context.setLineStyle(dashed ? kLineOnOffDash : kLineSolid);
        // CRect takes edges where the juce rectangle holds a size: columns 12 to 34 and rows 9 to
        // 25 are inside, the same pixels that contains() accepts below.
        context.setClipRect(CRect(clip.getX(), clip.getY(), clip.getRight(), clip.getBottom()));
        context.moveTo(a);
        context.lineTo(b);
        std::set<std::pair<int, int>> drawn, walked;
        for (auto p : changed(vstgui_juce::imageOf(context), kWhite))
            drawn.emplace(p.x, p.y);
        // The walk counts its dashes from the real start, so the drawn line must keep that phase
        // when it enters the clip. A dashed line of width 1 going right from x = -400 reaches
        // column 12 at step 412; 412 / 3 = 137 is odd, a gap, and ink begins again at column 14.
        for (auto p : walkedLine(a, b, width, dashed))
            if (clip.contains(p.first, p.second))
                walked.insert(p);
        ASSERT_EQ(drawn, walked);
    }
}
