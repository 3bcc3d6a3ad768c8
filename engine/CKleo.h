#pragma once

#include "AKMessageQueue.h"
#include "BipolarRandomSource.h"
#include "BufferAudio.h"
#include "CAdsr.h"
#include "CAutomationRecorder.h"
#include "CChorus.h"
#include "CDelai.h"
#include "CFiltrage.h"
#include "CLfo.h"
#include "CMatrice.h"
#include "CNoise.h"
#include "COscillateur.h"
#include "CSuperMixe.h"
#include "CVca.h"
#include "Formant2DInterpolator.h"
#include "IAutomationRecorderEvent.h"
#include "KleoCommandQueue.h"
#include "KleoPan.h"
#include "KleoTables.h"
#include "ModulationSlots.h"
#include "EngineCode.h"
#include "ParamKleo.h"
#include "PatchPorts.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// The synthesis engine: one per plug-in instance. Every command reaches it through
// Parametrage or one of the direct calls below; it renders stereo audio in fixed blocks of
// 44 samples for up to 32 voices.
//
// Threads. The engine keeps no lock while rendering. Commands may come from any thread:
//  - the render thread is the one inside SortieEchantillons, SortieEchantillonsAdd,
//    EntreeEchantillons or Synthese, or the one that last called them; a plug-in marks its
//    audio callbacks with a RenderScope so they count as the render thread wherever the host
//    runs them. Only one thread at a time is inside the engine on the render side;
//  - on the render thread a command is applied at once, after any commands other threads
//    queued before it. Inside a block or a RenderScope this path never waits: while another
//    thread holds the engine the command is queued instead (dropped, and counted, only when
//    the whole queue is full). A thread that merely rendered last, and finds another thread
//    rendering or holding the engine, is treated as any other thread;
//  - on any other thread a command goes into a lock-free queue of kCommandQueueSize entries
//    that the render thread applies, in order, at the start of its next block (the last
//    kRenderReserve entries are kept for the render thread's own commands);
//  - when that queue is full, when nothing has rendered yet, when nothing has rendered for a
//    few host blocks (a suspended plug-in, a stopped host: see kStaleMinimum), or while a
//    thread holds the engine through an ExclusiveSection, the calling (non-render) thread
//    takes the engine exclusively: it waits until the render thread is between blocks (at
//    most one block), applies the queued commands and its own, and lets go. A block that
//    starts while another thread holds the engine renders silence instead of waiting.
//  - ValideConnection outside a block or RenderScope always takes the engine exclusively, so
//    that it answers its real result.
// So the render thread never waits, nothing is applied in the middle of a block, and a whole
// preset re-send of thousands of commands from the main thread either fits the queue or is
// applied under one exclusive section. Getters read state the render thread publishes
// (atomics) or state only the editor's thread writes.
class CKleo : public IAutomationRecorderEvent
{
public:
    static constexpr int kMaxVoices = 32;
    static constexpr int kBlock = 44;
    static constexpr int kRingSize = 256;      // note ring entries: a host block (127) plus the editor's, with room to spare
    static constexpr int kHeldNotes = 128;
    static constexpr int kInputBufferSize = 8192;
    static constexpr int kSources = kPatchSourceCount;
    static constexpr int kDestinations = kPatchDestinationCount;
    static constexpr int kSlots = 6;
    static constexpr int kRecorders = kPatchRecorders;
    static constexpr int kCommandQueueSize = 8192;
    static constexpr int kStateSounding = 16;
    static constexpr int kStateIdle = 18;
    static constexpr float kFixedOscFrequency = 261.62f;

    CKleo();
    ~CKleo() override;
    CKleo(const CKleo&) = delete;
    CKleo& operator=(const CKleo&) = delete;

    long Init(ParamKleo* p);
    void Fin();
    void ReStart();
    void PanicReStart();

    void* Parametrage(ParamKleo* p, long code);

    // Rendering and audio input.
    void SortieEchantillons(float* L, float* R, long* count, long* more);
    void SortieEchantillonsAdd(float* L, float* R, long* count, long* more);
    long EntreeEchantillons(float* L, float* R, long count);
    void Synthese(float* L, float* R);

