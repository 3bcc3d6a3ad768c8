#pragma once

// How a motion recorder tells its owner (the engine) that a recording started or ended.
// Both calls come from the audio thread, inside the recorder's block.
class IAutomationRecorderEvent
{
public:
    virtual ~IAutomationRecorderEvent() = default;

    // A note started a recording on recorder `recorderIndex`.
    virtual void RecordTrigged(int recorderIndex) = 0;

    // A recording ended (note-off or full curve). `destination` is the parameter index that
    // was recorded, or -1 when no parameter moved; `endLocator` (-1..1, may sit a hair above 1
    // when the curve filled up) is where the recorded part of the curve ends.
    virtual void RecordStopped(int recorderIndex, int destination, int recorderNumber,
                               float endLocator) = 0;
};
