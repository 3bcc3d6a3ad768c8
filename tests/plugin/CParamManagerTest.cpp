/*
 * Checks the table that describes the synthesizer's parameters: which field of ParamProgramme an
 * id leads to, and which names, flags, ranges and weights go with it. The ParamTable fixture
 * builds the table and a default record before its tests, since lookups find nothing until the
 * table exists. Some tests compare the entries with expectations written out here, and others go
 * through the calls built on them, which read and write values, give names, resolve key names and
 * supply a preset writer. An id with no entry, or an entry with no place in the record, must leave
 * the record untouched.
 */
#include "CParamManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
// GoogleTest makes a new fixture object for each TEST_F, so what one test writes to the record
// can't reach the next.
class ParamTable : public ::testing::Test
{
protected:
    CParamManager manager;
    // Zeroed here and given its defaults in SetUp, because setToDefault leaves some fields as they
    // were, CANAL_MIDI for one. The byte comparisons below need a record with known contents.
    ParamProgramme record{};

    void SetUp() override
    {
        manager.initParamDescTable();
        record.setToDefault();
    }

    // Gives the distance in bytes from the start of the fixture's record to one of its floats. The
    // pointer must lie inside this record, since one before it would wrap to a huge unsigned
    // number.
    std::size_t byteOf(const float* at) const
    {
        return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(at) -
                                        reinterpret_cast<const unsigned char*>(&record));
    }
};

// One expected table entry. The member pointer names the field in C++, so the expected address
// comes from the compiler and not from a byte offset copied by hand.
struct Entry
{
    int id;
    // null: the entry has no key name, so no text lookup leads to it
    const char* key;
    const char* display;  // null: none
    float ParamProgramme::*field;
};

