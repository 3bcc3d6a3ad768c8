// Patching between modules, the per-block rendering order and the audio hand-over.
//
// How this file works
//   State: the patch (which module output feeds which input, per voice and slot), the output
//     ring that hands a host any count of samples from whole blocks (m_outL, m_outR), the
//     external input's buffer, and the per-voice values each block sends the modules.
//   One block (RenderBlock, kBlock = 44 samples; entered through RenderEnter, which applies the
//     queued commands first, or renders silence while another thread holds the engine):
//     1) notes from the ring, then the arpeggiator; 2) the external input's block; 3) both
//     envelopes; 4) wheel, foot and bend glide to their targets (3 ms; bend 0.8 ms, or 0.02 ms
//     for a jump over half a unit); 5) per voice (the voice count, or up to the highest still
//     sounding): its state from the amplifier's envelope, touch, glide and pitch, then the
//     LFO, oscillators, recorders, filter, noise and mixer get their per-voice values;
//     6) recorders, then the modules in a fixed order: LFO, noise, oscillators 3, 1, 2, mixer,
//     matrix, filter, amplifier; 7) the test tone, then each sounding voice panned and summed
//     at a quarter of its level; 8) vocal filter, chorus, delay; 9) the block's trigger flags
//     cleared, the gate mask and overload published. A block with nothing to play (no voice
//     sounds, no input comes, the effects' tails have died away: Resting) is silence after
//     step 5, the instrument LFO run and the effects' lines passed zeros (RestBlock), then step 9.
//   Invariants: the order of step 6 is fixed (a module reads what the ones before it wrote this
//     block); nothing is patched or applied in the middle of a block; a host call hands out at
//     most what it asked for and keeps the rest of a block for the next call.
//   Constants that shape the sound (change only with a render diff): kWheelCurve, kFixedPatch,
//     the 0.25 voice gain, the controllers' time constants (CKleo.cpp), the spread formula.
#include "CKleo.h"

#include "SilenceLevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Depth of the modulation wheel, by tenths of its travel.
constexpr float kWheelCurve[11] = {0.0f, 0.001f, 0.003f, 0.005f, 0.05f, 0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 1.0f};

// The connections every voice gets at Init: oscillators, noise and external input into the
// mixer, the mix through filter and amplifier, triggers into the envelopes and recorders,
// the envelopes into filter and amplifier, oscillator 1's cycle starts as sync source.
constexpr long kFixedPatch[][2] = {{kOutOsc1, mixerChannelInput(0)},
                                   {kOutOsc2, mixerChannelInput(1)},
                                   {kOutOsc3, mixerChannelInput(2)},
                                   {kOutNoise, mixerChannelInput(3)},
                                   {kOutExternalInput, mixerChannelInput(4)},
                                   {kOutAudioMix, kInFilterAudio},
                                   {kOutFilter, kInVcaAudio},
                                   {kOutTrigger, kInFilterEnvelopeTrigger},
                                   {kOutTrigger, kInAmpEnvelopeTrigger},
                                   {kOutTrigger, kInRecorderTrigger + 0},
                                   {kOutTrigger, kInRecorderTrigger + 1},
                                   {kOutTrigger, kInRecorderTrigger + 2},
                                   {kOutTrigger, kInRecorderTrigger + 3},
                                   {kOutFilterEnvelope, kInFilterEnvelope},
                                   {kOutAmpEnvelope, kInVcaEnvelope},
                                   {kOutOsc1Cycle, kInOsc2Sync},
                                   {kOutOsc1Cycle, kInOsc3Sync}};

// The mixer's channels 5 and 6 make the modulation mix (oscillator 3 and noise).
constexpr long kModulationMixChannel = 5;

// How long the vocal filter's output stays quiet, with silence coming in, before its bands count
// as silent: two periods of its lowest band (20 Hz), so a slow ring is not taken for its pause.
constexpr double kFormantQuietSeconds = 0.1;
// Ceiling for m_quietSamples, so that a long silence does not make the counter grow without bound.
constexpr long kLongQuiet = 1L << 40;

// Bits of m_bendMarks[v], one for each group of bend connections already asked for, so that
// repeated calls do not ask again.
constexpr uint8_t kMarkA = 1, kMarkB = 2, kMarkC = 4;

// A port of a numbered range (matrix rows, recorders, mixer channels): its member, or -1.
long memberOf(long port, long first, long count)
{
    // For a range that starts at 20 with 8 ports, port 23 is member 3 and port 28 is outside.
    return port >= first && port < first + count ? port - first : -1;
}
} // namespace

// Tells how many sources a destination accepts per voice: kSlots for modulation inputs, 1 for the
// rest, 0 for a number out of range. Connecting and disconnecting scan just that many slots of
// m_patch, so a destination moved between the groups changes both.
long CKleo::GetMaxEntree(long destination)
{
    if (destination < 0 || destination >= kDestinations)
        return 0;
    switch (destination)
    {
    case kInOsc1Pitch: case kInOsc1Width: case kInOsc2Width: case kInOsc2Pitch:
    case kInOsc3Width: case kInOsc3Pitch: case kInFilterCutOff: case kInFilterResonance:
    case kInMixerModulation + 0: case kInMixerModulation + 1: case kInMixerModulation + 2:
    case kInMixerModulation + 3: case kInMixerModulation + 4:
    case kInVcaAmplitude: case kInLfoRate: case kInLfoAmount:
    case kInFilterEnvelopeSustain: case kInAmpEnvelopeSustain: case kInFilterEnvelopeAttack:
    case kInAmpEnvelopeAttack: case kInFilterEnvelopeDecay: case kInAmpEnvelopeDecay:
    case kInFilterEnvelopeLevel: case kInAmpEnvelopeLevel:
    case kInGlide: case kInModMix: case kInModWheel:
    case kInOsc12Pitch: case kInOsc12Width: case kInOsc123Pitch: case kInOsc123Width:
    case kInMixer01Modulation: case kInPan: case kInVowelX: case kInVowelY:
        return kSlots;
    default:
        return 1;
    }
}

// Returns the source held in one patch slot. An empty slot and an index out of range both give -1.
long CKleo::GetPatch(long destination, long voice, int slot) const
{
    if (destination < 0 || destination >= kDestinations || voice < 0 || voice >= kMaxVoices || slot < 0 ||
        slot >= kSlots)
        return -1;
    return m_patch[destination][voice][slot];
}

