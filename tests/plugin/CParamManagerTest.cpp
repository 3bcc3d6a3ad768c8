#include "CParamManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
class ParamTable : public ::testing::Test
{
protected:
    CParamManager manager;
    ParamProgramme record{};

    void SetUp() override
    {
        manager.initParamDescTable();
        record.setToDefault();
    }

    std::size_t byteOf(const float* at) const
    {
        return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(at) -
                                        reinterpret_cast<const unsigned char*>(&record));
    }
};

struct Entry
{
    int id;
    const char* key;
    const char* display;  // null: none
    float ParamProgramme::*field;
};

// Each parameter with a single field of its own, checked against the field's real address.
const std::vector<Entry>& fieldEntries()
{
    static const std::vector<Entry> t = {
        {0, "VOLUME", "General Level", &ParamProgramme::VOLUME},
        {1, "PORTAMENTO", "Glide", &ParamProgramme::PORTAMENTO},
        {2, "TUNE", "Tune", &ParamProgramme::TUNE},
        {3, "DETUNE_VOIES", "Voices/Osc detune", &ParamProgramme::DETUNE_VOIES},
        {4, "SPEED_CHORUS", "Chorus Speed", &ParamProgramme::SPEED_CHORUS},
        {5, "DEPTH_CHORUS", "Chorus Depth", &ParamProgramme::DEPTH_CHORUS},
        {6, "DRY_WET_CHORUS", "Chorus Dry/Wet", &ParamProgramme::DRY_WET_CHORUS},
        {7, "SPEED_DELAI_LEFT", "Delay Time Left", &ParamProgramme::SPEED_DELAI_LEFT},
        {8, "DEPTH_DELAI_LEFT", "Delay FeedBack Left", &ParamProgramme::DEPTH_DELAI_LEFT},
        {9, "SPEED_DELAI_RIGHT", "Delay Time Right", &ParamProgramme::SPEED_DELAI_RIGHT},
        {10, "DEPTH_DELAI_RIGHT", "Delay FeedBack Right", &ParamProgramme::DEPTH_DELAI_RIGHT},
        {11, "DRY_WET_DELAI", "Delay Wet", &ParamProgramme::DRY_WET_DELAI},
        {12, "PITCH_WHEEL_CONTROL", "Pitch Bend Wheel", &ParamProgramme::PITCH_WHEEL_CONTROL},
        {13, "MODULATION_WHEEL_CONTROL", "Modulation Wheel", &ParamProgramme::MODULATION_WHEEL_CONTROL},
        {14, "FOOT_WHEEL_CONTROL", "Expression Pedal", &ParamProgramme::FOOT_WHEEL_CONTROL},
        {15, "MIXE_MODULATION", "Mix Modulation", &ParamProgramme::MIXE_MODULATION},
        {16, "FINE_OSC2", "Fine Osc2", &ParamProgramme::FINE_OSC2},
        {17, "FINE_OSC3", "Fine Osc3", &ParamProgramme::FINE_OSC3},
        {18, "LEVEL_OSC1", "Level Osc1", &ParamProgramme::LEVEL_OSC1},
        {19, "LEVEL_OSC2", "Level Osc2", &ParamProgramme::LEVEL_OSC2},
        {20, "LEVEL_OSC3", "Level Osc3", &ParamProgramme::LEVEL_OSC3},
        {21, "WIDTH_OSC1", "Width Osc1", &ParamProgramme::WIDTH_OSC1},
        {22, "WIDTH_OSC2", "Width Osc2", &ParamProgramme::WIDTH_OSC2},
        {23, "WIDTH_OSC3", "Width Osc3", &ParamProgramme::WIDTH_OSC3},
        {24, "LEVEL_NOISE", "Level Noise", &ParamProgramme::LEVEL_NOISE},
        {25, "LEVEL_EXT", "Level Ext", &ParamProgramme::LEVEL_EXT},
        {26, "CUT_OFF", "CutOff", &ParamProgramme::CUT_OFF},
        {27, "EMPHASIS", "Emphasis", &ParamProgramme::EMPHASIS},
        {28, "AMOUNT", "Amount", &ParamProgramme::AMOUNT},
        {29, "TEMPS_ATTAQUE_VCF", "VCF Attack", &ParamProgramme::TEMPS_ATTAQUE_VCF},
        {30, "TEMPS_DECAY_VCF", "VCF Decay", &ParamProgramme::TEMPS_DECAY_VCF},
        {31, "LEVEL_SUSTAIN_VCF", "VCF Sustain", &ParamProgramme::LEVEL_SUSTAIN_VCF},
        {32, "TEMPS_ATTAQUE_VCA", "VCA Attack", &ParamProgramme::TEMPS_ATTAQUE_VCA},
        {33, "TEMPS_DECAY_VCA", "VCA Decay", &ParamProgramme::TEMPS_DECAY_VCA},
        {34, "LEVEL_SUSTAIN_VCA", "VCA Sustain", &ParamProgramme::LEVEL_SUSTAIN_VCA},
        {35, "LFO_RATE", "Lfo Rate", &ParamProgramme::LFO_RATE},
        {44, "FORMANT_LISTENER_X", "Vocal Filter X", &ParamProgramme::FORMANT_LISTENER_X},
        {45, "FORMANT_LISTENER_Y", "Vocal Filter Y", &ParamProgramme::FORMANT_LISTENER_Y},
        {46, "FORMANT_DRY_WET", "Vocal Filter Dry/wet", &ParamProgramme::FORMANT_DRY_WET},
        {47, "FORMANT_Q", "Vocal Filter resonance", &ParamProgramme::FORMANT_Q},
        {100, "ON_GLIDE", "Glide On", &ParamProgramme::ON_GLIDE},
        {101, "ON_RELEASE", "Release On", &ParamProgramme::ON_RELEASE},
        {102, "PEDAL_GLIDE", "Pedal Glide", &ParamProgramme::PEDAL_GLIDE},
        {103, "PEDAL_RELEASE", "Pedal Release", &ParamProgramme::PEDAL_RELEASE},
        {104, "ON_A440", "", &ParamProgramme::ON_A440},
        {105, "ARP_MODE", "Arpegiator Mode", &ParamProgramme::ARP_MODE},
        {106, "ARP_SPEED", "Arpegiator Speed", &ParamProgramme::ARP_SPEED},
        {107, "ARP_SYNC", "Arpegiator Sync", &ParamProgramme::ARP_SYNC},
        {108, "ARP_HOLD", "Arpegiator Hold", &ParamProgramme::ARP_HOLD},
        {109, "ARP_OCTAVE", "Arpegiator Octave ", &ParamProgramme::ARP_OCTAVE},
        {110, "ARP_PLAY", "Arpegiator Play", &ParamProgramme::ARP_PLAY},
        {111, "ARP_REPEAT", "Arpegiator Repeat", &ParamProgramme::ARP_REPEAT},
        {113, "ON_CHORUS", "Chorus On", &ParamProgramme::ON_CHORUS},
        {114, "TYPE_CHORUS", "Chorus Type", &ParamProgramme::TYPE_CHORUS},
        {115, "ON_DELAI", "Delay On", &ParamProgramme::ON_DELAI},
        {116, "SYNC_DELAI", "Delay Sync", &ParamProgramme::SYNC_DELAI},
        {117, "PITCH_BEND_COARSE", "PitchBend Coarse ", &ParamProgramme::PITCH_BEND_COARSE},
        {118, "PITCH_BEND_ACTIF", nullptr, &ParamProgramme::PITCH_BEND_ACTIF},
        {119, "TRAPPE_MODUL", nullptr, &ParamProgramme::TRAPPE_MODUL},
        {120, nullptr, nullptr, &ParamProgramme::bankSelector},
        {121, nullptr, nullptr, &ParamProgramme::subBankSelector},
        {122, nullptr, nullptr, &ParamProgramme::presetSelector},
        {123, "RANGE_OSC1", "Range Osc1", &ParamProgramme::RANGE_OSC1},
        {124, "RANGE_OSC2", "Range Osc2", &ParamProgramme::RANGE_OSC2},
        {125, "RANGE_OSC3", "Range Osc3", &ParamProgramme::RANGE_OSC3},
        {126, "WAVE_OSC1", "Wave Osc1", &ParamProgramme::WAVE_OSC1},
        {127, "WAVE_OSC2", "Wave Osc2", &ParamProgramme::WAVE_OSC2},
        {128, "WAVE_OSC3", "Wave Osc3", &ParamProgramme::WAVE_OSC3},
        {129, "ACCORD_OSC2", "Coarse Osc2", &ParamProgramme::ACCORD_OSC2},
        {130, "ACCORD_OSC3", "Coarse Osc3", &ParamProgramme::ACCORD_OSC3},
        {131, "KEYB_OSC3", "Osc3 Keyb. Ctrl.", &ParamProgramme::KEYB_OSC3},
        {132, "MODUL_OSC", "Osc. Modulation", &ParamProgramme::MODUL_OSC},
        {133, "SYNCHRO_OSC1", "Sync. Osc1=>Osc2", &ParamProgramme::SYNCHRO_OSC1},
        {134, "ON_OSC1", "Osc1 On", &ParamProgramme::ON_OSC1},
        {135, "ON_OSC2", "Osc2 On", &ParamProgramme::ON_OSC2},
        {136, "ON_OSC3", "Osc3 On", &ParamProgramme::ON_OSC3},
        {137, "ON_NOISE", "Noise On", &ParamProgramme::ON_NOISE},
        {138, "ON_EXT", "Ext. On", &ParamProgramme::ON_EXT},
        {139, "ON_ROSE", "Pink Noise", &ParamProgramme::ON_ROSE},
        {140, "MODUL_FILTRE", "Filter Modulation", &ParamProgramme::MODUL_FILTRE},
        {141, "KEYB_FOLLOW1_ON", "Keyb. Follow1", &ParamProgramme::KEYB_FOLLOW1_ON},
        {142, "KEYB_FOLLOW2_ON", "Keyb. Follow2", &ParamProgramme::KEYB_FOLLOW2_ON},
        {143, "MODE_ZONE", "", &ParamProgramme::MODE_ZONE},
        {144, "MODE_LEGATO", "Legato On", &ParamProgramme::MODE_LEGATO},
        {145, "POLY_ON", "Poly On", &ParamProgramme::POLY_ON},
        {146, "UNISSON_ON", "Unison On", &ParamProgramme::UNISSON_ON},
        {147, "NBR_VOIES", "", &ParamProgramme::NBR_VOIES},
        {148, "CANAL_MIDI", "", &ParamProgramme::CANAL_MIDI},
        {149, "SOFT_DIST", "Soft Clipping", &ParamProgramme::SOFT_DIST},
        {150, "LFO_WAVE", "Wave Lfo", &ParamProgramme::LFO_WAVE},
        {151, "LFO_SYNC", "Lfo Sync", &ParamProgramme::LFO_SYNC},
        {152, "KEYB_OSC2", "Osc2 Keyb. Ctrl.", &ParamProgramme::KEYB_OSC2},
        {153, "FORMANT_A_X", "Vocal Filter 'A' X", &ParamProgramme::FORMANT_A_X},
        {154, "FORMANT_A_Y", "Vocal Filter 'A' Y", &ParamProgramme::FORMANT_A_Y},
        {155, "FORMANT_E_X", "Vocal Filter 'E' X", &ParamProgramme::FORMANT_E_X},
        {156, "FORMANT_E_Y", "Vocal Filter 'E' Y", &ParamProgramme::FORMANT_E_Y},
        {157, "FORMANT_I_X", "Vocal Filter 'I' X", &ParamProgramme::FORMANT_I_X},
        {158, "FORMANT_I_Y", "Vocal Filter 'I' Y", &ParamProgramme::FORMANT_I_Y},
        {159, "FORMANT_O_X", "Vocal Filter 'O' X", &ParamProgramme::FORMANT_O_X},
        {160, "FORMANT_O_Y", "Vocal Filter 'O' Y", &ParamProgramme::FORMANT_O_Y},
        {161, "FORMANT_U_X", "Vocal Filter 'U' X", &ParamProgramme::FORMANT_U_X},
        {162, "FORMANT_U_Y", "Vocal Filter 'U' Y", &ParamProgramme::FORMANT_U_Y},
        {163, "FORMANT_LFO_RATE", "Vocal Filter Lfo Rate", &ParamProgramme::FORMANT_LFO_RATE},
        {164, "FORMANT_LFO_ON", "Vocal Filter Lfo On", &ParamProgramme::FORMANT_LFO_ON},
        {165, "LFO_WAVE_EXT", "Wave Lfo", &ParamProgramme::LFO_WAVE_EXT},
        {166, "ON_FORMANT_FILTER", nullptr, &ParamProgramme::ON_FORMANT_FILTER},
        {167, "ON_MOTION_RECORDER", nullptr, &ParamProgramme::ON_MOTION_RECORDER},
    };
    return t;
}
}  // namespace

