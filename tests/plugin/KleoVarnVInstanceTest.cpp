// Instances built in-process with a fake host callback, for what the AEffect record does not
// show: the tempo from the host and from MIDI clock, the event queue's limits, the process lock,
// half-built instances, the process-wide state, host detection and the editor-facing getters.
#include "AEffEditor.h"
#include "AllocationCounter.h"
#include "ControlMapClient.h"
#include "FakeVstHost.h"
#include "KleoMessageThread.h"
#include "KleoVarnV.h"
#include "KleoVarnVParameters.h"
#include "KleoVarnVTestSupport.h"
#include "PluginDataDirectory.h"
#include "PluginSpecific.h"
#include "PresetTree.h"
#include "Singleton.h"
#include "Spectrum.h"
#include "TempDataFolder.h"
#include "juce_kleoPreferencesManagerImplementation.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <vector>

using namespace kleo::test;

namespace
{
using Preferences = juce_kleoPreferencesManagerImplementation;

struct Midi
{
    int offset;
    unsigned char status, data1, data2;
};

// A host's event list for one block: the slots run past the two the record declares.
class EventList
{
public:
    explicit EventList(const std::vector<Midi>& midi) : store(midi.size()), raw(sizeof(VstEvents) + midi.size() * sizeof(VstEvent*))
    {
        for (std::size_t i = 0; i < midi.size(); ++i)
        {
            VstMidiEvent& e = store[i];
            e.type = kVstMidiType;
            e.byteSize = sizeof(VstMidiEvent) - 8;
            e.deltaFrames = midi[i].offset;
            e.midiData[0] = static_cast<char>(midi[i].status);
            e.midiData[1] = static_cast<char>(midi[i].data1);
            e.midiData[2] = static_cast<char>(midi[i].data2);
        }
        auto* list = reinterpret_cast<VstEvents*>(raw.data());
        list->numEvents = static_cast<VstInt32>(midi.size());
        VstEvent** slots = list->events;
        for (std::size_t i = 0; i < midi.size(); ++i)
            slots[i] = reinterpret_cast<VstEvent*>(&store[i]);
    }
    VstEvents* get() { return reinterpret_cast<VstEvents*>(raw.data()); }

private:
    std::vector<VstMidiEvent> store;
    std::vector<unsigned char> raw;
};

class KleoVarnVInstance : public TempDataFolderTest
{
protected:
    KleoVarnVInstance()
    {
        host.vendor = "Test Host";
        time.sampleRate = 44100.0;
        time.tempo = 120.0;
        time.flags = kVstTempoValid;
        host.other = [this](VstInt32 opcode, VstInt32, VstIntPtr, void*, float) -> VstIntPtr {
            return opcode == audioMasterGetTime && timeInfo ? reinterpret_cast<VstIntPtr>(&time) : 0;
        };
    }

    ~KleoVarnVInstance() override { KleoVarnV::failConstructionAfter(KleoVarnV::ConstructionStep::kNone); }

    std::unique_ptr<KleoVarnV> make()
    {
        AudioEffect* e = createEffectInstance(FakeVstHost::callback);
        EXPECT_NE(e, nullptr);
        return std::unique_ptr<KleoVarnV>(static_cast<KleoVarnV*>(e));
    }

    // One host block: its events, then processReplacing into buffers first filled with NaN.
    std::vector<float> block(KleoVarnV& k, const std::vector<Midi>& midi, int frames)
    {
        EventList list(midi);
        k.processEvents(list.get());
        std::vector<float> left(frames, std::numeric_limits<float>::quiet_NaN());
        std::vector<float> right(frames, std::numeric_limits<float>::quiet_NaN());
        float* outputs[2] = {left.data(), right.data()};
        k.processReplacing(nullptr, outputs, frames);
        EXPECT_TRUE(allFinite(left) && allFinite(right));
        return left;
    }