// Each parameter with a single field of its own, checked against the field's real address.
const std::vector<Entry>& fieldEntries()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // Matrix and motion recorder fields are absent because they repeat by row;
    // MatrixAndRecorderEntries computes their ids instead.
    static const std::vector<Entry> t = {
        {kParamVolume, "VOLUME", "General Level", &ParamProgramme::VOLUME},
        {kParamPortamento, "PORTAMENTO", "Glide", &ParamProgramme::PORTAMENTO},
        {kParamTune, "TUNE", "Tune", &ParamProgramme::TUNE},
        {kParamDetuneVoies, "DETUNE_VOIES", "Voices/Osc detune", &ParamProgramme::DETUNE_VOIES},
        {kParamSpeedChorus, "SPEED_CHORUS", "Chorus Speed", &ParamProgramme::SPEED_CHORUS},
        {kParamDepthChorus, "DEPTH_CHORUS", "Chorus Depth", &ParamProgramme::DEPTH_CHORUS},
        {kParamDryWetChorus, "DRY_WET_CHORUS", "Chorus Dry/Wet", &ParamProgramme::DRY_WET_CHORUS},
        {kParamSpeedDelaiLeft, "SPEED_DELAI_LEFT", "Delay Time Left", &ParamProgramme::SPEED_DELAI_LEFT},
        {kParamDepthDelaiLeft, "DEPTH_DELAI_LEFT", "Delay FeedBack Left", &ParamProgramme::DEPTH_DELAI_LEFT},
        {kParamSpeedDelaiRight, "SPEED_DELAI_RIGHT", "Delay Time Right", &ParamProgramme::SPEED_DELAI_RIGHT},
        {kParamDepthDelaiRight, "DEPTH_DELAI_RIGHT", "Delay FeedBack Right", &ParamProgramme::DEPTH_DELAI_RIGHT},
        {kParamDryWetDelai, "DRY_WET_DELAI", "Delay Wet", &ParamProgramme::DRY_WET_DELAI},
        {kParamPitchWheelControl, "PITCH_WHEEL_CONTROL", "Pitch Bend Wheel", &ParamProgramme::PITCH_WHEEL_CONTROL},
        {kParamModulationWheelControl, "MODULATION_WHEEL_CONTROL", "Modulation Wheel",
         &ParamProgramme::MODULATION_WHEEL_CONTROL},
        {kParamFootWheelControl, "FOOT_WHEEL_CONTROL", "Expression Pedal", &ParamProgramme::FOOT_WHEEL_CONTROL},
        {kParamMixeModulation, "MIXE_MODULATION", "Mix Modulation", &ParamProgramme::MIXE_MODULATION},
        {kParamFineOsc2, "FINE_OSC2", "Fine Osc2", &ParamProgramme::FINE_OSC2},
        {kParamFineOsc3, "FINE_OSC3", "Fine Osc3", &ParamProgramme::FINE_OSC3},
        {kParamLevelOsc1, "LEVEL_OSC1", "Level Osc1", &ParamProgramme::LEVEL_OSC1},
        {kParamLevelOsc2, "LEVEL_OSC2", "Level Osc2", &ParamProgramme::LEVEL_OSC2},
        {kParamLevelOsc3, "LEVEL_OSC3", "Level Osc3", &ParamProgramme::LEVEL_OSC3},
        {kParamWidthOsc1, "WIDTH_OSC1", "Width Osc1", &ParamProgramme::WIDTH_OSC1},
        {kParamWidthOsc2, "WIDTH_OSC2", "Width Osc2", &ParamProgramme::WIDTH_OSC2},
        {kParamWidthOsc3, "WIDTH_OSC3", "Width Osc3", &ParamProgramme::WIDTH_OSC3},
        {kParamLevelNoise, "LEVEL_NOISE", "Level Noise", &ParamProgramme::LEVEL_NOISE},
        {kParamLevelExt, "LEVEL_EXT", "Level Ext", &ParamProgramme::LEVEL_EXT},
        {kParamCutOff, "CUT_OFF", "CutOff", &ParamProgramme::CUT_OFF},
        {kParamEmphasis, "EMPHASIS", "Emphasis", &ParamProgramme::EMPHASIS},
        {kParamAmount, "AMOUNT", "Amount", &ParamProgramme::AMOUNT},
        {kParamTempsAttaqueVcf, "TEMPS_ATTAQUE_VCF", "VCF Attack", &ParamProgramme::TEMPS_ATTAQUE_VCF},
        {kParamTempsDecayVcf, "TEMPS_DECAY_VCF", "VCF Decay", &ParamProgramme::TEMPS_DECAY_VCF},
        {kParamLevelSustainVcf, "LEVEL_SUSTAIN_VCF", "VCF Sustain", &ParamProgramme::LEVEL_SUSTAIN_VCF},
        {kParamTempsAttaqueVca, "TEMPS_ATTAQUE_VCA", "VCA Attack", &ParamProgramme::TEMPS_ATTAQUE_VCA},
        {kParamTempsDecayVca, "TEMPS_DECAY_VCA", "VCA Decay", &ParamProgramme::TEMPS_DECAY_VCA},
        {kParamLevelSustainVca, "LEVEL_SUSTAIN_VCA", "VCA Sustain", &ParamProgramme::LEVEL_SUSTAIN_VCA},
        {kParamLfoRate, "LFO_RATE", "Lfo Rate", &ParamProgramme::LFO_RATE},
        {kParamFormantListenerX, "FORMANT_LISTENER_X", "Vocal Filter X", &ParamProgramme::FORMANT_LISTENER_X},
        {kParamFormantListenerY, "FORMANT_LISTENER_Y", "Vocal Filter Y", &ParamProgramme::FORMANT_LISTENER_Y},
        {kParamFormantDryWet, "FORMANT_DRY_WET", "Vocal Filter Dry/wet", &ParamProgramme::FORMANT_DRY_WET},
        {kParamFormantQ, "FORMANT_Q", "Vocal Filter resonance", &ParamProgramme::FORMANT_Q},
        {kParamOnGlide, "ON_GLIDE", "Glide On", &ParamProgramme::ON_GLIDE},
        {kParamOnRelease, "ON_RELEASE", "Release On", &ParamProgramme::ON_RELEASE},
        {kParamPedalGlide, "PEDAL_GLIDE", "Pedal Glide", &ParamProgramme::PEDAL_GLIDE},
        {kParamPedalRelease, "PEDAL_RELEASE", "Pedal Release", &ParamProgramme::PEDAL_RELEASE},
        {kParamOnA440, "ON_A440", "", &ParamProgramme::ON_A440},
        {kParamArpMode, "ARP_MODE", "Arpegiator Mode", &ParamProgramme::ARP_MODE},
        {kParamArpSpeed, "ARP_SPEED", "Arpegiator Speed", &ParamProgramme::ARP_SPEED},
        {kParamArpSync, "ARP_SYNC", "Arpegiator Sync", &ParamProgramme::ARP_SYNC},
        {kParamArpHold, "ARP_HOLD", "Arpegiator Hold", &ParamProgramme::ARP_HOLD},
        {kParamArpOctave, "ARP_OCTAVE", "Arpegiator Octave ", &ParamProgramme::ARP_OCTAVE},
        {kParamArpPlay, "ARP_PLAY", "Arpegiator Play", &ParamProgramme::ARP_PLAY},
        {kParamArpRepeat, "ARP_REPEAT", "Arpegiator Repeat", &ParamProgramme::ARP_REPEAT},
        {kParamOnChorus, "ON_CHORUS", "Chorus On", &ParamProgramme::ON_CHORUS},
        {kParamTypeChorus, "TYPE_CHORUS", "Chorus Type", &ParamProgramme::TYPE_CHORUS},
        {kParamOnDelai, "ON_DELAI", "Delay On", &ParamProgramme::ON_DELAI},
        {kParamSyncDelai, "SYNC_DELAI", "Delay Sync", &ParamProgramme::SYNC_DELAI},
        {kParamPitchBendCoarse, "PITCH_BEND_COARSE", "PitchBend Coarse ", &ParamProgramme::PITCH_BEND_COARSE},
        {kParamPitchBendActif, "PITCH_BEND_ACTIF", nullptr, &ParamProgramme::PITCH_BEND_ACTIF},
        {kParamTrappeModul, "TRAPPE_MODUL", nullptr, &ParamProgramme::TRAPPE_MODUL},
        {kParamBankSelector, nullptr, nullptr, &ParamProgramme::bankSelector},
        {kParamSubBankSelector, nullptr, nullptr, &ParamProgramme::subBankSelector},
        {kParamPresetSelector, nullptr, nullptr, &ParamProgramme::presetSelector},
        {kParamRangeOsc1, "RANGE_OSC1", "Range Osc1", &ParamProgramme::RANGE_OSC1},
        {kParamRangeOsc2, "RANGE_OSC2", "Range Osc2", &ParamProgramme::RANGE_OSC2},
        {kParamRangeOsc3, "RANGE_OSC3", "Range Osc3", &ParamProgramme::RANGE_OSC3},
        {kParamWaveOsc1, "WAVE_OSC1", "Wave Osc1", &ParamProgramme::WAVE_OSC1},
        {kParamWaveOsc2, "WAVE_OSC2", "Wave Osc2", &ParamProgramme::WAVE_OSC2},
        {kParamWaveOsc3, "WAVE_OSC3", "Wave Osc3", &ParamProgramme::WAVE_OSC3},
        {kParamAccordOsc2, "ACCORD_OSC2", "Coarse Osc2", &ParamProgramme::ACCORD_OSC2},
        {kParamAccordOsc3, "ACCORD_OSC3", "Coarse Osc3", &ParamProgramme::ACCORD_OSC3},
        {kParamKeybOsc3, "KEYB_OSC3", "Osc3 Keyb. Ctrl.", &ParamProgramme::KEYB_OSC3},
        {kParamModulOsc, "MODUL_OSC", "Osc. Modulation", &ParamProgramme::MODUL_OSC},
        {kParamSynchroOsc1, "SYNCHRO_OSC1", "Sync. Osc1=>Osc2", &ParamProgramme::SYNCHRO_OSC1},
        {kParamOnOsc1, "ON_OSC1", "Osc1 On", &ParamProgramme::ON_OSC1},
        {kParamOnOsc2, "ON_OSC2", "Osc2 On", &ParamProgramme::ON_OSC2},
        {kParamOnOsc3, "ON_OSC3", "Osc3 On", &ParamProgramme::ON_OSC3},
        {kParamOnNoise, "ON_NOISE", "Noise On", &ParamProgramme::ON_NOISE},
        {kParamOnExt, "ON_EXT", "Ext. On", &ParamProgramme::ON_EXT},
        {kParamOnRose, "ON_ROSE", "Pink Noise", &ParamProgramme::ON_ROSE},
        {kParamModulFiltre, "MODUL_FILTRE", "Filter Modulation", &ParamProgramme::MODUL_FILTRE},
        {kParamKeybFollow1On, "KEYB_FOLLOW1_ON", "Keyb. Follow1", &ParamProgramme::KEYB_FOLLOW1_ON},
        {kParamKeybFollow2On, "KEYB_FOLLOW2_ON", "Keyb. Follow2", &ParamProgramme::KEYB_FOLLOW2_ON},
        {kParamModeZone, "MODE_ZONE", "", &ParamProgramme::MODE_ZONE},
        {kParamModeLegato, "MODE_LEGATO", "Legato On", &ParamProgramme::MODE_LEGATO},
        {kParamPolyOn, "POLY_ON", "Poly On", &ParamProgramme::POLY_ON},
        {kParamUnissonOn, "UNISSON_ON", "Unison On", &ParamProgramme::UNISSON_ON},
        {kParamNbrVoies, "NBR_VOIES", "", &ParamProgramme::NBR_VOIES},
        {kParamCanalMidi, "CANAL_MIDI", "", &ParamProgramme::CANAL_MIDI},
        {kParamSoftDist, "SOFT_DIST", "Soft Clipping", &ParamProgramme::SOFT_DIST},
        {kParamLfoWave, "LFO_WAVE", "Wave Lfo", &ParamProgramme::LFO_WAVE},
        {kParamLfoSync, "LFO_SYNC", "Lfo Sync", &ParamProgramme::LFO_SYNC},
        {kParamKeybOsc2, "KEYB_OSC2", "Osc2 Keyb. Ctrl.", &ParamProgramme::KEYB_OSC2},
        {kParamFormantAX, "FORMANT_A_X", "Vocal Filter 'A' X", &ParamProgramme::FORMANT_A_X},
        {kParamFormantAY, "FORMANT_A_Y", "Vocal Filter 'A' Y", &ParamProgramme::FORMANT_A_Y},
        {kParamFormantEX, "FORMANT_E_X", "Vocal Filter 'E' X", &ParamProgramme::FORMANT_E_X},
        {kParamFormantEY, "FORMANT_E_Y", "Vocal Filter 'E' Y", &ParamProgramme::FORMANT_E_Y},
        {kParamFormantIX, "FORMANT_I_X", "Vocal Filter 'I' X", &ParamProgramme::FORMANT_I_X},
        {kParamFormantIY, "FORMANT_I_Y", "Vocal Filter 'I' Y", &ParamProgramme::FORMANT_I_Y},
        {kParamFormantOX, "FORMANT_O_X", "Vocal Filter 'O' X", &ParamProgramme::FORMANT_O_X},
        {kParamFormantOY, "FORMANT_O_Y", "Vocal Filter 'O' Y", &ParamProgramme::FORMANT_O_Y},
        {kParamFormantUX, "FORMANT_U_X", "Vocal Filter 'U' X", &ParamProgramme::FORMANT_U_X},
        {kParamFormantUY, "FORMANT_U_Y", "Vocal Filter 'U' Y", &ParamProgramme::FORMANT_U_Y},
        {kParamFormantLfoRate, "FORMANT_LFO_RATE", "Vocal Filter Lfo Rate", &ParamProgramme::FORMANT_LFO_RATE},
        {kParamFormantLfoOn, "FORMANT_LFO_ON", "Vocal Filter Lfo On", &ParamProgramme::FORMANT_LFO_ON},
        {kParamLfoWaveExt, "LFO_WAVE_EXT", "Wave Lfo", &ParamProgramme::LFO_WAVE_EXT},
        {kParamOnFormantFilter, "ON_FORMANT_FILTER", nullptr, &ParamProgramme::ON_FORMANT_FILTER},
        {kParamOnMotionRecorder, "ON_MOTION_RECORDER", nullptr, &ParamProgramme::ON_MOTION_RECORDER},
    };
    return t;
}
}  // namespace

