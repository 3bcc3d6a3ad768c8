/*
 * Holds the compile-time checks on the program record's byte layout and the methods that fill,
 * tidy and read that record in place. A default fill gives a neutral sound and marks the extended
 * waveform as not yet derived; upgrade() then derives it from LFO_WAVE. Normalising snaps the
 * switches before it compares them with their levels, because the second step relies on the first.
 * The origin names are packed into one slash-separated field and split again under the same length
 * limits. All methods work directly on the record's own fields and allocate nothing.
 */
#include "ParamProgramme.h"

#include "ChoiceLists.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

// The layout is a persisted format: pin every field to its byte offset. ParamProgramme extends
// ParamProgrammeV1 by inheritance, which makes it formally not standard-layout; both compilers
// we build with place the derived members right after the base, and these checks prove it.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif

// The record must stay copyable as raw bytes, since it travels as an opaque chunk: a virtual
// method, or a member such as std::string, would fail here.
static_assert(std::is_trivially_copyable_v<ParamProgramme>);
static_assert(sizeof(ParamModul) == 12);
// 384 curve points of 4 bytes plus eleven settings of 4 bytes: 1536 + 44 = 1580. This is also the
// distance from one recorder block to the next.
static_assert(sizeof(ParamMotionRecorder) == 1580);
static_assert(sizeof(ParamProgrammeV1) == ParamProgrammeLayout::kSizeV1);
static_assert(sizeof(ParamProgramme) == ParamProgrammeLayout::kSize);
static_assert(sizeof(float) == 4 && sizeof(int32_t) == 4);

// The field's name becomes the assertion message, so a failed build says which member moved.
#define KLEO_AT(field, byte) static_assert(offsetof(ParamProgramme, field) == (byte), #field)

