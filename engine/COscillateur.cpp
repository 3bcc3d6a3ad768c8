// How this file works
//   State per voice: the phase (table steps, pos and phi), one ring per waveform (sawtooth,
//     pulse, the triangle's own pulse and its output) written up to m_lookAhead samples ahead
//     of the read position that all voices share, the record of each generated sample's period
//     and width (for the triangle), the cycle positions slaves read, the master starts a synced
//     voice has used, and each waveform's output level gliding to its target.
//   One block (Synthese), for every voice that plays (all of them with all-voices on; voice 0
//     alone when shared, copied to the others):
//     1) generate ahead in chunks of one block (at most three) until the write position is
//        m_lookAhead ahead: per sample, step the phase; at each discontinuity (cycle start,
//        pulse edge, a master's start when synced) add the tabulated band-limited step, scaled
//        by the jump, at the edge's sub-sample time; a sync edge rewinds and regenerates the
//        samples after it; the triangle integrates its pulse ring (scaled by period and width,
//        a sawtooth blended in by its shape switch) through a DC blocker, two quarters of the
//        table behind the write position;
//     2) read one block back (WaveOut): each waveform times its level, summed into the voice's
//        output, then that block is cleared from the rings a look-ahead later;
//     3) publish the block's cycle positions for slaves; 4) advance the read position.
//   Invariants: the write position is never behind the read position nor more than
//     m_lookAhead ahead of it (it is set back to it otherwise); every step lands on ring
//     samples not yet read; a slave reads its master's cycle positions and never writes them;
//     each master start is taken once per slave voice.
//   Constants that shape the sound (change only with a render diff): kLevelMs, kWidthMs,
//     kDcExponent, kDcExponentConstant, kMinPeriodSamples, kDriftMultiplier, kDriftIncrement,
//     kStartPhaseFactor, kIrregularFactor, kIrregularSmoothing, kIdleNoiseScale, and the step
//     tables (OscStepTables).
#include "COscillateur.h"

