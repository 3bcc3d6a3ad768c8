// The product's looks and lists: the shared style tables built from the compiled artwork (sizes,
// frames and settings by index), shared by two editors and freed with the last, and the choice
// lists of the open page's menus.

#include "AButtonStyle.h"
#include "AChoiceStyle.h"
#include "AFrame.h"
#include "AKnobStyle.h"
#include "ASliderStyle.h"
#include "ASwitchStyle.h"
#include "BitmapManager.h"
#include "CBitmap.h"
#include "CFrame.h"
#include "EditorTestSupport.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVStyleTables.h"

#include <gmock/gmock.h>

using namespace kleo::test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{
// Returns the labels in display order, where the position in the vector is the entry index.
// Copying into std::string makes the matchers compare the characters and not the pointers.
std::vector<std::string> texts(const AChoiceStyle& s)
{
    std::vector<std::string> out;
    for (int i = 0; i < s.getNbChoice(); ++i)
        out.emplace_back(s.getChoice(i));
    return out;
}
// Uses the same order as texts(), so position n in both vectors describes the same entry.
std::vector<int> values(const AChoiceStyle& s)
{
    std::vector<int> out;
    for (int i = 0; i < s.getNbChoice(); ++i)
        out.push_back(s.getChoiceValue(i));
    return out;
}

// The fill functions are run here on bare styles with a null first argument, so no plugin or
// editor has to be opened.
TEST(ProductChoiceLists, MatrixSourcesDestinationsAndQuantize)
{
    AChoiceStyle in(nullptr, 8, 0, kBlackCColor, kGreyCColor);
    fillModInChoices(&in);
    // The checks below index positions 11 and 12 directly, so a wrong count has to end the test
    // here.
    ASSERT_EQ(in.getNbChoice(), 16);
    // "Off" is shown last though its value lies between "Vca Out" and "Voice Num".
    EXPECT_EQ(texts(in)[11], "Vca Out");
    EXPECT_EQ(texts(in)[12], "Voice Num");
    EXPECT_EQ(texts(in).back(), "Off");
    EXPECT_EQ(values(in).back(), 12);
    // Position and value agree only up to 11: position 12 holds value 13, position 14 holds 15,
    // and the last position, 15, holds 12. Code that takes a menu position for a value goes wrong
    // from position 12 on.
    EXPECT_THAT(values(in), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 12));

    AChoiceStyle full(nullptr, 8, 0, kBlackCColor, kGreyCColor);
    fillModOutChoices(&full, false);
    AChoiceStyle shortList(nullptr, 8, 0, kBlackCColor, kGreyCColor);
    // The second argument selects the shorter list, which has six entries fewer: 36 - 6 = 30.
    fillModOutChoices(&shortList, true);
    EXPECT_EQ(full.getNbChoice(), 36);
    EXPECT_EQ(shortList.getNbChoice(), 30);
    std::vector<int> fullValues = values(full);
    std::vector<int> shortValues = values(shortList);
    // These are the six values the short list lacks. 16 lies inside their range but is not one of
    // them, so a plain range 13 to 19 would not do.
    for (int envelopeTime : {13, 14, 15, 17, 18, 19})
    {
        EXPECT_NE(std::find(fullValues.begin(), fullValues.end(), envelopeTime), fullValues.end());
        EXPECT_EQ(std::find(shortValues.begin(), shortValues.end(), envelopeTime), shortValues.end()) << envelopeTime;
    }
    // Every destination value 0..35 once in the full list.
    std::sort(fullValues.begin(), fullValues.end());
    // After sorting, each value must equal its position, so a gap or a duplicate shows: without 5
    // and with 7 twice, position 5 would hold 6. Only this copy is sorted; the checks below read
    // the list again in display order.
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(fullValues[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(texts(full)[9], "VCO12 FM");
    EXPECT_EQ(values(full)[9], 27);
    EXPECT_EQ(texts(full).back(), "Off");
    EXPECT_EQ(values(full).back(), 32);

    AChoiceStyle quantize(nullptr, 10, 0, kBlackCColor, kGreyCColor);
    fillQuantizeChoices(&quantize);
    EXPECT_THAT(texts(quantize), ElementsAre("Off", "/16", "/12", "/8", "/6", "/4", "/3", "/2"));
    // Here value and position are the same, unlike in the two lists above.
    EXPECT_THAT(values(quantize), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7));
}

// Gives the tests below their own suite name; makePlugin(), edit() and plugin come from
// EditorTest.
class ProductStylesTest : public EditorTest
{
};

// Every style as its table gives it: the compiled strip holds its frames, its settings are set.
TEST_F(ProductStylesTest, StylesAreBuiltFromTheirTablesOnTheCompiledArtwork)
{
    makePlugin();
    // The styles exist only while an editor is registered, so one must be open before the first
    // lookup.
    ASSERT_TRUE(edit()->openOffscreen());
    using namespace kleo::editor;
    for (int i = 0; i < static_cast<int>(kKnobStyles.size()); ++i)
    {
        SCOPED_TRACE("knob " + std::to_string(i));
        const KnobStyleSpec& spec = kKnobStyles[static_cast<std::size_t>(i)];
        AKnobStyle* s = KleoVarnVGuiInterface::getKnobStyle(i);
        // The lines below dereference the style, so a null one must end the test.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->width, spec.width);
        EXPECT_EQ(s->height, spec.height);
        EXPECT_EQ(s->frameCount, spec.frames);
        ASSERT_NE(s->strip, nullptr);
        // Frames are stacked vertically, so a style of height 40 with 10 frames needs at least 400
        // rows. A taller strip is accepted.
        EXPECT_GE(s->strip->getHeight(), spec.height * spec.frames);
        EXPECT_EQ(s->doubleClickTime, spec.doubleClickMs);
        EXPECT_FLOAT_EQ(s->defaultValue, spec.defaultValue);
        // The table stores the opposite sense: a linearOnly row must give a style with
        // circularAllowed false.
        EXPECT_EQ(s->circularAllowed, !spec.linearOnly);
    }
    // A few settings by name, so that a shifted table shows.
    EXPECT_EQ(KleoVarnVGuiInterface::getKnobStyle(52)->doubleClickTime, 500);
    EXPECT_FLOAT_EQ(KleoVarnVGuiInterface::getKnobStyle(52)->defaultValue, 0.6f);
    EXPECT_FLOAT_EQ(KleoVarnVGuiInterface::getKnobStyle(28)->defaultValue, 0.5f);
    EXPECT_FALSE(KleoVarnVGuiInterface::getKnobStyle(72)->circularAllowed);
    EXPECT_TRUE(KleoVarnVGuiInterface::getKnobStyle(3)->stepped);
    // The loop above found a style for every table row, so 82 lies past the end. An index outside
    // the table on either side gives null.
    EXPECT_EQ(KleoVarnVGuiInterface::getKnobStyle(82), nullptr);
    EXPECT_EQ(KleoVarnVGuiInterface::getKnobStyle(-1), nullptr);

    for (int i = 0; i < static_cast<int>(kSwitchStyles.size()); ++i)
    {
        SCOPED_TRACE("switch " + std::to_string(i));
        const SwitchStyleSpec& spec = kSwitchStyles[static_cast<std::size_t>(i)];
        ASwitchStyle* s = KleoVarnVGuiInterface::getSwitchStyle(i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->width, spec.width);
        EXPECT_EQ(s->height, spec.height);
        EXPECT_EQ(s->positions, spec.positions);
        // Compared with a constant and not with the row: every switch must be transparent.
        EXPECT_TRUE(s->transparent);
        EXPECT_EQ(s->reversed, spec.reversed);
        EXPECT_EQ(s->clickMode, spec.clickMode);
    }
    EXPECT_TRUE(KleoVarnVGuiInterface::getSwitchStyle(33)->reversed);
    EXPECT_EQ(KleoVarnVGuiInterface::getSwitchStyle(39)->clickMode, 1);
    // The vowel pad's markers are drawn from the transparent copies.
    EXPECT_EQ(KleoVarnVGuiInterface::getSwitchStyle(52)->strip, BitmapManager::getTransparentBitmap(8000));

    ASliderStyle* slider = KleoVarnVGuiInterface::getSliderStyle(0);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->steps, 5);
    EXPECT_EQ(slider->travel, 37);

    // Button styles are looked up through the editor's own GUI object, while the other kinds use
    // static calls.
    GuiInterface* gui = edit()->getGuiFacade();
    AButtonStyle* motion = gui->GetButtonStyle(14);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->width, 19);
    EXPECT_EQ(gui->GetButtonStyle(17)->height, 19);
    EXPECT_EQ(gui->GetButtonStyle(18), nullptr);

    struct ChoiceCase
    {
        int index;
        int entries;
        long size;
        CColor enabled;
    };
    // The entry counts 16, 36, 30 and 8 equal those of the lists filled in the first test. Styles
    // 9, 11 and 12 agree in count and size, so only the colour tells them apart.
    const ChoiceCase choices[] = {
        {0, 16, 8, {0, 230, 0, 255}},   {1, 36, 8, {0, 230, 0, 255}},  {2, 3, 10, {0, 230, 0, 255}},
        {3, 9, 10, {0, 230, 0, 255}},   {4, 17, 10, {0, 230, 0, 255}}, {5, 8, 10, {255, 0, 0, 255}},
        {7, 8, 10, {90, 144, 249, 255}}, {9, 30, 8, {255, 0, 0, 255}}, {11, 30, 8, {76, 105, 255, 255}},
        {12, 30, 8, {255, 255, 255, 255}},
    };
    for (const auto& c : choices)
    {
        SCOPED_TRACE("choice " + std::to_string(c.index));
        AChoiceStyle* s = KleoVarnVGuiInterface::getChoiceStyle(c.index);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getNbChoice(), c.entries);
        EXPECT_EQ(s->fontSize, c.size);
        EXPECT_EQ(s->textColor, c.enabled);
    }
    EXPECT_STREQ(KleoVarnVGuiInterface::getChoiceStyle(4)->getChoice(0), "Omni");
    EXPECT_STREQ(KleoVarnVGuiInterface::getChoiceStyle(3)->getChoice(8), "16");
    // The label at position 8 is "16" but its value is 8, so the value cannot be read from the
    // label.
    EXPECT_EQ(KleoVarnVGuiInterface::getChoiceStyle(3)->getChoiceValue(8), 8) << "a fixed list's value is its place";
}