KLEO_AT(RANGE_OSC1, 0);
KLEO_AT(RANGE_OSC2, 4);
KLEO_AT(RANGE_OSC3, 8);
KLEO_AT(WAVE_OSC1, 12);
KLEO_AT(WAVE_OSC2, 16);
KLEO_AT(WAVE_OSC3, 20);
KLEO_AT(WIDTH_OSC1, 24);
KLEO_AT(WIDTH_OSC2, 28);
KLEO_AT(WIDTH_OSC3, 32);
KLEO_AT(ACCORD_OSC2, 36);
KLEO_AT(ACCORD_OSC3, 40);
KLEO_AT(KEYB_OSC3, 44);
KLEO_AT(MODUL_OSC, 48);
KLEO_AT(SYNCHRO_OSC1, 52);
KLEO_AT(ON_OSC1, 56);
KLEO_AT(ON_OSC2, 60);
KLEO_AT(ON_OSC3, 64);
KLEO_AT(ON_NOISE, 68);
KLEO_AT(ON_EXT, 72);
KLEO_AT(ON_ROSE, 76);
KLEO_AT(MODUL_FILTRE, 80);
KLEO_AT(KEYB_FOLLOW1_ON, 84);
KLEO_AT(KEYB_FOLLOW2_ON, 88);
KLEO_AT(MODE_ZONE, 92);
KLEO_AT(CANAL_MIDI, 96);
KLEO_AT(MODE_LEGATO, 100);
KLEO_AT(POLY_ON, 104);
KLEO_AT(UNISSON_ON, 108);
KLEO_AT(NBR_VOIES, 112);
KLEO_AT(SOFT_DIST, 116);
KLEO_AT(reserved120, 120);
KLEO_AT(MIXE_MODULATION, 124);
KLEO_AT(FINE_OSC2, 128);
KLEO_AT(FINE_OSC3, 132);
KLEO_AT(LEVEL_OSC1, 136);
KLEO_AT(LEVEL_OSC2, 140);
KLEO_AT(LEVEL_OSC3, 144);
KLEO_AT(LEVEL_NOISE, 148);
KLEO_AT(LEVEL_EXT, 152);
KLEO_AT(CUT_OFF, 156);
KLEO_AT(EMPHASIS, 160);
KLEO_AT(AMOUNT, 164);
KLEO_AT(TEMPS_ATTAQUE_VCF, 168);
KLEO_AT(TEMPS_DECAY_VCF, 172);
KLEO_AT(LEVEL_SUSTAIN_VCF, 176);
KLEO_AT(TEMPS_ATTAQUE_VCA, 180);
KLEO_AT(TEMPS_DECAY_VCA, 184);
KLEO_AT(LEVEL_SUSTAIN_VCA, 188);
KLEO_AT(Modulation, 192);
// Rows are 12 bytes apart and amount is a row's third float: 192 + 7 x 12 + 8 = 284 for the last
// row the matrix uses, and 192 + 19 x 12 + 8 = 428 for the last one stored.
KLEO_AT(Modulation[7].amount, 284);
KLEO_AT(Modulation[19].amount, 428);
KLEO_AT(LFO_RATE, 432);
KLEO_AT(LFO_WAVE, 436);
KLEO_AT(LFO_SYNC, 440);
KLEO_AT(VOLUME, 444);
KLEO_AT(PORTAMENTO, 448);
KLEO_AT(TUNE, 452);
KLEO_AT(DETUNE_VOIES, 456);
KLEO_AT(ON_GLIDE, 460);
KLEO_AT(ON_RELEASE, 464);
KLEO_AT(PEDAL_GLIDE, 468);
KLEO_AT(PEDAL_RELEASE, 472);
KLEO_AT(SPEED_CHORUS, 476);
KLEO_AT(DEPTH_CHORUS, 480);
KLEO_AT(DRY_WET_CHORUS, 484);
KLEO_AT(ON_CHORUS, 488);
KLEO_AT(TYPE_CHORUS, 492);
KLEO_AT(SPEED_DELAI_LEFT, 496);
KLEO_AT(DEPTH_DELAI_LEFT, 500);
KLEO_AT(SPEED_DELAI_RIGHT, 504);
KLEO_AT(DEPTH_DELAI_RIGHT, 508);
KLEO_AT(DRY_WET_DELAI, 512);
KLEO_AT(ON_DELAI, 516);
KLEO_AT(SYNC_DELAI, 520);
KLEO_AT(PITCH_WHEEL_CONTROL, 524);
KLEO_AT(MODULATION_WHEEL_CONTROL, 528);
KLEO_AT(FOOT_WHEEL_CONTROL, 532);
KLEO_AT(ARP_MODE, 536);
KLEO_AT(ARP_SPEED, 540);
KLEO_AT(ARP_SYNC, 544);
KLEO_AT(ARP_HOLD, 548);
KLEO_AT(ARP_OCTAVE, 552);
KLEO_AT(ARP_PLAY, 556);
KLEO_AT(ARP_REPEAT, 560);
KLEO_AT(TRAPPE_MODUL, 564);
KLEO_AT(PITCH_BEND_COARSE, 568);
KLEO_AT(PITCH_BEND_ACTIF, 572);
KLEO_AT(bankSelector, 576);
KLEO_AT(subBankSelector, 580);
KLEO_AT(presetSelector, 584);
KLEO_AT(ON_A440, 588);
// Where an offset has a constant in ParamProgrammeLayout, the check uses the constant, so the
// struct and the code that addresses the record by bytes cannot drift apart.
KLEO_AT(originPath, ParamProgrammeLayout::kOriginPath);
KLEO_AT(programName, ParamProgrammeLayout::kProgramName);
// The first member of the derived part. The name field ends at 690 + 50 = 740, a multiple of 4, so
// no padding comes between the base and this float.
KLEO_AT(KEYB_OSC2, 740);
KLEO_AT(reserved744, 744);
KLEO_AT(FORMANT_DRY_WET, 748);
KLEO_AT(FORMANT_Q, 752);
KLEO_AT(FORMANT_LISTENER_X, 756);
KLEO_AT(FORMANT_LISTENER_Y, 760);
KLEO_AT(FORMANT_A_X, 764);
KLEO_AT(FORMANT_A_Y, 768);
KLEO_AT(FORMANT_E_X, 772);
KLEO_AT(FORMANT_E_Y, 776);
KLEO_AT(FORMANT_I_X, 780);
KLEO_AT(FORMANT_I_Y, 784);
KLEO_AT(FORMANT_O_X, 788);
KLEO_AT(FORMANT_O_Y, 792);
KLEO_AT(FORMANT_U_X, 796);
KLEO_AT(FORMANT_U_Y, 800);
KLEO_AT(ON_FORMANT_FILTER, 804);
KLEO_AT(FORMANT_LFO_RATE, 808);
KLEO_AT(FORMANT_LFO_ON, 812);
KLEO_AT(ON_MOTION_RECORDER, 816);
KLEO_AT(Courbe[0].curve, ParamProgrammeLayout::kCurves[0]);
KLEO_AT(Courbe[1].curve, ParamProgrammeLayout::kCurves[1]);
KLEO_AT(Courbe[2].curve, ParamProgrammeLayout::kCurves[2]);
KLEO_AT(Courbe[3].curve, ParamProgrammeLayout::kCurves[3]);
// The settings follow the curve in each block: 820 + 384 x 4 = 2356, and each further block adds
// 1580.
KLEO_AT(Courbe[0].DEST, ParamProgrammeLayout::kRecorderSettings[0]);
KLEO_AT(Courbe[1].DEST, ParamProgrammeLayout::kRecorderSettings[1]);
KLEO_AT(Courbe[2].DEST, ParamProgrammeLayout::kRecorderSettings[2]);
KLEO_AT(Courbe[3].DEST, ParamProgrammeLayout::kRecorderSettings[3]);
KLEO_AT(Courbe[3].AMOUNT, 7136);
KLEO_AT(reservedAttributes, 7140);
KLEO_AT(controlMapId, ParamProgrammeLayout::kControlMapId);
KLEO_AT(LFO_WAVE_EXT, ParamProgrammeLayout::kLfoWaveExt);