    // Direct patching.
    long ValideConnection(long source, long destination, long voice);
    void LibereConnectionEntree(long destination, long source, long voice);

    long GetEtatOverload();
    long GetToucheEnfoncee(long voice);

    // Vocal filter.
    void SetPosFormant(int i, float x, float y);
    void SetPosFormantX(int i, float x);
    void SetPosFormantY(int i, float y);
    void GetPosFormant(int i, float* x, float* y);
    void GetFormantPointRadius(float* r);
    void SetEtat2DFormantFilter(int on);
    void SetFormantQ(float q);
    void SetFormantDryWet(float w);
    void SetFormantLfoState(float on);
    void SetFormantLfoRate(float rate);

    // Motion recorders.
    void SetAutomationCurvePtr(int k, float* curve);
    void SetEtatAutomationRecorder(float on);
    void SetAutomationRecorderWrite(int k, float mode);
    void SetAutomationRecorderLoop(int k, float on);
    void SetAutomationRecorderAmount(int k, float amount);
    void SetAutomationRecorderSpeed(int k, float x);
    void SetAutomationRecorderQuantValue(int k, float q);
    void SetAutomationRecorderLocatorPos(int k, int i, float pos);
    void SetAutomationRecorderRead(int k, float x);
    void SetAutomationValueToWrite(int parameter, float value);
    float GetAutomationQuant(int k);
    float GetEtatAutomationRecord(int k);
    // Whether any recorder's display trail moved since the last call; the call takes the news.
    bool HasRemanenceChanged();
    float* GetAutomationRecorderRemanenceTable(int k);
    // One entry of recorder k's trail table (voice, read position 0..9), read as the render
    // thread writes it: the table's entries are only ever accessed through std::atomic_ref.
    float GetAutomationRecorderRemanence(int k, int voice, int i);

    // The motion-recorder locator table: 8 floats, the start locators of recorders 0..3, then
    // their end locators. The engine keeps its own copy, so a stopped recording never writes
    // into memory the editor may already have freed: the editor hands its values over with
    // SetLocatorTable (null withdraws the hand-over) and reads the end locators back with
    // GetLocator. Until the hand-over the engine writes nothing.
    static constexpr int kLocators = 8;
    void SetLocatorTable(const float* table);
    float GetLocator(int i) const;
    // The editor's side of the event queue: at most one item per editor idle.
    bool DequeueEditorEvent(AKMessageQueueItem& item) { return m_messages.Dequeue(item); }

    // IAutomationRecorderEvent
    void RecordTrigged(int k) override;
    void RecordStopped(int k, int destination, int recorder, float endLocator) override;

    // Marks the calling thread as the render thread for its lifetime (a plug-in's audio
    // callbacks): its commands take the render path, which never waits or locks.
    class RenderScope
    {
    public:
        explicit RenderScope(CKleo& engine);
        ~RenderScope();
        RenderScope(const RenderScope&) = delete;
        RenderScope& operator=(const RenderScope&) = delete;

    private:
        const CKleo* m_previous;
    };

    // Without a block for this long (or four of the longest recent gaps between blocks, when
    // longer) the render thread is taken as stopped: commands apply at once on the caller.
    static constexpr int64_t kStaleMinimumNs = 50'000'000;
    static constexpr int64_t kStaleMaximumNs = 1'000'000'000;
    static constexpr std::size_t kRenderReserve = 1024;

    // Test seam: the clock the staleness check reads (nanoseconds, monotonic); null restores
    // the steady clock.
    void SetClockForTest(int64_t (*clock)());

    // Holds the engine for a batch of commands from a non-render thread (a preset load):
    // every command of the holder is applied at once; blocks render silence meanwhile.
    class ExclusiveSection
    {
    public:
        explicit ExclusiveSection(CKleo& engine);
        ~ExclusiveSection();
        ExclusiveSection(const ExclusiveSection&) = delete;
        ExclusiveSection& operator=(const ExclusiveSection&) = delete;

    private:
        CKleo& m_engine;
        bool m_owner;
    };

