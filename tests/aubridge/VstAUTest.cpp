// The instrument bridge's unit linked into the test and opened through its component entry, hosting
// the probe plug-in (installed under the instrument's file name in a temporary plug-in folder): the
// host callback, the dispatcher calls the bridge makes, MIDI at its frames, renders, parameters,
// state before and after the plug-in exists, factory presets, and the audio path's allocations.
#include "AllocationCounter.h"
#include "BridgeProbeProtocol.h"
#include "BridgeTestSupport.h"
#include "KleoAUHost.h"
#include "VstAU.h"
#include "VstInstrument.h"

#include <gtest/gtest.h>

#include <errno.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

// Declared by hand with C linkage, which has to match the definition; open() passes its address to
// the host, so the tests reach the unit through the component calls.
extern "C" OSStatus kleoVarnAUEntry(ComponentParameters* params, void* storage);

using namespace kleo::test;
using namespace kleo::bridgeprobe;
using kleo::auhost::HostEvent;
using kleo::auhost::KleoAUHost;

namespace
{
constexpr ComponentDescription kInstrument{kAudioUnitType_MusicDevice, auFourCC("kleo"), auFourCC("Velm"), 0, 0};
constexpr const char* kPluginName = "kleovarn V Trelline.so";

class BridgeUnit : public TempDataFolderTest
{
protected:
    // Runs before each test. A test that needs another plug-in installs it again under the same
    // name, which replaces this one.
    void SetUp() override { vst.install(KLEO_PROBE_PLUGIN, kPluginName); }

    // A unit with the probe, initialised unless asked otherwise.
    bool open(KleoAUHost& host, bool initialise = true)
    {
        // The comma operator records the failure first and then returns false. Callers wrap open()
        // in ASSERT_TRUE, since the failure noted here would not stop them.
        if (!host.openEntry(&kleoVarnAUEntry, kInstrument))
            return ADD_FAILURE() << host.error(), false;
        if (initialise && host.initialize() != noErr)
            return ADD_FAILURE() << "initialisation failed", false;
        return true;
    }
    static VstAU* unitOf(KleoAUHost& host)
    {
        // The storage comes back without a type, so the cast holds only for a host that was opened
        // through this bridge's entry.
        return static_cast<VstAU*>(GetComponentInstanceStorage(host.unit()));
    }
    static VstIntPtr query(KleoAUHost& host, What what, float opt = 0.0f, void* ptr = nullptr)
    {
        VstInstrument* v = unitOf(host)->getVstInstrument();
        // -1000 marks a missing plug-in and stays apart from the probe's own answers, such as -1
        // for no time information.
        return v != nullptr ? v->dispatch(effVendorSpecific, kQuery, what, ptr, opt) : -1000;
    }
    static std::vector<Event> probeEvents(KleoAUHost& host)
    {
        // The buffer is offered at full size and then cut to the number reported, limited to
        // kMaxEvents in case the probe counted more than fit. A plug-in has to be loaded: the
        // -1000 of query is not a length.
        std::vector<Event> events(kMaxEvents);
        const auto n = query(host, kEvents, 0.0f, events.data());
        events.resize(static_cast<std::size_t>(std::min<VstIntPtr>(n, kMaxEvents)));
        return events;
    }
    static std::vector<std::uint8_t> stateData(PlistRef state)
    {
        PlistRef d = plistDictGet(state, "data");
        const std::uint8_t* p = plistDataBytes(d);
        // Data without bytes gives an empty vector, just as empty data does, so a test that needs
        // the entry to be absent has to ask for the key itself.
        return p ? std::vector<std::uint8_t>(p, p + plistDataLength(d)) : std::vector<std::uint8_t>{};
    }
    // A state that names the unit as a saved one does (state version 0, its type, subtype and
    // maker), with nothing else in it.
    static PlistHolder identifiedState(KleoAUHost& host)
    {
        // The identity is read from the open unit and not from kInstrument, so the state matches
        // whatever the unit believes it is.
        const ComponentDescription& d = unitOf(host)->GetComponentDescription();
        PlistHolder dict(plistNewDictionary());
        const std::pair<const char*, std::int64_t> identity[] = {{"version", 0},
                                                                 {"type", d.componentType},
                                                                 {"subtype", d.componentSubType},
                                                                 {"manufacturer", d.componentManufacturer}};
        for (const auto& [key, value] : identity)
        {
            // n lets go of its number at the end of each pass, so the dictionary has to keep a
            // hold of its own on what it is given.
            PlistHolder n(plistNewInteger(value));
            plistDictSet(dict.get(), key, n.get());
        }
        return dict;
    }
    static PlistHolder stateWithData(KleoAUHost& host, const std::vector<std::uint8_t>& bytes)
    {
        PlistHolder dict = identifiedState(host);
        PlistHolder data(plistNewData(bytes.data(), bytes.size()));
        plistDictSet(dict.get(), "data", data.get());
        return dict;
    }