#include "KleoTables.h"
#include "ModulationSlots.h"
#include "OnePole.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace
{
constexpr long kBlock = 44;
constexpr float kMinFrequency = 1e-6f;
constexpr float kMaxFrequency = 20000.0f;
// A period of at least this many samples leaves room for a pulse edge and a cycle start
// between two samples; it only bites at rates below 44 kHz.
constexpr double kMinPeriodSamples = 2.2;

constexpr int kRingMinimum = 256;
// Master windows (G + N positions) larger than this are not a configuration the engine makes.
constexpr int kSyncWindow = 64;
// Samples of the master's cycle positions a slave keeps beyond the master's own history.
constexpr long kSyncExtraHistory = 4;

// Time constants, ms.
constexpr float kLevelMs = 50.0f;
constexpr float kWidthMs = 0.4f;

// Triangle DC blocker: a = 10^(-48/fs) (about 17.6 Hz), or 10^(-0.16/fs) for a slow modulator.
constexpr double kDcExponent = 48.0;
constexpr double kDcExponentConstant = 0.16;

constexpr float kLevelSnap = 0.01f;
constexpr float kLevelFloor = 1e-20f;
constexpr float kDenormalFloor = 1e-20f;
constexpr float kIdleNoiseScale = 1e-20f;
constexpr int kIdleNoiseBlocks = 3;

constexpr double kStartPhaseFactor = 4.0 * 0.999;
constexpr double kIrregularFactor = 4.0 * 0.98;
constexpr double kIrregularSmoothing = 0.25;

constexpr uint32_t kDriftMultiplier = 296314169u;
constexpr uint32_t kDriftIncrement = 970633518u;

// Pitch offsets beyond this (semitones) are far outside the table and only extrapolate.
constexpr double kModulationLimit = 480.0;

long clampLong(long x, long lo, long hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

float finiteOr(float x, float fallback)
{
    return std::isfinite(x) ? x : fallback;
}

// First sample of a control source, or 0 for a missing or non-finite one.
float firstSample(const BufferAudio* b)
{
    if (b == nullptr || b->samples == nullptr)
        return 0.0f;
    return finiteOr(b->samples[0], 0.0f);
}

float onePole(float sampleRate, float ms)
{
    return static_cast<float>(kleo::OnePoleCoefficient(ms * sampleRate / 1000.0));
}

double logisticStep(double x, double factor)
{
    x = factor * x * (1.0 - x);
    if (x == 0.0)
        x = 1e-6;
    else if (x == 1.0)
        x = 0.999999;
    return x;
}

double seed(double s)
{
    // Identifiers of 10 and more would start the map on or outside its fixed points.
    if (!(s > 0.0 && s < 1.0))
        s = std::fmod(std::fabs(s), 1.0);
    return std::clamp(s, 1e-6, 0.999999);
}

// Whether a master's cycle start is seen at a sample whose position is s (s0 the sample
// before), all but the test on the slave's own phase. A master start can be seen up to a
// sample and a half before it happens (the master publishes positions relative to its edge);
// positions further away can only come from a corrupt source and would throw the phase many
// cycles away, so they are not taken.
inline bool SeesMasterStart(int64_t s0, int64_t s, double masterQuarter, int64_t os, int64_t q)
{
    const double sd = static_cast<double>(s);
    return static_cast<double>(s0) - sd > masterQuarter && sd < masterQuarter && s > -30 * os && s >= -2 * os &&
           s <= (q + 1) * os;
}

// A voice's sync window as MasterPosition reads it, with the window's bounds in registers.
struct MasterWindow
{
    long history;
    long length;
    const int64_t* snapshot;
    const bool* consumed;

    int64_t operator()(int at) const
    {
        if (at < -history || at >= length)
            return COscillateur::kNoPosition;
        const long k = at + history;
        return consumed[k] ? COscillateur::kNoPosition : snapshot[k];
    }
};
} // namespace

// Integrator state before one triangle sample, so that a late step can redo the samples
// it reaches.
struct TriangleCheckpoint
{
    double acc = 0.0;
    double scale = 1.0;
    float scaleWidth = -1.0f;
    float scalePeriod = -1.0f;
    float dc = 0.0f;
};
constexpr int kTriangleCheckpoints = 32;

// Everything one voice of one oscillator keeps. Rings are indexed by free-running 64-bit
// counters masked with the ring size.
struct COscillateur::Voice
{
    // Inputs.
    BufferAudio* modMix = nullptr;
    BufferAudio* bend = nullptr;
    ModulationSlots<BufferAudio, kSlots> pitch;
    ModulationSlots<BufferAudio, kSlots> width;
    BufferAudio* sync = nullptr;

    // Outputs.
    BufferAudio audio;
    BufferAudio cycles;
    long audioUsers = 0;
    long cycleUsers = 0;

    // Rings of S entries.
    float* saw = nullptr;
    float* pulse = nullptr;
    float* triPulse = nullptr;
    float* triOut = nullptr;
    float* recPeriod = nullptr;
    float* recWidth = nullptr;
    int64_t* cyclePos = nullptr;
    int64_t* recPos = nullptr;
    int64_t* recHigh = nullptr;

    // Pitch modulation in semitones; index 0 is the chunk's first sample, with history
    // in front for samples regenerated after a rewind.
    float* modValue = nullptr;
    bool modPerSample = false;
    float lastM = 0.0f;
    float modAmount = 0.0f;

    // As received from the engine.
    int64_t state = kIdle;
    float f0 = 1.0f;
    float widthParam = 0.1f;
    int64_t syncReceived = 0;
    int64_t syncInForce = 0;
    double startLate = 0.0;  // samples, from the engine: see ParamOscillateur::startLate

    double f = 1.0;       // effective frequency, Hz
    double period = 1.0;  // s, the one the cycle geometry was computed for
    float widthSmoothed = 0.1f;
    float widthInUse = 0.0f;

    // Cycle geometry.
    int64_t P = 1;  // table steps per cycle
    int64_t Ph = 0; // table steps of the high part
    double inc = 0.0;
    double wrapThreshold = 0.0;
    double pulseThreshold = 0.0;
    // What inc, Ph and the thresholds were last computed from.
    int64_t geometryP = -1;
    float geometryWidth = -1.0f;
    int geometryOs = 0;

    // Generator.
    double phi = 0.5;  // runs from +0.5 down towards -0.5 within a cycle
    int64_t pos = 0;   // table steps since the cycle start
    bool high = true;
    double pulseLevel = 0.5;
    double triLevel = 0.0;
    int edgeState = 0;  // 0 idle, 1 cycle edge pending, 2 sync edge pending
    int64_t edgeCounter = 0;
    double syncPhase = 0.0;
    int64_t syncStart = 0;  // master steps since its cycle start, when the sync was seen
    bool widthChanged = false;
    bool freqChanged = false;
    bool resetPending = true;
    bool wasReset = false;
    long triWarmup = 0;
    int64_t write = 0;
    int64_t triNext = 0;  // first write position the triangle stage has not yet passed
    bool irregularToggle = false;
    double irregularS = 0.0;

    // Waveforms.
    float sawTarget = 0.0f, pulseTarget = 0.0f, triTarget = 0.0f;
    float sawLevel = 0.0f, pulseLevelOut = 0.0f, triLevelOut = 0.0f;
    float polarity = -1.0f;
    bool triShape = false;
    bool sawWasNeeded = false, pulseWasNeeded = false, triWasOn = false;

    // Triangle integrator.
    double triAcc = 0.0;
    double triScale = 1.0;
    double triInvScale = 1.0;
    float triScaleWidth = -1.0f;
    float triScalePeriod = -1.0f;
    float dcState = 0.0f;
    int64_t triFirst = 0;  // first ring position (2Q behind) the integrator summed
    float shape = 0.0f;    // sawtooth blend of the current chunk
    TriangleCheckpoint triCheckpoint[kTriangleCheckpoints];

    // Which of the master's cycle starts this voice has already taken. Each slave keeps its
    // own record, so the master's buffer stays read-only and every slave sees every start.
    int64_t syncSnapshot[kSyncWindow] = {};
    bool syncConsumed[kSyncWindow] = {};
    bool syncSnapshotValid = false;
    bool syncUsable = false;
    long syncHistory = 0;
    long syncLength = 0;
};

COscillateur::COscillateur() = default;

COscillateur::~COscillateur()
{
    Fin();
}

void COscillateur::CalculDiscontinuite()
{
    m_table = OscStepTables::ForRate(m_sampleRate);
}

void COscillateur::ComputeRateConstants()
{
    m_samplesPerMs = m_sampleRate / 1000.0f;
    m_levelCoefficient = onePole(m_sampleRate, kLevelMs);
    m_triLevelCoefficient = onePole(m_sampleRate, kLevelMs);
    m_widthCoefficient = onePole(m_sampleRate, kWidthMs);
    m_dcA = static_cast<float>(std::pow(10.0, -kDcExponent / m_sampleRate));
    m_dcB = 1.0f - m_dcA;
    m_dcConstA = static_cast<float>(std::pow(10.0, -kDcExponentConstant / m_sampleRate));
    m_dcConstB = 1.0f - m_dcConstA;
}

long COscillateur::Init(ParamOscillateur* record, long sampleRate, long identifier)
{
    Fin();
    if (sampleRate <= 0)
        return 1;

    m_sampleRate = static_cast<float>(sampleRate);
    m_identifier = identifier;
    m_blockLength = kBlock;
    m_voiceCount = kVoices;
    m_offsetSquare = record != nullptr && record->squareOrPolarity != 0;

    const kleo::SharedTables& shared = kleo::SharedTables::get();
    m_pitch = shared.pitch;
    m_sine = shared.sine;
    m_sineLength = kleo::kSineTableSize;
    if (record != nullptr)
    {
        if (record->pitch != nullptr && record->pitchLength >= kleo::kPitchTableSize)
            m_pitch = record->pitch;
        if (record->sine != nullptr && record->sineLength > 0)
        {
            m_sine = record->sine;
            m_sineLength = static_cast<long>(record->sineLength);
        }
    }

    CalculDiscontinuite();
    ComputeRateConstants();
    m_guard = m_table.quarter + 1;
    const long longest = OscStepTables::Get(0).lengthSamples > OscStepTables::Get(1).lengthSamples
                             ? OscStepTables::Get(0).lengthSamples
                             : OscStepTables::Get(1).lengthSamples;
    m_lookAhead = 2 * m_blockLength + (m_table.lengthSamples > m_blockLength ? m_table.lengthSamples : 0);
    // The ring holds the block being read, the look-ahead and a step's reach on either side
    // of the write position, for whichever table a later rate change selects.
    const long need = m_lookAhead + m_blockLength + 2 * (longest + OscStepTables::kMaxQuarter + 4);
    m_ringSize = kRingMinimum;
    while (m_ringSize < need)
        m_ringSize *= 2;
    m_ringMask = m_ringSize - 1;
    m_modHistory = std::max<long>(m_guard, OscStepTables::kMaxQuarter + 1);

    m_irregularX = seed(0.01 * identifier);
    m_irregularSmoothed = 0.0;
    m_startX = seed(0.1 * identifier);
    m_driftState = 0;
    m_drift = 0.0;
    m_driftSmoothing = 2e-6f;
    m_driftDepth = 1.0f;
    m_bendRange = 12;
    m_allVoices = false;
    m_shared = false;
    m_constantOutput = false;
    m_readPosition = 0;
    m_users = 0;
    m_idleNoiseCountdown = 0;

    const size_t ring = static_cast<size_t>(m_ringSize);
    const size_t span = static_cast<size_t>(m_guard + m_blockLength);
    const size_t modSpan = static_cast<size_t>(m_modHistory + m_blockLength);
    const size_t floatsPerVoice = 6 * ring + span + modSpan;
    const size_t intsPerVoice = 3 * ring + span;

    m_voices = new (std::nothrow) Voice[kVoices];
    m_floatStorage = new (std::nothrow) float[floatsPerVoice * kVoices];
    m_intStorage = new (std::nothrow) int64_t[intsPerVoice * kVoices];
    if (m_voices == nullptr || m_floatStorage == nullptr || m_intStorage == nullptr)
    {
        Fin();
        return 1;
    }
    std::fill(m_floatStorage, m_floatStorage + floatsPerVoice * kVoices, 0.0f);
    std::fill(m_intStorage, m_intStorage + intsPerVoice * kVoices, kNoPosition);

    for (int v = 0; v < kVoices; ++v)
    {
        Voice& vc = m_voices[v];
        float* fp = m_floatStorage + floatsPerVoice * static_cast<size_t>(v);
        int64_t* ip = m_intStorage + intsPerVoice * static_cast<size_t>(v);
        vc.saw = fp;
        vc.pulse = fp + ring;
        vc.triPulse = fp + 2 * ring;
        vc.triOut = fp + 3 * ring;
        vc.recPeriod = fp + 4 * ring;
        vc.recWidth = fp + 5 * ring;
        vc.audio.samples = fp + 6 * ring + m_guard;
        vc.modValue = fp + 6 * ring + span + m_modHistory;
        vc.cyclePos = ip;
        vc.recPos = ip + ring;
        vc.recHigh = ip + 2 * ring;

        vc.audio.kind = BufferAudio::kSamples;
        vc.audio.history = m_guard;
        vc.audio.length = m_blockLength;
        vc.audio.constant = 0;

        vc.cycles.kind = BufferAudio::kCyclePositions;
        vc.cycles.history = m_guard;
        vc.cycles.length = m_blockLength;
        vc.cycles.elements = ip + 3 * ring + m_guard;
        vc.cycles.frequency = 10.0f;
        vc.cycles.period = 0.0f;

        ReInitVoie(v);
        vc.state = kIdle;
        vc.widthParam = 0.1f;
        vc.widthSmoothed = 0.1f;
        vc.syncReceived = 0;
        vc.syncInForce = 0;
        vc.sawTarget = vc.pulseTarget = vc.triTarget = 0.0f;
        vc.sawLevel = vc.pulseLevelOut = vc.triLevelOut = 0.0f;
        vc.irregularToggle = false;
        vc.irregularS = 0.0;
    }
    m_clearedWithoutUsers = true;
    m_initialised = true;
    return 0;
}

void COscillateur::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f) || !m_initialised)
        return;
    m_sampleRate = sampleRate;
    CalculDiscontinuite();
    ComputeRateConstants();
    m_readPosition = 0;
    // Steps already in the rings were shaped for the old table, and every write position was
    // measured against the old read position: every voice starts afresh.
    for (int v = 0; v < kVoices; ++v)
        ReInitVoie(v);
}

float COscillateur::ClampFrequency(double f) const
{
    const double top = std::min<double>(kMaxFrequency, m_sampleRate / kMinPeriodSamples);
    if (!(f >= kMinFrequency))
        return kMinFrequency;
    if (f > top)
        return static_cast<float>(top);
    return static_cast<float>(f);
}