    std::vector<float> play(KleoVarnV& k, int frames, int blockSize = 512)
    {
        std::vector<float> out;
        for (int done = 0; done < frames; done += blockSize)
        {
            const auto b = block(k, {}, std::min(blockSize, frames - done));
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }

    FakeVstHost host;
    VstTimeInfo time{};
    bool timeInfo = true;
};

const float kClockTempo20 = 60.0f / (20.0f * (1.0f / 44100.0f) * 44.0f * 24.0f);
} // namespace

TEST_F(KleoVarnVInstance, HostTempoReappliesTheTempoSyncedParameters)
{
    auto k = make();
    k->setParameter(kParamArpSync, 1.0f); // the arpeggiator follows the tempo
    block(*k, {}, 64);
    const float period120 = k->getEngine().GetArpPeriod();

    struct Step
    {
        const char* name;
        double tempo;
        VstInt32 flags;
        double stored;
    };
    const Step steps[] = {
        {"half the tempo", 60.0, kVstTempoValid, 60.0},
        {"tempo not marked valid", 90.0, 0, 60.0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), kVstTempoValid, 60.0},
        {"twice the tempo", 240.0, kVstTempoValid, 240.0},
        {"zero", 0.0, kVstTempoValid, static_cast<double>(0.0001f)},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        time.tempo = s.tempo;
        time.flags = s.flags;
        block(*k, {}, 64);
        EXPECT_EQ(k->GetTempo(), s.stored);
        if (s.stored >= 1.0)
        {
            EXPECT_NEAR(k->getEngine().GetArpPeriod(), period120 * 120.0 / s.stored, 1e-3 * period120);
        }
    }
    // A host without time info keeps the last tempo.
    timeInfo = false;
    block(*k, {}, 64);
    EXPECT_EQ(k->GetTempo(), static_cast<double>(0.0001f));
}

TEST_F(KleoVarnVInstance, MidiClockGivesTheTempoOnItsChannel)
{
    timeInfo = false;  // the host tempo would replace the clock's at every block
    struct Case
    {
        float channel;
        double expected;
    };
    const Case cases[] = {{0.0f, kClockTempo20}, {9.0f, kClockTempo20}, {5.0f, 120.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channel);
        auto k = make();
        k->setParameter(kParamArpSync, 1.0f);
        k->setParameter(kParamCanalMidi, c.channel);
        EXPECT_EQ(k->GetSelectedMidiChannel(), static_cast<long>(c.channel));
        block(*k, {}, 64);
        const float period120 = k->getEngine().GetArpPeriod();
        k->GetEtatMidi();
        // 836 frames are 19 engine blocks and the walk's closing step: 20 counted steps from
        // one clock to the next.
        for (int i = 0; i < 24; ++i)
            block(*k, {{0, 0xF8, 0, 0}}, 836);
        EXPECT_FLOAT_EQ(static_cast<float>(k->GetTempo()), static_cast<float>(c.expected));
        EXPECT_NEAR(k->getEngine().GetArpPeriod(), period120 * 120.0 / c.expected, 1e-3 * period120);
        // The clock is no MIDI activity.
        EXPECT_EQ(k->GetEtatMidi(), 0);
    }
    EXPECT_NEAR(kClockTempo20, 125.28f, 0.01f);

    // Clocks faster than any tempo are held at 350, slower ones at 1 (here with a sample rate
    // below 1, taken as 1, which makes one step last a second).
    auto k = make();
    block(*k, {{0, 0xF8, 0, 0}, {0, 0xF8, 0, 0}}, 64);
    EXPECT_EQ(k->GetTempo(), 350.0);
    k->setSampleRate(0.0f);
    block(*k, {{0, 0xF8, 0, 0}, {0, 0x90, 60, 100}}, 64);
    block(*k, {{0, 0xF8, 0, 0}}, 64);
    EXPECT_EQ(k->GetTempo(), 1.0);
}