// Finds the buffer a source writes for voice v. The modules count the users of their outputs, so
// each successful call for a connection has to be matched by one LibereAdresseSortie. Wheel, bend,
// foot, external input and LFO have one buffer shared by all voices, so v does not matter there.
BufferAudio* CKleo::RechercheAdresseSortie(long source, long v)
{
    switch (source)
    {
    case kOutOsc1: return m_osc1.GetAdrOutput(COscillateur::kOutputAudio, v);
    case kOutOsc1Cycle: return m_osc1.GetAdrOutput(COscillateur::kOutputCycleStarts, v);
    case kOutOsc2: return m_osc2.GetAdrOutput(COscillateur::kOutputAudio, v);
    case kOutOsc3: return m_osc3.GetAdrOutput(COscillateur::kOutputAudio, v);
    case kOutNoise: return m_noise.GetAdrOutput(v);
    case kOutFilter: return m_filter.GetAdrOutput(v);
    case kOutVca: return m_vca.GetAdrOutput(CVca::kOutputVoice, v);
    case kOutFilterEnvelope: return m_envFilter.GetAdrOutput(v);
    case kOutAmpEnvelope: return m_envAmp.GetAdrOutput(v);
    case kOutAudioMix: return m_mixer.GetAdrOutput(0, v);
    case kOutModulationMix: return m_mixer.GetAdrOutput(kModulationMixChannel, v);
    case kOutKeyboard: return &m_bufKeyboard[v];
    case kOutTrigger: return &m_bufTrigger[v];
    case kOutModWheel: return &m_bufWheel;
    case kOutVelocity: return &m_bufVelocity[v];
    case kOutAftertouch: return &m_bufTouch[v];
    case kOutPitchBend: return &m_bufBend;
    case kOutFoot: return &m_bufFoot;
    case kOutLfo: return m_lfo.GetAdrOutput(CLfo::kOutputLfo);
    case kOutVcaLowPassed: return m_vca.GetAdrOutput(CVca::kOutputLowPassed, v);
    case kOutExternalInput: return &m_bufExtIn;
    case kOutVoiceSpread: return &m_bufSpread[v];
    case kOutSampleHold1: return &m_bufSh1[v];
    case kOutSampleHold2: return &m_bufSh2[v];
    default:
        if (const long row = memberOf(source, kOutMatrixRow, kPatchMatrixRows); row >= 0)
            return m_matrix.GetAdrOutput(row, v);
        if (const long k = memberOf(source, kOutRecorder, kPatchRecorders); k >= 0)
            return m_recorders[k]->GetAdrOutput(v);
        // An unknown source gives null, which ApplyConnection turns into a refusal.
        return nullptr;
    }
}

// Counterpart of RechercheAdresseSortie: gives back one use of a module's output. A module source
// added there needs its case here as well, or its user count will not come down again.
void CKleo::LibereAdresseSortie(long source, long v)
{
    switch (source)
    {
    case kOutOsc1: m_osc1.LibereAdrOutput(COscillateur::kOutputAudio, v); break;
    case kOutOsc1Cycle: m_osc1.LibereAdrOutput(COscillateur::kOutputCycleStarts, v); break;
    case kOutOsc2: m_osc2.LibereAdrOutput(COscillateur::kOutputAudio, v); break;
    case kOutOsc3: m_osc3.LibereAdrOutput(COscillateur::kOutputAudio, v); break;
    case kOutNoise: m_noise.LibereAdrOutput(v); break;
    case kOutFilter: m_filter.LibereAdrOutput(v); break;
    case kOutVca: m_vca.LibereAdrOutput(CVca::kOutputVoice, v); break;
    case kOutFilterEnvelope: m_envFilter.LibereAdrOutput(v); break;
    case kOutAmpEnvelope: m_envAmp.LibereAdrOutput(v); break;
    case kOutAudioMix: m_mixer.LibereAdrOutput(0, v); break;
    case kOutModulationMix: m_mixer.LibereAdrOutput(kModulationMixChannel, v); break;
    case kOutLfo: m_lfo.LibereAdrOutput(CLfo::kOutputLfo); break;
    case kOutVcaLowPassed: m_vca.LibereAdrOutput(CVca::kOutputLowPassed, v); break;
    default:
        // The engine's own buffers count no users.
        if (const long row = memberOf(source, kOutMatrixRow, kPatchMatrixRows); row >= 0)
            m_matrix.LibereAdrOutput(row, v);
        else if (const long k = memberOf(source, kOutRecorder, kPatchRecorders); k >= 0)
            m_recorders[k]->LibereAdrOutput(v);
        break;
    }
}

