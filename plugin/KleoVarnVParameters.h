#pragma once

#include "CParamManager.h"
#include "IControlMapConfig.h"
#include "IEngineCommands.h"
#include "IHostDisplay.h"
#include "IParameterEditor.h"
#include "IParameterHost.h"
#include "IPresetSelection.h"
#include "IProcessState.h"
#include "KleoVarnVConversions.h"
#include "ParamProgramme.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

// The parameter side of the plug-in: the program record, the parameter table, the one road by
// which every parameter change reaches the engine (setParameter), the display texts, and the
// host chunk with the re-sending of a whole record. The plug-in class owns one and implements
// the small interfaces it talks through (engine, host, editor, preset position, MIDI intake
// state, control-map client); every link may be absent and is then skipped.
//
// Threads. setParameter runs on the host's audio thread (automation, MIDI, a program change's
// preset load) and on the editor's and the sound map's threads, without a lock of its own:
//  - each call fills its own ParamKleo on its stack, and the engine copies it when it is
//    submitted (commands from other threads than the render thread are queued and applied at
//    the start of the next block);
//  - the record's words are read and written whole (relaxed atomic accesses through the
//    parameter table), so a value is never torn.
// Rewriting the whole record (setChunk, setProgram, and the preset load that calls setProgram)
// is shielded twice: setChunk holds the process lock (the counter that makes the audio callback
// output silence, taken as every preset load takes it), and setChunk and setProgram run inside
// the engine's exclusive section, so the thousands of commands of a re-send apply at once,
// between two blocks, and no block reads the curves while the record is rewritten. On the
// render thread itself (a MIDI program change's setProgram) the exclusive section is a no-op and
// the process lock is not taken, as the audio thread must never wait: setChunk, which takes it,
// is for any thread but the render thread (checked in debug builds). While the process lock is held the
// plug-in's audio callback must not call setParameter (it outputs silence and returns).
// The patching state (matrix and recorder connections, mixer switches, external input, the last
// waveforms) is read and changed only while holding the engine (withRouting): other threads
// wait for it; an audio callback that finds it held by another thread (a mapped controller
// meeting the editor's change) leaves its change in the record and marks the patching stale,
// and whoever holds the engine next (the holder, or the next block) patches again from the
// record.
class KleoVarnVParameters : public KleoVarnVConversions
{
public:
    static constexpr int kVoices = 32;
    static constexpr int kHostParameters = CParamManager::kHostParameters;
    static constexpr long kProgramCount = 1;
    static constexpr long kChunkSize = static_cast<long>(sizeof(ParamProgramme));
    static constexpr int kTextSize = 256;
    static constexpr int kCurvePoints = ParamMotionRecorder::kPoints;
    static constexpr int kRemanenceValues = 32 * 10;  // per recorder: voices x read positions

    // The connection table: eight matrix destinations, four recorder destinations, eight
    // matrix sources; -1 means not connected.
    static constexpr int kConnections = 20;
    static constexpr int kMatrixDestinations = 0;
    static constexpr int kRecorderDestinations = 8;
    static constexpr int kMatrixSources = 12;

    // Mixer sources patched by the oscillator, noise and external-input switches.
    enum MixerSource
    {
        kOsc1,
        kOsc2,
        kOsc3,
        kNoise,
        kMixerSwitches
    };

    // Byte-order decision for one probe word.
    enum SwapDecision
    {
        kUndecided = 0,
        kSwap = 1,
        kKeep = 2
    };

    struct Links
    {
        IEngineCommands* engine = nullptr;
        IParameterHost* host = nullptr;
        IPresetSelection* presets = nullptr;
        IProcessState* process = nullptr;
        IControlMapConfig* controlMap = nullptr;
        std::atomic<int32_t>* processLock = nullptr;
        // The instance's guard of whole-record rewrites (see KleoVarnV); absent in tests
        // without an instance.
        std::recursive_mutex* recordGuard = nullptr;
    };

    // Allocates the record zeroed, so no byte of a chunk is ever undefined, then sets defaults.
    // The table is built at once; initConnections sets the patching state.
    KleoVarnVParameters();
    explicit KleoVarnVParameters(const Links& links);
    ~KleoVarnVParameters();

    KleoVarnVParameters(const KleoVarnVParameters&) = delete;
    KleoVarnVParameters& operator=(const KleoVarnVParameters&) = delete;

    // The editor comes and goes with its window (editor thread); null while there is none.
    void setEditor(IParameterEditor* editor) { m_editor.store(editor, std::memory_order_release); }

    // initProcess's part: nothing connected by the matrix and the recorders, every mixer source
    // taken as connected (the engine's fixed patch), no waveform sent yet, not loading.
    void initConnections();
    // Points the engine at the four curves inside the record (they never move).
    void SetAutomationCurves();

