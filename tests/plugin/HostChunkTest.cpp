/*
 * Tests how a sound is saved to and restored from a chunk, one block of bytes exchanged with the
 * host, using fakes for the plug-in's surroundings. Several tests take a chunk from producedSound,
 * give it or an altered copy to setChunk, and compare the resulting record byte for byte with one
 * from another rig or one built by hand. The rest cover program names and the process lock, which
 * a restore holds while it works.
 */
#include "PluginFakes.h"
#include "ScopedProcessLock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using P = KleoVarnVParameters;

namespace
{
using Bytes = std::vector<unsigned char>;

// Copies the bytes out at once, because getChunk hands over a pointer and later calls on params
// may change what is there. 7188 bytes are 1797 words of four bytes.
Bytes chunkOf(P& params)
{
    void* data = nullptr;
    const long size = params.getChunk(&data, false);
    EXPECT_EQ(size, 7188);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return Bytes(bytes, bytes + size);
}

Bytes recordBytes(const ParamProgramme& r)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
    return Bytes(bytes, bytes + sizeof r);
}

// Reverses the four bytes of each word, so 00 00 00 3F becomes 3F 00 00 00. Text is reversed in
// the same way, and a tail shorter than a word stays as it is.
Bytes swappedWords(Bytes b)
{
    for (std::size_t i = 0; i + 4 <= b.size(); i += 4)
    {
        std::swap(b[i], b[i + 3]);
        std::swap(b[i + 1], b[i + 2]);
    }
    return b;
}

void putFloat(Bytes& b, std::size_t byte, float f) { std::memcpy(b.data() + byte, &f, 4); }

float floatAt(const Bytes& b, std::size_t byte)
{
    float f;
    std::memcpy(&f, b.data() + byte, 4);
    return f;
}

// A sound that the plug-in itself produced: varied values everywhere, curves with recordings,
// names in the text fields. The re-send may adjust a few values (a width the waveform fixes), so
// the chunk is taken after one restore.
Bytes producedSound()
{
    PluginRig rig;
    ParamProgramme r{};
    r.setToDefault();
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto* words = reinterpret_cast<float*>(&r);
    // Random values go to words 0 to 147 and 185 to 1794. The 37 words between them are 148 bytes,
    // the room of the two texts (98 + 50), which get real strings below.
    for (std::size_t i = 0; i < 148; ++i)
        words[i] = unit(random);
    for (std::size_t i = 185; i < 1795; ++i)
        words[i] = unit(random);
    for (int row = 0; row < 8; ++row)
    {
        // Whole indexes replace the random fractions, which would all select entry 0. They stay in
        // range: destinations run from 0 to 28 and sources from 0 to 14.
        r.Modulation[row].destination = static_cast<float>(row * 4);
        r.Modulation[row].source = static_cast<float>(row * 2);
    }
    r.VOLUME = 0.5f;
    r.CANAL_MIDI = 3.0f;
    r.LFO_WAVE_EXT = 0.4f;
    r.controlMapId = 3;  // the rig's current configuration
    r.setOriginNames("Factory", "Leads", "Saw");
    std::strcpy(r.programName, "Program");
    r.terminateTexts();
    rig.params.setChunk(&r, sizeof r, false);
    return chunkOf(rig.params);
}
}  // namespace

TEST(HostChunk, NativeRoundTripIsByteForByte)
{
    const Bytes saved = producedSound();
    PluginRig rig;
    EXPECT_EQ(rig.params.setChunk(saved.data(), static_cast<int>(saved.size()), false), 0);
    EXPECT_EQ(chunkOf(rig.params), saved);
    EXPECT_EQ(rig.engine.violations, 0);

    // The next save writes the then current configuration; without one, or with a negative
    // id, the stored id stays.
    rig.controlMap.currentId = 11;
    // A null data pointer is accepted, and the call still writes the configuration id into the
    // record.
    EXPECT_EQ(rig.params.getChunk(nullptr, true), 7188);
    EXPECT_EQ(rig.params.getRecord().controlMapId, 11);
    rig.controlMap.hasCurrent = false;
    rig.controlMap.currentId = 12;
    rig.params.getChunk(nullptr, false);
    EXPECT_EQ(rig.params.getRecord().controlMapId, 11);
    rig.controlMap.hasCurrent = true;
    rig.controlMap.currentId = -4;
    rig.params.getChunk(nullptr, false);
    EXPECT_EQ(rig.params.getRecord().controlMapId, 11);
}

