// What a host hears of the loads that rewrite the whole sound. The instance's start and a host's
// own restores (its chunk, its program) tell it nothing: the host reads what it needs or knows
// what it restored. A load the user starts (a preset chosen in the editor or the sound map, a MIDI
// program change, a morph) asks the host to read the parameters again; a host that does not take
// that request hears of each parameter the load changed, once. Qtractor keeps every automate call
// as an undo entry and marks its session changed: a load that told it all 48 parameters marked
// every session it opened and left 48 undo entries per preset step.
#include "FakeVstHost.h"
#include "HostCallTestSupport.h"
#include "KleoVarnV.h"
#include "KleoVarnVParameters.h"
#include "KleoVarnVPresets.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace kleo::test;

namespace
{
using Told = std::map<int, float>;

class LoadsReachTheHost : public TempDataFolderTest
{
protected:
    void SetUp() override
    {
        writeStepLibrary(temp.dataFolder());
        host.other = [this](VstInt32 opcode, VstInt32, VstIntPtr, void*, float) -> VstIntPtr {
            return opcode == audioMasterUpdateDisplay ? displayAnswer : 0;
        };
    }

    std::unique_ptr<KleoVarnV> make()
    {
        return std::unique_ptr<KleoVarnV>(static_cast<KleoVarnV*>(createEffectInstance(FakeVstHost::callback)));
    }

    // One block on a thread of its own, through the plug-in's record as a host's audio thread
    // calls it: its MIDI, then the audio. Answers the thread.
    static std::thread::id block(KleoVarnV& plugin, const std::vector<std::array<unsigned char, 3>>& midi = {})
    {
        std::thread::id id;
        std::thread audio([&] {
            id = std::this_thread::get_id();
            MidiEventList events(midi);
            AEffect* fx = plugin.getAeffect();
            fx->dispatcher(fx, effProcessEvents, 0, 0, events.get(), 0.0f);
            std::vector<float> left(256), right(256);
            float* outputs[2] = {left.data(), right.data()};
            fx->processReplacing(fx, nullptr, outputs, 256);
        });
        audio.join();
        return id;
    }

    static VstIntPtr dispatch(KleoVarnV& plugin, VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr)
    {
        AEffect* fx = plugin.getAeffect();
        return fx->dispatcher(fx, opcode, 0, value, ptr, 0.0f);
    }

    // The automate calls since the last look, by parameter; a parameter told twice fails here.
    Told told(std::optional<std::thread::id> onThread = std::nullopt)
    {
        Told out;
        for (const auto& c : host.callsOf({audioMasterAutomate}))
        {
            EXPECT_EQ(out.count(c.index), 0u) << "parameter " << c.index << " told twice";
            out[c.index] = c.opt;
            if (onThread)
                EXPECT_EQ(c.thread, *onThread) << "parameter " << c.index;
        }
        return out;
    }
    void forget() { host.calls.clear(); }

    FakeVstHost host;
    VstIntPtr displayAnswer = 0;
};
} // namespace

// Nothing from the instance's start, however many blocks follow, nor from a host's restore of a
// chunk (another instance's sound) or of its program, in Ardour (which takes edit calls on its
// audio thread: they would come with the blocks) and elsewhere.
TEST_F(LoadsReachTheHost, TheStartAndTheHostsOwnRestoresTellItNothing)
{
    std::vector<char> otherSound;
    {
        auto other = make();
        ASSERT_NE(other, nullptr);
        other->getPresets()->SetIndicePreset(0, 0, 2);
        void* data = nullptr;
        const VstIntPtr size = dispatch(*other, effGetChunk, 0, &data);
        otherSound.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
    }
    for (const char* vendor : {AudioEffect::kArdourVendor, "Some Host"})
    {
        SCOPED_TRACE(vendor);
        host.vendor = vendor;
        forget();
        auto plugin = make();
        ASSERT_NE(plugin, nullptr);
        struct Step
        {
            const char* name;
            std::function<void()> run;
        };
        const Step steps[] = {
            {"the start", [] {}},
            {"the host's chunk", [&] { dispatch(*plugin, effSetChunk, static_cast<VstIntPtr>(otherSound.size()), otherSound.data()); }},
            {"the host's program", [&] { dispatch(*plugin, effSetProgram, 0); }},
        };
        for (const Step& s : steps)
        {
            SCOPED_TRACE(s.name);
            s.run();
            for (int i = 0; i < 3; ++i)
                block(*plugin);
            EXPECT_EQ(host.count(audioMasterAutomate), 0);
            EXPECT_EQ(host.count(audioMasterUpdateDisplay), 0);
        }
        EXPECT_EQ(plugin->getParameter(kParamEmphasis), 0.2f) << "the chunk's sound is in place";
    }
}

