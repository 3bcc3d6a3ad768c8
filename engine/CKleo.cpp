// Engine life cycle, the command entry and the direct calls.
#include "CKleo.h"

#include "CurvePoints.h"
#include "OnePole.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The helper takes a time constant counted in samples, so the milliseconds are multiplied by the
// samples per millisecond first. With 44.1 samples per millisecond, 3 ms becomes 132.3 samples.
double onePole(double ms, double samplesPerMs)
{
    return kleo::OnePoleCoefficient(samplesPerMs * ms);
}

// Turns a range switch into a frequency factor. Positions 1 to 5 double at each step, from 0.25 to
// 4, while position 0 drops to 1/128, seven octaves below unity. A position outside 0 to 5 gives
// 0.25 for the first oscillator and 1 for the others, so the result is never zero.
float footage(long range, int osc)
{
    switch (range)
    {
    case 0: return 0.0078125f;
    case 1: return 0.25f;
    case 2: return 0.5f;
    case 3: return 1.0f;
    case 4: return 2.0f;
    case 5: return 4.0f;
    default: return osc == 0 ? 0.25f : 1.0f;
    }
}

// Setters and getters treat a bad recorder number differently. Setters test it here and drop the
// call, while getters must return something and go through getterRecorder, which sends a number
// outside 0 to 2 to recorder 3. Both keep the index inside m_recorders.
bool validRecorder(int k) { return k >= 0 && k < CKleo::kRecorders; }
int getterRecorder(int k) { return (k == 0 || k == 1 || k == 2) ? k : 3; }
} // namespace

// The recorders and the formant interpolator are created here and live until the destructor; Init
// and Fin neither create nor delete them. The per-voice values get usable defaults even though no
// audio buffer exists before Init.
CKleo::CKleo() : m_messages(200)
{
    m_tables = &kleo::SharedTables::get();
    for (int k = 0; k < kRecorders; ++k)
    {
        m_recorders[k] = new CAutomationRecorder(k);
        m_recorders[k]->SetEventHandler(this, k);
    }
    m_formant = new Formant2DInterpolator();
    m_random.Init();
    // Sets every byte to 0xFF, which a signed integer reads as -1. Init and Fin put the table back
    // to the same state.
    std::memset(m_patch, -1, sizeof(m_patch));
    for (long v = 0; v < kMaxVoices; ++v)
    {
        for (int o = 0; o < 3; ++o)
        {
            m_oscFootage[o][v] = 1.0f;
            m_oscFine[o][v] = 1.0f;
            m_oscRatio[o][v] = 1.0f;
            m_oscWidth[o][v] = 0.2f;
        }
        m_detune[v] = 1.0f;
        m_panLeft[v] = m_panRight[v] = 0.5f;
        m_syncOsc2[v] = m_syncOsc3[v] = 0;
        m_lowFootage3[v] = 0;
        m_keyOsc2[v] = m_keyOsc3[v] = 1;
        m_filterMod[v] = m_oscMod[v] = 0;
        m_cutOff[v] = 1000.0f;
        m_emphasis[v] = 0.707f;
        m_touchTarget[v] = m_touch[v] = 0.0f;
        m_voiceState[v] = kStateIdle;
        m_voiceNote[v] = -72;
        m_velocityValue[v] = 0.0f;
        m_voicePitch[v] = 440.0f;
        m_glidePos[v] = 60.0f;
        m_glideStep[v] = 0.0f;
        m_spread[v] = 0.0f;
        m_trigger[v] = GateRecord{};
    }
    std::fill(std::begin(m_ringNote), std::end(m_ringNote), -1L);
    std::fill(std::begin(m_ringVelocity), std::end(m_ringVelocity), 0L);
    std::fill(std::begin(m_ringLate), std::end(m_ringLate), 0L);
    std::fill(std::begin(m_heldList), std::end(m_heldList), -1L);
    ArpClear();
}

CKleo::~CKleo()
{
    // Fin comes first, so the modules are shut down and the buffers freed while the recorders and
    // the formant object still exist.
    Fin();
    for (auto*& r : m_recorders)
    {
        delete r;
        r = nullptr;
    }
    delete m_formant;
    m_formant = nullptr;
}

// Caches the product of an oscillator's four pitch factors: footage 2, fine 1.01, detune 1 and
// master tune 1 give 2.02. The cached value goes stale when a factor changes, so the commands for
// range, fine tuning, detune and master tune call this after storing theirs.
void CKleo::RecomputeRatio(long v)
{
    for (int o = 0; o < 3; ++o)
        m_oscRatio[o][v] = m_oscFootage[o][v] * m_oscFine[o][v] * m_detune[v] * m_masterTune;
}

// Derives the values that depend on the sample rate, so m_S, m_N and m_glideTime must be current
// before the call. A block of 64 samples at 44.1 samples per millisecond lasts about 1.45 ms. A
// glide time of 0 gets the coefficient 1 directly and never reaches the one-pole helper.
void CKleo::RecomputeRates()
{
    m_coefBendSlow = static_cast<float>(onePole(0.8, m_S));
    m_coefBendFast = static_cast<float>(onePole(0.02, m_S));
    m_coef3ms = static_cast<float>(onePole(3.0, m_S));
    m_blockMs = static_cast<float>(m_N / double(m_S));
    m_glideBaseCoef = m_glideTime == 0.0f ? 1.0f : static_cast<float>(onePole(m_glideTime, m_S));
}

