// The generation settings dialog drawn headless; its modal use is tested in a window under a
// virtual X server (display/).
#include "CMapLookAndFeel.h"
#include "MapBuilderSettings.h"
#include "SoundMapTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace kleo::test;

// Member order matters: JUCE must be running before the look and feel is built and until after it
// is destroyed. The destructor body runs before the members go, so the default is cleared while
// the look and feel still exists.
class MapBuilderSettingsTest : public ::testing::Test
{
protected:
    MapBuilderSettingsTest() { juce::LookAndFeel::setDefaultLookAndFeel(&laf); }
    ~MapBuilderSettingsTest() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

    juce::ScopedJuceInitialiser_GUI gui;
    CMapLookAndFeel laf;
};

// Pixels of an area brighter than the dialog's dark background: text, the OK button's label.
int lightPixels(const juce::Image& image, juce::Rectangle<int> area, int threshold = 150)
{
    // Brightness is the largest colour channel, scaled here to 0 to 255. The background (41, 43,
    // 42) gives 43 and is not counted, while white gives 255 and is.
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt(x, y).getBrightness() * 255.0f > threshold;
    return n;
}
}  // namespace

TEST_F(MapBuilderSettingsTest, WeightsAreTheSlidersOfTheirKeys)
{
    MapBuilderSettings settings;
    settings.setWeight("Par", 3.5f);
    EXPECT_FLOAT_EQ(settings.getWeight("Par"), 3.5f);
    settings.setWeight("Matx", 12.0f);  // the sliders run from 0 to 10
    EXPECT_FLOAT_EQ(settings.getWeight("Matx"), 10.0f);
    // Near misses of real keys: wrong case, a word from the labels, nothing, a trailing space.
    // Setting them is ignored and reading them gives 0.
    for (const char* other : {"par", "Weight", "", "Inst "})
    {
        SCOPED_TRACE(other);
        settings.setWeight(other, 4.0f);
        EXPECT_EQ(settings.getWeight(other), 0.0f);
    }
    // Had "Inst " been trimmed to a match, this slider would now stand at 4.
    EXPECT_EQ(settings.getWeight("Inst"), 0.0f);
    EXPECT_EQ(settings.getWeight("Att"), 0.0f);
}

TEST_F(MapBuilderSettingsTest, ChildrenAreLaidOutAsTheTableSays)
{
    MapBuilderSettings settings;
    EXPECT_EQ(settings.getWidth(), 500);
    EXPECT_EQ(settings.getHeight(), 220);
    struct Child
    {
        const char* name;
        juce::Rectangle<int> bounds;
    };
    // In child order, label before slider. Row r starts at y = 8 + 24 * r, so the fourth row is at
    // 80. The labels share one name and are told apart by their bounds.
    const Child children[] = {
        {"new label", {8, 8, 150, 24}},     {"slider inst", {184, 8, 280, 24}},     {"new label", {8, 32, 150, 24}},
        {"slider attribs", {184, 32, 280, 24}}, {"new label", {8, 56, 150, 24}},  {"slider params", {184, 56, 280, 24}},
        {"new label", {8, 80, 150, 24}},    {"slider matrix", {184, 80, 280, 24}}, {"new button", {209, 144, 150, 24}},
    };
    // Stops the test here on a wrong count, since the loop dereferences each child.
    ASSERT_EQ(settings.getNumChildComponents(), 9);
    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(settings.getChildComponent(i)->getName(), children[i].name);
        EXPECT_EQ(settings.getChildComponent(i)->getBounds(), children[i].bounds);
    }
    const char* texts[] = {"Instrument Weight:", "Attributes Weight:", "Parameters Weight:", "Matrix Weight:"};
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ(settings.getLabel(r).getText(), texts[r]);
        EXPECT_EQ(settings.getSlider(r).getMinimum(), 0.0);
        EXPECT_EQ(settings.getSlider(r).getMaximum(), 10.0);
        // An interval of 0 means no snapping, so a weight such as 3.5 is kept as set.
        EXPECT_EQ(settings.getSlider(r).getInterval(), 0.0);
        EXPECT_EQ(settings.getSlider(r).getTextBoxPosition(), juce::Slider::TextBoxRight);
    }
    EXPECT_EQ(settings.getOkButton().getButtonText(), "OK");
}

// Drawn headless: every label and the OK button readable on the dark background.
TEST_F(MapBuilderSettingsTest, TheDialogDrawsReadably)
{
    MapBuilderSettings settings;
    settings.setWeight("Inst", 1.0f);
    settings.setWeight("Att", 10.0f);
    settings.setWeight("Par", 7.0f);
    settings.setWeight("Matx", 2.0f);
    // Renders the component into an image without a window, so no display is needed.
    const juce::Image image = settings.createComponentSnapshot(settings.getLocalBounds());
    {
        juce::FileOutputStream out(juce::File((outputFolder() / "map-builder-settings.png").string()));
        // The stream opens an existing file at its end. Without the rewind and the truncation, a
        // second run would append its picture to the earlier one.
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    // Two points outside all the children: one near the bottom right corner, one left of the
    // labels, which start at x = 8.
    EXPECT_EQ(image.getPixelAt(490, 210), juce::Colour(41, 43, 42));
    EXPECT_EQ(image.getPixelAt(4, 120), juce::Colour(41, 43, 42));
    for (int r = 0; r < 4; ++r)
    {
        SCOPED_TRACE(r);
        // The value box is the last 80 pixels of the slider, x 384 to 464. It must hold more and
        // brighter pixels than a label, hence the higher threshold and count.
        EXPECT_GT(lightPixels(image, {8, 8 + 24 * r, 150, 24}), 40) << "label text";
        // The value box at the slider's right end.
        EXPECT_GT(lightPixels(image, {184 + 200, 8 + 24 * r + 2, 80, 20}, 200), 300) << "value box";
    }
    EXPECT_GT(lightPixels(image, {209, 144, 150, 24}), 20) << "OK text";
    // The last row ends at y = 104 and the button starts at 144, so the band from 110 to 140 is
    // bare background. Zero here also shows that the counts above come from what the children
    // draw.
    EXPECT_EQ(lightPixels(image, {8, 110, 480, 30}), 0) << "nothing between the sliders and the button";
}
