#pragma once

#include "AudioEffectX.h"
#include "CKleo.h"
#include "CKleoEngineCommands.h"
#include "ControlManager.h"
#include "ControlMapHandler.h"
#include "DeferredParameters.h"
#include "IControlMapConfig.h"
#include "IHostDisplay.h"
#include "IParameterHost.h"
#include "IPresetSelection.h"
#include "IProcessState.h"
#include "KleoVarnVSoundMap.h"
#include "MidiNRPNListener.h"
#include "ParamRegistry.h"
#include "PresetTreeListener.h"
#include "TestAPIDispatcher.h"
#include "VstInstInterface.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class AEffGUIEditor;
class IKleoVarnVEdit;
class KleoVarnVParameters;
class KleoVarnVPresets;
class PluginSpecific;
class PresetTree;

// The instrument as a VST 2.4 plug-in: one object per instance that the host creates through
// the exported entry. It owns the engine, the parameter side (program record, parameter table,
// parameter application), the instance's place in the shared preset tree, its MIDI control
// mapping, and the MIDI and audio path; and it answers the host's identity, capability and
// vendor calls and the editor's and the sound map's calls.
//
// Process-wide state shared by every instance: one preset tree (with the product record of the
// instance that made it), the count of live instances, and the GUI library, all started by the
// first instance and stopped by the last, under one lock; and a second lock around the bank
// auto-load step.
//
// Threads.
//  - Host main thread: construction, destruction, dispatcher calls (names, vendor calls). Chunks
//    come from whichever of the host's threads saves or restores a session (never its audio
//    thread: setChunk is checked in debug builds).
//  - Host audio thread: processEvents, then processReplacing or process, one after the other. The
//    event queue, the processing flag and the clock step count belong to it alone. It never
//    allocates or waits, except that a MIDI program change loads a preset file on it, and only
//    when the record guard is free (else the change waits for the next block).
//  - Editor and sound-map threads: parameters, preset navigation, note events of the on-screen
//    keyboard, state getters. Whoever rewrites the whole record (chunk restore, preset loads)
//    holds the record guard and the process lock, during which the audio callback writes silence
//    and MIDI intake leaves the record alone. A parameter change from the host, the editor or the
//    control map (setParameter) that meets such a rewrite on another thread is kept aside without
//    waiting and applied when the record is free again: at the rewrite's end, at the next block,
//    or with the next change.
// Every engine command fills its own ParamKleo on the caller's stack (the engine copies it), so
// commands from different threads never share a record.
class KleoVarnV : public AudioEffectX,
                  public TestAPIDispatcher,
                  public PresetTreeListener,
                  public VstInstInterface,
                  public KleoVarnVSoundMap,
                  public MidiNRPNListener,
                  public ControlMapHandler,
                  private IParameterHost,
                  private IProcessState,
                  private IControlMapConfig,
                  private IPresetSelection,
                  private IHostDisplay
{
public:
    static constexpr VstInt32 kPrograms = 1;
    static constexpr VstInt32 kHostParameters = kParamHostCount;
    static constexpr VstInt32 kChannels = 2;
    static constexpr const char* kVendor = "Velmont";
    static constexpr VstInt32 kVendorVersion = 2530;
    static constexpr VstInt32 kCodeStCA = kleoFourCC('s', 't', 'C', 'A');
    static constexpr VstInt32 kCodeWheel = kleoFourCC('W', 'h', 'e', 'e');
    static constexpr VstInt32 kCodeVelX = kleoFourCC('V', 'e', 'l', 'X');
    // What 'VelX' option -1 answers: the identification word of that host protocol.
    static constexpr VstInt32 kVelXProtocolId = kleoFourCC('V', 'x', 'P', '1');
    static constexpr int kPresetNameBytes = 32;  // 'VelX' option 14 fills this many bytes

    static constexpr int kQueueSlots = 128;
    static constexpr int kMaxQueued = 127;
    static constexpr float kStartRate = 44100.0f;
    static constexpr double kStartTempo = 120.0;
    static constexpr float kMinClockTempo = 1.0f;
    static constexpr float kMaxClockTempo = 350.0f;
    // The test-interface name that seeds the engine's sample-and-hold source, so that two
    // instances given the same seed and the same events render the same audio.
    static constexpr const char* kRandomSeedName = "randomSeed";

    explicit KleoVarnV(audioMasterCallback audioMaster);
    ~KleoVarnV() override;

    // How instances get their editor: the editor library's factory, installed by the shared object
    // before the host makes an instance. Without one (the default) an instance has no editor.
    using EditorFactory = AEffEditor* (*)(KleoVarnV& plugin);
    static void setEditorFactory(EditorFactory factory);

    // ---- host identity and capabilities ---------------------------------------------------
    bool getEffectName(char* name) override;
    bool getProductString(char* text) override;
    bool getVendorString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    VstPlugCategory getPlugCategory() override;
    float getVu() override;
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    void getProgramName(char* name) override;
    void setProgramName(char* name) override;
    VstInt32 getChunk(void** data, bool isPreset = false) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) override;

    void setEditor(AEffEditor* newEditor) override;
    // Every host request. On the host's main thread it first takes in the auto-load banks written
    // in the background, so they join the library whether or not the editor is ever opened; an
    // editor that opens tells what the auto-load could not import.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // ---- host detection (for the editor) ---------------------------------------------------
    bool isRunningAudioUnit();
    bool isRunningMAS();
    bool isRunningRTAS();
    bool isRunningDXI();
    bool isRunningLogic();
    bool isRunningFL4();
    long setSkin(long skin);

    // ---- preset tree listener: the navigation finds its indices again ---------------------
    void BankListChanged() override;
    void SubBankListChanged() override;
    void PresetListChanged() override;

    // ---- own operations with `long` arguments: the host's requests of these names reach the
    // VST base's defaults, never these.
    void setProgram(long program);
    void setBlockSize(long size);
    bool getOutputProperties(long index, VstPinProperties* properties);
    bool getProgramNameIndexed(long category, long index, char* text);
    bool copyProgram(long destination);
    long getMidiProgramName(long channel, MidiProgramName* name);
    long getCurrentMidiProgram(long channel, MidiProgramName* current);
    long getMidiProgramCategory(long channel, MidiProgramCategory* category);
    bool hasMidiProgramsChanged(long channel);
    bool getMidiKeyName(long channel, MidiKeyName* keyName);

    // ---- VstInstInterface ------------------------------------------------------------------
    void setParameter(int id, float value) override;
    void setParameterAutomated(int id, float value) override;
    float getParameter(int id) override;
    void setIntParameter(int id, int value) override;
    int getIntParameter(int id) override;
    void TraitEvenement(int note, int velocity, int channel) override;
    const char* ParamToValue(int id) override;
    const char* ParamName(int id) override;
    void setLearntParameter(int id) override;
    void stopMidiLearn(int id) override;
    bool isMidiAutomated(int id) override;
    bool beginEdit(int id) override;
    bool endEdit(int id) override;
    bool sizeWindow(int width, int height) override;
    bool getHostVendorString(char* text) override;
    PluginSpecific* getPluginSpecific() override;

    // ---- control-map learn operations ------------------------------------------------------
    using ControlType = ControlMapInterface::Type;
    void assignControl(ControlType type, int control, int parameter);
    void clearControl(int parameter);
    void setControlMin(float value);
    float getControlMin(ControlType type, int control, int parameter);
    void setControlMax(float value);
    float getControlMax(ControlType type, int control, int parameter);
    bool isLearningControl();

    // ---- editor state getters and setters (editor thread) ----------------------------------
    static constexpr int kCurvePoints = 384;
    int GetNbPointPerCurve() const { return kCurvePoints; }
    float* GetCurve(int k);
    void SetCurve(long k, float* points);
    float GetAutomationQuant(long k);
    float* GetAutomationRecorderRemanenceTable(int k);
    float GetEtatAutomationRecord(int k);
    void autoRecordAutomation();
    // The motion-recorder locators (8 floats: starts of recorders 0..3, then their stops, -1..1)
    // live in the plug-in for the instance's life: GetLocatorsHandler always answers that table,
    // never null. The editor reads and writes its values in place (whole floats, through
    // std::atomic_ref) and then calls setLocatorHandler, which hands them to the engine; a
    // table of its own passed there is copied in, null changes nothing.
    void setLocatorHandler(float* table);
    float* GetLocatorsHandler();
    // The locators as the engine holds them (0..3 start, 4..7 stop): a stopped recording moves
    // its stop here first; the table takes it when the editor dequeues the stop event.
    float GetLocator(int i) const { return m_engine.GetLocator(i); }
    // The engine's messages to the editor (a recorder started or stopped), one per call; false
    // when there is none. The editor's thread is the queue's only reader.
    bool DequeueEditorEvent(AKMessageQueueItem& item);
    long GetTrackingPos(int track, long& position);
    long GetTrackingActif(int track);
    long GetEtatNote(long note);
    long GetEtatOverload();
    // Reading clears it.
    long GetEtatMidi();
    bool GetFormantPointRadius(float* radius);
    bool GetFormantPointPos(int i, float* x, float* y);
    void setFormantPointPos(int i, float x, float y);
    int getGuiPage() const { return m_guiPage.load(std::memory_order_relaxed); }
    void setGuiPage(int page) { m_guiPage.store(page, std::memory_order_relaxed); }
    void getViewPosition(long& x, long& y) const;
    long setViewPosition(long x, long y);
    AEffGUIEditor* getAudioGuiEditor();
    IKleoVarnVEdit* getKleoEditor();

    // ---- test interface --------------------------------------------------------------------
    float getTestParameter(const char* name) override;
    int setTestParameter(const char* name, float value) override;
    float invokeFunction(const char* name, float value) override;
    int getNextPresetID(int presetId) override;
    void loadPreset(int presetId) override;
    std::string getPresetName(int presetId) override;

    // ---- sound map: the record form of setChunk beside the host's ---------------------------
    void setChunk(const ParamProgramme& chunk) override;

    // ---- MIDI intake and audio -------------------------------------------------------------
    VstInt32 processEvents(VstEvents* events) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    void setSampleRate(float rate) override;
    void resume() override;
    // Starts the engine; false when it could not allocate.
    bool initProcess();
    void ProgrammationControler(long controller, long value);
    void MiseAJourControler();
    // A note to the engine and the editor; `late`: samples since the note's time in the host's
    // block (0 for a note of the editor's keyboard, which has no time of its own).
    void playNote(int note, int velocity, long late);
    void EnregistrementMidi(long controller, float value);
    void receivedNRPN(int number, int value) override;
    void receivedPitchBendRange(int semitones) override;
    void handleControl(int parameter, float value) override;

    // ---- parts, for the editor and for tests ------------------------------------------------
    KleoVarnVParameters& getParameters() { return *m_params; }
    KleoVarnVPresets* getPresets() { return m_presets.get(); }
    ControlMapClient& getControlMapClient() { return m_controls->getControlMapClient(); }
    CKleo& getEngine() { return m_engine; }
    PresetTree* GetPresetTree() const { return m_tree; }
    // Takes auto-load banks written in the background into the library (main or GUI thread).
    void finishAutoLoad();
    double GetTempo() override;
    long GetSelectedMidiChannel() override;
    // The process-wide tree and the count of live instances, read under the instance lock.
    static PresetTree* getSharedPresetTree();
    static int getLiveInstanceCount();

    // Test seam: the construction step after which the next constructions fail as if memory
    // ran out, so that tests can check what a half-built instance leaves behind.
    enum class ConstructionStep
    {
        kNone,
        kControlMapping,
        kSharedTree,
        kNavigation,
        kPreferences,
        kEditor,
        kAutoLoad,
        kEngine,
    };
    static void failConstructionAfter(ConstructionStep step);