    // Runs work(context) holding the engine: through an ExclusiveSection on any thread but a
    // host's audio callback; there only when the engine can be engaged at once (no other thread
    // holds it), and answers false without waiting when it cannot.
    bool TryRunHeld(void (*work)(void* context), void* context);

    // State read by tests and tools (render thread or exclusive holder).
    bool IsInitialised() const { return m_initialised; }
    float GetSampleRate() const { return m_fs; }
    long GetVoiceCount() const { return m_voiceCount; }
    long GetVoiceState(long v) const { return m_voiceState[clampVoice(v)]; }
    long GetVoiceNote(long v) const { return m_voiceNote[clampVoice(v)]; }
    float GetVoicePitch(long v) const { return m_voicePitch[clampVoice(v)]; }
    float GetGlidePosition(long v) const { return m_glidePos[clampVoice(v)]; }
    long GetHeldCount() const { return m_heldCount; }
    long GetVoicesStarted() const { return m_voicesStarted; }
    long GetKeysDown() const { return m_keysDown; }
    long GetReferenceNote() const { return m_referenceNote; }
    long GetLastVoice() const { return m_lastVoice; }
    long GetPendingNotes() const;
    float GetSampleAndHold(int which, long v) const
    {
        return which == 0 ? m_sh1Value[clampVoice(v)][0] : m_sh2Value[clampVoice(v)][0];
    }
    float GetArpPeriod() const { return m_arpPeriod; }
    float GetFrequencyRatio(int osc, long v) const { return m_oscRatio[osc][clampVoice(v)]; }
    float GetDetune(long v) const { return m_detune[clampVoice(v)]; }
    float GetPanGain(int side, long v) const { return side == 0 ? m_panLeft[clampVoice(v)] : m_panRight[clampVoice(v)]; }
    float GetPulseWidth(int osc, long v) const { return m_oscWidth[osc][clampVoice(v)]; }
    float GetGlideCoefficient() const { return m_glideBaseCoef; }
    const GateRecord& GetTrigger(long v) const { return m_trigger[clampVoice(v)]; }
    long GetPatch(long destination, long voice, int slot) const;
    const float* GetExternalInputBlock() const { return m_bufExtIn.samples; }
    unsigned long GetDroppedCommands() const { return m_droppedCommands.load(std::memory_order_relaxed); }

    // Test seam: the logistic state shared by random voice allocation, the random arpeggio
    // and the voice detune.
    void SetLogisticState(double x) { m_logistic = x; }
    // Test seam: deterministic sample-and-hold values.
    void SeedRandomSource(int32_t a, int32_t b) { m_random.Init(a, b); }
    // Test seam: false renders every block in full, as an engine without the silence path.
    void AllowRest(bool allowed) { m_restAllowed = allowed; }
    // Test seam: how many blocks the silence path has passed (render thread).
    long GetRestedBlocks() const { return m_restedBlocks; }

private:
    // The engine's own modulation inputs, in the order of their patch ports from kInGlide.
    enum EngineInput : int
    {
        kEngineInputGlide = 0,
        kEngineInputModMix = 1,
        kEngineInputWheel = 2,
        kEngineInputs = 3
    };
    static_assert(kInModMix - kInGlide == kEngineInputModMix && kInModWheel - kInGlide == kEngineInputWheel);

    struct Command
    {
        enum Kind : uint8_t
        {
            kParametrage, kConnect, kDisconnect, kReStart, kPanic,
            kFormantPos, kFormantX, kFormantY, kFormantState, kFormantQ, kFormantDryWet,
            kFormantLfoState, kFormantLfoRate,
            kCurvePtr, kRecorderSection, kRecorderWrite, kRecorderLoop, kRecorderAmount,
            kRecorderSpeed, kRecorderQuant, kRecorderLocator, kValueToWrite
        };
        Kind kind = kParametrage;
        long code = 0;
        long a = 0, b = 0, c = 0;
        float x = 0, y = 0;
        float* ptr = nullptr;
        ParamKleo param;
    };