    VstFolder vst{temp};
};
} // namespace

TEST_F(BridgeUnit, HostCallbackAnswersThePlugin)
{
    KleoAUHost::Options options;
    // 97.5 is passed on by the time information and comes back in thousandths, as the 97500
    // checked below.
    options.tempo = 97.5;
    KleoAUHost host(options);
    ASSERT_TRUE(open(host));

    // kCallHost makes the probe call the host callback with the opcode given as opt. The opcode
    // travels as a float, which holds such small integers exactly.
    EXPECT_EQ(query(host, kCallHost, audioMasterVersion), 7);
    EXPECT_EQ(query(host, kCallHost, audioMasterCurrentId), kleoFourCC('V', 'V', 'S', 'H'));
    unsigned char vendor[64];
    // The fill pattern shows where writing stops. The name has 16 characters and a terminator,
    // which take bytes 0 to 16, so byte 17 is the first that must still be 0x5A.
    std::memset(vendor, 0x5A, sizeof vendor);
    EXPECT_EQ(query(host, kCallHost, audioMasterGetVendorString, vendor), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(vendor), "VelmontAudioUnit");
    EXPECT_EQ(vendor[17], 0x5A) << "exactly 17 bytes written";

    // The whole text has to match: "sizeWindowX" is longer than the supported word and "size" is a
    // beginning of it, and both are answered with 0.
    const std::pair<const char*, VstIntPtr> canDo[] = {
        {"sizeWindow", 1}, {"sendVstEvents", 0}, {"sizeWindowX", 0}, {"size", 0}, {"", 0}};
    for (const auto& [text, expected] : canDo)
    {
        // A writable copy, because the query takes a plain void pointer and the texts are
        // constants.
        char buffer[32] = {};
        std::strcpy(buffer, text);
        EXPECT_EQ(query(host, kCallHost, audioMasterCanDo, buffer), expected) << text;
    }
    EXPECT_EQ(query(host, kCallHost, audioMasterCanDo, nullptr), 0);
    EXPECT_EQ(query(host, kCallHost, audioMasterGetVendorString, nullptr), 0);
    EXPECT_EQ(query(host, kCallHost, audioMasterGetSampleRate), 0) << "an opcode the bridge does not answer";
    EXPECT_EQ(query(host, kTempoMilli), 97500);
    EXPECT_EQ(query(host, kSizeWindow, 400), 1) << "answered without a view, too";

    // Without a beat-and-tempo callback, or with a tempo of 0, there is no time information.
    for (const KleoAUHost::Options& o : {KleoAUHost::Options{44100, 1156, 2, 2, 0.0, true},
                                         KleoAUHost::Options{44100, 1156, 2, 2, 120.0, false}})
    {
        KleoAUHost other(o);
        ASSERT_TRUE(open(other));
        // -1 is the probe's own answer, so the plug-in is there and was given no time; without a
        // plug-in it would be -1000.
        EXPECT_EQ(query(other, kTempoMilli), -1);
    }
}

