// Every drawn state of the knob, the displays and the animations rendered headless through the
// frame host into PNG files under the build folder (png/gallery-*.png), each checked by pixels:
// the strip frame shown (frame i of a test strip has its own flat colour), its magenta margins
// keyed out, the outline colours, the half-strength underlay and mixed states, the popup's box
// and text ink.

#include "AAnim.h"
#include "ABitmap.h"
#include "AButton.h"
#include "AControlPopup.h"
#include "ADisplay.h"
#include "ADisplayStyle.h"
#include "AKnob.h"
#include "AKnobStyle.h"
#include "BitmapManager.h"
#include "COffscreenContext.h"
#include "ControlTestSupport.h"
#include "VSTGUIJuce.h"

#include <memory>

using namespace kleo::test;

namespace
{
constexpr int kStripId = 9001;
constexpr int kUnderlayId = 9002;
constexpr int kAnimId = 9003;
constexpr int kPictureId = 9004;
constexpr int kW = 40;
constexpr int kFrames = 11;
constexpr int kMargin = 4;
const juce::Colour kUnderlayColour(20, 200, 220);

class Gallery : public ControlHarness
{
protected:
    Gallery()
        : bitmaps({{kStripId, stripWithMargins(kW, kW, frameColours(kFrames), kMargin)},
                   {kUnderlayId, stripWithMargins(kW, kW, std::vector<juce::Colour>(kFrames, kUnderlayColour), 0)},
                   {kAnimId, stripWithMargins(20, 20, frameColours(5), 2)},
                   {kPictureId, stripWithMargins(30, 30, {juce::Colour(250, 120, 0)}, 5)}})
    {
        TestClock::set(40000);
    }
    ~Gallery() override
    {
        for (auto& k : knobs)
            root->removeComponent(k.get());
        knobs.clear();
        BitmapManager::forgetAll();
    }

    // A knob showing `value` at (x, y) on a style made by `tweak`.
    AKnob& knobAt(int x, int y, float value, bool transparent, bool underlay, int id)
    {
        styles.push_back(std::make_unique<AKnobStyle>(BitmapManager::getBitmap(kStripId), kW, kW, kFrames, transparent,
                                                      underlay ? BitmapManager::getBitmap(kUnderlayId) : nullptr));
        plugin.values[id] = value;
        knobs.push_back(std::make_unique<AKnob>(styles.back().get(), &facade, id, -1, true));
        knobs.back()->setLocation(x, y);
        root->addComponent(knobs.back().get());
        return *knobs.back();
    }
    static juce::Colour frameColour(int i) { return frameColours(kFrames)[static_cast<size_t>(i)]; }
    static bool near(juce::Colour p, juce::Colour c, int tolerance = 2)
    {
        return std::abs(p.getRed() - c.getRed()) <= tolerance && std::abs(p.getGreen() - c.getGreen()) <= tolerance &&
               std::abs(p.getBlue() - c.getBlue()) <= tolerance;
    }
    static juce::Colour half(juce::Colour over, CColor under)
    {
        // What remains after the background is drawn again over it at alpha 128.
        auto mix = [](int a, int b) { return static_cast<juce::uint8>((a * 127 + b * 128) / 255); };
        return juce::Colour(mix(over.getRed(), under.red), mix(over.getGreen(), under.green), mix(over.getBlue(), under.blue));
    }

    TestBitmaps bitmaps;
    std::vector<std::unique_ptr<AKnobStyle>> styles;
    std::vector<std::unique_ptr<AKnob>> knobs;
};
} // namespace

TEST_F(Gallery, KnobFramesMarginsAndReversal)
{
    knobAt(20, 20, 0.0f, true, false, 1);
    knobAt(80, 20, 0.5f, true, false, 2);
    knobAt(140, 20, 1.0f, true, false, 3);
    knobAt(200, 20, 1.0f, false, false, 4);  // opaque: the margins show
    AKnob& reversed = knobAt(260, 20, 0.0f, true, false, 5);
    const_cast<AKnobStyle*>(reversed.getStyle())->reversed = true;
    reversed.repaint();
    AKnob& disabled = knobAt(320, 20, 0.3f, true, false, 6);
    disabled.setEnabled(false);

    const juce::Image image = render("gallery-knob-frames");
    const juce::Colour back(kBackground.red, kBackground.green, kBackground.blue);
    EXPECT_TRUE(near(rootPixel(image, 40, 40), frameColour(0)));
    EXPECT_TRUE(near(rootPixel(image, 100, 40), frameColour(5)));
    EXPECT_TRUE(near(rootPixel(image, 160, 40), frameColour(10))) << "1.0 shows the last frame";
    EXPECT_TRUE(near(rootPixel(image, 21, 21), back)) << "the margin is keyed out";
    EXPECT_TRUE(near(rootPixel(image, 201, 21), juce::Colour(255, 0, 255))) << "an opaque strip keeps it";
    EXPECT_TRUE(near(rootPixel(image, 280, 40), frameColour(10))) << "reversed: 0 shows the last frame";
    EXPECT_TRUE(near(rootPixel(image, 340, 40), frameColour(3))) << "a disabled knob still shows its frame";
}

