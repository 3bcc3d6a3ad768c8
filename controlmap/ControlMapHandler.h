#pragma once

// Receives the smoothed parameter values of a configuration (the plug-in sets the parameter).
// Called on the audio thread, once per mapping step for every entry that is still moving.
class ControlMapHandler
{
public:
    virtual void handleControl(int param, float value) = 0;

protected:
    ~ControlMapHandler() = default;
};