// Builds the engine at 44100 Hz and returns 0, or returns 1 after releasing whatever was built.
// Another rate has to be set afterwards with kEngineSampleRate. On an engine that is already
// running, Fin goes first so the old buffers are not leaked. Fin takes the exclusive section again
// while it is held here, so the section must allow nesting on one thread.
long CKleo::Init(ParamKleo* p)
{
    ExclusiveSection hold(*this);
    if (m_initialised)
        Fin();
    m_fs = 44100.0f;
    m_S = 44.1f;
    m_invFs = 1.0f / m_fs;
    // A null record means two channels; a count from the caller is limited to 1 or 2.
    m_channels = p != nullptr ? std::clamp<long>(p->count, 1, 2) : 2;
    m_voiceCount = kMaxVoices;
    m_semitone = std::pow(2.0, 1.0 / 12.0);
    m_tables = &kleo::SharedTables::get();

    // Failures are collected instead of returning at once. The |= operator does not short-circuit,
    // so every module still gets its Init call, and the single test after the allocations hands
    // the cleanup to Fin.
    bool failed = false;
    m_pOsc = ParamOscillateur{};
    m_pOsc.voiceCount = kMaxVoices;
    m_pOsc.squareOrPolarity = 0;
    m_pOsc.sine = m_tables->sine;
    m_pOsc.sineLength = kleo::kSineTableSize;
    m_pOsc.pitch = m_tables->pitch;
    m_pOsc.pitchLength = kleo::kPitchTableSize;
    failed |= m_osc1.Init(&m_pOsc, 44100, 1) != 0;
    failed |= m_osc2.Init(&m_pOsc, 44100, 2) != 0;
    // The first two oscillators are initialised with 0 in this field and the third with 1. The
    // same parameter record serves all three, so the change has to sit between their Init calls.
    m_pOsc.squareOrPolarity = 1;
    failed |= m_osc3.Init(&m_pOsc, 44100, 3) != 0;
    // Block length and history length come from the first oscillator and size every module and
    // buffer set up below. Nothing that uses m_N or m_G can move above this point.
    m_N = m_osc1.GetNbrEchSynthese();
    m_G = m_osc1.GetNbrEchGarde();

    m_pNoise.voiceCount = kMaxVoices;
    m_pNoise.blockLength = m_N;
    m_pNoise.history = m_G;
    failed |= m_noise.Init(&m_pNoise, 36, 44100.0f) != 0;

    m_pFilter.voiceCount = kMaxVoices;
    m_pFilter.blockLength = m_N;
    m_pFilter.history = m_G;
    m_pFilter.pitchTable = m_tables->pitch;
    m_pFilter.pitchTableLength = kleo::kPitchTableSize;
    m_pFilter.tanTable = m_tables->tan;
    m_pFilter.tanTableLength = kleo::kTanTableSize;
    m_pFilter.sineTable = m_tables->sine;
    m_pFilter.sineTableLength = kleo::kSineTableSize;
    failed |= m_filter.Init(&m_pFilter, 2, 44100) != 0;

    m_pAdsr.voiceCount = kMaxVoices;
    m_pAdsr.blockLength = m_N;
    m_pAdsr.history = m_G;
    m_pAdsr.kind = CAdsr::kFilterEnvelope;
    failed |= m_envFilter.Init(&m_pAdsr, CAdsr::kCodeVoiceCount, 44100.0f) != 0;
    m_pAdsr.kind = CAdsr::kAmplifierEnvelope;
    failed |= m_envAmp.Init(&m_pAdsr, CAdsr::kCodeVoiceCount, 44100.0f) != 0;

    m_pVca.voiceCount = kMaxVoices;
    m_pVca.blockLength = m_N;
    m_pVca.history = m_G;
    failed |= m_vca.Init(&m_pVca, 100, 44100.0f) != 0;

    m_pLfo.blockLength = m_N;
    m_pLfo.historyLength = m_G;
    m_pLfo.voiceCount = kMaxVoices;
    m_pLfo.sineTable = m_tables->sine;
    m_pLfo.sineTableSize = kleo::kSineTableSize;
    failed |= m_lfo.Init(&m_pLfo, 5, 44100.0f) != 0;

    m_pMixer.voiceCount = kMaxVoices;
    m_pMixer.blockLength = m_N;
    m_pMixer.history = m_G;
    failed |= m_mixer.Init(&m_pMixer, 116, 44100.0f) != 0;

    m_pChorus.sampleRate = 44100.0f;
    m_pChorus.blockLength = m_N;
    m_pChorus.sineTable = m_tables->sine;
    m_pChorus.sineTableSize = kleo::kSineTableSize;
    failed |= m_chorus.Init(&m_pChorus) != 0;
    m_chorusOn = 0;
    failed |= m_delay.Init(44100.0f, m_N) != 0;
    m_delayOn = 0;

    m_pMatrix.blockLength = m_N;
    m_pMatrix.historyLength = m_G;
    m_pMatrix.voiceCount = kMaxVoices;
    failed |= m_matrix.Init(&m_pMatrix, 5, 44100) != 0;

    const long len = m_G + m_N;
    // The trailing parentheses zero the arrays, so they start as silence. The nothrow form returns
    // null instead of throwing, which lets the failure join the common flag.
    m_inBuf = new (std::nothrow) float[kInputBufferSize]();
    m_outL = new (std::nothrow) float[2 * m_N]();
    m_outR = new (std::nothrow) float[2 * m_N]();
    failed |= m_inBuf == nullptr || m_outL == nullptr || m_outR == nullptr;
    m_inFill = 2 * m_N;
    m_inRead = 0;
    m_inPresent = 0;
    m_outCount = 0;

    for (long v = 0; v < kMaxVoices; ++v)
    {
        m_voiceState[v] = kStateIdle;
        m_voiceNote[v] = -72;
    }
    // A logistic map supplies the small differences between voices. It restarts from 0.1 here, so
    // every Init gives the same sequence. For x = 0.5 the detune is 1.00005 and d is 0.03, which
    // puts the pan at 0.53 right and 0.47 left; the two sides sum to 1.
    m_logistic = 0.1;
    for (long v = 0; v < kMaxVoices; ++v)
    {
        const double x = m_logistic = 4.0 * kLogisticFactor * m_logistic * (1.0 - m_logistic);
        m_detune[v] = static_cast<float>(1.0 + x * 0.0001);
        const double d = (0.1 * x + 0.01) * x;
        m_panRight[v] = static_cast<float>(0.5 + d);
        m_panLeft[v] = static_cast<float>(0.5 - d);
    }

    // Allocates history plus one block and points the record m_G samples into it, so samples[-1]
    // back to samples[-m_G] are valid history. The storage pointer owns the memory and is the one
    // to delete; the record only looks into it. After a failed allocation the record holds null,
    // with no offset added to it.
    auto makeBuffer = [&](float*& storage, BufferAudio& rec, int64_t constant) {
        storage = new (std::nothrow) float[len]();
        failed |= storage == nullptr;
        rec = BufferAudio{};
        rec.constant = constant;
        rec.samples = storage ? storage + m_G : nullptr;
        rec.history = m_G;
        rec.length = m_N;
        rec.kind = BufferAudio::kSamples;
    };
    for (long v = 0; v < kMaxVoices; ++v)
    {
        makeBuffer(m_velocityBuf[v], m_bufVelocity[v], 1);
        makeBuffer(m_touchBuf[v], m_bufTouch[v], 1);
        makeBuffer(m_keyboardBuf[v], m_bufKeyboard[v], 1);
        m_trigger[v] = GateRecord{};
        m_bufTrigger[v] = BufferAudio{};
        // The gate record points at a member, not at heap memory, so FreeBuffers has nothing to
        // release for it. The same goes for the spread, sh1 and sh2 records below.
        m_bufTrigger[v].constant = 1;
        m_bufTrigger[v].history = m_G;
        m_bufTrigger[v].length = m_N;
        m_bufTrigger[v].elements = &m_trigger[v];
        m_bufTrigger[v].kind = BufferAudio::kGates;
        // Single per-voice values handed out as block-constant records.
        auto single = [&](BufferAudio& rec, float* value) {
            rec = BufferAudio{};
            rec.constant = 1;
            rec.samples = value;
            rec.history = 0;
            rec.length = kBlock;
        };
        single(m_bufSpread[v], &m_spreadValue[v][0]);
        single(m_bufSh1[v], &m_sh1Value[v][0]);
        single(m_bufSh2[v], &m_sh2Value[v][0]);

        for (int o = 0; o < 3; ++o)
        {
            m_oscFootage[o][v] = 1.0f;
            m_oscFine[o][v] = 1.0f;
            m_oscWidth[o][v] = 0.2f;
        }
        RecomputeRatio(v);
        m_syncOsc2[v] = m_syncOsc3[v] = 0;
        m_lowFootage3[v] = 0;
        m_keyOsc2[v] = m_keyOsc3[v] = 1;
        m_filterMod[v] = m_oscMod[v] = 0;
        m_cutOff[v] = 1000.0f;
        m_emphasis[v] = 0.707f;
        m_touchTarget[v] = m_touch[v] = 0.0f;
        m_velocityValue[v] = 0.0f;
        m_voicePitch[v] = 440.0f;
        m_voiceLate[v] = 0.0f;
        m_glidePos[v] = 60.0f;
        m_glideStep[v] = 0.0f;
        m_bendMarks[v] = 0;
    }
    std::memset(m_patch, -1, sizeof(m_patch));
    for (auto& input : m_engineInput)
        for (auto& voice : input)
            voice.clear();

    auto makeSingle = [&](float*& storage, BufferAudio& rec, int64_t controller) {
        makeBuffer(storage, rec, 1);
        rec.controller = controller;
    };
    // The external input is the one buffer here marked as not constant; the wheel, bend and foot
    // records are marked constant over a block.
    makeBuffer(m_extInBuf, m_bufExtIn, 0);
    makeSingle(m_wheelBuf, m_bufWheel, 1);
    makeSingle(m_bendBuf, m_bufBend, 1);
    makeSingle(m_footBuf, m_bufFoot, 1);

    // Fin copes with a half-built engine because FreeBuffers accepts null pointers, so one call
    // undoes any mixture of successes and failures.
    if (failed)
    {
        Fin();
        return 1;
    }

    // Engine-wide defaults.
    m_masterTune = 1.0f;
    m_modMix = 0.0f;
    m_trackingOn = 0;
    m_trackingAmount = 0.0f;
    m_wheelTarget = m_wheel = m_bendTarget = m_bend = m_footTarget = m_foot = 0.0f;
    m_glideTime = 0.0f;
    m_glideDivisor = 1.0f;
    m_glideOn = 1;
    m_pedalGlide = m_pedalRelease = 0;
    m_releaseOn = 1;
    m_holdPedal = 0;
    m_legato = 0;
    m_voiceMode = 3;
    m_bendOn = 0;
    m_testTone = 0;
    m_testPhase = 0.0;
    m_variant = 0;
    m_ringWrite = m_ringRead = 0;
    std::fill(std::begin(m_ringNote), std::end(m_ringNote), -1L);
    std::fill(std::begin(m_ringVelocity), std::end(m_ringVelocity), 0L);
    std::fill(std::begin(m_ringLate), std::end(m_ringLate), 0L);
    std::fill(std::begin(m_heldList), std::end(m_heldList), -1L);
    m_heldCount = m_voicesStarted = m_keysDown = 0;
    m_lastVoice = 0;
    m_referenceNote = 72;
    // Expresses 200 ms as a number of blocks: with blocks of 64 samples, 44.1 * 200 / 64 gives 137
    // after truncation. The counter starts one past the threshold, so the first note counts as the
    // start of a new phrase.
    m_referenceThreshold = static_cast<long>(m_S * 200.0f / m_N);
    m_blockCounter = m_referenceThreshold + 1;
    m_arpOn = m_arpHold = m_arpOctaves = m_arpRepeats = m_arpMode = 0;
    m_arpPeriod = 500.0f;
    m_arpPhase = 0.0f;
    m_arpStep = m_arpLatched = m_arpDown = m_arpOctave = m_arpRepeat = 0;
    m_arpRestart = 1;
    ArpClear();
    m_recordersOn = false;
    for (auto& c : m_curves)
        c = nullptr;
    RecomputeRates();

    // ApplyParametrage and ApplyReStart do nothing until this flag is set. It is raised only after
    // every module and buffer exists and the defaults are in place.
    m_initialised = true;

    MakeFixedPatch();
    for (long v = 0; v < kMaxVoices; ++v)
    {
        // These pointers belong to the amplifier. FreeBuffers sets them to null without deleting
        // them, and they have to be fetched again after each Init.
        m_ampOut[v] = m_vca.GetAdrOutput(2, v);
        for (long ch = 0; ch <= 6; ++ch)
        {
            m_pMixer.voice = v;
            m_pMixer.channel = ch;
            m_pMixer.level = 0.0f;
            m_mixer.Parametrage(&m_pMixer, CSuperMixe::kLevel);
        }
        for (long ch = 0; ch <= 6; ++ch)
        {
            m_pMixer.voice = v;
            m_pMixer.channel = ch;
            // Channels 0 and 5 each begin a new sum and the others add to the one before, which
            // gives two groups: 0 to 4 and 5 to 6.
            m_pMixer.addToPrevious = (ch == 0 || ch == 5) ? 0 : 1;
            m_mixer.Parametrage(&m_pMixer, CSuperMixe::kAddToPrevious);
        }
    }
    return 0;
}