// Hands a source buffer to the module input behind a destination. The key is the source number;
// LibereAdresseEntree passes the same key later to pick out this buffer among several on one
// input. Returns 0 when accepted and 1 when not; for a destination that feeds several modules, the
// result is that of the last one.
long CKleo::InitAdresseEntree(long destination, BufferAudio* rec, long v, long key)
{
    switch (destination)
    {
    case kInOsc1ModMix: return m_osc1.SetAdrBufferModulation(COscillateur::kInputModMix, rec, v, key);
    case kInOsc2ModMix: return m_osc2.SetAdrBufferModulation(COscillateur::kInputModMix, rec, v, key);
    case kInOsc3ModMix: return m_osc3.SetAdrBufferModulation(COscillateur::kInputModMix, rec, v, key);
    case kInOsc1Bend: return m_osc1.SetAdrBufferModulation(COscillateur::kInputPitchBend, rec, v, key);
    case kInOsc2Bend: return m_osc2.SetAdrBufferModulation(COscillateur::kInputPitchBend, rec, v, key);
    case kInOsc3Bend: return m_osc3.SetAdrBufferModulation(COscillateur::kInputPitchBend, rec, v, key);
    case kInOsc1Pitch: return m_osc1.SetAdrBufferModulation(COscillateur::kInputPitch, rec, v, key);
    case kInOsc2Pitch: return m_osc2.SetAdrBufferModulation(COscillateur::kInputPitch, rec, v, key);
    case kInOsc3Pitch: return m_osc3.SetAdrBufferModulation(COscillateur::kInputPitch, rec, v, key);
    case kInOsc1Width: return m_osc1.SetAdrBufferModulation(COscillateur::kInputWidth, rec, v, key);
    case kInOsc2Width: return m_osc2.SetAdrBufferModulation(COscillateur::kInputWidth, rec, v, key);
    case kInOsc3Width: return m_osc3.SetAdrBufferModulation(COscillateur::kInputWidth, rec, v, key);
    case kInOsc2Sync: return m_osc2.SetAdrBufferModulation(COscillateur::kInputSync, rec, v, key);
    case kInOsc3Sync: return m_osc3.SetAdrBufferModulation(COscillateur::kInputSync, rec, v, key);
    case kInFilterModMix: return m_filter.SetAdrBufferModulation(CFiltrage::kInputModMix, rec, v, key);
    case kInFilterEnvelope: return m_filter.SetAdrBufferModulation(CFiltrage::kInputEnvelope, rec, v, key);
    case kInFilterCutOff: return m_filter.SetAdrBufferModulation(CFiltrage::kInputCutOffSlot, rec, v, key);
    case kInFilterResonance: return m_filter.SetAdrBufferModulation(CFiltrage::kInputResonanceSlot, rec, v, key);
    case kInFilterAudio: m_filter.SetAdrBufferInput(rec, v); return 0;
    case kInVcaAudio: return m_vca.SetAdrBufferInput(CVca::kInputAudio, rec, v);
    case kInVcaEnvelope: return m_vca.SetAdrModulation(CVca::kModulationEnvelope, rec, v, key);
    case kInVcaAmplitude: return m_vca.SetAdrModulation(CVca::kModulationAmplitude, rec, v, key);
    case kInLfoRate: return m_lfo.SetAdrModulation(CLfo::kInputRate, rec, v, key);
    case kInLfoAmount: return m_lfo.SetAdrModulation(CLfo::kInputAmount, rec, v, key);
    case kInFilterEnvelopeTrigger: return m_envFilter.SetAdrBufferTrigg(CAdsr::kInputTrigger, rec, v, key);
    case kInAmpEnvelopeTrigger: return m_envAmp.SetAdrBufferTrigg(CAdsr::kInputTrigger, rec, v, key);
    case kInFilterEnvelopeSustain: return m_envFilter.SetAdrModulation(CAdsr::kModSustain, rec, v, key);
    case kInAmpEnvelopeSustain: return m_envAmp.SetAdrModulation(CAdsr::kModSustain, rec, v, key);
    case kInFilterEnvelopeAttack: return m_envFilter.SetAdrModulation(CAdsr::kModAttack, rec, v, key);
    case kInAmpEnvelopeAttack: return m_envAmp.SetAdrModulation(CAdsr::kModAttack, rec, v, key);
    case kInFilterEnvelopeDecay: return m_envFilter.SetAdrModulation(CAdsr::kModDecay, rec, v, key);
    case kInAmpEnvelopeDecay: return m_envAmp.SetAdrModulation(CAdsr::kModDecay, rec, v, key);
    case kInFilterEnvelopeLevel: return m_envFilter.SetAdrModulation(CAdsr::kModLevel, rec, v, key);
    case kInAmpEnvelopeLevel: return m_envAmp.SetAdrModulation(CAdsr::kModLevel, rec, v, key);
    case kInGlide:
    case kInModMix:
    case kInModWheel:
        // These three inputs belong to the engine itself. The subtraction needs their destination
        // numbers to be consecutive from kInGlide and in the same order as the kEngineInput
        // indices that RenderBlock reads with.
        return m_engineInput[destination - kInGlide][v].attach(rec, key) ? 0 : 1;
    // One patch entry here feeds both oscillators, so a single source moves them together; the
    // release below has to undo each half.
    case kInOsc12Pitch:
        m_osc1.SetAdrBufferModulation(COscillateur::kInputPitch, rec, v, key);
        return m_osc2.SetAdrBufferModulation(COscillateur::kInputPitch, rec, v, key);
    case kInOsc12Width:
        m_osc1.SetAdrBufferModulation(COscillateur::kInputWidth, rec, v, key);
        return m_osc2.SetAdrBufferModulation(COscillateur::kInputWidth, rec, v, key);
    case kInOsc123Pitch:
        m_osc1.SetAdrBufferModulation(COscillateur::kInputPitch, rec, v, key);
        m_osc2.SetAdrBufferModulation(COscillateur::kInputPitch, rec, v, key);
        return m_osc3.SetAdrBufferModulation(COscillateur::kInputPitch, rec, v, key);
    case kInOsc123Width:
        m_osc1.SetAdrBufferModulation(COscillateur::kInputWidth, rec, v, key);
        m_osc2.SetAdrBufferModulation(COscillateur::kInputWidth, rec, v, key);
        return m_osc3.SetAdrBufferModulation(COscillateur::kInputWidth, rec, v, key);
    case kInMixer01Modulation:
        m_mixer.SetAdrBufferModulation(0, rec, v, key);
        return m_mixer.SetAdrBufferModulation(1, rec, v, key);
    case kInPan: return m_pan.SetAdrBufferModulation(0, rec, v, key);
    case kInVowelX: return m_formant->SetAdrModulation(Formant2DInterpolator::kKindX, rec, v, key);
    case kInVowelY: return m_formant->SetAdrModulation(Formant2DInterpolator::kKindY, rec, v, key);
    default:
        // A mixer channel holds a single source and is attached without a key; its modulation
        // inputs take several and need one.
        if (const long c = memberOf(destination, kInMixerChannel, kPatchMixerChannels); c >= 0)
            return m_mixer.SetAdrBufferInput(c, rec, v);
        if (const long c = memberOf(destination, kInMixerModulation, kPatchMixerModulations); c >= 0)
            return m_mixer.SetAdrBufferModulation(c, rec, v, key);
        if (const long row = memberOf(destination, kInMatrixRow, kPatchMatrixRows); row >= 0)
            return m_matrix.SetAdrBufferInput(row, rec, v, key);
        if (const long k = memberOf(destination, kInRecorderTrigger, kPatchRecorders); k >= 0)
            return m_recorders[k]->SetAdrBufferTrigg(CAutomationRecorder::kInputTrigger, rec, v, key);
        return 1;
    }
}

