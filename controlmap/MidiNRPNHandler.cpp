#include "MidiNRPNHandler.h"

#include "MidiNRPNListener.h"

#include <algorithm>

MidiNRPNHandler::MidiNRPNHandler(MidiNRPNListener* listener) : mListener(listener) {}

int MidiNRPNHandler::handleNRPNCtrlMessage(int controller, int value)
{
    // Only the low eight bits are kept; a selection of one kind always clears the other, so at
    // most one of the two pairs is selected.
    const auto byte = static_cast<uint8_t>(value & 0xff);
    switch (controller)
    {
    case kRPNMsb:
        mRPNMsb = byte;
        mNRPNMsb = mNRPNLsb = kNull;
        return 1;
    case kRPNLsb:
        mRPNLsb = byte;
        mNRPNMsb = mNRPNLsb = kNull;
        return 1;
    case kNRPNMsb:
        mNRPNMsb = byte;
        mRPNMsb = mRPNLsb = kNull;
        return 1;
    case kNRPNLsb:
        mNRPNLsb = byte;
        mRPNMsb = mRPNLsb = kNull;
        return 1;
    case kDataEntry:
        break;
    default:
        return 0;
    }

    // The selection stays after data entry: further values go to the same parameter.
    if (!(mRPNMsb == kNull && mRPNLsb == kNull))
    {
        if (mRPNMsb == 0 && mRPNLsb == 0 && mListener != nullptr)
            mListener->receivedPitchBendRange(std::clamp(value, 0, kMaxPitchBendRange));
    }
    else if (!(mNRPNMsb == kNull && mNRPNLsb == kNull))
    {
        if (mListener != nullptr)
            mListener->receivedNRPN(mNRPNMsb * 128 + mNRPNLsb, value);
    }
    return 1;
}
