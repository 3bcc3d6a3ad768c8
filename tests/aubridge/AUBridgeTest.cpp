// The built bridges loaded as a host loads them and driven only through their component entries by
// the harness host, each hosting the built plug-in it is made for, in a temporary KLEO_HOME: the
// unit's life, what it plays against the offline VST host, its state, the effect's input, sharing
// and unloading the plug-in, both bridges at once, and what the objects export.
#include "BridgeTestSupport.h"
#include "DemoPhrase.h"
#include "KleoAUHost.h"
#include "KleoOfflineHost.h"
#include "KleoVarnVTestSupport.h"
#include "PrivateXServer.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

using namespace kleo::test;
using kleo::auhost::KleoAUHost;
using kleo::host::RenderedAudio;
using kleo::host::TimedMidi;

namespace
{
// The demo phrase, the input sine and the frequency measurement all use this one rate, so a tone
// made at 1000 Hz is also looked for at 1000 Hz.
constexpr double kRate = 44100.0;
// The bridge finds its plug-in by this file name: with the link removed initialize() fails, and
// with it put back the same unit initialises.
constexpr const char* kInstrumentPlugin = "kleovarn V Trelline.so";
constexpr const char* kEffectPlugin = "kleovarn V Trelline Efx.so";

// Copies the bytes out of the state's "data" entry, so the result outlives the state. When the
// entry yields no byte pointer the result is empty, which would make two such states compare
// equal; the state test checks the size first.
std::vector<std::uint8_t> stateData(PlistRef state)
{
    PlistRef d = plistDictGet(state, "data");
    const std::uint8_t* p = plistDataBytes(d);
    return p ? std::vector<std::uint8_t>(p, p + plistDataLength(d)) : std::vector<std::uint8_t>{};
}

// Works on a copy, so the caller's state keeps its bytes. The other entries stay as saved, among
// them the identity entries a unit compares before it accepts a state.
PlistHolder withData(PlistRef state, const std::vector<std::uint8_t>& bytes)
{
    PlistHolder copy(plistCopy(state));
    PlistHolder data(plistNewData(bytes.data(), bytes.size()));
    plistDictSet(copy.get(), "data", data.get());
    return copy;
}

// Largest sample distance between two renders. Different lengths start at 1.0e9, above every
// tolerance used here, so a short render cannot pass on its common part. Two empty renders give 0,
// and two silent ones do too, hence the rms checks before the comparisons.
double maxDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = a.size() == b.size() ? 0.0 : 1.0e9;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(a[i]) - b[i]));
    return worst;
}

// The patch that lets the input through a held voice: no oscillators or noise, the external input
// at full level into an open filter without envelope movement, and no effect section.
void effectPatch(ParamProgramme& r)
{
    // Sources are both switched off and set to level zero, which leaves the external input as the
    // one thing a voice can sound.
    r.ON_OSC1 = r.ON_OSC2 = r.ON_OSC3 = r.ON_NOISE = 0.0f;
    r.LEVEL_OSC1 = r.LEVEL_OSC2 = r.LEVEL_OSC3 = r.LEVEL_NOISE = 0.0f;
    r.ON_EXT = 1.0f;
    r.LEVEL_EXT = 1.0f;
    r.CUT_OFF = 1.0f;
    r.EMPHASIS = 0.0f;
    r.AMOUNT = 0.0f;
    // Without keyboard follow the filter stays where it is whichever note holds the voice open;
    // the tests use notes 60 and 64.
    r.KEYB_FOLLOW1_ON = r.KEYB_FOLLOW2_ON = 0.0f;
    // With no attack time and full sustain the voice opens at once and stays at one level while
    // the key is down, so the level measured later is the input's and not an envelope's.
    r.TEMPS_ATTAQUE_VCF = r.TEMPS_ATTAQUE_VCA = 0.0f;
    r.LEVEL_SUSTAIN_VCF = r.LEVEL_SUSTAIN_VCA = 1.0f;
    r.ON_CHORUS = 0.0f;
    r.ON_DELAI = 0.0f;
    r.DRY_WET_DELAI = 0.0f;
    r.ON_FORMANT_FILTER = 0.0f;
}

