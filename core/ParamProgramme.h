#pragma once

#include <cstddef>
#include <cstdint>

// The program record: every setting of one sound in one flat block of 7,188 bytes. It is the
// plug-in's working state, the unit that preset files fill, the unit the sound map compares and
// morphs, and the opaque chunk that hosts keep in their projects, so its byte layout is a
// persisted format: every field below sits at a fixed byte offset (checked at compile time in
// ParamProgramme.cpp) and must never move.
//
// All words are 32-bit and in the machine's byte order. Continuous settings are normalised to
// 0..1, switches are 0.0 or 1.0, choices hold index/(count - 1) or a whole index. Many fields
// legitimately hold values outside 0..1 (matrix cells, recorder settings, voice count, MIDI
// channel, the extended LFO waveform), so nothing here clamps; the code that turns a value into
// an integer or a table index checks it against that parameter's own range.
//
// Field names are the parameters' key names (the names of the preset text file).

// One modulation-matrix row.
struct ParamModul
{
    float destination;  // 0..35, 32 = none
    float source;       // 0..15, 12 = none
    float amount;       // 0..1
};

// The first 740 bytes: the older layout.
struct ParamProgrammeV1
{
    static constexpr int kMatrixRows = 20;
    static constexpr int kUsedMatrixRows = 8;
    static constexpr int kOriginPathSize = 98;
    static constexpr int kProgramNameSize = 50;
    static constexpr int kNameSize = 24;  // one bank, sub-bank or preset name with its NUL
    static constexpr std::size_t kMatrixOffset = 192;
    static constexpr std::size_t kMatrixRowSize = 12;

    // Bytes 0-191: oscillators, mixer, filter, envelopes.
    float RANGE_OSC1;
    float RANGE_OSC2;
    float RANGE_OSC3;
    float WAVE_OSC1;
    float WAVE_OSC2;
    float WAVE_OSC3;
    float WIDTH_OSC1;
    float WIDTH_OSC2;
    float WIDTH_OSC3;
    float ACCORD_OSC2;
    float ACCORD_OSC3;
    float KEYB_OSC3;
    float MODUL_OSC;
    float SYNCHRO_OSC1;
    float ON_OSC1;
    float ON_OSC2;
    float ON_OSC3;
    float ON_NOISE;
    float ON_EXT;
    float ON_ROSE;
    float MODUL_FILTRE;
    float KEYB_FOLLOW1_ON;
    float KEYB_FOLLOW2_ON;
    float MODE_ZONE;
    float CANAL_MIDI;
    float MODE_LEGATO;
    float POLY_ON;
    float UNISSON_ON;
    float NBR_VOIES;
    float SOFT_DIST;
    float reserved120;
    float MIXE_MODULATION;
    float FINE_OSC2;
    float FINE_OSC3;
    float LEVEL_OSC1;
    float LEVEL_OSC2;
    float LEVEL_OSC3;
    float LEVEL_NOISE;
    float LEVEL_EXT;
    float CUT_OFF;
    float EMPHASIS;
    float AMOUNT;
    float TEMPS_ATTAQUE_VCF;
    float TEMPS_DECAY_VCF;
    float LEVEL_SUSTAIN_VCF;
    float TEMPS_ATTAQUE_VCA;
    float TEMPS_DECAY_VCA;
    float LEVEL_SUSTAIN_VCA;

    // Bytes 192-431: twenty rows, of which the first eight are the matrix.
    ParamModul Modulation[kMatrixRows];

    // Bytes 432-591: LFO, global, chorus, delay, wheels, arpeggiator, pitch bend, selectors.
    float LFO_RATE;
    float LFO_WAVE;
    float LFO_SYNC;
    float VOLUME;
    float PORTAMENTO;
    float TUNE;
    float DETUNE_VOIES;
    float ON_GLIDE;
    float ON_RELEASE;
    float PEDAL_GLIDE;
    float PEDAL_RELEASE;
    float SPEED_CHORUS;
    float DEPTH_CHORUS;
    float DRY_WET_CHORUS;
    float ON_CHORUS;
    float TYPE_CHORUS;
    float SPEED_DELAI_LEFT;
    float DEPTH_DELAI_LEFT;
    float SPEED_DELAI_RIGHT;
    float DEPTH_DELAI_RIGHT;
    float DRY_WET_DELAI;
    float ON_DELAI;
    float SYNC_DELAI;
    float PITCH_WHEEL_CONTROL;
    float MODULATION_WHEEL_CONTROL;
    float FOOT_WHEEL_CONTROL;
    float ARP_MODE;
    float ARP_SPEED;
    float ARP_SYNC;
    float ARP_HOLD;
    float ARP_OCTAVE;
    float ARP_PLAY;
    float ARP_REPEAT;
    float TRAPPE_MODUL;
    float PITCH_BEND_COARSE;
    float PITCH_BEND_ACTIF;
    float bankSelector;     // index/count of the current bank
    float subBankSelector;  // index/count of the current sub-bank
    float presetSelector;   // index/count of the current preset
    float ON_A440;