// Detaches the source named by key from a destination's input, case for case the reverse of
// InitAdresseEntree. It leaves m_patch and the output's user count to ApplyDisconnection.
void CKleo::LibereAdresseEntree(long destination, long v, long key)
{
    switch (destination)
    {
    case kInOsc1ModMix: m_osc1.LibereAdrInput(COscillateur::kInputModMix, v, key); break;
    case kInOsc2ModMix: m_osc2.LibereAdrInput(COscillateur::kInputModMix, v, key); break;
    case kInOsc3ModMix: m_osc3.LibereAdrInput(COscillateur::kInputModMix, v, key); break;
    case kInOsc1Bend: m_osc1.LibereAdrInput(COscillateur::kInputPitchBend, v, key); break;
    case kInOsc2Bend: m_osc2.LibereAdrInput(COscillateur::kInputPitchBend, v, key); break;
    case kInOsc3Bend: m_osc3.LibereAdrInput(COscillateur::kInputPitchBend, v, key); break;
    case kInOsc1Pitch: m_osc1.LibereAdrInput(COscillateur::kInputPitch, v, key); break;
    case kInOsc2Pitch: m_osc2.LibereAdrInput(COscillateur::kInputPitch, v, key); break;
    case kInOsc3Pitch: m_osc3.LibereAdrInput(COscillateur::kInputPitch, v, key); break;
    case kInOsc1Width: m_osc1.LibereAdrInput(COscillateur::kInputWidth, v, key); break;
    case kInOsc2Width: m_osc2.LibereAdrInput(COscillateur::kInputWidth, v, key); break;
    case kInOsc3Width: m_osc3.LibereAdrInput(COscillateur::kInputWidth, v, key); break;
    case kInOsc2Sync: m_osc2.LibereAdrInput(COscillateur::kInputSync, v, key); break;
    case kInOsc3Sync: m_osc3.LibereAdrInput(COscillateur::kInputSync, v, key); break;
    case kInFilterModMix: m_filter.LibereAdrInput(CFiltrage::kInputModMix, v, key); break;
    case kInFilterEnvelope: m_filter.LibereAdrInput(CFiltrage::kInputEnvelope, v, key); break;
    case kInFilterCutOff: m_filter.LibereAdrInput(CFiltrage::kInputCutOffSlot, v, key); break;
    case kInFilterResonance: m_filter.LibereAdrInput(CFiltrage::kInputResonanceSlot, v, key); break;
    case kInFilterAudio: m_filter.LibereAdrInput(CFiltrage::kInputAudio, v, key); break;
    case kInVcaAudio: m_vca.LibereAdrInput(CVca::kInputAudio, v); break;
    case kInVcaEnvelope: m_vca.LibereAdrModulation(CVca::kModulationEnvelope, v, key); break;
    case kInVcaAmplitude: m_vca.LibereAdrModulation(CVca::kModulationAmplitude, v, key); break;
    case kInLfoRate: m_lfo.LibereAdrModulation(CLfo::kInputRate, v, key); break;
    case kInLfoAmount: m_lfo.LibereAdrModulation(CLfo::kInputAmount, v, key); break;
    case kInFilterEnvelopeTrigger: m_envFilter.LibereAdrTrigg(CAdsr::kInputTrigger, v, key); break;
    case kInAmpEnvelopeTrigger: m_envAmp.LibereAdrTrigg(CAdsr::kInputTrigger, v, key); break;
    case kInFilterEnvelopeSustain: m_envFilter.LibereAdrModulation(CAdsr::kModSustain, v, key); break;
    case kInAmpEnvelopeSustain: m_envAmp.LibereAdrModulation(CAdsr::kModSustain, v, key); break;
    case kInFilterEnvelopeAttack: m_envFilter.LibereAdrModulation(CAdsr::kModAttack, v, key); break;
    case kInAmpEnvelopeAttack: m_envAmp.LibereAdrModulation(CAdsr::kModAttack, v, key); break;
    case kInFilterEnvelopeDecay: m_envFilter.LibereAdrModulation(CAdsr::kModDecay, v, key); break;
    case kInAmpEnvelopeDecay: m_envAmp.LibereAdrModulation(CAdsr::kModDecay, v, key); break;
    case kInFilterEnvelopeLevel: m_envFilter.LibereAdrModulation(CAdsr::kModLevel, v, key); break;
    case kInAmpEnvelopeLevel: m_envAmp.LibereAdrModulation(CAdsr::kModLevel, v, key); break;
    case kInGlide:
    case kInModMix:
    case kInModWheel:
    {
        ModulationSlots<BufferAudio, kSlots>& input = m_engineInput[destination - kInGlide][v];
        input.release(key);
        // While a source was attached, RenderBlock sent this voice depths made of the source plus
        // the wheel. When the last one goes, the plain wheel depth is sent again, or the last
        // modulated depth would stay in the filter and oscillators.
        if (destination == kInModWheel && input.count == 0)
            GestionAmontModulation(v, m_wheelTarget);
        break;
    }
    case kInOsc12Pitch:
        m_osc1.LibereAdrInput(COscillateur::kInputPitch, v, key);
        m_osc2.LibereAdrInput(COscillateur::kInputPitch, v, key);
        break;
    case kInOsc12Width:
        m_osc1.LibereAdrInput(COscillateur::kInputWidth, v, key);
        m_osc2.LibereAdrInput(COscillateur::kInputWidth, v, key);
        break;
    case kInOsc123Pitch:
        m_osc1.LibereAdrInput(COscillateur::kInputPitch, v, key);
        m_osc2.LibereAdrInput(COscillateur::kInputPitch, v, key);
        m_osc3.LibereAdrInput(COscillateur::kInputPitch, v, key);
        break;
    case kInOsc123Width:
        m_osc1.LibereAdrInput(COscillateur::kInputWidth, v, key);
        m_osc2.LibereAdrInput(COscillateur::kInputWidth, v, key);
        m_osc3.LibereAdrInput(COscillateur::kInputWidth, v, key);
        break;
    case kInMixer01Modulation:
        m_mixer.LibereAdrMod(0, v, key);
        m_mixer.LibereAdrMod(1, v, key);
        break;
    case kInPan: m_pan.LibereAdrMod(0, v, key); break;
    case kInVowelX: m_formant->LibereAdrModulation(Formant2DInterpolator::kKindX, v, key); break;
    case kInVowelY: m_formant->LibereAdrModulation(Formant2DInterpolator::kKindY, v, key); break;
    default:
        if (const long c = memberOf(destination, kInMixerChannel, kPatchMixerChannels); c >= 0)
            m_mixer.LibereAdrInput(c, v);
        else if (const long c = memberOf(destination, kInMixerModulation, kPatchMixerModulations); c >= 0)
            m_mixer.LibereAdrMod(c, v, key);
        else if (const long row = memberOf(destination, kInMatrixRow, kPatchMatrixRows); row >= 0)
            m_matrix.LibereAdrInput(row, v, key);
        else if (const long k = memberOf(destination, kInRecorderTrigger, kPatchRecorders); k >= 0)
            m_recorders[k]->LibereAdrTrigg(CAutomationRecorder::kInputTrigger, v, key);
        break;
    }
}

// Connects a source to a destination for one voice and returns 0 for success, 1 for refusal. A
// negative destination removes the source from everything it feeds. The thread decides the route:
// one that may wait takes the engine and applies at once, one that must not wait tries to engage
// and otherwise queues a command.
long CKleo::ValideConnection(long source, long destination, long voice)
{
    if (!m_initialised || voice < 0 || voice >= kMaxVoices || destination >= kDestinations)
        return 1;
    if (destination >= 0 && (source < 0 || source >= kSources))
        return 1;
    // Neither end is named, so there is nothing to do and that counts as success.
    if (destination < 0 && source < 0)
        return 0;
    if (!MustNotWait())
    {
        // Another thread waits for the engine (at most one block) and gets its real answer.
        ExclusiveSection hold(*this);
        return ApplyConnection(source, destination, voice);
    }
    if (TryEngage() == Engage::kEngaged)
    {
        const long result = ApplyConnection(source, destination, voice);
        // A successful TryEngage holds the engine, so it has to be given back before returning.
        RenderLeave();
        return result;
    }
    // The render thread never waits: while another thread holds the engine the connection
    // is queued for the next block, and refused then only when the destination is full.
    Command c;
    c.kind = Command::kConnect;
    c.a = source;
    c.b = destination;
    c.c = voice;
    Submit(c);
    // 0 here means queued; the outcome of the connection itself is not known yet.
    return 0;
}

// Makes the connection at once; the caller must hold the engine. It checks its arguments again
// because it is also reached without ValideConnection, for example from MakeFixedPatch.
long CKleo::ApplyConnection(long source, long destination, long v)
{
    if (!m_initialised || v < 0 || v >= kMaxVoices || destination >= kDestinations || source >= kSources)
        return 1;
    if (destination < 0)
    {
        ApplyDisconnection(-1, source, v);
        return 0;
    }
    if (source < 0)
        return 1;
    const long slots = GetMaxEntree(destination);
    int slot = -1;
    // A slot is looked for before the output is asked for: asking counts a user, and a refusal
    // after that would leave a user with no connection.
    for (int s = 0; s < slots; ++s)
        if (m_patch[destination][v][s] == -1)
        {
            slot = s;
            break;
        }
    if (slot < 0)
        return 1;
    BufferAudio* rec = RechercheAdresseSortie(source, v);
    if (rec == nullptr)
        return 1;
    // The patch stores the source number in 8 signed bits with -1 for empty, so source numbers
    // have to stay within 0 to 127.
    m_patch[destination][v][slot] = static_cast<int8_t>(source);
    InitAdresseEntree(destination, rec, v, source);
    return 0;
}

