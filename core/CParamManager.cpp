#include "CParamManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace
{
struct HostEntry
{
    int id;
    const char* key;
    const char* display;
    const char* shortName;
    int64_t byte;  // -1: the amount cell of matrix row id - 36
};

// Ids 0..47: the host-visible, automatable parameters.
constexpr HostEntry kHostEntries[] = {
    {0, "VOLUME", "General Level", "Volume", 444},
    {1, "PORTAMENTO", "Glide", "Glide", 448},
    {2, "TUNE", "Tune", "Tune", 452},
    {3, "DETUNE_VOIES", "Voices/Osc detune", "VoicTune", 456},
    {4, "SPEED_CHORUS", "Chorus Speed", "SpeCho", 476},
    {5, "DEPTH_CHORUS", "Chorus Depth", "DepCho", 480},
    {6, "DRY_WET_CHORUS", "Chorus Dry/Wet", "DrWeCho", 484},
    {7, "SPEED_DELAI_LEFT", "Delay Time Left", "SpeDelL", 496},
    {8, "DEPTH_DELAI_LEFT", "Delay FeedBack Left", "DepDelL", 500},
    {9, "SPEED_DELAI_RIGHT", "Delay Time Right", "SpeDelR", 504},
    {10, "DEPTH_DELAI_RIGHT", "Delay FeedBack Right", "DepDelR", 508},
    {11, "DRY_WET_DELAI", "Delay Wet", "DryWeDel", 512},
    {12, "PITCH_WHEEL_CONTROL", "Pitch Bend Wheel", "Bend", 524},
    {13, "MODULATION_WHEEL_CONTROL", "Modulation Wheel", "Mod", 528},
    {14, "FOOT_WHEEL_CONTROL", "Expression Pedal", "exp", 532},
    {15, "MIXE_MODULATION", "Mix Modulation", "defMixModul", 124},
    {16, "FINE_OSC2", "Fine Osc2", "defTuneOsc2", 128},
    {17, "FINE_OSC3", "Fine Osc3", "defTuneOsc3", 132},
    {18, "LEVEL_OSC1", "Level Osc1", "defVolOsc1", 136},
    {19, "LEVEL_OSC2", "Level Osc2", "defVolOsc2", 140},
    {20, "LEVEL_OSC3", "Level Osc3", "defVolOsc3", 144},
    {21, "WIDTH_OSC1", "Width Osc1", "defWidtOsc1", 24},
    {22, "WIDTH_OSC2", "Width Osc2", "defWidtOsc2", 28},
    {23, "WIDTH_OSC3", "Width Osc3", "defWidtOsc3", 32},
    {24, "LEVEL_NOISE", "Level Noise", "defVolNoise", 148},
    {25, "LEVEL_EXT", "Level Ext", "defVolExt", 152},
    {26, "CUT_OFF", "CutOff", "defCutOff", 156},
    {27, "EMPHASIS", "Emphasis", "defEmphasis", 160},
    {28, "AMOUNT", "Amount", "defAmount", 164},
    {29, "TEMPS_ATTAQUE_VCF", "VCF Attack", "defAttVcf", 168},
    {30, "TEMPS_DECAY_VCF", "VCF Decay", "defDecVcf", 172},
    {31, "LEVEL_SUSTAIN_VCF", "VCF Sustain", "defSustVcf", 176},
    {32, "TEMPS_ATTAQUE_VCA", "VCA Attack", "defAttVca", 180},
    {33, "TEMPS_DECAY_VCA", "VCA Decay", "defDecVca", 184},
    {34, "LEVEL_SUSTAIN_VCA", "VCA Sustain", "defSustVca", 188},
    {35, "LFO_RATE", "Lfo Rate", "defLfoRate", 432},
    {36, "MODULATION01_AMOUNT", "Amount Mod0", "defMod1Am", -1},
    {37, "MODULATION02_AMOUNT", "Amount Mod1", "defMod2Am", -1},
    {38, "MODULATION03_AMOUNT", "Amount Mod2", "defMod3Am", -1},
    {39, "MODULATION04_AMOUNT", "Amount Mod3", "defMod4Am", -1},
    {40, "MODULATION05_AMOUNT", "Amount Mod4", "defMod5Am", -1},
    {41, "MODULATION06_AMOUNT", "Amount Mod5", "defMod6Am", -1},
    {42, "MODULATION07_AMOUNT", "Amount Mod6", "defMod7Am", -1},
    {43, "MODULATION08_AMOUNT", "Amount Mod7", "defMod8Am", -1},
    {44, "FORMANT_LISTENER_X", "Vocal Filter X", "vocFltrX", 756},
    {45, "FORMANT_LISTENER_Y", "Vocal Filter Y", "vocFltrY", 760},
    {46, "FORMANT_DRY_WET", "Vocal Filter Dry/wet", "VocDW", 748},
    {47, "FORMANT_Q", "Vocal Filter resonance", "VocQ", 752},
};

struct InternalEntry
{
    int id;
    const char* key;      // null: none
    const char* display;  // null: none
    int64_t byte;
};

// Ids 100..167: switches, choices, internal values and the newer settings.
constexpr InternalEntry kInternalEntries[] = {
    {100, "ON_GLIDE", "Glide On", 460},
    {101, "ON_RELEASE", "Release On", 464},
    {102, "PEDAL_GLIDE", "Pedal Glide", 468},
    {103, "PEDAL_RELEASE", "Pedal Release", 472},
    {104, "ON_A440", "", 588},
    {105, "ARP_MODE", "Arpegiator Mode", 536},
    {106, "ARP_SPEED", "Arpegiator Speed", 540},
    {107, "ARP_SYNC", "Arpegiator Sync", 544},
    {108, "ARP_HOLD", "Arpegiator Hold", 548},
    {109, "ARP_OCTAVE", "Arpegiator Octave ", 552},
    {110, "ARP_PLAY", "Arpegiator Play", 556},
    {111, "ARP_REPEAT", "Arpegiator Repeat", 560},
    {113, "ON_CHORUS", "Chorus On", 488},
    {114, "TYPE_CHORUS", "Chorus Type", 492},
    {115, "ON_DELAI", "Delay On", 516},
    {116, "SYNC_DELAI", "Delay Sync", 520},
    {117, "PITCH_BEND_COARSE", "PitchBend Coarse ", 568},
    {118, "PITCH_BEND_ACTIF", nullptr, 572},
    {119, "TRAPPE_MODUL", nullptr, 564},
    {120, nullptr, nullptr, 576},
    {121, nullptr, nullptr, 580},
    {122, nullptr, nullptr, 584},
    {123, "RANGE_OSC1", "Range Osc1", 0},
    {124, "RANGE_OSC2", "Range Osc2", 4},
    {125, "RANGE_OSC3", "Range Osc3", 8},
    {126, "WAVE_OSC1", "Wave Osc1", 12},
    {127, "WAVE_OSC2", "Wave Osc2", 16},
    {128, "WAVE_OSC3", "Wave Osc3", 20},
    {129, "ACCORD_OSC2", "Coarse Osc2", 36},
    {130, "ACCORD_OSC3", "Coarse Osc3", 40},
    {131, "KEYB_OSC3", "Osc3 Keyb. Ctrl.", 44},
    {132, "MODUL_OSC", "Osc. Modulation", 48},
    {133, "SYNCHRO_OSC1", "Sync. Osc1=>Osc2", 52},
    {134, "ON_OSC1", "Osc1 On", 56},
    {135, "ON_OSC2", "Osc2 On", 60},
    {136, "ON_OSC3", "Osc3 On", 64},
    {137, "ON_NOISE", "Noise On", 68},
    {138, "ON_EXT", "Ext. On", 72},
    {139, "ON_ROSE", "Pink Noise", 76},
    {140, "MODUL_FILTRE", "Filter Modulation", 80},
    {141, "KEYB_FOLLOW1_ON", "Keyb. Follow1", 84},
    {142, "KEYB_FOLLOW2_ON", "Keyb. Follow2", 88},
    {143, "MODE_ZONE", "", 92},
    {144, "MODE_LEGATO", "Legato On", 100},
    {145, "POLY_ON", "Poly On", 104},
    {146, "UNISSON_ON", "Unison On", 108},
    {147, "NBR_VOIES", "", 112},
    {148, "CANAL_MIDI", "", 96},
    {149, "SOFT_DIST", "Soft Clipping", 116},
    {150, "LFO_WAVE", "Wave Lfo", 436},
    {151, "LFO_SYNC", "Lfo Sync", 440},
    {152, "KEYB_OSC2", "Osc2 Keyb. Ctrl.", 740},
    {153, "FORMANT_A_X", "Vocal Filter 'A' X", 764},
    {154, "FORMANT_A_Y", "Vocal Filter 'A' Y", 768},
    {155, "FORMANT_E_X", "Vocal Filter 'E' X", 772},
    {156, "FORMANT_E_Y", "Vocal Filter 'E' Y", 776},
    {157, "FORMANT_I_X", "Vocal Filter 'I' X", 780},
    {158, "FORMANT_I_Y", "Vocal Filter 'I' Y", 784},
    {159, "FORMANT_O_X", "Vocal Filter 'O' X", 788},
    {160, "FORMANT_O_Y", "Vocal Filter 'O' Y", 792},
    {161, "FORMANT_U_X", "Vocal Filter 'U' X", 796},
    {162, "FORMANT_U_Y", "Vocal Filter 'U' Y", 800},
    {163, "FORMANT_LFO_RATE", "Vocal Filter Lfo Rate", 808},
    {164, "FORMANT_LFO_ON", "Vocal Filter Lfo On", 812},
    {165, "LFO_WAVE_EXT", "Wave Lfo", 7184},
    {166, "ON_FORMANT_FILTER", nullptr, 804},
    {167, "ON_MOTION_RECORDER", nullptr, 816},
};

// Ids 168..183: matrix routing, destination then source of rows 0..7.
constexpr const char* kMatrixKeys[16] = {
    "MODULATION01_OUTPUT", "MODULATION01_INPUT", "MODULATION02_OUTPUT", "MODULATION02_INPUT",
    "MODULATION03_OUTPUT", "MODULATION03_INPUT", "MODULATION04_OUTPUT", "MODULATION04_INPUT",
    "MODULATION05_OUTPUT", "MODULATION05_INPUT", "MODULATION06_OUTPUT", "MODULATION06_INPUT",
    "MODULATION07_OUTPUT", "MODULATION07_INPUT", "MODULATION08_OUTPUT", "MODULATION08_INPUT",
};

// Ids 187..234: twelve per motion recorder; null where the id has no key name.
constexpr const char* kRecorderKeys[4][12] = {
    {"COURBE1_RECORDER", "COURBE1_DEST", "COURBE1_START", "COURBE1_STOP", nullptr, nullptr,
     "COURBE1_LOOP", "COURBE1_QUANT", "COURBE1_SPEED", "COURBE1_READ", nullptr, "COURBE1_AMOUNT"},
    {"COURBE2_RECORDER", "COURBE2_DEST", "COURBE2_START", "COURBE2_STOP", nullptr, nullptr,
     "COURBE2_LOOP", "COURBE2_QUANT", "COURBE2_SPEED", "COURBE2_READ", nullptr, "COURBE2_AMOUNT"},
    {"COURBE3_RECORDER", "COURBE3_DEST", "COURBE3_START", "COURBE3_STOP", nullptr, nullptr,
     "COURBE3_LOOP", "COURBE3_QUANT", "COURBE3_SPEED", "COURBE3_READ", nullptr, "COURBE3_AMOUNT"},
    {"COURBE4_RECORDER", "COURBE4_DEST", "COURBE4_START", "COURBE4_STOP", nullptr, nullptr,
     "COURBE4_LOOP", "COURBE4_QUANT", "COURBE4_SPEED", "COURBE4_READ", nullptr, "COURBE4_AMOUNT"},
};
constexpr const char* kSpeedNames[4] = {"Read Speed Ratio #1", "Read Speed Ratio #2", "Read Speed Ratio #3",
                                        "Read Speed Ratio"};
constexpr const char* kAmountNames[4] = {"Modulation Amount #1", "Modulation Amount #2", "Modulation Amount #3",
                                         "Modulation Amount"};

bool isOneOf(int id, std::initializer_list<int> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Bounded copy that always terminates (capacity 0 writes nothing).
void copyText(char* out, std::size_t capacity, const char* text)
{
    if (out == nullptr || capacity == 0)
        return;
    std::snprintf(out, capacity, "%s", text != nullptr ? text : "");
}
}  // namespace

void CParamManager::fillDescriptors(Table& table)
{
    int n = 0;
    auto add = [&](int id) -> Desc& {
        Desc& d = table.entries[static_cast<std::size_t>(n++)];
        d = Desc{};
        d.id = static_cast<int16_t>(id);
        return d;
    };

    for (const HostEntry& e : kHostEntries)
    {
        Desc& d = add(e.id);
        d.keyName = e.key;
        d.displayName = e.display;
        d.shortName = e.shortName;
        if (e.byte >= 0)
            d.byteOffset = e.byte;
        else
        {
            d.row = static_cast<int16_t>(e.id - 36);
            d.cellOffset = 8;
        }
        d.midi = isOneOf(e.id, {12, 13, 14}) ? 0 : 1;
        d.interpolated = isOneOf(e.id, {16, 17}) ? 0 : 1;
        d.scrambled = e.id >= 42 ? 1 : 0;
    }

    for (const InternalEntry& e : kInternalEntries)
    {
        Desc& d = add(e.id);
        d.keyName = e.key;
        d.displayName = e.display;
        d.byteOffset = e.byte;
        d.midi = isOneOf(e.id, {102, 103, 104, 114, 117, 118, 119, 120, 121, 122, 143, 147, 148, 166, 167}) ? 0 : 1;
        d.interpolated = isOneOf(e.id, {129, 130}) ? 0 : 1;
        d.scrambled = isOneOf(e.id, {152, 163}) ? 1 : 0;
        if (e.id == 143)
            d.rangeMax = 2.0f;
        else if (e.id == 147)
            d.rangeMax = 9.0f;
        else if (e.id == 148)
            d.rangeMax = 0.0f;
        // The whole-number choices: the mono zone (0, 1, anything else), the voice count (1 when
        // outside) and the MIDI channel (0 = every channel, 1..16; every channel when outside).
        if (isOneOf(e.id, {143, 147, 148}))
        {
            d.appliedHigh = e.id == 143 ? 2.0f : (e.id == 147 ? 9.0f : 16.0f);
            d.heldToRange = 0;
        }
    }

    for (int i = 0; i < 16; ++i)
    {
        Desc& d = add(168 + i);
        d.keyName = kMatrixKeys[i];
        d.row = static_cast<int16_t>(i / 2);
        const bool destination = (i % 2) == 0;
        d.cellOffset = destination ? 0 : 4;
        d.rangeMax = destination ? 35.0f : 15.0f;
        // Outside its table a destination patches nothing and a source is taken as none.
        d.appliedHigh = d.rangeMax;
        d.heldToRange = 0;
        d.scrambled = (168 + i) >= 180 ? 1 : 0;
    }

    for (int k = 0; k < 4; ++k)
    {
        const int64_t settings = static_cast<int64_t>(ParamProgrammeLayout::kRecorderSettings[k]);
        for (int j = 0; j < 12; ++j)
        {
            Desc& d = add(187 + 12 * k + j);
            d.keyName = kRecorderKeys[k][j];
            if (j == 0)
            {
                d.row = static_cast<int16_t>(k + 1);
                d.curve = 1;
                continue;
            }
            d.byteOffset = settings + 4 * (j - 1);
            d.scrambled = (j >= 1 && j <= 3) ? 1 : 0;
            if (j == 1 || j == 7)
            {
                // The destination (outside its table: nothing) and the quantisation (1..7, else
                // none).
                d.appliedHigh = j == 1 ? 35.0f : 7.0f;
                d.heldToRange = 0;
            }
            else if (j == 2 || j == 3)
                d.appliedLow = -1.0f;  // the start and end locators
            if (j == 8)
            {
                d.displayName = kSpeedNames[k];
                d.midi = 1;
            }
            else if (j == 11)
            {
                d.displayName = kAmountNames[k];
                d.midi = 1;
            }
        }
    }

    table.slot.fill(-1);
    for (int i = 0; i < n; ++i)
        table.slot[static_cast<std::size_t>(table.entries[static_cast<std::size_t>(i)].id)] = static_cast<int16_t>(i);
}

void CParamManager::initMDSWeights(Table& table)
{
    auto set = [&](std::initializer_list<int> ids, float weight) {
        for (int id : ids)
            table.entries[static_cast<std::size_t>(table.slot[static_cast<std::size_t>(id)])].weight = weight;
    };
    for (Desc& d : table.entries)
        d.weight = 0.0f;
    set({16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 32, 110, 123, 124, 125, 126, 127, 128, 129, 130},
        10.0f);
    set({1, 15, 30, 31, 33, 34, 35, 105, 109, 131, 132, 133, 140, 141, 142, 144, 146, 149, 150, 152, 165}, 6.0f);
    set({3, 4, 5, 6, 7, 8, 9, 10, 11, 25, 106, 107, 108, 111, 113, 114, 115, 116}, 2.0f);
    set({147}, 2.0f / 3.0f);
}

const CParamManager::Table& CParamManager::sharedTable()
{
    static const Table table = [] {
        Table t{};
        fillDescriptors(t);
        initMDSWeights(t);
        return t;
    }();
    return table;
}

void CParamManager::initParamDescTable()
{
    m_table = &sharedTable();
}

const CParamManager::Desc* CParamManager::find(int id) const
{
    if (m_table == nullptr || id < 0 || id > kMaxId)
        return nullptr;
    const int16_t slot = m_table->slot[static_cast<std::size_t>(id)];
    return slot < 0 ? nullptr : &m_table->entries[static_cast<std::size_t>(slot)];
}

// The record is written by the audio thread (MIDI, automation) and the editor's thread at
// once; each word is read and written whole, as one relaxed atomic access.
float CParamManager::getParameter(int id, const ParamProgramme* rec) const
{
    const Desc* d = find(id);
    const float* at = d != nullptr ? d->valuePtr(rec) : nullptr;
    return at != nullptr ? std::atomic_ref<const float>(*at).load(std::memory_order_relaxed) : 0.0f;
}

void CParamManager::setParameter(int id, float value, ParamProgramme* rec) const
{
    const Desc* d = find(id);
    float* at = d != nullptr ? d->valuePtr(rec) : nullptr;
    if (at != nullptr)
        std::atomic_ref<float>(*at).store(value, std::memory_order_relaxed);
}

char* CParamManager::ParamName(int id)
{
    const Desc* d = find(id);
    copyText(m_name, sizeof m_name, d != nullptr ? d->displayName : nullptr);
    return m_name;
}

void CParamManager::getParameterName(int id, char* text) const
{
    getParameterName(id, text, kMinNameSize);
}

void CParamManager::getParameterName(int id, char* text, std::size_t capacity) const
{
    if (text == nullptr || capacity == 0)
        return;
    const Desc* d = find(id);
    if (d == nullptr)
        text[0] = '\0';
    else if (d->shortName != nullptr)
        copyText(text, capacity, d->shortName);
    else
        std::snprintf(text, capacity, "param %d", static_cast<int>(d->id));
}

bool CParamManager::isMidiAutomated(int id) const
{
    const Desc* d = find(id);
    return d != nullptr && d->midi != 0;
}

bool CParamManager::lookupParam(Desc& out, const char* name) const
{
    if (m_table == nullptr || name == nullptr)
        return false;
    // Ascending id order, first equal key name. strcmp stops at the first difference, so a
    // name from a file is never read past one byte beyond the longest key name.
    for (const Desc& d : m_table->entries)
    {
        if (d.keyName != nullptr && std::strcmp(d.keyName, name) == 0)
        {
            out = d;
            return true;
        }
    }
    return false;
}

long CParamManager::GetTypeParametre(const char* name, long* id) const
{
    Desc d;
    if (!lookupParam(d, name))
        return kTypeUnknown;
    if (d.curve != 0)
        return -static_cast<long>(d.row) - 1;
    if (id != nullptr)
        *id = d.id;
    return d.scrambled != 0 ? kTypeScrambled : kTypePlain;
}

void CParamManager::AffecteParametre(const char* name, float value, ParamProgramme* rec) const
{
    Desc d;
    if (lookupParam(d, name))
        setParameter(d.id, value, rec);
}

long CParamManager::GetNomParametre(char* name, float* value, long index, char* unit, long hostParameter,
                                    const ParamProgramme* rec, int) const
{
    if (unit != nullptr)
        std::memcpy(unit, "None", 5);
    const long id = hostParameter != 0 ? index : index + 100;
    const Desc* d = (id >= 0 && id <= kMaxId) ? find(static_cast<int>(id)) : nullptr;
    if (d == nullptr)
        return 0;
    copyText(name, kKeyNameSize, d->keyName);
    if (d->curve != 0)
    {
        if (value != nullptr)
            *value = static_cast<float>(d->row);
        return kEntryCurve;
    }
    if (value != nullptr)
        *value = getParameter(d->id, rec);
    return d->scrambled != 0 ? kEntryScrambled : 0;
}

int CParamManager::getNextParameterID(int id) const
{
    if (m_table == nullptr)
        return -1;
    if (id < 0)
        return m_table->entries[0].id;
    const Desc* d = find(id);
    if (d == nullptr)
        return -1;
    const std::size_t next = static_cast<std::size_t>(d - m_table->entries.data()) + 1;
    return next < m_table->entries.size() ? m_table->entries[next].id : -1;
}

float CParamManager::getParameterWeight(int id) const
{
    const Desc* d = find(id);
    return d != nullptr ? d->weight : 0.0f;
}