TEST(HostChunk, ByteSwappedTwinRestoresToTheSameRecord)
{
    const Bytes saved = producedSound();
    // This is the value producedSound gave VOLUME. 0.5 decides nothing in either byte order, so
    // another probe has to settle the order of the twin.
    ASSERT_EQ(floatAt(saved, 444), 0.5f);
    PluginRig native, foreign;
    native.params.setChunk(saved.data(), static_cast<int>(saved.size()), false);
    const Bytes twin = swappedWords(saved);
    foreign.params.setChunk(twin.data(), static_cast<int>(twin.size()), false);
    EXPECT_EQ(recordBytes(foreign.params.getRecord()), recordBytes(native.params.getRecord()));

    // The probes decide one by one: an undecided first probe passes to the next.
    struct Probe
    {
        float value;
        int decision;
    };
    float reversedHalf;
    // Reversed, this is 0x0000003F, about 8.8e-44 as a float.
    unsigned int bits = 0x3F000000u;  // 0.5
    P::swapInt(&bits);
    std::memcpy(&reversedHalf, &bits, 4);
    // 0.5 reversed is a tiny positive number, as is -1.0 reversed; 0.3 reversed is negative.
    for (const Probe& p : {Probe{0.0f, P::kUndecided}, Probe{0.5f, P::kUndecided}, Probe{reversedHalf, P::kUndecided},
                           Probe{0.3f, P::kKeep}, Probe{-1.0f, P::kSwap}, Probe{1e10f, P::kUndecided},
                           Probe{std::nanf(""), P::kSwap}})
        EXPECT_EQ(P::shouldSwapChunk(p.value), p.decision) << p.value;
    // The reversed pattern is 0x9A99993E; its top bit is set, which makes the float negative and
    // gives the wrong order away.
    bits = 0x3E99999Au;  // 0.3, reversed
    P::swapInt(&bits);
    float reversed;
    std::memcpy(&reversed, &bits, 4);
    EXPECT_EQ(P::shouldSwapChunk(reversed), P::kSwap);
}

TEST(HostChunk, ProbesThatDecideNothingKeepTheStoredOrder)
{
    ParamProgramme r{};
    r.setToDefault();
    for (float* probe : {&r.VOLUME, &r.TUNE, &r.TEMPS_ATTAQUE_VCF, &r.TEMPS_DECAY_VCF, &r.LEVEL_SUSTAIN_VCF,
                         &r.TEMPS_ATTAQUE_VCA, &r.TEMPS_DECAY_VCA, &r.LEVEL_SUSTAIN_VCA})
        *probe = 0.0f;
    // Stored reversed, as 0x0000403F. A restore that swapped would turn it back into 0x3F400000
    // and fail the last comparison.
    unsigned int marker = 0x3F400000u;  // a word whose reversal would be noticed
    P::swapInt(&marker);
    std::memcpy(&r.CUT_OFF, &marker, 4);
    ParamProgramme restored{};
    restored.setToDefault();
    EXPECT_EQ(P::RestoreChunk(restored, &r, sizeof r), sizeof r);
    unsigned int kept;
    std::memcpy(&kept, &restored.CUT_OFF, 4);
    EXPECT_EQ(kept, marker);
}