// Asks for a source to be removed from a destination. The work goes through Submit, so the caller
// gets no result. A negative destination means all of them, a negative source whichever is
// connected.
void CKleo::LibereConnectionEntree(long destination, long source, long voice)
{
    if (!m_initialised || voice < 0 || voice >= kMaxVoices || destination >= kDestinations)
        return;
    Command c;
    c.kind = Command::kDisconnect;
    c.a = destination;
    c.b = source;
    c.c = voice;
    Submit(c);
}

// Removes matching connections at once; the caller must hold the engine. Negative arguments are
// wildcards, so (-1, source, v) takes a source off every input of the voice and (-1, -1, v) clears
// the voice. No match is not an error.
void CKleo::ApplyDisconnection(long destination, long source, long v)
{
    if (!m_initialised || v < 0 || v >= kMaxVoices || destination >= kDestinations)
        return;
    const long first = destination < 0 ? 0 : destination;
    const long last = destination < 0 ? kDestinations - 1 : destination;
    for (long d = first; d <= last; ++d)
    {
        const long slots = GetMaxEntree(d);
        for (int s = 0; s < slots; ++s)
        {
            const long held = m_patch[d][v][s];
            if (held == -1 || (source >= 0 && held != source))
                continue;
            // The slot is emptied first, then the input lets go of the buffer, and last the output
            // loses its user, so no input still reads an output already given back.
            m_patch[d][v][s] = -1;
            LibereAdresseEntree(d, v, held);
            LibereAdresseSortie(held, v);
        }
    }
}

// Patches all kMaxVoices voices, not just those in use, so a higher voice count later finds its
// voices already connected.
void CKleo::MakeFixedPatch()
{
    for (long v = 0; v < kMaxVoices; ++v)
        for (const auto& c : kFixedPatch)
            ApplyConnection(c[0], c[1], v);
}

// Brings voice v's modulation connections in line with m_filterMod and m_oscMod. It compares with
// the patch before acting, so repeated calls change nothing. With m_oscMod on and m_filterMod off,
// the mix is fed and reaches oscillators 1 and 2, while the filter is disconnected.
void CKleo::GestionConnectionModulation(long v)
{
    auto has = [&](long source, long destination) {
        // ApplyConnection does not look for duplicates, so this search keeps the same source from
        // being connected a second time.
        for (int s = 0; s < GetMaxEntree(destination); ++s)
            if (m_patch[destination][v][s] == source)
                return true;
        return false;
    };
    auto set = [&](bool on, long source, long destination) {
        if (on && !has(source, destination))
            ApplyConnection(source, destination, v);
        else if (!on && has(source, destination))
            ApplyDisconnection(destination, source, v);
    };
    // Oscillator 3 and noise feed the modulation mix as long as at least one of its two users
    // wants it.
    const bool mix = m_filterMod[v] != 0 || m_oscMod[v] != 0;
    set(mix, kOutOsc3, mixerChannelInput(kModulationMixChannel));
    set(mix, kOutNoise, mixerChannelInput(kModulationMixChannel + 1));
    set(m_oscMod[v] != 0, kOutModulationMix, kInOsc1ModMix);
    set(m_oscMod[v] != 0, kOutModulationMix, kInOsc2ModMix);
    set(m_filterMod[v] != 0, kOutModulationMix, kInFilterModMix);
}

// Connects or removes the pitch bend for voice v. m_bendMarks remembers what was asked for, so the
// method can be called after any change of the settings without repeating connections.
void CKleo::GestionConnectionPitchBend(long v)
{
    uint8_t& marks = m_bendMarks[v];
    if (m_bendOn)
    {
        if (!(marks & kMarkA))
        {
            ApplyConnection(kOutPitchBend, kInOsc1Bend, v);
            ApplyConnection(kOutPitchBend, kInOsc2Bend, v);
            marks |= kMarkA;
        }
        // Oscillator 3 is bent just when it follows the keyboard; otherwise it runs from the fixed
        // frequency.
        if (m_keyOsc3[v])
        {
            if (!(marks & kMarkB))
                ApplyConnection(kOutPitchBend, kInOsc3Bend, v);
            marks |= kMarkB;
        }
        if (m_keyOsc2[v])
        {
            if (!(marks & kMarkC))
                ApplyConnection(kOutPitchBend, kInOsc2Bend, v);
            marks |= kMarkC;
        }
        return;
    }
    if (marks & kMarkA)
        ApplyDisconnection(kInOsc1Bend, kOutPitchBend, v);
    if (marks & kMarkB)
        ApplyDisconnection(kInOsc3Bend, kOutPitchBend, v);
    if (marks & kMarkC)
        ApplyDisconnection(kInOsc2Bend, kOutPitchBend, v);
    // With the marks cleared, switching the bend on again makes every connection anew.
    marks = 0;
}

void CKleo::GestionAmontModulation(long v, float w)
{
    float d;
    // The negated test sends NaN to 0 along with zero and negative positions.
    if (!(w > 0.0f))
        d = 0.0f;
    else if (w >= 1.0f)
        d = 1.0f;
    else
    {
        const float x = w * 10.0f;
        // If w just under 1 rounds to x = 10, the cap keeps i + 1 on the curve's last entry.
        const int i = std::min(9, static_cast<int>(x));
        const float f = x - static_cast<float>(i);
        d = kWheelCurve[i] + f * (kWheelCurve[i + 1] - kWheelCurve[i]);
    }
    m_pFilter.voice = v;
    // The filter gets the depth with its sign reversed, the oscillators get it as it is.
    m_pFilter.modMixAmount = -d;
    m_filter.Parametrage(&m_pFilter, CFiltrage::kCodeModMixAmount);
    m_pOsc.voice = v;
    m_pOsc.modMixAmount = d;
    m_osc1.Parametrage(&m_pOsc, COscillateur::kCodeModMixAmount);
    m_osc2.Parametrage(&m_pOsc, COscillateur::kCodeModMixAmount);
    m_osc3.Parametrage(&m_pOsc, COscillateur::kCodeModMixAmount);
}

// Adds up the sources on one of the engine's own inputs, taking just the first sample of each,
// since these inputs act once per block. RenderBlock reads them before the LFO and oscillators
// run, so such sources arrive one block late.
float CKleo::EngineInputSum(int which, long v) const
{
    float sum = 0.0f;
    for (const BufferAudio* b : m_engineInput[which][v].source)
        if (b != nullptr && b->samples != nullptr)
            sum += b->samples[0];
    return sum;
}

// Renders one whole block straight into the caller's buffers, which must hold m_N samples each. It
// bypasses the output ring, so samples kept there by HandOut are left alone.
void CKleo::Synthese(float* L, float* R)
{
    if (!m_initialised || L == nullptr || R == nullptr)
        return;
    if (!RenderEnter())
    {
        std::fill(L, L + m_N, 0.0f);
        std::fill(R, R + m_N, 0.0f);
        return;
    }
    RenderBlock(L, R);
    RenderLeave();
}

