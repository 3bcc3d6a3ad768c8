// The built instrument loaded as a host loads it (dlopen, entry, open, sample rate, block size,
// resume) and driven only through its AEffect record by the offline host: identity, notes and
// channels at their frames in host blocks of any size, note-off, chunks in both byte orders and
// reproducible renders, the shared preset tree, MIDI into parameters, program changes, and a
// fresh machine.
#include "CParamManager.h"
#include "DemoPatches.h"
#include "KleoOfflineHost.h"
#include "KleoVarnVTestSupport.h"
#include "ParamProgramme.h"
#include "Spectrum.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace kleo::host;
using namespace kleo::test;

namespace
{
constexpr double kRate = 44100.0;

// The GUI library's look-and-feel lives as long as the shared object; a test process that loads
// and unloads it many times would otherwise see one per unload reported as lost at exit. Keeping
// the object mapped for the whole run also has every later load start the process-wide state
// again inside the same image, as a host that keeps the library does.
[[maybe_unused]] void* const kPinned = dlopen(KLEO_PLUGIN_PATH, RTLD_NOW | RTLD_NODELETE);

VstInt32 fourCC(const char (&c)[5])
{
    return kleoFourCC(c[0], c[1], c[2], c[3]);
}

std::vector<TimedMidi> note(std::int64_t on, std::int64_t off, int key = 69, int channel = 0)
{
    std::vector<TimedMidi> events{{on, static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key), 100}};
    if (off >= 0)
        events.push_back({off, static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 0});
    return events;
}

struct Loaded
{
    std::unique_ptr<KleoOfflineHost> host;
    explicit Loaded(HostOptions options = {})
    {
        host = std::make_unique<KleoOfflineHost>(options);
        if (!host->load(KLEO_PLUGIN_PATH))
            ADD_FAILURE() << host->error();
    }
    KleoOfflineHost* operator->() { return host.get(); }
};

HostOptions nanFilled(std::int32_t blockSize = 512)
{
    HostOptions o;
    o.blockSize = blockSize;
    o.outputFill = std::numeric_limits<float>::quiet_NaN();
    return o;
}

class KleoVarnVEndToEnd : public TempDataFolderTest
{
};
} // namespace

TEST_F(KleoVarnVEndToEnd, AnswersItsIdentity)
{
    Loaded p;
    ASSERT_TRUE(p->isLoaded());
    const AEffect& e = p->aeffect();
    EXPECT_EQ(e.uniqueID, 0x004B564E);
    EXPECT_EQ(e.numParams, 48);
    EXPECT_EQ(e.numPrograms, 1);
    EXPECT_EQ(e.numInputs, 2);
    EXPECT_EQ(e.numOutputs, 2);
    // An editor, no VU, no clip.
    EXPECT_EQ(e.flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth | effFlagsCanMono);
    EXPECT_EQ(p->effectName(), "Kleovarn V Trelline 64");
    EXPECT_EQ(p->productString(), "Kleovarn V Trelline 64");
    EXPECT_EQ(p->vendorString(), "Velmont");
    EXPECT_EQ(p->vendorVersion(), 2530);
    EXPECT_EQ(p->dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(p->dispatch(effGetVu), 16383);

    struct Case
    {
        const char* capability;
        VstIntPtr answer;
    };
    const Case cases[] = {
        {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"midiProgramNames", 1}, {"1in2out", 1},
        {"receiveVstTimeInfo", -1}, {"sendVstMidiEvent", -1}, {"1in2Out", -1}, {"", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.capability);
        EXPECT_EQ(p->canDo(c.capability), c.answer);
    }

    CParamManager manager;
    manager.initParamDescTable();
    for (VstInt32 i = 0; i < 48; ++i)
    {
        SCOPED_TRACE(i);
        char expected[CParamManager::kNameBufferSize] = {};
        manager.getParameterName(i, expected, sizeof expected);
        EXPECT_EQ(p->parameterName(i), expected);
        EXPECT_FALSE(p->parameterName(i).empty());
        EXPECT_EQ(p->parameterLabel(i), " ");
        EXPECT_EQ(p->parameterDisplay(i), "");
    }
    EXPECT_EQ(p->parameterName(48), "");
    EXPECT_EQ(p->parameterName(-1), "");

    // The program name stays within the host's 24-byte buffer both ways.
    p->setProgramName(std::string(40, 'n'));
    EXPECT_EQ(p->programName(), std::string(23, 'n'));

    // One program: a request for another is not recorded.
    p->dispatch(effSetProgram, 0, 3);
    EXPECT_EQ(p->dispatch(effGetProgram), 0);
}

TEST_F(KleoVarnVEndToEnd, VendorCallsAnswerAsTheProtocolSays)
{
    Loaded p;
    char buffer[64] = {};
    EXPECT_EQ(p->dispatch(effVendorSpecific, fourCC("VelX"), 0, nullptr, 0.0f), 2);
    EXPECT_EQ(p->dispatch(effVendorSpecific, fourCC("VelX"), 0, nullptr, -1.0f), fourCC("VxP1"));
    // Without an editor the wheel goes nowhere.
    EXPECT_EQ(p->dispatch(effVendorSpecific, fourCC("stCA"), fourCC("Whee"), nullptr, 1.0f), 0);
    EXPECT_EQ(p->dispatch(effVendorSpecific, fourCC("Nope"), 0, buffer, 10.0f), 0);
    // Options that carry no integer, and null texts, are answered without touching anything.
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3.0e9f};
    for (float opt : odd)
        EXPECT_EQ(p->dispatch(effVendorSpecific, fourCC("VelX"), 7, nullptr, opt), 0);
    EXPECT_EQ(p->dispatch(effVendorSpecific, fourCC("VelX"), 0, nullptr, 10.0f), 0);

    // Test values travel as float bit patterns.
    float f = 42.75f;
    std::int32_t bits;
    std::memcpy(&bits, &f, 4);
    EXPECT_EQ(p->dispatch(effVendorSpecific, fourCC("VelX"), bits, const_cast<char*>("any"), 11.0f), 42);
    EXPECT_EQ(p->dispatch(effVendorSpecific, fourCC("VelX"), bits, const_cast<char*>("any"), 15.0f), bits);
    EXPECT_EQ(p->dispatch(effVendorSpecific, fourCC("VelX"), bits, nullptr, 10.0f), 0);  // 0.0f
}