TEST(HostChunk, ShortLongAndEmptyChunks)
{
    const Bytes saved = producedSound();
    struct Case
    {
        const char* name;
        int length;
        std::size_t copied;
    };
    // Whole words are taken and nothing past the record: 741 bytes give 740, 3 give none and 10000
    // give 7188.
    const Case cases[] = {
        {"older layout", 740, 740},  {"one byte into a word", 741, 740}, {"three bytes", 3, 0},
        {"empty", 0, 0},             {"negative", -20, 0},               {"longer than the record", 10000, 7188},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // std::max keeps the negative length from becoming a huge size. The 0xEE filler remains
        // only after byte 7188 of the longest input.
        Bytes input(static_cast<std::size_t>(std::max(c.length, 0)), 0xEE);
        if (!input.empty())
            std::memcpy(input.data(), saved.data(), std::min<std::size_t>(input.size(), saved.size()));
        if (c.length == 740)
            putFloat(input, 436, 1.0f);  // LFO_WAVE at its top

        PluginRig rig;
        rig.params.getRecord().CANAL_MIDI = 6.0f;  // kept by the defaults
        EXPECT_EQ(rig.params.setChunk(input.empty() ? nullptr : input.data(), c.length, false), 0);
        const Bytes got = recordBytes(rig.params.getRecord());

        // Repeats the restore by hand. The defaults must come before the copied bytes, or they
        // would overwrite them, and the upgrade works on the combined result.
        ParamProgramme expected{};
        expected.CANAL_MIDI = 6.0f;
        expected.setToDefault();
        expected.controlMapId = 7;  // the default configuration's
        if (c.copied > 0)
            std::memcpy(&expected, input.data(), c.copied);
        expected.terminateTexts();
        expected.upgrade();
        EXPECT_EQ(got, recordBytes(expected));
        EXPECT_EQ(rig.params.getRecord().isMRCurvePresent(0), c.copied == 7188);
        if (c.length == 740)
        {
            EXPECT_FLOAT_EQ(rig.params.getRecord().LFO_WAVE_EXT, 0.8471429f);
        }
        // One load, for the id in the finished record: 3 from a full chunk, 7 when the chunk ends
        // before that field.
        EXPECT_EQ(rig.controlMap.loaded, std::vector<int>{expected.controlMapId});
        EXPECT_EQ(rig.engine.violations, 0);
    }
}

TEST(HostChunk, RestoreOrderAndWhoHearsWhat)
{
    const Bytes saved = producedSound();
    std::atomic<int32_t> lock{0};
    // Notes the lock's counter at both control map calls and then passes them on, which shows
    // whether the lock was held at those moments.
    struct LockWatch : ControlMapFake
    {
        std::atomic<int32_t>* lock = nullptr;
        std::vector<int32_t> seen;
        bool GetDefaultConfigId(int* id) override
        {
            seen.push_back(lock->load());
            return ControlMapFake::GetDefaultConfigId(id);
        }
        void LoadConfig(int id) override
        {
            seen.push_back(lock->load());
            ControlMapFake::LoadConfig(id);
        }
    };
    PluginRig rig(&lock);
    LockWatch watch;
    watch.lock = &lock;
    // Built on the rig's fakes, but with watch in place of the rig's own control map.
    P params(P::Links{&rig.engine, &rig.host, &rig.presets, &rig.process, &watch, &lock});
    params.setEditor(&rig.editor);
    params.setLoadRequest(true);
    rig.engine.remanence[2][17] = 5.0f;  // a program change that found nothing to do

    params.setChunk(saved.data(), static_cast<int>(saved.size()), false);

    EXPECT_EQ(lock.load(), 0);
    EXPECT_EQ(watch.seen, (std::vector<int32_t>{1, 1}));  // the whole restore under the process lock
    ASSERT_FALSE(rig.engine.calls.empty());
    EXPECT_EQ(rig.engine.calls.front().kind, EngineCall::kPanic);
    EXPECT_EQ(rig.engine.callsOutsideExclusive, 0);
    EXPECT_EQ(watch.loaded, std::vector<int>{3});

    // The host hears nothing of its own restore; the editor hears every id re-sent.
    EXPECT_TRUE(rig.host.automated.empty());
    // One slot for each id from 0 to 234; at() throws on an id outside them.
    std::vector<bool> told(235, false);
    for (const auto& [id, value] : rig.editor.told)
        told.at(static_cast<std::size_t>(id)) = true;
    // The re-send doesn't skip holes in the parameter table, so ids 112 and 184 to 186 are told
    // too.
    for (int id = 0; id <= 234; ++id)
        EXPECT_EQ(told[static_cast<std::size_t>(id)], id < 48 || id >= 100) << id;
    EXPECT_EQ(rig.editor.told.back().first, 234);
    EXPECT_FALSE(params.isLoading());

    // The restore loads no preset file, even with a program-change request pending.
    EXPECT_EQ(rig.presets.loads, 0);
    EXPECT_TRUE(params.isLoadRequested());

    // Names come from the origin path, as both the new and the saved names.
    EXPECT_STREQ(rig.presets.newNames[0], "Factory");
    EXPECT_STREQ(rig.presets.newNames[2], "Saw");
    EXPECT_STREQ(rig.presets.savedNames[1], "Leads");

    // The motion recorders' display trails are cleared by the re-send: no position anywhere.
    EXPECT_EQ(rig.engine.remanence[2][17], -1.0f);
}

