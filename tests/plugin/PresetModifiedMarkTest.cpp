// The current preset's modified mark, as the instance keeps it whether an editor is open or not:
// which changes set it, from which of the host's calls, and which loads and stores clear it; that
// values sent again as they are stored (a host opening its session sends every control again)
// leave it off; and the mark written on a host's audio thread (automation, a MIDI program
// change's load) while the editor's thread reads it and loads presets of its own.
#include "FakeVstHost.h"
#include "HostCallTestSupport.h"
#include "KleoVarnV.h"
#include "KleoVarnVParameters.h"
#include "KleoVarnVPresets.h"
#include "KleoVarnVTestSupport.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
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
        // "Saw": oscillator 1 a sawtooth, whose pulse width the instrument keeps at 0.5; its file
        // says 0.3.
        writeBank(temp.dataFolder(), 0, "Mine",
                  {{"Leads", {{"One", [](ParamProgramme& r) { r.CUT_OFF = 0.3f; }},
                              {"Two", [](ParamProgramme& r) { r.CUT_OFF = 0.6f; }},
                              {"Saw", [](ParamProgramme& r) {
                                   r.WAVE_OSC1 = 0.45f;
                                   r.WIDTH_OSC1 = 0.3f;
                               }},
                              // Values whose 7th digit a host's 6-digit text loses: 0.100000499
                              // is the worst case of the rounding, 3.1e-7 a value near 0.
                              {"Fine", [](ParamProgramme& r) {
                                   r.CUT_OFF = 0.551883101f;
                                   r.EMPHASIS = 0.123456789f;
                                   r.TEMPS_ATTAQUE_VCA = 0.100000499f;
                                   r.AMOUNT = 3.14159265e-7f;
                                   r.DEPTH_CHORUS = 0.999999881f;
                               }}}}});
        plugin.reset(newInstance());
        ASSERT_NE(plugin, nullptr);
        plugin->getPresets()->SetIndicePreset(0, 0, 0);
    }
    static KleoVarnV* newInstance() { return static_cast<KleoVarnV*>(createEffectInstance(FakeVstHost::callback)); }
    bool marked() { return plugin->getParameters().isPresetModified(); }
    // A value as a host's text gives it back: 6 significant digits (Qtractor's session), or 6
    // decimals.
    static float asText(float value, const char* format = "%.6g")
    {
        char text[64];
        std::snprintf(text, sizeof text, format, static_cast<double>(value));
        return std::strtof(text, nullptr);
    }
    // Every id of the record sent again, each value as `change` makes it.
    void sendEveryIdAgain(const std::function<float(int id, float value)>& change)
    {
        AEffect* fx = plugin->getAeffect();
        for (int i = 0; i < fx->numParams; ++i)
            fx->setParameter(fx, i, change(i, fx->getParameter(fx, i)));
        for (int id = kParamFirstInternal; id <= kParamLastRecordId; ++id)
            plugin->setParameter(id, change(id, plugin->getParameter(id)));
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
    {
        return dispatchTo(*plugin, opcode, index, value, ptr);
    }
    static VstIntPtr dispatchTo(KleoVarnV& instance, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                                void* ptr = nullptr)
    {
        AEffect* fx = instance.getAeffect();
        return fx->dispatcher(fx, opcode, index, value, ptr, 0.0f);
    }
    // What a host keeps of an instance in its session: the chunk and the value of every parameter.
    struct Session
    {
        std::vector<char> chunk;
        std::vector<float> values;
    };
    static Session save(KleoVarnV& instance)
    {
        Session s;
        void* data = nullptr;
        const VstIntPtr size = dispatchTo(instance, effGetChunk, 0, 0, &data);
        s.chunk.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
        AEffect* fx = instance.getAeffect();
        for (int i = 0; i < fx->numParams; ++i)
            s.values.push_back(fx->getParameter(fx, i));
        return s;
    }
    // A host opening its session: the chunk, then every control again; or, as Ardour 7.3 does,
    // every control, then the chunk.
    static void restore(KleoVarnV& instance, Session s, bool chunkFirst = true)
    {
        AEffect* fx = instance.getAeffect();
        auto controls = [&] {
            for (int i = 0; i < static_cast<int>(s.values.size()); ++i)
                fx->setParameter(fx, i, s.values[static_cast<std::size_t>(i)]);
        };
        if (!chunkFirst)
            controls();
        dispatchTo(instance, effSetChunk, 0, static_cast<VstIntPtr>(s.chunk.size()), s.chunk.data());
        if (chunkFirst)
            controls();
    }

    // One block of a host's audio thread, with its MIDI events.
    void block(const std::vector<std::array<unsigned char, 3>>& midi)
    {
        MidiEventList events(midi);
        plugin->processEvents(events.get());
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
        {"a host's restore of the chunk it saved (what an editor open meanwhile shows too)",
         [&] {
             void* data = nullptr;
             const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
             const std::vector<char> chunk(static_cast<char*>(data), static_cast<char*>(data) + size);
             dispatch(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), const_cast<char*>(chunk.data()));
         },
         false},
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

// A host opening a session sends every control again (Ardour 7 does, after the chunk): a sound
// nobody touched showed "*". Only a value the record does not already hold marks the preset;
// what is compared is what would be stored, so a value the record keeps in its own way (a pulse
// width under a sawtooth) is no change either, whatever the host sends.
TEST_F(PresetModifiedMark, OnlyAChangeOfTheStoredValueSetsIt)
{
    AEffect* fx = plugin->getAeffect();
    struct Case
    {
        const char* sent;
        int preset;
        std::function<void()> send;
        bool marks;
    };
    const Case cases[] = {
        {"every host parameter again, with its own value", 0,
         [&] {
             for (int i = 0; i < fx->numParams; ++i)
                 fx->setParameter(fx, i, fx->getParameter(fx, i));
         },
         false},
        {"every internal id again, with its own value", 0,
         [&] {
             for (int id = kParamFirstInternal; id <= kParamLastRecordId; ++id)
                 plugin->setParameter(id, plugin->getParameter(id));
         },
         false},
        {"a host's restore of its session: the chunk, then every parameter", 0, [&] { restore(*plugin, save(*plugin)); },
         false},
        {"every parameter, then the chunk (Ardour 7.3)", 0, [&] { restore(*plugin, save(*plugin), false); }, false},
        {"the same, on a sawtooth whose file holds another width", 2, [&] { restore(*plugin, save(*plugin)); }, false},
        {"an edit, then the host restores what it saved before it (its undo)", 1,
         [&] {
             const Session before = save(*plugin);
             fx->setParameter(fx, kParamEmphasis, 0.66f);
             restore(*plugin, before, false);
         },
         false},
        {"a width under a sawtooth: the sawtooth keeps its own", 2, [&] { fx->setParameter(fx, kParamWidthOsc1, 0.8f); },
         false},
        {"the width the host was told under a sawtooth", 2,
         [&] { fx->setParameter(fx, kParamWidthOsc1, fx->getParameter(fx, kParamWidthOsc1)); }, false},
        {"one real change", 0, [&] { fx->setParameter(fx, kParamCutOff, 0.31f); }, true},
        {"one real change of an internal id", 0, [&] { plugin->setParameter(kParamNbrVoies, 3.0f); }, true},
        {"a real change among values sent again", 0,
         [&] {
             for (int i = 0; i < fx->numParams; ++i)
                 fx->setParameter(fx, i, i == kParamEmphasis ? 0.77f : fx->getParameter(fx, i));
         },
         true},
        {"a width under a square", 0, [&] { fx->setParameter(fx, kParamWidthOsc1, 0.3f); }, true},
        {"every id sent again rounded to 6 significant digits (Qtractor's session)", 3,
         [&] { sendEveryIdAgain([](int, float v) { return asText(v); }); }, false},
        {"every id sent again with 6 decimals", 3, [&] { sendEveryIdAgain([](int, float v) { return asText(v, "%.6f"); }); },
         false},
        {"a value differing at the 4th digit among values sent rounded", 3,
         [&] {
             sendEveryIdAgain([](int id, float v) { return id == kParamCutOff ? asText(v + 1.0e-4f) : asText(v); });
         },
         true},
        {"a knob moved by one fine step", 3,
         [&] { fx->setParameter(fx, kParamDepthChorus, fx->getParameter(fx, kParamDepthChorus) - 1.0f / 2000.0f); },
         true},
        {"a value near 0 moved by one fine step", 3,
         [&] { fx->setParameter(fx, kParamAmount, fx->getParameter(fx, kParamAmount) + 1.0f / 2000.0f); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sent);
        plugin->getPresets()->SetIndicePreset(0, 0, c.preset);
        ASSERT_FALSE(marked());
        c.send();
        EXPECT_EQ(marked(), c.marks);
    }
}

// Where a user starts: the host opens a session into a fresh instance, sending its controls
// after the chunk or, as Ardour 7.3 does, before it (when the instance still holds the sound it
// started with). The mark comes back as it was saved: off for a sound as loaded, on for one
// edited since its load.
TEST_F(PresetModifiedMark, ASessionOpenedIntoAFreshInstanceIsMarkedOnlyWhenItWasEdited)
{
    struct Case
    {
        const char* saved;
        int preset;
        std::function<void()> edit;
        bool marked;
    };
    const Case cases[] = {
        {"a preset as loaded", 1, [] {}, false},
        {"a preset whose values have 7 digits", 3, [] {}, false},
        {"the preset a fresh instance starts on", 0, [] {}, false},
        {"a sawtooth whose file holds another width", 2, [] {}, false},
        {"a sawtooth sent a width it does not keep", 2, [&] { plugin->setParameterAutomated(kParamWidthOsc1, 0.8f); }, false},
        {"an edited sound", 1, [&] { plugin->setParameterAutomated(kParamEmphasis, 0.6f); }, true},
        {"an edit of an internal setting", 1, [&] { plugin->setParameter(kParamNbrVoies, 4.0f); }, true},
    };
    struct Order
    {
        const char* name;
        bool chunkFirst;
        bool asHostText;  // the controls as Qtractor's session text keeps them
    };
    const Order orders[] = {{"chunk first", true, false},
                            {"controls first", false, false},
                            {"chunk first, controls with 6 significant digits", true, true}};
    for (const Order& order : orders)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.saved) + ", " + order.name);
            plugin->getPresets()->SetIndicePreset(0, 0, c.preset);
            c.edit();
            ASSERT_EQ(marked(), c.marked) << "as saved";
            Session session = save(*plugin);
            if (order.asHostText)
                for (float& v : session.values)
                    v = asText(v);
            std::unique_ptr<KleoVarnV> fresh(newInstance());
            ASSERT_NE(fresh, nullptr);
            ASSERT_FALSE(fresh->getParameters().isPresetModified()) << "a new instance";
            restore(*fresh, session, order.chunkFirst);
            EXPECT_EQ(fresh->getParameters().isPresetModified(), c.marked);
            if (!order.asHostText)
                EXPECT_EQ(std::memcmp(&fresh->getParameters().getRecord(), session.chunk.data(), 740), 0)
                    << "the sound the session holds";
            AEffect* fx = fresh->getAeffect();
            fx->setParameter(fx, kParamCutOff, 0.123f);
            EXPECT_TRUE(fresh->getParameters().isPresetModified()) << "the first edit after it";
        }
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
    // Until the audio thread has played its part too and its automation has been seen: a scheduler may run
    // the threads in turns long enough for a whole glance to fall between a load and the next block, so a
    // fixed count of glances proves nothing. The minute only ends a run where the mark never shows.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (int i = 0; (i < 400 || blocks.load() < 40 || seen[1] == 0) && std::chrono::steady_clock::now() < limit; ++i)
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