TEST_F(KleoVarnVEndToEnd, PlaysItsDefaultSoundOnAFreshMachine)
{
    struct Case
    {
        const char* name;
        bool createDataFolder;
    };
    const Case cases[] = {{"missing data folder", false}, {"empty data folder", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(temp.root() / "data");
        if (c.createDataFolder)
            std::filesystem::create_directories(temp.dataFolder());
        Loaded p(nanFilled());
        ASSERT_TRUE(p->isLoaded());
        EXPECT_FLOAT_EQ(p->getParameter(kParamVolume), defaultRecord().VOLUME);
        const RenderedAudio a = p->render(note(0, 22050), 44100);
        ASSERT_TRUE(allFinite(a.left) && allFinite(a.right));
        EXPECT_GT(windowRms(a.left, 2000, 22050), 0.01);
        EXPECT_GT(windowRms(a.right, 2000, 22050), 0.01);
        // Program and bank changes with nothing to select leave it playing.
        std::vector<TimedMidi> changes{{0, 0xB0, 0, 3}, {0, 0xB0, 32, 2}, {0, 0xC0, 5, 0}, {0, 0xBF, 0, 7}};
        const auto played = note(10, 22050);
        changes.insert(changes.end(), played.begin(), played.end());
        const RenderedAudio b = p->render(changes, 44100);
        EXPECT_GT(windowRms(b.left, 2000, 22050), 0.01);
    }
}

TEST_F(KleoVarnVEndToEnd, ANoteSoundsFromItsFrameInAnyBlockSize)
{
    // Within one block: silence up to the note's frame, sound from the next engine block on.
    {
        Loaded p(nanFilled(512));
        std::vector<float> left(512), right(512);
        ASSERT_TRUE(p->processBlock({{300, 0x90, 60, 100}}, left.data(), right.data(), 512));
        ASSERT_TRUE(allFinite(left) && allFinite(right));
        const long onset = firstAbove(left);
        // Delivered at the walk's first step at or after frame 300 (308); the engine's block that
        // starts there is where the note begins, and its envelope leaves that block's first
        // sample at rest.
        EXPECT_GE(onset, 300);
        EXPECT_LE(onset, 308 + 44);
    }

    const std::int64_t at = 1000;
    double reference = 0.0;
    for (std::int32_t block : {512, 1, 7, 100, 1031})
    {
        SCOPED_TRACE(block);
        Loaded p(nanFilled(block));
        const RenderedAudio a = p->render(note(at, 12000), 12000);
        ASSERT_TRUE(allFinite(a.left) && allFinite(a.right));
        const long onset = firstAbove(a.left);
        EXPECT_GE(onset, at);
        // Notes take effect at the engine block after the step that delivers them.
        EXPECT_LE(onset, at + 2 * 44 + block);
        const double level = windowRms(a.left, 4000, 12000);
        if (reference == 0.0)
            reference = level;
        EXPECT_NEAR(toDb(level / reference), 0.0, 0.3);
    }
}

TEST_F(KleoVarnVEndToEnd, OnlyTheSelectedChannelPlays)
{
    struct Case
    {
        float channelValue;
        int channel;  // 0..15 on the wire
        bool sounds;
    };
    const Case cases[] = {
        {0.0f, 0, true}, {0.0f, 9, true},  {2.0f, 1, true},  {2.0f, 2, false},
        {2.0f, 0, false}, {16.0f, 15, true}, {16.0f, 0, false},
    };
    Loaded p;
    const std::vector<std::uint8_t> chunk = p->getChunk();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "selected " << c.channelValue << ", note on channel " << c.channel + 1);
        // Each restore restarts the engine; the last case's note has died away well before the
        // window that is measured.
        p->setChunk(editChunk(chunk, [&](ParamProgramme& r) { r.CANAL_MIDI = c.channelValue; }));
        const RenderedAudio a = p->render(note(0, -1, 60, c.channel), 8192);
        EXPECT_EQ(windowRms(a.left, 6000, 8192) > 0.01, c.sounds);
    }

    // A note on another channel ahead of one on the selected channel in the same list: only the
    // second sounds, at its own frame.
    p->setChunk(editChunk(chunk, [](ParamProgramme& r) { r.CANAL_MIDI = 2.0f; }));
    std::vector<float> left(512), right(512);
    p->processBlock({{0, 0x92, 60, 100}, {200, 0x91, 60, 100}}, left.data(), right.data(), 512);
    EXPECT_GE(firstAbove(left), 200);
}