long COscillateur::Parametrage(ParamOscillateur* record, long code)
{
    if (record == nullptr || !m_initialised)
        return 0;
    const long v = clampLong(static_cast<long>(record->voice), 0, kVoices - 1);
    Voice& vc = m_voices[v];
    switch (code)
    {
    case kCodeVoice:
    {
        const float f0 = std::clamp(finiteOr(record->frequency, kMinFrequency), kMinFrequency, kMaxFrequency);
        const float width = finiteOr(record->width, 0.5f);
        const bool constant = record->constantOutput == 1;
        vc.state = record->voiceState;
        vc.f0 = f0;
        vc.widthParam = width;
        vc.syncReceived = record->syncMode;
        vc.startLate = std::clamp(static_cast<double>(finiteOr(record->startLate, 0.0f)), -1e6, 1e6);
        vc.audio.constant = constant ? 1 : 0;
        m_constantOutput = constant;
        if (m_shared)
        {
            Voice& v0 = m_voices[0];
            v0.state = record->voiceState;
            v0.f0 = f0;
            v0.widthParam = width;
            v0.syncReceived = 0;
            v0.startLate = vc.startLate;
            v0.audio.constant = 1;
        }
        break;
    }
    case kCodeDrift:
        m_driftSmoothing = finiteOr(record->driftSmoothing, 0.0f);
        m_driftDepth = finiteOr(record->driftDepth, 0.0f);
        break;
    case kCodeWaveform:
    {
        const float tri = record->triangle != 0 ? 1.0f : 0.0f;
        if (tri != 0.0f && tri != vc.triTarget)
            vc.resetPending = true;
        vc.sawTarget = record->saw != 0 ? 1.0f : 0.0f;
        vc.pulseTarget = record->pulse != 0 ? 1.0f : 0.0f;
        vc.triTarget = tri;
        vc.triShape = record->triangleShape != 0;
        vc.polarity = record->squareOrPolarity > 0 ? 1.0f : -1.0f;
        if (vc.state != kPlaying)
        {
            vc.sawLevel = vc.sawTarget;
            vc.pulseLevelOut = vc.pulseTarget;
            vc.triLevelOut = vc.triTarget;
        }
        break;
    }
    case kCodeVoiceCount:
        m_voiceCount = static_cast<long>(std::clamp<int64_t>(record->voiceCount, 0, kVoices));
        break;
    case kCodeBendRange:
    {
        const double semis = static_cast<double>(finiteOr(record->bendRangeOctaves, 0.0f)) * 12.0 + 0.5;
        m_bendRange = static_cast<long>(std::clamp(semis, -kModulationLimit, kModulationLimit));
        break;
    }
    case kCodeModMixAmount:
        vc.modAmount = -18.0f * finiteOr(record->modMixAmount, 0.0f);
        break;
    case kCodeShared:
        m_shared = record->shared != 0;
        break;
    case kCodeAllVoicesOn:
        m_allVoices = true;
        break;
    case kCodeAllVoicesOff:
        m_allVoices = false;
        break;
    default:
        break;
    }
    return 0;
}

double COscillateur::PuissanceRacineDeux(double x) const
{
    if (!std::isfinite(x))
        x = 0.0;
    x = std::clamp(x, -kModulationLimit, kModulationLimit);
    // The entry at or below x, so that w lies in [0, 1) inside the table: truncating toward
    // zero would extrapolate every negative fraction from the entry above (-2 semitones in
    // float, a hair above -2, came out 6 cents flat). Beyond the ends w leaves [0, 1] and the
    // end segments extend in straight lines.
    const long n = clampLong(static_cast<long>(std::floor(x)), -120, 119);
    const int i = static_cast<int>(n + 120);
    const double w = x - static_cast<double>(n);
    if (w == 0.0)
        return m_pitch[i];
    return (1.0 - w) * m_pitch[i] + w * m_pitch[i + 1];
}

bool COscillateur::AnyUser() const
{
    return m_users > 0;
}

void COscillateur::ReInitVoie(int v)
{
    Voice& vc = m_voices[v];
    const size_t ring = static_cast<size_t>(m_ringSize);
    vc.triAcc = 0.0;
    vc.dcState = 0.0f;
    std::fill(vc.audio.samples - m_guard, vc.audio.samples + m_blockLength, 0.0f);
    std::fill(vc.saw, vc.saw + ring, 0.0f);
    std::fill(vc.pulse, vc.pulse + ring, 0.0f);
    std::fill(vc.triPulse, vc.triPulse + ring, 0.0f);
    std::fill(vc.triOut, vc.triOut + ring, 0.0f);
    std::fill(vc.cyclePos, vc.cyclePos + ring, kNoPosition);
    std::fill(vc.cycles.positions() - m_guard, vc.cycles.positions() + m_blockLength, kNoPosition);
    std::fill(vc.recPeriod, vc.recPeriod + ring, 1.0f);
    std::fill(vc.recWidth, vc.recWidth + ring, 0.5f);
    std::fill(vc.recPos, vc.recPos + ring, int64_t{0});
    std::fill(vc.recHigh, vc.recHigh + ring, int64_t{0});
    std::fill(vc.modValue - m_modHistory, vc.modValue + m_blockLength, 0.0f);
    vc.modPerSample = false;
    vc.lastM = 0.0f;
    vc.f = 1.0;
    vc.period = 1.0;
    vc.widthInUse = 0.0f;
    vc.edgeState = 0;
    vc.edgeCounter = 0;
    vc.widthChanged = false;
    vc.freqChanged = false;
    vc.resetPending = true;
    vc.triWarmup = 0;
    vc.phi = 0.5;
    vc.pos = 0;
    vc.high = true;
    vc.P = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(m_sampleRate) * m_table.oversampling));
    vc.inc = m_table.oversampling / static_cast<double>(vc.P);
    vc.Ph = 0;
    vc.wrapThreshold = vc.inc / 2 - 0.5;
    vc.pulseThreshold = 0.5 + vc.inc / 2;
    vc.geometryP = -1;
    vc.triNext = vc.write;
    vc.syncSnapshotValid = false;
    std::fill(std::begin(vc.syncConsumed), std::end(vc.syncConsumed), false);
}

void COscillateur::ClearRingRegion(Voice& vc, int64_t from, int64_t count)
{
    for (int64_t k = 0; k < count; ++k)
    {
        const size_t ix = static_cast<size_t>((from + k) & m_ringMask);
        vc.saw[ix] = 0.0f;
        vc.pulse[ix] = 0.0f;
        vc.triPulse[ix] = 0.0f;
        vc.triOut[ix] = 0.0f;
    }
}

void COscillateur::Synthese()
{
    if (!m_initialised)
        return;
    if (!AnyUser())
    {
        if (!m_clearedWithoutUsers)
        {
            for (int v = 0; v < kVoices; ++v)
            {
                Voice& vc = m_voices[v];
                vc.resetPending = true;
                std::fill(vc.audio.samples - m_guard, vc.audio.samples + m_blockLength, 0.0f);
                std::fill(vc.cycles.positions() - m_guard, vc.cycles.positions() + m_blockLength, kNoPosition);
            }
            m_clearedWithoutUsers = true;
        }
        return;
    }
    m_clearedWithoutUsers = false;

    const long count = clampLong(m_voiceCount, 0, kVoices);
    if (m_shared)
    {
        Voice& v0 = m_voices[0];
        if (m_allVoices || v0.state == kPlaying)
            GenerateVoice(0);
        for (long v = 1; v < count; ++v)
        {
            Voice& vc = m_voices[v];
            float* o = vc.audio.samples;
            std::memmove(o - m_guard, o + m_blockLength - m_guard, sizeof(float) * static_cast<size_t>(m_guard));
            std::memcpy(o, v0.audio.samples, sizeof(float) * static_cast<size_t>(m_blockLength));
            if (vc.cycleUsers > 0)
            {
                // Slaves of a shared master follow the voice that drives it.
                int64_t* c = vc.cycles.positions();
                std::memmove(c - m_guard, c + m_blockLength - m_guard, sizeof(int64_t) * static_cast<size_t>(m_guard));
                std::memcpy(c, v0.cycles.positions(), sizeof(int64_t) * static_cast<size_t>(m_blockLength));
                vc.cycles.frequency = v0.cycles.frequency;
                vc.cycles.period = v0.cycles.period;
            }
        }
    }
    else
    {
        for (long v = 0; v < count; ++v)
        {
            Voice& vc = m_voices[v];
            const bool generated =
                m_allVoices || (vc.state == kPlaying && (vc.audioUsers > 0 || vc.cycleUsers > 0));
            if (generated)
                GenerateVoice(static_cast<int>(v));
            else if (vc.wasReset)
            {
                ReInitVoie(static_cast<int>(v));
                vc.wasReset = false;
            }
        }
    }
    m_readPosition += m_blockLength;
}

void COscillateur::GenerateVoice(int v)
{
    Voice& vc = m_voices[v];
    if (vc.resetPending)
    {
        vc.write = m_readPosition;
        // A reset while the rings still hold generated samples (the triangle switched on)
        // starts them empty rather than adding a new phase onto the old one.
        ClearRingRegion(vc, m_readPosition, m_lookAhead + m_blockLength + 2 * m_table.lengthSamples);
        vc.triNext = vc.write;
    }
    m_sawNeeded = vc.sawLevel != 0.0f || vc.sawTarget != 0.0f;
    m_pulseNeeded = vc.pulseLevelOut != 0.0f || vc.pulseTarget != 0.0f;
    m_triangleOn = vc.triLevelOut != 0.0f || vc.triTarget != 0.0f;
    if (m_triangleOn)
    {
        m_pulseNeeded = true;
        if (vc.triShape)
            m_sawNeeded = true;
    }
    // A waveform that stops being generated leaves samples and step tails in its ring; clear
    // them once so that switching it on again starts from silence.
    const size_t ring = static_cast<size_t>(m_ringSize);
    if (vc.sawWasNeeded && !m_sawNeeded)
        std::fill(vc.saw, vc.saw + ring, 0.0f);
    if (vc.pulseWasNeeded && !m_pulseNeeded)
        std::fill(vc.pulse, vc.pulse + ring, 0.0f);
    if (vc.triWasOn && !m_triangleOn)
    {
        std::fill(vc.triPulse, vc.triPulse + ring, 0.0f);
        std::fill(vc.triOut, vc.triOut + ring, 0.0f);
    }
    vc.sawWasNeeded = m_sawNeeded;
    vc.pulseWasNeeded = m_pulseNeeded;
    vc.triWasOn = m_triangleOn;

    PrepareSyncWindow(vc);
    GenerationOscillateurs(v);
    SortieEch(v);
}

