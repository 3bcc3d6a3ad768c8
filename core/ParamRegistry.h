/*
 * Holds the plug-in's parameter table as compile-time data, with the small constexpr functions
 * that query it. An id indexes kParamSlots, which gives a position in kParamRows; the row then
 * tells a caller where the value lives, how far it may go, and which ParamApply handler, engine
 * code and argument carry its change. Matrix and recorder ids are laid out in regular strides, so
 * plain arithmetic moves between an id and its matrix row or recorder. Nothing here changes at run
 * time, so there is no call order to respect. Two static assertions stop the build if the rows
 * leave id order or a choice range departs from its list.
 */
#pragma once

#include "ChoiceLists.h"
#include "EngineCode.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The one list of the plug-in's parameters: every id named once (ParamId), the ids that only
// travel among the editor's widgets, and one row per parameter with its key name (preset text
// files), display name (editor), short name (host), place in the program record, ranges, flags,
// sound-map weight and the engine route its changes take. CParamManager builds its descriptors
// from the rows; parameter application reads the route of a changed id from its row. The values
// are stored in chunks, preset files, control maps and layouts: never renumber.
//
// Only the standard library and the engine's codes: no GUI, no record type (the offsets are the
// record's byte offsets, checked against its fields by the parameter table's tests).

// ---- Parameter ids ------------------------------------------------------------------------------

enum ParamId : int
{
    // 0..47: the host-visible, automatable parameters.
    kParamVolume = 0,
    // Each enumerator spells out its value, so adding or removing a name cannot shift the ones
    // after it. Keep it so: a value left implicit would depend on its neighbour, and stored ids
    // would then point at other parameters.
    kParamPortamento = 1,
    kParamTune = 2,
    kParamDetuneVoies = 3,
    // The chorus settings are split over two id ranges: 4..6 here for the continuous ones, 113 and
    // 114 for the switch and the type. In the record they lie together, at byte offsets 476 to
    // 492.
    kParamSpeedChorus = 4,
    kParamDepthChorus = 5,
    kParamDryWetChorus = 6,
    kParamSpeedDelaiLeft = 7,
    kParamDepthDelaiLeft = 8,
    kParamSpeedDelaiRight = 9,
    kParamDepthDelaiRight = 10,
    kParamDryWetDelai = 11,
    // The three performance controls, 12..14, are host parameters whose rows lack kParamMidi, so
    // they are not offered to controller learning as the other host parameters are. Their
    // sound-map weight is 0.
    kParamPitchWheelControl = 12,
    kParamModulationWheelControl = 13,
    kParamFootWheelControl = 14,
    kParamMixeModulation = 15,
    // Fine tuning (16, 17) and its coarse counterpart (129, 130) are the four parameters without
    // kParamInterpolated. A morph takes them from the heaviest source, because the mean of two
    // tunings would be an interval that neither sound has.
    kParamFineOsc2 = 16,
    kParamFineOsc3 = 17,
    kParamLevelOsc1 = 18,
    kParamLevelOsc2 = 19,
    kParamLevelOsc3 = 20,
    // Width ids 21..23 sit in the record at offsets 24, 28 and 32, before parameters with lower
    // ids. Id order and record order are independent, so an offset has to be read from the row and
    // never computed from the id.
    kParamWidthOsc1 = 21,
    kParamWidthOsc2 = 22,
    kParamWidthOsc3 = 23,
    kParamLevelNoise = 24,
    kParamLevelExt = 25,
    kParamCutOff = 26,
    kParamEmphasis = 27,
    kParamAmount = 28,
    kParamTempsAttaqueVcf = 29,
    kParamTempsDecayVcf = 30,
    kParamLevelSustainVcf = 31,
    kParamTempsAttaqueVca = 32,
    kParamTempsDecayVca = 33,
    kParamLevelSustainVca = 34,
    kParamLfoRate = 35,
    // The names count matrix rows from 1, while the table's row and arg fields and the display
    // names count from 0. Modulation04 is therefore row 3, shown as "Amount Mod3".
    kParamModulation01Amount = 36,
    kParamModulation02Amount = 37,
    kParamModulation03Amount = 38,
    kParamModulation04Amount = 39,
    kParamModulation05Amount = 40,
    kParamModulation06Amount = 41,
    kParamModulation07Amount = 42,
    kParamModulation08Amount = 43,
    // The listener point travels the same routes as the five vowel points at 153..162 and is told
    // apart by its argument: 5 here, 0..4 for the vowels.
    kParamFormantListenerX = 44,
    kParamFormantListenerY = 45,
    kParamFormantDryWet = 46,
    kParamFormantQ = 47,
    // 100..167: switches, choices, internal values and the newer settings.
    kParamOnGlide = 100,
    kParamOnRelease = 101,
    // The pedal switches reach the engine by the same route and code as the on switches: 102 pairs
    // with 100 for glide, 103 with 101 for release. Unlike the on switches, the pedal ones cannot
    // be learnt by a MIDI controller.
    kParamPedalGlide = 102,
    kParamPedalRelease = 103,
    kParamOnA440 = 104,
    // Ids 105..111 are the whole arpeggiator. They are consecutive, share one route and one code,
    // and occupy offsets 536 to 560 in the same order.
    kParamArpMode = 105,
    kParamArpSpeed = 106,
    kParamArpSync = 107,
    kParamArpHold = 108,
    kParamArpOctave = 109,
    kParamArpPlay = 110,
    kParamArpRepeat = 111,
    // Value 112 is skipped: no enumerator and no row uses it, so paramRow(112) is null. Code that
    // walks 100..167 must expect that hole.
    kParamOnChorus = 113,
    kParamTypeChorus = 114,
    kParamOnDelai = 115,
    kParamSyncDelai = 116,
    kParamPitchBendCoarse = 117,
    kParamPitchBendActif = 118,
    kParamTrappeModul = 119,
    // The three selectors have no key name, display name or short name. With no key, preset text
    // has no name to hold them under, although each still has its place in the record.
    kParamBankSelector = 120,
    kParamSubBankSelector = 121,
    kParamPresetSelector = 122,
    // An oscillator's range, wave, coarse tuning and on switch share one route and one code. For
    // oscillator 2 these are ids 124, 127, 129 and 135, each with argument 1. Oscillator 1 has no
    // coarse or fine tuning id.
    kParamRangeOsc1 = 123,
    kParamRangeOsc2 = 124,
    kParamRangeOsc3 = 125,
    kParamWaveOsc1 = 126,
    kParamWaveOsc2 = 127,
    kParamWaveOsc3 = 128,
    kParamAccordOsc2 = 129,
    kParamAccordOsc3 = 130,
    kParamKeybOsc3 = 131,
    kParamModulOsc = 132,
    // The id is named after oscillator 1, but its display name reads Osc1=>Osc2 and its route and
    // code are named for oscillator 2.
    kParamSynchroOsc1 = 133,
    kParamOnOsc1 = 134,
    kParamOnOsc2 = 135,
    kParamOnOsc3 = 136,
    kParamOnNoise = 137,
    kParamOnExt = 138,
    kParamOnRose = 139,
    kParamModulFiltre = 140,
    kParamKeybFollow1On = 141,
    kParamKeybFollow2On = 142,
    // Zone mode, voice count (147) and MIDI channel (148) are the applied values without
    // kParamHeldToRange that have no choice list either. They are whole numbers whose limits stand
    // directly in their rows: 0..2, 0..9 and 0..16.
    kParamModeZone = 143,
    kParamModeLegato = 144,
    kParamPolyOn = 145,
    kParamUnissonOn = 146,
    kParamNbrVoies = 147,
    kParamCanalMidi = 148,
    kParamSoftDist = 149,
    kParamLfoWave = 150,
    kParamLfoSync = 151,
    // The keyboard switch of oscillator 2 lives far from that of oscillator 3: id 152 at offset
    // 740 and scrambled in preset files, against id 131 at offset 44 and stored plainly. Their
    // route and code are the same.
    kParamKeybOsc2 = 152,
    // The vowel points alternate X and Y in the order A, E, I, O, U. Vowel v has its X at id 153 +
    // 2v and its Y one above, with the X at byte 764 + 8v. For O, v is 3, which gives id 159 and
    // offset 788.
    kParamFormantAX = 153,
    kParamFormantAY = 154,
    kParamFormantEX = 155,
    kParamFormantEY = 156,
    kParamFormantIX = 157,
    kParamFormantIY = 158,
    kParamFormantOX = 159,
    kParamFormantOY = 160,
    kParamFormantUX = 161,
    kParamFormantUY = 162,
    kParamFormantLfoRate = 163,
    kParamFormantLfoOn = 164,
    // A second LFO wave parameter beside kParamLfoWave (150), with the same display name, weight
    // and route. Its value is kept at offset 7184, past the recorders' settings, where the other
    // LFO values lie at 432 to 440.
    kParamLfoWaveExt = 165,
    kParamOnFormantFilter = 166,
    kParamOnMotionRecorder = 167,
    // 168..183: the modulation matrix, destination then source of rows 0..7.
    kParamModulation01Output = 168,
    // In each pair the destination has the even id and the source the odd one. Row 3 thus has its
    // destination at 174 and its source at 175, while its amount is far away at 39.
    kParamModulation01Input = 169,
    kParamModulation02Output = 170,
    kParamModulation02Input = 171,
    kParamModulation03Output = 172,
    kParamModulation03Input = 173,
    kParamModulation04Output = 174,
    kParamModulation04Input = 175,
    kParamModulation05Output = 176,
    kParamModulation05Input = 177,
    kParamModulation06Output = 178,
    kParamModulation06Input = 179,
    kParamModulation07Output = 180,
    kParamModulation07Input = 181,
    kParamModulation08Output = 182,
    kParamModulation08Input = 183,
    // 187..234: twelve per motion recorder (ParamRecorderSetting), recorders 1..4.
    kParamCourbe1Recorder = 187,
    // The single-value settings of a recorder, from here to the amount, are four bytes apart in
    // the record, and the same setting of the next recorder lies 1580 bytes on. Speed is 2384 for
    // the first recorder and 2384 + 3 x 1580 = 7124 for the fourth.
    kParamCourbe1Dest = 188,
    kParamCourbe1Start = 189,
    kParamCourbe1Stop = 190,
    kParamCourbe1Reserved1 = 191,
    kParamCourbe1Reserved2 = 192,
    kParamCourbe1Loop = 193,
    kParamCourbe1Quant = 194,
    kParamCourbe1Speed = 195,
    kParamCourbe1Read = 196,
    kParamCourbe1Write = 197,
    kParamCourbe1Amount = 198,
    kParamCourbe2Recorder = 199,
    kParamCourbe2Dest = 200,
    kParamCourbe2Start = 201,
    kParamCourbe2Stop = 202,
    kParamCourbe2Reserved1 = 203,
    kParamCourbe2Reserved2 = 204,
    kParamCourbe2Loop = 205,
    kParamCourbe2Quant = 206,
    kParamCourbe2Speed = 207,
    kParamCourbe2Read = 208,
    kParamCourbe2Write = 209,
    kParamCourbe2Amount = 210,
    kParamCourbe3Recorder = 211,
    kParamCourbe3Dest = 212,
    kParamCourbe3Start = 213,
    kParamCourbe3Stop = 214,
    kParamCourbe3Reserved1 = 215,
    kParamCourbe3Reserved2 = 216,
    kParamCourbe3Loop = 217,
    kParamCourbe3Quant = 218,
    kParamCourbe3Speed = 219,
    kParamCourbe3Read = 220,
    kParamCourbe3Write = 221,
    kParamCourbe3Amount = 222,
    kParamCourbe4Recorder = 223,
    kParamCourbe4Dest = 224,
    kParamCourbe4Start = 225,
    kParamCourbe4Stop = 226,
    kParamCourbe4Reserved1 = 227,
    kParamCourbe4Reserved2 = 228,
    kParamCourbe4Loop = 229,
    kParamCourbe4Quant = 230,
    kParamCourbe4Speed = 231,
    kParamCourbe4Read = 232,
    kParamCourbe4Write = 233,
    kParamCourbe4Amount = 234,
};

