#pragma once

// The component entry of a unit class. The open selector constructs the unit on the instance the
// call names, runs its post-construction step and stores it in the instance; close runs its
// pre-destruction step and deletes it; every other selector goes to the class's dispatch with the
// stored unit. Nothing thrown underneath leaves the entry: an AUException or a bare status answers
// its code, an exhausted allocator memFullErr, anything else -1.

#include "AUBase.h"
#include "AUComponent.h"

#include <new>

template <typename F>
OSStatus auGuarded(F&& body) noexcept
{
    try
    {
        return body();
    }
    catch (const AUException& e)
    {
        return e.status;
    }
    catch (OSStatus status)
    {
        return status;
    }
    catch (const std::bad_alloc&)
    {
        return memFullErr;
    }
    catch (...)
    {
        return -1;
    }
}

template <class Unit>
struct AUComponentEntry
{
    static OSStatus Dispatch(ComponentParameters* params, void* storage) noexcept
    {
        return auGuarded([&]() -> OSStatus {
            if (params == nullptr)
                return kAudio_ParamError;
            if (params->what == kComponentOpenSelect)
            {
                auto ci = reinterpret_cast<ComponentInstance>(params->params[0]);
                if (ci == nullptr)
                    return kAudio_ParamError;
                auto* unit = new Unit(ci);
                try
                {
                    unit->PostConstructor();
                }
                catch (...)
                {
                    delete unit;
                    throw;
                }
                SetComponentInstanceStorage(ci, unit);
                return noErr;
            }
            auto* unit = static_cast<Unit*>(storage);
            if (unit == nullptr)
                return invalidComponentID;
            if (params->what == kComponentCloseSelect)
            {
                auto ci = unit->GetComponentInstance();
                try
                {
                    unit->PreDestructor();
                }
                catch (...)
                {
                }
                delete unit;
                SetComponentInstanceStorage(ci, nullptr);
                return noErr;
            }
            return Unit::ComponentEntryDispatch(params, unit);
        });
    }
};
