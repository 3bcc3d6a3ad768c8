#pragma once

// Base of an Audio Unit on our component interface: scopes of elements, properties, parameters,
// stream formats (32-bit float, non-interleaved only), the maximum frames per slice, input pulled
// from a connection or a render callback, class-info state and the host's callbacks. A unit derives
// from it (usually through MusicDeviceBase), overrides what it does differently, and is reached
// through a component entry (AUEntry.h) that turns every selector into a call here and every
// exception into a status code.
//
// Initialisation: the host's initialise selector runs DoInitialize, which calls the unit's
// Initialize, allocates the elements' buffers and only then marks the unit initialised. A unit may
// call its own Initialize at other times (a version request that loads what the unit needs); that
// prepares the unit but does not make it initialised, so it still renders nothing.
//
// Threads: properties, state, initialisation and listeners on the host's main thread; Render and
// MIDI on its render thread; parameters on either. The base takes no lock: hosts change formats,
// connections, callbacks and the maximum frame count only while the unit is not initialised, and
// the base refuses the first and the last while it is.

#include "AUElement.h"
#include "AUTypes.h"

#include <atomic>
#include <string>
#include <vector>

class AUBase
{
public:
    static constexpr UInt32 kDefaultMaxFramesPerSlice = 1156;
    static constexpr UInt32 kMaxFramesPerSliceLimit = 1u << 16;

    AUBase(ComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements,
           UInt32 numGroupElements = 0, UInt32 numPartElements = 0);
    virtual ~AUBase();

    AUBase(const AUBase&) = delete;
    AUBase& operator=(const AUBase&) = delete;

    // Called by the entry right after construction and right before deletion.
    virtual void PostConstructor() {}
    virtual void PreDestructor();

    // ---- what the selectors reach --------------------------------------------------------------
    OSStatus DoInitialize();
    void DoCleanup();
    OSStatus DoRender(AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                      UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData);
    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32* outDataSize, bool* outWritable);
    OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData, UInt32* ioDataSize);
    OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);
    OSStatus ScheduleParameters(const AudioUnitParameterEvent* events, UInt32 count);
    OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon);
    OSStatus RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon,
                                    bool matchRefCon);

    // Handles the Audio Unit selectors and the component's version, can-do and close selectors
    // that reach it; badComponentSelector for others.
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, AUBase* This);

    // ---- what a unit overrides -------------------------------------------------------------------
    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) { return noErr; }
    virtual OSStatus Version() { return 0x00010000; }

    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outDataSize, bool& outWritable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);

    virtual OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue& outValue);
    virtual OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue value, UInt32 bufferOffsetInFrames);
    // The ids of a scope; `list` may be null, then only the count is answered.
    virtual OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* list, UInt32& outCount);
    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info);

    // Renders output element 0's list (GetOutput(0)->GetBufferList()). Called only while the unit
    // is initialised, for at most the maximum frames per slice, with every buffer of the list at
    // least inNumberFrames samples long.
    virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                            UInt32 inNumberFrames);

    // The class info: a dictionary answered with one reference for the caller.
    virtual OSStatus SaveState(PlistRef* outData);
    virtual OSStatus RestoreState(PlistRef plist);
    // Whether a class-info dictionary may be restored into a unit of this kind: noErr, or the
    // status a restore answers (no dictionary; a state version, type, subtype or maker that is
    // missing, not a whole number, or not this unit's).
    OSStatus CheckStateIdentity(PlistRef plist) const;
    // The factory presets as a new array of presets; `outData` may be null to ask whether there are
    // any. kAudioUnitErr_InvalidProperty: none.
    virtual OSStatus GetPresets(PlistRef* outData) const { return kAudioUnitErr_InvalidProperty; }

    // Channel configurations; 0 means any.
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);
    virtual bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) { return !IsInitialized(); }
    virtual UInt32 GetNumCustomUIComponents() { return 0; }
    virtual void GetUIComponentDescs(ComponentDescription* inDescArray) {}

    // ---- services for units ----------------------------------------------------------------------
    bool IsInitialized() const { return initialized.load(std::memory_order_acquire); }
    ComponentInstance GetComponentInstance() const { return componentInstance; }
    const ComponentDescription& GetComponentDescription() const;
    UInt32 GetMaxFramesPerSlice() const { return maxFramesPerSlice; }

    AUScope& GetScope(AudioUnitScope scope);
    AUElement* GetElement(AudioUnitScope scope, AudioUnitElement element);
    AUElement* Globals() { return globalScope.Get(0); }
    AUInputElement* GetInput(AudioUnitElement element);
    AUOutputElement* GetOutput(AudioUnitElement element);
    UInt32 InputCount() const { return inputScope.Count(); }

    // Tells the listeners of a property that it changed (main thread).
    void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);
    // The host's beat-and-tempo callback; kAudioUnitErr_CannotDoInCurrentContext without one.
    OSStatus CallHostBeatAndTempo(Float64* outCurrentBeat, Float64* outCurrentTempo);

    const std::string& PresentPresetName() const { return presetName; }

private:
    struct PropertyListener
    {
        AudioUnitPropertyID id;
        AudioUnitPropertyListenerProc proc;
        void* refCon;
    };

    static bool ValidScope(AudioUnitScope scope) { return scope <= kAudioUnitScope_Part; }
    void ReallocateBuffers();

    ComponentInstance componentInstance;
    AUScope globalScope, inputScope, outputScope, groupScope, partScope;
    std::atomic<bool> initialized{false};
    UInt32 maxFramesPerSlice = kDefaultMaxFramesPerSlice;
    HostCallbackInfo hostCallbacks{};
    std::atomic<HostCallback_GetBeatAndTempo> beatAndTempo{nullptr};
    std::atomic<void*> hostUserData{nullptr};
    std::vector<PropertyListener> listeners;
    std::string presetName = "Untitled";
};

// Exceptions a unit may throw from any operation; the entry answers their status.
struct AUException
{
    OSStatus status;
};