// The ranges the ids fall in.
constexpr int kParamHostCount = 48;                         // ids 0..47 are the host's
// Ids 48..99 belong to neither range and have no rows. Host ids equal their index in kParamRows
// because they start at 0 without gaps; that ends here, as id 100 is at index 48.
constexpr int kParamFirstInternal = kParamOnGlide;          // 100: the first id the host never sees
// For matrix row 5 the amount is 36 + 5 = 41, which is kParamModulation06Amount.
constexpr int kParamMatrixAmountFirst = kParamModulation01Amount;  // + row
// For matrix row 5 the destination is 168 + 2 x 5 = 178 and the source 179. Going back, (id - 168)
// / 2 is the row and the remainder tells destination from source.
constexpr int kParamMatrixFirst = kParamModulation01Output;  // + 2 x row: destination, + 1: source
constexpr int kParamMatrixLast = kParamModulation08Input;
constexpr int kParamRecorderFirst = kParamCourbe1Recorder;   // + 12 x recorder + setting
// Counts ids, not bytes, and must equal the number of entries in ParamRecorderSetting. Were the
// two to differ, recorderParamId and recorderOfParam would land on a neighbouring setting or
// recorder.
constexpr int kParamRecorderStride = 12;
constexpr int kParamRecorders = 4;
// Does three jobs: it sizes kParamSlots, bounds the lookup in paramRow, and is the line above
// which isEditorOnlyParam claims an id for the editor. A record parameter numbered above it would
// be out of reach of the table until this constant moves, and moving it runs into the editor ids
// from 237.
constexpr int kParamLastRecordId = kParamCourbe4Amount;      // 234: the record's last parameter

// The settings of one motion recorder, as offsets from its first id.
enum ParamRecorderSetting : int
{
    kParamRecorderCurve = 0,  // the curve (no single value); changed, the editor's curve-display refresh
    // A choice from the same destination list as the matrix rows use, so an entry added to
    // kModDestinations widens both. Its applied range comes from the list's top().
    kParamRecorderDest = 1,
    // Start and stop are the settings whose applied range goes below zero, -1 to 1. Code that
    // assumes 0 to 1 for every continuous parameter would cut off half of it.
    kParamRecorderStart = 2,
    kParamRecorderStop = 3,
    // The reserved settings keep their ids and their four bytes each, so that the settings after
    // them stay in place. Their rows have no key name, so preset text has no name for them.
    kParamRecorderReserved1 = 4,
    kParamRecorderReserved2 = 5,
    kParamRecorderLoop = 6,
    // A whole-number choice from kQuantisations, applied without kParamHeldToRange.
    kParamRecorderQuant = 7,
    // Speed and amount are the recorder settings with a display name and the kParamMidi flag. A
    // MIDI controller may learn them, but not the other ten.
    kParamRecorderSpeed = 8,
    kParamRecorderRead = 9,
    // Has a place in the record but, unlike kParamRecorderRead, no key name, so preset text does
    // not name it.
    kParamRecorderWrite = 10,
    kParamRecorderAmount = 11,
};

// Turns a recorder (0..3) and a setting (0..11) into an id. Recorder 2 with kParamRecorderSpeed
// gives 187 + 24 + 8 = 219, kParamCourbe3Speed: the recorder counts from 0 and the enumerator
// names from 1.
constexpr int recorderParamId(int recorder, int setting)
{
    // Neither argument is checked. A setting of 12 would slide to the next recorder's first id, as
    // 187 + 0 + 12 = 199, and recorder 4 would give 235 or more, past the record's ids.
    return kParamRecorderFirst + kParamRecorderStride * recorder + setting;
}

