#pragma once

// MIDI intake of a unit. Every short message a host sends is split into its status (the high
// nibble of the status byte) and its channel (the low nibble) and handed to HandleMidiEvent; the
// default sorts channel messages out to one handler each, and only while the unit is initialised.
// System-exclusive messages go to HandleSysEx.

#include "AUTypes.h"

class AUBase;

class AUMIDIBase
{
public:
    explicit AUMIDIBase(AUBase& base) : midiBase(base) {}
    virtual ~AUMIDIBase() = default;

    AUMIDIBase(const AUMIDIBase&) = delete;
    AUMIDIBase& operator=(const AUMIDIBase&) = delete;

    // A short message: status byte (with channel), two data bytes, its frame in the next render.
    OSStatus MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame);
    OSStatus SysEx(const UInt8* inData, UInt32 inLength);

    // status: 0x80 to 0xF0 (high nibble only); channel: 0 to 15 (for system messages, the low
    // nibble of their status byte).
    virtual OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2,
                                     UInt32 inStartFrame);
    virtual OSStatus HandleSysEx(const UInt8* inData, UInt32 inLength) { return noErr; }

    virtual OSStatus HandleNoteOn(UInt8 channel, UInt8 note, UInt8 velocity, UInt32 startFrame) { return noErr; }
    virtual OSStatus HandleNoteOff(UInt8 channel, UInt8 note, UInt8 velocity, UInt32 startFrame) { return noErr; }
    virtual OSStatus HandleControlChange(UInt8 channel, UInt8 controller, UInt8 value, UInt32 startFrame) { return noErr; }
    virtual OSStatus HandlePitchWheel(UInt8 channel, UInt8 lsb, UInt8 msb, UInt32 startFrame) { return noErr; }
    virtual OSStatus HandleProgramChange(UInt8 channel, UInt8 program) { return noErr; }
    virtual OSStatus HandleChannelPressure(UInt8 channel, UInt8 value, UInt32 startFrame) { return noErr; }
    virtual OSStatus HandlePolyPressure(UInt8 channel, UInt8 note, UInt8 value, UInt32 startFrame) { return noErr; }

    // The MIDI selectors; badComponentSelector for others.
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, AUMIDIBase* This);

private:
    AUBase& midiBase;
};