TEST_F(KleoVarnVInstance, AQueueTakesAtMost127EventsPerBlock)
{
    auto k = make();
    std::vector<Midi> notes;
    for (int i = 0; i < 130; ++i)
        notes.push_back({0, 0x90, static_cast<unsigned char>(i % 128), 100});
    block(*k, notes, 64);
    EXPECT_EQ(k->getEngine().GetKeysDown(), 127);

    // The queue starts empty again with the next block.
    block(*k, {{0, 0xB0, 123, 0}}, 64);
    block(*k, {{0, 0x90, 60, 100}, {10, 0x90, 61, 100}}, 64);
    EXPECT_EQ(k->getEngine().GetKeysDown(), 2);
}

TEST_F(KleoVarnVInstance, EventsOutsideTheBlockAndForeignEntries)
{
    auto k = make();
    // A negative offset is due at once; one at the block's end is still delivered, by the walk's
    // closing step, and sounds from the next engine block; one beyond goes with the queue.
    block(*k, {{-10, 0x90, 60, 100}, {64, 0x90, 62, 100}, {5000, 0x90, 64, 100}}, 64);
    EXPECT_EQ(k->getEngine().GetKeysDown(), 1);
    block(*k, {}, 64);
    EXPECT_EQ(k->getEngine().GetKeysDown(), 2);
    block(*k, {}, 64);
    EXPECT_EQ(k->getEngine().GetKeysDown(), 2);

    // Non-MIDI events and empty slots are stepped over.
    EventList list({{0, 0x90, 70, 100}, {0, 0x90, 71, 100}});
    VstEvent** slots = list.get()->events;
    slots[0]->type = kVstSysExType;
    slots[1] = nullptr;
    k->processEvents(list.get());
    EXPECT_EQ(k->processEvents(nullptr), 1);
    block(*k, {}, 64);
    EXPECT_EQ(k->getEngine().GetKeysDown(), 2);
}

TEST_F(KleoVarnVInstance, TheChannelTestSkipsOtherChannels)
{
    auto k = make();
    k->setParameter(kParamCanalMidi, 2.0f);
    block(*k, {{0, 0x92, 60, 100}, {0, 0x91, 62, 100}, {0, 0xE2, 0, 0}}, 64);
    EXPECT_EQ(k->getEngine().GetKeysDown(), 1);
    EXPECT_EQ(k->getParameter(kParamPitchWheelControl), 0.5f); // the bend on channel 3 did not reach it
    EXPECT_EQ(k->GetEtatMidi(), 1);
    EXPECT_EQ(k->GetEtatMidi(), 0);
    block(*k, {{0, 0x92, 60, 0}}, 64);
    EXPECT_EQ(k->GetEtatMidi(), 0);
}

TEST_F(KleoVarnVInstance, ABlockOfNoFramesDeliversNothing)
{
    auto k = make();
    block(*k, {{0, 0x90, 60, 100}}, 0);
    const auto after = block(*k, {}, 2048);
    EXPECT_EQ(k->getEngine().GetKeysDown(), 0);
    EXPECT_EQ(firstAbove(after), -1);
}

TEST_F(KleoVarnVInstance, UnderTheProcessLockTheOutputIsSilentAndTheEngineRestartsAfter)
{
    auto k = make();
    block(*k, {{0, 0x90, 60, 100}}, 512);
    ASSERT_GT(windowRms(play(*k, 4096), 0, 4096), 0.01);

    std::atomic<int32_t>* lock = k->getProcessLock();
    lock->fetch_add(1);
    // Silence (not the NaN the buffers were filled with), and the record stays as it is.
    const auto locked = block(*k, {{0, 0xE0, 0x7F, 0x7F}}, 512);
    EXPECT_EQ(windowRms(locked, 0, 512), 0.0);
    EXPECT_EQ(k->getParameter(kParamPitchWheelControl), 0.5f);
    lock->fetch_sub(1);

    // The held note did not survive the restart.
    const auto after = play(*k, 44100);
    EXPECT_LT(windowRms(after, 22050, 44100), 1e-5);
    EXPECT_EQ(k->getEngine().GetKeysDown(), 0);

    // The accumulating form adds nothing under the lock.
    lock->fetch_add(1);
    std::vector<float> left(256, 0.25f), right(256, 0.25f);
    float* outputs[2] = {left.data(), right.data()};
    k->process(nullptr, outputs, 256);
    EXPECT_EQ(left, std::vector<float>(256, 0.25f));
    lock->fetch_sub(1);
}