// Two editors share one set of styles; the first closing leaves them to the second; the last
// closing frees them, and a later editor builds them anew.
TEST_F(ProductStylesTest, TwoEditorsShareTheStylesUntilTheLastCloses)
{
    makePlugin();
    ASSERT_TRUE(edit()->openOffscreen());
    AudioEffect* e = createEffectInstance(FakeVstHost::callback);
    ASSERT_NE(e, nullptr);
    // Owns the second plugin, so a failed assertion below still destroys it.
    std::unique_ptr<KleoVarnV> second(static_cast<KleoVarnV*>(e));
    auto* secondEdit = dynamic_cast<KleoVarnVEdit*>(second->getEditor());
    ASSERT_TRUE(secondEdit->openOffscreen());
    EXPECT_EQ(KleoVarnVGuiInterface::getRegisterCount(), 2);
    // Kept to compare addresses after the first editor closes: an equal pointer means the lookup
    // still returns the same object.
    AKnobStyle* shared = KleoVarnVGuiInterface::getKnobStyle(43);

    // Destroying the plugin takes its editor along, which lowers the count from 2 to 1.
    plugin.reset();
    EXPECT_EQ(KleoVarnVGuiInterface::getRegisterCount(), 1);
    EXPECT_EQ(KleoVarnVGuiInterface::getKnobStyle(43), shared);
    // The second editor still draws with them (ASan would see a freed style).
    secondEdit->getWidgetFrame()->idle(0, 0);
    secondEdit->getCFrame()->updateBackingImage();
    EXPECT_EQ(shared->width, 42);

    // This drops the last registration and frees the styles, so shared dangles from here on and
    // must not be read.
    second.reset();
    EXPECT_EQ(KleoVarnVGuiInterface::getRegisterCount(), 0);
    EXPECT_FALSE(KleoVarnVGuiInterface::hasSharedStyles());
}
}  // namespace
