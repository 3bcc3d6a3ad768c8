#pragma once

#include "BufferAudio.h"
#include "OscStepTables.h"

#include <cstdint>

// Parameter record of an oscillator, filled by the engine; which fields a code reads is
// listed with COscillateur::Parametrage.
struct ParamOscillateur
{
    int64_t voiceCount = 32;          // code 11
    int64_t voice = 0;                // codes 3, 10, 14 (clamped to 0..31)
    float frequency = 261.62f;        // code 3, Hz
    float width = 0.1f;               // code 3, pulse width 0..1
    int64_t voiceState = 18;          // code 3: 16 playing, 18 idle
    int64_t saw = 0;                  // code 10: sawtooth switch
    int64_t pulse = 0;                // code 10: pulse switch
    int64_t triangle = 0;             // code 10: triangle switch
    int64_t triangleShape = 0;        // code 10: blend a sawtooth into the triangle
    int64_t syncMode = 0;             // code 3: 0 off, 1 hard sync, 2 late sync
    float driftSmoothing = 2e-6f;     // code 6
    float driftDepth = 1.0f;          // code 6
    float modMixAmount = 0.0f;        // code 14: depth of the modulation-mix pitch input
    float bendRangeOctaves = 1.0f;    // code 13
    int64_t constantOutput = 0;       // code 3: 1 when the oscillator serves as a slow modulator
    // Code 3: samples the voice's note fell due before this block (negative: after its start).
    // A voice that starts begins this far into its cycle.
    float startLate = 0.0f;
    int64_t shared = 0;               // code 15: one voice drives every voice
    // Init: square-level convention (0 pulse +0.5/-0.5, 1 pulse 0/-1).
    // Code 10: sawtooth polarity (0 rising, the default; 1 falling).
    int64_t squareOrPolarity = 0;
    int64_t sineLength = 8192;        // Init
    const float* sine = nullptr;      // Init: 8192 + 1 entries; null: the shared table
    const float* pitch = nullptr;     // Init: 241 entries, 2^((i-120)/12); null: the shared table
    int64_t pitchLength = 241;        // Init
};

// One oscillator for all 32 voices: per voice a sum of sawtooth, pulse and triangle, each
// band-limited by inserting a tabulated band-limited step at every discontinuity with its
// exact sub-sample time. Voices are generated ahead of the output into rings and read back
// with a fixed delay, which leaves room for the step's pre-ringing.
//
// Hard sync: a slave reads its master's cycle-start buffer and never writes it. Each slave
// voice keeps its own record of the master starts it has used (so a start is taken once
// even when samples are generated again after an edge), which means that when oscillators 2
// and 3 both follow oscillator 1, each of them sees every start of oscillator 1, whatever
// order they render in, and neither depends on whether the other is synced.
class COscillateur
{
public:
    static constexpr int kVoices = 32;
    static constexpr int kSlots = 6;
    static constexpr int64_t kPlaying = 16;
    static constexpr int64_t kIdle = 18;
    static constexpr int64_t kNoPosition = -300000;

    // Parametrage codes.
    static constexpr long kCodeVoice = 3;
    static constexpr long kCodeDrift = 6;
    static constexpr long kCodeWaveform = 10;
    static constexpr long kCodeVoiceCount = 11;
    static constexpr long kCodeBendRange = 13;
    static constexpr long kCodeModMixAmount = 14;
    static constexpr long kCodeShared = 15;
    static constexpr long kCodeAllVoicesOn = 16;
    static constexpr long kCodeAllVoicesOff = 17;

    // Output kinds (GetAdrOutput, LibereAdrOutput).
    static constexpr long kOutputAudio = 6;
    static constexpr long kOutputCycleStarts = 7;

    // Input kinds (SetAdrBufferModulation, LibereAdrInput).
    static constexpr long kInputSync = 7;
    static constexpr long kInputModMix = 9;
    static constexpr long kInputPitchBend = 10;
    static constexpr long kInputPitch = 11;  // six slots per voice
    static constexpr long kInputWidth = 12;  // six slots per voice

    COscillateur();
    ~COscillateur();
    COscillateur(const COscillateur&) = delete;
    COscillateur& operator=(const COscillateur&) = delete;

    // 0 on success, 1 (everything freed) when an allocation failed.
    long Init(ParamOscillateur* record, long sampleRate, long identifier);
    void ChgtFreq(float sampleRate);
    long Parametrage(ParamOscillateur* record, long code);

    // Renders one block for every voice that needs it.
    void Synthese();

    BufferAudio* GetAdrOutput(long kind, long voice);
    void LibereAdrOutput(long kind, long voice);
    long SetAdrBufferModulation(long kind, BufferAudio* buffer, long voice, long key);
    void LibereAdrInput(long kind, long voice, long key);

    long GetNbrEchSynthese() const { return m_blockLength; }
    long GetNbrEchGarde() const { return m_guard; }
    const float* GetAdrSinus() const { return m_sine; }
    long GetTailleSinus() const { return m_sineLength; }

