#pragma once

// Told by the RPN/NRPN decoder what a data-entry message set.
class MidiNRPNListener
{
public:
    // number = NRPN MSB * 128 + NRPN LSB; value = the data-entry value as received.
    virtual void receivedNRPN(int number, int value) = 0;
    // Pitch-bend sensitivity (registered parameter 0/0), clamped to 0..96 semitones.
    virtual void receivedPitchBendRange(int semitones) = 0;

protected:
    ~MidiNRPNListener() = default;
};