#undef KLEO_AT

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Assigns field by field instead of clearing the block, because some fields must survive. A new
// field needs its own line here, or it keeps what the previous sound left in it.
void ParamProgrammeV1::setToDefaultV1()
{
    RANGE_OSC1 = 0.5f;
    RANGE_OSC2 = 0.5f;
    RANGE_OSC3 = 0.5f;
    WAVE_OSC1 = 0.5f;
    WAVE_OSC2 = 0.5f;
    WAVE_OSC3 = 0.5f;
    WIDTH_OSC1 = 0.5f;
    WIDTH_OSC2 = 0.5f;
    WIDTH_OSC3 = 0.5f;
    ACCORD_OSC2 = 0.5f;
    ACCORD_OSC3 = 0.5f;
    KEYB_OSC3 = 0.0f;
    MODUL_OSC = 0.0f;
    SYNCHRO_OSC1 = 0.0f;
    ON_OSC1 = 1.0f;
    ON_OSC2 = 1.0f;
    ON_OSC3 = 0.0f;
    ON_NOISE = 0.0f;
    ON_EXT = 0.0f;
    ON_ROSE = 0.0f;
    MODUL_FILTRE = 0.0f;
    KEYB_FOLLOW1_ON = 0.0f;
    KEYB_FOLLOW2_ON = 0.0f;
    MODE_ZONE = 0.0f;
    // CANAL_MIDI and the reserved word at byte 120 keep their values: a preset load must not
    // change the channel the instance listens on.
    MODE_LEGATO = 0.0f;
    POLY_ON = 0.0f;
    UNISSON_ON = 0.0f;
    // A plain number of voices, not a 0..1 setting.
    NBR_VOIES = 1.0f;
    SOFT_DIST = 0.0f;
    MIXE_MODULATION = 0.0f;
    FINE_OSC2 = 0.5f;
    FINE_OSC3 = 0.5f;
    LEVEL_OSC1 = 0.5f;
    LEVEL_OSC2 = 0.5f;
    LEVEL_OSC3 = 0.5f;
    LEVEL_NOISE = 0.5f;
    LEVEL_EXT = 0.5f;
    CUT_OFF = 0.5f;
    EMPHASIS = 0.0f;
    AMOUNT = 0.5f;
    TEMPS_ATTAQUE_VCF = 0.0f;
    TEMPS_DECAY_VCF = 0.5f;
    LEVEL_SUSTAIN_VCF = 0.5f;
    TEMPS_ATTAQUE_VCA = 0.0f;
    TEMPS_DECAY_VCA = 0.5f;
    LEVEL_SUSTAIN_VCA = 0.5f;

    // Covers all twenty stored rows, not just the eight in use, so the spare ones hold no
    // leftovers.
    for (ParamModul& row : Modulation)
        ModulationDefaut(&row);

    LFO_RATE = 0.5f;
    LFO_WAVE = 0.0f;
    LFO_SYNC = 0.0f;
    VOLUME = 0.5f;
    PORTAMENTO = 0.5f;
    TUNE = 0.5f;
    DETUNE_VOIES = 0.0f;
    ON_GLIDE = 0.0f;
    ON_RELEASE = 0.0f;
    PEDAL_GLIDE = 0.0f;
    PEDAL_RELEASE = 0.0f;
    SPEED_CHORUS = 0.5f;
    DEPTH_CHORUS = 0.5f;
    DRY_WET_CHORUS = 0.5f;
    ON_CHORUS = 0.0f;
    TYPE_CHORUS = 0.0f;
    SPEED_DELAI_LEFT = 0.5f;
    DEPTH_DELAI_LEFT = 0.5f;
    SPEED_DELAI_RIGHT = 0.5f;
    DEPTH_DELAI_RIGHT = 0.5f;
    DRY_WET_DELAI = 0.0f;
    ON_DELAI = 1.0f;
    SYNC_DELAI = 0.0f;
    PITCH_WHEEL_CONTROL = 0.5f;
    MODULATION_WHEEL_CONTROL = 0.0f;
    FOOT_WHEEL_CONTROL = 0.0f;
    ARP_MODE = 0.0f;
    ARP_SPEED = 0.0f;
    ARP_SYNC = 0.0f;
    ARP_HOLD = 0.0f;
    ARP_OCTAVE = 0.0f;
    ARP_PLAY = 0.0f;
    ARP_REPEAT = 0.0f;
    TRAPPE_MODUL = 0.0f;
    PITCH_BEND_COARSE = 1.0f;
    PITCH_BEND_ACTIF = 1.0f;
    // The three selectors keep the position in the preset tree.
    ON_A440 = 0.0f;

    // Only "defaut" and its NUL: the origin path and the tail of the name field keep theirs.
    std::memcpy(programName, "defaut", 7);
}