TEST_F(KleoVarnVEndToEnd, ReleasedNotesDecayAndHeldOnesDoNot)
{
    const std::int64_t off = 11025;
    struct Case
    {
        const char* name;
        std::vector<TimedMidi> events;
        bool decays;
    };
    const Case cases[] = {
        {"note off", {{0, 0x90, 60, 100}, {off, 0x80, 60, 0}}, true},
        {"note on with velocity 0", {{0, 0x90, 60, 100}, {off, 0x90, 60, 0}}, true},
        {"all notes off", {{0, 0x90, 60, 100}, {off, 0xB0, 123, 0}}, true},
        {"all sound off", {{0, 0x90, 60, 100}, {off, 0xB0, 120, 0}}, false},  // not one of 123..127
        {"held", {{0, 0x90, 60, 100}}, false},
        {"sustain pedal down", {{0, 0x90, 60, 100}, {10, 0xB0, 64, 127}, {off, 0x80, 60, 0}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Loaded p(nanFilled());
        const RenderedAudio a = p->render(c.events, off + 44100);
        ASSERT_TRUE(allFinite(a.left));
        const double before = windowRms(a.left, off - 4410, off);
        const double after = windowRms(a.left, off + 22050, off + 44100);
        ASSERT_GT(before, 0.01);
        if (c.decays)
        {
            EXPECT_LT(toDb(after / before), -60.0);
            // falling steadily on the way, 10 ms windows apart
            const double w0 = windowRms(a.left, off, off + 441);
            const double w2 = windowRms(a.left, off + 882, off + 1323);
            const double w5 = windowRms(a.left, off + 2205, off + 2646);
            EXPECT_GT(w0, w2);
            EXPECT_GT(w2, w5);
            EXPECT_GT(w5, 0.0);
        }
        else
        {
            EXPECT_GT(toDb(after / before), -12.0);
        }
    }
}

TEST_F(KleoVarnVEndToEnd, ChunksRestoreInEitherByteOrder)
{
    std::vector<std::uint8_t> chunk;
    {
        Loaded a;
        // Some host parameters and some internal settings only a chunk carries.
        a->setParameter(kParamVolume, 0.61f);
        a->setParameter(kParamCutOff, 0.33f);
        a->setParameter(kParamModulation01Amount, 0.8f);
        a->setChunk(editChunk(a->getChunk(), [](ParamProgramme& r) {
            r.ON_OSC3 = 1.0f;
            r.TRAPPE_MODUL = 1.0f;
            r.Modulation[0].source = 14.0f;       // sample-and-hold 1
            r.Modulation[0].destination = 28.0f;  // pitch of all three oscillators
            r.Courbe[1].curve[17] = 0.25f;
            std::strcpy(r.programName, "Round trip");
        }));
        chunk = a->getChunk();
        ASSERT_EQ(chunk.size(), sizeof(ParamProgramme));
    }
    EXPECT_EQ(editChunk(chunk, [](ParamProgramme&) {}), chunk);

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> given;
    };
    const Case cases[] = {{"same byte order", chunk}, {"other byte order", byteSwapped(chunk)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Loaded b;
        b->setChunk(c.given);
        EXPECT_EQ(b->getChunk(), chunk);
        EXPECT_FLOAT_EQ(b->getParameter(kParamVolume), 0.61f);
        EXPECT_EQ(b->programName(), "Round trip");
    }

    // Chunks that are too short, too long or not a record at all leave a usable instance.
    Loaded b;
    for (std::size_t size : {std::size_t{1}, std::size_t{3}, std::size_t{100}, sizeof(ParamProgramme) + 999})
    {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> junk(size, 0xFF);
        b->setChunk(junk);
        EXPECT_EQ(b->getChunk().size(), sizeof(ParamProgramme));
        const RenderedAudio a = b->render(note(0, 4000), 8000);
        EXPECT_TRUE(allFinite(a.left) && allFinite(a.right));
    }
}

TEST_F(KleoVarnVEndToEnd, AStoredLevelFarBeyondItsRangePlaysAsItsEnd)
{
    // The delay's dry/wet and oscillator 1's mixer level at 1e30 with the delay on, from damaged
    // lines of a preset file (the start preset) and from a host chunk: they play as 1.0 does,
    // never louder.
    auto delay = [](float level) {
        return [level](ParamProgramme& r) {
            r.ON_DELAI = 1.0f;
            r.DRY_WET_DELAI = level;
            r.LEVEL_OSC1 = level;
        };
    };
    writeBank(temp.dataFolder(), 0, "Wild", {{"Delay", {{"Loud", delay(1e30f)}}}});
    Loaded fromFile;
    ASSERT_EQ(fromFile->getChunk().size(), sizeof(ParamProgramme));
    EXPECT_EQ(editChunk(fromFile->getChunk(), [](ParamProgramme&) {}), fromFile->getChunk());
    ParamProgramme loaded{};
    std::memcpy(&loaded, fromFile->getChunk().data(), sizeof loaded);
    ASSERT_EQ(loaded.DRY_WET_DELAI, 1.0f) << "the file's values are held to their range when it is read";
    ASSERT_EQ(loaded.LEVEL_OSC1, 1.0f);

    Loaded fromChunk, reference;
    fromChunk->setChunk(editChunk(fromChunk->getChunk(), delay(1e30f)));
    reference->setChunk(editChunk(reference->getChunk(), delay(1.0f)));
    const RenderedAudio tame = reference->render(note(0, 22050), 44100);
    const double tamePeak = std::max(peak(tame.left), peak(tame.right));
    ASSERT_GT(tamePeak, 0.01);
    for (Loaded* wild : {&fromFile, &fromChunk})
    {
        SCOPED_TRACE(wild == &fromFile ? "preset file" : "host chunk");
        const RenderedAudio a = (*wild)->render(note(0, 22050), 44100);
        ASSERT_TRUE(allFinite(a.left) && allFinite(a.right));
        EXPECT_LT(std::max(peak(a.left), peak(a.right)), 1.5 * tamePeak);
        EXPECT_GT(std::max(peak(a.left), peak(a.right)), 0.5 * tamePeak);
    }
}

TEST_F(KleoVarnVEndToEnd, TheDemoSoundPlaysChordsWithAMovingFilterAndRingingReleases)
{
    const ParamProgramme patch = kleo::demo::instrumentPatch();
    std::vector<std::uint8_t> chunk(sizeof patch);
    std::memcpy(chunk.data(), &patch, sizeof patch);
    Loaded p;
    p->setChunk(chunk);
    EXPECT_EQ(p->programName(), "Demo pad");

    // A C major chord held for one second, then let go.
    std::vector<TimedMidi> chord;
    for (int key : {60, 64, 67})
    {
        const auto n = note(0, 44100, key);
        chord.insert(chord.end(), n.begin(), n.end());
    }
    const RenderedAudio a = p->render(chord, 88200);
    ASSERT_TRUE(allFinite(a.left) && allFinite(a.right));

    // All three notes sound at once: each fundamental stands out of the spectrum of the held part.
    const std::vector<float> held(a.left.begin() + 22050, a.left.begin() + 22050 + 16384);
    const auto spectrum = magnitudeSpectrum(held, 16384);
    const double binHz = kRate / 16384.0;
    auto level = [&](double hz) {
        const auto bin = static_cast<std::size_t>(std::lround(hz / binHz));
        return *std::max_element(spectrum.begin() + static_cast<long>(bin) - 3, spectrum.begin() + static_cast<long>(bin) + 4);
    };
    const double between = level(295.0);
    for (double hz : {261.63, 329.63, 392.0})
        EXPECT_GT(level(hz), 4.0 * between) << hz << " Hz";

    // The filter opens on the attack and closes again: the upper band holds more of the sound in
    // the first tenth of a second than later on.
    auto brightness = [&](std::size_t from) {
        const std::vector<float> w(a.left.begin() + static_cast<long>(from), a.left.begin() + static_cast<long>(from) + 4096);
        return bandPowerDb(w, kRate, 1500.0, 6000.0, 1024) - bandPowerDb(w, kRate, 100.0, 1500.0, 1024);
    };
    EXPECT_GT(brightness(1024), brightness(33000) + 3.0);

    // The release rings on after the keys are let go, and dies away within the second after.
    const double sustain = windowRms(a.left, 33075, 44100);
    EXPECT_GT(windowRms(a.left, 44100 + 4410, 44100 + 8820), 0.1 * sustain);
    EXPECT_LT(windowRms(a.left, 44100 + 35280, 88200), windowRms(a.left, 44100 + 4410, 44100 + 8820));
}

TEST_F(KleoVarnVEndToEnd, SameChunkSeedsAndEventsRenderTheSameAudio)
{
    // Sample-and-hold on the oscillators' pitch, so the random source is heard.
    const std::vector<std::uint8_t> chunk = editChunk({}, [](ParamProgramme& r) {
            r.TRAPPE_MODUL = 1.0f;
            r.Modulation[0].source = 14.0f;
            r.Modulation[0].destination = 28.0f;
            r.Modulation[0].amount = 1.0f;
            r.ON_CHORUS = 1.0f;
            r.ON_DELAI = 1.0f;
        });
    std::vector<TimedMidi> events;
    for (int i = 0; i < 6; ++i)
    {
        const auto n = note(i * 5000, i * 5000 + 4000, 48 + 5 * i);
        events.insert(events.end(), n.begin(), n.end());
    }
    auto renderWithSeed = [&](float seed) {
        Loaded p;
        p->setChunk(chunk);
        std::int32_t bits;
        std::memcpy(&bits, &seed, 4);
        p->dispatch(effVendorSpecific, fourCC("VelX"), bits, const_cast<char*>("randomSeed"), 11.0f);
        return p->render(events, 40000);
    };
    const RenderedAudio first = renderWithSeed(3.0f);
    const RenderedAudio second = renderWithSeed(3.0f);
    ASSERT_GT(windowRms(first.left, 0, 40000), 0.01);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);
}

TEST_F(KleoVarnVEndToEnd, InstancesShareOneTreeThatTheLastOneWritesAndFrees)
{
    writeBank(temp.dataFolder(), 0, "Mine", {{"Leads", {{"One", {}}, {"Two", {}}}}});
    const auto cache = temp.dataFolder() / "ambt.dat";
    auto first = std::make_unique<Loaded>();
    auto second = std::make_unique<Loaded>();
    ASSERT_TRUE((*first)->isLoaded() && (*second)->isLoaded());
    // Both walk the same presets.
    for (Loaded* l : {first.get(), second.get()})
    {
        EXPECT_EQ((*l)->dispatch(effVendorSpecific, fourCC("VelX"), -1, nullptr, 12.0f), 1001001);
        EXPECT_EQ((*l)->dispatch(effVendorSpecific, fourCC("VelX"), 1001001, nullptr, 12.0f), 1001002);
        EXPECT_EQ((*l)->dispatch(effVendorSpecific, fourCC("VelX"), 1001002, nullptr, 12.0f), -1);
    }
    // The tree writes its cache when it goes, which only the last instance makes it do.
    std::filesystem::remove(cache);
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(cache));
    second.reset();
    EXPECT_TRUE(std::filesystem::exists(cache));

    // And the next instance starts everything again.
    Loaded again;
    ASSERT_TRUE(again->isLoaded());
    char name[40];
    std::memset(name, 'x', sizeof name);
    again->dispatch(effVendorSpecific, fourCC("VelX"), 1001002, name, 14.0f);
    EXPECT_STREQ(name, "Two");
    for (int i = 3; i < 32; ++i)
        EXPECT_EQ(name[i], 0) << i;
    EXPECT_EQ(name[32], 'x');  // not one byte more than 32
}