void COscillateur::PrepareSyncWindow(Voice& vc)
{
    vc.syncUsable = false;
    const BufferAudio* m = vc.sync;
    if (m == nullptr || m->positions() == nullptr)
        return;
    if (vc.syncReceived == 0 && vc.syncInForce == 0)
    {
        // Nothing reads the window while no sync is wanted or in force (the mode in force
        // only ever takes the received one); when one is wanted again it starts afresh, as
        // after a voice's re-initialisation.
        vc.syncSnapshotValid = false;
        return;
    }
    const long g = static_cast<long>(m->history);
    const long n = static_cast<long>(m->length);
    if (g < 0 || n < kSyncExtraHistory || kSyncExtraHistory + g + n > kSyncWindow)
        return;
    vc.syncUsable = true;
    const long h = kSyncExtraHistory + g;  // window index of the master's sample 0
    const int64_t* first = m->positions() - g;
    const bool sameShape = vc.syncSnapshotValid && h == vc.syncHistory && n == vc.syncLength;
    if (sameShape && std::equal(first, first + g + n, vc.syncSnapshot + kSyncExtraHistory))
        return;  // the master has not moved on since this voice last looked
    // The master moved on by one block: what was current is now history. The window keeps a
    // few samples more than the master does, so that a start left for the regeneration after
    // an edge of this voice can still be recognised at the very start of the next block.
    // Entries that stay in the window keep whether this voice has taken them; the new ones
    // have not been taken.
    if (sameShape)
    {
        std::memmove(vc.syncSnapshot, vc.syncSnapshot + n, sizeof(int64_t) * kSyncExtraHistory);
        std::memmove(vc.syncConsumed, vc.syncConsumed + n, sizeof(bool) * static_cast<size_t>(h));
        std::fill(vc.syncConsumed + h, vc.syncConsumed + kSyncWindow, false);
    }
    else
    {
        std::fill(vc.syncSnapshot, vc.syncSnapshot + kSyncExtraHistory, kNoPosition);
        std::fill(vc.syncConsumed, vc.syncConsumed + kSyncWindow, false);
    }
    std::memcpy(vc.syncSnapshot + kSyncExtraHistory, first, sizeof(int64_t) * static_cast<size_t>(g + n));
    vc.syncHistory = h;
    vc.syncLength = n;
    vc.syncSnapshotValid = true;
}

int64_t COscillateur::MasterPosition(const Voice& vc, int i) const
{
    if (!vc.syncUsable || i < -vc.syncHistory || i >= vc.syncLength)
        return kNoPosition;  // before the kept history (or beyond the block): no position
    const long k = i + vc.syncHistory;
    if (vc.syncConsumed[k])
        return kNoPosition;
    return vc.syncSnapshot[k];
}

void COscillateur::ConsumeMasterPosition(Voice& vc, int i)
{
    if (!vc.syncUsable || i < -vc.syncHistory || i >= vc.syncLength)
        return;
    vc.syncConsumed[i + vc.syncHistory] = true;
}

void COscillateur::TraitBufferModulationFmLente(Voice& vc)
{
    double m = firstSample(vc.bend) * static_cast<double>(m_bendRange);
    for (const BufferAudio* slot : vc.pitch.source)
        m += firstSample(slot) * 24.0;
    if (!std::isfinite(m))
        m = 0.0;
    const float mf = static_cast<float>(std::clamp(m, -kModulationLimit, kModulationLimit));
    float* value = vc.modValue;
    const BufferAudio* in = vc.modMix;
    auto clearAll = [&] { std::fill(value - m_modHistory, value + m_blockLength, 0.0f); };
    if (in != nullptr && in->samples != nullptr)
    {
        const float amount = vc.modAmount;
        auto term = [&](float x, float offset) {
            const float t = finiteOr(x, 0.0f) * amount + offset;
            return std::isfinite(t) ? std::clamp(t, -static_cast<float>(kModulationLimit),
                                                 static_cast<float>(kModulationLimit))
                                    : 0.0f;
        };
        if (in->constant != 0)
        {
            if (vc.modPerSample)
                clearAll();
            value[0] = term(in->samples[0], mf);
            vc.modPerSample = false;
        }
        else
        {
            const long n = std::min<long>(m_blockLength, static_cast<long>(in->length));
            for (long i = 0; i < m_blockLength; ++i)
                value[i] = term(i < n ? in->samples[i] : 0.0f, mf);
            // Samples regenerated after a rewind read back into the previous block.
            const long h = std::min<long>(m_modHistory, static_cast<long>(std::max<int64_t>(in->history, 0)));
            for (long k = 1; k <= m_modHistory; ++k)
                value[-k] = term(k <= h ? in->samples[-k] : 0.0f, vc.lastM);
            vc.modPerSample = true;
        }
    }
    else
    {
        if (vc.modPerSample)
            clearAll();
        value[0] = mf;
        vc.modPerSample = false;
    }
    vc.lastM = mf;
}

bool COscillateur::GestionNote(Voice& vc, int i, float widthModulation)
{
    bool ongoing = false;
    const float lo = m_triangleOn ? 0.2f : 0.02f;
    const float hi = m_triangleOn ? 0.8f : 0.98f;
    // The target is held in range too, so a width pushed past a limit settles instead of
    // counting as a change for ever.
    const float target = std::clamp(finiteOr(vc.widthParam + 0.499f * widthModulation, lo), lo, hi);
    if (vc.resetPending)
        vc.widthSmoothed = target;
    else
    {
        float s = vc.widthSmoothed - (vc.widthSmoothed - target) * m_widthCoefficient;
        s = std::clamp(finiteOr(s, target), lo, hi);
        if (std::fabs(s - target) <= 0.001f)
            s = target;
        else
            ongoing = true;
        vc.widthSmoothed = s;
    }

    float m = vc.modValue[0];
    if (vc.modPerSample)
    {
        m = vc.modValue[std::clamp<int>(i, -static_cast<int>(m_modHistory), static_cast<int>(m_blockLength) - 1)];
        ongoing = true;
    }
    const double f = ClampFrequency(static_cast<double>(vc.f0) * PuissanceRacineDeux(m));

    // A pending reset is taken at once, even with an edge in flight: that edge belongs to the
    // phase being abandoned, and the write position has already moved back to the reader.
    if (vc.edgeState == 0 || vc.resetPending)
    {
        vc.syncInForce = vc.syncReceived;
        if (vc.widthSmoothed != vc.widthInUse)
            vc.widthChanged = true;
        // A pending reset needs its geometry even when the pitch has not moved.
        if (f != vc.f || vc.resetPending)
        {
            vc.f = f;
            vc.period = 1.0 / f;
            if (vc.resetPending)
                vc.widthInUse = vc.widthSmoothed;
            CalculParametres(vc);
        }
    }
    else if (f != vc.f)
    {
        // The edge in flight was timed with the current period; the new one waits for the
        // next cycle start.
        vc.f = f;
        vc.freqChanged = true;
    }
    return ongoing;
}

void COscillateur::CalculParametres(Voice& vc)
{
    if (!(m_sawNeeded || m_pulseNeeded || m_triangleOn))
        return;
    const int os = m_table.oversampling;
    // 64-bit steps: a 1e-6 Hz period at 96 kHz is about 2e14 steps.
    const double steps = static_cast<double>(m_sampleRate) * os * vc.period + 0.5;
    vc.P = std::max<int64_t>(1, static_cast<int64_t>(std::min(steps, 4e18)));
    // The slow drift moves the frequency at every chunk, but a whole table step of period
    // is rare: the rest of the geometry (and its divisions) follows from P, the width and the
    // oversampling alone.
    if (vc.P != vc.geometryP || vc.widthInUse != vc.geometryWidth || os != vc.geometryOs)
    {
        vc.inc = os / static_cast<double>(vc.P);
        vc.Ph = static_cast<int64_t>(static_cast<double>(vc.P) * vc.widthInUse + 0.5);
        vc.wrapThreshold = vc.inc / 2 - 0.5;
        vc.pulseThreshold = 0.5 - static_cast<double>(vc.Ph) / static_cast<double>(vc.P) + vc.inc / 2;
        vc.geometryP = vc.P;
        vc.geometryWidth = vc.widthInUse;
        vc.geometryOs = os;
    }
    if (vc.resetPending)
    {
        vc.wasReset = true;
        vc.triWarmup = 4 * m_table.quarter + 1;  // 4Q silent samples, then the integrator starts
        // The drawn start, then as many samples on as the note waited for this block.
        double start = NextStartPhase() + vc.startLate * vc.inc;
        start -= std::floor(start);
        vc.phi = 0.5 - start;
        const double w = vc.widthInUse;
        if (vc.phi < vc.pulseThreshold)
        {
            vc.high = false;
            vc.pulseLevel = m_offsetSquare ? -1.0 : -0.5;
            vc.triLevel = -w / 2;
        }
        else
        {
            vc.high = true;
            vc.pulseLevel = m_offsetSquare ? 0.0 : 0.5;
            vc.triLevel = (1.0 - w) / 2;
        }
        vc.triNext = vc.write;
        vc.pos = static_cast<int64_t>((0.5 - vc.phi) * static_cast<double>(vc.P) + 0.5);
        vc.edgeState = 0;
        vc.edgeCounter = 0;
        vc.resetPending = false;
    }
}

