/*
 * Carries calls across a component entry in both directions. The host-side functions each reduce a
 * typed call to a selector and a row of integer slots, and they all go through call(), which
 * checks the record and hands the entry the unit's stored object. OpenAComponent has to come first
 * because it builds the record the others need, and CloseComponent last because it frees it. The
 * unit side works on the same record: its storage setter supplies the object that call() passes
 * on, and AUEventListenerNotify runs the other way, from the unit to the host's services.
 */
#include "AUComponent.h"

#include <cstdlib>
#include <initializer_list>

namespace
{
// Null is tested before the record is read. A non-null handle must still point to readable memory
// for the magic test to mean anything.
bool isOpen(ComponentInstance ci)
{
    return ci != nullptr && ci->magic == kComponentInstanceMagic && ci->entry != nullptr;
}

// The position of an argument in the list is its slot number, so the order must match what the
// entry unpacks. During the open call the stored object is still null, which is why open passes
// the instance itself as an argument.
OSStatus call(ComponentInstance ci, SInt16 what, std::initializer_list<std::intptr_t> args)
{
    if (!isOpen(ci))
        return invalidComponentID;
    ComponentParameters params{};
    params.what = what;
    std::size_t i = 0;
    // The longest list here has five arguments. The loop has no bound of its own, so a new
    // selector with more must still fit the params array.
    for (const std::intptr_t a : args)
        params.params[i++] = a;
    // The size is in bytes: five arguments with 8-byte slots give 40. A UInt8 can describe at most
    // 31 such slots.
    params.paramSize = static_cast<UInt8>(i * sizeof(std::intptr_t));
    return ci->entry(&params, ci->storage);
}

template <typename T>
std::intptr_t slot(T* p)
{
    return reinterpret_cast<std::intptr_t>(p);
}

// Widens without a sign: where slots are 64 bits, 0xFFFFFFFF arrives as 4294967295, not as -1.
std::intptr_t slot(UInt32 v)
{
    return static_cast<std::intptr_t>(v);
}
} // namespace

OSStatus OpenAComponent(ComponentEntryProc entry, const ComponentDescription& description,
                        const AUHostServices* host, void* hostData, ComponentInstance* out)
{
    if (out == nullptr)
        return kAudio_ParamError;
    *out = nullptr;
    if (entry == nullptr)
        return invalidComponentID;
    // Zeroed memory leaves the storage pointer null until the unit sets it.
    auto* ci = static_cast<ComponentInstanceRecord*>(std::calloc(1, sizeof(ComponentInstanceRecord)));
    if (ci == nullptr)
        return memFullErr;
    // The magic and the entry must be in place before the open call below, or call() would refuse
    // the new record.
    ci->magic = kComponentInstanceMagic;
    ci->entry = entry;
    ci->description = description;
    // Only the pointer is kept, so the host's services must outlive the instance.
    ci->host = host;
    ci->hostData = hostData;
    const OSStatus status = call(ci, kComponentOpenSelect, {slot(ci)});
    // A refused open gets no close selector, so the entry has to release whatever it made before
    // it answers an error.
    if (status != noErr)
    {
        ci->magic = 0;
        std::free(ci);
        return status;
    }
    *out = ci;
    return noErr;
}

// The record is freed whatever the unit answers. A failing status is only passed on, and the
// handle cannot be used again.
OSStatus CloseComponent(ComponentInstance ci)
{
    if (!isOpen(ci))
        return invalidComponentID;
    // The record is still whole while the unit closes, so the unit can still reach its storage and
    // host from it.
    const OSStatus status = call(ci, kComponentCloseSelect, {slot(ci)});
    ci->magic = 0;
    std::free(ci);
    return status;
}

OSStatus CallComponentVersion(ComponentInstance ci)
{
    // The answer is the version number itself, carried in the status type; an instance that is not
    // open answers invalidComponentID by the same route.
    return call(ci, kComponentVersionSelect, {});
}

