// The browser against a whole instance and a generated library whose map the builder made: a
// marker click loads that preset into the plug-in (its record and origin) and the list, navigator
// and name follow; a press between markers loads the blend (means for method-0 parameters, the
// heaviest source for the tunings 16, 17, 129 and 130) and a drag moves only the automatable ones.
#include "CMapLookAndFeel.h"
#include "CPresetBrowser.h"
#include "CPresetCache.h"
#include "CPresetListComponent.h"
#include "CPresetMapComponent.h"
#include "GeneratedLibrary.h"
#include "LiveInstance.h"
#include "MapBuildJob.h"
#include "SoundMapDialogs.h"
#include "TempDataFolder.h"
#include "ViewportNavigator.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <map>

namespace
{
using namespace kleo::test;

// Never asks the build to stop, so the job runs to its end, and drops the progress texts.
class Quiet : public MapBuildJob::Progress
{
public:
    bool shouldStop() override { return false; }
    void showStep(double, const std::string&) override {}
};

constexpr int kMean = 26;  // filter cut-off: method 0, automatable
const int kHeaviest[] = {16, 17, 129, 130};
}  // namespace

TEST(BrowserSessionTest, MarkerClicksLoadAndPressesMorphTheNearestFour)
{
    TempDataFolder temp;
    SubBankSpec pads{"Pads", {}};
    for (int k = 0; k < 6; ++k)
    {
        // Makes the six presets differ in the checked parameters while staying within 0 to 1. For
        // k = 4, f is 0.6: parameter 26 gets 0.7, 16 gets 0.6, 17 gets 0.4, 129 gets 0.6 and 130
        // gets 0.8. Parameter 27 is 0.3 in all of them.
        const float f = 0.15f * static_cast<float>(k);
        pads.presets.push_back({"P" + std::to_string(k), setValues({kMean, 16, 17, 129, 130, 27},
                                                                   {0.1f + f, f, 1.0f - f, f, 0.5f + f / 2, 0.3f})});
    }
    // The bank has to be on disk before the map job runs, as the job builds its map from this
    // library.
    writeBank(temp.dataFolder(), 0, "Session", {pads});
    juce::ScopedJuceInitialiser_GUI gui;
    CMapLookAndFeel looks;
    juce::LookAndFeel::setDefaultLookAndFeel(&looks);
    auto plugin = makeInstance();
    ASSERT_NE(plugin, nullptr);
    ISoundMapSupport& support = *plugin;
    {
        Quiet quiet;
        MapBuildJob job(&support, quiet);
        ASSERT_TRUE(job.run().bothFilesWritten());
    }
    // Every preset's programme, for the expected blends.
    std::map<int, ParamProgramme> programmes;
    // Ids follow the order in which the presets were written, from 1001001. The loop leaves the
    // sixth preset live, so the later click on the fourth has something to change.
    for (int k = 0; k < 6; ++k)
    {
        support.loadPreset(1001001 + k);
        programmes[1001001 + k] = support.getCurrentChunk();
    }

    {
        CPresetBrowser browser(&support);
        browser.setBounds(0, 0, 640, 542);
        auto& map = browser.getMapView();
        ASSERT_EQ(map.getMarkers().size(), 6u);

        // A click on the fourth preset's marker.
        const MapMarker* marker = nullptr;
        for (const auto& m : map.getMarkers())
            if (m.getEntry()->presetId == 1001004)
                marker = &m;
        ASSERT_NE(marker, nullptr);
        map.markerClicked(marker->getEntry());
        const ParamProgramme now = support.getCurrentChunk();
        EXPECT_TRUE(juce::String(now.originPath).endsWith("/P3")) << now.originPath;
        // Compares the whole record byte for byte, so a difference outside the named parameters
        // fails as well.
        EXPECT_EQ(std::memcmp(&now, &programmes[1001004], sizeof now), 0) << "that preset's record";
        EXPECT_EQ(browser.getCurrentPreset(), marker->getEntry());
        EXPECT_EQ(browser.getPresetList().getHighlightedPreset(), marker->getEntry());
        EXPECT_TRUE(browser.getMapNavigator().getMarker().isVisible());
        EXPECT_EQ(browser.getBrowserBar().presetNameEditor->getText(), "P3");
        EXPECT_TRUE(marker->getToggleState());

        // A press amid the markers: the nearest four, blended.
        const auto centre = map.getMarkers()[0].getBounds().getCentre();
        ASSERT_TRUE(map.pressAt(centre.x + 3, centre.y + 5));
        // The lock must read 0 again when the press returns, or processing would stay locked out.
        EXPECT_EQ(plugin->getProcessLock()->load(), 0);
        // Works out the expected blend from the weights and slots the map itself reports. The
        // weights need not add up to 1, hence the division: values 0.1 and 0.5 with weights 3 and
        // 1 give (0.3 + 0.5) / 4 = 0.2, while the kHeaviest parameters are taken whole from the
        // first source.
        auto expectBlend = [&](const ParamProgramme& live, bool automatableOnly, const char* when) {
            float total = 0.0f, sum = 0.0f, heaviest = -1.0f;
            int heavy = -1;
            for (int i = 0; i < 4; ++i)
            {
                const float w = map.getWeights()[static_cast<std::size_t>(i)];
                // A slot can be empty, and one without weight must not become the heaviest source.
                if (map.getSlot(i) == nullptr || w <= 0.0f)
                    continue;
                total += w;
                sum += w * support.getParameterValue(kMean, programmes[map.getSlot(i)->presetId]);
                // Strictly greater: of two equal weights the earlier slot wins.
                if (w > heaviest)
                {
                    heaviest = w;
                    heavy = map.getSlot(i)->presetId;
                }
            }
            ASSERT_GT(total, 0.0f);
            EXPECT_NEAR(support.getParameterValue(kMean, live), sum / total, 1e-4f) << when;
            for (int id : kHeaviest)
                if (!automatableOnly || support.isParameterAutomated(id))
                    EXPECT_FLOAT_EQ(support.getParameterValue(id, live),
                                    support.getParameterValue(id, programmes[heavy]))
                        << when << " id " << id;
        };
        expectBlend(support.getCurrentChunk(), false, "press");
        const ParamProgramme pressed = support.getCurrentChunk();

        // The drag ends on the last marker's centre. The weights are read again after the move, so
        // the expected blend is that of the new place.
        const auto far = map.getMarkers()[5].getBounds().getCentre();
        map.morphingMove(far.toFloat());
        const ParamProgramme dragged = support.getCurrentChunk();
        expectBlend(dragged, true, "drag");
        for (int id : {129, 130})
            EXPECT_FLOAT_EQ(support.getParameterValue(id, dragged), support.getParameterValue(id, pressed))
                << "not automatable: kept from the press";
        map.morphingRelease();
        EXPECT_TRUE(map.isTrailShown());
    }
    // The look is a local object, and JUCE wants it withdrawn as the default before it is
    // destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