// A preset chosen in the editor or the sound map (their road into the library), a MIDI program
// change on the audio thread, and a morph's blend, each by hosts of the three kinds: one that
// reads the parameters again when asked, Ardour 7.3 (answers 0, takes edit calls on its audio
// thread only) and another host that answers 0.
TEST_F(LoadsReachTheHost, AUserLoadTellsEachParameterItChangedOnce)
{
    struct Host
    {
        const char* name;
        const char* vendor;
        VstIntPtr displayAnswer;
    };
    const Host hosts[] = {{"a host that reads every parameter again", "Some Host", 1},
                          {"Ardour 7.3", AudioEffect::kArdourVendor, 0},
                          {"another host that does not", "Some Host", 0}};
    struct Load
    {
        const char* name;
        int from;  // the preset it starts from
        std::function<std::thread::id(KleoVarnV&)> run;  // answers the thread the host hears it on
        Told changed;
    };
    const Load loads[] = {
        {"a preset chosen in the editor or the map", 0,
         [](KleoVarnV& p) {
             p.getPresets()->SetIndicePreset(0, 0, 1);
             return std::this_thread::get_id();
         },
         {{kParamCutOff, 0.7f}}},
        {"a MIDI program change", 1, [](KleoVarnV& p) { return block(p, {{0xC0, 2, 0}}); },
         {{kParamEmphasis, 0.2f}, {kParamVolume, 0.8f}}},
        {"a morph's blend", 2,
         [](KleoVarnV& p) {
             ParamProgramme blend = p.getParameters().getRecord();
             blend.CUT_OFF = 0.25f;
             blend.VOLUME = 0.8f;  // as it is
             blend.NBR_VOIES = 6.0f;
             p.setChunk(blend);
             return std::this_thread::get_id();
         },
         {{kParamCutOff, 0.25f}}},
    };
    for (const Host& h : hosts)
        for (const Load& l : loads)
        {
            SCOPED_TRACE(std::string(h.name) + ", " + l.name);
            host.vendor = h.vendor;
            displayAnswer = h.displayAnswer;
            auto plugin = make();
            ASSERT_NE(plugin, nullptr);
            plugin->getPresets()->SetIndicePreset(0, 0, l.from);
            block(*plugin);
            forget();

            std::thread::id thread = l.run(*plugin);
            const bool heldForTheAudioThread = h.vendor == std::string(AudioEffect::kArdourVendor) &&
                                               thread == std::this_thread::get_id();
            if (heldForTheAudioThread)
            {
                EXPECT_EQ(host.count(audioMasterAutomate), 0) << "not before the next block";
                thread = block(*plugin);
            }
            EXPECT_EQ(host.count(audioMasterUpdateDisplay), 1);
            EXPECT_EQ(told(thread), h.displayAnswer != 0 ? Told{} : l.changed);
            for (int i = 0; i < 3; ++i)
                block(*plugin);
            EXPECT_EQ(host.count(audioMasterAutomate), h.displayAnswer != 0 ? 0 : static_cast<int>(l.changed.size()))
                << "nothing more with the blocks";
        }
}

// An edit is the user's own: a knob's drag tells the host every move, with its value.
TEST_F(LoadsReachTheHost, AnEditStillTellsEveryMove)
{
    auto plugin = make();
    ASSERT_NE(plugin, nullptr);
    forget();
    const float moves[] = {0.31f, 0.35f, 0.4f, 0.38f, 0.5f};
    plugin->beginEdit(kParamCutOff);
    for (float v : moves)
        plugin->setParameterAutomated(kParamCutOff, v);
    plugin->endEdit(kParamCutOff);
    const auto calls = host.callsOf({audioMasterAutomate});
    ASSERT_EQ(calls.size(), std::size(moves));
    for (std::size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ(calls[i].index, kParamCutOff);
        EXPECT_EQ(calls[i].opt, moves[i]);
    }
}
