// The current preset's modified mark, as the instance keeps it whether an editor is open or not:
// which changes set it, from which of the host's calls, and which loads and stores clear it; and
// the mark written on a host's audio thread (automation, a MIDI program change's load) while the
// editor's thread reads it and loads presets of its own.
#include "FakeVstHost.h"
#include "KleoVarnV.h"
#include "KleoVarnVParameters.h"
#include "KleoVarnVPresets.h"
#include "KleoVarnVTestSupport.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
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

    // One block of a host's audio thread, with its MIDI events.
    void block(const std::vector<std::array<unsigned char, 3>>& midi)
    {
        std::vector<VstMidiEvent> events(midi.size());
        std::vector<unsigned char> list(sizeof(VstEvents) + midi.size() * sizeof(VstEvent*));
        auto* all = reinterpret_cast<VstEvents*>(list.data());
        all->numEvents = static_cast<VstInt32>(midi.size());
        for (std::size_t i = 0; i < midi.size(); ++i)
        {
            events[i].type = kVstMidiType;
            events[i].byteSize = sizeof(VstMidiEvent);
            for (int b = 0; b < 3; ++b)
                events[i].midiData[b] = static_cast<char>(midi[i][static_cast<std::size_t>(b)]);
            all->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
        }
        plugin->processEvents(all);
        std::vector<float> left(256), right(256);
        float* outputs[2] = {left.data(), right.data()};
        plugin->processReplacing(nullptr, outputs, 256);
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

TEST_F(PresetModifiedMark, TheAudioThreadMarksAndLoadsWhileTheEditorsThreadReadsAndLoads)
{
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        for (int b = 0; !stop.load(); ++b, ++blocks)
        {
            // Automation of the cut-off, now and then a program change that loads.
            plugin->getAeffect()->setParameter(plugin->getAeffect(), kParamCutOff, 0.2f + 0.001f * static_cast<float>(b % 100));
            block(b % 8 == 0 ? std::vector<std::array<unsigned char, 3>>{{0xC0, static_cast<unsigned char>(b / 8 % 2), 0}}
                             : std::vector<std::array<unsigned char, 3>>{});
        }
    });
    int seen[2] = {};
    // Until the audio thread has played its part too (the minute only ends a hung run).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (int i = 0; (i < 400 || blocks.load() < 40) && std::chrono::steady_clock::now() < limit; ++i)
    {
        ++seen[marked() ? 1 : 0];
        if (i % 50 == 0)
            plugin->getPresets()->SetIndicePreset(0, 0, i / 50 % 2);
        std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_GT(seen[1], 0) << "the audio thread's automation marked it";
    // Quiet again: a load clears it, and it stays clear.
    plugin->getPresets()->SetIndicePreset(0, 0, 1);
    EXPECT_FALSE(marked());
    block({});
    EXPECT_FALSE(marked());
}
} // namespace