// One setting's ids of the four recorders, in recorder order.
constexpr std::array<int, kParamRecorders> recorderParamIds(int setting)
{
    // The braces fill the array with zeros first. A constexpr function before C++20 may not
    // declare an uninitialised variable, so they are needed although the loop overwrites every
    // element.
    std::array<int, kParamRecorders> ids{};
    // For kParamRecorderDest this yields 188, 200, 212 and 224, so the array index is the recorder
    // number.
    for (int k = 0; k < kParamRecorders; ++k)
        ids[static_cast<std::size_t>(k)] = recorderParamId(k, setting);
    return ids;
}

// The recorder (0..3) whose `setting` id is id; -1 for any other id.
constexpr int recorderOfParam(int id, int setting)
{
    // The distance from the first recorder's id for this setting. A match lies a whole number of
    // strides above it: 0, 12, 24 or 36.
    const int offset = id - recorderParamId(0, setting);
    // All three tests are needed. Id 211 with setting 0 has offset 24, so recorder 2; id 212
    // leaves a remainder of 1 and fails; id 235 gives 48 / 12 = 4, one recorder too many. The sign
    // test comes first because C++ division keeps the sign: id 163 has offset -24, which divides
    // evenly and would otherwise return -2 instead of -1.
    return offset >= 0 && offset % kParamRecorderStride == 0 && offset / kParamRecorderStride < kParamRecorders
               ? offset / kParamRecorderStride
               : -1;
}

// Ids that only travel among the editor's widgets: the record keeps nothing of them, the engine
// and the host never hear of them (isEditorOnlyParam).
constexpr int kParamOpenPageTick = 186;  // the open page's curve-display tick
// recorderParamId(k, kParamRecorderCurve): recorder k's curve-display refresh
constexpr int kParamEditCurrentCurve = 237;   // open the curve editor on the current curve
// Kept apart from kParamEditCurrentCurve (237), which names no recorder. Here the recorder is part
// of the id: id - 238 gives k, so 240 opens recorder 2's curve.
constexpr int kParamEditCurveFirst = 238;     // + k: open it on recorder k's curve (k 0..3)
// Equals the first id + kParamRecorders - 1. More recorders would need more ids here, and 242 is
// already taken.
constexpr int kParamEditCurveLast = 241;
constexpr int kParamRecordButton = 242;       // the bar's motion-record button
constexpr int kParamSoundMapButton = 243;     // the bar's sound-map button
// Requests to switch a section on, in this order: vowel filter, motion recorder, matrix, chorus,
// delay.
constexpr int kParamSectionRequestFirst = 244;
// Position in the block carries the meaning: id - kParamSectionRequestFirst gives 0 for the vowel
// filter up to 4 for the delay. Reordering the five would change which section a position stands
// for.
constexpr int kParamVowelSectionRequest = 244;
constexpr int kParamRecorderSectionRequest = 245;
constexpr int kParamMatrixSectionRequest = 246;
constexpr int kParamChorusSectionRequest = 247;
constexpr int kParamDelaySectionRequest = 248;
// Must stay equal to the last request above, so that a range test covers the whole block. Values
// 249..252, between it and the learn ids, have no name.
constexpr int kParamSectionRequestLast = 248;
constexpr int kParamLearnMin = 253;           // the learn window's range
constexpr int kParamLearnMax = 254;
// Closes the run of single ids. It is not the largest number an editor id can have, since the
// highlight ids start at 100000, which is why isEditorOnlyParam sets no upper bound.
constexpr int kParamLastEditorId = 254;       // the editor's ids end here
// Far enough above the other ids that the sum can be undone: 100026 is the highlight of id 26, the
// cutoff. The sum is above the record's last id, so paramRow returns null for it; subtract the
// base before looking up the control's row.
constexpr int kParamHighlightBase = 100000;   // + id: the highlight of the control of id

// ---- Rows ---------------------------------------------------------------------------------------

// How a change of the parameter reaches the engine: the handler of parameter application, the
// engine code it sends (the first, for the detune and the delay switches, which send several;
// kParamNoCode for the direct setters and the patching) and its argument (an oscillator, a matrix
// row, a vowel point, a recorder).
enum class ParamApply : uint8_t
{
    kVolume,
    // Portamento time alone. The glide switch and glide pedal go by kPedalGlide with another code.
    kGlide,
    kMasterTune,
    // The detune row's code is just the first of those the handler sends, so searching the rows
    // for a code does not find everything that may send it.
    kDetune,
    // Five parameters share this route with the same code and argument 0. The route alone
    // therefore does not say which chorus setting changed; that takes the id.
    kChorus,
    // Carries both the time and the feedback of the left side. The right side has a route and a
    // code of its own, so a change on one side does not take the other's route.
    kDelayLeft,
    kDelayRight,
    // The wet level alone. The delay's on and sync switches name the same code first but go by
    // kDelaySwitches, because they send more than this one.
    kDelayLevel,
    kBend,
    // Serves the modulation wheel and the expression pedal, which differ in the code of their rows
    // and not in arg.
    kWheel,
    // Used by the modulation mix alone. The four switches that take part in the routing use
    // kModRoutingAll with the same engine code, so a row's code is not enough to choose the
    // handler.
    kModRouting,
    // Oscillators 2 and 3 are told apart by the code, kEngineFineOsc2 or kEngineFineOsc3. Both
    // rows have argument 0, so arg must not be read as an oscillator here.
    kFine,
    // Covers the three oscillators, the noise and the external input, all under one code and
    // argument 0.
    kMixerLevels,
    // The oscillator is in arg (0..2) as well as in the code. The code is one of the
    // kEngineWaveOsc values, whereas the wave choice itself goes by kOscillator with a
    // kEngineRangeOsc code.
    kWidth,
    kFilter,
    // The filter and amplifier envelopes send the same code, kEngineEnvelope, from separate
    // routes. The route is what keeps them apart, as both have argument 0.
    kFilterEnvelope,
    kAmplifierEnvelope,
    kLfo,
    // The matrix route that sends an engine code. The destination and source of the same row are
    // patching and carry kParamNoCode; arg is the matrix row, 0..7, in all three.
    kMatrixAmount,
    // Here arg is the point being moved: 0..4 for the vowels A, E, I, O, U and 5 for the listener.
    // X and Y have separate routes, so a diagonal drag arrives as two changes.
    kFormantX,
    kFormantY,
    kFormantDryWet,
    kFormantQ,
    kPedalGlide,
    kPedalRelease,
    kTestTone,
    kArpeggiator,
    kDelaySwitches,
    // Takes both the coarse bend value and its companion switch (118).
    kBendRange,
    kMatrixSwitch,
    // Bank, sub-bank and preset selectors. Their rows carry no engine code.
    kSelectors,
    // Eleven rows come here: range, wave and on switch for three oscillators, and coarse tuning
    // for oscillators 2 and 3. The argument is the oscillator, 0..2, and matches the code.
    kOscillator,
    kModRoutingAll,
    kSyncOsc2,
    // Joins the noise switch with the pink noise switch, so either change goes out under the one
    // noise colour code.
    kNoise,
    kExternalInput,
    kKeyboardFollow,
    // Six rows share this route: zone, legato, poly, unison, voice count and also the MIDI
    // channel.
    kVoiceMode,
    kSoftClipping,
    kFormantLfoRate,
    kFormantLfoState,
    kFormantFilter,
    // The switch of the whole recorder section, id 167. The recorders' own settings go by
    // kRecorder.
    kRecorderSection,
    kMatrixDestination,
    kMatrixSource,
    // Takes all 48 recorder ids, with the recorder (0..3) in arg. The setting is not in the row;
    // it follows from the id, as id - recorderParamId(arg, 0). For 219 with argument 2 that is 8,
    // the speed.
    kRecorder,
};

// Marks rows whose handler sends no engine message, such as the vowel filter, the recorders and
// the matrix patching. Compare with this name before sending a row's code.
constexpr long kParamNoCode = 0;

