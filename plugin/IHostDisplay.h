#pragma once

// The host's display of the plug-in's program and parameters (the VST base's updateDisplay):
// asked to refresh after a preset load changed every value at once.
class IHostDisplay
{
public:
    virtual ~IHostDisplay() = default;
    virtual bool updateDisplay() = 0;
};
