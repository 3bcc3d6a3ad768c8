#pragma once

// Component instances and the calls of the Audio Unit interface, both sides of the entry.
//
// A host opens a unit from a component entry it looked up in the unit's shared object: it makes a
// ComponentInstanceRecord, which names the entry, the unit's description and the host's services,
// and calls the entry with the open selector; the unit stores its object in the record. Every call
// after that (AudioUnitInitialize, AudioUnitRender, MusicDeviceMIDIEvent, ...) packs its arguments
// into ComponentParameters and goes through the entry. The record is plain data, so a host and the
// units it loads may each link their own copy of this code.
//
// The host's services are the calls a unit makes back into its host. On the Mac they are system
// calls; here the host hands them over in the record: the event notification behind
// AUEventListenerNotify, which the unit calls from any thread (its render thread included), so a
// host's implementation must neither block nor allocate.

#include "AUTypes.h"

struct AUHostServices
{
    UInt32 size;                 // sizeof(AUHostServices) of the host's copy
    void (*notifyEvent)(void* hostData, const AudioUnitEvent* event);
};

struct ComponentInstanceRecord
{
    UInt32 magic;                        // kComponentInstanceMagic while open
    UInt32 reserved;
    ComponentEntryProc entry;
    void* storage;                       // the unit's object, set by the unit at open
    ComponentDescription description;
    UInt32 reserved2;
    const AUHostServices* host;          // may be null: no listeners
    void* hostData;
};

constexpr UInt32 kComponentInstanceMagic = auFourCC("kaui");

static_assert(offsetof(ComponentInstanceRecord, entry) == 8);
static_assert(offsetof(ComponentInstanceRecord, host) == 48);

// ---- host side ---------------------------------------------------------------------------------

// Makes an instance record, calls the entry's open selector and answers the instance in `out`
// (null on failure, with the entry's status).
OSStatus OpenAComponent(ComponentEntryProc entry, const ComponentDescription& description,
                        const AUHostServices* host, void* hostData, ComponentInstance* out);
// Calls the close selector and frees the record.
OSStatus CloseComponent(ComponentInstance ci);
// The version selector.
OSStatus CallComponentVersion(ComponentInstance ci);
// The can-do selector: 1 when the unit handles `selector`.
OSStatus CallComponentCanDo(ComponentInstance ci, SInt16 selector);

OSStatus AudioUnitInitialize(AudioUnit ci);
OSStatus AudioUnitUninitialize(AudioUnit ci);
OSStatus AudioUnitGetPropertyInfo(AudioUnit ci, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, bool* outWritable);
OSStatus AudioUnitGetProperty(AudioUnit ci, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, UInt32* ioDataSize);
OSStatus AudioUnitSetProperty(AudioUnit ci, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, UInt32 inDataSize);
OSStatus AudioUnitGetParameter(AudioUnit ci, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue);
OSStatus AudioUnitSetParameter(AudioUnit ci, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value,
                               UInt32 bufferOffsetInFrames);
OSStatus AudioUnitScheduleParameters(AudioUnit ci, const AudioUnitParameterEvent* events, UInt32 count);
OSStatus AudioUnitReset(AudioUnit ci, AudioUnitScope scope, AudioUnitElement element);
OSStatus AudioUnitAddPropertyListener(AudioUnit ci, AudioUnitPropertyID id,
                                      AudioUnitPropertyListenerProc proc, void* refCon);
OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit ci, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* refCon);
OSStatus AudioUnitAddRenderNotify(AudioUnit ci, AURenderCallback proc, void* refCon);
OSStatus AudioUnitRemoveRenderNotify(AudioUnit ci, AURenderCallback proc, void* refCon);
OSStatus AudioUnitRender(AudioUnit ci, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                         UInt32 inNumberFrames, AudioBufferList* ioData);

OSStatus MusicDeviceMIDIEvent(AudioUnit ci, UInt32 status, UInt32 data1, UInt32 data2,
                              UInt32 offsetSampleFrame);
OSStatus MusicDeviceSysEx(AudioUnit ci, const UInt8* data, UInt32 length);
OSStatus MusicDevicePrepareInstrument(AudioUnit ci, MusicDeviceInstrumentID instrument);
OSStatus MusicDeviceReleaseInstrument(AudioUnit ci, MusicDeviceInstrumentID instrument);
OSStatus MusicDeviceStartNote(AudioUnit ci, MusicDeviceInstrumentID instrument, MusicDeviceGroupID group,
                              NoteInstanceID* outNote, UInt32 offsetSampleFrame,
                              const MusicDeviceNoteParams* params);
OSStatus MusicDeviceStopNote(AudioUnit ci, MusicDeviceGroupID group, NoteInstanceID note,
                             UInt32 offsetSampleFrame);

// ---- unit side ---------------------------------------------------------------------------------

void SetComponentInstanceStorage(ComponentInstance ci, void* storage);
void* GetComponentInstanceStorage(ComponentInstance ci);

// Sets a parameter of a unit through its entry, as a host's parameter change does. Listeners are
// not told here; AUEventListenerNotify tells them.
OSStatus AUParameterSet(void* sendingListener, void* sendingObject, const AudioUnitParameter* parameter,
                        AudioUnitParameterValue value, UInt32 bufferOffsetInFrames);
// Hands the event to the services of the host that opened the event's unit (parameter events name
// the unit in mParameter, property events in mProperty). Never blocks and never allocates here.
OSStatus AUEventListenerNotify(void* sendingListener, void* sendingObject, const AudioUnitEvent* event);

// ---- argument packing, for entries ------------------------------------------------------------

// The call's argument slots; floats travel as their bit pattern.
inline std::intptr_t auFloatSlot(float f)
{
    UInt32 bits;
    static_assert(sizeof bits == sizeof f);
    __builtin_memcpy(&bits, &f, sizeof bits);
    return static_cast<std::intptr_t>(bits);
}
inline float auSlotFloat(std::intptr_t slot)
{
    const auto bits = static_cast<UInt32>(static_cast<std::uintptr_t>(slot));
    float f;
    __builtin_memcpy(&f, &bits, sizeof f);
    return f;
}
