#pragma once

#include <cstdint>

class MidiNRPNListener;

// Follows the controller sequences that select a registered or non-registered parameter
// (controllers 101/100 and 99/98) and set its value (data entry, controller 6). Reports the
// pitch-bend range and every NRPN value. One per plug-in instance, used only on the audio
// thread.
class MidiNRPNHandler
{
public:
    static constexpr int kDataEntry = 6;
    static constexpr int kNRPNLsb = 98;
    static constexpr int kNRPNMsb = 99;
    static constexpr int kRPNLsb = 100;
    static constexpr int kRPNMsb = 101;
    // 127/127 is the MIDI null parameter number: nothing selected.
    static constexpr uint8_t kNull = 127;
    static constexpr int kMaxPitchBendRange = 96;

    explicit MidiNRPNHandler(MidiNRPNListener* listener);
    virtual ~MidiNRPNHandler() = default;

    // 1 when the controller is one of the decoder's five (the message is consumed, whether or
    // not anything was reported); 0 for any other controller, which leaves the state alone.
    int handleNRPNCtrlMessage(int controller, int value);

    uint8_t getRPNMsb() const { return mRPNMsb; }
    uint8_t getRPNLsb() const { return mRPNLsb; }
    uint8_t getNRPNMsb() const { return mNRPNMsb; }
    uint8_t getNRPNLsb() const { return mNRPNLsb; }

private:
    MidiNRPNListener* mListener;
    uint8_t mRPNMsb = kNull;
    uint8_t mRPNLsb = kNull;
    uint8_t mNRPNMsb = kNull;
    uint8_t mNRPNLsb = kNull;
};