// Renders exactly m_N samples into L and R. The caller must be between RenderEnter and
// RenderLeave, and L and R may hold anything, because they are overwritten before being added to.
void CKleo::RenderBlock(float* L, float* R)
{
    const long N = m_N, G = m_G;

    // 1-2. Notes, then the arpeggiator.
    DrainNoteRing();
    // Counted after the drain, so all notes that arrive in one block are measured against the same
    // count in GestionNoteOn.
    ++m_blockCounter;
    if (m_arpOn)
        ArpStep();

    // 3. External input.
    std::memmove(m_extInBuf, m_extInBuf + N, sizeof(float) * G);
    if (m_inPresent)
    {
        // Input is taken in whole blocks; a smaller remainder stays in m_inBuf until
        // EntreeEchantillons has added enough.
        if (m_inFill - m_inRead >= N)
        {
            std::memcpy(m_bufExtIn.samples, m_inBuf + m_inRead, sizeof(float) * N);
            m_inRead += N;
        }
    }
    else
        std::fill(m_bufExtIn.samples, m_bufExtIn.samples + N, 0.0f);
    float inputPeak = 0.0f;
    if (m_inPresent)
        for (long i = 0; i < N; ++i)
            inputPeak = std::max(inputPeak, std::fabs(m_bufExtIn.samples[i]));
    // With no external input the peak stays 0, which counts as quiet.
    const bool inputQuiet = inputPeak < kleo::kSilenceLevel;

    // 4. Envelopes.
    m_envFilter.ReleaseOn(m_releaseOn);
    m_envAmp.ReleaseOn(m_releaseOn);
    // The envelopes run before the rest test and the voice loop, which both read the amplifier
    // envelope's state: a note drained above is seen as sounding in this same block.
    m_envFilter.GestionAdsr();
    m_envAmp.GestionAdsr();

    // 5. Controllers.
    m_wheel -= (m_wheel - m_wheelTarget) * m_coef3ms;
    m_foot -= (m_foot - m_footTarget) * m_coef3ms;
    // A bend jump from 0 to 1 starts at distance 1 and uses the fast coefficient until half a unit
    // is left, then the slow one finishes it smoothly.
    m_bend -= (m_bend - m_bendTarget) * (std::fabs(m_bend - m_bendTarget) > 0.5f ? m_coefBendFast : m_coefBendSlow);
    m_bufWheel.samples[0] = m_wheel;
    m_bufFoot.samples[0] = m_foot;
    m_bufBend.samples[0] = m_bend;

    // Tested after the controllers, so wheel, foot and bend keep moving to their targets during
    // rest and are in place when a note comes.
    if (inputQuiet && Resting())
    {
        RestBlock(L, R);
        return;
    }

    // 6. Loop bound and voice spread.
    long highest = -1;
    for (long v = 0; v < kMaxVoices; ++v)
        if (m_voiceState[v] == kStateSounding)
            highest = v;
    // With 4 voices set but voice 6 still sounding, the bound is 7, so that voice goes on being
    // updated until its envelope ends and it can be marked idle.
    const long bound = std::max(m_voiceCount, highest + 1);
    if (m_voiceCount != m_spreadCount)
    {
        // Only the voice count moves the spread values: they are computed again when it does.
        for (long v = 0; v < kMaxVoices; ++v)
        {
            // Spreads the voices from -1 to nearly 1: for 4 voices, voice 0 gets -1, voice 1 about
            // -0.34 and voice 3 about 0.99. Subtracting 0.99 instead of 1 keeps the divisor above
            // zero for a single voice, which gets -1.
            const float spread = v < m_voiceCount ? (v / (m_voiceCount - 0.99f) - 0.5f) * 2.0f : 0.0f;
            if (m_spreadValue[v][0] != spread)
                std::fill(std::begin(m_spreadValue[v]), std::end(m_spreadValue[v]), spread);
        }
        m_spreadCount = m_voiceCount;
    }

    // 7. Per voice settings. The recorders' records get their curves once: the recorder reads
    // the two curve pointers as one pair, which a pair of fresh single stores cannot hand on.
    ParamAutomationRecorder recorderRecord[kRecorders];
    for (int k = 0; k < kRecorders; ++k)
    {
        recorderRecord[k].curve = m_curves[k];
        recorderRecord[k].curve2 = nullptr;
    }
    for (long v = 0; v < bound; ++v)
    {
        // Read before the state can change: a voice that ends in this block goes through the loop
        // once more, so the modules learn that it is idle, and is skipped from the next block on
        // unless m_variant is 1.
        const bool wasIdle = m_voiceState[v] == kStateIdle;
        const long env = m_envAmp.SortieEtat(v);
        if (env == CAdsr::kFinished || env == CAdsr::kIdle)
        {
            // The envelopes are told just on the change from sounding to idle, not in each idle
            // block.
            if (m_voiceState[v] == kStateSounding)
            {
                m_voiceState[v] = kStateIdle;
                m_pAdsr.voice = v;
                m_envFilter.Parametrage(&m_pAdsr, CAdsr::kCodeVoiceIdle);
                m_envAmp.Parametrage(&m_pAdsr, CAdsr::kCodeVoiceIdle);
            }
            // Touch and velocity are cleared so the next note on this voice does not start with
            // values left by the last one.
            m_touchTarget[v] = m_touch[v] = 0.0f;
            m_velocityValue[v] = 0.0f;
            InitSuivitClavier(v);
            if (wasIdle && m_variant != 1)
                continue;
        }
        else
            m_voiceState[v] = kStateSounding;
        const long state = m_voiceState[v];

        m_touch[v] -= (m_touch[v] - m_touchTarget[v]) * m_coef3ms;
        m_touchBuf[v][G] = m_touch[v];

        m_pLfo.voiceIndex = v;
        m_pLfo.voiceState = state;
        m_lfo.Parametrage(&m_pLfo, CLfo::kCodeVoiceState);
        TellVoiceState(v, state);

        // GlideAndPitch moves m_glidePos, so the position used for tracking and the keyboard
        // signal is read after it.
        const float J = GlideAndPitch(v);
        const float P = m_glidePos[v];

        m_pOsc.voice = v;
        m_pOsc.voiceState = state;
        m_pOsc.startLate = m_voiceLate[v];
        m_pOsc.frequency = m_oscRatio[0][v] * J;
        m_pOsc.width = m_oscWidth[0][v];
        // m_pOsc is shared by the three oscillators and all voices. These two fields still hold
        // oscillator 3's settings from the previous voice and have to be reset for oscillator 1;
        // oscillator 2 relies on the second reset as well.
        m_pOsc.syncMode = 0;
        m_pOsc.constantOutput = 0;
        m_osc1.Parametrage(&m_pOsc, COscillateur::kCodeVoice);
        // An oscillator that does not follow the keyboard replaces the glided pitch with a fixed
        // frequency; its ratio applies either way.
        m_pOsc.frequency = (m_keyOsc2[v] ? J : kFixedOscFrequency) * m_oscRatio[1][v];
        m_pOsc.width = m_oscWidth[1][v];
        m_pOsc.syncMode = m_syncOsc2[v];
        m_osc2.Parametrage(&m_pOsc, COscillateur::kCodeVoice);
        m_pOsc.frequency = (m_keyOsc3[v] ? J : kFixedOscFrequency) * m_oscRatio[2][v];
        m_pOsc.width = m_oscWidth[2][v];
        m_pOsc.syncMode = m_syncOsc3[v];
        m_pOsc.constantOutput = m_lowFootage3[v];
        m_osc3.Parametrage(&m_pOsc, COscillateur::kCodeVoice);

        // Cutoff factor from the keyboard, centred on note 41: there the exponent is 0 and the
        // factor 1. At note 53, twelve notes up, the exponent is exactly m_trackingAmount.
        const float M = m_trackingOn
                            ? static_cast<float>(std::pow(m_semitone, m_trackingAmount * (P - 41.0f) / 12.0f))
                            : 1.0f;

        for (int k = 0; k < kRecorders; ++k)
        {
            recorderRecord[k].voice = v;
            recorderRecord[k].voiceState = state;
            m_recorders[k]->Parametrage(&recorderRecord[k], CAutomationRecorder::kCodeVoice);
        }

        // Keyboard as a modulation signal, also centred on note 41: 0 there, about 0.22 an octave
        // higher and about 1 at note 95.
        m_keyboardBuf[v][G] = (P - 41.0f) * 0.2222222f / 12.0f;

        m_pFilter.voice = v;
        m_pFilter.cutOff = m_cutOff[v] * M;
        m_pFilter.resonance = m_emphasis[v];
        m_filter.Parametrage(&m_pFilter, CFiltrage::kCodeCutOffResonance);
        m_pFilter.voiceState = state;
        m_filter.Parametrage(&m_pFilter, CFiltrage::kCodeVoiceState);

        m_pNoise.voice = v;
        m_pNoise.voiceValue = state;
        m_noise.Parametrage(&m_pNoise, CNoise::kCodeVoiceValue);

        float mix = m_modMix;
        if (m_engineInput[kEngineInputModMix][v].count > 0)
        {
            const float s = EngineInputSum(kEngineInputModMix, v);
            // The modulation acts exponentially: a sum of 0.5 multiplies the mix by 10, -0.5
            // divides it by 10.
            if (s != 0.0f)
                mix = m_modMix * std::pow(10.0f, 2.0f * s);
        }
        m_pMixer.voice = v;
        m_pMixer.channel = kModulationMixChannel;
        // Oscillator 3 and noise share the modulation mix as a crossfade: their two levels add up
        // to 1.
        m_pMixer.level = 1.0f - mix;
        m_mixer.Parametrage(&m_pMixer, CSuperMixe::kLevel);
        m_pMixer.channel = kModulationMixChannel + 1;
        m_pMixer.level = mix;
        m_mixer.Parametrage(&m_pMixer, CSuperMixe::kLevel);

        if (m_engineInput[kEngineInputWheel][v].count > 0)
        {
            const float s = EngineInputSum(kEngineInputWheel, v);
            // The modulation is added to the wheel's target; GestionAmontModulation limits the sum
            // to 0 to 1 before using the curve. This call overwrites the voice and depth fields of
            // the shared records, which are set or sent again when next needed.
            if (s != 0.0f)
                GestionAmontModulation(v, s + m_wheelTarget);
        }
    }

    // 8-9. Recorders, then the modules in their fixed order.
    for (auto* r : m_recorders)
    {
        if (m_recordersOn)
            r->Synthese();
        else
            r->Bypass();
    }
    m_lfo.GestionLfo();
    m_noise.GestionNoise();
    // Oscillator 1 runs before oscillator 2, which therefore finds this block's cycle starts on
    // its sync input; oscillator 3 runs first and finds those of the block before. In the same
    // way, a filter or amplifier output patched back into an oscillator arrives one block late.
    m_osc3.Synthese();
    m_osc1.Synthese();
    m_osc2.Synthese();
    m_mixer.GestionSuperMixe();
    m_matrix.Gestion();
    m_filter.Filtrage();
    m_vca.GestionVca();

    // 10-11. Output, with the A-440 test tone.
    std::fill(L, L + N, 0.0f);
    std::fill(R, R + N, 0.0f);
    if (m_testTone == 1)
    {
        const float* sine = m_osc1.GetAdrSinus();
        const double T = static_cast<double>(m_osc1.GetTailleSinus());
        // Table entries to advance per sample: a table of 4096 at 44100 Hz would give 4096 * 440 /
        // 44100, about 40.9. m_testPhase is kept between blocks, so the tone runs on without a
        // break.
        const double step = T * 440.0 / m_fs;
        for (long i = 0; i < N; ++i)
        {
            m_testPhase += step;
            while (m_testPhase > T - 1.0)
                m_testPhase -= T;
            const long j = static_cast<long>(m_testPhase);
            const double f = m_testPhase - j;
            const float s = static_cast<float>(((1.0 - f) * sine[j] + f * sine[j + 1]) * 0.25);
            L[i] = s;
            R[i] = s;
        }
    }

    // 12-13. Pan and voice sum.
    for (long v = 0; v < kMaxVoices; ++v)
        m_pan.SetVoiceState(v, v < m_voiceCount ? m_voiceState[v] : kStateIdle);
    // Computes the pan rows that the sum reads through GetPanRow, so it has to come first.
    m_pan.ProcessModPan();
    long summed = 0;
    for (long v = 0; v < m_voiceCount; ++v)
    {
        if (m_voiceState[v] != kStateSounding || m_ampOut[v] == nullptr || m_ampOut[v]->samples == nullptr)
            continue;
        const float* s = m_ampOut[v]->samples;
        const float* p = m_pan.GetPanRow(v);
        // A linear pan: with p = 0.5 and both side gains at 1, each side gets 0.25 * 0.5 = 0.125
        // of the voice. Moving p shifts level from one side to the other without changing the
        // total.
        const float gL = 0.25f * m_panLeft[v], gR = 0.25f * m_panRight[v];
        for (long i = 0; i < N; ++i)
        {
            L[i] += s[i] * gL * (1.0f - p[i]);
            R[i] += s[i] * gR * p[i];
        }
        ++summed;
    }

    // 14-15. Vocal filter, chorus, delay.
    m_formant->SetNbrVoies(m_voiceCount, summed);
    m_formant->DoStereoProcess(L, R, N);
    // The peak is taken after the vocal filter but before chorus and delay, which report their own
    // silence through IsSilent.
    float formantPeak = 0.0f;
    for (long i = 0; i < N; ++i)
        formantPeak = std::max(formantPeak, std::max(std::fabs(L[i]), std::fabs(R[i])));
    const bool quiet = summed == 0 && m_testTone != 1 && inputQuiet && formantPeak < kleo::kSilenceLevel;
    // One block that is not quiet starts the count from zero again, so Resting needs an unbroken
    // stretch.
    m_quietSamples = quiet ? std::min(m_quietSamples + N, kLongQuiet) : 0;
    if (m_chorusOn)
        m_chorus.Traitement(L, R, L, R, N);
    if (m_delayOn)
        m_delay.TraitementStereo(L, R, L, R, N);

    EndBlock();
}