// Compares the address that valuePtr works out with the address of the field itself. Two entries
// with swapped places would fail here, even though both addresses lie inside the record.
TEST_F(ParamTable, EveryFieldEntryPointsAtItsField)
{
    for (const Entry& e : fieldEntries())
    {
        SCOPED_TRACE("id " + std::to_string(e.id));
        const CParamManager::Desc* d = manager.find(e.id);
        // Stops the test at a missing entry, because the lines below dereference d.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->id, e.id);
        EXPECT_EQ(d->valuePtr(&record), &(record.*e.field));
        // Entries outside the recorders carry row -1; the recorder switches carry 1 to 4.
        EXPECT_EQ(d->row, -1);
        if (e.key == nullptr)
            EXPECT_EQ(d->keyName, nullptr);
        else
            EXPECT_STREQ(d->keyName, e.key);
        // Null and empty are kept apart: ON_A440 has an empty display name, PITCH_BEND_ACTIF has
        // none.
        if (e.display == nullptr)
            EXPECT_EQ(d->displayName, nullptr);
        else
            EXPECT_STREQ(d->displayName, e.display);
        // Short names exist for exactly the ids below kParamHostCount. The effect shows in
        // getParameterName, where id 47 gives "VocQ" but id 120 gets the built text "param 120".
        EXPECT_EQ(d->shortName != nullptr, e.id < kParamHostCount);
        EXPECT_EQ(d->curve, 0);
    }
}