double COscillateur::NextStartPhase()
{
    m_startX = logisticStep(m_startX, kStartPhaseFactor);
    return m_startX;
}

void COscillateur::Polyphonic(Voice& vc, double& sawJump, double& pulseJump)
{
    double c, d;
    if (vc.f < 32.0)
        c = 0.014, d = 0.006;
    else if (vc.f < 65.0)
        c = 0.008, d = 0.003;
    else if (vc.f < 130.0)
        c = 0.005, d = 0.002;
    else if (vc.f < 1000.0)
        c = 0.004, d = 0.001;
    else if (vc.f < 1500.0)
        c = 0.002, d = 0.0005;
    else
        return;
    if (!vc.irregularToggle)
    {
        // Each voice pairs a lengthened cycle with a shortened one using the value it drew
        // itself, so the offsets cancel and the pulse level cannot wander away.
        vc.irregularToggle = true;
        sawJump *= 1.0 + c * vc.irregularS;
        pulseJump *= 1.0 + d * vc.irregularS;
    }
    else
    {
        vc.irregularToggle = false;
        m_irregularX = logisticStep(m_irregularX, kIrregularFactor);
        m_irregularSmoothed -= kIrregularSmoothing * (m_irregularSmoothed - (1.0 - 2.0 * m_irregularX));
        vc.irregularS = m_irregularSmoothed;
        sawJump *= 1.0 - c * vc.irregularS;
        pulseJump *= 1.0 - d * vc.irregularS;
    }
}

void COscillateur::InsertStep(Voice& vc, int64_t j, double sawJump, double pulseJump, double triJump, bool touchSaw)
{
    touchSaw = touchSaw && m_sawNeeded;
    const bool touchPulse = m_pulseNeeded;
    const bool touchTri = m_triangleOn;
    if (!touchSaw && !touchPulse && !touchTri)
        return;
    const int64_t e = m_table.entries;
    const int64_t os = m_table.oversampling;
    // Samples one step can reach on either side (a ring never holds more than its minimum
    // size of distinct ones).
    const int64_t reach = std::min<int64_t>(2 * (m_table.lengthSamples + m_table.quarter + 4), kRingMinimum);
    const float sj = static_cast<float>(sawJump);
    const float pj = static_cast<float>(pulseJump);
    const float tj = static_cast<float>(triJump);

    // The entries of this step are j + k OS: phase p of j, whole part m0. They lie side by
    // side in the phase's row of taps.
    int64_t p = j % os;
    if (p < 0)
        p += os;
    const int64_t m0 = (j - p) / os;
    const float* row = m_table.taps + p * m_table.tapsPerPhase;
    const int64_t rowLength = (e - p + os - 1) / os;  // entries before the table's end

    // The step's values for a run of samples are gathered first, then added into each ring
    // that takes them in at most two contiguous runs.
    float step[kRingMinimum];
    const float* values = step;
    auto addInto = [&](float* ring, int64_t from, int64_t count, float jump) {
        for (int64_t done = 0; done < count;)
        {
            const int64_t start = (from + done) & m_ringMask;
            const int64_t run = std::min<int64_t>(count - done, m_ringSize - start);
            float* __restrict r = ring + start;
            const float* __restrict t = values + done;
            for (int64_t k = 0; k < run; ++k)
                r[k] += t[k] * jump;
            done += run;
        }
    };

    // Backwards: samples generated before the edge was acted on get the rising part, for the
    // entries j - OS, j - 2 OS, ... above entry 0 (past the end of the table the step is
    // complete and reads 1). Sample write - k takes entry m0 - k.
    int64_t earliest = vc.write;
    const int64_t lowest = p > 0 ? 0 : 1;
    const int64_t back = std::min<int64_t>(std::max<int64_t>(m0 - lowest, 0), reach);
    if (back > 0)
    {
        const int64_t first = m0 - back;
        const int64_t inTable = std::clamp<int64_t>(rowLength - first, 0, back);
        if (inTable == back)
            values = row + first;  // all of them in the table: read in place
        else
        {
            if (inTable > 0)
                std::copy(row + first, row + first + inTable, step);
            std::fill(step + inTable, step + back, 1.0f);
        }
        earliest = vc.write - back;
        if (touchSaw)
            addInto(vc.saw, earliest, back, sj);
        if (touchPulse)
            addInto(vc.pulse, earliest, back, pj);
        if (touchTri)
            addInto(vc.triPulse, earliest, back, tj);
    }
    // The step's far pre-ringing can reach samples the triangle integrator has already
    // summed (it reads 2Q behind, an edge is acted on Q after it is seen): redo those.
    if (m_triangleOn && (touchTri || (touchSaw && vc.triShape)))
        RefreshTriangle(vc, earliest);
    // Forwards: from the current sample the naive value already holds the jump; add the
    // difference to the band-limited step until the table ends (before entry 0, the step has
    // not begun). Sample write + k takes entry m0 + k.
    const int64_t ahead = std::min<int64_t>(std::max<int64_t>(rowLength - m0, 0), reach);
    if (ahead > 0)
    {
        values = step;
        const int64_t before = std::clamp<int64_t>(-m0, 0, ahead);
        std::fill(step, step + before, -1.0f);
        for (int64_t k = before; k < ahead; ++k)
            step[k] = row[m0 + k] - 1.0f;
        if (touchSaw)
            addInto(vc.saw, vc.write, ahead, sj);
        if (touchPulse)
            addInto(vc.pulse, vc.write, ahead, pj);
        if (touchTri)
            addInto(vc.triPulse, vc.write, ahead, tj);
    }
}

void COscillateur::Rewind(Voice& vc, int& i)
{
    const int steps = m_table.quarter + 1;
    const int64_t os = m_table.oversampling;
    for (int r = 0; r < steps; ++r)
    {
        vc.phi += vc.inc;
        vc.pos -= os;
        --vc.write;
        --i;
        const size_t ix = static_cast<size_t>(vc.write & m_ringMask);
        if (m_sawNeeded)
            vc.saw[ix] -= static_cast<float>(vc.phi);
        if (m_pulseNeeded)
            vc.pulse[ix] -= static_cast<float>(vc.pulseLevel);
        if (m_triangleOn)
            vc.triPulse[ix] -= static_cast<float>(vc.triLevel);
        vc.cyclePos[ix] = vc.pos;
    }
    // The generation loop advances before it writes: leave the state one sample earlier.
    vc.phi += vc.inc;
    vc.pos -= os;
}

void COscillateur::TriangleStage(Voice& vc)
{
    if (vc.write < vc.triNext)
        return;  // regenerated after a rewind: already integrated
    vc.triNext = vc.write + 1;
    const int64_t back = vc.write - 2 * m_table.quarter;
    if (vc.triWarmup > 1)
    {
        vc.triOut[static_cast<size_t>(vc.write & m_ringMask)] = 0.0f;
        vc.dcState = 0.0f;
        --vc.triWarmup;
        return;
    }
    if (vc.triWarmup == 1)
    {
        // Start the integral where the waveform is at this point of its cycle.
        const size_t x = static_cast<size_t>(back & m_ringMask);
        const float p = vc.recPeriod[x];
        const float wRaw = vc.recWidth[x];
        const double w = std::clamp(wRaw, 0.2f, 0.8f);
        const double os = m_table.oversampling;
        const double xpos = static_cast<double>(vc.recPos[x]);
        const double h = static_cast<double>(vc.recHigh[x]);
        vc.triScale = TriangleScale(p, wRaw);
        vc.triInvScale = 1.0 / vc.triScale;
        vc.triAcc = xpos <= h ? (1.0 - w) / 2 * xpos / os - 0.5 / vc.triScale
                              : 0.5 / vc.triScale - w / 2 * (xpos - h) / os;
        vc.triScaleWidth = wRaw;
        vc.triScalePeriod = p;
        vc.triFirst = back;
        vc.triWarmup = 0;
    }
    TriangleSample(vc, back);
}

double COscillateur::TriangleScale(float period, float width) const
{
    const double w = std::clamp(width, 0.2f, 0.8f);
    const double denominator = 0.5 * w * (1.0 - w) * static_cast<double>(m_sampleRate) * period;
    return denominator > 0.0 && std::isfinite(denominator) ? 1.0 / denominator : 1.0;
}

