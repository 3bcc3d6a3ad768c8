/*
 * Turns a host callback and a factory into the effect record, or null when a step fails, letting
 * no exception reach the host.
 */
#include "VstPluginEntry.h"

#include <new>

namespace kleo::vst
{
AEffect* pluginEntry(audioMasterCallback host, CreateEffect create)
{
    if (host == nullptr || create == nullptr)
        return nullptr;
    try
    {
        // A zero version answer turns the host away before anything is built.
        if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
        AudioEffect* effect = create(host);
        if (effect == nullptr)
            return nullptr;
        if (effect->isOutOfMemory())
        {
            delete effect;
            return nullptr;
        }
        return effect->getAeffect();
    }
    catch (...)
    {
        // A constructor that throws has already destroyed what it built.
        return nullptr;
    }
}
} // namespace kleo::vst