    static long clampVoice(long v) { return v < 0 ? 0 : (v >= kMaxVoices ? kMaxVoices - 1 : v); }

    // Thread policy (see the class comment).
    void Submit(const Command& c);
    void Post(Command::Kind kind, long a = 0, long b = 0, float x = 0, float y = 0, float* ptr = nullptr);
    void Execute(const Command& c);
    void DrainCommands();
    enum class Engage { kEngaged, kHeldExclusive, kOtherRenderer };
    Engage TryEngage();
    bool RenderEnter();
    void RenderLeave();
    void AcquireExclusive();
    void ReleaseExclusive();
    bool OnRenderThread() const;
    bool MustNotWait() const;
    bool RenderIsLive() const;
    void NoteRenderEntry();

    // Commands, applied on the thread that holds the engine.
    void ApplyParametrage(ParamKleo* p, long code);
    long ApplyConnection(long source, long destination, long voice);
    void ApplyDisconnection(long destination, long source, long voice);
    void ApplyReStart();
    void ApplyPanic();
    void ChgtFreqEch();
    void TellVoiceState(long v, long state);
    void RecomputeRatio(long v);
    void RecomputeRates();
    void WriteNote(long note, long velocity, long late = 0);

    // Notes and voices.
    void DrainNoteRing();
    void GestionNoteOn(long note, long velocity);
    void GestionNoteOff(long note, long velocity);
    void NoteOnPolyphonique(long note, long velocity, long mode, long* lastVoice, long* heldCount,
                            long* voicesStarted, long* heldList, long referenceNote);
    void NoteOffPolyphonique(long note, long velocity, long mode, long* lastVoice, long* heldCount,
                             long* voicesStarted, long* heldList);
    void NoteOn(long note, long voice, long wasFree);
    void TriggOnOff(BufferAudio* triggers, long on, long voice, long takenOver);
    void InitSuivitClavier(long voice);
    void TakeOverWithoutTrigger(long voice, long note);
    void FillVelocity(long voice);
    double NextLogistic();
    float GlideAndPitch(long v);

    // Arpeggiator.
    void ArpKeyPressed(long note, long velocity, long keysBefore, bool newPhrase);
    void ArpKeyReleased(long note);
    void ArpClear();
    void ArpRearm();
    void ArpStep();
    long ArpNote(long note) const;

    // Patching and rendering.
    BufferAudio* RechercheAdresseSortie(long source, long voice);
    void LibereAdresseSortie(long source, long voice);
    long InitAdresseEntree(long destination, BufferAudio* record, long voice, long key);
    void LibereAdresseEntree(long destination, long voice, long key);
    static long GetMaxEntree(long destination);
    void GestionConnectionModulation(long voice);
    void GestionConnectionPitchBend(long voice);
    void GestionAmontModulation(long voice, float wheel);
    float EngineInputSum(int which, long voice) const;
    void RenderBlock(float* L, float* R);
    // The silence path. Once no voice sounds, no input comes and the effects' tails have fallen
    // under kSilenceLevel for as far back as each effect reaches, a block is silence without running
    // the modules or the effects: notes, the arpeggiator, the input, the envelopes and the
    // controllers still run (a note that comes plays in that very block, as it always did), the
    // effects' lines take zeros and their settings and LFOs move as silence moves them, the
    // instrument LFO runs. The voices' modules wait where they were: they start again from
    // their state, under envelopes that start at zero.
    bool Resting() const;
    void RestBlock(float* L, float* R);
    // The last step of a block, rendered or not: trigger flags cleared, gates and overload told.
    void EndBlock();
    void HandOut(float* L, float* R, long* count, long* more, bool add);
    void MakeFixedPatch();
    void FreeBuffers();

    // Modules.
    COscillateur m_osc1, m_osc2, m_osc3;
    CNoise m_noise;
    CSuperMixe m_mixer;
    CFiltrage m_filter;
    CAdsr m_envFilter, m_envAmp;
    CVca m_vca;
    CLfo m_lfo;
    CMatrice m_matrix;
    KleoPan m_pan;
    BipolarRandomSource m_random;
    CChorus m_chorus;
    CDelai m_delay;
    AKMessageQueue m_messages;
    CAutomationRecorder* m_recorders[kRecorders] = {};
    Formant2DInterpolator* m_formant = nullptr;