TEST_F(ParamTable, MatrixAndRecorderEntries)
{
    for (int r = 0; r < 8; ++r)
    {
        SCOPED_TRACE("row " + std::to_string(r));
        const std::string n = std::to_string(r + 1);
        const CParamManager::Desc* amount = manager.find(kParamMatrixAmountFirst + r);
        // Destination and source ids alternate from kParamMatrixFirst, while the amounts form a
        // run of their own. With MODULATION01_INPUT at 169 the first id is 168, so the last
        // source, r = 7, is 168 + 1 + 14 = 183.
        const CParamManager::Desc* dest = manager.find(kParamMatrixFirst + 2 * r);
        const CParamManager::Desc* src = manager.find(kParamMatrixFirst + 1 + 2 * r);
        ASSERT_TRUE(amount && dest && src);
        EXPECT_EQ(amount->valuePtr(&record), &record.Modulation[r].amount);
        EXPECT_EQ(dest->valuePtr(&record), &record.Modulation[r].destination);
        EXPECT_EQ(src->valuePtr(&record), &record.Modulation[r].source);
        // Key names count the rows from 1, but the display name of the amount counts from 0: row 0
        // is "MODULATION01_AMOUNT" as a key and "Amount Mod0" on display.
        EXPECT_STREQ(amount->keyName, ("MODULATION0" + n + "_AMOUNT").c_str());
        EXPECT_STREQ(dest->keyName, ("MODULATION0" + n + "_OUTPUT").c_str());
        EXPECT_STREQ(src->keyName, ("MODULATION0" + n + "_INPUT").c_str());
        EXPECT_STREQ(amount->displayName, ("Amount Mod" + std::to_string(r)).c_str());
        EXPECT_EQ(dest->displayName, nullptr);
        // Each range ends at the last index of the matching choice list: kModDestinations accepts
        // indexes up to 35 and kModSources up to 15. A list that grows needs its range raised as
        // well.
        EXPECT_EQ(dest->rangeMax, 35.0f);
        EXPECT_EQ(src->rangeMax, 15.0f);
        // Just the last two rows are scrambled, r = 6 and 7, which are MODULATION07 and
        // MODULATION08 by key name. The flag changes the type that a key lookup reports, from -1
        // to -100.
        EXPECT_EQ(dest->scrambled, r >= 6 ? 1 : 0);
        EXPECT_EQ(src->midi, 0);
    }

    // Key name endings in id order within one recorder. The null slots, two reserved words and
    // WRITE at 10, have an entry and a place in the record but no key name.
    const char* names[12] = {"RECORDER", "DEST", "START", "STOP", nullptr, nullptr,
                             "LOOP", "QUANT", "SPEED", "READ", nullptr, "AMOUNT"};
    // Eleven addresses serve twelve ids, since the switch at j = 0 has no float behind it. The
    // order must follow the ids, so j = 1 pairs with settings[0], which is DEST.
    float* settings[11];
    for (int k = 0; k < 4; ++k)
    {
        ParamMotionRecorder& b = record.Courbe[k];
        float* s[11] = {&b.DEST, &b.START, &b.STOP, &b.reserved3, &b.reserved4, &b.LOOP,
                        &b.QUANT, &b.SPEED, &b.READ, &b.WRITE, &b.AMOUNT};
        std::copy(std::begin(s), std::end(s), settings);
        for (int j = 0; j < 12; ++j)
        {
            // A recorder takes twelve ids in a row. The numbers in the other tests fit this: the
            // switch of recorder 1 is 187, DEST of recorder 2 is 187 + 12 + 1 = 200, and the
            // switch of recorder 4 is 187 + 36 = 223.
            const int id = recorderParamId(k, j);
            SCOPED_TRACE("id " + std::to_string(id));
            const CParamManager::Desc* d = manager.find(id);
            ASSERT_NE(d, nullptr);
            if (names[j] == nullptr)
                EXPECT_EQ(d->keyName, nullptr);
            else
                EXPECT_STREQ(d->keyName, ("COURBE" + std::to_string(k + 1) + "_" + names[j]).c_str());
            // The switch stands for a recorder's whole curve, so it is marked as a curve, holds
            // the recorder's number from 1 and has no value pointer. Code that uses valuePtr must
            // expect this null.
            if (j == 0)
            {
                EXPECT_EQ(d->curve, 1);
                EXPECT_EQ(d->row, k + 1);
                EXPECT_EQ(d->valuePtr(&record), nullptr);
            }
            else
                EXPECT_EQ(d->valuePtr(&record), settings[j - 1]);
            // DEST, START and STOP are the scrambled entries of a recorder. SPEED at 8 and AMOUNT
            // at 11 are the two open to MIDI, and the same two have a display name.
            EXPECT_EQ(d->scrambled, (j >= 1 && j <= 3) ? 1 : 0);
            EXPECT_EQ(d->midi, (j == 8 || j == 11) ? 1 : 0);
            EXPECT_EQ(d->displayName != nullptr, j == 8 || j == 11);
        }
    }
    // These texts are written out because they don't follow one pattern: recorders 1 and 3 end in
    // their number, recorder 4 has none.
    EXPECT_STREQ(manager.find(kParamCourbe1Speed)->displayName, "Read Speed Ratio #1");
    EXPECT_STREQ(manager.find(kParamCourbe4Speed)->displayName, "Read Speed Ratio");
    EXPECT_STREQ(manager.find(kParamCourbe3Amount)->displayName, "Modulation Amount #3");
    EXPECT_STREQ(manager.find(kParamCourbe4Amount)->displayName, "Modulation Amount");
}

