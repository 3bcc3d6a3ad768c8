#include "KleovarnVAUEfx.h"

#include "AUEntry.h"
#include "KleovarnVProductDescription.h"

#define KLEO_AU_EXPORT extern "C" __attribute__((visibility("default")))

OSStatus KleovarnVAUEfx::Version()
{
    loadForVersion();
    return static_cast<OSStatus>(KleovarnVProductDescription::kVersionNumber);
}

PlistRef KleovarnVAUEfx::getCocoaViewClassName()
{
    return plistNewString("KleovarnVEfxUICreationClass");
}

PlistRef KleovarnVEfxUICreationClass::description()
{
    return plistNewString(KleovarnVProductDescription::instance().getName().c_str());
}

// ---- the shared object's exports --------------------------------------------------------------

KLEO_AU_EXPORT OSStatus kleoVarnAUEfxEntry(ComponentParameters* params, void* storage)
{
    return AUComponentEntry<KleovarnVAUEfx>::Dispatch(params, storage);
}

// No view component of the old kind: the view comes from the factory below.
KLEO_AU_EXPORT OSStatus kleoVarnAUEfxViewEntry(ComponentParameters*, void*)
{
    return 0;
}

// The view factory, looked up by the name the view property gives.
KLEO_AU_EXPORT const AUViewFactory* kleovarnVEfxUICreationClassFactory() __asm__("KleovarnVEfxUICreationClass");
const AUViewFactory* kleovarnVEfxUICreationClassFactory()
{
    return kleo::aubridge::viewFactory<KleovarnVEfxUICreationClass>();
}
