#pragma once

#include "ControlMapClient.h"
#include "MidiNRPNHandler.h"

class MidiNRPNListener;

// A plug-in instance's MIDI control mapping: the RPN/NRPN decoder (reporting to the instance)
// and the instance's client of the shared configurations.
class ControlManager : public MidiNRPNHandler
{
public:
    explicit ControlManager(MidiNRPNListener* listener);
    ~ControlManager() override;

    ControlMapClient& getControlMapClient() { return mClient; }
    const ControlMapClient& getControlMapClient() const { return mClient; }

private:
    ControlMapClient mClient;
};