    // Parameter application.
    // Ids that only travel to the editor: the record keeps nothing of them, the engine and the
    // host never hear of them.
    static bool isEditorOnly(int id);
    void setParameter(int id, float value);
    // Ids 0..47 also tell the host, with the value the record keeps (keptValue); internal ids
    // never reach it. Answers the value kept.
    float setParameterAutomated(int id, float value);
    // The value the record keeps when value is sent for id: value itself, except for a pulse
    // width under a waveform that has a fixed one (the sawtooths), which keeps its own.
    float keptValue(int id, float value) const;
    // The same, against another record's waveforms.
    float keptValueIn(const ParamProgramme& record, int id, float value) const;
    float getParameter(int id) const;
    // The host parameters' values (ids 0..47) as the record holds them now.
    IHostDisplay::HostValues hostValues() const;
    // Whether every sound parameter holds what a load of `stored` (a preset's record as its file
    // gives it) would leave in the record.
    bool holdsSoundOf(const ParamProgramme& stored) const;
    // The modified mark (below) after a host's restore, whatever the values sent around it: set
    // when the sound differs from the stored preset (null: none to compare with, no mark).
    void markAgainst(const ParamProgramme* stored);

    // The current preset's modified mark. The instance keeps it, so that an editor opened at any
    // time shows what one open all along would: every change of a stored sound parameter sets
    // it, whoever makes it (the editor, the host's automation or generic controls, a mapped
    // controller), and a preset load or store clears it. A value sent again as the record
    // already holds it is no change: a host restoring its session sends every control again,
    // and the chunk's own re-send repeats the values it has just put in place; the restore then
    // sets the mark as it finds the sound against its preset (markAgainst). Any thread.
    bool isPresetModified() const { return m_presetModified.load(std::memory_order_acquire); }
    void setPresetClean() { m_presetModified.store(false, std::memory_order_release); }
    // A whole record put in place at once (a morph's blend) sets it itself: its re-send only
    // repeats values already stored.
    void setPresetModified() { m_presetModified.store(true, std::memory_order_release); }

    // The host's own entries: only the host-visible ids 0..47; anything else is ignored
    // (0.0, empty name).
    void setParameterFromHost(int index, float value);
    float getParameterFromHost(int index) const;
    void getParameterNameFromHost(int index, char* text, std::size_t capacity) const;

    int setMatrixRowSource(int row, int output);
    int setMatrixRowDest(int row, int input);
    int setAutomationRecorderDest(int recorder, int input);
    void GestionDetune();
    void SetCurve(long curve, const float* points);
    void autoRecordAutomation();
    void ChangeMidiChannel(long channel);
    long GetMidiChannel() const;

    // Set by a MIDI program change; the next selector change consumes it and loads the preset.
    void setLoadRequest(bool request) { m_loadRequest.store(request, std::memory_order_release); }
    bool isLoadRequested() const { return m_loadRequest.load(std::memory_order_acquire); }
    bool isLoading() const { return m_loading.load(std::memory_order_acquire); }

    // The motion-recorder locators, 8 floats (-1..1): the start of recorders 0..3, then their
    // stops. The table is the instance's own for its whole life, so the address handed to the
    // editor never dangles; the record's locator parameters fill it. The editor's thread reads
    // and writes it while parameter application (on either thread) writes it: every value is
    // accessed whole, through std::atomic_ref.
    static constexpr int kLocators = 8;
    float* GetLocatorsHandler() { return m_locatorTable; }
    // Takes the values of another table of 8 (limited to -1..1, a NaN ignored); the instance's
    // own table, or null, changes nothing.
    void setLocatorHandler(const float* table);
    float getLocator(int i) const;
    void setLocator(int i, float value);

    // The text the editor shows beside a control: valid until the next call.
    const char* ParamToValue(int id);

    // The host chunk and the program. setChunk: any thread but the render thread.
    long getChunk(void** data, bool isPreset);
    long setChunk(const void* data, int byteSize, bool isPreset);
    // Re-sends the whole record to the engine and the editor, not to the host: a restore is the
    // host's own, and a load the user starts tells the host itself, once (IHostDisplay).
    void setProgram(long program);
    long getProgram() const { return m_program.load(std::memory_order_relaxed); }
    void KleoVarnVDefaut();
    // The name is at most 49 characters; text must hold 50 bytes (or use the bounded form).
    void getProgramName(char* text) const;
    void getProgramName(char* text, std::size_t capacity) const;
    void setProgramName(const char* text);
    void LectureNomProgramme();
    void ChangementNomProgramme();
    long getProgramNameIndexed(long category, long index, char* text) const;
    long copyProgram(long destination);

