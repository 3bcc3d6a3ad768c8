#pragma once

#include "HostEditQueue.h"
#include "VstAbi.h"

#include <atomic>
#include <memory>

class AEffEditor;
class IEditorEventLoop;

// Base of every plug-in: owns the AEffect record handed to the host, turns the host's calls
// through that record into virtual calls, and wraps the host callback.
//
// Host input is checked here, once, before a plug-in sees it: the record's object pointer,
// parameter indices (host-visible ones only), non-finite values, negative sizes, null
// buffers and pointers. Texts going back to the host are written by the plug-in into a
// TextScratch of our own and copied to the host's buffer bounded by the capacity of the
// request, always terminated. No exception escapes into the host.
//
// Two additions to the plain base: at construction the host's vendor string tells whether we
// run inside the maker's standalone host or its Audio Unit bridge, and under either of them
// the editor mouse request goes to the editor's alternative mouse operation.
//
// Edit calls (begin edit, automate, end edit). Most hosts take them on any thread. Ardour (vendor
// "Linux Audio Systems", Ardour 7 and its relatives) sends the editor's opcodes on a thread of its
// own that has no tempo map, and records automation from a call made there by reading that map:
// in Touch, Latch or Write mode the call ends the host. For such a host every edit call made
// outside the audio thread waits in a HostEditQueue and reaches the host at the start of the next
// process call, from the audio thread, in its order and with its values; calls made on the audio
// thread (inside process or processEvents) go at once. Gestures the editor opened are ended when it
// closes or is replaced, so that a drag cut short by a close never leaves the host touching.
class AudioEffect
{
public:
    // Capacity in bytes (with the terminator) of the text buffer that the text virtuals below
    // receive; plug-ins bound their writes by it.
    static constexpr VstInt32 kTextCapacity = 256;
    // Host buffers for parameter names, labels and displays are nominally 8 bytes, but hosts
    // allocate far more and the product's short names run to 11 characters; we hand back at
    // most this many bytes.
    static constexpr VstInt32 kParamTextCapacity = 32;