TEST_F(Gallery, KnobUnderlayAndMixedDrawAtHalfStrength)
{
    knobAt(20, 80, 0.2f, true, true, 1);
    // Mixed knobs: the facade answers that the parameter holds several values.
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
    AKnobStyle withUnderlay(BitmapManager::getBitmap(kStripId), kW, kW, kFrames, true, BitmapManager::getBitmap(kUnderlayId));
    AKnobStyle bare(BitmapManager::getBitmap(kStripId), kW, kW, kFrames, true);
    plugin.values[2] = plugin.values[3] = 0.7f;
    AKnob mixed(&withUnderlay, &multi, 2, -1, false);
    AKnob mixedBare(&bare, &multi, 3, -1, false);
    mixed.setLocation(80, 80);
    mixedBare.setLocation(140, 80);
    root->addComponent(&mixed);
    root->addComponent(&mixedBare);
    mixed.refresh();
    mixedBare.refresh();
    ASSERT_TRUE(mixed.isMixed());

    const juce::Image image = render("gallery-knob-underlay-mixed");
    EXPECT_TRUE(near(rootPixel(image, 22, 82), half(kUnderlayColour, kBackground), 3)) << "the underlay at half strength";
    EXPECT_TRUE(near(rootPixel(image, 40, 100), frameColour(2))) << "the strip at full strength over it";
    EXPECT_TRUE(near(rootPixel(image, 100, 100), half(frameColour(7), kBackground), 3)) << "mixed: the strip at half";
    EXPECT_TRUE(near(rootPixel(image, 82, 82), half(kUnderlayColour, kBackground), 3));
    EXPECT_TRUE(is(rootPixel(image, 160, 100), kBackground)) << "mixed without an underlay: nothing drawn";
    root->removeComponent(&mixed);
    root->removeComponent(&mixedBare);
}

TEST_F(Gallery, KnobHighlightOutlines)
{
    const CColor outlines[4] = {kRedCColor, kYellowCColor, kGreenCColor, kBlueCColor};
    for (int level = 0; level < 4; ++level)
        knobAt(20 + 60 * level, 140, 0.5f, true, false, 10 + level).setHighlight(static_cast<float>(level));
    knobAt(260, 140, 0.5f, true, false, 20).setHighlight(7.0f);
    juce::Image image = render("gallery-knob-highlights");
    for (int level = 0; level < 4; ++level)
    {
        SCOPED_TRACE(level);
        const int x = 20 + 60 * level;
        EXPECT_TRUE(is(rootPixel(image, x, 140), outlines[level]));
        EXPECT_TRUE(is(rootPixel(image, x + kW - 1, 140 + kW - 1), outlines[level]));
        EXPECT_TRUE(is(rootPixel(image, x + kW, 140 + kW), kBackground)) << "inside the knob's rectangle";
    }
    EXPECT_TRUE(is(rootPixel(image, 260, 140), kBackground)) << "level 7 draws no outline";

    knobs[2]->setHighlight(-1.0f);
    image = render("gallery-knob-highlight-gone");
    EXPECT_TRUE(is(rootPixel(image, 140, 140), kBackground)) << "the green outline is wiped";
}

TEST_F(Gallery, KnobValuePopup)
{
    AKnob& k = knobAt(600, 300, 0.25f, true, false, 12);
    hover(610, 310);
    wait(1001);
    ASSERT_EQ(root->getWindow(), k.getPopup());
    const juce::Image image = render("gallery-knob-popup");
    // Absolute x 600 is past 500 and y 331 is not past 400: left of the knob and below it.
    const int px = 600 - AControlPopup::kWidth;
    const int py = 300 + kW;
    EXPECT_TRUE(is(rootPixel(image, px, py), kBlackCColor)) << "framed in black";
    EXPECT_TRUE(is(rootPixel(image, px + 191, py + 29), kBlackCColor));
    EXPECT_TRUE(is(rootPixel(image, px + 150, py + 10), CColor{224, 208, 160, 255}));
    EXPECT_GT(inkCount(image, juce::Rectangle<int>(px + 4, py + 2 + 31, 60, 13), juce::Colour(224, 208, 160)), 15)
        << "the name";
    EXPECT_GT(inkCount(image, juce::Rectangle<int>(px + 4, py + 15 + 31, 40, 13), juce::Colour(224, 208, 160)), 10)
        << "the value";
    EXPECT_STREQ(k.getPopup()->getLine(0), "Param 12");
    EXPECT_STREQ(k.getPopup()->getLine(1), "0.250");
}