// Each flag is one bit, so a row combines them with |. MIDI, interpolated and held to range give 1
// + 4 + 16 = 21. The underlying type leaves 32, 64 and 128 free; a larger bit would not fit the
// row's flags field and its braces would refuse to compile.
enum ParamFlag : uint8_t
{
    kParamMidi = 1,          // may be learnt by a MIDI controller
    // Set on the four curve ids, 187, 199, 211 and 223. Their rows also carry range and
    // interpolation flags, so test this one first: there is no single number behind the row to
    // clamp or morph.
    kParamCurve = 2,         // a motion-recorder curve: no single value
    // A property of the value and not of its control: switches and list choices carry it too. Such
    // a mean can fall between whole numbers, as 0.5 for a switch that is on in one of two equally
    // weighted sounds.
    kParamInterpolated = 4,  // morphed by weighted mean (else taken from the heaviest source)
    // Part of the preset text format. Adding or removing it on a row changes how the stored text
    // of that parameter is read, so existing preset files would give other values. It is set per
    // parameter: matrix rows 6 and 7 have it and rows 0..5 do not.
    kParamScrambled = 8,     // stored scrambled in preset files
    // Missing from every row that has a choice list, and from zone mode, voice count and MIDI
    // channel.
    kParamHeldToRange = 16,  // applied held to its applied range (else a whole-number choice)
};

// An aggregate filled by position, so the field order is part of the table. A field inserted in
// the middle shifts the later values of each row, and where the types happen to convert, the
// compiler may not object. Add new fields at the end with a default, as choices does.
struct ParamRow
{
    ParamId id;
    // The name in preset text, and so as fixed as the id: renaming it cuts the link to files
    // already written. The selectors, the reserved recorder settings and the recorder write
    // switches have none; check for null before comparing.
    const char* key;        // null: none
    // For showing, not for finding: ids 150 and 165 both read "Wave Lfo". Matrix destinations and
    // sources, among others, have null here.
    const char* display;    // null: none
    // Set for ids 0..47 and null for the rest, in step with kParamHostCount.
    const char* shortName;  // the host's; null: none
    // Check for -1 before adding it to a record address. For a matrix cell, row and cell give the
    // place instead; for a curve, row gives its number.
    int32_t offset;         // byte offset in the program record; -1: a matrix cell or a curve
    // The two uses count differently: matrix rows from 0, curves from 1. Recorder 0's curve has
    // row 1 while its arg is 0, so the two fields are not interchangeable.
    int8_t row;             // matrix row (cell), or curve number 1..4; -1: none
    // Also separates the two kinds of row whose offset is -1: a matrix cell has 0, 4 or 8 here, a
    // curve has -1.
    int8_t cell;            // byte offset in the matrix row: 0 destination, 4 source, 8 amount
    // Not a limit to clamp with. The MIDI channel row has 0 here and an applied range up to 16,
    // and recorder destinations have 1 where the applied range runs to the end of the list.
    float rangeMax;         // informative
    // The limits that count when a value is applied, both inclusive. Most rows use 0 to 1;
    // recorder start and stop use -1 to 1, and list choices run from 0 to the list's top().
    float appliedLow, appliedHigh;
    // Runs from 0 to 10 in the table. The matrix, the vowel filter and the recorders have 0, as do
    // volume and tune, while the oscillators, the filter and the attack times have 10.
    float weight;           // sound-map weight
    uint8_t flags;          // ParamFlag
    // Chooses the handler; code and arg only have meaning together with it. The same code appears
    // under different routes, and arg may be an oscillator, a matrix row, a point or a recorder.
    ParamApply apply;
    long code;              // EngineCode
    // Rows whose handler needs no argument hold 0, which is also a real oscillator, matrix row,
    // vowel and recorder. The value alone cannot say whether it is used; the route does.
    int8_t arg;
    // Rows that end at arg get the default, so the pointer can be followed without a null test and
    // a plain parameter is recognised by a count of 0. This works because the field is last and a
    // shorter initialiser leaves it out.
    const ParamChoiceList* choices = &kNoChoices;  // a choice parameter's list; its range follows the list
};

