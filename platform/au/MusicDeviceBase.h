#pragma once

// Base of an instrument unit: the Audio Unit base with MIDI intake, and the note calls of the
// music device interface. Notes that arrive as MIDI reach StartNote and StopNote by default.

#include "AUBase.h"
#include "AUMIDIBase.h"

class MusicDeviceBase : public AUBase, public AUMIDIBase
{
public:
    MusicDeviceBase(ComponentInstance instance, UInt32 numInputs, UInt32 numOutputs, UInt32 numGroups = 0,
                    UInt32 numParts = 0);

    virtual OSStatus PrepareInstrument(MusicDeviceInstrumentID instrument) { return noErr; }
    virtual OSStatus ReleaseInstrument(MusicDeviceInstrumentID instrument) { return noErr; }
    virtual OSStatus StartNote(MusicDeviceInstrumentID instrument, MusicDeviceGroupID group,
                               NoteInstanceID* outNoteInstanceID, UInt32 offsetSampleFrame,
                               const MusicDeviceNoteParams& params)
    {
        return noErr;
    }
    virtual OSStatus StopNote(MusicDeviceGroupID group, NoteInstanceID note, UInt32 offsetSampleFrame) { return noErr; }

    OSStatus HandleNoteOn(UInt8 channel, UInt8 note, UInt8 velocity, UInt32 startFrame) override;
    OSStatus HandleNoteOff(UInt8 channel, UInt8 note, UInt8 velocity, UInt32 startFrame) override;

    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, bool& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;

    // The music device and MIDI selectors, then everything AUBase handles.
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, MusicDeviceBase* This);
};