// Can be called repeatedly and on a partly built engine, because delete[] accepts null and each
// pointer is cleared after release. The records that looked into the freed storage are cleared
// too, so none keeps a dangling address.
void CKleo::FreeBuffers()
{
    auto release = [](float*& p) {
        delete[] p;
        p = nullptr;
    };
    release(m_inBuf);
    release(m_outL);
    release(m_outR);
    for (long v = 0; v < kMaxVoices; ++v)
    {
        release(m_velocityBuf[v]);
        release(m_touchBuf[v]);
        release(m_keyboardBuf[v]);
        m_bufVelocity[v].samples = m_bufTouch[v].samples = m_bufKeyboard[v].samples = nullptr;
        m_ampOut[v] = nullptr;
    }
    release(m_extInBuf);
    release(m_wheelBuf);
    release(m_bendBuf);
    release(m_footBuf);
    m_bufExtIn.samples = m_bufWheel.samples = m_bufBend.samples = m_bufFoot.samples = nullptr;
}

// Clears the initialised flag before tearing anything down, so commands applied from then on
// return early. It serves the destructor, a repeated Init and a failed Init, and therefore must
// not assume that everything was built. The recorders and the formant object survive it.
void CKleo::Fin()
{
    ExclusiveSection hold(*this);
    m_initialised = false;
    m_filter.Fin();
    m_osc1.Fin();
    m_osc2.Fin();
    m_osc3.Fin();
    m_noise.Fin();
    m_envFilter.Fin();
    m_envAmp.Fin();
    m_vca.Fin();
    m_lfo.Fin();
    m_mixer.Fin();
    m_matrix.Fin();
    m_chorus.Fin();
    m_delay.Fin();
    FreeBuffers();
    std::memset(m_patch, -1, sizeof(m_patch));
    for (auto& input : m_engineInput)
        for (auto& voice : input)
            voice.clear();
    // With the mask at zero, GetToucheEnfoncee reports no key down on a closed engine.
    m_gateMask.store(0, std::memory_order_relaxed);
}