// clang-format off
inline constexpr ParamRow kParamRows[] = {
    {kParamVolume, "VOLUME", "General Level", "Volume", 444, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kVolume, kEngineOutputLevel, 0},
    {kParamPortamento, "PORTAMENTO", "Glide", "Glide", 448, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kGlide, kEngineGlide, 0},
    {kParamTune, "TUNE", "Tune", "Tune", 452, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kMasterTune, kEngineMasterTune, 0},
    {kParamDetuneVoies, "DETUNE_VOIES", "Voices/Osc detune", "VoicTune", 456, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kDetune, kEngineDetune, 0},
    {kParamSpeedChorus, "SPEED_CHORUS", "Chorus Speed", "SpeCho", 476, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kChorus, kEngineChorus, 0},
    {kParamDepthChorus, "DEPTH_CHORUS", "Chorus Depth", "DepCho", 480, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kChorus, kEngineChorus, 0},
    {kParamDryWetChorus, "DRY_WET_CHORUS", "Chorus Dry/Wet", "DrWeCho", 484, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kChorus, kEngineChorus, 0},
    {kParamSpeedDelaiLeft, "SPEED_DELAI_LEFT", "Delay Time Left", "SpeDelL", 496, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kDelayLeft, kEngineDelayLeft, 0},
    {kParamDepthDelaiLeft, "DEPTH_DELAI_LEFT", "Delay FeedBack Left", "DepDelL", 500, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kDelayLeft, kEngineDelayLeft, 0},
    {kParamSpeedDelaiRight, "SPEED_DELAI_RIGHT", "Delay Time Right", "SpeDelR", 504, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kDelayRight, kEngineDelayRight, 0},
    {kParamDepthDelaiRight, "DEPTH_DELAI_RIGHT", "Delay FeedBack Right", "DepDelR", 508, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kDelayRight, kEngineDelayRight, 0},
    {kParamDryWetDelai, "DRY_WET_DELAI", "Delay Wet", "DryWeDel", 512, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kDelayLevel, kEngineDelayLevel, 0},
    {kParamPitchWheelControl, "PITCH_WHEEL_CONTROL", "Pitch Bend Wheel", "Bend", 524, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kBend, kEngineBend, 0},
    {kParamModulationWheelControl, "MODULATION_WHEEL_CONTROL", "Modulation Wheel", "Mod", 528, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kWheel, kEngineModWheel, 0},
    {kParamFootWheelControl, "FOOT_WHEEL_CONTROL", "Expression Pedal", "exp", 532, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kWheel, kEngineFootPedal, 0},
    {kParamMixeModulation, "MIXE_MODULATION", "Mix Modulation", "defMixModul", 124, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kModRouting, kEngineModRouting, 0},
    {kParamFineOsc2, "FINE_OSC2", "Fine Osc2", "defTuneOsc2", 128, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamHeldToRange, ParamApply::kFine, kEngineFineOsc2, 0},
    {kParamFineOsc3, "FINE_OSC3", "Fine Osc3", "defTuneOsc3", 132, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamHeldToRange, ParamApply::kFine, kEngineFineOsc3, 0},
    {kParamLevelOsc1, "LEVEL_OSC1", "Level Osc1", "defVolOsc1", 136, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kMixerLevels, kEngineMixerLevel, 0},
    {kParamLevelOsc2, "LEVEL_OSC2", "Level Osc2", "defVolOsc2", 140, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kMixerLevels, kEngineMixerLevel, 0},
    {kParamLevelOsc3, "LEVEL_OSC3", "Level Osc3", "defVolOsc3", 144, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kMixerLevels, kEngineMixerLevel, 0},
    {kParamWidthOsc1, "WIDTH_OSC1", "Width Osc1", "defWidtOsc1", 24, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kWidth, kEngineWaveOsc1, 0},
    {kParamWidthOsc2, "WIDTH_OSC2", "Width Osc2", "defWidtOsc2", 28, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kWidth, kEngineWaveOsc2, 1},
    {kParamWidthOsc3, "WIDTH_OSC3", "Width Osc3", "defWidtOsc3", 32, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kWidth, kEngineWaveOsc3, 2},
    {kParamLevelNoise, "LEVEL_NOISE", "Level Noise", "defVolNoise", 148, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kMixerLevels, kEngineMixerLevel, 0},
    {kParamLevelExt, "LEVEL_EXT", "Level Ext", "defVolExt", 152, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kMixerLevels, kEngineMixerLevel, 0},
    {kParamCutOff, "CUT_OFF", "CutOff", "defCutOff", 156, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFilter, kEngineFilter, 0},
    {kParamEmphasis, "EMPHASIS", "Emphasis", "defEmphasis", 160, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFilter, kEngineFilter, 0},
    {kParamAmount, "AMOUNT", "Amount", "defAmount", 164, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFilter, kEngineFilter, 0},
    {kParamTempsAttaqueVcf, "TEMPS_ATTAQUE_VCF", "VCF Attack", "defAttVcf", 168, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFilterEnvelope, kEngineEnvelope, 0},
    {kParamTempsDecayVcf, "TEMPS_DECAY_VCF", "VCF Decay", "defDecVcf", 172, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFilterEnvelope, kEngineEnvelope, 0},
    {kParamLevelSustainVcf, "LEVEL_SUSTAIN_VCF", "VCF Sustain", "defSustVcf", 176, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFilterEnvelope, kEngineEnvelope, 0},
    {kParamTempsAttaqueVca, "TEMPS_ATTAQUE_VCA", "VCA Attack", "defAttVca", 180, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kAmplifierEnvelope, kEngineEnvelope, 0},
    {kParamTempsDecayVca, "TEMPS_DECAY_VCA", "VCA Decay", "defDecVca", 184, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kAmplifierEnvelope, kEngineEnvelope, 0},
    {kParamLevelSustainVca, "LEVEL_SUSTAIN_VCA", "VCA Sustain", "defSustVca", 188, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kAmplifierEnvelope, kEngineEnvelope, 0},
    {kParamLfoRate, "LFO_RATE", "Lfo Rate", "defLfoRate", 432, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kLfo, kEngineLfo, 0},
    {kParamModulation01Amount, "MODULATION01_AMOUNT", "Amount Mod0", "defMod1Am", -1, 0, 8, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kMatrixAmount, kEngineMatrixAmount, 0},
    {kParamModulation02Amount, "MODULATION02_AMOUNT", "Amount Mod1", "defMod2Am", -1, 1, 8, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kMatrixAmount, kEngineMatrixAmount, 1},
    {kParamModulation03Amount, "MODULATION03_AMOUNT", "Amount Mod2", "defMod3Am", -1, 2, 8, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kMatrixAmount, kEngineMatrixAmount, 2},
    {kParamModulation04Amount, "MODULATION04_AMOUNT", "Amount Mod3", "defMod4Am", -1, 3, 8, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kMatrixAmount, kEngineMatrixAmount, 3},
    {kParamModulation05Amount, "MODULATION05_AMOUNT", "Amount Mod4", "defMod5Am", -1, 4, 8, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kMatrixAmount, kEngineMatrixAmount, 4},
    {kParamModulation06Amount, "MODULATION06_AMOUNT", "Amount Mod5", "defMod6Am", -1, 5, 8, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kMatrixAmount, kEngineMatrixAmount, 5},
    {kParamModulation07Amount, "MODULATION07_AMOUNT", "Amount Mod6", "defMod7Am", -1, 6, 8, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kMatrixAmount, kEngineMatrixAmount, 6},
    {kParamModulation08Amount, "MODULATION08_AMOUNT", "Amount Mod7", "defMod8Am", -1, 7, 8, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kMatrixAmount, kEngineMatrixAmount, 7},
    {kParamFormantListenerX, "FORMANT_LISTENER_X", "Vocal Filter X", "vocFltrX", 756, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kFormantX, kParamNoCode, 5},
    {kParamFormantListenerY, "FORMANT_LISTENER_Y", "Vocal Filter Y", "vocFltrY", 760, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kFormantY, kParamNoCode, 5},
    {kParamFormantDryWet, "FORMANT_DRY_WET", "Vocal Filter Dry/wet", "VocDW", 748, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kFormantDryWet, kParamNoCode, 0},
    {kParamFormantQ, "FORMANT_Q", "Vocal Filter resonance", "VocQ", 752, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kFormantQ, kParamNoCode, 0},
    {kParamOnGlide, "ON_GLIDE", "Glide On", nullptr, 460, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kPedalGlide, kEnginePedalGlide, 0},
    {kParamOnRelease, "ON_RELEASE", "Release On", nullptr, 464, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kPedalRelease, kEnginePedalRelease, 0},
    {kParamPedalGlide, "PEDAL_GLIDE", "Pedal Glide", nullptr, 468, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kPedalGlide, kEnginePedalGlide, 0},
    {kParamPedalRelease, "PEDAL_RELEASE", "Pedal Release", nullptr, 472, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kPedalRelease, kEnginePedalRelease, 0},
    {kParamOnA440, "ON_A440", "", nullptr, 588, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kTestTone, kEngineTestTone, 0},
    {kParamArpMode, "ARP_MODE", "Arpegiator Mode", nullptr, 536, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kArpeggiator, kEngineArpeggiator, 0},
    {kParamArpSpeed, "ARP_SPEED", "Arpegiator Speed", nullptr, 540, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kArpeggiator, kEngineArpeggiator, 0},
    {kParamArpSync, "ARP_SYNC", "Arpegiator Sync", nullptr, 544, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kArpeggiator, kEngineArpeggiator, 0},
    {kParamArpHold, "ARP_HOLD", "Arpegiator Hold", nullptr, 548, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kArpeggiator, kEngineArpeggiator, 0},
    {kParamArpOctave, "ARP_OCTAVE", "Arpegiator Octave ", nullptr, 552, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kArpeggiator, kEngineArpeggiator, 0},
    {kParamArpPlay, "ARP_PLAY", "Arpegiator Play", nullptr, 556, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kArpeggiator, kEngineArpeggiator, 0},
    {kParamArpRepeat, "ARP_REPEAT", "Arpegiator Repeat", nullptr, 560, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kArpeggiator, kEngineArpeggiator, 0},
    {kParamOnChorus, "ON_CHORUS", "Chorus On", nullptr, 488, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kChorus, kEngineChorus, 0},
    {kParamTypeChorus, "TYPE_CHORUS", "Chorus Type", nullptr, 492, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kChorus, kEngineChorus, 0},
    {kParamOnDelai, "ON_DELAI", "Delay On", nullptr, 516, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kDelaySwitches, kEngineDelayLevel, 0},
    {kParamSyncDelai, "SYNC_DELAI", "Delay Sync", nullptr, 520, -1, -1, 1.0f, 0.0f, 1.0f, 2.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kDelaySwitches, kEngineDelayLevel, 0},
    {kParamPitchBendCoarse, "PITCH_BEND_COARSE", "PitchBend Coarse ", nullptr, 568, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kBendRange, kEngineBendRange, 0},
    {kParamPitchBendActif, "PITCH_BEND_ACTIF", nullptr, nullptr, 572, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kBendRange, kEngineBendRange, 0},
    {kParamTrappeModul, "TRAPPE_MODUL", nullptr, nullptr, 564, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kMatrixSwitch, kParamNoCode, 0},
    {kParamBankSelector, nullptr, nullptr, nullptr, 576, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kSelectors, kParamNoCode, 0},
    {kParamSubBankSelector, nullptr, nullptr, nullptr, 580, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kSelectors, kParamNoCode, 0},
    {kParamPresetSelector, nullptr, nullptr, nullptr, 584, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kSelectors, kParamNoCode, 0},
    {kParamRangeOsc1, "RANGE_OSC1", "Range Osc1", nullptr, 0, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kOscillator, kEngineRangeOsc1, 0},
    {kParamRangeOsc2, "RANGE_OSC2", "Range Osc2", nullptr, 4, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kOscillator, kEngineRangeOsc2, 1},
    {kParamRangeOsc3, "RANGE_OSC3", "Range Osc3", nullptr, 8, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kOscillator, kEngineRangeOsc3, 2},
    {kParamWaveOsc1, "WAVE_OSC1", "Wave Osc1", nullptr, 12, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kOscillator, kEngineRangeOsc1, 0},
    {kParamWaveOsc2, "WAVE_OSC2", "Wave Osc2", nullptr, 16, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kOscillator, kEngineRangeOsc2, 1},
    {kParamWaveOsc3, "WAVE_OSC3", "Wave Osc3", nullptr, 20, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kOscillator, kEngineRangeOsc3, 2},
    {kParamAccordOsc2, "ACCORD_OSC2", "Coarse Osc2", nullptr, 36, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamHeldToRange, ParamApply::kOscillator, kEngineRangeOsc2, 1},
    {kParamAccordOsc3, "ACCORD_OSC3", "Coarse Osc3", nullptr, 40, -1, -1, 1.0f, 0.0f, 1.0f, 10.0f, kParamMidi | kParamHeldToRange, ParamApply::kOscillator, kEngineRangeOsc3, 2},
    {kParamKeybOsc3, "KEYB_OSC3", "Osc3 Keyb. Ctrl.", nullptr, 44, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kModRoutingAll, kEngineModRouting, 0},
    {kParamModulOsc, "MODUL_OSC", "Osc. Modulation", nullptr, 48, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kModRoutingAll, kEngineModRouting, 0},
    {kParamSynchroOsc1, "SYNCHRO_OSC1", "Sync. Osc1=>Osc2", nullptr, 52, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kSyncOsc2, kEngineSyncOsc2, 0},
    {kParamOnOsc1, "ON_OSC1", "Osc1 On", nullptr, 56, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kOscillator, kEngineRangeOsc1, 0},
    {kParamOnOsc2, "ON_OSC2", "Osc2 On", nullptr, 60, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kOscillator, kEngineRangeOsc2, 1},
    {kParamOnOsc3, "ON_OSC3", "Osc3 On", nullptr, 64, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kOscillator, kEngineRangeOsc3, 2},
    {kParamOnNoise, "ON_NOISE", "Noise On", nullptr, 68, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kNoise, kEngineNoiseColour, 0},
    {kParamOnExt, "ON_EXT", "Ext. On", nullptr, 72, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kExternalInput, kParamNoCode, 0},
    {kParamOnRose, "ON_ROSE", "Pink Noise", nullptr, 76, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kNoise, kEngineNoiseColour, 0},
    {kParamModulFiltre, "MODUL_FILTRE", "Filter Modulation", nullptr, 80, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kModRoutingAll, kEngineModRouting, 0},
    {kParamKeybFollow1On, "KEYB_FOLLOW1_ON", "Keyb. Follow1", nullptr, 84, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kKeyboardFollow, kEngineKeyTracking, 0},
    {kParamKeybFollow2On, "KEYB_FOLLOW2_ON", "Keyb. Follow2", nullptr, 88, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kKeyboardFollow, kEngineKeyTracking, 0},
    {kParamModeZone, "MODE_ZONE", "", nullptr, 92, -1, -1, 2.0f, 0.0f, 2.0f, 0.0f, kParamInterpolated, ParamApply::kVoiceMode, kEngineVoiceMode, 0},
    {kParamModeLegato, "MODE_LEGATO", "Legato On", nullptr, 100, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kVoiceMode, kEngineVoiceMode, 0},
    {kParamPolyOn, "POLY_ON", "Poly On", nullptr, 104, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kVoiceMode, kEngineVoiceMode, 0},
    {kParamUnissonOn, "UNISSON_ON", "Unison On", nullptr, 108, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kVoiceMode, kEngineVoiceMode, 0},
    {kParamNbrVoies, "NBR_VOIES", "", nullptr, 112, -1, -1, 9.0f, 0.0f, 9.0f, 0.666666687f, kParamInterpolated, ParamApply::kVoiceMode, kEngineVoiceMode, 0},
    {kParamCanalMidi, "CANAL_MIDI", "", nullptr, 96, -1, -1, 0.0f, 0.0f, 16.0f, 0.0f, kParamInterpolated, ParamApply::kVoiceMode, kEngineVoiceMode, 0},
    {kParamSoftDist, "SOFT_DIST", "Soft Clipping", nullptr, 116, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kSoftClipping, kEngineSoftClip, 0},
    {kParamLfoWave, "LFO_WAVE", "Wave Lfo", nullptr, 436, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kLfo, kEngineLfo, 0},
    {kParamLfoSync, "LFO_SYNC", "Lfo Sync", nullptr, 440, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kLfo, kEngineLfo, 0},
    {kParamKeybOsc2, "KEYB_OSC2", "Osc2 Keyb. Ctrl.", nullptr, 740, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kModRoutingAll, kEngineModRouting, 0},
    {kParamFormantAX, "FORMANT_A_X", "Vocal Filter 'A' X", nullptr, 764, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFormantX, kParamNoCode, 0},
    {kParamFormantAY, "FORMANT_A_Y", "Vocal Filter 'A' Y", nullptr, 768, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFormantY, kParamNoCode, 0},
    {kParamFormantEX, "FORMANT_E_X", "Vocal Filter 'E' X", nullptr, 772, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFormantX, kParamNoCode, 1},
    {kParamFormantEY, "FORMANT_E_Y", "Vocal Filter 'E' Y", nullptr, 776, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFormantY, kParamNoCode, 1},
    {kParamFormantIX, "FORMANT_I_X", "Vocal Filter 'I' X", nullptr, 780, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFormantX, kParamNoCode, 2},
    {kParamFormantIY, "FORMANT_I_Y", "Vocal Filter 'I' Y", nullptr, 784, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFormantY, kParamNoCode, 2},
    {kParamFormantOX, "FORMANT_O_X", "Vocal Filter 'O' X", nullptr, 788, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFormantX, kParamNoCode, 3},
    {kParamFormantOY, "FORMANT_O_Y", "Vocal Filter 'O' Y", nullptr, 792, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFormantY, kParamNoCode, 3},
    {kParamFormantUX, "FORMANT_U_X", "Vocal Filter 'U' X", nullptr, 796, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFormantX, kParamNoCode, 4},
    {kParamFormantUY, "FORMANT_U_Y", "Vocal Filter 'U' Y", nullptr, 800, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFormantY, kParamNoCode, 4},
    {kParamFormantLfoRate, "FORMANT_LFO_RATE", "Vocal Filter Lfo Rate", nullptr, 808, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kFormantLfoRate, kParamNoCode, 0},
    {kParamFormantLfoOn, "FORMANT_LFO_ON", "Vocal Filter Lfo On", nullptr, 812, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kFormantLfoState, kParamNoCode, 0},
    {kParamLfoWaveExt, "LFO_WAVE_EXT", "Wave Lfo", nullptr, 7184, -1, -1, 1.0f, 0.0f, 1.0f, 6.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kLfo, kEngineLfo, 0},
    {kParamOnFormantFilter, "ON_FORMANT_FILTER", nullptr, nullptr, 804, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kFormantFilter, kParamNoCode, 0},
    {kParamOnMotionRecorder, "ON_MOTION_RECORDER", nullptr, nullptr, 816, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorderSection, kParamNoCode, 0},
    {kParamModulation01Output, "MODULATION01_OUTPUT", nullptr, nullptr, -1, 0, 0, kModDestinations.top(), 0.0f, kModDestinations.top(), 0.0f, kParamInterpolated, ParamApply::kMatrixDestination, kParamNoCode, 0, &kModDestinations},
    {kParamModulation01Input, "MODULATION01_INPUT", nullptr, nullptr, -1, 0, 4, kModSources.top(), 0.0f, kModSources.top(), 0.0f, kParamInterpolated, ParamApply::kMatrixSource, kParamNoCode, 0, &kModSources},
    {kParamModulation02Output, "MODULATION02_OUTPUT", nullptr, nullptr, -1, 1, 0, kModDestinations.top(), 0.0f, kModDestinations.top(), 0.0f, kParamInterpolated, ParamApply::kMatrixDestination, kParamNoCode, 1, &kModDestinations},
    {kParamModulation02Input, "MODULATION02_INPUT", nullptr, nullptr, -1, 1, 4, kModSources.top(), 0.0f, kModSources.top(), 0.0f, kParamInterpolated, ParamApply::kMatrixSource, kParamNoCode, 1, &kModSources},
    {kParamModulation03Output, "MODULATION03_OUTPUT", nullptr, nullptr, -1, 2, 0, kModDestinations.top(), 0.0f, kModDestinations.top(), 0.0f, kParamInterpolated, ParamApply::kMatrixDestination, kParamNoCode, 2, &kModDestinations},
    {kParamModulation03Input, "MODULATION03_INPUT", nullptr, nullptr, -1, 2, 4, kModSources.top(), 0.0f, kModSources.top(), 0.0f, kParamInterpolated, ParamApply::kMatrixSource, kParamNoCode, 2, &kModSources},
    {kParamModulation04Output, "MODULATION04_OUTPUT", nullptr, nullptr, -1, 3, 0, kModDestinations.top(), 0.0f, kModDestinations.top(), 0.0f, kParamInterpolated, ParamApply::kMatrixDestination, kParamNoCode, 3, &kModDestinations},
    {kParamModulation04Input, "MODULATION04_INPUT", nullptr, nullptr, -1, 3, 4, kModSources.top(), 0.0f, kModSources.top(), 0.0f, kParamInterpolated, ParamApply::kMatrixSource, kParamNoCode, 3, &kModSources},
    {kParamModulation05Output, "MODULATION05_OUTPUT", nullptr, nullptr, -1, 4, 0, kModDestinations.top(), 0.0f, kModDestinations.top(), 0.0f, kParamInterpolated, ParamApply::kMatrixDestination, kParamNoCode, 4, &kModDestinations},
    {kParamModulation05Input, "MODULATION05_INPUT", nullptr, nullptr, -1, 4, 4, kModSources.top(), 0.0f, kModSources.top(), 0.0f, kParamInterpolated, ParamApply::kMatrixSource, kParamNoCode, 4, &kModSources},
    {kParamModulation06Output, "MODULATION06_OUTPUT", nullptr, nullptr, -1, 5, 0, kModDestinations.top(), 0.0f, kModDestinations.top(), 0.0f, kParamInterpolated, ParamApply::kMatrixDestination, kParamNoCode, 5, &kModDestinations},
    {kParamModulation06Input, "MODULATION06_INPUT", nullptr, nullptr, -1, 5, 4, kModSources.top(), 0.0f, kModSources.top(), 0.0f, kParamInterpolated, ParamApply::kMatrixSource, kParamNoCode, 5, &kModSources},
    {kParamModulation07Output, "MODULATION07_OUTPUT", nullptr, nullptr, -1, 6, 0, kModDestinations.top(), 0.0f, kModDestinations.top(), 0.0f, kParamInterpolated | kParamScrambled, ParamApply::kMatrixDestination, kParamNoCode, 6, &kModDestinations},
    {kParamModulation07Input, "MODULATION07_INPUT", nullptr, nullptr, -1, 6, 4, kModSources.top(), 0.0f, kModSources.top(), 0.0f, kParamInterpolated | kParamScrambled, ParamApply::kMatrixSource, kParamNoCode, 6, &kModSources},
    {kParamModulation08Output, "MODULATION08_OUTPUT", nullptr, nullptr, -1, 7, 0, kModDestinations.top(), 0.0f, kModDestinations.top(), 0.0f, kParamInterpolated | kParamScrambled, ParamApply::kMatrixDestination, kParamNoCode, 7, &kModDestinations},
    {kParamModulation08Input, "MODULATION08_INPUT", nullptr, nullptr, -1, 7, 4, kModSources.top(), 0.0f, kModSources.top(), 0.0f, kParamInterpolated | kParamScrambled, ParamApply::kMatrixSource, kParamNoCode, 7, &kModSources},
    {kParamCourbe1Recorder, "COURBE1_RECORDER", nullptr, nullptr, -1, 1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamCurve | kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 0},
    {kParamCourbe1Dest, "COURBE1_DEST", nullptr, nullptr, 2356, -1, -1, 1.0f, 0.0f, kModDestinations.top(), 0.0f, kParamInterpolated | kParamScrambled, ParamApply::kRecorder, kParamNoCode, 0, &kModDestinations},
    {kParamCourbe1Start, "COURBE1_START", nullptr, nullptr, 2360, -1, -1, 1.0f, -1.0f, 1.0f, 0.0f, kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 0},
    {kParamCourbe1Stop, "COURBE1_STOP", nullptr, nullptr, 2364, -1, -1, 1.0f, -1.0f, 1.0f, 0.0f, kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 0},
    {kParamCourbe1Reserved1, nullptr, nullptr, nullptr, 2368, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 0},
    {kParamCourbe1Reserved2, nullptr, nullptr, nullptr, 2372, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 0},
    {kParamCourbe1Loop, "COURBE1_LOOP", nullptr, nullptr, 2376, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 0},
    {kParamCourbe1Quant, "COURBE1_QUANT", nullptr, nullptr, 2380, -1, -1, 1.0f, 0.0f, kQuantisations.top(), 0.0f, kParamInterpolated, ParamApply::kRecorder, kParamNoCode, 0, &kQuantisations},
    {kParamCourbe1Speed, "COURBE1_SPEED", "Read Speed Ratio #1", nullptr, 2384, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 0},
    {kParamCourbe1Read, "COURBE1_READ", nullptr, nullptr, 2388, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 0},
    {kParamCourbe1Write, nullptr, nullptr, nullptr, 2392, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 0},
    {kParamCourbe1Amount, "COURBE1_AMOUNT", "Modulation Amount #1", nullptr, 2396, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 0},
    {kParamCourbe2Recorder, "COURBE2_RECORDER", nullptr, nullptr, -1, 2, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamCurve | kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 1},
    {kParamCourbe2Dest, "COURBE2_DEST", nullptr, nullptr, 3936, -1, -1, 1.0f, 0.0f, kModDestinations.top(), 0.0f, kParamInterpolated | kParamScrambled, ParamApply::kRecorder, kParamNoCode, 1, &kModDestinations},
    {kParamCourbe2Start, "COURBE2_START", nullptr, nullptr, 3940, -1, -1, 1.0f, -1.0f, 1.0f, 0.0f, kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 1},
    {kParamCourbe2Stop, "COURBE2_STOP", nullptr, nullptr, 3944, -1, -1, 1.0f, -1.0f, 1.0f, 0.0f, kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 1},
    {kParamCourbe2Reserved1, nullptr, nullptr, nullptr, 3948, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 1},
    {kParamCourbe2Reserved2, nullptr, nullptr, nullptr, 3952, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 1},
    {kParamCourbe2Loop, "COURBE2_LOOP", nullptr, nullptr, 3956, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 1},
    {kParamCourbe2Quant, "COURBE2_QUANT", nullptr, nullptr, 3960, -1, -1, 1.0f, 0.0f, kQuantisations.top(), 0.0f, kParamInterpolated, ParamApply::kRecorder, kParamNoCode, 1, &kQuantisations},
    {kParamCourbe2Speed, "COURBE2_SPEED", "Read Speed Ratio #2", nullptr, 3964, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 1},
    {kParamCourbe2Read, "COURBE2_READ", nullptr, nullptr, 3968, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 1},
    {kParamCourbe2Write, nullptr, nullptr, nullptr, 3972, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 1},
    {kParamCourbe2Amount, "COURBE2_AMOUNT", "Modulation Amount #2", nullptr, 3976, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 1},
    {kParamCourbe3Recorder, "COURBE3_RECORDER", nullptr, nullptr, -1, 3, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamCurve | kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 2},
    {kParamCourbe3Dest, "COURBE3_DEST", nullptr, nullptr, 5516, -1, -1, 1.0f, 0.0f, kModDestinations.top(), 0.0f, kParamInterpolated | kParamScrambled, ParamApply::kRecorder, kParamNoCode, 2, &kModDestinations},
    {kParamCourbe3Start, "COURBE3_START", nullptr, nullptr, 5520, -1, -1, 1.0f, -1.0f, 1.0f, 0.0f, kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 2},
    {kParamCourbe3Stop, "COURBE3_STOP", nullptr, nullptr, 5524, -1, -1, 1.0f, -1.0f, 1.0f, 0.0f, kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 2},
    {kParamCourbe3Reserved1, nullptr, nullptr, nullptr, 5528, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 2},
    {kParamCourbe3Reserved2, nullptr, nullptr, nullptr, 5532, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 2},
    {kParamCourbe3Loop, "COURBE3_LOOP", nullptr, nullptr, 5536, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 2},
    {kParamCourbe3Quant, "COURBE3_QUANT", nullptr, nullptr, 5540, -1, -1, 1.0f, 0.0f, kQuantisations.top(), 0.0f, kParamInterpolated, ParamApply::kRecorder, kParamNoCode, 2, &kQuantisations},
    {kParamCourbe3Speed, "COURBE3_SPEED", "Read Speed Ratio #3", nullptr, 5544, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 2},
    {kParamCourbe3Read, "COURBE3_READ", nullptr, nullptr, 5548, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 2},
    {kParamCourbe3Write, nullptr, nullptr, nullptr, 5552, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 2},
    {kParamCourbe3Amount, "COURBE3_AMOUNT", "Modulation Amount #3", nullptr, 5556, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 2},
    {kParamCourbe4Recorder, "COURBE4_RECORDER", nullptr, nullptr, -1, 4, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamCurve | kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 3},
    {kParamCourbe4Dest, "COURBE4_DEST", nullptr, nullptr, 7096, -1, -1, 1.0f, 0.0f, kModDestinations.top(), 0.0f, kParamInterpolated | kParamScrambled, ParamApply::kRecorder, kParamNoCode, 3, &kModDestinations},
    {kParamCourbe4Start, "COURBE4_START", nullptr, nullptr, 7100, -1, -1, 1.0f, -1.0f, 1.0f, 0.0f, kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 3},
    {kParamCourbe4Stop, "COURBE4_STOP", nullptr, nullptr, 7104, -1, -1, 1.0f, -1.0f, 1.0f, 0.0f, kParamInterpolated | kParamScrambled | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 3},
    {kParamCourbe4Reserved1, nullptr, nullptr, nullptr, 7108, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 3},
    {kParamCourbe4Reserved2, nullptr, nullptr, nullptr, 7112, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 3},
    {kParamCourbe4Loop, "COURBE4_LOOP", nullptr, nullptr, 7116, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 3},
    {kParamCourbe4Quant, "COURBE4_QUANT", nullptr, nullptr, 7120, -1, -1, 1.0f, 0.0f, kQuantisations.top(), 0.0f, kParamInterpolated, ParamApply::kRecorder, kParamNoCode, 3, &kQuantisations},
    {kParamCourbe4Speed, "COURBE4_SPEED", "Read Speed Ratio", nullptr, 7124, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 3},
    {kParamCourbe4Read, "COURBE4_READ", nullptr, nullptr, 7128, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 3},
    {kParamCourbe4Write, nullptr, nullptr, nullptr, 7132, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 3},
    {kParamCourbe4Amount, "COURBE4_AMOUNT", "Modulation Amount", nullptr, 7136, -1, -1, 1.0f, 0.0f, 1.0f, 0.0f, kParamMidi | kParamInterpolated | kParamHeldToRange, ParamApply::kRecorder, kParamNoCode, 3},
};
// clang-format on

