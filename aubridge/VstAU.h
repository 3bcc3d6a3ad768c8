#pragma once

// The Audio Unit class of both bridges. It holds no synthesizer: at initialisation it loads the
// matching VST plug-in as a VstInstrument and from then on maps onto it the unit's parameters
// (unit parameter i is plug-in parameter i, 0 to 1), its saved state (the plug-in's chunk is the
// class info's "data"), its MIDI (queued, handed over before each render at its frame), its
// render (the plug-in's accumulating process on zeroed outputs) and its editor view.
//
// Threads: render and MIDI on the host's render thread (MIDI may also come from elsewhere: the
// queue is lock-free); initialisation, properties, state and the view on the host's main thread;
// parameters on either. The render never loads, allocates or waits: before the host's
// initialisation it answers silence and kAudioUnitErr_Uninitialized. Calls from the plug-in (the
// host callback) come on the thread the plug-in makes them on; automation from a program change
// arrives on the render thread, so the path to the host's listeners neither locks nor allocates.

#include "MusicDeviceBase.h"
#include "Vst2AUInterface.h"
#include "VstAUSettings.h"
#include "VstAbi.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class VstInstrument;
class Vst2AUEditorCompHolder;

class VstAU : public MusicDeviceBase, public Vst2AUInterface
{
public:
    // The private property by which the view factory finds the unit behind a component instance.
    static constexpr AudioUnitPropertyID kVstAUProperty_Unit = 64000;
    // Characters of a parameter name the unit hands on (the name field holds 52 bytes).
    static constexpr std::size_t kParameterNameChars = 51;
    // The program name the bridge recognises Digital Performer by.
    static constexpr const char* kDigitalPerformer = "DigitalPerformer";

    explicit VstAU(ComponentInstance ci);
    ~VstAU() override;

    // ---- the unit ----------------------------------------------------------------------------------
    OSStatus Initialize() override;
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override { return noErr; }
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, bool& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue& outValue) override;
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 bufferOffsetInFrames) override;
    OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* list, UInt32& outCount) override;
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override;
    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                    UInt32 inNumberFrames) override;
    OSStatus SaveState(PlistRef* outData) override;
    OSStatus RestoreState(PlistRef plist) override;
    OSStatus GetPresets(PlistRef* outData) const override;
    UInt32 GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* inDescArray) override;
    bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) override { return !IsInitialized(); }
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 inStartFrame) override;

    // ---- the bridge's own --------------------------------------------------------------------------
    virtual bool checkChannels();
    virtual OSStatus processAudio(float* in0, float* in1, float* out0, float* out1, const AudioTimeStamp& timeStamp,
                                  UInt32 frames, bool silence);
    virtual OSStatus queueMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 startFrame);

    // The host callback every hosted plug-in is given; the owning unit is the record's user field.
    static VstIntPtr audioMasterCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                         float opt);
    static VstIntPtr handleAudioMaster(VstAU* unit, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                       float opt);

    // The plug-in's size-window request, from any thread: off the message thread it is posted
    // there and never waited for.
    void requestViewSize(int width, int height);

    // The hosted plug-in; null before the first successful initialisation.
    VstInstrument* getVstInstrument() const { return instrument.load(std::memory_order_acquire); }

    // The holder of the unit's open editor view (main thread); the view clears it when it goes.
    Vst2AUEditorCompHolder* getEditorHolder() const { return editorHolder.load(std::memory_order_acquire); }
    void setEditorHolder(Vst2AUEditorCompHolder* holder) { editorHolder.store(holder, std::memory_order_release); }
    // Clears the pointer only when it still names `holder` (a newer view may have replaced it).
    void clearEditorHolder(Vst2AUEditorCompHolder* holder);

    // True while the unit exists; the view asks before it touches a unit it has a pointer to.
    static bool isLiveUnit(const VstAU* unit);

protected:
    // A version request's first step: the plug-in is loaded as the first initialisation loads it,
    // but gets no sample rate; the host's own initialisation sends that, once, so a host that asks
    // for the version first hears the same as one that does not.
    void loadForVersion();

private:
    OSStatus loadPlugin();

    VstTimeInfo timeInfo{};
    std::atomic<VstInstrument*> instrument{nullptr};
    std::atomic<Vst2AUEditorCompHolder*> editorHolder{nullptr};
    // A state restored before the plug-in existed; handed to it once it is created.
    std::vector<std::uint8_t> pendingState;
    bool hasPendingState = false;
    // Room for an input that shares memory with an output, copied before the outputs are zeroed.
    std::vector<float> inputCopy;
};