    // Restores a chunk's bytes over a record that holds its defaults: copies the whole words of
    // the chunk (a trailing partial word is ignored), reverses the byte order of every copied
    // word when the probes say it came from the other byte order, and ends the text fields
    // inside themselves. Answers the number of bytes copied.
    static std::size_t RestoreChunk(ParamProgramme& record, const void* data, long byteSize);
    static int shouldSwapChunk(float probe);
    static void swapInt(unsigned int* word);
    // Reverses the byte order of the record's first `words` words.
    void swapChunk(std::size_t words = ParamProgrammeLayout::kWords);

    // Between the editor's and the file's index spaces.
    static void TransformIndexGeneralToIndex(long id, long* index, long* type, long* base);
    static void TransformIndexToIndexGeneral(long* id, long index, long type);

    void AffecteParametre(const char* name, float value, long unused);
    float* GetCurve(int k) { return m_record->getCurve(k); }

    ParamProgramme& getRecord() { return *m_record; }
    const ParamProgramme& getRecord() const { return *m_record; }
    CParamManager& getParamManager() { return m_manager; }
    const CParamManager& getParamManager() const { return m_manager; }

    // Patching state, for the plug-in and its tests.
    long getConnection(int entry) const;
    bool isMixerSourceConnected(int source) const;
    int getExternalInputState() const { return m_extState.load(std::memory_order_relaxed); }
    // The audio callback's part: patches again from the record when a change was left for it.
    void settleRouting();

    // Largest magnitude a value of an id without descriptor is used with.
    static constexpr float kValueLimit = 1.0e6f;

    // A value of id as parameter application uses it: a non-finite value is replaced by the
    // parameter's default, and the rest is held to the descriptor's applied range.
    float appliedValue(int id, float value) const;
    // The record value of id as parameter application uses it (appliedValue).
    float recordValue(int id) const;
    // The entry of id's choice list that its record value selects; null for a value outside
    // the list, or an id without a list.
    const ParamChoice* choiceOf(int id) const;
    // The default of id (0.0 for ids without a place).
    static float defaultValue(int id);

private:
    // Runs f holding the engine (see the class comment); answers false when f was left for later.
    template <typename F>
    bool withRouting(F&& f);
    void reapplyRouting();
    void repatchEveryVoice(long oldSource, long oldDest, long newSource, long newDest);
    void applyParameter(int id);
    bool flag(int id) const { return recordValue(id) >= 0.5f; }
    float tempo() const;

    void send(ParamKleo& p, long code);
    void sendPerVoice(ParamKleo& p, long code);

    void applyVolume();
    void applyGlide();
    void applyMasterTune();
    void applyChorus();
    void fillDelayChannel(ParamKleo& p, int speedId, int depthId) const;
    void applyDelayLeft();
    void applyDelayRight();
    void applyDelayLevel();
    void fillModulationRouting(ParamKleo& p) const;
    void applyMixerLevels();
    void applyFilter();
    void applyFilterEnvelope();
    void applyAmplifierEnvelope();
    void applyLfo();
    void applyArpeggiator();
    void applyOscillator(int osc);
    void applyNoise();
    void applyExternalInput();
    void patchMixerSource(int source, bool on);
    void applyKeyboardFollow();
    void applyVoiceMode();
    void applySoftClipping();
    void applyMatrixSwitch();
    void applyMatrixDestination(int row);
    void applyMatrixSource(int row);
    void applyRecorder(int k, int j);
    void applySelectors(int id);
    void fillTempoSync(ParamKleo& p, bool sync, float ratio) const;

    static long voiceCount(float n);
    static long midiChannel(float value);

    Links m_links;
    std::atomic<IParameterEditor*> m_editor{nullptr};
    std::unique_ptr<ParamProgramme> m_record;
    CParamManager m_manager;

    // Changed only while holding the engine; read from any thread.
    std::atomic<long> m_connections[kConnections];
    std::atomic<bool> m_mixerConnected[kMixerSwitches];
    std::atomic<int> m_extState{1};  // 0 off, 1 fed from engine output 28, 2 from output 27
    float m_lastWave[3] = {};        // only while holding the engine
    int m_routingDepth = 0;          // only while holding the engine
    std::atomic<bool> m_routingStale{false};

    std::atomic<bool> m_loading{false};
    std::atomic<bool> m_presetModified{false};
    std::atomic<bool> m_loadRequest{false};
    std::atomic<int> m_resending{0};
    float m_locatorTable[kLocators] = {-1.0f, -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::atomic<long> m_program{0};
    long m_midiChannel = 0;  // the selected channel when no MIDI intake is linked

    char m_text[kTextSize] = {};
};
