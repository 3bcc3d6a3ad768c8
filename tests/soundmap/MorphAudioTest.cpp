// A morph against a live instance playing on its audio thread: the press loads the blend whole
// (one silence under the process lock), and a long drag sends the automatable values live without
// ever silencing a block or giving a non-finite sample; between moves the instance holds the
// press's programme with that move's automatable values.
#include "CMorpherComponent.h"
#include "CPresetCacheEntry.h"
#include "GeneratedLibrary.h"
#include "LiveInstance.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>

namespace
{
using namespace kleo::test;

CPresetCacheEntry source(int id)
{
    CPresetCacheEntry e;
    e.presetId = id;
    std::strncpy(e.name, "source", sizeof e.name - 1);
    return e;
}
}  // namespace

TEST(MorphAudioTest, APressIsOneSilenceAndAThousandMovesNeverSilenceABlock)
{
    TempDataFolder temp;
    SubBankSpec pads{"Pads", {}};
    // Two sounds apart in their filter (automatable) and in a value a drag never sends.
    pads.presets.push_back({"dark", setValues({26, 27}, {0.2f, 0.1f})});
    pads.presets.push_back({"bright", setValues({26, 27}, {0.9f, 0.6f})});
    writeBank(temp.dataFolder(), 0, "Morph", {pads});
    juce::ScopedJuceInitialiser_GUI gui;
    auto plugin = makeInstance();
    ASSERT_NE(plugin, nullptr);
    ISoundMapSupport& support = *plugin;

    const CPresetCacheEntry dark = source(1001001), bright = source(1001002);
    CMorpherComponent morpher(&support);
    support.loadPreset(dark.presetId);
    morpher.updatePreset(&dark, 0);
    support.loadPreset(bright.presetId);
    morpher.updatePreset(&bright, 2);

    RenderThread render(*plugin);
    render.gate(true);
    const long beforePress = render.count();
    morpher.morphingPress({256.0f, 200.0f});
    const ParamProgramme pressed = support.getCurrentChunk();
    EXPECT_EQ(std::memcmp(&pressed, &morpher.getMorphedProgramme(), sizeof pressed), 0)
        << "the press loads the blend byte for byte";
    EXPECT_EQ(plugin->getProcessLock()->load(), 0);

    render.noteOn(60);
    render.allow(8);
    render.waitFor(beforePress + 8);

    const long firstMove = render.count();
    int mismatches = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const float a = 0.05f * static_cast<float>(i);
        morpher.morphingMove({256.0f + 200.0f * std::sin(a), 256.0f + 200.0f * std::cos(a)});
        const ParamProgramme live = support.getCurrentChunk();
        const ParamProgramme& blend = morpher.getMorphedProgramme();
        for (int id = support.getNextParameterID(-1); id >= 0; id = support.getNextParameterID(id))
        {
            const float expected = support.getParameterValue(id, support.isParameterAutomated(id) ? blend : pressed);
            if (std::abs(support.getParameterValue(id, live) - expected) > 1e-6f)
                ++mismatches;
        }
        // Moves outrun the blocks ten to one, as a quick mouse does against a large buffer.
        if (i % 10 == 9)
        {
            const long count = render.count();
            render.allow(1);
            render.waitFor(count + 1);
        }
    }
    morpher.morphingRelease();
    render.stop();
    EXPECT_EQ(mismatches, 0);

    const auto blocks = render.blocks();
    ASSERT_GE(blocks.size(), static_cast<std::size_t>(firstMove + 100));
    int silent = 0, broken = 0;
    for (std::size_t i = static_cast<std::size_t>(firstMove); i < blocks.size(); ++i)
    {
        silent += blocks[i].rms < 1e-4;
        broken += !std::isfinite(blocks[i].rms);
    }
    EXPECT_EQ(silent, 0) << "no block of the drag is silenced";
    EXPECT_EQ(broken, 0);
}
