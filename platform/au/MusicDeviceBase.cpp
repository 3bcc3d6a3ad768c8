/*
 * Joins the audio unit base and the MIDI intake into an instrument. MIDI notes become StartNote
 * and StopNote calls, the same two methods the music device's own note selectors reach. Selectors
 * and properties are matched here first; the rest fall through to AUBase.
 */
#include "MusicDeviceBase.h"

// The MIDI side receives the AUBase part of this same object, so its initialised check reads this
// unit's state.
MusicDeviceBase::MusicDeviceBase(ComponentInstance instance, UInt32 numInputs, UInt32 numOutputs, UInt32 numGroups,
                                 UInt32 numParts)
    : AUBase(instance, numInputs, numOutputs, numGroups, numParts), AUMIDIBase(static_cast<AUBase&>(*this))
{
}

OSStatus MusicDeviceBase::HandleNoteOn(UInt8 channel, UInt8 note, UInt8 velocity, UInt32 startFrame)
{
    // The 2 counts the values that follow. Note 60 at velocity 100 becomes {2, 60.0, 100.0}:
    // velocity keeps its MIDI scale.
    MusicDeviceNoteParams params{2, static_cast<Float32>(note), static_cast<Float32>(velocity)};
    // Gives StartNote somewhere to write an id; it is dropped on return, as HandleNoteOff names
    // the note by channel and number.
    NoteInstanceID id = 0;
    return StartNote(0xFFFFFFFFu, channel, &id, startFrame, params);
}

OSStatus MusicDeviceBase::HandleNoteOff(UInt8 channel, UInt8 note, UInt8, UInt32 startFrame)
{
    // The note number travels as the note's id; the release velocity is not passed on.
    return StopNote(channel, note, startFrame);
}

OSStatus MusicDeviceBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                          UInt32& outDataSize, bool& outWritable)
{
    if (id == kMusicDeviceProperty_InstrumentCount)
    {
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(UInt32);
        outWritable = false;
        return noErr;
    }
    return AUBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus MusicDeviceBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                      void* outData)
{
    // Matched for every scope and element; outData needs room for the UInt32 that GetPropertyInfo
    // reports.
    if (id == kMusicDeviceProperty_InstrumentCount)
    {
        *static_cast<UInt32*>(outData) = 0;
        return noErr;
    }
    return AUBase::GetProperty(id, scope, element, outData);
}

OSStatus MusicDeviceBase::ComponentEntryDispatch(ComponentParameters* params, MusicDeviceBase* This)
{
    if (params == nullptr || This == nullptr)
        return kAudio_ParamError;
    const std::intptr_t* a = params->params;
    auto u32 = [](std::intptr_t slot) { return static_cast<UInt32>(static_cast<std::uintptr_t>(slot)); };
    switch (params->what)
    {
    case kMusicDeviceMIDIEventSelect:
    case kMusicDeviceSysExSelect:
        return AUMIDIBase::ComponentEntryDispatch(params, This);
    case kMusicDevicePrepareInstrumentSelect:
        return This->PrepareInstrument(u32(a[0]));
    case kMusicDeviceReleaseInstrumentSelect:
        return This->ReleaseInstrument(u32(a[0]));
    case kMusicDeviceStartNoteSelect:
    {
        const auto* noteParams = reinterpret_cast<const MusicDeviceNoteParams*>(a[4]);
        // StartNote gets the record itself, so null must stop here; the id pointer in a[2] is
        // passed on as it came, even null.
        if (noteParams == nullptr)
            return kAudio_ParamError;
        return This->StartNote(u32(a[0]), u32(a[1]), reinterpret_cast<NoteInstanceID*>(a[2]), u32(a[3]), *noteParams);
    }
    case kMusicDeviceStopNoteSelect:
        return This->StopNote(u32(a[0]), u32(a[1]), u32(a[2]));
    case kComponentCanDoSelect:
        // The first slot holds the selector being asked about, and 1 means yes rather than an
        // error. A selector added to the outer switch needs its case here too, or the question
        // goes to AUBase.
        switch (static_cast<SInt16>(a[0]))
        {
        case kMusicDeviceMIDIEventSelect:
        case kMusicDeviceSysExSelect:
        case kMusicDevicePrepareInstrumentSelect:
        case kMusicDeviceReleaseInstrumentSelect:
        case kMusicDeviceStartNoteSelect:
        case kMusicDeviceStopNoteSelect:
            return 1;
        default:
            return AUBase::ComponentEntryDispatch(params, This);
        }
    default:
        return AUBase::ComponentEntryDispatch(params, This);
    }
}