constexpr std::size_t kParamRowCount = sizeof kParamRows / sizeof kParamRows[0];

// Row index of every id up to the record's last; -1 for an id without a row.
inline constexpr std::array<int16_t, kParamLastRecordId + 1> kParamSlots = [] {
    // Has 235 entries for 179 rows, indexed directly by id. The 56 ids without a row are 48..99,
    // 112 and 184..186.
    std::array<int16_t, kParamLastRecordId + 1> slots{};
    // The zeros from the braces will not do as a marker: 0 is the index of the volume row, so each
    // unused id would look like the volume.
    for (auto& s : slots)
        s = -1;
    // Runs in the compiler. A row whose id lay beyond the record's last would index outside the
    // array, which constant evaluation rejects, so the build fails instead of memory being
    // overwritten. Of two rows with one id the later would win; the order assertion below rules
    // that out.
    for (std::size_t i = 0; i < kParamRowCount; ++i)
        slots[static_cast<std::size_t>(kParamRows[i].id)] = static_cast<int16_t>(i);
    // The lambda is called on the spot, so the finished table is a constant in the program and no
    // start-up code has to run before the first lookup.
    return slots;
}();

// The row of id, or null. A constant-time lookup, safe on the audio thread.
constexpr const ParamRow* paramRow(int id)
{
    // Must come before the array access. A negative id would turn into a huge index in the cast,
    // and editor ids such as 242 or 100026 lie past the table's end; both kinds get null here.
    if (id < 0 || id > kParamLastRecordId)
        return nullptr;
    // Id 113 finds 60: 48 host rows come before it, then the 12 rows of ids 100..111. Id 112 finds
    // -1.
    const int16_t slot = kParamSlots[static_cast<std::size_t>(id)];
    // The pointer is into the one constant array that all translation units share, so it stays
    // valid for the whole run and may be kept or compared. Callers have to test for null, as an id
    // inside the bounds can still be one of the holes.
    return slot < 0 ? nullptr : &kParamRows[slot];
}