    static constexpr const char* kStandaloneVendor = "VelmontStandalone";
    static constexpr const char* kAudioUnitVendor = "VelmontAudioUnit";
    // The vendor Ardour's builds answer.
    static constexpr const char* kArdourVendor = "Linux Audio Systems";

    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt);

    // ---- life --------------------------------------------------------------------------------
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    // ---- parameters and programs -------------------------------------------------------------
    virtual void setParameter(VstInt32 index, float value) {}
    virtual float getParameter(VstInt32 index) { return 0.0f; }
    // Sets the parameter and tells the host it was automated.
    virtual void setParameterAutomated(VstInt32 index, float value);

    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(char* name) {}
    virtual void getProgramName(char* name) { name[0] = 0; }

    virtual void getParameterLabel(VstInt32 index, char* label) { label[0] = 0; }
    virtual void getParameterDisplay(VstInt32 index, char* text) { text[0] = 0; }
    virtual void getParameterName(VstInt32 index, char* text) { text[0] = 0; }

    // The plug-in keeps the chunk's memory until the next call; answers its size in bytes.
    virtual VstInt32 getChunk(void** data, bool isPreset = false) { return 0; }
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) { return 0; }

    // ---- audio -------------------------------------------------------------------------------
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }
    virtual float getSampleRate() { return sampleRate; }
    virtual VstInt32 getBlockSize() { return blockSize; }

    // `inputs` is null, or a list whose first channel is present; later channels may be null
    // (a mono host feeding a stereo plug-in). Both output channels are always present.
    // Accumulating form: adds into the outputs. The default adds nothing.
    virtual void process(float** inputs, float** outputs, VstInt32 sampleFrames) {}
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    // The default writes silence, so a host that calls it without asking still gets its
    // buffers written.
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames);

    virtual float getVu() { return 0.0f; }

    // ---- identity and capabilities -----------------------------------------------------------
    virtual AEffect* getAeffect() { return &cEffect; }
    virtual void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    virtual void setNumInputs(VstInt32 inputs);
    virtual void setNumOutputs(VstInt32 outputs);
    virtual void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay < 0 ? 0 : delay; }
    virtual void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    virtual void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    virtual void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    virtual void hasVu(bool state = true) { setFlag(effFlagsHasVu, state); }
    virtual void hasClip(bool state = true) { setFlag(effFlagsHasClip, state); }
    virtual void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }

    // ---- editor ------------------------------------------------------------------------------
    // The effect owns its editor and deletes it last; a replaced editor is deleted at once.
    virtual void setEditor(AEffEditor* newEditor);
    virtual AEffEditor* getEditor() { return editor; }
    // The loop the editor opcodes hand over to the host's GUI thread (see IEditorEventLoop); null
    // (the default) for a plug-in whose editor needs none. Set before the host can open the editor.
    void setEditorEventLoop(IEditorEventLoop* loop) { editorLoop = loop; }

    // ---- host --------------------------------------------------------------------------------
    // The host's VST version, 1 when there is no host or it does not say.
    virtual VstInt32 getMasterVersion();
    virtual VstInt32 getCurrentUniqueId();
    virtual void masterIdle();
    // Edit gestures around a parameter change; answer whether the host took them (a call held
    // for the audio thread counts as taken).
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);
    // Whether edit calls made outside the audio thread wait for the next process call.
    bool editCallsOnAudioThread() const { return editCallsDeferred; }

    // ---- host identity and construction state ------------------------------------------------
    bool isStandaloneHost() const { return standaloneHost; }
    bool isAudioUnitHost() const { return audioUnitHost; }
    // Set by a constructor that could not build the instance; the entry deletes such an
    // instance and gives the host nothing. Kept per instance, so one failure does not stop
    // the instances that follow.
    void setOutOfMemory(bool state = true) { outOfMemory = state; }
    bool isOutOfMemory() const { return outOfMemory; }

    // The plug-in object behind a record, or null when the record is not one of ours.
    static AudioEffect* fromAeffect(AEffect* effect);

protected:
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    // An edit call (audioMasterBeginEdit, audioMasterAutomate with its value, audioMasterEndEdit):
    // to the host now, or held for the audio thread (see the class comment).
    VstIntPtr callHostEdit(VstInt32 opcode, VstInt32 index, float value = 0.0f);
    bool isHostParameter(VstInt32 index) const { return index >= 0 && index < cEffect.numParams; }
    void setFlag(VstInt32 flag, bool state);

    audioMasterCallback audioMaster = nullptr;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms = 0;
    VstInt32 numParams = 0;
    VstInt32 curProgram = 0;
    AEffect cEffect{};

private:
    // Ends this instance's hold on the editor loop, if it has one.
    void releaseEditorLoop();
    VstIntPtr dispatchEditorMouse(VstInt32 index, VstIntPtr value, float opt);
    void detectHostVendor();
    // Ends every gesture begun and not yet ended (the editor that began them is going).
    void endOpenEdits();
    // The audio thread, at the start of a process call: the held edit calls to the host.
    void deliverEditCalls();

    static VstIntPtr dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index,
                                         VstIntPtr value, void* ptr, float opt);
    static float getParameterClass(AEffect* e, VstInt32 index);
    static void setParameterClass(AEffect* e, VstInt32 index, float value);
    static void processClass(AEffect* e, float** inputs, float** outputs, VstInt32 frames);
    static void processReplacingClass(AEffect* e, float** inputs, float** outputs, VstInt32 frames);
    static void processDoubleReplacingClass(AEffect* e, double** inputs, double** outputs,
                                            VstInt32 frames);

    bool standaloneHost = false;
    bool audioUnitHost = false;
    bool outOfMemory = false;
    IEditorEventLoop* editorLoop = nullptr;
    bool editorLoopHeld = false;
    bool editCallsDeferred = false;
    HostEditQueue editCalls;
    // Gestures begun and not ended, per host parameter.
    std::unique_ptr<std::atomic<int>[]> openEdits;
};