TEST_F(ParamTable, EveryFieldEntryPointsAtItsField)
{
    for (const Entry& e : fieldEntries())
    {
        SCOPED_TRACE("id " + std::to_string(e.id));
        const CParamManager::Desc* d = manager.find(e.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->id, e.id);
        EXPECT_EQ(d->valuePtr(&record), &(record.*e.field));
        EXPECT_EQ(d->row, -1);
        if (e.key == nullptr)
            EXPECT_EQ(d->keyName, nullptr);
        else
            EXPECT_STREQ(d->keyName, e.key);
        if (e.display == nullptr)
            EXPECT_EQ(d->displayName, nullptr);
        else
            EXPECT_STREQ(d->displayName, e.display);
        EXPECT_EQ(d->shortName != nullptr, e.id < 48);
        EXPECT_EQ(d->curve, 0);
    }
}

TEST_F(ParamTable, MatrixAndRecorderEntries)
{
    for (int r = 0; r < 8; ++r)
    {
        SCOPED_TRACE("row " + std::to_string(r));
        const std::string n = std::to_string(r + 1);
        const CParamManager::Desc* amount = manager.find(36 + r);
        const CParamManager::Desc* dest = manager.find(168 + 2 * r);
        const CParamManager::Desc* src = manager.find(169 + 2 * r);
        ASSERT_TRUE(amount && dest && src);
        EXPECT_EQ(amount->valuePtr(&record), &record.Modulation[r].amount);
        EXPECT_EQ(dest->valuePtr(&record), &record.Modulation[r].destination);
        EXPECT_EQ(src->valuePtr(&record), &record.Modulation[r].source);
        EXPECT_STREQ(amount->keyName, ("MODULATION0" + n + "_AMOUNT").c_str());
        EXPECT_STREQ(dest->keyName, ("MODULATION0" + n + "_OUTPUT").c_str());
        EXPECT_STREQ(src->keyName, ("MODULATION0" + n + "_INPUT").c_str());
        EXPECT_STREQ(amount->displayName, ("Amount Mod" + std::to_string(r)).c_str());
        EXPECT_EQ(dest->displayName, nullptr);
        EXPECT_EQ(dest->rangeMax, 35.0f);
        EXPECT_EQ(src->rangeMax, 15.0f);
        EXPECT_EQ(dest->scrambled, r >= 6 ? 1 : 0);
        EXPECT_EQ(src->midi, 0);
    }

    const char* names[12] = {"RECORDER", "DEST", "START", "STOP", nullptr, nullptr,
                             "LOOP", "QUANT", "SPEED", "READ", nullptr, "AMOUNT"};
    float* settings[11];
    for (int k = 0; k < 4; ++k)
    {
        ParamMotionRecorder& b = record.Courbe[k];
        float* s[11] = {&b.DEST, &b.START, &b.STOP, &b.reserved3, &b.reserved4, &b.LOOP,
                        &b.QUANT, &b.SPEED, &b.READ, &b.WRITE, &b.AMOUNT};
        std::copy(std::begin(s), std::end(s), settings);
        for (int j = 0; j < 12; ++j)
        {
            const int id = 187 + 12 * k + j;
            SCOPED_TRACE("id " + std::to_string(id));
            const CParamManager::Desc* d = manager.find(id);
            ASSERT_NE(d, nullptr);
            if (names[j] == nullptr)
                EXPECT_EQ(d->keyName, nullptr);
            else
                EXPECT_STREQ(d->keyName, ("COURBE" + std::to_string(k + 1) + "_" + names[j]).c_str());
            if (j == 0)
            {
                EXPECT_EQ(d->curve, 1);
                EXPECT_EQ(d->row, k + 1);
                EXPECT_EQ(d->valuePtr(&record), nullptr);
            }
            else
                EXPECT_EQ(d->valuePtr(&record), settings[j - 1]);
            EXPECT_EQ(d->scrambled, (j >= 1 && j <= 3) ? 1 : 0);
            EXPECT_EQ(d->midi, (j == 8 || j == 11) ? 1 : 0);
            EXPECT_EQ(d->displayName != nullptr, j == 8 || j == 11);
        }
    }
    EXPECT_STREQ(manager.find(195)->displayName, "Read Speed Ratio #1");
    EXPECT_STREQ(manager.find(231)->displayName, "Read Speed Ratio");
    EXPECT_STREQ(manager.find(222)->displayName, "Modulation Amount #3");
    EXPECT_STREQ(manager.find(234)->displayName, "Modulation Amount");
}