TEST_F(KleoVarnVInstance, PitchBendRangeArrivesByRegisteredParameter)
{
    struct Case
    {
        unsigned char semitones;
        float range, active;
    };
    const Case cases[] = {{12, 0.5f, 1.0f}, {0, 0.0f, 0.0f}, {30, 1.0f, 1.0f}, {24, 1.0f, 1.0f}};
    auto k = make();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.semitones));
        block(*k, {{0, 0xB0, 101, 0}, {0, 0xB0, 100, 0}, {0, 0xB0, 6, c.semitones}}, 64);
        EXPECT_FLOAT_EQ(k->getParameter(kParamPitchBendCoarse), c.range);
        EXPECT_FLOAT_EQ(k->getParameter(kParamPitchBendActif), c.active);
    }
    // Decoder messages are MIDI activity, nothing else.
    EXPECT_EQ(k->GetEtatMidi(), 1);
}

// Automation and edit gestures reach the host for its 48 parameters only; internal ids (a
// switch, a menu, the learn range) are indices the host does not have.
TEST_F(KleoVarnVInstance, OnlyHostParametersReachTheHost)
{
    auto k = make();
    struct Case
    {
        int id;
        bool reaches;
    };
    const Case cases[] = {{0, true}, {47, true}, {48, false}, {123, false}, {253, false}, {-1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const int automate = host.count(audioMasterAutomate);
        const int begin = host.count(audioMasterBeginEdit);
        const int end = host.count(audioMasterEndEdit);
        k->beginEdit(c.id);
        k->setParameterAutomated(c.id, 0.3f);
        k->endEdit(c.id);
        EXPECT_EQ(host.count(audioMasterBeginEdit), begin + (c.reaches ? 1 : 0));
        EXPECT_EQ(host.count(audioMasterAutomate), automate + (c.reaches ? 1 : 0));
        EXPECT_EQ(host.count(audioMasterEndEdit), end + (c.reaches ? 1 : 0));
        if (c.reaches)
        {
            EXPECT_EQ(host.calls.back().opcode, audioMasterEndEdit);
            EXPECT_EQ(host.calls.back().index, c.id);
        }
    }
}

TEST_F(KleoVarnVInstance, HalfBuiltInstancesAreUndoneAndLaterOnesStillWork)
{
    using Step = KleoVarnV::ConstructionStep;
    const std::vector<Step> every = {Step::kControlMapping, Step::kSharedTree, Step::kNavigation, Step::kPreferences,
                                     Step::kEditor,         Step::kAutoLoad,   Step::kEngine};
    const std::vector<Step> some = {Step::kControlMapping, Step::kSharedTree, Step::kEngine};
    for (bool another : {false, true})
    {
        SCOPED_TRACE(another ? "beside a live instance" : "alone");
        std::unique_ptr<KleoVarnV> live = another ? make() : nullptr;
        PresetTree* const tree = KleoVarnV::getSharedPresetTree();
        for (Step step : another ? some : every)
        {
            SCOPED_TRACE(static_cast<int>(step));
            KleoVarnV::failConstructionAfter(step);
            EXPECT_EQ(createEffectInstance(FakeVstHost::callback), nullptr);
            EXPECT_EQ(KleoVarnV::getLiveInstanceCount(), another ? 1 : 0);
            EXPECT_EQ(KleoVarnV::getSharedPresetTree(), tree);
            EXPECT_EQ(KleoMessageThread::isStarted(), another);
            EXPECT_EQ(ControlMapClient::Repository::hasInstance(), another);
        }
        KleoVarnV::failConstructionAfter(Step::kNone);
        auto k = make();
        ASSERT_NE(k, nullptr);
        block(*k, {{0, 0x90, 60, 100}}, 512);
        EXPECT_GT(windowRms(play(*k, 4096), 0, 4096), 0.01);
    }

    // A host that does not say its version gets nothing.
    host.version = 0;
    EXPECT_EQ(createEffectInstance(FakeVstHost::callback), nullptr);
    EXPECT_EQ(KleoVarnV::getLiveInstanceCount(), 0);
}

TEST_F(KleoVarnVInstance, TheLastInstanceStopsWhatTheFirstStarted)
{
    auto first = make();
    auto second = make();
    PresetTree* tree = KleoVarnV::getSharedPresetTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(first->GetPresetTree(), tree);
    EXPECT_EQ(second->GetPresetTree(), tree);
    EXPECT_EQ(KleoVarnV::getLiveInstanceCount(), 2);
    // The tree keeps the record of the instance that built it, whichever goes first.
    EXPECT_EQ(tree->GetPluginSpecific(), first->getPluginSpecific());

    first.reset();
    EXPECT_EQ(KleoVarnV::getSharedPresetTree(), tree);
    EXPECT_EQ(tree->GetPluginSpecific()->productFolder, "kleovarn V");
    EXPECT_EQ(KleoVarnV::getLiveInstanceCount(), 1);
    EXPECT_TRUE(KleoMessageThread::isStarted());

    second.reset();
    EXPECT_EQ(KleoVarnV::getSharedPresetTree(), nullptr);
    EXPECT_EQ(KleoVarnV::getLiveInstanceCount(), 0);
    EXPECT_FALSE(KleoMessageThread::isStarted());
    EXPECT_FALSE(ControlMapClient::Repository::hasInstance());
    EXPECT_EQ(Singleton<Preferences>::theInstance_.load(), nullptr);
}

TEST_F(KleoVarnVInstance, ADamagedPreferencesFileLoadsNothingAndTheInstancePlays)
{
    // 1,000 random bytes (a fixed seed) where the preferences file should be: the first instance
    // of the process reads it, keeps none of it and starts as on a new machine.
    std::mt19937 random(15);
    std::string junk(1000, '\0');
    for (char& c : junk)
        c = static_cast<char>(random() & 0xff);
    const juce::File prefs = PluginDataDirectory::getPreferencesFile();
    ASSERT_TRUE(prefs.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(prefs.replaceWithData(junk.data(), junk.size()));

    auto k = make();
    EXPECT_EQ(Singleton<Preferences>::getInstance()->getAllProperties().size(), 0);
    block(*k, {{0, 0x90, 60, 100}}, 512);
    EXPECT_GT(windowRms(play(*k, 4096), 0, 4096), 0.01) << "the default sound plays";
}

TEST_F(KleoVarnVInstance, SkinPreferenceAndHostDetection)
{
    auto k = make();
    EXPECT_EQ(k->vendorSpecific(KleoVarnV::kCodeVelX, 1, nullptr, 5.0f), 0);
    EXPECT_EQ(Singleton<Preferences>::getInstance()->getPrefValue("skin", "").toStdString(), "1");

    struct Case
    {
        const char* vendor;  // null: the host does not answer
        const char* product;
        bool audioUnit, mas, rtas, dxi, logic;
    };
    const Case cases[] = {
        {"VelmontAudioUnit", "Some", true, false, false, false, false},
        {"VelmontAudioUnitPlus", "Some", false, false, false, false, false},
        {"DigitalPerformer", "Some", false, true, false, false, false},
        {"ProTools", "Some", false, false, true, false, false},
        {"FXpansion Audio", "Some", false, false, false, true, false},
        {"Other", "Logic Pro", false, false, false, false, true},
        {"Other", "Logi", false, false, false, false, false},
        {"Other", "", false, false, false, false, true},
        {nullptr, "Some", false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.vendor ? c.vendor : "(none)") << " / " << c.product);
        host.vendor = c.vendor ? std::optional<std::string>(c.vendor) : std::nullopt;
        host.product = c.product;
        EXPECT_EQ(k->isRunningAudioUnit(), c.audioUnit);
        EXPECT_EQ(k->isRunningMAS(), c.mas);
        EXPECT_EQ(k->isRunningRTAS(), c.rtas);
        EXPECT_EQ(k->isRunningDXI(), c.dxi);
        EXPECT_EQ(k->isRunningLogic(), c.logic);
        EXPECT_FALSE(k->isRunningFL4());
    }
}

TEST_F(KleoVarnVInstance, EditorFacingGetters)
{
    auto k = make();
    ParamProgramme& record = k->getParameters().getRecord();
    const auto* base = reinterpret_cast<const char*>(&record);
    EXPECT_EQ(k->GetNbPointPerCurve(), 384);
    const std::size_t offsets[] = {820, 2400, 3980, 5560};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(reinterpret_cast<const char*>(k->GetCurve(c)) - base, static_cast<std::ptrdiff_t>(offsets[c]));
    EXPECT_EQ(k->GetCurve(7), k->GetCurve(3));
    EXPECT_EQ(k->GetCurve(-1), k->GetCurve(3));

    k->setParameter(kParamCourbe4Quant, 3.0f); // the fourth recorder's quantisation: 8
    block(*k, {}, 64);
    EXPECT_EQ(k->GetAutomationQuant(-1), 8.0f);
    EXPECT_EQ(k->GetAutomationQuant(7), 8.0f);
    EXPECT_EQ(k->GetAutomationQuant(3), 8.0f);

    const ParamProgramme copy = record;
    k->setIntParameter(0, 99);
    EXPECT_EQ(std::memcmp(&copy, &record, sizeof copy), 0);
    for (int id : {0, 47, 120, 234, -5})
        EXPECT_EQ(k->getIntParameter(id), 0);

    // The locator table is the instance's own: another table's values are copied in.
    float* own = k->GetLocatorsHandler();
    ASSERT_NE(own, nullptr);
    float locators[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    k->setLocatorHandler(locators);
    EXPECT_EQ(k->GetLocatorsHandler(), own);
    EXPECT_EQ(own[0], 0.0f);
    k->setLocatorHandler(nullptr);
    EXPECT_EQ(k->GetLocatorsHandler(), own);

    float x = -1.0f, y = -1.0f, radius = -1.0f;
    EXPECT_TRUE(k->GetFormantPointPos(0, &x, &y));
    EXPECT_FLOAT_EQ(x, record.FORMANT_A_X);
    EXPECT_FLOAT_EQ(y, record.FORMANT_A_Y);
    EXPECT_FALSE(k->GetFormantPointPos(-1, &x, &y));
    EXPECT_FALSE(k->GetFormantPointPos(6, &x, &y));
    EXPECT_FALSE(k->GetFormantPointPos(0, nullptr, &y));
    EXPECT_TRUE(k->GetFormantPointRadius(&radius));
    EXPECT_FALSE(k->GetFormantPointRadius(nullptr));

    long position = 5;
    EXPECT_EQ(k->GetTrackingPos(0, position), 0);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(k->GetTrackingActif(0), 0);
    long vx = 1, vy = 1;
    k->getViewPosition(vx, vy);
    EXPECT_EQ(vx, 0);
    EXPECT_EQ(vy, 0);
    EXPECT_EQ(k->getGuiPage(), 0);
    k->setGuiPage(3);
    EXPECT_EQ(k->getGuiPage(), 3);
    EXPECT_EQ(k->getKleoEditor(), nullptr);
    EXPECT_EQ(k->getAudioGuiEditor(), nullptr);

    char vendor[64] = {};
    EXPECT_TRUE(k->getVendorString(vendor));
    EXPECT_STREQ(vendor, "Velmont");
    EXPECT_EQ(k->getPluginSpecific()->extension, ".kleobank");
    EXPECT_STREQ(k->ParamName(kParamVolume), k->getParameters().getParamManager().ParamName(kParamVolume));
    EXPECT_STRNE(k->ParamToValue(kParamVolume), "");
    EXPECT_EQ(k->isMidiAutomated(kParamVolume), k->getParameters().getParamManager().isMidiAutomated(kParamVolume));

    // The learn operations with no configuration current answer without effect.
    k->setLearntParameter(5);
    k->assignControl(ControlMapInterface::kCC, 7, 5);
    k->setControlMin(0.2f);
    k->setControlMax(0.8f);
    EXPECT_TRUE(std::isfinite(k->getControlMin(ControlMapInterface::kCC, 7, 5)));
    EXPECT_FALSE(k->isLearningControl());

    // The on-screen keyboard's entry plays like a MIDI note.
    k->TraitEvenement(60, 100, 0);
    EXPECT_GT(windowRms(play(*k, 4096), 0, 4096), 0.01);
}

TEST_F(KleoVarnVInstance, TheEditorReadsRecordedLocatorsAndRecorderEventsThroughThePlugin)
{
    auto k = make();
    AKMessageQueueItem item;
    EXPECT_FALSE(k->DequeueEditorEvent(item));

    // The instance owns the table from its construction; the preset's locators fill it and the
    // engine plays the same ones.
    float* table = k->GetLocatorsHandler();
    ASSERT_NE(table, nullptr);
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_FLOAT_EQ(table[r], std::clamp(k->getParameter(189 + 12 * r), -1.0f, 1.0f)) << r;
        EXPECT_FLOAT_EQ(k->GetLocator(r), table[r]) << r;
    }
    k->setParameter(189 + 12, 0.5f);  // the second recorder's start locator
    k->setParameter(190 + 12, 3.0f);  // its stop locator, beyond the range
    EXPECT_FLOAT_EQ(k->GetLocator(1), 0.5f);
    EXPECT_FLOAT_EQ(k->GetLocator(5), 1.0f);
    EXPECT_FLOAT_EQ(table[5], 1.0f);

    // An editor opens and closes: the address stays the instance's and stays valid.
    auto* editor = new AEffEditor(k.get());
    k->setEditor(editor);
    EXPECT_EQ(k->GetLocatorsHandler(), table);
    table[0] = -0.5f;  // the curve pane moves a start locator and hands the table over
    k->setLocatorHandler(table);
    EXPECT_FLOAT_EQ(k->GetLocator(0), -0.5f);
    k->setEditor(nullptr);  // deletes the editor, as a host's close does
    k->setParameter(190 + 12, 0.75f);
    EXPECT_EQ(k->GetLocatorsHandler(), table);
    EXPECT_FLOAT_EQ(table[5], 0.75f);

    // A recording that stops moves the stop in the engine; the table takes it when the editor
    // dequeues the stop.
    k->getEngine().RecordTrigged(1);
    k->getEngine().RecordStopped(1, 12, 1, 0.25f);
    EXPECT_FLOAT_EQ(k->GetLocator(5), 0.25f);
    ASSERT_TRUE(k->DequeueEditorEvent(item));
    EXPECT_EQ(item.type, 0);
    EXPECT_EQ(item.recorder, 1);
    EXPECT_FLOAT_EQ(table[5], 0.75f) << "a start event moves nothing";
    ASSERT_TRUE(k->DequeueEditorEvent(item));
    EXPECT_EQ(item.type, 1);
    EXPECT_EQ(item.argument, 12);
    EXPECT_FLOAT_EQ(table[5], 0.25f);
    EXPECT_FALSE(k->DequeueEditorEvent(item));

    k->setLocatorHandler(nullptr);  // an old editor's withdrawal changes nothing
    EXPECT_EQ(k->GetLocatorsHandler(), table);
    EXPECT_EQ(k->GetLocator(8), 0.0f);
    EXPECT_EQ(k->GetLocator(-1), 0.0f);
}

// A host that quits without closing its plug-ins: the process ends with instances still open
// (and the message thread still running), and must end quietly with the host's own status. The
// end may come on the host's thread or on the message thread itself (Xlib ends the process there
// when the X server goes away).
TEST_F(KleoVarnVInstance, AProcessThatExitsWithAnInstanceOpenEndsQuietly)
{
    for (const bool onMessageThread : {false, true})
    {
        SCOPED_TRACE(onMessageThread ? "exit on the message thread" : "exit on the host's thread");
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
#if defined(__SANITIZE_ADDRESS__)
            __lsan_disable();  // the open instance is left to the ending process on purpose
#endif
            AudioEffect* open = createEffectInstance(FakeVstHost::callback);
            float left[256] = {}, right[256] = {};
            float* outputs[2] = {left, right};
            if (open != nullptr)
                open->processReplacing(nullptr, outputs, 256);
            const int status = open != nullptr ? 7 : 3;
            if (onMessageThread)
                KleoMessageThread::runOnMessageThread([status] { std::exit(status); });
            std::exit(onMessageThread ? 4 : status);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 7);
    }
}

