// Values read from a preset file or a host chunk are held to their parameters' ranges where they
// are read: the record keeps what the engine is given, so the host, the editor and the next save
// see the same value. A valid file or chunk comes back unchanged, bit for bit.
#include "CCPFileIO.h"
#include "PluginFakes.h"
#include "PresetRig.h"
#include "PresetTextFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace kleo::test;

namespace
{
const CParamManager& table()
{
    static const CParamManager m = [] {
        CParamManager t;
        t.initParamDescTable();
        return t;
    }();
    return m;
}

// Every id with a single value in the record.
std::vector<int> valueIds()
{
    std::vector<int> ids;
    ParamProgramme r{};
    for (int id = table().getNextParameterID(-1); id >= 0; id = table().getNextParameterID(id))
        if (table().find(id)->valuePtr(&r) != nullptr)
            ids.push_back(id);
    return ids;
}

// The value a parameter is applied with; what the record must now hold.
bool heldInRange(int id, float v)
{
    return std::isfinite(v) && table().find(id)->applied(v) == v;
}

// The lines "KEY value" of a preset file, by key (a scrambled value's first line only).
std::map<std::string, std::string> linesOf(const std::string& text)
{
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string key, value;
        if (words >> key >> value)
            out.emplace(key, value);
    }
    return out;
}

struct OutOfRange
{
    const char* key;
    const char* written;  // as the damaged file has it
    int id;
    float held;           // what the record, the host, the editor and the next save get
};

// Host parameters (0..1), a recorder's locator (-1..1, written before values were scrambled) and
// whole-number choices (a value far beyond the choices is one past them, which applies as the
// value itself did: no row, one voice, every MIDI channel).
const OutOfRange kDamaged[] = {
    {"VOLUME", "1e38", kParamVolume, 1.0f},
    {"CUT_OFF", "-1e38", kParamCutOff, 0.0f},
    {"TEMPS_DECAY_VCA", "2147483647", kParamTempsDecayVca, 1.0f},
    {"EMPHASIS", "1e30", kParamEmphasis, 1.0f},
    {"LFO_RATE", "-4.3e8", kParamLfoRate, 0.0f},
    {"FORMANT_Q", "2.8e16", kParamFormantQ, 1.0f},
    {"COURBE1_START", "-1.0e30", kParamCourbe1Start, -1.0f},
    {"NBR_VOIES", "1e30", kParamNbrVoies, 10.0f},
    {"MODULATION01_OUTPUT", "2147483647", kParamModulation01Output, 36.0f},
    {"CANAL_MIDI", "-1e38", kParamCanalMidi, -1.0f},
};

class ValuesHeldToRange : public PresetLibraryTest
{
};
} // namespace

TEST_F(ValuesHeldToRange, APresetFilesValuesAreHeldWhenItIsRead)
{
    std::string text = "Nom du fichier      : Damaged\n";
    for (const OutOfRange& c : kDamaged)
        text += std::string(c.key) + " " + c.written + "\n";
    // In range, also for a choice read as its integer part: kept as written.
    text += "LEVEL_OSC1 0.25\nMODE_ZONE 2.5\n";
    makeBank(0, "Damaged", {{"Sub", {{"Broken", text}}}});
    PresetRig& r = start();
    EditorSpy editor;
    r.params.setEditor(&editor);

    r.nav.SetIndicePreset(0, 0, 0);
    std::map<int, float> told;
    for (const auto& [id, value] : editor.told)
        told[id] = value;
    for (const OutOfRange& c : kDamaged)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(r.params.getParameter(c.id), c.held) << "the record";
        EXPECT_EQ(told.at(c.id), c.held) << "the editor";
        if (c.id < kParamHostCount)
            EXPECT_EQ(r.params.getParameterFromHost(c.id), c.held) << "what the host reads";
    }
    EXPECT_EQ(r.params.getParameter(kParamLevelOsc1), 0.25f);
    EXPECT_EQ(r.params.getParameter(kParamModeZone), 2.5f);
    EXPECT_EQ(r.engine.violations, 0) << "the engine got a value outside its range";

    // The sound map reads the same file into a record of its own.
    ParamProgramme mapped{};
    ASSERT_TRUE(r.nav.ReadPresetRecord(0, 0, 0, mapped));
    for (const OutOfRange& c : kDamaged)
        EXPECT_EQ(table().getParameter(c.id, &mapped), c.held) << c.key;

    // The next save writes what the sound plays.
    ASSERT_EQ(r.nav.WriteModularParameter(), 0);
    const auto saved = linesOf(read("save/P0/B0/I0/Parametres"));
    for (const OutOfRange& c : kDamaged)
    {
        if (table().find(c.id)->scrambled != 0)
            continue;  // an encoded value; the reload below shows it
        EXPECT_EQ(std::stof(saved.at(c.key)), c.held) << c.key;
    }
    PresetRig& again = start();
    again.nav.SetIndicePreset(0, 0, 0);
    for (const OutOfRange& c : kDamaged)
        EXPECT_EQ(again.params.getParameter(c.id), c.held) << c.key;
}