TEST_F(ParamTable, IdsFlagsAndWeights)
{
    std::vector<int> ids;
    for (int id = manager.getNextParameterID(-1); id >= 0; id = manager.getNextParameterID(id))
        ids.push_back(id);
    ASSERT_EQ(ids.size(), 179u);
    std::set<int> missing = {112, 184, 185, 186};
    for (int id = 0; id <= 234; ++id)
    {
        const bool has = manager.find(id) != nullptr;
        const bool expected = (id <= 47 || id >= 100) && missing.count(id) == 0;
        EXPECT_EQ(has, expected) << id;
    }
    EXPECT_EQ(manager.find(235), nullptr);
    EXPECT_EQ(manager.find(-1), nullptr);
    EXPECT_EQ(manager.getNextParameterID(234), -1);
    EXPECT_EQ(manager.getNextParameterID(112), -1);

    const std::set<int> notMidi = {12, 13, 14, 102, 103, 104, 114, 117, 118, 119, 120, 121, 122, 143, 147, 148, 166, 167};
    const std::set<int> notInterpolated = {16, 17, 129, 130};
    const std::set<int> scrambled = {42, 43, 44, 45, 46, 47, 152, 163, 180, 181, 182, 183};
    for (int id : ids)
    {
        SCOPED_TRACE("id " + std::to_string(id));
        const CParamManager::Desc* d = manager.find(id);
        if (id < 168)
        {
            EXPECT_EQ(d->midi != 0, notMidi.count(id) == 0);
        }
        EXPECT_EQ(d->interpolated != 0, notInterpolated.count(id) == 0);
        if (id < 184)
        {
            EXPECT_EQ(d->scrambled != 0, scrambled.count(id) != 0);
        }
        EXPECT_EQ(d->reserved, 0);
    }
    EXPECT_EQ(manager.find(143)->rangeMax, 2.0f);
    EXPECT_EQ(manager.find(147)->rangeMax, 9.0f);
    EXPECT_EQ(manager.find(148)->rangeMax, 0.0f);
    EXPECT_EQ(manager.find(150)->rangeMax, 1.0f);

    struct Weight
    {
        float weight;
        std::vector<int> ids;
    };
    const Weight weights[] = {
        {10.0f, {16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 32, 110, 123, 124, 125, 126, 127, 128, 129, 130}},
        {6.0f, {1, 15, 30, 31, 33, 34, 35, 105, 109, 131, 132, 133, 140, 141, 142, 144, 146, 149, 150, 152, 165}},
        {2.0f, {3, 4, 5, 6, 7, 8, 9, 10, 11, 25, 106, 107, 108, 111, 113, 114, 115, 116}},
        {2.0f / 3.0f, {147}},
    };
    std::set<int> weighted;
    for (const Weight& w : weights)
        for (int id : w.ids)
        {
            EXPECT_FLOAT_EQ(manager.getParameterWeight(id), w.weight) << id;
            weighted.insert(id);
        }
    for (int id : ids)
    {
        if (weighted.count(id) == 0)
        {
            EXPECT_EQ(manager.getParameterWeight(id), 0.0f) << id;
        }
    }
    EXPECT_EQ(manager.getParameterWeight(0), 0.0f);
}