OSStatus CallComponentCanDo(ComponentInstance ci, SInt16 selector)
{
    // The selector keeps its sign: -1 stays -1 in the slot.
    return call(ci, kComponentCanDoSelect, {static_cast<std::intptr_t>(selector)});
}

OSStatus AudioUnitInitialize(AudioUnit ci)
{
    return call(ci, kAudioUnitInitializeSelect, {});
}

OSStatus AudioUnitUninitialize(AudioUnit ci)
{
    return call(ci, kAudioUnitUninitializeSelect, {});
}

OSStatus AudioUnitGetPropertyInfo(AudioUnit ci, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, bool* outWritable)
{
    // The last two slots hold addresses, so the entry writes its answers straight into the
    // caller's variables.
    return call(ci, kAudioUnitGetPropertyInfoSelect,
                {slot(id), slot(scope), slot(element), slot(outDataSize), slot(outWritable)});
}

OSStatus AudioUnitGetProperty(AudioUnit ci, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, UInt32* ioDataSize)
{
    return call(ci, kAudioUnitGetPropertySelect,
                {slot(id), slot(scope), slot(element), slot(outData), slot(ioDataSize)});
}

OSStatus AudioUnitSetProperty(AudioUnit ci, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, UInt32 inDataSize)
{
    return call(ci, kAudioUnitSetPropertySelect,
                {slot(id), slot(scope), slot(element), slot(inData), slot(inDataSize)});
}

OSStatus AudioUnitGetParameter(AudioUnit ci, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue)
{
    return call(ci, kAudioUnitGetParameterSelect, {slot(id), slot(scope), slot(element), slot(outValue)});
}

OSStatus AudioUnitSetParameter(AudioUnit ci, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value,
                               UInt32 bufferOffsetInFrames)
{
    // The value needs auFloatSlot: 1.0 travels as the bits 0x3F800000. Given to slot(), it would
    // convert to a whole number, and 0.5 would arrive as 0.
    return call(ci, kAudioUnitSetParameterSelect,
                {slot(id), slot(scope), slot(element), auFloatSlot(value), slot(bufferOffsetInFrames)});
}

OSStatus AudioUnitScheduleParameters(AudioUnit ci, const AudioUnitParameterEvent* events, UInt32 count)
{
    // One selector call covers the whole batch; only the array's address and length travel.
    return call(ci, kAudioUnitScheduleParametersSelect, {slot(events), slot(count)});
}

OSStatus AudioUnitReset(AudioUnit ci, AudioUnitScope scope, AudioUnitElement element)
{
    return call(ci, kAudioUnitResetSelect, {slot(scope), slot(element)});
}

OSStatus AudioUnitAddPropertyListener(AudioUnit ci, AudioUnitPropertyID id,
                                      AudioUnitPropertyListenerProc proc, void* refCon)
{
    return call(ci, kAudioUnitAddPropertyListenerSelect,
                {slot(id), reinterpret_cast<std::intptr_t>(proc), slot(refCon)});
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit ci, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* refCon)
{
    return call(ci, kAudioUnitRemovePropertyListenerWithUserDataSelect,
                {slot(id), reinterpret_cast<std::intptr_t>(proc), slot(refCon)});
}

OSStatus AudioUnitAddRenderNotify(AudioUnit ci, AURenderCallback proc, void* refCon)
{
    return call(ci, kAudioUnitAddRenderNotifySelect, {reinterpret_cast<std::intptr_t>(proc), slot(refCon)});
}

OSStatus AudioUnitRemoveRenderNotify(AudioUnit ci, AURenderCallback proc, void* refCon)
{
    return call(ci, kAudioUnitRemoveRenderNotifySelect, {reinterpret_cast<std::intptr_t>(proc), slot(refCon)});
}

