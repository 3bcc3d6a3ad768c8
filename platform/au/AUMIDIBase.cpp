/*
 * Carries a host's MIDI call from its parameter slots to one virtual handler. The static dispatch
 * decodes the slots and calls MIDIEvent or SysEx, which pass the message to HandleMidiEvent or
 * HandleSysEx; the handler's status travels back unchanged as the answer. Only short messages are
 * held to the unit's initialised state here.
 */
#include "AUMIDIBase.h"

#include "AUBase.h"

OSStatus AUMIDIBase::MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame)
{
    // 0x93 splits into status 0x90 and channel 3; bits above the low byte are dropped.
    const auto status = static_cast<UInt8>(inStatus & 0xF0);
    const auto channel = static_cast<UInt8>(inStatus & 0x0F);
    return HandleMidiEvent(status, channel, static_cast<UInt8>(inData1), static_cast<UInt8>(inData2),
                           inOffsetSampleFrame);
}

OSStatus AUMIDIBase::SysEx(const UInt8* inData, UInt32 inLength)
{
    // Null with length 0 still goes through, so a HandleSysEx override must check the length
    // before reading.
    if (inData == nullptr && inLength > 0)
        return kAudio_ParamError;
    return HandleSysEx(inData, inLength);
}

OSStatus AUMIDIBase::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 inStartFrame)
{
    if (!midiBase.IsInitialized())
        return kAudioUnitErr_Uninitialized;
    switch (status)
    {
    case 0x90:
        // A note-on with velocity 0 is MIDI's second spelling of note-off.
        return data2 != 0 ? HandleNoteOn(channel, data1, data2, inStartFrame)
                          : HandleNoteOff(channel, data1, data2, inStartFrame);
    case 0x80: return HandleNoteOff(channel, data1, data2, inStartFrame);
    case 0xA0: return HandlePolyPressure(channel, data1, data2, inStartFrame);
    case 0xB0: return HandleControlChange(channel, data1, data2, inStartFrame);
    case 0xC0: return HandleProgramChange(channel, data1);
    case 0xD0: return HandleChannelPressure(channel, data1, inStartFrame);
    case 0xE0: return HandlePitchWheel(channel, data1, data2, inStartFrame);
    // System messages (0xF0) end here too: ignored, yet reported as success.
    default: return noErr;
    }
}

OSStatus AUMIDIBase::ComponentEntryDispatch(ComponentParameters* params, AUMIDIBase* This)
{
    if (params == nullptr || This == nullptr)
        return kAudio_ParamError;
    const std::intptr_t* a = params->params;
    auto u32 = [](std::intptr_t slot) { return static_cast<UInt32>(static_cast<std::uintptr_t>(slot)); };
    switch (params->what)
    {
    case kMusicDeviceMIDIEventSelect:
        return This->MIDIEvent(u32(a[0]), u32(a[1]), u32(a[2]), u32(a[3]));
    case kMusicDeviceSysExSelect:
        return This->SysEx(reinterpret_cast<const UInt8*>(a[0]), u32(a[1]));
    default:
        return badComponentSelector;
    }
}