void CKleo::ApplyReStart()
{
    // The buffers are null before Init and after Fin, and the fills below would write through
    // them.
    if (!m_initialised)
        return;
    // Covers all the voices and not just m_voiceCount, so voices left over from a larger count are
    // idled as well. Only the envelopes are told; m_voiceState and the note lists stay as they
    // are.
    for (long v = 0; v < kMaxVoices; ++v)
    {
        m_pAdsr.voice = v;
        m_envFilter.Parametrage(&m_pAdsr, CAdsr::kCodeVoiceIdle);
        m_envAmp.Parametrage(&m_pAdsr, CAdsr::kCodeVoiceIdle);
    }
    m_chorus.ReStart();
    m_delay.ReStart();
    std::fill(m_outL, m_outL + 2 * m_N, 0.0f);
    std::fill(m_outR, m_outR + 2 * m_N, 0.0f);
    std::fill(m_inBuf, m_inBuf + kInputBufferSize, 0.0f);
}

void CKleo::ApplyPanic()
{
    // Writes note -1, the value also given to NoteOffPolyphonique when the voice count changes,
    // before the envelopes and effect lines are reset. ApplyReStart alone does not touch the
    // notes.
    WriteNote(-1, 0);
    ApplyReStart();
}

void CKleo::ReStart()
{
    Post(Command::kReStart);
}

void CKleo::PanicReStart()
{
    Post(Command::kPanic);
}

// The amplifier, the mixer and the matrix keep each voice's state for themselves.
void CKleo::TellVoiceState(long v, long state)
{
    // The m_p... records are shared scratch space that keeps the values of the previous call.
    // Voice and state must therefore be written into each one right before its Parametrage call.
    m_pVca.voice = v;
    m_pVca.voiceState = state;
    m_vca.Parametrage(&m_pVca, CVca::kVoiceState);
    m_pMixer.voice = v;
    m_pMixer.voiceState = state;
    m_mixer.Parametrage(&m_pMixer, CSuperMixe::kVoiceState);
    m_pMatrix.voiceIndex = v;
    m_pMatrix.voiceState = state;
    m_matrix.Parametrage(&m_pMatrix, CMatrice::kCodeVoiceState);
}

// Moves every module to the rate in m_fs, which the caller must have stored along with m_S. The
// order matters: voices are idled first, one block then runs at the old rate so the modules take
// up the idle state, and only after that do the rates change. The rate-dependent coefficients are
// refreshed last.
void CKleo::ChgtFreqEch()
{
    for (long v = 0; v < kMaxVoices; ++v)
    {
        m_pAdsr.voice = v;
        m_envFilter.Parametrage(&m_pAdsr, CAdsr::kCodeVoiceIdle);
        m_envAmp.Parametrage(&m_pAdsr, CAdsr::kCodeVoiceIdle);
        m_voiceState[v] = kStateIdle;
        TellVoiceState(v, kStateIdle);
        m_pFilter.voice = v;
        m_pFilter.voiceState = kStateIdle;
        m_filter.Parametrage(&m_pFilter, CFiltrage::kCodeVoiceState);
        m_pNoise.voice = v;
        m_pNoise.voiceValue = kStateIdle;
        m_noise.Parametrage(&m_pNoise, CNoise::kCodeVoiceValue);
        m_pOsc.voice = v;
        m_pOsc.voiceState = kStateIdle;
        m_pOsc.frequency = kFixedOscFrequency;
        m_pOsc.syncMode = 0;
        m_pOsc.constantOutput = 0;
        m_osc1.Parametrage(&m_pOsc, COscillateur::kCodeVoice);
        m_osc2.Parametrage(&m_pOsc, COscillateur::kCodeVoice);
        m_osc3.Parametrage(&m_pOsc, COscillateur::kCodeVoice);
    }
    // One silent block through the modules, so nothing sounds across the change.
    m_envFilter.GestionAdsr();
    m_envAmp.GestionAdsr();
    m_osc1.Synthese();
    m_osc2.Synthese();
    m_osc3.Synthese();
    m_noise.GestionNoise();
    m_filter.Filtrage();
    m_mixer.GestionSuperMixe();
    m_matrix.Gestion();
    m_vca.GestionVca();
    m_lfo.GestionLfo();

    m_filter.ChgtFreq(m_fs);
    m_formant->ChgtFreq(m_fs);
    for (auto* r : m_recorders)
        r->ChgtFreq(m_fs);
    m_osc1.ChgtFreq(m_fs);
    m_osc2.ChgtFreq(m_fs);
    m_osc3.ChgtFreq(m_fs);
    m_noise.ChgtFreq(m_fs);
    m_envFilter.ChgtFreq(m_fs);
    m_envAmp.ChgtFreq(m_fs);
    m_vca.ChgtFreq(m_fs);
    m_lfo.ChgtFreq(m_fs);
    m_mixer.ChgtFreq(m_fs);
    m_matrix.ChgtFreq(m_fs);
    m_delay.ChgtFreq(m_fs);
    m_chorus.ChgtFreq(m_fs);
    RecomputeRates();
}

// The result is always null and carries no status. The record is copied into the command, so the
// caller may reuse it as soon as the call returns. Wave width and arpeggiator tempo are the
// exceptions that are also written back into the caller's record.
void* CKleo::Parametrage(ParamKleo* p, long code)
{
    if (p == nullptr)
        return nullptr;
    // Values the caller's record gets back are settled here, in the caller's thread.
    if (code == kEngineWaveOsc1 || code == kEngineWaveOsc2 || code == kEngineWaveOsc3)
        p->width = std::clamp(p->width, 0.0f, 0.99f);
    // A synced arpeggiator divides by the tempo, so 0 becomes 120. ApplyParametrage makes the same
    // substitution for itself; this one lets the caller see the value used.
    if (code == kEngineArpeggiator && p->sync != 0 && p->tempo == 0.0f)
        p->tempo = 120.0f;
    Command c;
    c.kind = Command::kParametrage;
    c.code = code;
    c.param = *p;
    // A new rate sizes the effects' lines, which allocates: it is applied now, on the caller's
    // thread (hosts set the rate while suspended), never at the render thread's next block.
    if (code == kEngineSampleRate && !MustNotWait())
    {
        ExclusiveSection hold(*this);
        Submit(c);
        return nullptr;
    }
    Submit(c);
    return nullptr;
}