// Damaged chunks: the same values as damaged words of a host chunk, a non-finite word, and every
// single-bit flip of the instrument's own chunk in a parameter's word. Whatever lands in the
// record is the value the engine is given; the next save hands the host back that value.
TEST(ValuesHeldToRangeChunks, AChunksValuesAreHeldWhenItIsRestored)
{
    PluginRig rig;
    rig.engine.keep = false;
    void* data = nullptr;
    ASSERT_EQ(rig.params.getChunk(&data, false), KleoVarnVParameters::kChunkSize);
    std::vector<unsigned char> own(static_cast<unsigned char*>(data),
                                   static_cast<unsigned char*>(data) + KleoVarnVParameters::kChunkSize);

    auto restore = [&](std::vector<unsigned char> bytes) {
        rig.clear();
        rig.params.setChunk(bytes.data(), static_cast<int>(bytes.size()), false);
    };
    auto wordOf = [](int id) {
        ParamProgramme r{};
        return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(table().find(id)->valuePtr(&r)) -
                                        reinterpret_cast<const unsigned char*>(&r));
    };

    for (const OutOfRange& c : kDamaged)
    {
        // A byte-order probe's word decides the order of the whole chunk instead (the flips
        // below cover them).
        if (c.id == kParamVolume || c.id == kParamTempsDecayVca)
            continue;
        SCOPED_TRACE(c.key);
        std::vector<unsigned char> bytes = own;
        const float v = std::stof(c.written);
        std::memcpy(bytes.data() + wordOf(c.id), &v, sizeof v);
        restore(bytes);
        EXPECT_EQ(rig.params.getParameter(c.id), c.held);
        void* saved = nullptr;
        rig.params.getChunk(&saved, false);
        float back = 0.0f;
        std::memcpy(&back, static_cast<unsigned char*>(saved) + wordOf(c.id), sizeof back);
        EXPECT_EQ(back, c.held) << "the next save";
    }
    {
        SCOPED_TRACE("a NaN word takes the parameter's default");
        std::vector<unsigned char> bytes = own;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::memcpy(bytes.data() + wordOf(kParamCutOff), &nan, sizeof nan);
        restore(bytes);
        EXPECT_EQ(rig.params.getParameter(kParamCutOff), KleoVarnVParameters::defaultValue(kParamCutOff));
    }

    int outside = 0, flips = 0;
    for (int id : valueIds())
    {
        for (int bit = 0; bit < 32; ++bit)
        {
            std::vector<unsigned char> bytes = own;
            bytes[wordOf(id) + static_cast<std::size_t>(bit / 8)] ^= static_cast<unsigned char>(1u << (bit % 8));
            float flipped = 0.0f;
            std::memcpy(&flipped, bytes.data() + wordOf(id), sizeof flipped);
            outside += heldInRange(id, flipped) ? 0 : 1;
            ++flips;
            restore(bytes);
            for (int other : valueIds())
                ASSERT_TRUE(heldInRange(other, rig.params.getParameter(other)))
                    << "id " << other << " holds " << rig.params.getParameter(other) << " after flipping bit " << bit
                    << " of id " << id;
            ASSERT_EQ(rig.engine.violations, 0) << "bit " << bit << " of id " << id;
        }
    }
    EXPECT_GT(outside, 0);
}

