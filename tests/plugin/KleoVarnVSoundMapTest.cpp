/*
 * Checks how a sound map numbers presets and parameters, copies parameter records in and out, and
 * shares a process lock counter with preset loads and other threads. The plain tests use static
 * calls or a bare map. The fixture tests build a small library on disk where they need one, then
 * call start for a rig whose map, parameters, engine and display can be inspected together. The
 * walks over presets and over parameters follow one protocol: pass -1 to get the first id, pass
 * each id back for the next, and stop when -1 returns.
 */
#include "PresetRig.h"
#include "ScopedProcessLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace
{
using kleo::test::EditSpy;
using kleo::test::PresetLibraryTest;
using kleo::test::PresetRig;

class KleoVarnVSoundMapTest : public PresetLibraryTest
{
};

TEST(SoundMapSupportImplTest, PresetIdsEncodeAndDecode)
{
    struct Case
    {
        int bank, subBank, preset, id;
    };
    // Each index is stored plus one in decimal groups: bank times 1000000, sub-bank times 1000,
    // then preset. So {1, 2, 3} gives 2000000 + 3000 + 4 = 2003004. A sub-bank or preset index of
    // 999 would become 1000 and carry into the next group, and bank 2147 would give 2148001001,
    // which no longer fits a 32-bit int.
    const Case cases[] = {
        {0, 0, 0, 1001001}, {1, 2, 3, 2003004}, {0, 998, 998, 1999999}, {2146, 0, 0, 2147001001},
        // Indices without a unique id get none.
        {-1, 0, 0, -1}, {0, -1, 0, -1}, {0, 0, -1, -1}, {0, 999, 0, -1}, {0, 0, 999, -1}, {2147, 0, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(SoundMapSupportImpl::encodeID(c.bank, c.subBank, c.preset), c.id);
        if (c.id < 0)
            continue;
        // Start values that no case expects, so an output that decodeID leaves unwritten fails the
        // comparison.
        int b = -9, s = -9, p = -9;
        SoundMapSupportImpl::decodeID(c.id, b, s, p);
        EXPECT_EQ(b, c.bank);
        EXPECT_EQ(s, c.subBank);
        EXPECT_EQ(p, c.preset);
    }
    // Any int decodes without trapping.
    for (int id : {-1, 0, 999, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
    {
        int b, s, p;
        SoundMapSupportImpl::decodeID(id, b, s, p);
    }
}

TEST(SoundMapSupportImplTest, InstrumentTypesComeFromTheWholeSubBankName)
{
    KleoVarnVSoundMap map;
    struct Case
    {
        const char* name;
        int type;
    };
    // Case and trailing blanks count: "Pads" gives 1, but "pads" and "Pads " give 0, as do the
    // empty name and names with no type of their own.
    const Case cases[] = {{"Pads", 1},      {"pads", 0},     {"Rk_Leads", 3}, {"Tolvane", 9},   {"Basses2", 2},
                          {"Sequences_arp", 8}, {"WoodWinds", 6}, {"Organ", 11}, {"Guitars", 10}, {"SFX", 4},
                          {"Synth", 5},     {"Percussives", 7}, {"Pads ", 0},  {"", 0},          {"Strings", 0},
                          {"Audio_Input", 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map.lookupInstrument(c.name), c.type);
    }
}

// The base's own parameter iteration over ranges; the plug-in replaces it, but it must still
// walk its ranges in order and end.
class RangedSupport : public KleoVarnVSoundMap
{
public:
    explicit RangedSupport(std::vector<ParamRange> ranges) { m_ranges = std::move(ranges); }
    // The qualified call bypasses the plug-in's override, so the base's version runs on the ranges
    // given to the constructor.
    int baseNext(int id) { return SoundMapSupportImpl::getNextParameterID(id); }
    bool baseAutomated(int id) { return SoundMapSupportImpl::isParameterAutomated(id); }
};

TEST(SoundMapSupportImplTest, DefaultIterationWalksTheRanges)
{
    // Each range is first id, last id (inclusive) and automated flag: {3, 5, 1} yields 3, 4 and 5,
    // and {10, 10, 0} yields the single id 10.
    RangedSupport s({{3, 5, 1}, {10, 10, 0}, {20, 21, 1}});
    std::vector<int> ids;
    for (int id = s.baseNext(-1); id >= 0; id = s.baseNext(id))
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int>{3, 4, 5, 10, 20, 21}));
    // An id in a gap between ranges ends the walk; it does not move on to 10.
    EXPECT_EQ(s.baseNext(7), -1);
    EXPECT_TRUE(s.baseAutomated(4));
    EXPECT_FALSE(s.baseAutomated(10));
    EXPECT_FALSE(s.baseAutomated(11));
    EXPECT_EQ(RangedSupport({}).baseNext(-1), -1);
}

TEST(SoundMapSupportImplTest, TwoHoldersOfTheProcessLock)
{
    KleoVarnVSoundMap map;
    std::atomic<int32_t>* counter = map.getProcessLock();
    EXPECT_FALSE(map.isProcessLocked());
    {
        ScopedProcessLock first(counter);
        // True for the holder that takes the counter up from 0, false for one that joins while it
        // is already held.
        EXPECT_TRUE(first.waited());
        EXPECT_TRUE(map.isProcessLocked());
        {
            ScopedProcessLock second(counter);
            EXPECT_FALSE(second.waited());
            EXPECT_EQ(counter->load(), 2);
        }
        // The audio callback stays silent until the last holder gives it back.
        EXPECT_TRUE(map.isProcessLocked());
        EXPECT_EQ(counter->load(), 1);
    }
    EXPECT_FALSE(map.isProcessLocked());

    // The same from two threads, the second joining while the first holds it; a holder that ends
    // by an exception gives it back too.
    std::atomic<bool> held{false}, release{false};
    // Starts as true so that the check below passes only if the second thread ran and stored
    // false.
    bool secondWaited = true;
    std::thread a([&] {
        ScopedProcessLock hold(counter);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    // The second thread must not start before the first holds the lock, or it could become the
    // first holder itself and waited() would be true.
    while (!held)
        std::this_thread::yield();
    std::thread b([&] {
        try
        {
            ScopedProcessLock hold(counter);
            secondWaited = hold.waited();
            // Unwinding runs the lock's destructor. The catch has to be inside the thread
            // function, since an exception leaving it would end the program.
            throw 1;
        }
        catch (int)
        {
        }
    });
    // Joining first makes the plain bool safe to read, while the first thread still holds its
    // share, so the count must be back at 1 and not 0.
    b.join();
    EXPECT_FALSE(secondWaited);
    EXPECT_EQ(counter->load(), 1);
    release = true;
    a.join();
    EXPECT_EQ(counter->load(), 0);
}

TEST_F(KleoVarnVSoundMapTest, NextPresetIdWalksEveryRealPresetOnceAndNeverTheAllBank)
{
    // An empty sub-bank still takes up an index: "Lead" is the third, so its preset is 1003001
    // although "Empty" adds nothing to the walk.
    makeBank(0, "Alpha", {{"Bass", {voiced("b1", 0.1f), voiced("b2", 0.1f)}}, {"Empty", {}}, {"Lead", {voiced("l1", 0.1f)}}});
    makeBank(1, "Hollow", {{"Nothing", {}}});
    makeBank(2, "Beta", {{"Pads", {voiced("p1", 0.1f)}}});
    PresetRig& r = start();
    std::vector<int> ids;
    // The cap of 100 turns a walk that never returns -1 into a failed comparison instead of an
    // endless loop.
    for (int id = r.soundMap.getNextPresetID(-1); id != -1 && ids.size() < 100; id = r.soundMap.getNextPresetID(id))
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int>{1001001, 1001002, 1003001, 3001001}));
    std::vector<std::string> names;
    for (int id : ids)
        names.push_back(r.soundMap.getPresetAuthor(id) + "/" + r.soundMap.getPresetName(id));
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha/b1", "Alpha/b2", "Alpha/l1", "Beta/p1"}));
    // From an id that names no preset, the walk goes on from where it points.
    EXPECT_EQ(r.soundMap.getNextPresetID(1002005), 1003001);
    // A negative id starts from the beginning, just as -1 does.
    EXPECT_EQ(r.soundMap.getNextPresetID(-77), 1001001);
    EXPECT_EQ(r.soundMap.getNextPresetID(4001001), -1);  // the All bank
}

TEST_F(KleoVarnVSoundMapTest, AnEmptyLibraryHasNoPresetId)
{
    makeBank(0, "Hollow", {{"Nothing", {}}});
    PresetRig& r = start();
    EXPECT_EQ(r.soundMap.getNextPresetID(-1), -1);
    // With the save folder gone, a missing library must give the same answer as one holding only
    // an empty sub-bank.
    std::filesystem::remove_all(data() / "save");
    EXPECT_EQ(start().soundMap.getNextPresetID(-1), -1);
}

TEST_F(KleoVarnVSoundMapTest, PresetsLoadUnderTheProcessLockAndTellTheirType)
{
    // The sub-bank names differ only in case, so the presets get types 1 and 0, and their volumes
    // tell which one was loaded.
    makeBank(0, "Alpha", {{"Pads", {voiced("soft", 0.25f)}}, {"pads", {voiced("hard", 0.5f)}}});
    PresetRig& r = start();
    r.nav.InitPresetSelection();
    EXPECT_EQ(r.soundMap.getPresetInstrument(1001001), 1);
    EXPECT_EQ(r.soundMap.getPresetInstrument(1002001), 0);

    r.soundMap.loadPreset(1002001);
    EXPECT_FLOAT_EQ(r.params.getRecord().VOLUME, 0.5f);
    // The display notes the lock count during the load, so 1 shows that the load itself was the
    // one holder.
    EXPECT_EQ(r.display.lockSeen.back(), 1);
    // The map builder holds the lock for its whole run: the load nests inside it.
    {
        ScopedProcessLock builder(r.soundMap.getProcessLock(), std::chrono::milliseconds(0));
        r.soundMap.loadPreset(1001001);
        EXPECT_EQ(r.display.lockSeen.back(), 2);
    }
    EXPECT_FLOAT_EQ(r.params.getRecord().VOLUME, 0.25f);
    EXPECT_EQ(r.soundMap.getProcessLock()->load(), 0);
}

TEST_F(KleoVarnVSoundMapTest, ParametersComeFromTheDescriptorTable)
{
    PresetRig& r = start();
    KleoVarnVSoundMap& map = r.soundMap;
    std::vector<int> ids;
    for (int id = map.getNextParameterID(-1); id >= 0; id = map.getNextParameterID(id))
        ids.push_back(id);
    EXPECT_EQ(ids.size(), 179u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(map.getNextParameterID(48), -1);  // no descriptor

    struct Case
    {
        int id;
        int morph;
        bool automated;
    };
    const Case cases[] = {{0, 0, true},     {16, 1, true},   {17, 1, true},   {47, 0, true},  {100, 0, false},
                          {129, 1, false},  {130, 1, false}, {234, 0, false}, {48, 0, false}, {-3, 0, false},
                          {9999, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(map.getMorphingMethod(c.id), c.morph);
        EXPECT_EQ(map.isParameterAutomated(c.id), c.automated);
    }
    EXPECT_EQ(map.getParameterWeight(kParamFineOsc2), 10.0f);
    EXPECT_EQ(map.getParameterWeight(9999), 0.0f);

    // One weighted value per descriptor, appended in id order.
    ParamProgramme chunk = map.getDefaultChunk();
    chunk.FINE_OSC2 = 0.25f;
    // The existing element shows that values are appended: 1 + 179 descriptors = 180.
    std::vector<float> vector = {-1.0f};
    map.getPresetVector(vector, chunk);
    ASSERT_EQ(vector.size(), 180u);
    EXPECT_EQ(vector[0], -1.0f);
    // An id's place in the walk is its place among the appended values; the extra 1 below skips
    // the element already there. The expected value is 0.25 times the weight 10, so 2.5.
    const auto at = std::find(ids.begin(), ids.end(), 16) - ids.begin();
    EXPECT_FLOAT_EQ(vector[static_cast<std::size_t>(at) + 1], 2.5f);
    std::vector<float> cells = {1.0f};
    map.getMatrixCellVector(cells, chunk);
    EXPECT_EQ(cells, std::vector<float>{1.0f});
}

TEST_F(KleoVarnVSoundMapTest, ChunksAndSingleValues)
{
    PresetRig& r = start();
    KleoVarnVSoundMap& map = r.soundMap;
    r.engine.keep = true;

    // The comparison covers every byte of the record, so it is zeroed before the defaults are
    // filled in.
    ParamProgramme d{};
    d.setToDefault();
    const ParamProgramme def = map.getDefaultChunk();
    EXPECT_EQ(std::memcmp(&def, &d, sizeof d), 0);

    // A value set in a record leaves the live sound alone; without a record it changes it.
    ParamProgramme other = map.getCurrentChunk();
    map.setParameterValue(kParamCutOff, &other, 0.875f);
    EXPECT_EQ(map.getParameterValue(kParamCutOff, other), 0.875f);
    EXPECT_NE(r.params.getRecord().CUT_OFF, 0.875f);
    EXPECT_TRUE(r.engine.calls.empty());
    map.setParameterValue(kParamCutOff, nullptr, 0.125f);
    EXPECT_EQ(r.params.getRecord().CUT_OFF, 0.125f);
    EXPECT_FALSE(r.engine.calls.empty());

    // A whole record is copied over the live one and re-sent between two blocks.
    r.engine.clear();
    // The record still carries the cutoff of 0.875 set earlier, so finding both values live shows
    // that more than the volume was copied.
    other.VOLUME = 0.375f;
    // Fills the name with no terminator; setChunk must end the live copy itself, in the last byte.
    std::memset(other.programName, 'x', sizeof other.programName);
    map.setChunk(other);
    EXPECT_EQ(r.params.getRecord().VOLUME, 0.375f);
    EXPECT_EQ(r.params.getRecord().CUT_OFF, 0.875f);
    EXPECT_EQ(r.params.getRecord().programName[sizeof other.programName - 1], '\0');
    // A single value change would not produce this many engine calls; the whole record has to be
    // sent.
    EXPECT_GT(r.engine.calls.size(), 100u);
    EXPECT_EQ(r.engine.callsOutsideExclusive, 0);
    const ParamProgramme now = map.getCurrentChunk();
    EXPECT_EQ(std::memcmp(&now, &r.params.getRecord(), sizeof now), 0);

    ParamProgramme odd = d;
    // A switch value between the two states is snapped: 0.7 becomes 1.
    odd.ON_OSC1 = 0.7f;
    map.normalizeChunk(odd);
    EXPECT_EQ(odd.ON_OSC1, 1.0f);
}

TEST_F(KleoVarnVSoundMapTest, FileNamesAndTheEditor)
{
    PresetRig& r = start();
    KleoVarnVSoundMap& map = r.soundMap;
    EXPECT_EQ(map.getPluginSpecific(), &product);
    EXPECT_EQ(map.getDefPresetCacheFName(), "save/presetCache.dat");
    EXPECT_EQ(map.getDefMapImageFName(false), "save/mapBackground.png");
    const std::string absolute = map.getDefMapImageFName(true);
    EXPECT_EQ(absolute, (temp.dataRoot() / "kleovarn V/save/mapBackground.png").string());
    // The absolute path stays the same under a different product object, and with the other three
    // links null, so it depends on none of them.
    PluginSpecific elsewhere("another product", "XXXX");
    KleoVarnVSoundMap second(KleoVarnVSoundMap::Links{nullptr, nullptr, nullptr, &elsewhere});
    EXPECT_EQ(second.getDefMapImageFName(true), absolute);

    map.programChanged();  // no editor: nothing
    EditSpy editor;
    map.setEditor(&editor);
    map.programChanged();
    map.closeSoundMap();
    // After detaching, the second closeSoundMap reaches no editor, which is why each call is
    // listed once.
    map.setEditor(nullptr);
    map.closeSoundMap();
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"programChanged", "closeSoundMap"}));
    EXPECT_EQ(map.reserved1(), 0);
    EXPECT_EQ(map.reserved2(), 0);
}
}  // namespace