// The phase comes from the absolute frame `at + i`, not from a counter, so blocks join without a
// jump whatever their size. At 1000 Hz a period is 44.1 frames: the second block of 512 starts at
// frame 512, 11.61 periods in, just where the first one ended. The frequency is captured by value
// because the source outlives this call.
KleoAUHost::InputSource sineInput(double hz)
{
    return [hz](float* l, float* r, UInt32 n, std::int64_t at) {
        for (UInt32 i = 0; i < n; ++i)
            l[i] = r[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * static_cast<double>(at + i) / kRate));
    };
}

// Each test gets a fresh folder with links to both built plug-ins, so a test may remove or replace
// a link without affecting the next.
class AUBridges : public TempDataFolderTest
{
protected:
    void SetUp() override
    {
        vst.install(KLEO_PLUGIN_PATH, kInstrumentPlugin);
        vst.install(KLEO_EFFECT_PLUGIN_PATH, kEffectPlugin);
    }

    // An effect unit with the input patch, initialised, its input a 1 kHz sine.
    bool openEffect(KleoAUHost& host)
    {
        // The comma operator records the failure and then yields false. ASSERT_ macros cannot be
        // used here, as they return without a value and this function returns bool.
        if (!host.load(KLEO_AU_EFFECT_BRIDGE))
            return ADD_FAILURE() << host.error(), false;
        if (host.initialize() != noErr)
            return ADD_FAILURE() << "the effect did not initialise", false;
        // The patch goes in through the unit's own saved state: identity entries stay as the unit
        // wrote them, and effectPatch changes fields of the chunk. A state built from nothing
        // would be refused for lacking the identity.
        PlistHolder state;
        if (host.saveState(state) != noErr)
            return ADD_FAILURE() << "no state", false;
        if (host.restoreState(withData(state.get(), editChunk(stateData(state.get()), effectPatch)).get()) != noErr)
            return ADD_FAILURE() << "the patch was refused", false;
        host.setInputSource(sineInput(1000.0));
        return true;
    }

    // Built from the base class's `temp`, which is constructed before this member; the constructor
    // creates the folder that SetUp links into.
    VstFolder vst{temp};
};
} // namespace