// Exactly 0.5 gives 0.0, and so does NaN, because its comparison is false.
void ParamProgrammeV1::normalizeBool(float& value)
{
    value = value > 0.5f ? 1.0f : 0.0f;
}

void ParamProgrammeV1::normalizeTristate(float& value)
{
    if (value < 0.3333333f)
        value = 0.0f;
    else if (value > 0.6666666f)
        value = 1.0f;
    else
        value = 0.5f;  // NaN included
}

void ParamProgrammeV1::normalizeOutput(float& onOff, float& level)
{
    if (onOff < 0.5f)
        level = 0.0f;
    else if (level <= 0.01f)
        onOff = 0.0f;
}

// Zeros would not be neutral here: destination 0 is VCO1 FM and source 0 is VCO 3. The "Off"
// entries are 32 and 12, stored as whole indices. The row must not be null.
void ParamProgrammeV1::ModulationDefaut(ParamModul* row)
{
    row->destination = static_cast<float>(kDstNone);
    row->source = static_cast<float>(kSrcNone);
    row->amount = 0.5f;
}

void ParamProgrammeV1::normalizeV1()
{
    // The switches come first: normalizeOutput() counts 0.5 as on and lets NaN through as on,
    // whereas normalizeBool() has turned both into 0.0 by the time the pairs are compared.
    for (float* f : {&KEYB_OSC3, &MODUL_OSC, &SYNCHRO_OSC1, &ON_OSC1, &ON_OSC2, &ON_OSC3, &ON_NOISE,
                     &ON_ROSE, &MODUL_FILTRE, &KEYB_FOLLOW1_ON, &KEYB_FOLLOW2_ON, &POLY_ON,
                     &UNISSON_ON, &SOFT_DIST, &ARP_PLAY, &TRAPPE_MODUL})
        normalizeBool(*f);
    // Kept out of the list above because its middle state, 0.5, would be lost there. LEVEL_EXT is
    // not tied to it.
    normalizeTristate(ON_EXT);
    normalizeOutput(ON_OSC1, LEVEL_OSC1);
    normalizeOutput(ON_OSC2, LEVEL_OSC2);
    normalizeOutput(ON_OSC3, LEVEL_OSC3);
    normalizeOutput(ON_NOISE, LEVEL_NOISE);
}