TEST_F(BridgeUnit, AutomationReachesThePluginOnceAndTellsTheListenersWithoutAllocating)
{
    KleoAUHost host;
    ASSERT_TRUE(open(host));
    // Drops whatever opening and initialising reported, so the three events below come from the
    // automation alone.
    host.clearEvents();
    g_allocations = 0;
    // Counting covers the automation call and stops before host.events() builds its vector, which
    // would be counted otherwise.
    t_countAllocations = true;
    query(host, kAutomate, 0.8f);
    t_countAllocations = false;
    EXPECT_EQ(g_allocations.load(), 0);

    const std::vector<HostEvent> events = host.events();
    // The listeners see one complete gesture: begin, value, end. Being fatal, the size check also
    // protects the three indexed reads.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(events[1].type, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(events[2].type, kAudioUnitEvent_EndParameterChangeGesture);
    for (const HostEvent& e : events)
        EXPECT_EQ(e.parameter, 0u);
    float value = 0.0f;
    ASSERT_EQ(host.getParameter(0, value), noErr);
    EXPECT_FLOAT_EQ(value, 0.8f);
}

TEST_F(BridgeUnit, MakesOnlyItsOwnDispatcherCallsAndRendersOnZeroedOutputs)
{
    KleoAUHost host;
    ASSERT_TRUE(open(host));
    // The rate is reported in thousandths of a hertz: 44100 * 1000 = 44100000.
    EXPECT_EQ(query(host, kSampleRate), 44100000);

    // A life of the unit: names, parameters, state both ways, MIDI, renders.
    std::string name;
    ASSERT_EQ(host.parameterName(0, name), noErr);
    EXPECT_EQ(name.size(), VstAU::kParameterNameChars) << "51 of the plug-in's 60 characters";
    EXPECT_EQ(name.substr(0, 2), "P0");
    // kParams is one past the last valid index, the smallest one that must be refused. Name, set
    // and get have to agree on the error.
    EXPECT_EQ(host.parameterName(kParams, name), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(host.setParameter(kParams, 0.5f), kAudioUnitErr_InvalidPropertyValue);
    float v = 0;
    EXPECT_EQ(host.getParameter(kParams, v), kAudioUnitErr_InvalidPropertyValue);
    ASSERT_EQ(host.setParameter(2, 0.75f), noErr);
    ASSERT_EQ(host.getParameter(2, v), noErr);
    // 0.75 has an exact binary form, so plain equality is fair here, while 0.8 in the automation
    // test is compared with a tolerance.
    EXPECT_EQ(v, 0.75f);
    PlistHolder state;
    // This one save and one restore are what the chunk counts at the end of the test rely on;
    // another one added here changes those totals.
    ASSERT_EQ(host.saveState(state), noErr);
    ASSERT_EQ(host.restoreState(state.get()), noErr);
    host.midi(0x90, 60, 100, 10);

    // NaN stays NaN whatever is added to it and equals nothing. Outputs left unzeroed before the
    // plug-in adds its level would therefore fail the comparisons, where leftover zeros could hide
    // the mistake.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> l(256, nan), r(256, nan);
    ASSERT_EQ(host.render(l.data(), r.data(), 256), noErr);
    EXPECT_EQ(l[0], kOutputLevel) << "the plug-in adds to zeroed outputs";
    EXPECT_EQ(r[255], kOutputLevel);
    std::vector<float> mono(256, nan);
    // A null right buffer asks for mono. Both plug-in outputs then land in the one buffer, level +
    // level, again starting from zero.
    ASSERT_EQ(host.render(mono.data(), nullptr, 256), noErr);
    EXPECT_EQ(mono[100], 2 * kOutputLevel) << "a mono output takes both plug-in outputs";
    // A second initialisation has to set the sample rate again, which makes the count of 2 below.
    ASSERT_EQ(host.uninitialize(), noErr);
    ASSERT_EQ(host.initialize(), noErr);

    // The list permits calls and does not demand them. The queries themselves travel as
    // effVendorSpecific, which is not listed, so the probe has to leave them out of its counts. A
    // new dispatcher call in the bridge fails here until it is added.
    const int allowed[] = {effClose, effGetProgram, effGetParamName, effSetSampleRate, effEditGetRect,
                           effEditOpen, effEditClose, effEditIdle, effEditTop, effGetChunk, effSetChunk,
                           effProcessEvents};
    for (int op = 0; op < 80; ++op)
    {
        const auto count = query(host, kOpcodeCount, static_cast<float>(op));
        if (std::find(std::begin(allowed), std::end(allowed), op) == std::end(allowed))
        {
            EXPECT_EQ(count, 0) << "opcode " << op;
        }
    }
    EXPECT_EQ(query(host, kOpcodeCount, effSetSampleRate), 2) << "once per initialisation";
    // Of the two renders above just the first had an event waiting, so a count of 1 also shows
    // that an empty queue makes no call.
    EXPECT_EQ(query(host, kOpcodeCount, effProcessEvents), 1) << "one event, one call";
    EXPECT_EQ(query(host, kOpcodeCount, effGetChunk), 1);
    EXPECT_EQ(query(host, kOpcodeCount, effSetChunk), 1);
}

TEST_F(BridgeUnit, MidiReachesThePluginAtItsFramesBeforeEachRender)
{
    KleoAUHost host;
    ASSERT_TRUE(open(host));
    std::vector<float> l(512), r(512);
    // Offsets are relative to the coming render. With 512 frames each, 10 and 20 are due at once,
    // and 700 becomes 700 - 512 = 188 in the second render. The clock at 5 is queued behind it and
    // the queue keeps its order, so it waits too; 5 - 512 is negative and is sent at frame 0.
    host.midi(0x91, 60, 100, 10);
    host.midi(0x81, 60, 0, 20);
    host.midi(0xB1, 7, 90, 700);
    host.midi(0xF8, 0, 0, 5);     // a clock tick, reassembled whole
    ASSERT_EQ(host.render(l.data(), r.data(), 512), noErr);
    ASSERT_EQ(host.render(l.data(), r.data(), 512), noErr);
    const std::vector<Event> events = probeEvents(host);
    ASSERT_EQ(events.size(), 4u);
    const struct
    {
        // render is the number of the render the probe got the event in, counted from 0.
        int delta, render;
        std::uint8_t status;
    } expected[] = {{10, 0, 0x91}, {20, 0, 0x81}, {188, 1, 0xB1}, {0, 1, 0xF8}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].deltaFrames, expected[i].delta);
        EXPECT_EQ(events[i].render, expected[i].render);
        EXPECT_EQ(events[i].data[0], expected[i].status);
    }

    // 300 events before one render: 255 reach the plug-in, the rest are dropped and counted.
    g_allocations = 0;
    t_countAllocations = true;
    for (int i = 0; i < 300; ++i)
        host.midi(0x90, static_cast<std::uint8_t>(i & 0x7F), 1, 0);
    // The status is kept and checked after counting stops, so what the assertion itself may
    // allocate stays out of the total.
    const OSStatus s = host.render(l.data(), r.data(), 512);
    t_countAllocations = false;
    ASSERT_EQ(s, noErr);
    EXPECT_EQ(g_allocations.load(), 0) << "queueing and rendering allocate nothing";
    // The probe's record keeps growing: 4 events from the first part and 255 from this one.
    // probeEvents cuts at kMaxEvents, which has to be at least 259 for this to hold.
    EXPECT_EQ(probeEvents(host).size(), 4u + 255u);
    // 300 pushed less 255 taken leaves 45 dropped.
    EXPECT_EQ(unitOf(host)->getVstInstrument()->droppedMidiEvents(), 45u);
}