TEST_F(ParamTable, ValuesWithoutPlaceAreNeitherReadNorWritten)
{
    ParamProgramme before = record;
    for (int id : {112, 184, 185, 186, 187, 199, 1000, -5})
    {
        SCOPED_TRACE("id " + std::to_string(id));
        EXPECT_EQ(manager.getParameter(id, &record), 0.0f);
        manager.setParameter(id, 0.123f, &record);
        EXPECT_EQ(0, std::memcmp(&before, &record, sizeof record));
    }

    manager.setParameter(170, 17.0f, &record);
    EXPECT_EQ(byteOf(&record.Modulation[1].destination), 204u);
    EXPECT_EQ(record.Modulation[1].destination, 17.0f);
    manager.setParameter(43, 0.25f, &record);
    EXPECT_EQ(byteOf(&record.Modulation[7].amount), 284u);
    EXPECT_EQ(record.Modulation[7].amount, 0.25f);
    EXPECT_EQ(manager.getParameter(43, &record), 0.25f);
    EXPECT_EQ(manager.getParameter(0, nullptr), 0.0f);
}

TEST_F(ParamTable, Names)
{
    char text[64];
    struct ShortCase
    {
        int id;
        const char* want;
    };
    const ShortCase shortCases[] = {{1, "Glide"}, {15, "defMixModul"}, {120, "param 120"}, {234, "param 234"},
                                    {50, ""},     {-3, ""},            {47, "VocQ"}};
    for (const ShortCase& c : shortCases)
    {
        std::memset(text, 'x', sizeof text);
        manager.getParameterName(c.id, text);
        EXPECT_STREQ(text, c.want) << c.id;
    }
    // A host buffer smaller than the name gets a cut, terminated text.
    manager.getParameterName(15, text, 4);
    EXPECT_STREQ(text, "def");

    EXPECT_STREQ(manager.ParamName(0), "General Level");
    EXPECT_STREQ(manager.ParamName(104), "");
    EXPECT_STREQ(manager.ParamName(120), "");
    EXPECT_STREQ(manager.ParamName(999), "");
    EXPECT_TRUE(manager.isMidiAutomated(0));
    EXPECT_FALSE(manager.isMidiAutomated(13));
    EXPECT_FALSE(manager.isMidiAutomated(112));
}

