#pragma once

// The part of the MIDI intake's processing state that parameter application reads or sets.
class IProcessState
{
public:
    virtual ~IProcessState() = default;

    // Beats per minute, fed by the host tempo and the MIDI clock.
    virtual double GetTempo() = 0;
    // 0 accepts every channel, 1..16 that channel only.
    virtual void SetSelectedMidiChannel(long channel) = 0;
    virtual long GetSelectedMidiChannel() = 0;
};