void COscillateur::TriangleSample(Voice& vc, int64_t back)
{
    TriangleCheckpoint& c = vc.triCheckpoint[back & (kTriangleCheckpoints - 1)];
    c.acc = vc.triAcc;
    c.scale = vc.triScale;
    c.scaleWidth = vc.triScaleWidth;
    c.scalePeriod = vc.triScalePeriod;
    c.dc = vc.dcState;

    const size_t x = static_cast<size_t>(back & m_ringMask);
    const float p = vc.recPeriod[x];
    const float wRaw = vc.recWidth[x];
    if (wRaw != vc.triScaleWidth || p != vc.triScalePeriod)
    {
        const double scale = TriangleScale(p, wRaw);
        vc.triAcc *= vc.triScale / scale;
        vc.triScale = scale;
        vc.triInvScale = 1.0 / scale;
        vc.triScaleWidth = wRaw;
        vc.triScalePeriod = p;
    }
    vc.triAcc += vc.triPulse[x];
    if (!std::isfinite(vc.triAcc))
        vc.triAcc = 0.0;
    const float y = static_cast<float>(vc.triAcc * vc.triScale + (0.5 + vc.saw[x]) * vc.shape);
    const float a = m_constantOutput ? m_dcConstA : m_dcA;
    const float b = m_constantOutput ? m_dcConstB : m_dcB;
    float dc = a * vc.dcState + b * y;
    if (!std::isfinite(dc) || std::fabs(dc) < kDenormalFloor)
        dc = 0.0f;
    vc.triOut[static_cast<size_t>((back + 2 * m_table.quarter) & m_ringMask)] = dc - y;
    // The pure integral wanders (widths rounded to whole table steps, a pitch moving within
    // the cycle); the blocker removes that from the output but not from the integral, which
    // would grow without end and lose precision. Moving the blocker's DC estimate out of
    // both leaves every later output unchanged (the blocker's gains sum to 1) and keeps the
    // integral centred. Deep, fast pitch modulation can still unbalance it faster than the
    // blocker follows: it is then held at twice the nominal swing.
    vc.triAcc -= static_cast<double>(dc) * vc.triInvScale;
    vc.dcState = 0.0f;
    vc.triAcc = std::clamp(vc.triAcc, -vc.triInvScale, vc.triInvScale);
}

void COscillateur::RefreshTriangle(Voice& vc, int64_t from)
{
    if (vc.triWarmup != 0)
        return;
    const int64_t end = vc.triNext - 2 * m_table.quarter;
    if (from < vc.triFirst)
        from = vc.triFirst;
    if (from >= end || end - from > kTriangleCheckpoints)
        return;
    const TriangleCheckpoint& c = vc.triCheckpoint[from & (kTriangleCheckpoints - 1)];
    vc.triAcc = c.acc;
    vc.triScale = c.scale;
    vc.triInvScale = 1.0 / c.scale;
    vc.triScaleWidth = c.scaleWidth;
    vc.triScalePeriod = c.scalePeriod;
    vc.dcState = c.dc;
    for (int64_t x = from; x < end; ++x)
        TriangleSample(vc, x);
}

void COscillateur::GenerationOscillateurs(int v)
{
    Voice& vc = m_voices[v];
    // Resynchronise a write position that cannot belong to this read position.
    if (vc.write - m_readPosition < 0 || vc.write - m_readPosition > m_lookAhead)
        vc.write = m_readPosition;
    for (int chunk = 0; chunk < 3 && vc.write - m_readPosition < m_lookAhead; ++chunk)
        GenerateChunk(vc);
}

void COscillateur::GenerateChunk(Voice& vc)
{
    // Slow drift, once per chunk.
    if (!m_steady)
    {
        m_driftState = m_driftState * kDriftMultiplier + kDriftIncrement;
        const double u = -static_cast<double>(static_cast<int32_t>(m_driftState)) * (1.0 / 2147483648.0);
        m_drift -= static_cast<double>(m_driftSmoothing) * (m_drift - u);
        if (!std::isfinite(m_drift))
            m_drift = 0.0;
        const double f0 = vc.f0 * (1.0 + 1.2 * static_cast<double>(m_driftDepth) * m_drift);
        vc.f0 = std::clamp(finiteOr(static_cast<float>(f0), kMinFrequency), kMinFrequency, kMaxFrequency);
    }
    TraitBufferModulationFmLente(vc);
    float widthModulation = 0.0f;
    for (const BufferAudio* slot : vc.width.source)
        widthModulation += firstSample(slot);
    vc.shape = vc.triShape ? -0.28f : 0.0f;

    const int n = static_cast<int>(m_blockLength);
    const int64_t os = m_table.oversampling;
    const int64_t q = m_table.quarter;
    const int64_t halfTable = m_table.entries / 2;
    const int64_t jLow = -(q + 2) * os;
    const int64_t jHigh = m_table.entries + (q + 2) * os;
    // Every rewind costs Q + 1 samples of regeneration. Past this many in one chunk, edges
    // are acted on without one (the output stays exact; only edges falling inside the
    // regenerated span would be seen late), so the loop always ends.
    int rewindsLeft = 4 * n;
    const bool anyWave = m_sawNeeded || m_pulseNeeded || m_triangleOn;

    // A quarter of the master's period in table steps: a drop in its positions larger than
    // this is a cycle start.
    double masterQuarter = 0.0;
    if (vc.syncUsable)
    {
        float mp = vc.sync->period;
        if (!std::isfinite(mp) || mp < 0.0f)
            mp = 0.0f;
        masterQuarter =
            static_cast<double>(static_cast<int64_t>(std::min(static_cast<double>(m_sampleRate) * os * mp + 0.5, 4e18))) *
            0.25;
    }

    int i = 0;
    bool ongoing = true;
    while (i < n)
    {
        // Between edges, with width and pitch settled and neither sync nor triangle to watch,
        // the samples up to the next edge's firing take the tight loop.
        if (!ongoing && anyWave && !m_triangleOn && vc.edgeState != 2)
        {
            i = SteadySpan(vc, i, n, vc.syncInForce > 0 && vc.syncUsable, masterQuarter);
            if (i >= n)
                break;
        }
        if (ongoing)
            ongoing = GestionNote(vc, i, widthModulation);
        if (anyWave)
        {
            vc.pos += os;
            vc.phi -= vc.inc;
        }

        bool fired = false;
        bool cycleStart = false;
        double sawJump = 0.0, pulseJump = 0.0, triJump = 0.0;
        int64_t offset = 0;
        int64_t tableStart = halfTable;

        const bool syncActive = anyWave && vc.syncInForce > 0 && !m_triangleOn && vc.syncUsable;
        if (vc.edgeState == 2 && !syncActive)
        {
            // The sync went away while its edge was in flight: drop it, the cycle runs on.
            vc.edgeState = 0;
            vc.edgeCounter = 0;
        }
        if (syncActive)
        {
            // A start seen while an edge is in flight is left for the regeneration that
            // follows that edge, so rapid masters never restart a pending sync.
            if (vc.edgeState == 0)
            {
                const int64_t s = MasterPosition(vc, i);
                const int64_t s0 = MasterPosition(vc, i - 1);
                // When this voice's own next edge falls before the start, that edge goes
                // first: the start stays unconsumed and the regeneration after the edge reads
                // it again.
                if (SeesMasterStart(s0, s, masterQuarter, os, q) &&
                    static_cast<double>(s) / static_cast<double>(vc.P) + vc.phi >
                        (vc.high ? 0.5 - static_cast<double>(vc.Ph) / static_cast<double>(vc.P) : -0.5))
                {
                    ConsumeMasterPosition(vc, i - 1);
                    if (vc.syncInForce == 1 || static_cast<double>(vc.pos) > 0.75 * static_cast<double>(vc.P))
                    {
                        vc.edgeState = 2;
                        vc.edgeCounter = 1;
                        vc.syncPhase = static_cast<double>(s) / static_cast<double>(vc.P) + vc.phi;
                        vc.syncStart = s;
                    }
                }
            }
            if (vc.edgeState == 2)
            {
                ++vc.edgeCounter;
                if (vc.edgeCounter > q + 1)
                {
                    // Time since the master's start, counted from where it was seen; the
                    // master's current position may already belong to a later cycle.
                    int64_t sNow = vc.syncStart + (vc.edgeCounter - 2) * os;
                    if (sNow > (q + 1) * os)
                        sNow = 0;
                    sawJump = 0.5 - vc.syncPhase;
                    pulseJump = vc.high ? 0.0 : 1.0;
                    triJump = vc.high ? 0.0 : 1.0;
                    offset = vc.pos - sNow;
                    vc.high = true;
                    tableStart = halfTable;
                    fired = true;
                    cycleStart = true;
                }
            }
        }
        if (!fired && anyWave && vc.edgeState != 2)
        {
            const double threshold = vc.high ? vc.pulseThreshold : vc.wrapThreshold;
            if (vc.edgeState == 0 && vc.phi <= threshold)
            {
                vc.edgeState = 1;
                vc.edgeCounter = 0;
            }
            if (vc.edgeState == 1 && ++vc.edgeCounter > q)
            {
                fired = true;
                if (!vc.high)
                {
                    vc.high = true;
                    sawJump = 1.0;
                    pulseJump = 1.0;
                    triJump = 0.5;
                    offset = vc.P;
                    tableStart = halfTable;
                    cycleStart = true;
                }
                else
                {
                    vc.high = false;
                    sawJump = 0.0;
                    pulseJump = -1.0;
                    triJump = -0.5;
                    offset = 0;
                    tableStart = halfTable - vc.Ph;
                }
            }
        }

        if (fired)
        {
            // Table steps between the discontinuity and the current sample.
            double since = std::floor((0.5 - vc.phi) * static_cast<double>(vc.P) + 0.5);
            if (!std::isfinite(since))
                since = 0.0;
            since = std::clamp(since, -4e18, 4e18);
            vc.pos = static_cast<int64_t>(since) - offset;
            if (cycleStart && vc.audio.constant == 0 && !m_steady)
                Polyphonic(vc, sawJump, pulseJump);
            const int64_t j = std::clamp(tableStart + vc.pos, jLow, jHigh);
            InsertStep(vc, j, sawJump, pulseJump, triJump, cycleStart);
            vc.phi += sawJump;
            vc.pulseLevel += pulseJump;
            vc.triLevel += triJump;
            vc.edgeState = 0;
            vc.edgeCounter = 0;

            bool rewound = false;
            if (rewindsLeft > 0)
            {
                // Regenerate the samples since the discontinuity with the new state, so
                // edges and cycle positions inside them are seen where they fall.
                --rewindsLeft;
                Rewind(vc, i);
                rewound = true;
            }
            if (cycleStart)
            {
                if (vc.widthChanged)
                {
                    vc.widthInUse = vc.widthSmoothed;
                    vc.period = 1.0 / vc.f;
                    vc.triLevel = (1.0 - vc.widthInUse) / 2;
                    CalculParametres(vc);
                    vc.widthChanged = false;
                    vc.freqChanged = false;
                }
                else if (vc.freqChanged)
                {
                    vc.period = 1.0 / vc.f;
                    CalculParametres(vc);
                    vc.freqChanged = false;
                }
            }
            if (rewound)
                continue;
        }

        const size_t ix = static_cast<size_t>(vc.write & m_ringMask);
        if (m_sawNeeded)
            vc.saw[ix] += static_cast<float>(vc.phi);
        if (m_pulseNeeded)
            vc.pulse[ix] += static_cast<float>(vc.pulseLevel);
        if (m_triangleOn)
        {
            vc.triPulse[ix] += static_cast<float>(vc.triLevel);
            TriangleStage(vc);
            // Only the triangle reads these back (a reset precedes its every start, and its
            // warm-up is longer than the distance it reads back).
            vc.recPeriod[ix] = static_cast<float>(vc.period);
            vc.recWidth[ix] = vc.widthInUse;
            vc.recPos[ix] = vc.pos;
            vc.recHigh[ix] = vc.Ph;
        }
        vc.cyclePos[ix] = vc.pos;
        ++vc.write;
        ++i;
    }
}