private:
    struct QueuedEvent
    {
        int note = 0;      // -1: all notes off
        int velocity = 0;  // 0: note off
        int channel = 0;
        int offset = 0;    // frames into the block
    };

    void construct();
    void teardown();
    static void faultPoint(ConstructionStep step);
    void selectStartPreset();
    // The first preset named `name` in a factory (read-only) bank, by its indices in the tree.
    bool findFactoryPreset(const char* name, long& bank, long& subBank, long& preset) const;
    // On the host's main thread, while the build's own start sound was not in the library.
    void takeLateStartPreset();
    void setSelectorWord(int id, long index, long count);

    // IParameterHost, IProcessState, IControlMapConfig, IHostDisplay
    void notifyAutomated(int index, float value) override;
    void SetSelectedMidiChannel(long channel) override;
    bool GetCurrentConfigId(int* id) override;
    bool GetDefaultConfigId(int* id) override;
    void LoadConfig(int id) override;
    void soundLoaded(const HostValues& before) override;

    // IPresetSelection, forwarded to the navigation once it exists.
    long GetNbrFichiers() override;
    long GetNbrBanque(long bank) override;
    long GetNbrInstrument(long bank, long subBank) override;
    long GetIndiceFichier() override;
    long GetIndiceBanque() override;
    void SelectBank(long index, long count) override;
    void SelectSubBank(long index, long count) override;
    void SelectPreset(long index, long count) override;
    long ReadModularParameter() override;
    void GetNouveauxNoms(char* bank, char* subBank, char* preset) override;
    void SetNouveauxNoms(const char* bank, const char* subBank, const char* preset) override;
    void SetSavedNames(const char* bank, const char* subBank, const char* preset) override;

    // MIDI intake.
    void handleMidi(unsigned char status, unsigned char data1, unsigned char data2, int offset);
    void queueEvent(int note, int velocity, int channel, int offset);
    void programChange(int program);
    void retryPendingProgram();
    // Applies the parameter changes that met a rewrite of the record; the caller holds the
    // record guard.
    void applyDeferredParameters();
    // The same from the audio callback, only when the record guard is free at once.
    void settleDeferredParameters();
    void selectorChange(int id, long index, long count);
    void midiClock();
    void tempoChanged(double tempo);
    // Parameter changes that come from MIDI: left out while the process lock is held, when
    // another thread is rewriting the record.
    void setParameterFromMidi(int id, float value);
    void engineCommand(ParamKleo& p, long code);
    void hostTempo();
    template <bool Accumulate>
    void renderBlock(float** inputs, float** outputs, VstInt32 frames);
    static void writeSilence(float** outputs, VstInt32 frames);

    // ---- the engine and the parameter side --------------------------------------------------
    // One whole-record rewrite at a time (chunk restore, preset loads and selections, the
    // sound map's morphs): other threads wait for it; the audio thread only tries it, and a
    // program change that finds it taken is deferred to the next block.
    std::recursive_mutex m_recordGuard;
    std::atomic<int> m_pendingProgram{-1};
    DeferredParameters m_deferred;
    CKleo m_engine;
    CKleoEngineCommands m_engineCommands{m_engine};
    std::unique_ptr<ControlManager> m_controls;
    std::unique_ptr<KleoVarnVParameters> m_params;

    // ---- the instance's place in the process --------------------------------------------------
    std::shared_ptr<PluginSpecific> m_product;
    PresetTree* m_tree = nullptr;
    bool m_registered = false;  // counted among the live instances
    std::unique_ptr<KleoVarnVPresets> m_presets;

    // ---- editor-side state --------------------------------------------------------------------
    std::atomic<int> m_guiPage{0};
    long m_viewX = 0;
    long m_viewY = 0;
    long m_blockSizeSeen = 0;

    // ---- processing state ------------------------------------------------------------------------
    QueuedEvent m_queue[kQueueSlots] = {};
    int m_queueCount = 0;
    int m_queueRead = 0;
    bool m_processing = false;
    bool m_clockFollow = false;
    bool m_midiBlocked = false;  // set while processEvents runs under the process lock
    long m_clockSteps = 0;
    std::atomic<bool> m_reconfiguring{false};
    // Set once construction is over: the loads of the instance's start are its own, and the host
    // hears of none of them.
    std::atomic<bool> m_started{false};
    // The build's own start sound was missing when the instance started; the tree's picture it
    // was last looked for in (main thread only).
    std::atomic<bool> m_startPending{false};
    std::uint64_t m_startGeneration = 0;
    std::atomic<bool> m_engineReady{false};
    std::atomic<bool> m_midiActivity{false};
    std::atomic<double> m_tempo{kStartTempo};
    std::atomic<long> m_selectedChannel{-1};
    std::atomic<float> m_rate{kStartRate};
    std::atomic<float> m_invRate{1.0f / kStartRate};

    // The one-event list that EnregistrementMidi sends to the host.
    struct OneEvent
    {
        VstInt32 numEvents = 0;
        VstIntPtr reserved = 0;
        VstEvent* events[2] = {};
    };
    OneEvent m_outList;
    VstMidiEvent m_outEvent{};
};

// The plug-in's factory, as the exported entry uses it: null when the host does not answer the
// version request, or when the instance could not be built (it is then destroyed again).
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