    ParamOscillateur m_pOsc{};
    ParamNoise m_pNoise{};
    ParamSuperMixe m_pMixer{};
    ParamFiltrage m_pFilter{};
    ParamAdsr m_pAdsr{};
    ParamVca m_pVca{};
    ParamLfo m_pLfo{};
    ParamMatrice m_pMatrix{};
    ParamChorus m_pChorus{};
    ParamDelai m_pDelay{};

    // Engine-wide values.
    bool m_initialised = false;
    float m_fs = 44100.0f, m_S = 44.1f, m_invFs = 1.0f / 44100.0f;
    long m_N = kBlock, m_G = 0;
    long m_channels = 2;
    long m_voiceCount = kMaxVoices;
    double m_semitone = 1.0594630943592953;
    const kleo::SharedTables* m_tables = nullptr;

    // Per-voice oscillator settings.
    float m_oscFootage[3][kMaxVoices];
    float m_oscFine[3][kMaxVoices];
    float m_oscRatio[3][kMaxVoices];
    float m_oscWidth[3][kMaxVoices];
    float m_detune[kMaxVoices];
    float m_panLeft[kMaxVoices], m_panRight[kMaxVoices];
    long m_syncOsc2[kMaxVoices], m_syncOsc3[kMaxVoices];
    long m_lowFootage3[kMaxVoices];
    float m_masterTune = 1.0f;
    long m_keyOsc2[kMaxVoices], m_keyOsc3[kMaxVoices];
    long m_filterMod[kMaxVoices], m_oscMod[kMaxVoices];
    float m_modMix = 0.0f;

    float m_cutOff[kMaxVoices], m_emphasis[kMaxVoices];
    long m_trackingOn = 0;
    float m_trackingAmount = 0.0f;

    // Controllers: targets and smoothed values.
    float m_wheelTarget = 0, m_wheel = 0, m_bendTarget = 0, m_bend = 0, m_footTarget = 0, m_foot = 0;
    float m_touchTarget[kMaxVoices], m_touch[kMaxVoices];
    float m_coefBendSlow = 1, m_coefBendFast = 1, m_coef3ms = 1;

    // Glide and pedals.
    float m_glideTime = 0, m_glideBaseCoef = 1, m_glideDivisor = 1;
    long m_glideOn = 1, m_pedalGlide = 0, m_pedalRelease = 0, m_releaseOn = 1, m_holdPedal = 0;
    long m_legato = 0, m_voiceMode = 3;
    long m_bendOn = 0, m_testTone = 0;
    double m_testPhase = 0;
    long m_variant = 0;
    // Samples since the voices' sum was last anything but silence, or the vocal filter's output
    // last reached kSilenceLevel (the silence path's own count; the chorus and the delay keep
    // theirs).
    long m_quietSamples = 0;
    bool m_restAllowed = true;
    long m_restedBlocks = 0;

    // Note ring (written by code 1, drained at the start of a block).
    long m_ringNote[kRingSize], m_ringVelocity[kRingSize], m_ringLate[kRingSize];
    long m_ringWrite = 0, m_ringRead = 0;

    // Voices.
    long m_voiceState[kMaxVoices];
    long m_voiceNote[kMaxVoices];
    float m_velocityValue[kMaxVoices];
    float m_voicePitch[kMaxVoices];
    float m_glidePos[kMaxVoices], m_glideStep[kMaxVoices];
    // A note starts a voice at the start of a block, a little after its own time. How much after
    // (samples; negative when before) for the note being started, and for each voice's last
    // note: its oscillators start as far into their cycles as they would have run by the block's
    // start, so voices that sound together keep the phases their notes' times give them, whatever
    // the block's length in time (the sample rate).
    float m_noteLate = 0.0f;
    float m_voiceLate[kMaxVoices] = {};
    long m_lastVoice = 0;
    long m_heldList[kHeldNotes];
    long m_heldCount = 0, m_voicesStarted = 0, m_keysDown = 0;
    long m_referenceNote = 72, m_blockCounter = 201, m_referenceThreshold = 200;
    double m_logistic = 0.1;
    static constexpr double kLogisticFactor = 0.9999999;

