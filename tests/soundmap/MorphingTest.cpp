// Morphing: the blend of each morph method, the weights from the pointer's distances, the whole
// programme at the press and only the automatable parameters on a drag, the lock at the press.

#include "CMorphEngine.h"
#include "CMorpherUtil.h"
#include "CPresetCacheEntry.h"
#include "FakeMapSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <stdexcept>

namespace
{
using kleo::test::FakeSupport;

// Puts the values in words 0 to 3, which the tests read back for the mean, heaviest, rounded and
// unknown methods in that order; the braces value-initialise the rest.
ParamProgramme programme(float a, float b, float c, float d)
{
    ParamProgramme p{};
    FakeSupport::word(p, 0) = a;
    FakeSupport::word(p, 1) = b;
    FakeSupport::word(p, 2) = c;
    FakeSupport::word(p, 3) = d;
    return p;
}

// The number of weights is also the number of sources blended, so a case with two weights leaves
// the third and fourth source out.
struct BlendCase
{
    const char* what;
    std::vector<float> weights;
    float mean, heaviest, rounded;
};

// Sources hold 0, 1, 2, 3 in the mean and rounded words, and 10, 11, 12, 13 in the heaviest word.
class MorphEngineTest : public ::testing::TestWithParam<BlendCase>
{
};

TEST_P(MorphEngineTest, EachMethodBlendsAsItShould)
{
    FakeSupport support;
    CMorphEngine engine(&support);
    // All four sources hold 5 in word 3, so the 0 expected there cannot be a value taken over from
    // one of them.
    const ParamProgramme s[4] = {programme(0, 10, 0, 5), programme(1, 11, 1, 5), programme(2, 12, 2, 5),
                                 programme(3, 13, 3, 5)};
    const ParamProgramme* sources[4] = {&s[0], &s[1], &s[2], &s[3]};
    const auto& c = GetParam();
    // No case expects -1, so a word that the blend failed to write shows up.
    ParamProgramme target = programme(-1, -1, -1, -1);
    FakeSupport::word(target, 5) = 42.0f;  // not a listed parameter
    engine.morph(target, sources, c.weights.data(), static_cast<int>(c.weights.size()));
    // For the third heaviest the weights sum to 1 and the mean is 0.1 * 1 + 0.6 * 2 + 0.2 * 3 =
    // 1.9, which word 2 rounds to 2. With the negative weight the sum is 1 - 0.5 + 0.5 = 1 and the
    // values add up to 0.5 * 2 = 1.
    EXPECT_NEAR(FakeSupport::word(target, 0), c.mean, 1e-5f) << c.what;
    EXPECT_EQ(FakeSupport::word(target, 1), c.heaviest) << c.what;
    EXPECT_EQ(FakeSupport::word(target, 2), c.rounded) << c.what;
    EXPECT_EQ(FakeSupport::word(target, 3), 0.0f) << c.what << ": an unknown method gives 0";
    EXPECT_EQ(FakeSupport::word(target, 5), 42.0f) << c.what << ": what the walk skips stays";
}

// Tests are named by index because GoogleTest takes only letters, digits and underscores in these
// names, and the case texts contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, MorphEngineTest,
    ::testing::Values(
        // Pointer at 25 between sources at 0 and 100: weights 1/25 and 1/75.
        BlendCase{"two at 25 of 100", {1.0f / 25, 1.0f / 75}, 0.25f, 10.0f, 0.0f},
        BlendCase{"equal weights: the earlier source is the heaviest", {0.5f, 0.5f, 0.5f}, 1.0f, 10.0f, 1.0f},
        BlendCase{"the third heaviest", {0.1f, 0.1f, 0.6f, 0.2f}, 0.1f + 1.2f + 0.6f, 12.0f, 2.0f},
        BlendCase{"rounding up at a half", {1.0f, 1.0f, 0.0f, 0.0f}, 0.5f, 10.0f, 1.0f},
        BlendCase{"on a source", {1000000.0f, 1.0f / 317}, 0.0f, 10.0f, 0.0f},
        // Zero and negative weights count in the sum but add no value.
        BlendCase{"a negative weight", {1.0f, -0.5f, 0.5f}, 1.0f, 10.0f, 1.0f},
        // No positive weight at all: a mean of nothing is 0, never NaN.
        BlendCase{"nothing positive", {0.0f, 0.0f}, 0.0f, 0.0f, 0.0f}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The fixture is itself a CMorpherUtil, so a test can fill the slots directly and call press, move
// and release without a mouse or a preset load.
class MorpherUtilTest : public ::testing::Test, public CMorpherUtil
{
protected:
    // Stands before the view because members are built in order and destroyed in reverse: JUCE is
    // started before the view is built and shut down after it is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    FakeSupport support;
    juce::Component view;
    CPresetCacheEntry entries[4]{};

    void SetUp() override
    {
        view.setSize(512, 512);
        morphingInit(&view, &support);
    }
    void fill(int slot, float x, float y, const ParamProgramme& p)
    {
        m_slots[static_cast<std::size_t>(slot)] = &entries[slot];
        m_positions[static_cast<std::size_t>(slot)] = {x, y};
        m_sources[static_cast<std::size_t>(slot)] = p;
    }
};

TEST_F(MorpherUtilTest, InitEmptiesTextsAndSetsTheCursor)
{
    EXPECT_EQ(getPointMask(), 0);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(m_sources[static_cast<std::size_t>(i)].originPath[0], '\0');
        EXPECT_EQ(m_sources[static_cast<std::size_t>(i)].programName[0], '\0');
    }
    EXPECT_NE(view.getMouseCursor(), juce::MouseCursor());
    ASSERT_NE(getArrows(), nullptr);
    EXPECT_EQ(getArrows()->getParentComponent(), &view);
    EXPECT_FALSE(getArrows()->isVisible());
    // The cursor picture is ours, compiled in, and decodes.
    EXPECT_TRUE(juce::ImageCache::getFromMemory(arrowMorph_png, arrowMorph_pngSize).isValid());
}

TEST_F(MorpherUtilTest, WeightsComeFromDistancesAndTheFirstSourceFillsTheRest)
{
    ParamProgramme a = programme(0, 10, 0, 0), b = programme(1, 11, 1, 0);
    std::strcpy(a.programName, "first");
    fill(0, 0, 0, a);
    fill(1, 100, 0, b);
    // A weight is one over the distance, 1 / 25 = 0.04 and 1 / 75, so the second source has a
    // quarter of the sum and the mean is 0.25.
    doMorphing(25, 0);
    EXPECT_FLOAT_EQ(getWeights()[0], 0.04f);
    EXPECT_FLOAT_EQ(getWeights()[1], 1.0f / 75);
    EXPECT_EQ(getWeights()[2], 0.0f);
    EXPECT_NEAR(FakeSupport::word(getMorphedProgramme(), 0), 0.25f, 1e-6f);
    EXPECT_EQ(FakeSupport::word(getMorphedProgramme(), 1), 10.0f);
    EXPECT_STREQ(getMorphedProgramme().programName, "first");
    EXPECT_EQ(getPointMask(), 3);

    doMorphing(100, 0);  // exactly on the second source
    // One over a distance of 0 would be infinite, so a large finite weight takes its place;
    // against 1 / 100 for the other source it keeps the mean at 1 within the tolerance.
    EXPECT_EQ(getWeights()[1], 1000000.0f);
    EXPECT_NEAR(FakeSupport::word(getMorphedProgramme(), 0), 1.0f, 1e-5f);
}

TEST_F(MorpherUtilTest, APressLoadsAllADragOnlyTheAutomatableAndAReleaseNothing)
{
    fill(0, 0, 0, programme(0, 10, 0, 0));
    // Slot 1 stays empty, so the mask checked below is 1 + 4 = 5 and the blend has to pass over a
    // gap.
    fill(2, 100, 0, programme(1, 11, 4, 0));

    morphingPress({25, 0});
    EXPECT_EQ(support.chunkLoads, 1);
    EXPECT_EQ(support.lockWhenLoaded, 1) << "the whole programme loads under the process lock";
    EXPECT_EQ(support.lock.load(), 0);
    EXPECT_EQ(FakeSupport::word(support.live, 2), 1.0f);  // round(0.25 * 4 = 1)
    EXPECT_TRUE(isDragging());
    EXPECT_TRUE(getArrows()->isVisible());
    EXPECT_EQ(getArrows()->getMask(), 5);

    // At 75 the shares become a quarter and three quarters. A fresh blend of word 2 would be 0.75
    // * 4 = 3, so its staying at 1 shows that the move did not send it.
    morphingMove({75, 0});
    EXPECT_EQ(support.chunkLoads, 1);
    EXPECT_EQ(support.liveSends, 2) << "only the two automatable parameters";
    EXPECT_NEAR(FakeSupport::word(support.live, 0), 0.75f, 1e-6f);
    EXPECT_EQ(FakeSupport::word(support.live, 1), 11.0f);
    EXPECT_EQ(FakeSupport::word(support.live, 2), 1.0f) << "a switch set at the press stays";
    // The trail holds x and y in turn, so index 2 is the x of the second point.
    EXPECT_FLOAT_EQ(getTrail()[0], 25.0f / 512);
    EXPECT_FLOAT_EQ(getTrail()[2], 75.0f / 512);

    morphingRelease();
    EXPECT_FALSE(getArrows()->isVisible());
    EXPECT_TRUE(isTrailShown());
    morphingMove({10, 0});
    EXPECT_EQ(support.liveSends, 2) << "a drag after the release does nothing";
    EXPECT_EQ(support.chunkLoads, 1);
}

TEST_F(MorpherUtilTest, AThrowingLoadGivesTheLockBack)
{
    fill(0, 0, 0, programme(0, 0, 0, 0));
    fill(1, 10, 0, programme(1, 1, 1, 1));
    support.throwOnChunk = true;
    // The exception has to reach the caller, yet the process lock must be back at 0 by then.
    EXPECT_THROW(morphingPress({5, 0}), std::runtime_error);
    EXPECT_EQ(support.lock.load(), 0);
}

TEST_F(MorpherUtilTest, TheTrailIsCyanAfterAReleaseOnly)
{
    fill(0, 0, 0, programme(0, 0, 0, 0));
    fill(1, 500, 500, programme(1, 1, 1, 1));
    auto render = [&] {
        juce::Image image(juce::Image::RGB, 512, 512, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        drawMorphBackground(g);
        return image;
    };
    morphingPress({100, 100});
    morphingMove({400, 100});
    EXPECT_EQ(render().getPixelAt(350, 100), juce::Colours::black) << "no trail while dragging";
    morphingRelease();
    const auto image = render();
    EXPECT_EQ(image.getPixelAt(350, 100).getARGB(), juce::Colours::cyan.getARGB());
    EXPECT_EQ(image.getPixelAt(350, 130), juce::Colours::black);
    const juce::File out(juce::String(KLEO_TEST_OUTPUT_DIR) + "/morph-trail.png");
    // A FileOutputStream on an existing file writes at its end, so the old picture has to go
    // first.
    out.deleteFile();
    juce::FileOutputStream stream(out);
    juce::PNGImageFormat().writeImageToStream(image, stream);
}
}  // namespace