TEST_F(BridgeUnit, RenderBeforeInitialisationLoadsNothingAndIsSilent)
{
    KleoAUHost host;
    ASSERT_TRUE(open(host, false));
    // Filled with 1, so silence has to be written by the failing render and cannot be left over
    // from the buffers.
    std::vector<float> l(64, 1.0f), r(64, 1.0f);
    EXPECT_EQ(host.render(l.data(), r.data(), 64), kAudioUnitErr_Uninitialized);
    EXPECT_EQ(l[0], 0.0f);
    EXPECT_EQ(r[63], 0.0f);
    EXPECT_EQ(unitOf(host)->getVstInstrument(), nullptr);
    // The version request loads the plug-in, yet the unit stays uninitialised.
    EXPECT_EQ(host.version(), 0x00020503);
    // A loaded plug-in and an initialised unit are separate states: the pointer is set now, yet
    // the next render is still refused until initialize() has run.
    EXPECT_NE(unitOf(host)->getVstInstrument(), nullptr);
    EXPECT_EQ(host.render(l.data(), r.data(), 64), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(host.initialize(), noErr);
    EXPECT_EQ(host.render(l.data(), r.data(), 64), noErr);
}

TEST_F(BridgeUnit, APluginThatIsNotCreatedFailsEveryInitialisationUntilItIs)
{
    // Replaces the probe from SetUp with an object that loads but makes no effect.
    vst.install(KLEO_PROBE_NO_EFFECT, kPluginName);
    KleoAUHost host;
    ASSERT_TRUE(open(host, false));
    EXPECT_EQ(host.initialize(), kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(host.initialize(), kAudioUnitErr_FailedInitialization) << "never 0 without a plug-in";
    // VstInstrument::create hands back an instrument even when the entry makes no effect. The unit
    // must not keep it, or later code would take it for a working plug-in.
    EXPECT_EQ(unitOf(host)->getVstInstrument(), nullptr);
    // The exchange under the same name takes effect because the failed attempts hold no module;
    // one still loaded could be handed out again in place of the new file.
    vst.install(KLEO_PROBE_PLUGIN, kPluginName);
    EXPECT_EQ(host.initialize(), noErr) << "a later initialisation tries again";
    EXPECT_EQ(query(host, kLiveProbes), 1);
}

TEST_F(BridgeUnit, StateRestoredBeforeThePluginExistsIsKeptForIt)
{
    KleoAUHost host;
    ASSERT_TRUE(open(host, false));
    PlistHolder none;
    // With neither a plug-in nor a kept state there is nothing to save, which is an error and not
    // an empty state.
    EXPECT_EQ(host.saveState(none), kAudioUnitErr_Uninitialized);
    // The zero inside and the 7 behind it show that the length is carried along and the bytes are
    // not handled as text.
    const std::vector<std::uint8_t> early{'e', 'a', 'r', 'l', 'y', 0, 7};
    ASSERT_EQ(host.restoreState(stateWithData(host, early).get()), noErr);
    PlistHolder kept;
    ASSERT_EQ(host.saveState(kept), noErr) << "the kept state answers for the plug-in";
    EXPECT_EQ(stateData(kept.get()), early);

    ASSERT_EQ(host.initialize(), noErr);
    PlistHolder applied;
    ASSERT_EQ(host.saveState(applied), noErr);
    EXPECT_EQ(stateData(applied.get()), early) << "the plug-in got it at creation";
    // The kept state is handed over once, at creation; the save made before that was answered
    // without the plug-in.
    EXPECT_EQ(query(host, kOpcodeCount, effSetChunk), 1);
}

TEST_F(BridgeUnit, StateTable)
{
    KleoAUHost host;
    ASSERT_TRUE(open(host));
    PlistHolder first, second;
    ASSERT_EQ(host.saveState(first), noErr);
    ASSERT_EQ(host.saveState(second), noErr);
    EXPECT_TRUE(plistEqual(first.get(), second.get())) << "two saves without a change are equal";

    const std::vector<std::uint8_t> bytes{1, 2, 3, 0, 255, 9};
    // Gives the plug-in a known chunk, the baseline that each row of the table below has to leave
    // in place.
    ASSERT_EQ(host.restoreState(stateWithData(host, bytes).get()), noErr);
    PlistHolder after;
    ASSERT_EQ(host.saveState(after), noErr);
    EXPECT_EQ(stateData(after.get()), bytes) << "the plug-in got exactly the bytes";

    struct Case
    {
        const char* name;
        PlistHolder state;
        OSStatus expected;
    };
    PlistHolder noData = identifiedState(host);
    PlistHolder textData = identifiedState(host);
    PlistHolder text(plistNewString("not data"));
    plistDictSet(textData.get(), "data", text.get());
    PlistHolder notADictionary(plistNewArray());
    // Bytes in a state that names no unit are nobody's chunk.
    PlistHolder anonymous(plistNewDictionary());
    // Three bytes where the plug-in holds six, so a chunk taken over by mistake would show in the
    // comparison.
    PlistHolder strange(plistNewData(bytes.data(), 3));
    plistDictSet(anonymous.get(), "data", strange.get());
    // Two rows are accepted and still change nothing: a state without data and one with empty
    // data. The other three are refused, -1 being the answer when "data" has the wrong type.
    Case cases[] = {{"data without an identity", std::move(anonymous), kAudioUnitErr_InvalidPropertyValue},
                    {"no data entry", std::move(noData), noErr},
                    {"data that is no data object", std::move(textData), -1},
                    {"empty data", stateWithData(host, {}), noErr},
                    {"no dictionary", std::move(notADictionary), kAudioUnitErr_InvalidPropertyValue}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host.restoreState(c.state.get()), c.expected);
        PlistHolder unchanged;
        // Saving again asks the plug-in for its present chunk, so a refused state that had been
        // applied in part would be seen.
        ASSERT_EQ(host.saveState(unchanged), noErr);
        EXPECT_EQ(stateData(unchanged.get()), bytes);
    }

    // A plug-in without a chunk: the saved state carries no "data" at all (never the base's own
    // parameter store), and restoring it hands the plug-in nothing.
    query(host, kNoChunk, 1.0f);
    PlistHolder chunkless;
    ASSERT_EQ(host.saveState(chunkless), noErr);
    // Asks for the key itself, because stateData returns an empty vector for a missing entry and
    // an empty one alike.
    EXPECT_EQ(plistDictGet(chunkless.get(), "data"), nullptr);
    EXPECT_NE(plistDictGet(chunkless.get(), "subtype"), nullptr);
    // The restores above have already raised this count, so it is compared with its value just
    // before the restore and not with 0.
    const auto setChunks = query(host, kOpcodeCount, effSetChunk);
    ASSERT_EQ(host.restoreState(chunkless.get()), noErr);
    EXPECT_EQ(query(host, kOpcodeCount, effSetChunk), setChunks);
}

TEST_F(BridgeUnit, FactoryPresetsOnlyUnderDigitalPerformer)
{
    KleoAUHost host;
    ASSERT_TRUE(open(host, false));
    PlistHolder presets;
    EXPECT_EQ(host.factoryPresets(presets), kAudioUnitErr_InvalidProperty);

    // glibc's global with the program's short name. The same unit answered differently a moment
    // ago, so the name has to be looked up at each request and not remembered from opening.
    char* const realName = program_invocation_short_name;
    char performer[] = "DigitalPerformer";
    program_invocation_short_name = performer;
    // Results are gathered first and checked once the real name is back. A fatal assertion in
    // between would leave the global pointing at performer, a local array that ends with the test.
    const OSStatus before = host.factoryPresets(presets);
    const OSStatus init = host.initialize();
    const OSStatus after = host.factoryPresets(presets);
    program_invocation_short_name = realName;
    EXPECT_EQ(before, kAudioUnitErr_Uninitialized);
    EXPECT_EQ(init, noErr);
    ASSERT_EQ(after, noErr);
    EXPECT_EQ(plistType(presets.get()), PlistType::Array);
    // An initialised unit answers with a real array that has no entries, which is a success and
    // not the error given under another program name.
    EXPECT_EQ(plistCount(presets.get()), 0u);
}