TEST_F(AUBridges, InstrumentLifeCycle)
{
    KleoAUHost host;
    // Must be in place before version() is called, since that call already loads the plug-in and
    // writes the message counted below.
    StderrCapture err;
    ASSERT_TRUE(host.load(KLEO_AU_INSTRUMENT_BRIDGE)) << host.error();
    // Asked for its version before initialisation, the unit loads its plug-in.
    EXPECT_EQ(host.version(), 0x00020503);
    ASSERT_EQ(host.initialize(), noErr);
    // Reading the text also puts standard error back, so output from here on is no longer caught.
    const std::string log = err.text();
    // One message for version() and initialize() together: initialisation reuses the plug-in that
    // the version request loaded.
    EXPECT_EQ(countOccurrences(log, "Attempting to load VST: "), 1) << log;
    // The folder holds a symbolic link, and the message names the file it resolves to, hence the
    // canonical path of the built object here.
    EXPECT_NE(log.find("Attempting to load VST: " + std::filesystem::canonical(KLEO_PLUGIN_PATH).string()),
              std::string::npos)
        << log;

    UInt32 count = 0;
    ASSERT_EQ(host.parameterCount(count), noErr);
    EXPECT_EQ(count, 48u);
    std::set<std::string> names;
    for (AudioUnitParameterID id = 0; id < count; ++id)
    {
        std::string name;
        ASSERT_EQ(host.parameterName(id, name), noErr);
        EXPECT_FALSE(name.empty()) << id;
        // The set drops duplicates, so its size equals the count just when no two names are the
        // same.
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 48u) << "every parameter has a name of its own";
    std::string name;
    // Valid ids run from 0 to 47, so 48 is the first one past the end. Reading its name and
    // setting its value are both refused with the same error.
    EXPECT_EQ(host.parameterName(48, name), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(host.setParameter(48, 0.5f), kAudioUnitErr_InvalidPropertyValue);

    std::vector<float> l(512), r(512);
    ASSERT_EQ(host.render(l.data(), r.data(), 512), noErr);
    ASSERT_EQ(host.uninitialize(), noErr);
    // Rendering is tied to initialisation and not to the unit being open: it is refused after
    // uninitialize() and works again after another initialize() on the same unit.
    EXPECT_EQ(host.render(l.data(), r.data(), 512), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(host.initialize(), noErr);
    EXPECT_EQ(host.render(l.data(), r.data(), 512), noErr);
    host.closeUnit();
    // isMapped resolves the link before comparing, so asking for the path in the temporary folder
    // finds the built object it points to.
    EXPECT_FALSE(isMapped(vst.path(kInstrumentPlugin).string())) << "closing the unit unloads the plug-in";
}

TEST_F(AUBridges, APhrasePlaysAsInTheOfflineVstHost)
{
    std::int64_t length = 0;
    const std::vector<TimedMidi> phrase = kleo::host::demoPhrase(kRate, 120.0, 1, &length);
    // Half a second more than the phrase, 22050 frames, so the comparison also covers what still
    // sounds after its end.
    const std::int64_t frames = length + static_cast<std::int64_t>(kRate / 2);

    // The block ends the Audio Unit host's life before the offline host loads the same plug-in, so
    // the two renders do not overlap.
    RenderedAudio bridged;
    {
        KleoAUHost host;
        ASSERT_TRUE(host.load(KLEO_AU_INSTRUMENT_BRIDGE)) << host.error();
        ASSERT_EQ(host.initialize(), noErr);
        OSStatus status = noErr;
        bridged = host.renderEvents(phrase, frames, 512, &status);
        ASSERT_EQ(status, noErr);
    }
    kleo::host::KleoOfflineHost vstHost;
    ASSERT_TRUE(vstHost.load(KLEO_PLUGIN_PATH)) << vstHost.error();
    const RenderedAudio direct = vstHost.render(phrase, frames);
    vstHost.unload();

    // Two silent renders would agree perfectly, so the reference has to be audible before the
    // comparison means anything.
    ASSERT_GT(rms(direct.left), 1.0e-3);
    // The tolerance of 1.0e-6 is 120 dB below full scale: rounding may differ, but a late event or
    // a wrong parameter would exceed it.
    EXPECT_LT(maxDifference(bridged.left, direct.left), 1.0e-6);
    EXPECT_LT(maxDifference(bridged.right, direct.right), 1.0e-6);
}

TEST_F(AUBridges, TheSameCallsInAnotherOrderPlayTheSame)
{
    // A host that asks for the version first loads the plug-in before its initialisation; the
    // sample rate then reaches the plug-in twice, which must not change what it plays.
    std::int64_t length = 0;
    const std::vector<TimedMidi> phrase = kleo::host::demoPhrase(kRate, 120.0, 1, &length);
    RenderedAudio renders[2];
    // The index doubles as the switch: round 0 initialises directly, round 1 asks for the version
    // first. Each round has a host of its own, so nothing carries over from the one before.
    for (int askVersion = 0; askVersion < 2; ++askVersion)
    {
        KleoAUHost host;
        ASSERT_TRUE(host.load(KLEO_AU_INSTRUMENT_BRIDGE)) << host.error();
        if (askVersion != 0)
            ASSERT_EQ(host.version(), 0x00020503);
        ASSERT_EQ(host.initialize(), noErr);
        OSStatus status = noErr;
        renders[askVersion] = host.renderEvents(phrase, 2 * 44100, 512, &status);
        ASSERT_EQ(status, noErr);
    }
    ASSERT_GT(rms(renders[0].left), 1.0e-3);
    // Compared bit for bit, unlike the offline comparison: both rounds take the same path with the
    // same events and block size, so even a rounding difference would show that the extra call
    // changed something.
    EXPECT_EQ(renders[1].left, renders[0].left);
    EXPECT_EQ(renders[1].right, renders[0].right);
}

TEST_F(AUBridges, AStateOfAnotherUnitOrVersionIsRefused)
{
    KleoAUHost host;
    ASSERT_TRUE(host.load(KLEO_AU_INSTRUMENT_BRIDGE)) << host.error();
    ASSERT_EQ(host.initialize(), noErr);
    // The saved state holds 0.25 while the plug-in is then moved to 0.75. A state that was refused
    // but still applied would therefore read back as 0.25. Both values are exact in binary, so
    // they can be compared with ==.
    ASSERT_EQ(host.setParameter(kParamDepthChorus, 0.25f), noErr);
    PlistHolder ours;
    ASSERT_EQ(host.saveState(ours), noErr);
    ASSERT_EQ(host.setParameter(kParamDepthChorus, 0.75f), noErr);
    PlistHolder changed;
    ASSERT_EQ(host.saveState(changed), noErr);

    struct Case
    {
        const char* key;
        std::int64_t value;
    };
    const Case foreign[] = {
        {"version", 1}, {"type", 0x61756678 /* 'aufx' */}, {"subtype", 0x6B6C6578 /* 'klex' */},
        {"manufacturer", 0x4F746872 /* 'Othr' */}};
    for (const Case& c : foreign)
    {
        // A fresh copy for each case, so exactly one identity entry differs and a refusal can be
        // traced to that entry.
        PlistHolder state(plistCopy(ours.get()));
        PlistHolder value(plistNewInteger(c.value));
        ASSERT_TRUE(plistDictSet(state.get(), c.key, value.get()));
        EXPECT_EQ(host.restoreState(state.get()), kAudioUnitErr_InvalidPropertyValue) << c.key;
        float now = 0.0f;
        ASSERT_EQ(host.getParameter(kParamDepthChorus, now), noErr);
        EXPECT_EQ(now, 0.75f) << "a refused state (" << c.key << ") reached the plug-in";
    }
    // Our own state still restores.
    ASSERT_EQ(host.restoreState(ours.get()), noErr);
    float now = 0.0f;
    ASSERT_EQ(host.getParameter(kParamDepthChorus, now), noErr);
    EXPECT_EQ(now, 0.25f);
}

// The plug-in's chunk in a state that does not name the unit in all four identity entries, as
// whole numbers equal to the unit's, is never applied: an Audio Unit host restores only what its
// unit saved.
TEST_F(AUBridges, AStateWithoutTheUnitsIdentityIsNotApplied)
{
    KleoAUHost host;
    ASSERT_TRUE(host.load(KLEO_AU_INSTRUMENT_BRIDGE)) << host.error();
    ASSERT_EQ(host.initialize(), noErr);
    ASSERT_EQ(host.setParameter(kParamDepthChorus, 0.25f), noErr);
    PlistHolder ours;
    ASSERT_EQ(host.saveState(ours), noErr);
    ASSERT_EQ(host.setParameter(kParamDepthChorus, 0.75f), noErr);

    // Taken from the saved state, so the last case below can start from the value the unit really
    // writes.
    std::int64_t subtype = 0;
    ASSERT_TRUE(plistNumber(plistDictGet(ours.get(), "subtype"), &subtype));
    // A case either removes entries or replaces one of them. `value` is a bare reference made
    // while the table is built, and the loop hands it to a holder, so each one belongs to a single
    // case and the table can be walked just once.
    struct Case
    {
        const char* name;
        std::vector<const char*> removed;
        const char* key;  // replaced by `value`
        PlistRef value;
    };
    // The text cases check that the entry's kind counts as well as its content. In the last case
    // adding 2^32 leaves the low 32 bits unchanged, so a unit that narrowed the number before
    // comparing would take it for its own subtype.
    const Case cases[] = {
        {"no identity at all", {"version", "type", "subtype", "manufacturer"}, nullptr, nullptr},
        {"no version", {"version"}, nullptr, nullptr},
        {"no type", {"type"}, nullptr, nullptr},
        {"no subtype", {"subtype"}, nullptr, nullptr},
        {"no manufacturer", {"manufacturer"}, nullptr, nullptr},
        {"type as text", {}, "type", plistNewString("aumu")},
        {"subtype as text", {}, "subtype", plistNewString("kleo")},
        {"manufacturer as text", {}, "manufacturer", plistNewString("Velm")},
        {"version as text", {}, "version", plistNewString("0")},
        {"subtype + 2^32", {}, "subtype", plistNewInteger(subtype + (std::int64_t{1} << 32))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlistHolder value(c.value);
        PlistHolder state(plistCopy(ours.get()));
        for (const char* key : c.removed)
            ASSERT_TRUE(plistDictRemove(state.get(), key));
        if (c.key != nullptr)
            ASSERT_TRUE(plistDictSet(state.get(), c.key, value.get()));
        EXPECT_EQ(host.restoreState(state.get()), kAudioUnitErr_InvalidPropertyValue);
        float now = 0.0f;
        ASSERT_EQ(host.getParameter(kParamDepthChorus, now), noErr);
        EXPECT_EQ(now, 0.75f) << "the state's chunk reached the plug-in";
    }
    // After the whole row of refusals the unit still accepts a good state, so a refusal leaves
    // nothing behind that blocks the next restore.
    ASSERT_EQ(host.restoreState(ours.get()), noErr);
    float now = 0.0f;
    ASSERT_EQ(host.getParameter(kParamDepthChorus, now), noErr);
    EXPECT_EQ(now, 0.25f);
}

TEST_F(AUBridges, StateCrossesAsThePluginsChunk)
{
    KleoAUHost host;
    ASSERT_TRUE(host.load(KLEO_AU_INSTRUMENT_BRIDGE)) << host.error();
    ASSERT_EQ(host.initialize(), noErr);
    PlistHolder a, again;
    ASSERT_EQ(host.saveState(a), noErr);
    ASSERT_EQ(host.saveState(again), noErr);
    // Saving must not alter what is saved: two saves in a row give equal states.
    EXPECT_TRUE(plistEqual(a.get(), again.get()));
    // The data entry is the plug-in's record itself, with no header or padding added by the
    // bridge.
    EXPECT_EQ(stateData(a.get()).size(), sizeof(ParamProgramme));

    // A change, then the first state back. The plug-in brings a restored record up to date once
    // (a fresh record marks its extended LFO wave as absent), so bytes compare from the second
    // round on; the probe's tests check that the plug-in gets exactly the bytes.
    ASSERT_EQ(host.setParameter(kParamDepthChorus, 0.123f), noErr);
    PlistHolder changed;
    ASSERT_EQ(host.saveState(changed), noErr);
    ASSERT_EQ(host.restoreState(a.get()), noErr);
    float value = 0.0f;
    ASSERT_EQ(host.getParameter(kParamDepthChorus, value), noErr);
    EXPECT_NE(value, 0.123f);
    ASSERT_EQ(host.restoreState(changed.get()), noErr);
    ASSERT_EQ(host.getParameter(kParamDepthChorus, value), noErr);
    // 0.123 has no exact binary form, but the same float goes in and comes out, so exact equality
    // holds unless the value is converted on the way.
    EXPECT_EQ(value, 0.123f);
    // Saved after a restore, so the record has already been brought up to date; restoring it once
    // more must leave every byte as it is.
    PlistHolder settled, again2;
    ASSERT_EQ(host.saveState(settled), noErr);
    ASSERT_EQ(host.restoreState(settled.get()), noErr);
    ASSERT_EQ(host.saveState(again2), noErr);
    EXPECT_EQ(stateData(again2.get()), stateData(settled.get()));
    // From here on `changed` is the settled state, which the text and early-restore checks can
    // compare byte for byte.
    changed = std::move(settled);

    // Written as text and read back, as a host keeps it in a document.
    const std::string xml = plistToXML(changed.get());
    PlistHolder read(plistFromXML(xml.data(), xml.size()));
    ASSERT_EQ(host.restoreState(read.get()), noErr);
    PlistHolder fromText;
    ASSERT_EQ(host.saveState(fromText), noErr);
    EXPECT_EQ(stateData(fromText.get()), stateData(changed.get()));

    // A state restored before the next unit has its plug-in reaches that plug-in.
    host.closeUnit();
    // closeUnit() ended the unit but left the bridge loaded, so a new unit opens without another
    // load().
    ASSERT_TRUE(host.openUnit()) << host.error();
    // The new unit has no plug-in yet, but must answer noErr and keep the state until initialize()
    // can hand it over.
    ASSERT_EQ(host.restoreState(changed.get()), noErr);
    ASSERT_EQ(host.initialize(), noErr);
    PlistHolder early;
    ASSERT_EQ(host.saveState(early), noErr);
    EXPECT_EQ(stateData(early.get()), stateData(changed.get()));
}

TEST_F(AUBridges, UnitsShareOneLoadOfThePluginUntilTheLastCloses)
{
    const std::string plugin = vst.path(kInstrumentPlugin).string();
    KleoAUHost first, second;
    {
        StderrCapture err;
        ASSERT_TRUE(first.load(KLEO_AU_INSTRUMENT_BRIDGE)) << first.error();
        ASSERT_TRUE(second.load(KLEO_AU_INSTRUMENT_BRIDGE)) << second.error();
        ASSERT_EQ(first.initialize(), noErr);
        ASSERT_EQ(second.initialize(), noErr);
        // Two units were initialised and one message was written, so the second took over the load
        // of the first.
        EXPECT_EQ(countOccurrences(err.text(), "Attempting to load VST: "), 1);
    }
    EXPECT_TRUE(isMapped(plugin));
    first.unload();
    EXPECT_TRUE(isMapped(plugin));
    second.unload();
    EXPECT_FALSE(isMapped(plugin)) << "unloaded after both units closed";
    // The bridge object has to go as well: a reference left to it would keep it mapped after both
    // hosts unloaded it.
    EXPECT_FALSE(isMapped(KLEO_AU_INSTRUMENT_BRIDGE));

    KleoAUHost third;
    StderrCapture err;
    ASSERT_TRUE(third.load(KLEO_AU_INSTRUMENT_BRIDGE)) << third.error();
    ASSERT_EQ(third.initialize(), noErr);
    // The new capture starts empty, so this one message belongs to the third unit and shows a real
    // second load, not a leftover handle.
    EXPECT_EQ(countOccurrences(err.text(), "Attempting to load VST: "), 1) << "loaded again";
}

TEST_F(AUBridges, AMissingPluginFailsInitialisationUntilItIsThere)
{
    vst.remove(kInstrumentPlugin);
    KleoAUHost host;
    ASSERT_TRUE(host.load(KLEO_AU_INSTRUMENT_BRIDGE)) << host.error();
    EXPECT_EQ(host.version(), 0x00020503) << "the version does not depend on the plug-in";
    EXPECT_EQ(host.initialize(), kAudioUnitErr_FailedInitialization);
    // Filled with ones so that the zero read below shows the refused render cleared the output;
    // buffers that began at zero would prove nothing.
    std::vector<float> l(64, 1.0f), r(64, 1.0f);
    EXPECT_EQ(host.render(l.data(), r.data(), 64), kAudioUnitErr_Uninitialized);
    EXPECT_EQ(l[0], 0.0f);
    vst.install(KLEO_PLUGIN_PATH, kInstrumentPlugin);
    // The same unit is asked again, so an earlier failure must not be remembered.
    EXPECT_EQ(host.initialize(), noErr);
}

TEST_F(AUBridges, TheEffectPassesItsInputThroughAHeldNote)
{
    KleoAUHost host;
    ASSERT_TRUE(openEffect(host));
    const auto frames = static_cast<std::int64_t>(kRate / 2);
    // Rendered before the note because the note is never released: in the other order the held
    // voice would still let the input through here.
    const RenderedAudio silent = host.renderEvents({}, frames, 512);
    // A note-on at frame 0 for note 60, about 262 Hz. Finding 1000 Hz in the output therefore
    // shows that the input is heard and not the note's own pitch.
    const RenderedAudio held = host.renderEvents({{0, 0x90, 60, 100}}, frames, 512);
    // Leaves out the first 4096 frames, about 93 ms, so the onset of the voice does not blur the
    // measurement; 17954 frames remain.
    const std::vector<float> settled(held.left.begin() + 4096, held.left.end());
    EXPECT_NEAR(dominantFrequency(settled, kRate), 1000.0, 5.0);
    EXPECT_GT(rms(settled), 0.05);
    EXPECT_LT(rms(silent.left), 1.0e-4) << "no note, no sound";
}

TEST_F(AUBridges, TheEffectRefusesMonoAndKeepsAnInputRenderedInPlace)
{
    // One channel in with two out, then two in with one out: each side is wrong once, so both have
    // to be checked.
    for (const auto& [input, output] : {std::pair<UInt32, UInt32>{1, 2}, {2, 1}})
    {
        KleoAUHost::Options o;
        o.inputChannels = input;
        o.outputChannels = output;
        KleoAUHost mono(o);
        ASSERT_TRUE(mono.load(KLEO_AU_EFFECT_BRIDGE)) << mono.error();
        // The bridge still loads and opens with such a format; the refusal comes at
        // initialisation.
        EXPECT_EQ(mono.initialize(), kAudioUnitErr_FormatNotSupported) << input << " in, " << output << " out";
    }
    // The instrument has no input to check.
    KleoAUHost::Options monoIn;
    monoIn.inputChannels = 1;
    KleoAUHost instrument(monoIn);
    ASSERT_TRUE(instrument.load(KLEO_AU_INSTRUMENT_BRIDGE)) << instrument.error();
    EXPECT_FALSE(instrument.hasInput());
    EXPECT_EQ(instrument.initialize(), noErr);
    instrument.unload();

    // The same input, once in buffers of its own and once written into the outputs, plays the same.
    RenderedAudio renders[2];
    for (int inPlace = 0; inPlace < 2; ++inPlace)
    {
        // A new unit for each round, so both start from the same voice and filter state and differ
        // just in where the input is written.
        KleoAUHost host;
        ASSERT_TRUE(openEffect(host));
        host.setInputInPlace(inPlace != 0);
        renders[inPlace] = host.renderEvents({{0, 0x90, 60, 100}}, 8192, 512);
    }
    ASSERT_GT(rms(renders[0].left), 0.05);
    EXPECT_LT(maxDifference(renders[1].left, renders[0].left), 1.0e-6);
    EXPECT_LT(maxDifference(renders[1].right, renders[0].right), 1.0e-6);
}

TEST_F(AUBridges, BothBridgesPlayAtOnceOnTwoThreads)
{
    // Each thread writes its own element and the test reads them after both joins, so no lock is
    // needed.
    double level[2] = {0.0, 0.0};
    std::string errors[2];
    // Failures are kept as text and checked after the join, since an ASSERT_ in here would leave
    // the lambda and not the test.
    std::thread instrument([&] {
        KleoAUHost host;
        if (!host.load(KLEO_AU_INSTRUMENT_BRIDGE) || host.initialize() != noErr)
        {
            errors[0] = "instrument: " + host.error();
            return;
        }
        std::int64_t length = 0;
        const RenderedAudio out = host.renderEvents(kleo::host::demoPhrase(kRate, 120.0, 1, &length), 44100, 256);
        level[0] = rms(out.left);
    });
    std::thread effect([&] {
        KleoAUHost host;
        if (!openEffect(host))
        {
            errors[1] = "effect: " + host.error();
            return;
        }
        // Blocks of 384 frames against 256 in the other thread: the block boundaries line up just
        // once in 768 frames, so the two do not render in step.
        const RenderedAudio out = host.renderEvents({{0, 0x90, 64, 100}}, 44100, 384);
        level[1] = rms(out.left);
    });
    // Both joins come before the first check: the results are complete only then, and a thread
    // object destroyed while joinable would end the process.
    instrument.join();
    effect.join();
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");
    EXPECT_GT(level[0], 1.0e-3);
    EXPECT_GT(level[1], 1.0e-3);
}

TEST_F(AUBridges, EachObjectExportsItsEntriesAndIsDescribedBesideIt)
{
    struct Case
    {
        const char* object;
        std::set<std::string> exports;
        OSType type, subtype;
    };
    const Case cases[] = {
        {KLEO_AU_INSTRUMENT_BRIDGE,
         {"kleoVarnAUEntry", "kleoVarnAUViewEntry", "KleovarnVUICreationClass"},
         kAudioUnitType_MusicDevice,
         auFourCC("kleo")},
        {KLEO_AU_EFFECT_BRIDGE,
         {"kleoVarnAUEfxEntry", "kleoVarnAUEfxViewEntry", "KleovarnVEfxUICreationClass"},
         kAudioUnitType_MusicEffect,
         auFourCC("klex")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.object);
        std::set<std::string> defined;
        // -W keeps readelf from shortening long names, and the quotes keep a path with spaces in
        // one piece.
        const std::string command = std::string("readelf --dyn-syms -W '") + c.object + "'";
        std::FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[1024];
        while (std::fgets(line, sizeof line, pipe) != nullptr)
        {
            // Num: Value Size Type Bind Vis Ndx Name
            std::istringstream fields(line);
            std::string num, value, size, type, bind, vis, ndx, name;
            // Symbol rows have eight fields and a number ending in a colon. The unnamed first
            // entry has too few fields and is skipped here; the heading "Num: Value ..." passes,
            // but is dropped below because its Bind column reads "Bind".
            if (!(fields >> num >> value >> size >> type >> bind >> vis >> ndx >> name) || num.back() != ':')
                continue;
            // UND marks symbols the object imports, and local ones are not visible to a host. A
            // version suffix after '@' is cut off; a name without one is kept whole, since find
            // then returns npos.
            if (ndx != "UND" && (bind == "GLOBAL" || bind == "WEAK" || bind == "UNIQUE"))
                defined.insert(name.substr(0, name.find('@')));
        }
        // Checked before the names, so a readelf that failed is reported as such and not as
        // missing exports.
        ASSERT_EQ(pclose(pipe), 0);
        // The sets must be equal, so an additional exported symbol fails the test just as a
        // missing one does.
        EXPECT_EQ(defined, c.exports);

        kleo::auhost::BridgeDescription d;
        std::string error;
        ASSERT_TRUE(kleo::auhost::readDescription(c.object, d, error)) << error;
        EXPECT_EQ(d.component.componentType, c.type);
        EXPECT_EQ(d.component.componentSubType, c.subtype);
        EXPECT_EQ(d.component.componentManufacturer, auFourCC("Velm"));
        EXPECT_EQ(d.version, 0x00020503);
        // The names in the description are what a host looks up in the object, so each of them has
        // to be among its exports.
        EXPECT_TRUE(c.exports.count(d.entry) && c.exports.count(d.viewEntry) && c.exports.count(d.viewFactory));
    }
    // The view entry answers 0 to whatever it is asked.
    KleoAUHost host;
    ASSERT_TRUE(host.load(KLEO_AU_INSTRUMENT_BRIDGE)) << host.error();
    auto viewEntry = reinterpret_cast<ComponentEntryProc>(dlsym(host.library(), host.description().viewEntry.c_str()));
    ASSERT_NE(viewEntry, nullptr);
    const SInt16 selectors[] = {kComponentOpenSelect, kComponentVersionSelect, kAudioUnitRenderSelect, 0x7777};
    for (SInt16 what : selectors)
    {
        // The selector is the one field set and the storage is null, so the entry has to answer
        // without an instance.
        ComponentParameters p{};
        p.what = what;
        EXPECT_EQ(viewEntry(&p, nullptr), 0);
    }
}

TEST_F(AUBridges, TheInstrumentsEditorOpensInTheHostsWindow)
{
    KLEO_PRIVATE_X_SERVER(x);
    // Starts at 400 by 300, so the size of 1016 by 605 found later shows that the view resized the
    // window, and the unchanged 20, 10 that it did not move it.
    HostWindow window(20, 10, 400, 300);
    ASSERT_NE(window.display, nullptr);
    KleoAUHost host;
    ASSERT_TRUE(host.load(KLEO_AU_INSTRUMENT_BRIDGE)) << host.error();
    ASSERT_EQ(host.initialize(), noErr);

    // Found as a host finds it: the view property names the object and the factory.
    std::string location, className;
    const AUViewFactory* factory = host.viewFactory(&location, &className);
    ASSERT_NE(factory, nullptr) << location << " " << className;
    EXPECT_EQ(location, "file://" + std::filesystem::canonical(KLEO_AU_INSTRUMENT_BRIDGE).string());
    EXPECT_EQ(className, "KleovarnVUICreationClass");
    PlistHolder description(factory->description());
    EXPECT_STREQ(plistString(description.get()), "kleovarn V Trelline");

    void* view = factory->uiViewForAudioUnit(host.unit(), window.window, 0, 0);
    ASSERT_NE(view, nullptr);
    int width = 0, height = 0;
    ASSERT_TRUE(factory->viewSize(view, &width, &height));
    EXPECT_EQ(width, 1016);
    EXPECT_EQ(height, 605);
    const auto g = window.geometry();
    EXPECT_EQ(g.width, 1016u);
    EXPECT_EQ(g.height, 605u);
    EXPECT_EQ(g.x, 20);
    EXPECT_EQ(g.y, 10);

    // The editor draws into the host's window at its idles: wait until the window shows it. The
    // minute only ends a hung run (a loaded machine under the sanitizers may take seconds to
    // draw); the pause between screenshots leaves the bridge's thread the time to draw.
    const std::string png = std::string(KLEO_TEST_OUTPUT_DIR) + "/aubridge-instrument-editor.png";
    // Grabs the window by its id; a failed grab gives a non-zero status and is tried again in the
    // next round.
    const std::string grab = "import -window " + std::to_string(window.window) + " '" + png + "' 2>/dev/null";
    int colours = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A window with nothing drawn in it has one colour, its background; sixteen distinct ones mean
    // the editor's picture has arrived.
    while (colours < 16 && std::chrono::steady_clock::now() < limit)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (std::system(grab.c_str()) != 0)
            continue;
        // The %k format prints the number of distinct colours in the picture. Output that is no
        // number counts as 0, so the loop goes on.
        std::FILE* pipe = popen(("identify -format %k '" + png + "'").c_str(), "r");
        if (pipe != nullptr && std::fscanf(pipe, "%d", &colours) != 1)
            colours = 0;
        if (pipe != nullptr)
            pclose(pipe);
    }
    EXPECT_GE(colours, 16) << "the editor drew into the view (" << png << ")";
    // The view is closed before the host unloads, because its code lives in the bridge that
    // unload() takes away.
    factory->closeView(view);
    host.unload();
}