TEST_F(ParamTable, IdsFlagsAndWeights)
{
    std::vector<int> ids;
    // -1 both starts the walk and ends it. Going through getNextParameterID also shows that it
    // steps over the gaps between ids.
    for (int id = manager.getNextParameterID(-1); id >= 0; id = manager.getNextParameterID(id))
        ids.push_back(id);
    // Ids 0 to 47 are 48 entries and ids 100 to 234 are 135, which makes 183; the four ids in the
    // set below have no entry, which leaves 179.
    ASSERT_EQ(ids.size(), 179u);
    std::set<int> missing = {112, 184, 185, 186};
    for (int id = 0; id <= kParamLastRecordId; ++id)
    {
        const bool has = manager.find(id) != nullptr;
        // The ids from 48 to 99 are a gap between the two ranges, so find must give null there
        // too.
        const bool expected = (id <= 47 || id >= 100) && missing.count(id) == 0;
        EXPECT_EQ(has, expected) << id;
    }
    EXPECT_EQ(manager.find(235), nullptr);
    EXPECT_EQ(manager.find(-1), nullptr);
    // The last id and an id without an entry both end the walk. The successor of 112 is -1 and not
    // 113, so a caller has to continue from an id that exists.
    EXPECT_EQ(manager.getNextParameterID(234), -1);
    EXPECT_EQ(manager.getNextParameterID(112), -1);

    // The exceptions among the ids below 168. A new entry there is expected to be open to MIDI
    // unless it is added to this set.
    const std::set<int> notMidi = {kParamPitchWheelControl, kParamModulationWheelControl,
                                   kParamFootWheelControl,  kParamPedalGlide,
                                   kParamPedalRelease,      kParamOnA440,
                                   kParamTypeChorus,        kParamPitchBendCoarse,
                                   kParamPitchBendActif,    kParamTrappeModul,
                                   kParamBankSelector,      kParamSubBankSelector,
                                   kParamPresetSelector,    kParamModeZone,
                                   kParamNbrVoies,          kParamCanalMidi,
                                   kParamOnFormantFilter,   kParamOnMotionRecorder};
    const std::set<int> notInterpolated = {kParamFineOsc2, kParamFineOsc3, kParamAccordOsc2, kParamAccordOsc3};
    const std::set<int> scrambled = {kParamModulation07Amount, kParamModulation08Amount, kParamFormantListenerX,
                                     kParamFormantListenerY,   kParamFormantDryWet,      kParamFormantQ,
                                     kParamKeybOsc2,           kParamFormantLfoRate,     kParamModulation07Output,
                                     kParamModulation07Input,  kParamModulation08Output, kParamModulation08Input};
    for (int id : ids)
    {
        SCOPED_TRACE("id " + std::to_string(id));
        const CParamManager::Desc* d = manager.find(id);
        // From 168 up this set doesn't apply; matrix sources and recorder entries have MIDI rules
        // of their own, which MatrixAndRecorderEntries checks by row.
        if (id < 168)
        {
            EXPECT_EQ(d->midi != 0, notMidi.count(id) == 0);
        }
        EXPECT_EQ(d->interpolated != 0, notInterpolated.count(id) == 0);
        // The bound takes in the scrambled matrix rows, ids 180 to 183, and leaves the recorder
        // entries to their own test.
        if (id < 184)
        {
            EXPECT_EQ(d->scrambled != 0, scrambled.count(id) != 0);
        }
        EXPECT_EQ(d->reserved, 0);
    }
    EXPECT_EQ(manager.find(kParamModeZone)->rangeMax, 2.0f);
    EXPECT_EQ(manager.find(kParamNbrVoies)->rangeMax, 9.0f);
    EXPECT_EQ(manager.find(kParamCanalMidi)->rangeMax, 0.0f);
    EXPECT_EQ(manager.find(kParamLfoWave)->rangeMax, 1.0f);

    // An expected weight with the ids that share it.
    struct Weight
    {
        float weight;
        std::vector<int> ids;
    };
    const Weight weights[] = {
        {10.0f, {kParamFineOsc2,  kParamFineOsc3,   kParamLevelOsc1,       kParamLevelOsc2,       kParamLevelOsc3,
                 kParamWidthOsc1, kParamWidthOsc2,  kParamWidthOsc3,       kParamLevelNoise,      kParamCutOff,
                 kParamEmphasis,  kParamAmount,     kParamTempsAttaqueVcf, kParamTempsAttaqueVca, kParamArpPlay,
                 kParamRangeOsc1, kParamRangeOsc2,  kParamRangeOsc3,       kParamWaveOsc1,        kParamWaveOsc2,
                 kParamWaveOsc3,  kParamAccordOsc2, kParamAccordOsc3}},
        {6.0f,
         {kParamPortamento,      kParamMixeModulation, kParamTempsDecayVcf, kParamLevelSustainVcf, kParamTempsDecayVca,
          kParamLevelSustainVca, kParamLfoRate,        kParamArpMode,       kParamArpOctave,       kParamKeybOsc3,
          kParamModulOsc,        kParamSynchroOsc1,    kParamModulFiltre,   kParamKeybFollow1On,   kParamKeybFollow2On,
          kParamModeLegato,      kParamUnissonOn,      kParamSoftDist,      kParamLfoWave,         kParamKeybOsc2,
          kParamLfoWaveExt}},
        {2.0f,
         {kParamDetuneVoies, kParamSpeedChorus, kParamDepthChorus, kParamDryWetChorus, kParamSpeedDelaiLeft,
          kParamDepthDelaiLeft, kParamSpeedDelaiRight, kParamDepthDelaiRight, kParamDryWetDelai, kParamLevelExt,
          kParamArpSpeed, kParamArpSync, kParamArpHold, kParamArpRepeat, kParamOnChorus, kParamTypeChorus,
          kParamOnDelai, kParamSyncDelai}},
        {2.0f / 3.0f, {kParamNbrVoies}},
    };
    // Collects the ids found in a group, so that the loop after it can demand a weight of exactly
    // 0 from the rest. A parameter that gains a weight without being listed fails there.
    std::set<int> weighted;
    for (const Weight& w : weights)
        for (int id : w.ids)
        {
            // Compared with a small tolerance, because 2/3 has no exact float and may differ in
            // the last bits with the way it is computed.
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
    EXPECT_EQ(manager.getParameterWeight(kParamVolume), 0.0f);
}

TEST_F(ParamTable, ValuesWithoutPlaceAreNeitherReadNorWritten)
{
    // A full copy to compare with, so a stray write shows wherever in the record it lands.
    ParamProgramme before = record;
    // Three kinds of id without a place: 112 and 184 to 186 are holes in the table, 1000 and -5
    // lie outside it, and 187 and 199 are the switches of recorders 1 and 2, whose value pointer
    // is null.
    for (int id : {112, 184, 185, 186, 187, 199, 1000, -5})
    {
        SCOPED_TRACE("id " + std::to_string(id));
        EXPECT_EQ(manager.getParameter(id, &record), 0.0f);
        manager.setParameter(id, 0.123f, &record);
        EXPECT_EQ(0, std::memcmp(&before, &record, sizeof record));
    }

    manager.setParameter(kParamModulation02Output, 17.0f, &record);
    // Pins the stored layout: the second row's destination sits at byte 204, word 51, and the last
    // row's amount at byte 284, word 71. Chunks enter the record as raw bytes, so moving a field
    // would change what saved data means.
    EXPECT_EQ(byteOf(&record.Modulation[1].destination), 204u);
    EXPECT_EQ(record.Modulation[1].destination, 17.0f);
    manager.setParameter(kParamModulation08Amount, 0.25f, &record);
    EXPECT_EQ(byteOf(&record.Modulation[7].amount), 284u);
    EXPECT_EQ(record.Modulation[7].amount, 0.25f);
    EXPECT_EQ(manager.getParameter(kParamModulation08Amount, &record), 0.25f);
    // A null record reads as 0 even though the id is valid.
    EXPECT_EQ(manager.getParameter(kParamVolume, nullptr), 0.0f);
}

TEST_F(ParamTable, Names)
{
    char text[64];
    struct ShortCase
    {
        int id;
        const char* want;
    };
    // An id with a short name gives that name, another existing id gives a text built from its
    // number, and an id without an entry gives an empty text.
    const ShortCase shortCases[] = {{1, "Glide"}, {15, "defMixModul"}, {120, "param 120"}, {234, "param 234"},
                                    {50, ""},     {-3, ""},            {47, "VocQ"}};
    for (const ShortCase& c : shortCases)
    {
        // Filled with 'x' so that a name left unwritten or without its terminator can't match by
        // chance, the empty results included.
        std::memset(text, 'x', sizeof text);
        manager.getParameterName(c.id, text);
        EXPECT_STREQ(text, c.want) << c.id;
    }
    // A host buffer smaller than the name gets a cut, terminated text.
    manager.getParameterName(kParamMixeModulation, text, 4);
    // Size 4 holds three characters of "defMixModul" and the terminator.
    EXPECT_STREQ(text, "def");

    EXPECT_STREQ(manager.ParamName(kParamVolume), "General Level");
    // The three empty results have different causes: an empty display name, a null one, and no
    // entry at all. ParamName gives an empty string and not null for each, so the result can be
    // used as text directly.
    EXPECT_STREQ(manager.ParamName(kParamOnA440), "");
    EXPECT_STREQ(manager.ParamName(kParamBankSelector), "");
    EXPECT_STREQ(manager.ParamName(999), "");
    EXPECT_TRUE(manager.isMidiAutomated(kParamVolume));
    EXPECT_FALSE(manager.isMidiAutomated(kParamModulationWheelControl));
    EXPECT_FALSE(manager.isMidiAutomated(112));
}

TEST_F(ParamTable, KeyNameLookups)
{
    struct Case
    {
        const char* name;
        // 0 for an unknown name, -1 for a plain value, -100 for a scrambled one and -(row + 1) for
        // a recorder switch, so COURBE3_RECORDER gives -4.
        long type;
        long id;  // -1: not written
    };
    // A name has to match in full and in case: "volume", "VOLUMEX" and "VOLUM" all miss VOLUME.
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
        // Starts at -1 to show when the lookup leaves it alone, which it does for unknown names
        // and for recorder switches.
        long id = -1;
        EXPECT_EQ(manager.GetTypeParametre(c.name, &id), c.type);
        EXPECT_EQ(id, c.id);
    }
    long id = -1;
    EXPECT_EQ(manager.GetTypeParametre(nullptr, &id), 0);

    manager.AffecteParametre("CUT_OFF", 0.75f, &record);
    EXPECT_EQ(record.CUT_OFF, 0.75f);
    ParamProgramme before = record;
    // A recorder switch is a known name with no float behind it, so assigning to it must change
    // nothing, just like an unknown name.
    manager.AffecteParametre("COURBE1_RECORDER", 0.75f, &record);
    manager.AffecteParametre("nothing", 0.75f, &record);
    EXPECT_EQ(0, std::memcmp(&before, &record, sizeof record));
}