TEST(HostChunk, RandomBytesNeverCrashOrLeakBadValues)
{
    // The fixed seed makes a failing round repeatable. The rig is kept between rounds, so a
    // restore also has to cope with what the last one left.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 7300);
    PluginRig rig;
    for (int round = 0; round < 60; ++round)
    {
        Bytes input(static_cast<std::size_t>(length(random)));
        for (unsigned char& b : input)
            b = static_cast<unsigned char>(byte(random));
        rig.engine.clear();
        rig.params.setChunk(input.data(), static_cast<int>(input.size()), false);
        const ParamProgramme& r = rig.params.getRecord();
        ASSERT_EQ(r.originPath[97], '\0');
        ASSERT_EQ(r.programName[49], '\0');
        ASSERT_EQ(rig.engine.violations, 0) << "round " << round;
        for (int id = 0; id <= 234; ++id)
            ASSERT_LT(std::strlen(rig.params.ParamToValue(id)), 256u);
    }
}

TEST(HostChunk, FreshRecordHasNoUndefinedBytes)
{
    PluginRig rig;
    ParamProgramme expected{};  // zero bytes, then the defaults
    expected.setToDefault();
    expected.controlMapId = 3;  // written by the save: the current configuration
    EXPECT_EQ(chunkOf(rig.params), recordBytes(expected));
}

TEST(HostChunk, ProgramNames)
{
    PluginRig rig;
    P& params = rig.params;
    char text[64];
    params.getProgramName(text);
    EXPECT_STREQ(text, "defaut");

    // 80 characters are cut to 49 and a terminator.
    const std::string longName(80, 'w');
    params.setProgramName(longName.c_str());
    params.getProgramName(text);
    EXPECT_EQ(std::string(text), std::string(49, 'w'));
    char small[8];
    params.getProgramName(small, sizeof small);
    EXPECT_STREQ(small, "wwwwwww");
    params.setProgramName(nullptr);
    params.getProgramName(text);
    EXPECT_STREQ(text, "");

    params.setProgramName("Lead");
    // Index 0 is the one program these calls accept; 1 and -1 are refused with 0.
    EXPECT_EQ(params.getProgramNameIndexed(0, 0, text), 1);
    EXPECT_STREQ(text, "Lead");
    EXPECT_EQ(params.getProgramNameIndexed(0, 1, text), 0);
    EXPECT_EQ(params.getProgramNameIndexed(0, -1, text), 0);
    EXPECT_EQ(params.copyProgram(0), 1);
    EXPECT_EQ(params.copyProgram(1), 0);

    std::strcpy(rig.presets.newNames[0], "B");
    std::strcpy(rig.presets.newNames[1], "S");
    // The last name contains the separator. Reading "B/S/P/Q" splits at the first two slashes, so
    // the rest stays "P/Q".
    std::strcpy(rig.presets.newNames[2], "P/Q");
    params.ChangementNomProgramme();
    EXPECT_STREQ(params.getRecord().originPath, "B/S/P/Q");
    std::memset(rig.presets.newNames, 0, sizeof rig.presets.newNames);
    params.LectureNomProgramme();
    EXPECT_STREQ(rig.presets.newNames[2], "P/Q");

    params.setProgram(5);
    EXPECT_EQ(params.getProgram(), 5);
}

TEST(ProcessLock, OnlyTheFirstHolderWaitsAndEveryHolderGivesBack)
{
    std::atomic<int32_t> counter{0};
    {
        // Raises the counter from 0 to 1 and so counts as the holder that waits; the second finds
        // it raised already. The 0 ms keep the test quick.
        ScopedProcessLock first(&counter, std::chrono::milliseconds(0));
        EXPECT_TRUE(first.waited());
        EXPECT_EQ(counter.load(), 1);
        {
            ScopedProcessLock second(&counter, std::chrono::milliseconds(0));
            EXPECT_FALSE(second.waited());
            EXPECT_EQ(counter.load(), 2);
        }
        EXPECT_EQ(counter.load(), 1);
    }
    EXPECT_EQ(counter.load(), 0);
    // Unwinding destroys held before the handler runs, so the counter falls back to 0 after an
    // exception too.
    try
    {
        ScopedProcessLock held(&counter, std::chrono::milliseconds(0));
        throw 1;
    }
    catch (int)
    {
    }
    EXPECT_EQ(counter.load(), 0);
    ScopedProcessLock none(nullptr);
    EXPECT_FALSE(none.waited());
}