    // Arpeggiator.
    long m_arpOn = 0, m_arpHold = 0, m_arpOctaves = 0, m_arpRepeats = 0, m_arpMode = 0;
    float m_arpPeriod = 500.0f, m_arpPhase = 0.0f, m_blockMs = 0.0f;
    long m_arpNotesA[kHeldNotes], m_arpVelA[kHeldNotes], m_arpNotesB[kHeldNotes], m_arpVelB[kHeldNotes];
    long m_arpCount = 0, m_arpStep = 0, m_arpLatched = 0, m_arpDown = 0, m_arpOctave = 0, m_arpRepeat = 0;
    long m_arpRestart = 1;

    // Engine buffers (G + N values each, allocated at Init).
    float* m_velocityBuf[kMaxVoices] = {};
    float* m_touchBuf[kMaxVoices] = {};
    float* m_keyboardBuf[kMaxVoices] = {};
    GateRecord m_trigger[kMaxVoices];
    float m_spread[kMaxVoices];
    float* m_extInBuf = nullptr;
    float* m_wheelBuf = nullptr;
    float* m_bendBuf = nullptr;
    float* m_footBuf = nullptr;
    BufferAudio m_bufVelocity[kMaxVoices], m_bufTouch[kMaxVoices], m_bufKeyboard[kMaxVoices],
        m_bufTrigger[kMaxVoices], m_bufSpread[kMaxVoices], m_bufSh1[kMaxVoices], m_bufSh2[kMaxVoices];
    BufferAudio m_bufExtIn, m_bufWheel, m_bufBend, m_bufFoot;
    // Per-voice single values handed out as block-constant records; every sample of the block
    // holds the value, so a reader that walks the whole block reads it too.
    float m_spreadValue[kMaxVoices][kBlock] = {}, m_sh1Value[kMaxVoices][kBlock] = {},
        m_sh2Value[kMaxVoices][kBlock] = {};
    long m_spreadCount = -1;  // the voice count the spread values were computed for

    // Patch table and the engine's own modulation inputs (EngineInput: glide, modulation mix,
    // modulation wheel).
    int8_t m_patch[kDestinations][kMaxVoices][kSlots];
    ModulationSlots<BufferAudio, kSlots> m_engineInput[kEngineInputs][kMaxVoices];
    uint8_t m_bendMarks[kMaxVoices] = {};
    BufferAudio* m_ampOut[kMaxVoices] = {};

    // Output and input.
    float* m_outL = nullptr;
    float* m_outR = nullptr;
    long m_outCount = 0;
    float* m_inBuf = nullptr;
    long m_inFill = 0, m_inRead = 0, m_inPresent = 0;

    // Motion recorders and editor hand-over.
    float* m_curves[kRecorders] = {};
    bool m_recordersOn = false;
    std::atomic<float> m_locators[kLocators] = {};
    std::atomic<bool> m_locatorsHanded{false};

    // Chorus and delay switches.
    long m_chorusOn = 0, m_delayOn = 0;

    // Thread policy.
    KleoCommandQueue<Command> m_commands{kCommandQueueSize};
    std::atomic<std::thread::id> m_renderThread{};
    std::atomic<std::thread::id> m_exclusiveOwner{};
    std::atomic<std::thread::id> m_engagedBy{};  // the thread inside a block or render-path command
    std::atomic<int> m_exclusive{0};
    int m_renderDepth = 0;
    std::mutex m_exclusiveMutex;
    int m_exclusiveDepth = 0;
    std::atomic<unsigned long> m_droppedCommands{0};
    std::atomic<uint32_t> m_gateMask{0};
    std::atomic<bool> m_overload{false};
    int64_t (*m_clock)() = nullptr;
    std::atomic<int64_t> m_lastRenderNs{0};
    std::atomic<int64_t> m_renderGapNs{0};  // the longest recent gap between render entries
};