void ParamProgramme::setToDefault()
{
    setToDefaultV1();

    KEYB_OSC2 = 1.0f;
    reserved744 = 0.0f;
    FORMANT_DRY_WET = 0.5f;
    FORMANT_Q = 0.5f;
    FORMANT_LISTENER_X = 0.5f;
    FORMANT_LISTENER_Y = 0.5f;
    FORMANT_A_X = 0.5f;
    FORMANT_A_Y = 0.1f;
    FORMANT_E_X = 0.8f;
    FORMANT_E_Y = 0.4f;
    FORMANT_I_X = 0.7f;
    FORMANT_I_Y = 0.7f;
    FORMANT_O_X = 0.3f;
    FORMANT_O_Y = 0.7f;
    FORMANT_U_X = 0.2f;
    FORMANT_U_Y = 0.4f;
    ON_FORMANT_FILTER = 0.0f;
    FORMANT_LFO_RATE = 0.0f;
    FORMANT_LFO_ON = 1.0f;
    ON_MOTION_RECORDER = 0.0f;

    // A curve of zeros is what isMRCurvePresent() reports as no recording. The locators span the
    // full -1..1 range and no destination is chosen.
    for (ParamMotionRecorder& block : Courbe)
    {
        std::fill(std::begin(block.curve), std::end(block.curve), 0.0f);
        block.DEST = static_cast<float>(kDstNone);
        block.START = -1.0f;
        block.STOP = 1.0f;
        block.reserved3 = 0.0f;
        block.reserved4 = 1.0f;
        block.LOOP = 0.0f;
        block.QUANT = 0.0f;
        block.SPEED = 0.5f;
        block.READ = 1.0f;
        block.WRITE = 0.0f;
        block.AMOUNT = 1.0f;
    }

    // The reserved attribute words keep their values.
    controlMapId = 0;
    // Negative is the mark upgrade() looks for, so an LFO_WAVE loaded over these defaults is still
    // converted; 0.0 would pass for a real waveform and block that.
    LFO_WAVE_EXT = -1.0f;
}

void ParamProgramme::normalize()
{
    normalizeBool(KEYB_OSC2);
    normalizeBool(reserved744);
    normalizeV1();
}

// Runs once per record in effect: with LFO_WAVE in 0..1 the result is not negative, so a second
// call changes nothing. Old position k is stored as k/6 and becomes k/7, for example 0.5 (k = 3)
// becomes about 0.4286.
void ParamProgramme::upgrade()
{
    if (LFO_WAVE_EXT < 0.0f)
    {
        // The old waveform switch had seven positions spread over 0..1; the extended one has
        // the same seven laid out for zones of 1/7, with the top position kept inside its zone.
        LFO_WAVE_EXT = 6.0f * LFO_WAVE / 7.0f;
        // Reached by the old top position: 1.0 gives 6/7, which is replaced by a value about 0.01
        // lower.
        if (LFO_WAVE_EXT >= 0.85714287f)
            LFO_WAVE_EXT = 0.8471429f;
    }
}