// Tells whether a block can be skipped as silence. The quiet stretch must be long enough, all
// voices must be idle and each effect that is switched on must have died away. At 44100 Hz the
// stretch is 4410 samples, reached after 101 blocks of 44. The caller tests the external input of
// the current block itself.
bool CKleo::Resting() const
{
    if (!m_restAllowed || m_testTone == 1 || m_quietSamples < static_cast<long>(kFormantQuietSeconds * m_fs))
        return false;
    for (long v = 0; v < kMaxVoices; ++v)
    {
        // Looks at all kMaxVoices voices, so a tail above a lowered voice count also prevents the
        // rest.
        if (m_voiceState[v] != kStateIdle)
            return false;
        // A note that came in this block has its envelope started already.
        const long env = m_envAmp.SortieEtat(v);
        if (env != CAdsr::kFinished && env != CAdsr::kIdle)
            return false;
    }
    // An effect that is switched off has no say, whatever its lines still contain.
    return (m_chorusOn == 0 || m_chorus.IsSilent()) && (m_delayOn == 0 || m_delay.IsSilent());
}

// Stands in for the rest of RenderBlock when nothing can sound. m_quietSamples is left as it is,
// so the next block can rest too without waiting out the quiet stretch again.
void CKleo::RestBlock(float* L, float* R)
{
    const long N = m_N;
    std::fill(L, L + N, 0.0f);
    std::fill(R, R + N, 0.0f);
    ++m_restedBlocks;
    // The instrument's LFO is one for all voices and keys no note: it runs on, so a note that
    // comes meets it where it would have been (and a tempo-locked one stays on the beat).
    m_lfo.GestionLfo();
    // The vocal filter and the effects are told of the silence so that their state moves on by a
    // block as if zeros had been processed.
    m_formant->PassSilence();
    if (m_chorusOn)
        m_chorus.PassSilence(N);
    if (m_delayOn)
        m_delay.PassSilence(N);
    // Needed here too: a release that came in this block left flags that must not reach the next
    // one.
    EndBlock();
}

