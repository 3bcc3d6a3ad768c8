// The current preset's modified mark, as the instance keeps it whether an editor is open or not:
// which changes set it, from which of the host's calls, and which loads and stores clear it.
#include "FakeVstHost.h"
#include "KleoVarnV.h"
#include "KleoVarnVParameters.h"
#include "KleoVarnVPresets.h"
#include "KleoVarnVTestSupport.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace kleo::test;

namespace
{
class PresetModifiedMark : public TempDataFolderTest
{
protected:
    void SetUp() override
    {
        writeBank(temp.dataFolder(), 0, "Mine",
                  {{"Leads", {{"One", [](ParamProgramme& r) { r.CUT_OFF = 0.3f; }},
                              {"Two", [](ParamProgramme& r) { r.CUT_OFF = 0.6f; }}}}});
        plugin.reset(static_cast<KleoVarnV*>(createEffectInstance(FakeVstHost::callback)));
        ASSERT_NE(plugin, nullptr);
        plugin->getPresets()->SetIndicePreset(0, 0, 0);
    }
    bool marked() { return plugin->getParameters().isPresetModified(); }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
    {
        AEffect* fx = plugin->getAeffect();
        return fx->dispatcher(fx, opcode, index, value, ptr, 0.0f);
    }

    FakeVstHost host;
    std::unique_ptr<KleoVarnV> plugin;
};

TEST_F(PresetModifiedMark, SoundChangesSetItLoadsAndStoresClearIt)
{
    ASSERT_FALSE(marked()) << "a load leaves the sound as stored";
    struct Case
    {
        const char* change;
        std::function<void()> make;
        bool marks;
    };
    const Case cases[] = {
        {"the host's automation of a sound parameter", [&] { plugin->getAeffect()->setParameter(plugin->getAeffect(), kParamCutOff, 0.9f); }, true},
        {"an internal sound parameter", [&] { plugin->setParameter(kParamNbrVoies, 3.0f); }, true},
        {"the pitch wheel", [&] { plugin->setParameter(kParamPitchWheelControl, 0.8f); }, false},
        {"the vowel filter's switch", [&] { plugin->setParameter(kParamOnFormantFilter, 1.0f); }, false},
        {"a MIDI bank select's selectors", [&] { plugin->setParameter(kParamBankSelector, 0.0f); plugin->setParameter(kParamSubBankSelector, 0.0f); }, false},
        {"an editor-only notification", [&] { plugin->setParameter(kParamSoundMapButton, 1.0f); }, false},
        {"a host's chunk restore (what an editor open meanwhile shows too)",
         [&] {
             void* data = nullptr;
             const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
             const std::vector<char> chunk(static_cast<char*>(data), static_cast<char*>(data) + size);
             dispatch(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), const_cast<char*>(chunk.data()));
         },
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        plugin->getPresets()->SetIndicePreset(0, 0, 0);
        ASSERT_FALSE(marked());
        c.make();
        EXPECT_EQ(marked(), c.marks);
    }

    // A load of another preset and a store of the edited one clear it.
    plugin->setParameter(kParamCutOff, 0.1f);
    ASSERT_TRUE(marked());
    plugin->getPresets()->SetIndicePreset(0, 0, 1);
    EXPECT_FALSE(marked()) << "a load";
    plugin->setParameter(kParamCutOff, 0.1f);
    ASSERT_TRUE(marked());
    EXPECT_EQ(plugin->getPresets()->WriteModularParameter(), 0);
    EXPECT_FALSE(marked()) << "a store";
}
} // namespace
