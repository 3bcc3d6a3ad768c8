#pragma once

// The instrument bridge's unit: kleovarn V Trelline as a music device.

#include "VstAU.h"
#include "Vst2AUView.h"

class KleovarnVAU : public VstAU
{
public:
    explicit KleovarnVAU(ComponentInstance ci) : VstAU(ci) {}

    // Runs the unit's own initialisation first, so that a host asking for the version before it
    // initialises already has the plug-in loaded; its status does not change the answer.
    OSStatus Version() override;
    PlistRef getCocoaViewClassName() override;
    const char* getVstFileName() override { return "kleovarn V Trelline.so"; }
    OSType getSubType() override { return auFourCC("kleo"); }
    OSType getManufacturer() override { return auFourCC("Velm"); }
};

// The instrument's view factory.
class KleovarnVUICreationClass : public kleo::aubridge::Vst2AUUICreation
{
public:
    PlistRef description() override;
};