// Carries out one command. The record is the command's own copy, and an unknown code is ignored.
// Codes that concern the whole engine loop over all voices and disregard the voice field.
void CKleo::ApplyParametrage(ParamKleo* p, long code)
{
    if (!m_initialised)
        return;
    // The voice number indexes the per-voice tables directly, so it is brought into range once
    // here for every case below.
    const long v = clampVoice(p->voice);
    switch (code)
    {
    case kEngineNote:
        // The sign of the queued note separates on from off: a note-on of 60 is written as 60 and
        // its note-off as -60. Note -1 passes unchanged, and other negative notes are dropped. A
        // note-on with a lateness of 10 samples, while 32 rendered samples are still waiting, is
        // queued with 42.
        if (p->op == kEngineNoteOn)
            // The next block starts after the samples already rendered ahead of the caller.
            WriteNote(std::clamp<long>(p->note, 21, 127), std::clamp<long>(p->velocity, 0, 126),
                      std::clamp<long>(p->late, 0, kInputBufferSize) + m_outCount);
        else if (p->note >= 0 || p->note == -1)
            // A note-off of a negative note other than -1 would read back as a note-on.
            WriteNote(p->note == -1 ? -1 : -p->note, p->velocity);
        break;
    case kEngineSampleRate:
        // Written as a negated range test so that NaN fails as well; a rejected rate leaves the
        // engine at its current one.
        if (!(p->sampleRate >= 1000.0f && p->sampleRate <= 768000.0f))
            break;
        // These three must agree before ChgtFreqEch runs, since it passes m_fs to the modules and
        // RecomputeRates reads m_S.
        m_fs = p->sampleRate;
        m_S = m_fs / 1000.0f;
        m_invFs = 1.0f / m_fs;
        // The lines hold their longest delay at the rate in use. Inside an audio callback they
        // keep their size (no allocation there): their taps are clamped to what they hold.
        if (!MustNotWait())
        {
            m_delay.SizeForRate(m_fs);
            m_chorus.SizeForRate(m_fs);
        }
        ChgtFreqEch();
        // A new phrase starts 200 ms after the last one began, at every rate; the time counted
        // so far keeps its meaning.
        {
            // Rescales the elapsed block count to the new rate. With 64-sample blocks, going from
            // 44.1 to 96 kHz moves the threshold from 137 to 300, and a count of 50 becomes 109. A
            // count already past the threshold stays just past it. The max guards the division,
            // because a low rate with a long block can truncate the threshold to 0.
            const long threshold = static_cast<long>(m_S * 200.0f / m_N);
            m_blockCounter = m_blockCounter > m_referenceThreshold
                                 ? threshold + 1
                                 : m_blockCounter * threshold / std::max(1L, m_referenceThreshold);
            m_referenceThreshold = threshold;
        }
        break;
    case kEngineFilter:
        m_cutOff[v] = p->cutOff;
        m_emphasis[v] = p->emphasis;
        break;
    case kEngineRangeOsc1:
    case kEngineRangeOsc2:
    case kEngineRangeOsc3:
    {
        // The subtraction yields 0, 1 or 2 only while the three range codes stay consecutive and
        // in oscillator order. The fine and wave cases depend on the same layout.
        const int o = static_cast<int>(code - kEngineRangeOsc1);
        // The clamp keeps the index inside the transpose table. Range 4 with a transpose factor of
        // 1.5 gives a footage of 2 * 1.5 = 3.
        const long coarse = std::clamp<long>(p->coarse, kleo::kTransposeMin, kleo::kTransposeMax);
        m_oscFootage[o][v] = footage(p->range, o) * m_tables->transpose()[coarse];
        RecomputeRatio(v);
        m_pOsc.voice = v;
        m_pOsc.shared = p->option;
        (o == 0 ? m_osc1 : o == 1 ? m_osc2 : m_osc3).Parametrage(&m_pOsc, COscillateur::kCodeShared);
        // Range 0 on the third oscillator is remembered separately, because the footage factor
        // alone no longer tells the range once transposition is multiplied in.
        if (o == 2)
            m_lowFootage3[v] = p->range == 0 ? 1 : 0;
        break;
    }
    case kEngineFineOsc1:
    case kEngineFineOsc2:
    case kEngineFineOsc3:
        m_oscFine[code - kEngineFineOsc1][v] = p->value;
        RecomputeRatio(v);
        break;
    case kEngineWaveOsc1:
    case kEngineWaveOsc2:
    case kEngineWaveOsc3:
    {
        const int o = static_cast<int>(code - kEngineWaveOsc1);
        m_oscWidth[o][v] = std::clamp(p->width, 0.0f, 0.99f);
        m_pOsc.voice = v;
        m_pOsc.saw = p->saw;
        m_pOsc.pulse = p->pulse;
        m_pOsc.triangle = p->triangle;
        // The option field replaces the triangle shape on the third oscillator. The other two take
        // the shape and force squareOrPolarity to 0, so a value left in the shared record by one
        // oscillator cannot leak into another.
        m_pOsc.triangleShape = o == 2 ? 0 : p->triShape;
        m_pOsc.squareOrPolarity = o == 2 ? p->option : 0;
        (o == 0 ? m_osc1 : o == 1 ? m_osc2 : m_osc3).Parametrage(&m_pOsc, COscillateur::kCodeWaveform);
        break;
    }
    case kEngineModRouting:
        // Routing is common to all voices, yet the flags are kept per voice. They are stored
        // before the two connection calls, which receive nothing but the voice number.
        m_modMix = p->modMix;
        for (long i = 0; i < kMaxVoices; ++i)
        {
            m_keyOsc3[i] = p->keyOsc3;
            m_keyOsc2[i] = p->keyOsc2;
            m_filterMod[i] = p->op;
            m_oscMod[i] = p->modOsc;
            GestionConnectionModulation(i);
            GestionConnectionPitchBend(i);
        }
        break;
    case kEngineVoiceCount:
    {
        // Every per-voice table holds 32 entries.
        const long count = std::clamp<long>(p->count, 1, kMaxVoices);
        // The modules told below keep their own voice count, so they must all be updated within
        // the same command to stay in step with m_voiceCount.
        m_voiceCount = count;
        m_pOsc.voiceCount = count;
        m_osc1.Parametrage(&m_pOsc, COscillateur::kCodeVoiceCount);
        m_osc2.Parametrage(&m_pOsc, COscillateur::kCodeVoiceCount);
        m_osc3.Parametrage(&m_pOsc, COscillateur::kCodeVoiceCount);
        m_pFilter.voiceCount = count;
        m_filter.Parametrage(&m_pFilter, CFiltrage::kCodeVoiceCount);
        m_pAdsr.voiceCount = count;
        m_envFilter.Parametrage(&m_pAdsr, CAdsr::kCodeVoiceCount);
        m_envAmp.Parametrage(&m_pAdsr, CAdsr::kCodeVoiceCount);
        m_pMixer.voiceCount = count;
        m_mixer.Parametrage(&m_pMixer, CSuperMixe::kVoiceCount);
        m_pVca.voiceCount = count;
        m_vca.Parametrage(&m_pVca, CVca::kVoiceCount);
        m_pMatrix.voiceCount = count;
        m_matrix.Parametrage(&m_pMatrix, CMatrice::kCodeVoiceCount);
        m_pLfo.voiceCount = count;
        m_lfo.Parametrage(&m_pLfo, CLfo::kCodeVoiceCount);
        // Changing the count releases note -1 through the allocator. The last voice, held count
        // and started count go by address, so the allocator can bring them into line with the new
        // voice set.
        NoteOffPolyphonique(-1, 0, m_voiceMode, &m_lastVoice, &m_heldCount, &m_voicesStarted, m_heldList);
        break;
    }
    case kEngineFilterContour:
        m_pFilter.voice = v;
        m_pFilter.envelopeAmount = p->amount;
        m_filter.Parametrage(&m_pFilter, CFiltrage::kCodeEnvelopeAmount);
        break;
    case kEngineOutputLevel:
        m_pVca.voice = v;
        m_pVca.level = p->level;
        m_vca.Parametrage(&m_pVca, CVca::kMasterLevel);
        break;
    case kEngineVcaValue:
        m_pVca.voice = v;
        m_pVca.valueA = p->amount;
        m_vca.Parametrage(&m_pVca, CVca::kValue);
        break;
    case kEngineVcaValuePair:
        m_pVca.voice = v;
        m_pVca.amount = p->amount;
        m_pVca.amount2 = p->amount2;
        m_vca.Parametrage(&m_pVca, CVca::kValuePair);
        break;
    case kEngineMatrixAmount:
        m_pMatrix.voiceIndex = v;
        m_pMatrix.row = std::clamp<long>(p->row, 0, 7);
        m_pMatrix.amount = p->level;
        m_matrix.Parametrage(&m_pMatrix, CMatrice::kCodeAmount);
        break;
    case kEngineGlide:
        // Zero, infinite and NaN times all mean no glide. The coefficient and the divisor become
        // 1, and the stored time becomes 0 so that a later RecomputeRates gives 1 again. A time of
        // 50 stores a divisor of 1000.
        if (p->glideTime == 0.0f || !std::isfinite(p->glideTime))
        {
            m_glideBaseCoef = 1.0f;
            m_glideTime = 0.0f;
            m_glideDivisor = 1.0f;
        }
        else
        {
            m_glideTime = p->glideTime;
            m_glideBaseCoef = static_cast<float>(onePole(p->glideTime, m_S));
            m_glideDivisor = 20.0f * p->glideTime;
        }
        m_glideOn = p->op;
        break;
    case kEngineEnvelope:
        m_pAdsr.voice = v;
        // The array is not in the usual envelope order: release sits at index 2 and sustain at
        // index 5. A row of 0 or below addresses the filter envelope, anything above it the
        // amplifier envelope.
        m_pAdsr.attackMs = p->envelope[0];
        m_pAdsr.decayMs = p->envelope[1];
        m_pAdsr.releaseMs = p->envelope[2];
        m_pAdsr.unused1 = p->envelope[3];
        m_pAdsr.unused2 = p->envelope[4];
        m_pAdsr.sustain = p->envelope[5];
        (p->row <= 0 ? m_envFilter : m_envAmp).Parametrage(&m_pAdsr, CAdsr::kCodeTimes);
        break;
    case kEngineKeyTracking:
        m_trackingAmount = p->amount;
        m_trackingOn = p->op;
        break;
    case kEngineChorus:
    {
        m_pChorus.depth = p->amount;
        m_pChorus.rate = p->speed;
        m_pChorus.type = p->shape;
        m_pChorus.dryWet = p->dryWet;
        m_pChorus.baseDelayMs = 20.0f;
        m_pChorus.stereoRate = 0.02f;
        m_pChorus.spread = 0.25f;
        m_chorus.Parametrage(&m_pChorus, CChorus::kCodeSettings);
        // The old state is compared before it is overwritten, so the restart happens only on the
        // change from on to off and not on each settings command. The delay level case works the
        // same way.
        if (m_chorusOn != 0 && p->option == 0)
            m_chorus.ReStart();
        m_chorusOn = p->option;
        break;
    }
    case kEngineAftertouch:
        // A negative note addresses every sounding voice; otherwise only the sounding voices
        // playing that note receive the pressure. Only the target changes here, not the current
        // value in m_touch.
        for (long i = 0; i < kMaxVoices; ++i)
            if (m_voiceState[i] == kStateSounding && (p->note < 0 || m_voiceNote[i] == p->note))
                m_touchTarget[i] = p->pressure;
        break;
    case kEngineVoiceMode:
        m_legato = p->legato;
        m_voiceMode = std::clamp<long>(p->voiceMode, 0, 6);
        // Modes 4 to 6, or any mode with at most 3 voices, select variant 1: mode 2 with 3 voices
        // does, mode 2 with 8 voices does not. The voice count is read at this moment and its own
        // command does not repeat the test, so a new count affects the variant only at the next
        // voice mode command.
        if (m_voiceMode >= 4 || m_voiceCount <= 3)
        {
            m_variant = 1;
            m_osc1.Parametrage(&m_pOsc, COscillateur::kCodeAllVoicesOn);
            m_osc2.Parametrage(&m_pOsc, COscillateur::kCodeAllVoicesOn);
            m_osc3.Parametrage(&m_pOsc, COscillateur::kCodeAllVoicesOn);
            m_mixer.Parametrage(&m_pMixer, CSuperMixe::kAllVoicesOn);
            m_filter.Parametrage(&m_pFilter, CFiltrage::kCodeAllVoicesOn);
            m_vca.Parametrage(&m_pVca, CVca::kAllVoicesOn);
        }
        else
        {
            m_variant = 0;
            m_osc1.Parametrage(&m_pOsc, COscillateur::kCodeAllVoicesOff);
            m_osc2.Parametrage(&m_pOsc, COscillateur::kCodeAllVoicesOff);
            m_osc3.Parametrage(&m_pOsc, COscillateur::kCodeAllVoicesOff);
            m_mixer.Parametrage(&m_pMixer, CSuperMixe::kAllVoicesOff);
            m_filter.Parametrage(&m_pFilter, CFiltrage::kCodeAllVoicesOff);
            m_vca.Parametrage(&m_pVca, CVca::kAllVoicesOff);
        }
        break;
    case kEngineModWheel:
        m_wheelTarget = p->wheel;
        for (long i = 0; i < kMaxVoices; ++i)
        {
            GestionConnectionModulation(i);
            GestionAmontModulation(i, m_wheelTarget);
        }
        break;
    case kEngineBend:
        m_bendTarget = p->bend;
        break;
    case kEngineMixerLevel:
        m_pMixer.voice = v;
        m_pMixer.channel = std::clamp<long>(p->row, 0, 7);
        m_pMixer.level = p->level;
        m_mixer.Parametrage(&m_pMixer, CSuperMixe::kLevel);
        break;
    case kEngineArpeggiator:
    {
        m_arpHold = p->hold;
        float tempo = p->tempo;
        if (p->sync != 0)
        {
            if (tempo == 0.0f)
                tempo = 120.0f;
            // A ratio of 0 would divide by zero: it keeps the period it had.
            if (p->ratio < 0.0f)
                m_arpPeriod = -p->ratio * 60000.0f / tempo;
            else if (p->ratio > 0.0f)
                m_arpPeriod = 60000.0f / (p->ratio * tempo);
        }
        else
            m_arpPeriod = p->period;
        // The negated comparison also catches NaN. A zero, negative or non-finite period falls
        // back to 500 ms, so the step length stays positive.
        if (!(m_arpPeriod > 0.0f) || !std::isfinite(m_arpPeriod))
            m_arpPeriod = 500.0f;
        m_arpOctaves = p->octaves;
        m_arpRepeats = p->repeats;
        m_arpMode = p->arpMode;
        // Both sides are reduced to on or off, so only a real switch gets here and changing the
        // tempo or the mode cuts no notes. Queued notes are dropped by moving the read index up to
        // the write index, then the arpeggiator's notes are cleared and note -1 is released.
        if ((p->arpOn != 0) != (m_arpOn != 0))
        {
            m_arpOn = p->arpOn != 0 ? 1 : 0;
            m_ringRead = m_ringWrite;
            ArpClear();
            NoteOffPolyphonique(-1, 0, m_voiceMode, &m_lastVoice, &m_heldCount, &m_voicesStarted, m_heldList);
        }
        break;
    }
    case kEngineSustainPedal:
        // The pedal can be assigned to glide, to release or to both, and acts as a hold pedal only
        // when neither is selected. With glide assigned and op at 1, m_glideOn becomes 1 and the
        // envelopes are told hold 0.
        if (m_pedalGlide)
            m_glideOn = p->op;
        if (m_pedalRelease)
            m_releaseOn = p->op;
        m_holdPedal = (!m_pedalGlide && !m_pedalRelease) ? p->op : 0;
        m_envFilter.HoldPedal(m_holdPedal);
        m_envAmp.HoldPedal(m_holdPedal);
        break;
    case kEngineBendRange:
        // Stored before the connection calls, which get only the voice number. The bend field
        // carries a range in octaves here, while kEngineBend uses it for the bend position.
        m_bendOn = p->op;
        for (long i = 0; i < kMaxVoices; ++i)
            GestionConnectionPitchBend(i);
        m_pOsc.bendRangeOctaves = p->bend;
        m_osc1.Parametrage(&m_pOsc, COscillateur::kCodeBendRange);
        m_osc2.Parametrage(&m_pOsc, COscillateur::kCodeBendRange);
        m_osc3.Parametrage(&m_pOsc, COscillateur::kCodeBendRange);
        break;
    case kEngineDetune:
    {
        // A spread that is not a number would make every frequency ratio NaN until the next
        // one: it is taken as 0.1, the amount that spreads nothing.
        const double R = std::isfinite(p->value) ? p->value : 0.1;
        for (long i = 0; i < kMaxVoices; ++i)
        {
            // The map continues from its last value and is not reseeded, so repeating the same
            // command gives slightly different detunes and pans.
            const double x = m_logistic = 4.0 * kLogisticFactor * m_logistic * (1.0 - m_logistic);
            // Since 13 and 32 share no factor, 32 voices take each of the 32 steps once, with
            // neighbours far apart: 0, 13, 26, 7 and so on. With R = 1.1, voice 1 gets 13/32 * 1.0
            // * 0.044, about 0.0179 above unity, plus the small random part. Voice 0 gets only the
            // random part.
            m_detune[i] = static_cast<float>(1.0 + ((13 * i) % 32) / 32.0 * (R - 0.1) * 0.044 + x * 0.0001);
            const double d = (0.1 * R + 0.01) * x;
            m_panRight[i] = static_cast<float>(0.5 + d);
            m_panLeft[i] = static_cast<float>(0.5 - d);
            RecomputeRatio(i);
        }
        break;
    }
    case kEngineNoiseColour:
        m_pNoise.noiseType = p->op;
        m_noise.Parametrage(&m_pNoise, CNoise::kCodeNoiseType);
        break;
    case kEngineMasterTune:
        m_masterTune = p->value;
        for (long i = 0; i < kMaxVoices; ++i)
            RecomputeRatio(i);
        break;
    case kEnginePedalGlide:
        m_pedalGlide = p->option;
        // Once the pedal no longer controls glide, the switch takes the value sent along instead
        // of keeping the pedal's last position. The release pedal case follows the same pattern.
        if (m_pedalGlide == 0)
            m_glideOn = p->op;
        break;
    case kEngineSoftClip:
        m_pMixer.channel = std::clamp<long>(p->row, 0, 7);
        m_pMixer.waveShaper = p->option;
        m_mixer.Parametrage(&m_pMixer, CSuperMixe::kWaveShaper);
        m_pVca.softClip = p->option;
        m_vca.Parametrage(&m_pVca, CVca::kSoftClip);
        break;
    case kEngineSyncOsc2:
        m_syncOsc2[v] = p->syncOsc2;
        break;
    case kEngineLfo:
        m_pLfo.freeRate = p->speed;
        m_pLfo.waveform = p->shape;
        m_pLfo.ratio = p->ratio;
        m_pLfo.tempo = p->tempo;
        m_pLfo.sync = p->sync;
        m_lfo.Parametrage(&m_pLfo, CLfo::kCodeSettings);
        break;
    case kEngineDelayLevel:
        m_pDelay.wet = p->amount;
        m_delay.Parametrage(&m_pDelay, CDelai::kCodeWet);
        if (m_delayOn != 0 && p->option == 0)
            m_delay.ReStart();
        m_delayOn = p->option;
        break;
    case kEngineDelayRight:
    case kEngineDelayLeft:
        m_pDelay.sync = p->sync;
        m_pDelay.tempo = p->tempo;
        m_pDelay.ratio = p->ratio;
        m_pDelay.timeMs = p->period;
        m_pDelay.feedback = p->level;
        // Both channels share this code and the parameter record; only the module code tells them
        // apart, so a command sets one side and leaves the other.
        m_delay.Parametrage(&m_pDelay, code == kEngineDelayRight ? CDelai::kCodeRight : CDelai::kCodeLeft);
        break;
    case kEnginePedalRelease:
        m_pedalRelease = p->option;
        if (m_pedalRelease == 0)
            m_releaseOn = p->op;
        break;
    case kEngineTestTone:
        m_testTone = p->op;
        break;
    case kEngineDrift:
        m_pOsc.driftSmoothing = 0.000002f;
        m_pOsc.driftDepth = 10.0f * p->value;
        m_osc1.Parametrage(&m_pOsc, COscillateur::kCodeDrift);
        m_osc2.Parametrage(&m_pOsc, COscillateur::kCodeDrift);
        m_osc3.Parametrage(&m_pOsc, COscillateur::kCodeDrift);
        m_pFilter.driftSmoothing = 0.000002f;
        m_pFilter.driftDepth = 10.0f * p->value;
        m_filter.Parametrage(&m_pFilter, CFiltrage::kCodeDrift);
        break;
    case kEngineFootPedal:
        m_footTarget = p->wheel;
        break;
    case kEngineSyncOsc3:
        m_syncOsc3[v] = p->syncOsc3;
        break;
    default:
        break;
    }
}

