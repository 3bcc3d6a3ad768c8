// Every drawn state of sliders, switches, kick buttons, lamps and check boxes rendered headless
// through the frame host into PNG files under the build folder (png/gallery-*.png), each checked by
// pixels: the cursor's place, the strip frame shown (frame i of a test strip has its own flat
// colour), magenta margins keyed out, a background bitmap's offset, half-strength shadows and mixed
// cursors, outline colours, the disabled frame, ticks.

#include "ACheckBox.h"
#include "ALamp.h"
#include "ASlider.h"
#include "ASliderStyle.h"
#include "ASwitch.h"
#include "ASwitchStyle.h"
#include "BitmapManager.h"
#include "ControlTestSupport.h"

#include <memory>

using namespace kleo::test;

namespace
{
// These ids tie the bitmaps registered in the fixture's constructor to the
// BitmapManager::getBitmap calls in its helpers. They have to stay distinct, or two pictures would
// share one key.
constexpr int kCursorId = 9201;
constexpr int kShadowId = 9202;
constexpr int kBackId = 9203;
constexpr int kSwitchId = 9204;
constexpr int kSwitchShadowId = 9205;
constexpr int kHorizontalCursorId = 9206;
// Width of the magenta border inside each cursor frame: a 20 × 13 cursor keeps a 16 × 9 coloured
// core, so pixel (0, 0) of a cursor tests the keying and its middle tests the colour.
constexpr int kMargin = 2;
// The flat colours lie much further apart than the tolerance of near(), so a matching pixel tells
// which layer was drawn there.
const juce::Colour kCursor(250, 200, 0);
const juce::Colour kShadow(20, 200, 220);
const juce::Colour kBackLeft(200, 30, 30);
const juce::Colour kBackRight(30, 160, 60);
const juce::Colour kMagenta(255, 0, 255);

// A 60 × 50 background: its left half one colour, its right half another.
juce::Image twoHalves()
{
    // A software image keeps its pixels in ordinary memory, so no native graphics backend is
    // needed to draw it.
    juce::Image image(juce::Image::ARGB, 60, 50, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.setColour(kBackLeft);
    g.fillRect(0, 0, 30, 50);
    g.setColour(kBackRight);
    g.fillRect(30, 0, 30, 50);
    return image;
}

// Owns the bitmaps, styles and widgets of one test. A test builds styles, adds widgets that point
// at them, renders the root panel once and then reads pixels in root coordinates.
class Gallery : public ControlHarness
{
protected:
    // The bitmaps have to be registered before a style helper runs, because the helpers look them
    // up by id. The switch strip has four differently coloured frames with a 3 pixel margin; its
    // shadow strip repeats one colour four times, so a shadow pixel looks the same whichever frame
    // is shown.
    Gallery()
        : bitmaps({{kCursorId, stripWithMargins(20, 13, {kCursor}, kMargin)},
                   {kShadowId, stripWithMargins(20, 13, {kShadow}, 0)},
                   {kBackId, twoHalves()},
                   {kSwitchId, stripWithMargins(30, 20, frameColours(4), 3)},
                   {kSwitchShadowId, stripWithMargins(30, 20, std::vector<juce::Colour>(4, kShadow), 0)},
                   {kHorizontalCursorId, stripWithMargins(13, 20, {kCursor}, kMargin)}})
    {
        TestClock::set(30000);
    }
    ~Gallery() override
    {
        // The root panel was given plain pointers, so each widget is detached before the vector
        // destroys it.
        for (auto& w : widgets)
            root->removeComponent(w.get());
        widgets.clear();
        // Runs once no widget is left to draw from the bitmaps. The next test's fixture registers
        // the same ids again.
        BitmapManager::forgetAll();
    }

    // 20 × 50 sliders whose 20 × 13 cursor travels 37 pixels.
    ASliderStyle& sliderStyle(bool background = false, bool shadow = false)
    {
        // The travel is the slider's height less the cursor's: 50 - 13 = 37. Changing either size
        // means changing the travel and the pixel rows the tests read.
        sliderStyles.push_back(std::make_unique<ASliderStyle>(
            background ? BitmapManager::getBitmap(kBackId) : nullptr, BitmapManager::getBitmap(kCursorId), 20, 50, 0, 0,
            20, 13, 37, 0, shadow ? BitmapManager::getBitmap(kShadowId) : nullptr));
        return *sliderStyles.back();
    }
    ASwitchStyle& switchStyle(int positions, bool transparent = true, bool shadow = false)
    {
        switchStyles.push_back(std::make_unique<ASwitchStyle>(BitmapManager::getBitmap(kSwitchId), 30, 20, positions,
                                                              transparent,
                                                              shadow ? BitmapManager::getBitmap(kSwitchShadowId) : nullptr));
        return *switchStyles.back();
    }
    // Places a widget, shows it in the root panel and takes ownership. The reference is taken
    // before the move and stays valid, since moving the unique_ptr leaves the widget at its
    // address.
    template <class W>
    W& add(std::unique_ptr<W> w, int x, int y)
    {
        W& ref = *w;
        ref.setLocation(x, y);
        root->addComponent(&ref);
        widgets.push_back(std::move(w));
        return ref;
    }
    // The value goes into the plug-in before the slider is built, as this helper sends the slider
    // nothing afterwards. A null f means the fixture's own facade.
    ASlider& slider(ASliderStyle& st, int id, float value, int x, int y, InstrumentInterface* f = nullptr)
    {
        plugin.values[id] = value;
        return add(std::make_unique<ASlider>(&st, f != nullptr ? f : &facade, id, true), x, y);
    }
    ASwitch& switchAt(ASwitchStyle& st, int id, float value, int x, int y)
    {
        plugin.values[id] = value;
        return add(std::make_unique<ASwitch>(&st, &facade, id, true), x, y);
    }
    // Compares the three colour channels and ignores alpha. With the default tolerance 250 matches
    // 248 but not 247, which absorbs the rounding of blended pixels.
    static bool near(juce::Colour p, juce::Colour c, int tolerance = 2)
    {
        return std::abs(p.getRed() - c.getRed()) <= tolerance && std::abs(p.getGreen() - c.getGreen()) <= tolerance &&
               std::abs(p.getBlue() - c.getBlue()) <= tolerance;
    }
    // Expected colour of something drawn at half strength over the panel's background. The weights
    // 127 and 128 add up to 255, so the result fits a byte: 200 over 100 gives (25400 + 12800) /
    // 255 = 149, cut down from 149.8.
    static juce::Colour half(juce::Colour over)
    {
        // What remains after the background is drawn again over it at alpha 128.
        auto mix = [](int a, int b) { return static_cast<juce::uint8>((a * 127 + b * 128) / 255); };
        return juce::Colour(mix(over.getRed(), kBackground.red), mix(over.getGreen(), kBackground.green),
                            mix(over.getBlue(), kBackground.blue));
    }
    // Colour of frame i in the switch strip, taken from the same list the strip was built from; i
    // must be 0 to 3.
    static juce::Colour frame(int i) { return frameColours(4)[static_cast<size_t>(i)]; }
    const juce::Colour back{kBackground.red, kBackground.green, kBackground.blue};

    TestBitmaps bitmaps;
    // Widgets keep the address of their style. Holding styles by unique_ptr keeps that address
    // fixed while the vector grows, and declaring them before the widgets destroys them after the
    // widgets.
    std::vector<std::unique_ptr<ASliderStyle>> sliderStyles;
    std::vector<std::unique_ptr<ASwitchStyle>> switchStyles;
    std::vector<std::unique_ptr<AComponent>> widgets;
};
} // namespace

TEST_F(Gallery, SliderCursorPlacesBackgroundsAndShadows)
{
    ASliderStyle& plain = sliderStyle();
    slider(plain, 1, 1.0f, 20, 20);
    slider(plain, 2, 0.0f, 60, 20);
    slider(plain, 3, 0.5f, 100, 20);
    ASliderStyle& backed = sliderStyle(true);
    // The slider is 20 wide, so from offset 30 it shows columns 30 to 49, all in the right half's
    // colour. From offset 0 it would show the left half's.
    backed.backgroundOffset = 30;
    slider(backed, 4, 1.0f, 140, 20);
    ASliderStyle& shadowed = sliderStyle(false, true);
    slider(shadowed, 5, 1.0f, 180, 20);

    const juce::Image image = render("gallery-slider-cursors");
    // The rows follow from the travel. At 1 the cursor covers rows 20 to 32, middle 26; at 0 it
    // starts at 20 + 37 = 57, middle 63; at 0.5 the 18.5 pixels are cut to 18, so it starts at 38,
    // middle 44.
    EXPECT_TRUE(near(rootPixel(image, 30, 26), kCursor)) << "1: at the top";
    EXPECT_TRUE(near(rootPixel(image, 20, 20), back)) << "the cursor's margin is keyed out";
    EXPECT_TRUE(near(rootPixel(image, 30, 50), back));
    EXPECT_TRUE(near(rootPixel(image, 70, 63), kCursor)) << "0: at the bottom of the travel";
    EXPECT_TRUE(near(rootPixel(image, 70, 30), back));
    EXPECT_TRUE(near(rootPixel(image, 110, 44), kCursor)) << "0.5: 18 pixels down";
    EXPECT_TRUE(near(rootPixel(image, 150, 50), kBackRight)) << "the background from its offset";
    EXPECT_TRUE(near(rootPixel(image, 141, 21), kBackRight)) << "and under the cursor's margin";
    EXPECT_TRUE(near(rootPixel(image, 190, 26), kCursor)) << "the cursor at full strength over its shadow";
    // This corner lies in the cursor's keyed margin, while the shadow strip has no margin, so the
    // shadow shows here alone.
    EXPECT_TRUE(near(rootPixel(image, 180, 20), half(kShadow))) << "the shadow at half strength";
    EXPECT_TRUE(near(rootPixel(image, 190, 50), back)) << "no shadow below the cursor";
}

TEST_F(Gallery, SliderMixedHighlightedAndHorizontal)
{
    // A facade that reports several differing values for every id, which is what puts a slider
    // into its mixed state.
    struct Several : ControlFacade
    {
        using ControlFacade::ControlFacade;
        void getMultiParameter(int id, float& value, bool& several) override
        {
            value = getParameter(id);
            several = true;
        }
    } multi(&plugin);
    multi.setGuiInterface(&gui);
    ASliderStyle& shadowed = sliderStyle(false, true);
    // The slider learns that its value is mixed through refresh(), so both mixed sliders need the
    // call before the render.
    slider(shadowed, 1, 1.0f, 20, 100, &multi).refresh();
    ASliderStyle& plain = sliderStyle();
    slider(plain, 2, 1.0f, 60, 100, &multi).refresh();
    const CColor outlines[4] = {kRedCColor, kYellowCColor, kGreenCColor, kBlueCColor};
    // Levels 0 to 3 pick the outline colours in the order of the array. At value 0 the cursor sits
    // at the bottom, which leaves the left edge at row 120 clear of it.
    for (int level = 0; level < 4; ++level)
        slider(plain, 10 + level, 0.0f, 100 + 40 * level, 100).setHighlight(static_cast<float>(level));
    // 60 × 20, a 13 × 20 cursor travelling 47 pixels from the left.
    sliderStyles.push_back(std::make_unique<ASliderStyle>(nullptr, BitmapManager::getBitmap(kHorizontalCursorId), 60, 20,
                                                          13, 20, 0, 0, 47, 0));
    ASliderStyle& horizontal = *sliderStyles.back();
    horizontal.horizontal = true;
    slider(horizontal, 20, 1.0f, 300, 100);
    slider(horizontal, 21, 0.0f, 300, 130);

    const juce::Image image = render("gallery-slider-states");
    EXPECT_TRUE(near(rootPixel(image, 30, 106), half(kCursor))) << "mixed: the cursor at half strength";
    EXPECT_TRUE(near(rootPixel(image, 20, 100), half(kShadow)));
    EXPECT_TRUE(near(rootPixel(image, 70, 106), back)) << "mixed without a shadow: no cursor";
    for (int level = 0; level < 4; ++level)
    {
        SCOPED_TRACE(level);
        const int x = 100 + 40 * level;
        EXPECT_TRUE(is(rootPixel(image, x, 120), outlines[level]));
        // The slider's last pixel, 100 + 49 down and 19 across, shows that the outline closes at
        // the far corner and lies over the cursor's frame.
        EXPECT_TRUE(is(rootPixel(image, x + 19, 149), outlines[level]));
        EXPECT_TRUE(near(rootPixel(image, x + 10, 143), kCursor));
    }
    // At 1 the cursor starts at 300 + 47 = 347 and is 13 wide, so its middle is 353; at 0 the
    // middle is 306.
    EXPECT_TRUE(near(rootPixel(image, 353, 110), kCursor)) << "horizontal at 1: at the right end";
    EXPECT_TRUE(near(rootPixel(image, 310, 110), back));
    EXPECT_TRUE(near(rootPixel(image, 306, 140), kCursor)) << "horizontal at 0: at the left end";
}

TEST_F(Gallery, SwitchFramesReversalDisabledFrameAndShadow)
{
    // Three positions on a four-frame strip leave the last frame over for the disabled look. The
    // values 0, 0.5 and 1 show frames 0, 1 and 2.
    ASwitchStyle& three = switchStyle(3);
    switchAt(three, 1, 0.0f, 20, 200);
    switchAt(three, 2, 0.5f, 60, 200);
    switchAt(three, 3, 1.0f, 100, 200);
    switchAt(three, 4, 0.5f, 140, 200).setEnabled(false);
    ASwitchStyle& reversed = switchStyle(3);
    reversed.reversed = true;
    switchAt(reversed, 5, 0.0f, 180, 200);
    ASwitchStyle& opaque = switchStyle(3, false);
    switchAt(opaque, 6, 0.0f, 220, 200);
    ASwitchStyle& shadowed = switchStyle(3, true, true);
    switchAt(shadowed, 7, 1.0f, 260, 200);
    ASwitchStyle& four = switchStyle(4);  // no frame beyond its positions
    switchAt(four, 8, 0.0f, 300, 200).setEnabled(false);
    // The disabled pixels below depend on these two flags, so the test stops here if either
    // differs.
    ASSERT_TRUE(three.hasDisabledFrame);
    ASSERT_FALSE(four.hasDisabledFrame);

    const juce::Image image = render("gallery-switch-frames");
    EXPECT_TRUE(near(rootPixel(image, 35, 210), frame(0)));
    EXPECT_TRUE(near(rootPixel(image, 75, 210), frame(1)));
    EXPECT_TRUE(near(rootPixel(image, 115, 210), frame(2)));
    EXPECT_TRUE(near(rootPixel(image, 155, 210), frame(3))) << "disabled: the extra frame";
    EXPECT_TRUE(near(rootPixel(image, 195, 210), frame(2))) << "reversed: 0 shows the last position";
    EXPECT_TRUE(near(rootPixel(image, 21, 201), back)) << "the margin is keyed out";
    EXPECT_TRUE(near(rootPixel(image, 221, 201), kMagenta)) << "an opaque strip keeps it";
    EXPECT_TRUE(near(rootPixel(image, 275, 210), frame(2)));
    // One pixel in from the corner is still inside the switch's 3 pixel margin, so the shadow is
    // seen without the frame over it.
    EXPECT_TRUE(near(rootPixel(image, 261, 201), half(kShadow))) << "the shadow at half strength";
    EXPECT_TRUE(near(rootPixel(image, 315, 210), frame(0))) << "disabled without an extra frame";
}

TEST_F(Gallery, KickButtonLampAndCheckBox)
{
    ASwitchStyle& two = switchStyle(2);
    auto& kick = add(std::make_unique<AKickButton>(&two, &facade, 30), 20, 300);
    ASwitchStyle& lamps = switchStyle(3);
    auto& lamp = add(std::make_unique<ALamp>(&lamps), 60, 300);
    // A lamp has no parameter id or facade; its state is set directly and picks the frame.
    lamp.setValue(2);
    auto& darkLamp = add(std::make_unique<ALamp>(&lamps), 100, 300);
    darkLamp.setValue(0);
    auto& unticked = add(std::make_unique<ACheckBox>(nullptr), 140, 300);
    // Gives the box its 12 × 12 size, so it covers columns 140 to 151 and rows 300 to 311 and its
    // middle is near (146, 306).
    unticked.setBounds(140, 300, 12, 12);
    auto& ticked = add(std::make_unique<ACheckBox>(nullptr), 160, 300);
    ticked.setBounds(160, 300, 12, 12);
    ticked.setValue(true);

    juce::Image image = render("gallery-kick-lamp-check");
    EXPECT_TRUE(near(rootPixel(image, 35, 310), frame(1))) << "a released kick button shows frame 1";
    EXPECT_TRUE(near(rootPixel(image, 75, 310), frame(2))) << "lamp state 2";
    EXPECT_TRUE(near(rootPixel(image, 115, 310), frame(0))) << "a dark lamp";
    EXPECT_TRUE(is(rootPixel(image, 140, 300), kBlackCColor)) << "the box's frame";
    EXPECT_TRUE(is(rootPixel(image, 146, 306), kWhiteCColor)) << "an unticked box is white inside";
    EXPECT_TRUE(is(rootPixel(image, 166, 306), kBlackCColor)) << "the cross passes the centre";
    EXPECT_TRUE(is(rootPixel(image, 166, 302), kWhiteCColor)) << "between the arms";
    EXPECT_TRUE(is(rootPixel(image, 171, 311), kBlackCColor));

    // The point lies inside the kick button, which covers 20 to 49 across and 300 to 319 down. The
    // earlier image is a snapshot, so the pressed state needs a new render before the release.
    press(25, 305);
    image = render("gallery-kick-pressed");
    EXPECT_TRUE(near(rootPixel(image, 35, 310), frame(0))) << "pressed: frame 0";
    release(25, 305);
    EXPECT_FALSE(kick.isPressed());
}
