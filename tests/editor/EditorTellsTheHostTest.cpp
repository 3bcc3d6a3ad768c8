// What the host hears of the editor's own changes: a knob's drag through the frame host tells it
// each move, once, inside one gesture; a preset step or a choice in the toolbar's menu tells it
// of each host parameter the load changed, once, and nothing of the rest (a host that took every
// parameter of a load as an edit of its own, as Qtractor does, kept 48 undo entries per step).
#include "AKnob.h"
#include "COptionMenu.h"
#include "KleoVarnVBar.h"
#include "KleoVarnVBarLayout.h"
#include "KleoVarnVClosedControlPanel.h"
#include "KleoVarnVFrontLayout.h"
#include "KleoVarnVInterface.h"
#include "HostCallTestSupport.h"
#include "KleoVarnVpanel.h"
#include "PanelMouseFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace kleo::test;
using kleo::editor::kTagNext;
using kleo::editor::kTagPrevious;

namespace
{
class EditorTellsTheHost : public PanelMouseTest
{
protected:
    void SetUp() override
    {
        writeStepLibrary(temp.dataFolder());
        openEditor();
        bar = edit()->getToolbar();
        ASSERT_NE(bar, nullptr);
        edit()->getInstrumentFacade()->SetIndicePreset(0, 0, 0);
        idle();
        host.calls.clear();
    }
    AKnob* knobOf(int param)
    {
        KleoVarnVClosedControlPanel* page = edit()->getMainPanel()->getClosedPage();
        for (const auto& row : kleo::editor::kFrontPanelControls)
            if (row.param == param)
                return dynamic_cast<AKnob*>(page->getControl(row.number));
        return nullptr;
    }
    // A toolbar control used as the user uses it.
    void use(long tag, float value)
    {
        auto* control = dynamic_cast<CControl*>(bar->getControl(tag));
        ASSERT_NE(control, nullptr) << tag;
        control->setValue(value);
        bar->valueChanged(control);
    }
    // The automate calls, by parameter; a parameter told twice fails here.
    std::map<int, float> told()
    {
        std::map<int, float> out;
        for (const auto& c : host.callsOf({audioMasterAutomate}))
        {
            EXPECT_EQ(out.count(c.index), 0u) << "parameter " << c.index << " told twice";
            out[c.index] = c.opt;
        }
        host.calls.clear();
        return out;
    }

    KleoVarnVBar* bar = nullptr;
};
} // namespace

TEST_F(EditorTellsTheHost, AKnobDragTellsEachMoveOnce)
{
    linearKnobs();
    AKnob* knob = knobOf(kParamCutOff);
    ASSERT_NE(knob, nullptr);
    const int cx = knob->getWidth() / 2, cy = knob->getHeight() / 2;
    press(knob, cx, cy);
    std::vector<float> values;
    for (int step = 1; step <= 6; ++step)
    {
        drag(knob, cx, cy - 6 * step);
        values.push_back(plugin->getParameter(kParamCutOff));
    }
    release(knob, cx, cy - 36);
    std::vector<float> automated;
    for (const auto& c : host.callsOf({audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit}))
    {
        EXPECT_EQ(c.index, kParamCutOff);
        if (c.opcode == audioMasterAutomate)
            automated.push_back(c.opt);
    }
    EXPECT_EQ(automated, values) << "one call per move, with the value the move left";
    EXPECT_EQ(host.count(audioMasterBeginEdit), 1);
    EXPECT_EQ(host.count(audioMasterEndEdit), 1);
}

TEST_F(EditorTellsTheHost, APresetStepOrChoiceTellsEachChangedParameterOnce)
{
    use(kTagNext, 1.0f);
    EXPECT_EQ(plugin->getParameter(kParamCutOff), 0.7f);
    EXPECT_EQ(told(), (std::map<int, float>{{kParamCutOff, 0.7f}})) << "the step to Two";
    use(kTagNext, 1.0f);
    EXPECT_EQ(told(), (std::map<int, float>{{kParamEmphasis, 0.2f}, {kParamVolume, 0.8f}})) << "the step to Three";
    use(kTagPrevious, 1.0f);
    EXPECT_EQ(told(), (std::map<int, float>{{kParamEmphasis, 0.6f}, {kParamVolume, 0.5f}})) << "the step back";

    COptionMenu* menu = bar->getShownPresetMenu();
    ASSERT_NE(menu, nullptr);
    menu->choose(menu, 0);
    EXPECT_EQ(plugin->getParameter(kParamCutOff), 0.3f);
    EXPECT_EQ(told(), (std::map<int, float>{{kParamCutOff, 0.3f}})) << "One from the menu";
    menu->choose(menu, 0);
    EXPECT_TRUE(told().empty()) << "the preset it stands on";
}