int COscillateur::SteadySpan(Voice& vc, int i, int n, bool sync, double masterQuarter)
{
    if (!sync)
        return FreeSpan(vc, i, n);
    // With sync, the samples before the next one at which a master start can be seen run
    // exactly as without; that sample takes the full test, on its own phase.
    while (i < n)
    {
        const int start = NextMasterStart(vc, i, n, masterQuarter);
        if (start > i)
        {
            i = FreeSpan(vc, i, start);
            if (i < start || i >= n)
                return i;
        }
        const int next = SyncedStep(vc, i, masterQuarter);
        if (next == i)
            return i;
        i = next;
    }
    return i;
}

int COscillateur::FreeSpan(Voice& vc, int i, int n)
{
    if (m_sawNeeded)
        return m_pulseNeeded ? FreeSpanOf<true, true>(vc, i, n) : FreeSpanOf<true, false>(vc, i, n);
    return m_pulseNeeded ? FreeSpanOf<false, true>(vc, i, n) : FreeSpanOf<false, false>(vc, i, n);
}

int COscillateur::SyncedStep(Voice& vc, int i, double masterQuarter)
{
    if (m_sawNeeded)
        return m_pulseNeeded ? SteadySpanOf<true, true, true>(vc, i, i + 1, masterQuarter)
                             : SteadySpanOf<true, false, true>(vc, i, i + 1, masterQuarter);
    return m_pulseNeeded ? SteadySpanOf<false, true, true>(vc, i, i + 1, masterQuarter)
                         : SteadySpanOf<false, false, true>(vc, i, i + 1, masterQuarter);
}

int COscillateur::NextMasterStart(const Voice& vc, int i, int n, double masterQuarter) const
{
    // The general loop's test for a master start without its last term, the only one that
    // depends on this voice's phase. Nothing it reads changes within a steady span.
    const int64_t os = m_table.oversampling;
    const int64_t q = m_table.quarter;
    const long history = vc.syncHistory;
    const long length = vc.syncLength;
    const int64_t* const snapshot = vc.syncSnapshot;
    const MasterWindow master{history, length, snapshot, vc.syncConsumed};
    auto startAt = [&](int at) { return SeesMasterStart(master(at - 1), master(at), masterQuarter, os, q); };
    // Positions this close to a master's cycle start (-2 os to (Q + 1) os) are rare, so the
    // window is searched for them first, by its raw entries: a taken entry reads as no
    // position, which lies far outside that range. Unsigned arithmetic, as a corrupt position
    // may lie anywhere.
    const uint64_t lowest = static_cast<uint64_t>(-2 * os);
    const uint64_t span = static_cast<uint64_t>((q + 3) * os);
    auto outside = [&](int64_t s) { return static_cast<uint64_t>(s) - lowest > span; };
    const int end = static_cast<int>(std::min<long>(n, length));
    if (outside(kNoPosition) && i >= 1 - history)
    {
        for (; i < end; ++i)
            if (!outside(snapshot[i + history]) && startAt(i))
                return i;
        return n;
    }
    for (; i < n; ++i)
        if (startAt(i))
            return i;
    return n;
}

template <bool kSaw, bool kPulse>
int COscillateur::FreeSpanOf(Voice& vc, int i, int n)
{
    // SteadySpanOf without sync, taken apart: only the phase is a chain from one sample to
    // the next, so one loop carries it (with the sawtooth values it gives) up to the threshold
    // and then for the samples a pending edge still waits, and the pulse level and the cycle
    // positions follow over the same run as plain vector loops. The values written, and the
    // state left, are the same.
    const int64_t os = m_table.oversampling;
    const int64_t q = m_table.quarter;
    const double inc = vc.inc;
    const double threshold = vc.high ? vc.pulseThreshold : vc.wrapThreshold;
    const float pulseLevel = static_cast<float>(vc.pulseLevel);
    double phi = vc.phi;
    int64_t pos = vc.pos;
    int64_t write = vc.write;
    int edge = vc.edgeState;
    int64_t counter = vc.edgeCounter;
    while (i < n && !(edge == 1 && counter >= q))
    {
        // A run stops at the end of the ring.
        const long start = static_cast<long>(write & m_ringMask);
        const int room = static_cast<int>(std::min<long>(n - i, m_ringSize - start));
        float* const saw = vc.saw + start;
        int k = 0;
        if (edge == 0)
        {
            while (k < room)
            {
                phi -= inc;
                if constexpr (kSaw)
                    saw[k] += static_cast<float>(phi);
                ++k;
                if (phi <= threshold)
                {
                    edge = 1;
                    counter = 1;  // the crossing sample counts
                    break;
                }
            }
        }
        if (edge == 1)
        {
            // The samples before the one on which the edge fires.
            const int wait = static_cast<int>(std::clamp<int64_t>(q - counter, 0, room - k));
            for (int e = 0; e < wait; ++e)
            {
                phi -= inc;
                if constexpr (kSaw)
                    saw[k + e] += static_cast<float>(phi);
            }
            k += wait;
            counter += wait;
        }
        if constexpr (kPulse)
        {
            float* __restrict pulse = vc.pulse + start;
            for (int j = 0; j < k; ++j)
                pulse[j] += pulseLevel;
        }
        int64_t* __restrict cycles = vc.cyclePos + start;
        for (int j = 0; j < k; ++j)
            cycles[j] = pos + (j + 1) * os;
        pos += k * os;
        write += k;
        i += k;
    }
    vc.phi = phi;
    vc.pos = pos;
    vc.write = write;
    vc.edgeState = edge;
    vc.edgeCounter = counter;
    return i;
}

template <bool kSaw, bool kPulse, bool kSync>
int COscillateur::SteadySpanOf(Voice& vc, int i, int n, double masterQuarter)
{
    // Exactly the general loop's steps for a sample without note update or triangle: advance,
    // watch for a master's cycle start (with sync), watch the threshold, count a pending edge,
    // write the naive values. It stops before the sample on which a pending edge fires or a
    // master start is seen, which the general loop handles.
    const int64_t os = m_table.oversampling;
    const int64_t q = m_table.quarter;
    const int64_t mask = m_ringMask;
    const double inc = vc.inc;
    const double threshold = vc.high ? vc.pulseThreshold : vc.wrapThreshold;
    const float pulseLevel = static_cast<float>(vc.pulseLevel);
    float* const saw = vc.saw;
    float* const pulse = vc.pulse;
    int64_t* const cycles = vc.cyclePos;
    double phi = vc.phi;
    int64_t pos = vc.pos;
    int64_t write = vc.write;
    int edge = vc.edgeState;
    int64_t counter = vc.edgeCounter;
    const double P = static_cast<double>(vc.P);
    const double highStart = vc.high ? 0.5 - static_cast<double>(vc.Ph) / P : -0.5;
    const MasterWindow master{vc.syncHistory, vc.syncLength, vc.syncSnapshot, vc.syncConsumed};
    while (i < n)
    {
        if (edge == 1 && counter >= q)
            break;
        if constexpr (kSync)
        {
            if (edge == 0)
            {
                // The general loop's test for a master start, on this sample's phase.
                const int64_t s1 = master(i);
                if (SeesMasterStart(master(i - 1), s1, masterQuarter, os, q) &&
                    static_cast<double>(s1) / P + (phi - inc) > highStart)
                    break;
            }
        }
        pos += os;
        phi -= inc;
        if (edge == 0 && phi <= threshold)
        {
            edge = 1;
            counter = 0;
        }
        if (edge == 1)
            ++counter;
        const size_t ix = static_cast<size_t>(write & mask);
        if constexpr (kSaw)
            saw[ix] += static_cast<float>(phi);
        if constexpr (kPulse)
            pulse[ix] += pulseLevel;
        cycles[ix] = pos;
        ++write;
        ++i;
    }
    vc.phi = phi;
    vc.pos = pos;
    vc.write = write;
    vc.edgeState = edge;
    vc.edgeCounter = counter;
    return i;
}