OSStatus AudioUnitRender(AudioUnit ci, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                         UInt32 inNumberFrames, AudioBufferList* ioData)
{
    // Also the way an input element pulls from a connected unit. Packing the arguments uses only
    // the stack, so this layer adds no allocation on the render thread.
    return call(ci, kAudioUnitRenderSelect,
                {slot(ioActionFlags), slot(inTimeStamp), slot(inOutputBusNumber), slot(inNumberFrames),
                 slot(ioData)});
}

OSStatus MusicDeviceMIDIEvent(AudioUnit ci, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame)
{
    return call(ci, kMusicDeviceMIDIEventSelect, {slot(status), slot(data1), slot(data2), slot(offsetSampleFrame)});
}

OSStatus MusicDeviceSysEx(AudioUnit ci, const UInt8* data, UInt32 length)
{
    // The bytes are not copied here and must stay readable until the call returns.
    return call(ci, kMusicDeviceSysExSelect, {slot(data), slot(length)});
}

OSStatus MusicDevicePrepareInstrument(AudioUnit ci, MusicDeviceInstrumentID instrument)
{
    return call(ci, kMusicDevicePrepareInstrumentSelect, {slot(instrument)});
}

OSStatus MusicDeviceReleaseInstrument(AudioUnit ci, MusicDeviceInstrumentID instrument)
{
    return call(ci, kMusicDeviceReleaseInstrumentSelect, {slot(instrument)});
}

OSStatus MusicDeviceStartNote(AudioUnit ci, MusicDeviceInstrumentID instrument, MusicDeviceGroupID group,
                              NoteInstanceID* outNote, UInt32 offsetSampleFrame,
                              const MusicDeviceNoteParams* params)
{
    return call(ci, kMusicDeviceStartNoteSelect,
                {slot(instrument), slot(group), slot(outNote), slot(offsetSampleFrame), slot(params)});
}

OSStatus MusicDeviceStopNote(AudioUnit ci, MusicDeviceGroupID group, NoteInstanceID note, UInt32 offsetSampleFrame)
{
    return call(ci, kMusicDeviceStopNoteSelect, {slot(group), slot(note), slot(offsetSampleFrame)});
}

// ---- unit side ---------------------------------------------------------------------------------

void SetComponentInstanceStorage(ComponentInstance ci, void* storage)
{
    // The object set here is what the next call() passes to the entry; the call in progress keeps
    // the pointer it was given.
    if (ci != nullptr)
        ci->storage = storage;
}

void* GetComponentInstanceStorage(ComponentInstance ci)
{
    return ci != nullptr ? ci->storage : nullptr;
}

// The two sender arguments are ignored. A parameter whose unit is null or not open ends in
// invalidComponentID, from the check in call().
OSStatus AUParameterSet(void*, void*, const AudioUnitParameter* parameter, AudioUnitParameterValue value,
                        UInt32 bufferOffsetInFrames)
{
    if (parameter == nullptr)
        return kAudio_ParamError;
    return AudioUnitSetParameter(parameter->mAudioUnit, parameter->mParameterID, parameter->mScope,
                                 parameter->mElement, value, bufferOffsetInFrames);
}

OSStatus AUEventListenerNotify(void*, void*, const AudioUnitEvent* event)
{
    if (event == nullptr)
        return kAudio_ParamError;
    // The event type decides which member of the argument names the unit: a property change uses
    // mProperty, all other types use mParameter.
    const AudioUnit unit = event->mEventType == kAudioUnitEvent_PropertyChange ? event->mArgument.mProperty.mAudioUnit
                                                                              : event->mArgument.mParameter.mAudioUnit;
    if (!isOpen(unit))
        return invalidComponentID;
    const AUHostServices* host = unit->host;
    // The host may have been built with a shorter struct, so the size is tested before the field
    // is read. With 8-byte pointers the field ends at byte 16, and a host that reports 8 is
    // skipped.
    if (host != nullptr && host->size >= offsetof(AUHostServices, notifyEvent) + sizeof host->notifyEvent &&
        host->notifyEvent != nullptr)
        host->notifyEvent(unit->hostData, event);
    // An event with no host service to receive it still counts as delivered.
    return noErr;
}