// Closes both kinds of block. It has to come after everything that reads the trigger flags, and
// TriggOnOff relies on it: gateOff still set at a note-on means that the release came in the same
// block.
void CKleo::EndBlock()
{
    // 16. Trigger flags last one block.
    uint32_t gates = 0;
    for (long v = 0; v < kMaxVoices; ++v)
    {
        if (v < m_voiceCount)
        {
            m_trigger[v].retrigger = 0;
            m_trigger[v].takenOver = 0;
            m_trigger[v].gateOff = 0;
        }
        if (m_trigger[v].gate == 1)
            gates |= 1u << v;
    }
    // Relaxed order is enough for a reader that wants just the mask, but it does not make other
    // engine data visible along with it.
    m_gateMask.store(gates, std::memory_order_relaxed);
    if (m_mixer.GetPick())
        m_overload.store(true, std::memory_order_relaxed);
}

// Serves a host request from m_outL and m_outR, rendering at most one block per call, and writes
// the number delivered back to count. Asking for 30 with nothing stored renders 44, delivers 30,
// keeps 14 and sets more to 1. Asking for 100 with 10 stored delivers 54, and the host has to call
// again for the rest. The caller must hold the engine.
void CKleo::HandOut(float* L, float* R, long* count, long* more, bool add)
{
    const long asked = std::max(0L, *count);
    if (m_outCount < asked)
    {
        // The new block goes behind the samples left over. What is left after a call is less than
        // one block, so the two arrays need room for just under two blocks.
        RenderBlock(m_outL + m_outCount, m_outR + m_outCount);
        m_outCount += m_N;
    }
    const long n = std::min(m_outCount, asked);
    *count = n;
    if (add)
    {
        for (long i = 0; i < n; ++i)
            L[i] += m_outL[i];
        // With one channel, or without a right buffer, only the left side is written, but both
        // sides are consumed below so they stay in step.
        if (m_channels == 2 && R != nullptr)
            for (long i = 0; i < n; ++i)
                R[i] += m_outR[i];
    }
    else
    {
        std::memcpy(L, m_outL, sizeof(float) * n);
        if (m_channels == 2 && R != nullptr)
            std::memcpy(R, m_outR, sizeof(float) * n);
    }
    m_outCount -= n;
    // The remainder moves to the front. Source and destination can overlap, which memmove allows
    // and memcpy does not.
    std::memmove(m_outL, m_outL + n, sizeof(float) * m_outCount);
    std::memmove(m_outR, m_outR + n, sizeof(float) * m_outCount);
    *more = m_outCount > 0 ? 1 : 0;
}

// Hands out samples by overwriting the host's buffers. A null count, more or L returns without
// touching anything; R may be null.
void CKleo::SortieEchantillons(float* L, float* R, long* count, long* more)
{
    if (count == nullptr || more == nullptr || L == nullptr)
        return;
    // The test order matters: RenderEnter is not called on an engine that is not initialised, and
    // after a failed call there is nothing to leave. count stays as asked, because that many zeros
    // were written.
    if (!m_initialised || !RenderEnter())
    {
        // Nothing to hand out: silence for what was asked, so callers still advance.
        const long n = std::max(0L, *count);
        std::fill(L, L + n, 0.0f);
        if (R != nullptr && m_channels == 2)
            std::fill(R, R + n, 0.0f);
        *more = 0;
        return;
    }
    HandOut(L, R, count, more, false);
    RenderLeave();
}

// Like SortieEchantillons, but adds to what the buffers already contain.
void CKleo::SortieEchantillonsAdd(float* L, float* R, long* count, long* more)
{
    if (count == nullptr || more == nullptr || L == nullptr)
        return;
    // Silence added to a mix changes nothing, so the buffers stay untouched and count remains as
    // the caller set it.
    if (!m_initialised || !RenderEnter())
    {
        *more = 0;
        return;
    }
    HandOut(L, R, count, more, true);
    RenderLeave();
}

// Stores external input for the coming blocks, mixed down to one channel. It enters the engine as
// rendering does, because RenderBlock reads the same buffer and indices. The result is 0 in all
// cases, so it does not tell whether samples were taken.
long CKleo::EntreeEchantillons(float* L, float* R, long count)
{
    if (!m_initialised || L == nullptr || count <= 0 || !RenderEnter())
        return 0;
    // From here on RenderBlock reads the input buffer instead of filling its input with zeros.
    m_inPresent = 1;
    // When the end of the buffer is near, unread samples move to the front. In a buffer of 1000
    // with 900 filled and 800 read, 200 new samples trigger the move: the 100 unread ones go to
    // the start and all 200 fit behind them.
    if (m_inFill >= kInputBufferSize - count)
    {
        const long unread = m_inFill - m_inRead;
        std::memmove(m_inBuf, m_inBuf + m_inRead, sizeof(float) * unread);
        m_inFill = unread;
        m_inRead = 0;
    }
    // If there is still not enough room after the move, the samples that do not fit are dropped
    // and the older unread ones are kept.
    const long n = std::min(count, kInputBufferSize - m_inFill);
    float* dst = m_inBuf + m_inFill;
    if (R != nullptr)
        for (long i = 0; i < n; ++i)
            dst[i] = (L[i] + R[i]) * 0.5f;
    else
        std::memcpy(dst, L, sizeof(float) * n);
    m_inFill += n;
    RenderLeave();
    return 0;
}
