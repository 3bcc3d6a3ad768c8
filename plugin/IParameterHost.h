#pragma once

// The host's side of parameter changes: the VST base tells the host of an automated change
// (audioMasterAutomate). Only the host-visible parameters 0..47 ever reach it.
class IParameterHost
{
public:
    virtual ~IParameterHost() = default;
    virtual void notifyAutomated(int index, float value) = 0;
};