bool ParamProgramme::isMRCurvePresent(int curve) const
{
    if (curve < 0 || curve >= kRecorders)
        return false;
    // One point that differs from 0.0 is enough, so a recording that is flat at zero counts as
    // absent.
    for (float point : Courbe[curve].curve)
        if (point != 0.0f)
            return true;
    return false;
}

// Never indexes outside the array: -1, 3 and 4 all give the last curve. isMRCurvePresent()
// differs, as it answers false for -1 and 4.
float* ParamProgramme::getCurve(int k)
{
    return Courbe[(k >= 0 && k < kRecorders - 1) ? k : kRecorders - 1].curve;
}

const float* ParamProgramme::getCurve(int k) const
{
    return Courbe[(k >= 0 && k < kRecorders - 1) ? k : kRecorders - 1].curve;
}

namespace
{
// Copies at most length characters and always ends the name inside its field.
void copyName(char* out, const char* text, std::size_t length)
{
    // Leaves room for the NUL: at most 23 characters go into the 24-byte field, and a length of 0
    // gives an empty name.
    length = std::min<std::size_t>(length, ParamProgrammeV1::kNameSize - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}
}  // namespace

void ParamProgramme::getOriginNames(char bank[kNameSize], char subBank[kNameSize], char preset[kNameSize]) const
{
    // The field ends in a NUL at byte 689, but read it bounded anyway.
    const std::size_t length = strnlen(originPath, kOriginPathSize);
    const char* text = originPath;
    const char* end = text + length;

    // std::find returns end when there is no slash, so the whole remaining text is then the name.
    // "Bass/Warm/Solo/2" splits into "Bass", "Warm" and "Solo/2".
    const char* slash = std::find(text, end, '/');
    copyName(bank, text, static_cast<std::size_t>(slash - text));
    // Stepping past a slash that was not found would go beyond the end; staying at end makes the
    // names that follow empty.
    text = slash == end ? end : slash + 1;

    slash = std::find(text, end, '/');
    copyName(subBank, text, static_cast<std::size_t>(slash - text));
    text = slash == end ? end : slash + 1;

    copyName(preset, text, static_cast<std::size_t>(end - text));
}

// A null name is written as an empty part, with both slashes still in place. A "/" inside the bank
// or sub-bank name moves the split when read back: bank "A/B" returns as bank "A" and sub-bank
// "B".
void ParamProgramme::setOriginNames(const char* bank, const char* subBank, const char* preset)
{
    // Three names of at most 23 characters and two slashes need 71 bytes, which fits both this
    // buffer and the 97 usable bytes of the field. Joining here first also lets the arguments
    // point into originPath itself.
    char joined[3 * kNameSize + 2] = {};
    std::size_t at = 0;
    auto append = [&](const char* text) {
        if (text == nullptr)
            return;
        const std::size_t length = strnlen(text, kNameSize - 1);
        std::memcpy(joined + at, text, length);
        at += length;
    };
    append(bank);
    joined[at++] = '/';
    append(subBank);
    joined[at++] = '/';
    append(preset);

    // Clears the whole field, so a shorter path leaves no remains of a longer one and the
    // terminating NUL is already there.
    std::memset(originPath, 0, kOriginPathSize);
    std::memcpy(originPath, joined, std::min<std::size_t>(at, kOriginPathSize - 1));
}

// Touches just the last byte of each field, at offsets 689 and 739; a shorter text with its own
// NUL is unchanged. Call it after raw bytes are copied in and before programName is read as a C
// string.
void ParamProgramme::terminateTexts()
{
    originPath[kOriginPathSize - 1] = '\0';
    programName[kProgramNameSize - 1] = '\0';
}
