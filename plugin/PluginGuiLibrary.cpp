#include "PluginGuiLibrary.h"

#include <atomic>

namespace
{
// Constant-initialised, so that it is in place before any hand-over during a program's loading.
std::atomic<const PluginGuiLibrary*> handedLibrary{nullptr};
} // namespace

void PluginGuiLibrary::hand(const PluginGuiLibrary* library)
{
    handedLibrary.store(library, std::memory_order_release);
}

const PluginGuiLibrary* PluginGuiLibrary::handed()
{
    return handedLibrary.load(std::memory_order_acquire);
}