// A popup holds the whole of every line: each line's ink in the popup reaches as far right as the
// same text drawn with nothing to stop it, and the popup's frame lies beyond it. Long names and a
// value popup's third line ("... (shift + click)") used to be cut at a fixed width.
TEST_F(Gallery, PopupsAreWideEnoughForTheirWholeText)
{
    const juce::Colour fill(224, 208, 160);
    // The rightmost column of ink in rows [top, bottom) of the root, left of limit; -1 none.
    auto inkRight = [&](const juce::Image& image, int left, int limit, int top, int bottom) {
        for (int x = limit - 1; x >= left; --x)
            if (inkCount(image, juce::Rectangle<int>(x, top + kStrip, 1, bottom - top), fill) > 0)
                return x;
        return -1;
    };
    // How far right of its start a text's ink reaches when nothing cuts it.
    auto freeExtent = [&](const char* text, long style) {
        COffscreenContext context(frame, 800, 20, CColor{224, 208, 160, 255});
        context.setFontColor(kBlackCColor);
        context.setFont(kNormalFontSmall, 12, style);
        context.drawString(text, CRect(0, 0, 800, 20), false, kLeftText);
        const juce::Image& image = vstgui_juce::imageOf(context);
        for (int x = 799; x >= 0; --x)
            if (inkCount(image, juce::Rectangle<int>(x, 0, 1, 20), fill) > 0)
                return x;
        return -1;
    };

    struct Line
    {
        std::string text;
        long style;
        int top;  // rows of the line in the popup
    };
    ANamePopup closeBand("Close the extended panel");
    ANamePopup record("Start/Stop Motion record");
    plugin.values[5] = 0.75f;
    plugin.values[129] = 0.5f;
    AControlPopup withSecond(&facade, 5, 129);
    withSecond.valueChanged();
    struct Case
    {
        const char* name;
        AWindow* popup;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"name popup", &closeBand, {{"Close the extended panel", 0, 3}}},
        {"name popup", &record, {{"Start/Stop Motion record", 0, 3}}},
        {"value popup with a second parameter",
         &withSecond,
         {{"Param 5", kBoldFace, 2}, {"0.750", 0, 15}, {"Param 129 : 0.500 (shift + click)", 0, 28}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.popup->setLocation(100, 200);
        ASSERT_TRUE(root->showWindow(c.popup));
        const juce::Image image = render(std::string("gallery-popup-width-") + std::to_string(&c - cases));
        const int right = 100 + c.popup->getWidth() - 1;
        EXPECT_TRUE(is(rootPixel(image, right, 205), kBlackCColor)) << "the frame's right edge";
        for (const auto& line : c.lines)
        {
            SCOPED_TRACE(line.text);
            const int expected = 104 + freeExtent(line.text.c_str(), line.style);
            EXPECT_LT(expected, right - 1) << "the popup is " << c.popup->getWidth() << " wide";
            EXPECT_NEAR(inkRight(image, 102, right, 200 + line.top, 200 + line.top + 13), expected, 1)
                << "the line's end is cut";
        }
        root->hideWindow(c.popup);
    }
}

TEST_F(Gallery, DisplaysAnimationsAndBitmaps)
{
    ADisplayStyle white(nullptr, 160, 18, 12, kWhiteCColor, 0, kBoldFace);
    ADisplay display(&white, "Move a control", false);
    display.setLocation(20, 220);
    root->addComponent(&display);

    AAnim anim(&facade, BitmapManager::getBitmap(kAnimId), 20, 20, 5);
    anim.setBounds(200, 220, 20, 20);
    root->addComponent(&anim);

    ABitmap picture(kPictureId, true);
    picture.setLocation(240, 220);
    root->addComponent(&picture);
    ABitmap opaque(kPictureId + 1000, false);  // no such artwork: nothing drawn, nothing crashes
    opaque.setLocation(280, 220);
    root->addComponent(&opaque);

    juce::Image image = render("gallery-displays");
    const juce::Colour back(kBackground.red, kBackground.green, kBackground.blue);
    EXPECT_GT(inkCount(image, {20, 220 + 31, 120, 18}, back), 40) << "white text";
    EXPECT_TRUE(near(rootPixel(image, 210, 230), frameColours(5)[0]));
    EXPECT_TRUE(near(rootPixel(image, 255, 235), juce::Colour(250, 120, 0)));
    EXPECT_TRUE(is(rootPixel(image, 241, 221), kBackground)) << "the picture's margin keyed out";

    wait(120);  // 5 frames, five times a second: 40 ms each, the clock started at the first idle
    image = render("gallery-anim-frame-3");
    EXPECT_EQ(anim.getCurrentFrame(), 3);
    EXPECT_TRUE(near(rootPixel(image, 210, 230), frameColours(5)[3]));

    picture.setVisible(false);
    image = render("gallery-bitmap-hidden");
    EXPECT_TRUE(is(rootPixel(image, 255, 235), kBackground));
    for (AComponent* c : {static_cast<AComponent*>(&display), static_cast<AComponent*>(&anim),
                          static_cast<AComponent*>(&picture), static_cast<AComponent*>(&opaque)})
        root->removeComponent(c);
}