TEST_F(ParamTable, PresetFileWriterEntries)
{
    struct Case
    {
        // With host 1 this is the id itself; with host 0 the id is index + 100, so index 87 means
        // id 187.
        long index;
        long host;
        // 0 for a plain value, 100 for a scrambled one, 384 for a recorder switch. It is also 0
        // when there is no entry, so 0 alone doesn't tell whether a name was written.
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
        // No case expects -1, so an output that was never written fails.
        float value = -1.0f;
        EXPECT_EQ(manager.GetNomParametre(name, &value, c.index, unit, c.host, &record, 0), c.result);
        EXPECT_STREQ(name, c.name);
        // A recorder switch has no float to read and reports its recorder number instead, 4.0 for
        // COURBE4_RECORDER.
        EXPECT_EQ(value, c.value);
        EXPECT_STREQ(unit, "None");
    }
    // Without an entry the name buffer stays as it was. This differs from id 120 above, which has
    // an entry but no key name and therefore gets an empty text.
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
    // A manager of its own instead of the fixture's, because SetUp would already have built the
    // table.
    CParamManager manager;
    ParamProgramme record{};
    EXPECT_EQ(manager.find(kParamVolume), nullptr);
    EXPECT_EQ(manager.getNextParameterID(-1), -1);
    // The write must be dropped: VOLUME starts at 0 from the braces, so a stored 1.0 would show.
    manager.setParameter(kParamVolume, 1.0f, &record);
    EXPECT_EQ(record.VOLUME, 0.0f);
}
