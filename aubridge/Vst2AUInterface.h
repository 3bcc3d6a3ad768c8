#pragma once

#include "AUTypes.h"

// What a product tells the bridge about itself.
class Vst2AUInterface
{
public:
    virtual ~Vst2AUInterface() = default;
    // The name the host looks the view factory up by; a new string for the caller to release.
    virtual PlistRef getCocoaViewClassName() = 0;
    // The plug-in's file in the plug-in folder.
    virtual const char* getVstFileName() = 0;
    virtual OSType getSubType() = 0;
    virtual OSType getManufacturer() = 0;
};