// True for the ids that only travel among the editor's widgets (see above).
constexpr bool isEditorOnlyParam(int id)
{
    // Three cases, because these ids are not one block: 186 sits in a hole of the record's range,
    // the curve ids 187, 199, 211 and 223 open each recorder's block, and the rest lie above 234.
    // The curve ids do have rows, so a non-null paramRow does not mean an id leaves the editor.
    // False proves little too: negative ids and holes such as 112 also give false.
    return id == kParamOpenPageTick ||
           recorderOfParam(id, kParamRecorderCurve) >= 0 ||
           id > kParamLastRecordId;
}

// Strictly increasing order covers both promises at once, since a repeated id would be equal to
// the one before it. A new row has to go at its id's place and not at the end.
static_assert([] {
    // Starts at 1 because each row is compared with the one before it.
    for (std::size_t i = 1; i < kParamRowCount; ++i)
        if (kParamRows[i].id <= kParamRows[i - 1].id)
            return false;
    return true;
}(), "the rows are in increasing id order, each id once");

// Guards rows with a list against limits typed by hand. If a list grows, rows that use top()
// follow by themselves and a fixed number would stop the build. The informative rangeMax is not
// checked.
static_assert([] {
    // Rows without choices are skipped by the count test. The exact float comparison holds because
    // appliedHigh is initialised from the same top() call, with no arithmetic in between.
    for (const ParamRow& r : kParamRows)
        if (r.choices->count > 0 && (r.appliedLow != 0.0f || r.appliedHigh != r.choices->top()))
            return false;
    return true;
}(), "a choice parameter's range is its list's");

