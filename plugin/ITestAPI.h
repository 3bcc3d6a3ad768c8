#pragma once

#include <string>

// The plug-in's test interface, reached by hosts and test rigs through the 'VelX' vendor call:
// named test values, the preset walk by preset id, and named functions.
class ITestAPI
{
public:
    virtual ~ITestAPI() = default;

    virtual int isTestAPIAvailable() = 0;
    virtual float getTestParameter(const char* name) = 0;
    virtual int setTestParameter(const char* name, float value) = 0;
    // -1 gives the first preset id; the last gives -1.
    virtual int getNextPresetID(int presetId) = 0;
    virtual void loadPreset(int presetId) = 0;
    virtual std::string getPresetName(int presetId) = 0;
    virtual float invokeFunction(const char* name, float value) = 0;
};