long CKleo::GetEtatOverload()
{
    // Reading also clears the flag in a single atomic step, so an overload raised in between is
    // not lost. Each overload is reported to one caller only; two pollers would take reports from
    // each other.
    return m_overload.exchange(false, std::memory_order_relaxed) ? 1 : 0;
}

long CKleo::GetToucheEnfoncee(long voice)
{
    // The check also protects the shift below, which is undefined for negative or oversized
    // counts. With a mask of binary 101, voices 0 and 2 give 1 and voice 1 gives 0.
    if (voice < 0 || voice >= kMaxVoices)
        return 0;
    return (m_gateMask.load(std::memory_order_relaxed) >> voice) & 1u;
}

// Vocal filter.
void CKleo::Post(Command::Kind kind, long a, long b, float x, float y, float* ptr)
{
    // Arguments a caller leaves out keep their declared defaults. The pointer is passed on as an
    // address and its contents are not copied here, so the array behind it must remain valid after
    // the call.
    Command c;
    c.kind = kind;
    c.a = a;
    c.b = b;
    c.x = x;
    c.y = y;
    c.ptr = ptr;
    Submit(c);
}

void CKleo::SetPosFormant(int i, float x, float y) { Post(Command::kFormantPos, i, 0, x, y); }
void CKleo::SetPosFormantX(int i, float x) { Post(Command::kFormantX, i, 0, x); }
void CKleo::SetPosFormantY(int i, float y) { Post(Command::kFormantY, i, 0, y); }