TEST_F(KleoVarnVEndToEnd, ProgramChangesAndBankSelectsLoadPresets)
{
    const float volumes[3] = {0.2f, 0.4f, 0.6f};
    writeBank(temp.dataFolder(), 0, "First",
              {{"Alpha", {{"P1", [&](ParamProgramme& r) { r.VOLUME = volumes[0]; }},
                          {"P2", [&](ParamProgramme& r) { r.VOLUME = volumes[1]; }},
                          {"P3", [&](ParamProgramme& r) { r.VOLUME = volumes[2]; }}}}});
    writeBank(temp.dataFolder(), 1, "Second", {{"Beta", {{"Q1", [](ParamProgramme& r) { r.VOLUME = 0.9f; }}}}});
    Loaded p;
    auto send = [&](std::vector<TimedMidi> events) { p->render(std::move(events), 64); };

    // The start preset: the last bank (the merged one), its second sub-bank, preset 69 of a
    // sub-bank that has one, so its first.
    EXPECT_FLOAT_EQ(p->getParameter(kParamVolume), 0.9f);

    // Bank select to the first bank and sub-bank (counted from 1 on the wire) only moves the
    // selection; the program change that follows loads from there.
    send({{0, 0xB0, 0, 1}, {0, 0xB0, 32, 1}});
    EXPECT_FLOAT_EQ(p->getParameter(kParamVolume), 0.9f);
    send({{0, 0xC0, 1, 0}});
    EXPECT_FLOAT_EQ(p->getParameter(kParamVolume), volumes[1]);
    // Past the last preset: the last.
    send({{0, 0xC0, 100, 0}});
    EXPECT_FLOAT_EQ(p->getParameter(kParamVolume), volumes[2]);
    // A controller 0 on channel 16 is a program change on channel 1.
    send({{0, 0xBF, 0, 0}});
    EXPECT_FLOAT_EQ(p->getParameter(kParamVolume), volumes[0]);

    // The preset already selected loads nothing (a changed value stays)...
    p->setParameter(kParamVolume, 0.05f);
    send({{0, 0xC0, 0, 0}});
    EXPECT_FLOAT_EQ(p->getParameter(kParamVolume), 0.05f);
    // ...but the request stays, and the bank select that follows loads its selection at once.
    send({{0, 0xB0, 0, 2}});
    EXPECT_FLOAT_EQ(p->getParameter(kParamVolume), 0.9f);
    // A preset load tells the host to show the new values.
    EXPECT_GT(p->records().updateDisplays, 0);
}

TEST_F(KleoVarnVEndToEnd, MidiMessagesReachTheirParameters)
{
    struct Case
    {
        const char* name;
        TimedMidi message;
        int id;
        float value;
    };
    const Case cases[] = {
        {"pitch bend centre", {0, 0xE0, 0x00, 0x40}, 12, 0.5f},
        {"pitch bend top", {0, 0xE0, 0x7F, 0x7F}, 12, 16383.0f / 16384.0f},
        {"pitch bend bottom", {0, 0xE0, 0x00, 0x00}, 12, 0.0f},
        {"modulation wheel", {0, 0xB0, 1, 127}, 13, 1.0f},
        {"foot controller", {0, 0xB0, 4, 64}, 14, 64.0f / 127.0f},
        {"expression", {0, 0xB3, 11, 32}, 14, 32.0f / 127.0f},
        // Data bytes with the top bit set are taken as their low seven bits.
        {"over-long wheel value", {0, 0xB0, 1, 0xFF}, 13, 1.0f},
        {"over-long bend bytes", {0, 0xE0, 0x80, 0xC0}, 12, 0.5f},
    };
    Loaded p;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        p->render({c.message}, 64);
        EXPECT_NEAR(p->getParameter(c.id), c.value, 1e-6f);
    }
}