float COscillateur::WaveOut(const float* ring, float& level, float target, float coefficient, float gain,
                            bool first, float* out)
{
    const int64_t r = m_readPosition;
    if (!(std::fabs(target - level) > kLevelSnap))
    {
        // Settled for the whole block: the level sits on its target from the first sample, so
        // the block is a plain product, read from the ring in at most two contiguous runs.
        level = target;
        const long start = static_cast<long>(r & m_ringMask);
        const long firstRun = std::min<long>(m_blockLength, m_ringSize - start);
        const float* runs[2] = {ring + start, ring};
        const long lengths[2] = {firstRun, m_blockLength - firstRun};
        float* o = out;
        for (int part = 0; part < 2; ++part)
        {
            const float* __restrict x = runs[part];
            float* __restrict y = o;
            const long len = lengths[part];
            if (target != 0.0f)
            {
                if (first)
                    for (long k = 0; k < len; ++k)
                        y[k] = x[k] * gain * target;
                else
                    for (long k = 0; k < len; ++k)
                        y[k] = y[k] + x[k] * gain * target;
            }
            else
            {
                if (first)
                    std::fill(y, y + len, 0.0f);
                else
                    for (long k = 0; k < len; ++k)
                        y[k] = y[k] + 0.0f;
            }
            o += len;
        }
        return level;
    }
    float lastLevel = level;
    for (long k = 0; k < m_blockLength; ++k)
    {
        const float x = ring[static_cast<size_t>((r + k) & m_ringMask)];
        float y;
        if (std::fabs(target - level) > kLevelSnap)
        {
            level += (target - level) * coefficient;
            if (std::fabs(level) < kLevelFloor)
                level = 0.0f;
            y = x * level * gain;
        }
        else
        {
            level = target;
            y = target != 0.0f ? x * gain * target : 0.0f;
        }
        out[k] = first ? y : out[k] + y;
        lastLevel = level;
    }
    return lastLevel;
}

void COscillateur::SortieEch(int v)
{
    Voice& vc = m_voices[v];
    float* o = vc.audio.samples;
    std::memmove(o - m_guard, o + m_blockLength - m_guard, sizeof(float) * static_cast<size_t>(m_guard));
    bool wrote = false;

    if (m_triangleOn)
    {
        WaveOut(vc.triOut, vc.triLevelOut, vc.triTarget, m_triLevelCoefficient, 1.0f, true, o);
        wrote = true;
        // The triangle reads the sawtooth ring for its shape: it is cleared behind the reader.
        ClearBehindReader(vc.saw);
    }
    if (m_pulseNeeded)
    {
        WaveOut(vc.pulse, vc.pulseLevelOut, vc.pulseTarget, m_levelCoefficient, 1.0f, !wrote, o);
        wrote = true;
    }
    if (m_sawNeeded)
    {
        WaveOut(vc.saw, vc.sawLevel, vc.sawTarget, m_levelCoefficient, vc.polarity, !wrote, o);
        wrote = true;
        ClearBehindReader(vc.saw);
    }
    if (vc.cycleUsers > 0)
        SortieSynchro(vc);
    if (m_pulseNeeded || m_triangleOn)
    {
        ClearBehindReader(vc.pulse);
        ClearBehindReader(vc.triPulse);
    }

    if (wrote)
        m_idleNoiseCountdown = kIdleNoiseBlocks;
    else if (m_idleNoiseCountdown > 0)
    {
        // A few blocks of noise far below hearing keep the stages downstream out of denormal
        // numbers after the last waveform went quiet.
        for (long k = 0; k < m_blockLength; ++k)
            o[k] = static_cast<float>(NextStartPhase()) * kIdleNoiseScale;
        --m_idleNoiseCountdown;
    }
}

void COscillateur::SortieSynchro(Voice& vc)
{
    vc.cycles.frequency = static_cast<float>(vc.f);
    vc.cycles.period = static_cast<float>(vc.period);
    int64_t* c = vc.cycles.positions();
    std::memmove(c - m_guard, c + m_blockLength - m_guard, sizeof(int64_t) * static_cast<size_t>(m_guard));
    // The block's positions, in at most two contiguous runs of the ring.
    const long start = static_cast<long>(m_readPosition & m_ringMask);
    const long firstRun = std::min<long>(m_blockLength, m_ringSize - start);
    std::copy(vc.cyclePos + start, vc.cyclePos + start + firstRun, c);
    std::copy(vc.cyclePos, vc.cyclePos + (m_blockLength - firstRun), c + firstRun);
}

void COscillateur::ClearBehindReader(float* ring) const
{
    // The block that left the ring a look-ahead ago, in at most two contiguous runs.
    const long start = static_cast<long>((m_readPosition - m_lookAhead) & m_ringMask);
    const long firstRun = std::min<long>(m_blockLength, m_ringSize - start);
    std::fill(ring + start, ring + start + firstRun, 0.0f);
    std::fill(ring, ring + (m_blockLength - firstRun), 0.0f);
}

BufferAudio* COscillateur::GetAdrOutput(long kind, long voice)
{
    if (!m_initialised)
        return nullptr;
    Voice& vc = m_voices[clampLong(voice, 0, kVoices - 1)];
    if (kind == kOutputAudio)
    {
        ++vc.audioUsers;
        ++m_users;
        return &vc.audio;
    }
    if (kind == kOutputCycleStarts)
    {
        ++vc.cycleUsers;
        ++m_users;
        return &vc.cycles;
    }
    return nullptr;
}

void COscillateur::LibereAdrOutput(long kind, long voice)
{
    if (!m_initialised)
        return;
    Voice& vc = m_voices[clampLong(voice, 0, kVoices - 1)];
    if (kind == kOutputAudio && vc.audioUsers > 0)
    {
        if (--vc.audioUsers == 0)
            std::fill(vc.audio.samples - m_guard, vc.audio.samples + m_blockLength, 0.0f);
    }
    else if (kind == kOutputCycleStarts && vc.cycleUsers > 0)
    {
        if (--vc.cycleUsers == 0)
            std::fill(vc.cycles.positions() - m_guard, vc.cycles.positions() + m_blockLength, kNoPosition);
    }
    else
        return;
    if (--m_users <= 0)
    {
        m_users = 0;
        for (int v = 0; v < kVoices; ++v)
            ReInitVoie(v);
    }
}

long COscillateur::SetAdrBufferModulation(long kind, BufferAudio* buffer, long voice, long key)
{
    if (!m_initialised || buffer == nullptr)
        return 1;
    Voice& vc = m_voices[clampLong(voice, 0, kVoices - 1)];
    switch (kind)
    {
    case kInputModMix:
        vc.modMix = buffer;
        return 0;
    case kInputPitchBend:
        vc.bend = buffer;
        return 0;
    case kInputSync:
        if (buffer->kind != BufferAudio::kCyclePositions)
            return 1;
        vc.sync = buffer;
        vc.syncSnapshotValid = false;
        return 0;
    case kInputPitch: return vc.pitch.attach(buffer, key) ? 0 : 1;
    case kInputWidth: return vc.width.attach(buffer, key) ? 0 : 1;
    default:
        return 1;
    }
}

void COscillateur::LibereAdrInput(long kind, long voice, long key)
{
    if (!m_initialised)
        return;
    Voice& vc = m_voices[clampLong(voice, 0, kVoices - 1)];
    switch (kind)
    {
    case kInputModMix:
        vc.modMix = nullptr;
        break;
    case kInputPitchBend:
        vc.bend = nullptr;
        break;
    case kInputSync:
        vc.sync = nullptr;
        vc.syncSnapshotValid = false;
        break;
    case kInputPitch: vc.pitch.release(key); break;
    case kInputWidth: vc.width.release(key); break;
    default:
        break;
    }
}

void COscillateur::Fin()
{
    delete[] m_voices;
    delete[] m_floatStorage;
    delete[] m_intStorage;
    m_voices = nullptr;
    m_floatStorage = nullptr;
    m_intStorage = nullptr;
    m_users = 0;
    m_initialised = false;
}

int64_t COscillateur::GetCycleSteps(long voice) const
{
    return m_initialised ? m_voices[clampLong(voice, 0, kVoices - 1)].P : 0;
}

double COscillateur::GetEffectiveFrequency(long voice) const
{
    return m_initialised ? m_voices[clampLong(voice, 0, kVoices - 1)].f : 0.0;
}

float COscillateur::GetWidthInUse(long voice) const
{
    return m_initialised ? m_voices[clampLong(voice, 0, kVoices - 1)].widthInUse : 0.0f;
}