// Reads the interpolator directly while the setters go through a command, so a position just set
// may not show yet.
void CKleo::GetPosFormant(int i, float* x, float* y)
{
    m_formant->GetPointCoordonates(i, x, y);
}

void CKleo::GetFormantPointRadius(float* r)
{
    m_formant->GetFormantPointRadius(r);
}

void CKleo::SetEtat2DFormantFilter(int on) { Post(Command::kFormantState, on); }
void CKleo::SetFormantQ(float q) { Post(Command::kFormantQ, 0, 0, q); }
void CKleo::SetFormantDryWet(float w) { Post(Command::kFormantDryWet, 0, 0, w); }
void CKleo::SetFormantLfoState(float on) { Post(Command::kFormantLfoState, 0, 0, on); }
void CKleo::SetFormantLfoRate(float rate) { Post(Command::kFormantLfoRate, 0, 0, rate); }

// Motion recorders: setters ignore a recorder number outside 0..3.
void CKleo::SetAutomationCurvePtr(int k, float* curve)
{
    if (validRecorder(k))
        Post(Command::kCurvePtr, k, 0, 0, 0, curve);
}

void CKleo::SetEtatAutomationRecorder(float on) { Post(Command::kRecorderSection, 0, 0, on); }

void CKleo::SetAutomationRecorderWrite(int k, float mode)
{
    if (validRecorder(k))
        Post(Command::kRecorderWrite, k, 0, mode);
}