    // Bytes 592-739: text. Both fields always end inside themselves (byte 689 and byte 739 are
    // kept NUL by every writer), so they can be read as C strings.
    char originPath[kOriginPathSize];    // "bank/sub-bank/preset"
    char programName[kProgramNameSize];  // the host's program name

    // Writes the defaults of bytes 0-739, except the MIDI channel, the reserved word at byte
    // 120, the three selectors, the origin path and the tail of the name field.
    void setToDefaultV1();
    // Snaps the switches to 0.0/1.0, ON_EXT to its three states and makes the four
    // switch/level pairs consistent.
    void normalizeV1();

    static void normalizeBool(float& value);
    static void normalizeTristate(float& value);
    static void normalizeOutput(float& onOff, float& level);
    static void ModulationDefaut(ParamModul* row);
};

// One motion-recorder block: the curve and its eleven settings.
struct ParamMotionRecorder
{
    static constexpr int kPoints = 384;
    // Curve points lie in -kPointLimit..kPointLimit (a recording writes -0.5..0.5; the curve
    // editor and the views draw -1..1).
    static constexpr float kPointLimit = 1.0f;

    float curve[kPoints];
    float DEST;       // destination, 32 = none
    float START;      // start locator, -1..1
    float STOP;       // stop locator, -1..1
    float reserved3;  // stored and re-sent, no other effect
    float reserved4;  // stored and re-sent, no other effect
    float LOOP;
    float QUANT;
    float SPEED;
    float READ;
    float WRITE;      // write mode
    float AMOUNT;
};

// The whole record.
struct ParamProgramme : ParamProgrammeV1
{
    static constexpr int kRecorders = 4;
    static constexpr int kReservedAttributes = 10;

    // Bytes 740-819: the newer settings.
    float KEYB_OSC2;
    float reserved744;  // an on/off word without a parameter
    float FORMANT_DRY_WET;
    float FORMANT_Q;
    float FORMANT_LISTENER_X;
    float FORMANT_LISTENER_Y;
    float FORMANT_A_X;
    float FORMANT_A_Y;
    float FORMANT_E_X;
    float FORMANT_E_Y;
    float FORMANT_I_X;
    float FORMANT_I_Y;
    float FORMANT_O_X;
    float FORMANT_O_Y;
    float FORMANT_U_X;
    float FORMANT_U_Y;
    float ON_FORMANT_FILTER;
    float FORMANT_LFO_RATE;
    float FORMANT_LFO_ON;
    float ON_MOTION_RECORDER;

    // Bytes 820-7139. The engine reads and writes the curves in place for the life of the
    // record, so the record must not move once the engine has their addresses.
    ParamMotionRecorder Courbe[kRecorders];

    // Bytes 7140-7179: the older sound-attribute block; nothing computes or reads it, chunks
    // carry it through.
    float reservedAttributes[kReservedAttributes];

    int32_t controlMapId;  // byte 7180: the MIDI control-map configuration of this sound
    float LFO_WAVE_EXT;    // byte 7184: negative in records written before it existed

    void setToDefault();
    void normalize();
    // Derives LFO_WAVE_EXT from LFO_WAVE in a record that predates it.
    void upgrade();
    // Curve 0..3 holds a recording (any point not 0.0; a NaN point counts); false for any
    // other number.
    bool isMRCurvePresent(int curve) const;

    // Curve k's points; any k outside 0..2 gives curve 3 (the editor's convention).
    float* getCurve(int k);
    const float* getCurve(int k) const;

    // The origin path as three names: up to the first "/" the bank, up to the next "/" the
    // sub-bank, the rest (further "/" included) the preset; each cut to 23 characters and
    // NUL-terminated in its 24-byte field. A missing part gives an empty name.
    void getOriginNames(char bank[kNameSize], char subBank[kNameSize], char preset[kNameSize]) const;
    // Joins "bank/sub-bank/preset" into the origin path, cut to fit, always terminated.
    void setOriginNames(const char* bank, const char* subBank, const char* preset);

    // Puts the NUL bytes that end the two text fields back in place (after a chunk restore).
    void terminateTexts();
};

// Byte offsets that other code relies on.
namespace ParamProgrammeLayout
{
constexpr std::size_t kSize = 7188;
constexpr std::size_t kSizeV1 = 740;
constexpr std::size_t kWords = kSize / 4;
constexpr std::size_t kMatrix = 192;
constexpr std::size_t kMatrixRowSize = 12;
constexpr std::size_t kOriginPath = 592;
constexpr std::size_t kProgramName = 690;
constexpr std::size_t kCurves[4] = {820, 2400, 3980, 5560};
constexpr std::size_t kRecorderSettings[4] = {2356, 3936, 5516, 7096};
constexpr std::size_t kControlMapId = 7180;
constexpr std::size_t kLfoWaveExt = 7184;
}  // namespace ParamProgrammeLayout
