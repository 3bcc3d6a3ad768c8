#pragma once

// The effect bridge's unit: kleovarn V Trelline Efx as a music effect.

#include "VstAU.h"
#include "Vst2AUView.h"

class KleovarnVAUEfx : public VstAU
{
public:
    explicit KleovarnVAUEfx(ComponentInstance ci) : VstAU(ci) {}

    // Runs the unit's own initialisation first, so that a host asking for the version before it
    // initialises already has the plug-in loaded; its status does not change the answer.
    OSStatus Version() override;
    PlistRef getCocoaViewClassName() override;
    const char* getVstFileName() override { return "kleovarn V Trelline Efx.so"; }
    OSType getSubType() override { return auFourCC("klex"); }
    OSType getManufacturer() override { return auFourCC("Velm"); }
};

// The effect's view factory.
class KleovarnVEfxUICreationClass : public kleo::aubridge::Vst2AUUICreation
{
public:
    PlistRef description() override;
};