void CKleo::SetAutomationRecorderLoop(int k, float on)
{
    if (validRecorder(k))
        Post(Command::kRecorderLoop, k, 0, on);
}

void CKleo::SetAutomationRecorderAmount(int k, float amount)
{
    if (validRecorder(k))
        Post(Command::kRecorderAmount, k, 0, amount);
}

void CKleo::SetAutomationRecorderSpeed(int k, float x)
{
    // Maps the control exponentially so that its centre is normal speed: 0 gives 1/8, 0.5 gives 1
    // and 1 gives 8.
    if (validRecorder(k))
        Post(Command::kRecorderSpeed, k, 0, static_cast<float>(std::pow(8.0, 2.0 * x - 1.0)));
}

void CKleo::SetAutomationRecorderQuantValue(int k, float q)
{
    if (validRecorder(k))
        Post(Command::kRecorderQuant, k, 0, q);
}

void CKleo::SetAutomationRecorderLocatorPos(int k, int i, float pos)
{
    if (!validRecorder(k))
        return;
    // The handed-over copy follows the locators the plug-in sets, as the editor's own table
    // does, so GetLocator answers the current positions and not those of the hand-over.
    if ((i == 0 || i == 1) && m_locatorsHanded.load(std::memory_order_acquire))
        m_locators[i * kRecorders + k].store(std::isfinite(pos) ? std::clamp(pos, -1.0f, 1.0f) : 0.0f,
                                             std::memory_order_relaxed);
    Post(Command::kRecorderLocator, k, i, pos);
}

void CKleo::SetAutomationRecorderRead(int, float) {}

void CKleo::SetAutomationValueToWrite(int parameter, float value)
{
    Post(Command::kValueToWrite, parameter, 0, value);
}

float CKleo::GetAutomationQuant(int k)
{
    return m_recorders[getterRecorder(k)]->GetQuantValue();
}

float CKleo::GetEtatAutomationRecord(int k)
{
    return static_cast<float>(m_recorders[getterRecorder(k)]->GetWriteMode());
}

bool CKleo::HasRemanenceChanged()
{
    bool changed = false;
    // With |= every recorder is asked even after one has answered true; a short-circuiting ||
    // would skip the rest.
    for (auto* r : m_recorders)
        changed |= r->HasRemanenceChanged();
    return changed;
}

float* CKleo::GetAutomationRecorderRemanenceTable(int k)
{
    return m_recorders[getterRecorder(k)]->GetRemanenceTable();
}

float CKleo::GetAutomationRecorderRemanence(int k, int voice, int i)
{
    return m_recorders[getterRecorder(k)]->GetRemanence(voice, i);
}

// Copies the table, which must hold kLocators values, so the caller's array is not needed by
// GetLocator afterwards. Passing null stops the copy from following later changes but leaves the
// stored values readable.
void CKleo::SetLocatorTable(const float* table)
{
    if (table == nullptr)
    {
        m_locatorsHanded.store(false, std::memory_order_release);
        return;
    }
    for (int i = 0; i < kLocators; ++i)
        m_locators[i].store(CurvePoints::Load(table, i), std::memory_order_relaxed);
    // Raised after the values are stored, with release order. A thread that sees it true through
    // an acquire load therefore also sees the whole table.
    m_locatorsHanded.store(true, std::memory_order_release);
}

float CKleo::GetLocator(int i) const
{
    return (i >= 0 && i < kLocators) ? m_locators[i].load(std::memory_order_relaxed) : 0.0f;
}

void CKleo::RecordTrigged(int k)
{
    // The first field tells the reader of the queue what happened: 0 for a recording that was
    // triggered, 1 for one that stopped.
    m_messages.Enqueue(AKMessageQueueItem{0, k, 0, 0});
}

void CKleo::RecordStopped(int k, int destination, int recorder, float endLocator)
{
    // Updates the same end-locator slot that SetAutomationRecorderLocatorPos uses for i = 1, and
    // does so before the message is queued. The slot is chosen by the recorder argument and not by
    // k, which goes into the message only. Without a handed-over table the copy is left alone, but
    // the message is still sent.
    if (m_locatorsHanded.load(std::memory_order_acquire) && recorder >= 0 && recorder < kRecorders)
        m_locators[4 + recorder].store(endLocator, std::memory_order_relaxed);
    m_messages.Enqueue(AKMessageQueueItem{1, k, destination, 0});
}