    void Fin();

    // Test seam: switches off the cycle irregularity and the slow drift so that a test can
    // measure an exactly periodic waveform. The product never calls it.
    void SetTestMode(bool steady) { m_steady = steady; }

    // Inspection for tests and diagnostics.
    int64_t GetCycleSteps(long voice) const;        // P, table steps per cycle
    double GetEffectiveFrequency(long voice) const;  // Hz, after pitch modulation
    float GetWidthInUse(long voice) const;
    int GetStepOversampling() const { return m_table.oversampling; }
    int GetStepQuarter() const { return m_table.quarter; }
    long GetLookAhead() const { return m_lookAhead; }
    long GetVoiceCount() const { return m_voiceCount; }
    // Semitone offset to frequency ratio through the pitch table.
    double PuissanceRacineDeux(double semitones) const;

private:
    struct Voice;

    void CalculDiscontinuite();
    void ComputeRateConstants();
    void ReInitVoie(int v);
    void ClearRingRegion(Voice& vc, int64_t from, int64_t count);
    void GenerateVoice(int v);
    void GenerationOscillateurs(int v);
    void GenerateChunk(Voice& vc);
    int SteadySpan(Voice& vc, int i, int n, bool sync, double masterQuarter);
    int FreeSpan(Voice& vc, int i, int n);
    int SyncedStep(Voice& vc, int i, double masterQuarter);
    int NextMasterStart(const Voice& vc, int i, int n, double masterQuarter) const;
    template <bool kSaw, bool kPulse, bool kSync>
    int SteadySpanOf(Voice& vc, int i, int n, double masterQuarter);
    template <bool kSaw, bool kPulse>
    int FreeSpanOf(Voice& vc, int i, int n);
    bool GestionNote(Voice& vc, int i, float widthModulation);
    void CalculParametres(Voice& vc);
    void TraitBufferModulationFmLente(Voice& vc);
    void Polyphonic(Voice& vc, double& sawJump, double& pulseJump);
    void InsertStep(Voice& vc, int64_t j, double sawJump, double pulseJump, double triJump, bool touchSaw);
    void Rewind(Voice& vc, int& i);
    void TriangleStage(Voice& vc);
    void TriangleSample(Voice& vc, int64_t back);
    void RefreshTriangle(Voice& vc, int64_t from);
    double TriangleScale(float period, float width) const;
    float WaveOut(const float* ring, float& level, float target, float coefficient, float gain, bool first,
                  float* out);
    void SortieEch(int v);
    void SortieSynchro(Voice& vc);
    void ClearBehindReader(float* ring) const;
    void PrepareSyncWindow(Voice& vc);
    int64_t MasterPosition(const Voice& vc, int i) const;
    void ConsumeMasterPosition(Voice& vc, int i);
    double NextStartPhase();
    bool AnyUser() const;
    float ClampFrequency(double f) const;

    // Object-wide settings.
    float m_sampleRate = 44100.0f;
    float m_samplesPerMs = 44.1f;
    long m_blockLength = 44;
    long m_guard = 9;
    long m_ringSize = 256;
    int64_t m_ringMask = 255;
    long m_lookAhead = 88;
    long m_modHistory = 9;  // history of the pitch-modulation buffer: the deepest rewind
    long m_voiceCount = kVoices;
    long m_identifier = 1;
    bool m_offsetSquare = false;  // oscillator 3: pulse levels 0 and -1
    OscStepTable m_table;
    int64_t m_readPosition = 0;

    // Random sources: cycle irregularity, start phase, drift.
    double m_irregularX = 0.01;
    double m_irregularSmoothed = 0.0;
    double m_startX = 0.1;
    uint32_t m_driftState = 0;
    double m_drift = 0.0;
    float m_driftSmoothing = 2e-6f;
    float m_driftDepth = 1.0f;
    bool m_steady = false;

    long m_bendRange = 12;
    const float* m_pitch = nullptr;
    const float* m_sine = nullptr;
    long m_sineLength = 8192;

    float m_levelCoefficient = 0.0f;      // 50 ms, pulse and sawtooth
    float m_triLevelCoefficient = 0.0f;   // 50 ms, triangle
    float m_widthCoefficient = 0.0f;      // 0.4 ms
    float m_dcA = 0.0f, m_dcB = 0.0f;                  // triangle DC blocker, normal use
    float m_dcConstA = 0.0f, m_dcConstB = 0.0f;        // when the output is a slow modulator

    bool m_allVoices = true;
    bool m_shared = false;
    bool m_constantOutput = false;
    bool m_initialised = false;
    bool m_clearedWithoutUsers = true;
    int m_idleNoiseCountdown = 0;
    long m_users = 0;

    // Flags for the voice being generated.
    bool m_sawNeeded = false;
    bool m_pulseNeeded = false;
    bool m_triangleOn = false;

    Voice* m_voices = nullptr;  // kVoices, allocated at Init with their rings
    float* m_floatStorage = nullptr;
    int64_t* m_intStorage = nullptr;
};