TEST_F(ParamTable, KeyNameLookups)
{
    struct Case
    {
        const char* name;
        long type;
        long id;  // -1: not written
    };
    const Case cases[] = {
        {"COURBE3_RECORDER", -4, -1},
        {"COURBE1_RECORDER", -2, -1},
        {"FORMANT_Q", -100, 47},
        {"VOLUME", -1, 0},
        {"volume", 0, -1},
        {"COURBE2_DEST", -100, 200},
        {"MODULATION08_INPUT", -100, 183},
        {"MODULATION01_INPUT", -1, 169},
        {"KEYB_OSC2", -100, 152},
        {"", 0, -1},  // the selectors have no key name and are not reachable from a file
        {"VOLUMEX", 0, -1},
        {"VOLUM", 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        long id = -1;
        EXPECT_EQ(manager.GetTypeParametre(c.name, &id), c.type);
        EXPECT_EQ(id, c.id);
    }
    long id = -1;
    EXPECT_EQ(manager.GetTypeParametre(nullptr, &id), 0);

    manager.AffecteParametre("CUT_OFF", 0.75f, &record);
    EXPECT_EQ(record.CUT_OFF, 0.75f);
    ParamProgramme before = record;
    manager.AffecteParametre("COURBE1_RECORDER", 0.75f, &record);
    manager.AffecteParametre("nothing", 0.75f, &record);
    EXPECT_EQ(0, std::memcmp(&before, &record, sizeof record));
}

TEST_F(ParamTable, PresetFileWriterEntries)
{
    struct Case
    {
        long index;
        long host;
        long result;
        const char* name;
        float value;
    };
    record.VOLUME = 0.3f;
    record.FORMANT_Q = 0.6f;
    record.CUT_OFF = 0.8f;
    const Case cases[] = {
        {0, 1, 0, "VOLUME", 0.3f},
        {47, 1, 100, "FORMANT_Q", 0.6f},
        {26, 1, 0, "CUT_OFF", 0.8f},
        {87, 0, 384, "COURBE1_RECORDER", 1.0f},   // id 187
        {123, 0, 384, "COURBE4_RECORDER", 4.0f},  // id 223
        {20, 0, 0, "", 0.0f},                     // id 120 has no key name
        {13, 1, 0, "MODULATION_WHEEL_CONTROL", 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        char name[CParamManager::kKeyNameSize];
        char unit[8] = {};
        float value = -1.0f;
        EXPECT_EQ(manager.GetNomParametre(name, &value, c.index, unit, c.host, &record, 0), c.result);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(value, c.value);
        EXPECT_STREQ(unit, "None");
    }
    char name[CParamManager::kKeyNameSize] = "untouched";
    float value = 0.0f;
    char unit[8];
    EXPECT_EQ(manager.GetNomParametre(name, &value, 12, unit, 0, &record, 0), 0);  // id 112
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(manager.GetNomParametre(name, &value, 50, unit, 1, &record, 0), 0);
    EXPECT_STREQ(name, "untouched");
}

TEST(ParamTableLife, NothingIsFoundBeforeTheTableIsBuilt)
{
    CParamManager manager;
    ParamProgramme record{};
    EXPECT_EQ(manager.find(0), nullptr);
    EXPECT_EQ(manager.getNextParameterID(-1), -1);
    manager.setParameter(0, 1.0f, &record);
    EXPECT_EQ(record.VOLUME, 0.0f);
}
