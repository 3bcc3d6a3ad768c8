#pragma once

#include "PatchPorts.h"

#include <cstdint>
#include <iterator>

// The parameters that choose from a list: each list once, as the value its parameter stores
// (the entry's index), the text the editor's menus show for it and what the choice drives: an
// engine patch port, or a plain value. The parameter rows of the registry point to their list;
// parameter application, the editor's menus, the curve views and the factory tool all read it
// from here. Stored values are in chunks and preset files: never reorder; a new entry goes at
// the end (and its parameters' ranges follow the list).

enum ChoiceFlag : uint8_t
{
    kChoiceEnvelopeTime = 1,  // an envelope time: left out of the motion recorders' menus
};

struct ParamChoice
{
    const char* text;
    long target;  // a patch port (kNoPort: nothing is patched) or the value the choice stands for
    uint8_t flags = 0;
};

struct ParamChoiceList
{
    const ParamChoice* entries;
    int count;

    // The stored value of the last entry: the top of its parameters' range.
    constexpr float top() const { return static_cast<float>(count - 1); }
    // The entry a stored value selects: its whole part, when the value lies within the list;
    // -1 for any other value (NaN included), which each parameter treats in its own way.
    constexpr int indexOf(float stored) const
    {
        return stored >= 0.0f && stored < static_cast<float>(count) ? static_cast<int>(stored) : -1;
    }
};

// The list of a parameter that is no choice: it selects nothing.
inline constexpr ParamChoiceList kNoChoices{nullptr, 0};

// ---- The modulation matrix ----------------------------------------------------------------------

// A matrix row's source, as its parameter stores it.
enum ModSource : int
{
    kSrcOsc3 = 0,
    kSrcEgVcf,
    kSrcEgVca,
    kSrcBend,
    kSrcWheel,
    kSrcAfterTouch,
    kSrcFoot,
    kSrcVelocity,
    kSrcLfo,
    kSrcKeyFollow,
    kSrcExt,
    kSrcVcaOut,
    kSrcNone,
    kSrcVoice,
    kSrcSampleHold1,
    kSrcSampleHold2,
    kModSourceCount
};

inline constexpr ParamChoice kModSourceChoices[kModSourceCount] = {
    {"VCO 3", kOutOsc3},
    {"EG VCF", kOutFilterEnvelope},
    {"EG VCA", kOutAmpEnvelope},
    {"Pitch Bend", kOutPitchBend},
    {"Mod. Wheel", kOutModWheel},
    {"AfterTouch", kOutAftertouch},
    {"Foot Exp", kOutFoot},
    {"Velocity", kOutVelocity},
    {"Lfo", kOutLfo},
    {"Kbd. Follow", kOutKeyboard},
    {"Ext. In", kOutExternalInput},
    {"Vca Out", kOutVcaLowPassed},
    {"Off", kNoPort},
    {"Voice Num", kOutVoiceSpread},
    {"Trigged S&H1", kOutSampleHold1},
    {"Trigged S&H2", kOutSampleHold2},
};

// A matrix row's or a motion recorder's destination, as its parameter stores it.
enum ModDestination : int
{
    kDstOsc1Fm = 0,
    kDstOsc1Pwm,
    kDstOsc1Am,
    kDstOsc2Fm,
    kDstOsc2Pwm,
    kDstOsc2Am,
    kDstOsc3Fm,
    kDstOsc3Pwm,
    kDstOsc3Am,
    kDstNoiseAm,
    kDstExtAm,
    kDstCutOff,
    kDstEmphasis,
    kDstVcfAttack,
    kDstVcfDecay,
    kDstVcfSustain,
    kDstVcfLevel,
    kDstVcaAttack,
    kDstVcaDecay,
    kDstVcaSustain,
    kDstVcaLevel,
    kDstGlide,
    kDstMixMod,
    kDstWheel,
    kDstVcaAm,
    kDstLfoFm,
    kDstLfoAm,
    kDstOsc12Fm,
    kDstOsc123Fm,
    kDstOsc12Pwm,
    kDstOsc123Pwm,
    kDstOsc12Am,
    kDstNone,
    kDstPan,
    kDstVowelX,
    kDstVowelY,
    kModDestinationCount
};

inline constexpr ParamChoice kModDestinationChoices[kModDestinationCount] = {
    {"VCO1 FM", kInOsc1Pitch},
    {"VCO1 PWM", kInOsc1Width},
    {"VCO1 AM", kInMixerModulation + 0},
    {"VCO2 FM", kInOsc2Pitch},
    {"VCO2 PWM", kInOsc2Width},
    {"VCO2 AM", kInMixerModulation + 1},
    {"VCO3 FM", kInOsc3Pitch},
    {"VCO3 PWM", kInOsc3Width},
    {"VCO3 AM", kInMixerModulation + 2},
    {"Noise AM", kInMixerModulation + 3},
    {"Ext. AM", kInMixerModulation + 4},
    {"CutOff", kInFilterCutOff},
    {"Emphasis", kInFilterResonance},
    {"EG VCF Att.", kInFilterEnvelopeAttack, kChoiceEnvelopeTime},
    {"EG VCF Dec.", kInFilterEnvelopeDecay, kChoiceEnvelopeTime},
    {"EG VCF Sust.", kInFilterEnvelopeSustain, kChoiceEnvelopeTime},
    {"EG VCF Lev.", kInFilterEnvelopeLevel},
    {"EG VCA Att.", kInAmpEnvelopeAttack, kChoiceEnvelopeTime},
    {"EG VCA Dec.", kInAmpEnvelopeDecay, kChoiceEnvelopeTime},
    {"EG VCA Sust.", kInAmpEnvelopeSustain, kChoiceEnvelopeTime},
    {"EG VCA Lev.", kInAmpEnvelopeLevel},
    {"Glide", kInGlide},
    {"Mix Mod.", kInModMix},
    {"Mod. Wheel", kInModWheel},
    {"VCA AM", kInVcaAmplitude},
    {"LFO FM", kInLfoRate},
    {"LFO AM", kInLfoAmount},
    {"VCO12 FM", kInOsc12Pitch},
    {"VCO123 FM", kInOsc123Pitch},
    {"VCO12 PWM", kInOsc12Width},
    {"VCO123 PWM", kInOsc123Width},
    {"VCO12 AM", kInMixer01Modulation},
    {"Off", kNoPort},
    {"Pan Mod", kInPan},
    {"Vocal Filter X", kInVowelX},
    {"Vocal Filter Y", kInVowelY},
};

// ---- The motion recorders' quantisation -----------------------------------------------------------

// Divisions of the curve a recorder's playback steps through: none, then 16 down to 2.
inline constexpr ParamChoice kQuantiseChoices[] = {
    {"Off", 0}, {"/16", 16}, {"/12", 12}, {"/8", 8}, {"/6", 6}, {"/4", 4}, {"/3", 3}, {"/2", 2},
};

inline constexpr ParamChoiceList kModSources{kModSourceChoices, kModSourceCount};
inline constexpr ParamChoiceList kModDestinations{kModDestinationChoices, kModDestinationCount};
inline constexpr ParamChoiceList kQuantisations{kQuantiseChoices, static_cast<int>(std::size(kQuantiseChoices))};
