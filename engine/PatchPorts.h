#pragma once

// The engine's patch bay: every module output a connection can start from (a source) and every
// module input it can end at (a destination), by the numbers CKleo::ValideConnection and
// CKleo::LibereConnectionEntree take. Each number is named once here and used by name everywhere:
// the engine's routing, the plug-in's patching and the choice lists that offer ports to the user.
// The numbers are the engine's patch table indices: never renumber; a new port goes at the end.
//
// A per-voice port hands out (or takes) the voice's own record; the others have one record for
// all voices.
enum PatchSource : long
{
    kOutOsc1 = 0,          // oscillator 1's audio, per voice
    kOutOsc1Cycle = 1,     // oscillator 1's cycle starts (the sync source), per voice
    kOutOsc2 = 2,
    kOutOsc3 = 3,
    kOutNoise = 4,
    kOutFilter = 5,
    kOutVca = 6,           // the amplifier's voice signal, per voice
    kOutFilterEnvelope = 7,
    kOutAmpEnvelope = 8,
    kOutAudioMix = 9,      // mixer channel 0, the mix of the oscillators, noise and input
    kOutModulationMix = 10,  // mixer channel 5, the mix of oscillator 3 and noise
    kOutKeyboard = 11,
    kOutTrigger = 12,
    kOutModWheel = 13,     // one record for all voices
    kOutVelocity = 14,
    kOutAftertouch = 15,
    kOutPitchBend = 16,    // one record for all voices
    kOutFoot = 17,         // one record for all voices
    kOutLfo = 18,          // one record for all voices
    kOutMatrixRow = 19,    // + row 0..7
    kOutVcaLowPassed = 27,  // the amplifier's low-passed voice signal, per voice
    kOutExternalInput = 28,  // one record for all voices
    kOutVoiceSpread = 29,
    kOutSampleHold1 = 30,
    kOutSampleHold2 = 31,
    kOutRecorder = 32,     // + recorder 0..3
    kPatchSourceCount = 36,
};

enum PatchDestination : long
{
    kInOsc1ModMix = 0,     // the modulation mix into the pitch; one slot
    kInOsc1Bend = 1,       // one slot
    kInOsc1Pitch = 2,      // six slots
    kInOsc1Width = 3,      // six slots
    kInOsc2ModMix = 4,
    kInOsc2Bend = 5,
    kInOsc2Width = 6,
    kInOsc2Pitch = 7,
    kInOsc2Sync = 8,       // one slot, a record of cycle starts
    kInOsc3ModMix = 9,
    kInOsc3Bend = 10,
    kInOsc3Width = 11,
    kInOsc3Pitch = 12,
    kInOsc3Sync = 13,
    kInFilterModMix = 14,
    kInFilterEnvelope = 15,
    kInFilterCutOff = 16,  // six slots
    kInFilterResonance = 17,  // six slots
    kInFilterAudio = 18,
    kInMixerChannel = 19,  // + channel 0..6: 0..4 the audio mix, 5 and 6 the modulation mix
    kInMixerModulation = 26,  // + channel 0..4; six slots each
    kInVcaAudio = 31,
    kInVcaEnvelope = 32,
    kInVcaAmplitude = 33,  // six slots
    kInLfoRate = 34,       // six slots
    kInLfoAmount = 35,     // six slots
    kInFilterEnvelopeTrigger = 36,
    kInAmpEnvelopeTrigger = 37,
    kInFilterEnvelopeSustain = 38,  // 38..45: six slots each
    kInAmpEnvelopeSustain = 39,
    kInFilterEnvelopeAttack = 40,
    kInAmpEnvelopeAttack = 41,
    kInFilterEnvelopeDecay = 42,
    kInAmpEnvelopeDecay = 43,
    kInFilterEnvelopeLevel = 44,
    kInAmpEnvelopeLevel = 45,
    kInMatrixRow = 46,     // + row 0..7
    kInGlide = 54,         // the engine's own inputs, six slots each: glide time,
    kInModMix = 55,        // modulation-mix depth,
    kInModWheel = 56,      // modulation-wheel depth
    kInOsc12Pitch = 57,    // 57..61 feed several module inputs at once; six slots each
    kInOsc12Width = 58,
    kInOsc123Pitch = 59,
    kInOsc123Width = 60,
    kInMixer01Modulation = 61,
    kInPan = 62,           // six slots
    kInRecorderTrigger = 63,  // + recorder 0..3
    kInVowelX = 67,        // six slots
    kInVowelY = 68,        // six slots
    kPatchDestinationCount = 69,
};

// How many ports the numbered ranges above hold.
constexpr long kPatchMatrixRows = 8;
constexpr long kPatchRecorders = 4;
constexpr long kPatchMixerChannels = 7;
constexpr long kPatchMixerModulations = 5;

// The port of one member of a range (row, recorder, channel).
constexpr PatchSource matrixRowOutput(long row)
{
    return static_cast<PatchSource>(kOutMatrixRow + row);
}
constexpr PatchSource recorderOutput(long recorder)
{
    return static_cast<PatchSource>(kOutRecorder + recorder);
}
constexpr PatchDestination matrixRowInput(long row)
{
    return static_cast<PatchDestination>(kInMatrixRow + row);
}
constexpr PatchDestination mixerChannelInput(long channel)
{
    return static_cast<PatchDestination>(kInMixerChannel + channel);
}

// "Nothing patched", where a port is optional.
constexpr long kNoPort = -1;
