#include "KleovarnVAU.h"

#include "AUEntry.h"
#include "KleovarnVProductDescription.h"

#define KLEO_AU_EXPORT extern "C" __attribute__((visibility("default")))

OSStatus KleovarnVAU::Version()
{
    loadForVersion();
    return static_cast<OSStatus>(KleovarnVProductDescription::kVersionNumber);
}

PlistRef KleovarnVAU::getCocoaViewClassName()
{
    return plistNewString("KleovarnVUICreationClass");
}

PlistRef KleovarnVUICreationClass::description()
{
    return plistNewString(KleovarnVProductDescription::instance().getName().c_str());
}

// ---- the shared object's exports --------------------------------------------------------------

KLEO_AU_EXPORT OSStatus kleoVarnAUEntry(ComponentParameters* params, void* storage)
{
    return AUComponentEntry<KleovarnVAU>::Dispatch(params, storage);
}

// No view component of the old kind: the view comes from the factory below.
KLEO_AU_EXPORT OSStatus kleoVarnAUViewEntry(ComponentParameters*, void*)
{
    return 0;
}

// The view factory, looked up by the name the view property gives.
KLEO_AU_EXPORT const AUViewFactory* kleovarnVUICreationClassFactory() __asm__("KleovarnVUICreationClass");
const AUViewFactory* kleovarnVUICreationClassFactory()
{
    return kleo::aubridge::viewFactory<KleovarnVUICreationClass>();
}