// Valid data is left alone: every factory sound, read as a preset is loaded, holds only values in
// their ranges, so holding them changes no bit, and neither does a restore of its chunk.
TEST(ValuesHeldToRangeChunks, EveryFactorySoundIsLeftAsItIs)
{
    PluginSpecific product = PluginSpecific::makeProductRecord();
    int sounds = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KLEO_FACTORY_SOURCE))
    {
        if (entry.path().extension() != ".txt")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product));
        ASSERT_EQ(io->OpenAbsolute(entry.path().c_str(), "rt"), 0);
        ParamProgramme read{};
        read.setToDefault();
        ASSERT_GT(PresetTextFile::Read(io.get(), read, table()), 0);
        io->Close();
        read.upgrade();
        ParamProgramme held = read;
        table().holdToRange(&held);
        for (int id : valueIds())
            EXPECT_EQ(table().getParameter(id, &held), table().getParameter(id, &read)) << "id " << id;
        EXPECT_EQ(std::memcmp(&held, &read, sizeof read), 0);

        // The chunk a plug-in writes of the sound (once the re-send has settled what it adjusts,
        // a width its waveform fixes) restores to the same bytes.
        PluginRig rig;
        rig.engine.keep = false;
        rig.params.setChunk(&read, sizeof read, false);
        void* data = nullptr;
        rig.params.getChunk(&data, false);
        std::vector<unsigned char> settled(static_cast<unsigned char*>(data),
                                           static_cast<unsigned char*>(data) + sizeof read);
        rig.params.setChunk(settled.data(), static_cast<int>(settled.size()), false);
        rig.params.getChunk(&data, false);
        EXPECT_EQ(std::memcmp(data, settled.data(), settled.size()), 0);
        ++sounds;
    }
    EXPECT_GE(sounds, 132);
}

namespace
{
// A damaged curve: ordinary points (kept bit for bit, -0.0 and the ends included) between
// points far out of range, each held to -1..1, or not finite, each the curve's rest, 0 (as a
// parameter's non-finite value is its default).
struct CurvePoint
{
    const char* written;  // as a preset or bank file has it
    float value;          // as a chunk has it
    float held;
};
const CurvePoint kOutOfRangePoints[] = {
    {"1e38", 1e38f, 1.0f},
    {"nan", std::numeric_limits<float>::quiet_NaN(), 0.0f},
    {"inf", std::numeric_limits<float>::infinity(), 0.0f},
    {"-inf", -std::numeric_limits<float>::infinity(), 0.0f},
    {"1e6", 1e6f, 1.0f},
    {"-1e6", -1e6f, -1.0f},
};
const CurvePoint kOrdinaryPoints[] = {
    {"0.3", 0.3f, 0.3f}, {"-0.25", -0.25f, -0.25f}, {"1", 1.0f, 1.0f}, {"-1", -1.0f, -1.0f},
    {"-0", -0.0f, -0.0f}, {"0.5", 0.5f, 0.5f},     {"0", 0.0f, 0.0f},
};

// Point i of curve k: every other one out of range, each curve holding every such value.
const CurvePoint& damagedPoint(int k, int i)
{
    constexpr int nOut = static_cast<int>(std::size(kOutOfRangePoints));
    constexpr int nOrdinary = static_cast<int>(std::size(kOrdinaryPoints));
    return i % 2 == 1 ? kOutOfRangePoints[(i / 2 + k) % nOut] : kOrdinaryPoints[(i / 2) % nOrdinary];
}

void damageCurves(ParamProgramme& record)
{
    for (int k = 0; k < ParamProgramme::kRecorders; ++k)
        for (int i = 0; i < ParamMotionRecorder::kPoints; ++i)
            record.Courbe[k].curve[i] = damagedPoint(k, i).value;
}

// The curves' lines of a preset file, or their tokens as a bank file pairs them.
std::vector<std::string> curveTokens()
{
    std::vector<std::string> tokens;
    for (int k = 0; k < ParamProgramme::kRecorders; ++k)
    {
        tokens.push_back("COURBE" + std::to_string(k + 1) + "_RECORDER");
        tokens.push_back("384");
        for (int i = 0; i < ParamMotionRecorder::kPoints; ++i)
            tokens.push_back(damagedPoint(k, i).written);
    }
    return tokens;
}

// Every point of every curve as held, bit for bit: "" when so, else the first that is not.
std::string curvesHeld(const ParamProgramme& record)
{
    for (int k = 0; k < ParamProgramme::kRecorders; ++k)
        for (int i = 0; i < ParamMotionRecorder::kPoints; ++i)
        {
            const float held = damagedPoint(k, i).held, got = record.Courbe[k].curve[i];
            if (std::memcmp(&held, &got, sizeof held) != 0)
                return "curve " + std::to_string(k + 1) + " point " + std::to_string(i) + " (written "
                     + damagedPoint(k, i).written + ") holds " + std::to_string(got);
        }
    return "";
}
} // namespace