TEST_F(KleoVarnVInstance, TheAudioPathDoesNotAllocate)
{
    auto k = make();
    host.calls.reserve(1 << 16);  // the fake host records every call
    std::vector<EventList> lists;
    const std::vector<std::vector<Midi>> blocks = {
        {{0, 0x90, 60, 100}, {10, 0x90, 64, 90}, {20, 0x90, 67, 80}},
        {{0, 0xB0, 1, 64}, {5, 0xB0, 11, 20}, {9, 0xE0, 0, 0x50}, {30, 0xA0, 60, 40}, {31, 0xD0, 70, 0}},
        {{0, 0xB0, 64, 127}, {3, 0x80, 60, 0}, {4, 0xB0, 64, 0}, {5, 0xB0, 7, 100}},
        {{0, 0xB0, 99, 1}, {0, 0xB0, 98, 2}, {0, 0xB0, 6, 50}, {0, 0xB0, 101, 0}, {0, 0xB0, 100, 0}, {0, 0xB0, 6, 2}},
        {{0, 0xF8, 0, 0}, {100, 0xF8, 0, 0}, {200, 0x90, 72, 100}, {300, 0x90, 72, 0}},
        {{0, 0xB0, 123, 0}, {50, 0xB0, 32, 1}, {60, 0xB0, 0, 1}},
    };
    lists.reserve(blocks.size());
    for (const auto& b : blocks)
        lists.emplace_back(b);
    {
        // The count sees what this thread allocates.
        t_countAllocations = true;
        auto probe = std::make_unique<std::vector<int>>(100);
        t_countAllocations = false;
        ASSERT_GT(g_allocations.load(), 0);
    }
    // Outputs and host input large enough for a block far beyond the engine's input buffer.
    constexpr VstInt32 kLargest = 16384;
    std::vector<float> left(kLargest), right(kLargest), inLeft(kLargest, 0.25f), inRight(kLargest, -0.125f);
    float* outputs[2] = {left.data(), right.data()};
    float* stereoIn[2] = {inLeft.data(), inRight.data()};
    float* monoIn[2] = {inLeft.data(), nullptr};
    float** inputs[3] = {nullptr, stereoIn, monoIn};
    const VstInt32 frames[3] = {67, 512, kLargest};
    // The first block makes this the engine's render thread.
    k->processReplacing(nullptr, outputs, 512);

    for (int round = 0; round < 3; ++round)
    {
        for (std::size_t i = 0; i < lists.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "round " << round << ", block " << i);
            time.tempo = 100.0 + round * 10 + static_cast<double>(i);  // every block a new host tempo
            g_allocations = 0;
            t_countAllocations = true;
            k->processEvents(lists[i].get());
            k->processReplacing(inputs[(i + round) % 3], outputs, frames[i % 3]);
            t_countAllocations = false;
            EXPECT_EQ(g_allocations.load(), 0);
        }
    }
    EXPECT_TRUE(allFinite(left) && allFinite(right));
}