// Motion-recorder curves whose points hold 1e38, a NaN, infinities or 1e6 between ordinary values,
// on every road by which a curve is read: a host chunk, a preset file, a bank file whose preset a
// program change loads, the sound map's read of a preset and its load of a record (a morph). Each
// point lands in -1..1 (one that is not finite as 0), and an ordinary one keeps every bit.
TEST_F(ValuesHeldToRange, CurvePointsAreHeldOnEveryRoadTheyAreRead)
{
    std::string text = "Nom du fichier      : Curves\n";
    for (const std::string& token : curveTokens())
        text += token + (token.rfind("COURBE", 0) == 0 ? " " : "\n");
    makeBank(0, "Damaged", {{"Sub", {{"Curves", text}}}});

    // The same curves in a bank file, its parameters as id and value pairs.
    auto rec = [](const std::string& id, const std::string& data) {
        return id + std::string{static_cast<char>(data.size() >> 8), static_cast<char>(data.size() & 0xFF)} + data;
    };
    const auto tokens = curveTokens();
    std::string bank = rec("KLEO", "0000") + rec("BANK", "Imported") + rec("NBSB", "01") + rec("SBNK", "Sub")
                     + rec("NBPR", "02") + rec("PRST", "Plain") + rec("NBPA", "01") + rec("PARA", "VOLUME")
                     + rec("PARV", "0.5") + rec("PRST", "Curves");
    const std::string pairs = std::to_string(tokens.size() / 2);
    bank += rec("NBPA", std::string(4 - pairs.size(), '0') + pairs);
    for (std::size_t t = 0; t < tokens.size(); t += 2)
        bank += rec("PARA", tokens[t]) + rec("PARV", tokens[t + 1]);
    const auto bankFile = temp.root() / "Imported.kleobank";
    TempDataFolder::writeFile(bankFile, bank);

    PresetRig& r = start();
    r.nav.InitPresetSelection();
    {
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product));
        ASSERT_EQ(io->OpenAbsolute(bankFile.c_str(), "rb"), 0);
        ASSERT_EQ(r.nav.ImportBank(io.get()), 0);
    }
    ASSERT_EQ(r.nav.LectureNomFichier(1), "Imported");

    ParamProgramme damaged{};
    damaged.setToDefault();
    damageCurves(damaged);
    const int presetId = SoundMapSupportImpl::encodeID(0, 0, 0);

    struct Road
    {
        const char* name;
        std::function<ParamProgramme()> read;  // the record the road leaves
    };
    const Road roads[] = {
        {"a host chunk",
         [&] {
             r.params.setChunk(&damaged, sizeof damaged, false);
             return r.params.getRecord();
         }},
        {"a preset file",
         [&] {
             r.nav.SetIndicePreset(0, 0, 0);
             return r.params.getRecord();
         }},
        {"a bank file, its preset chosen by a program change",
         [&] {
             r.params.setParameter(kParamBankSelector, 1.0f / 3.0f);  // bank 1 of 3 ("All" last)
             r.params.setParameter(kParamSubBankSelector, 0.0f);
             r.params.setLoadRequest(true);
             r.params.setParameter(kParamPresetSelector, 0.5f);  // preset 1 of 2
             EXPECT_STREQ(r.params.getRecord().originPath, "Imported/Sub/Curves");
             return r.params.getRecord();
         }},
        {"the sound map's read of a preset",
         [&] {
             ParamProgramme read{};
             EXPECT_TRUE(r.soundMap.readPreset(presetId, read));
             return read;
         }},
        {"the sound map's load of a record",
         [&] {
             r.soundMap.setChunk(damaged);
             return r.params.getRecord();
         }},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        r.params.KleoVarnVDefaut();
        EXPECT_EQ(curvesHeld(road.read()), "");
    }
}
