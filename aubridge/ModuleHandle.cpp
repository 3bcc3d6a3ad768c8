/*
 * Loads plug-in files and shares one handle per canonical path. findOrCreateModule searches the
 * active list and either takes another reference or loads a new handle, while release drops a
 * reference and deletes the handle at zero. Both do so under the list's lock, and Ref pairs them
 * so that callers do not count by hand.
 */
#include "ModuleHandle.h"

#include <dlfcn.h>

#include <filesystem>

namespace
{
// The canonical path of a file that may not exist yet (its existing part resolved).
juce::File canonical(const juce::File& file)
{
    std::error_code ec;
    // Resolves links and relative parts, so that two routes to one file compare equal. If that
    // fails, the path is used as given.
    const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(file.getFullPathName().toStdString()), ec);
    return ec ? file : juce::File(juce::String(p.string()));
}
} // namespace

std::mutex& ModuleHandle::activeModulesLock()
{
    static std::mutex lock;
    return lock;
}

juce::Array<ModuleHandle*>& ModuleHandle::getActiveModules()
{
    static juce::Array<ModuleHandle*> modules;
    return modules;
}

ModuleHandle::ModuleHandle(const juce::File& f) : file(f)
{
    // Takes no lock itself: the constructor and destructor run while findOrCreateModule or release
    // holds it, and the mutex is not recursive.
    getActiveModules().add(this);
}

ModuleHandle::~ModuleHandle()
{
    getActiveModules().removeFirstMatchingValue(this);
    close();
}

ModuleHandle::Ref ModuleHandle::findOrCreateModule(const juce::File& requested)
{
    const juce::File file = canonical(requested);
    std::lock_guard<std::mutex> lock(activeModulesLock());
    auto& modules = getActiveModules();
    for (int i = modules.size(); --i >= 0;)
    {
        ModuleHandle* m = modules.getUnchecked(i);
        if (m->file.getFullPathName() == file.getFullPathName())
        {
            m->incReferenceCount();
            return Ref(m);
        }
    }

    juce::Logger::writeToLog("Attempting to load VST: " + file.getFullPathName());
    auto* m = new ModuleHandle(file);
    if (!m->open())
    {
        // The destructor takes the failed handle off the list before the lock is released, so no
        // other thread can find it.
        delete m;
        return {};
    }
    m->incReferenceCount();
    return Ref(m);
}

bool ModuleHandle::open()
{
    if (library != nullptr)
        return true;
    if (!file.getFileName().endsWith(".so"))
        return false;
    library = dlopen(file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    entry = reinterpret_cast<EntryFunction>(dlsym(library, "main_macho"));
    if (entry == nullptr)
        entry = reinterpret_cast<EntryFunction>(dlsym(library, "VSTPluginMain"));
    if (entry == nullptr)
    {
        // Without an entry point the library is unloaded again, which also resets library for a
        // later attempt.
        close();
        return false;
    }
    return true;
}

void ModuleHandle::close()
{
    entry = nullptr;
    if (library != nullptr)
    {
        dlclose(library);
        library = nullptr;
    }
}

void ModuleHandle::release(ModuleHandle* module)
{
    if (module == nullptr)
        return;
    std::lock_guard<std::mutex> lock(activeModulesLock());
    if (module->decReferenceCountWithoutDeleting())
        delete module;
}

ModuleHandle::Ref::Ref(const Ref& other) : module(other.module)
{
    if (module != nullptr)
    {
        // The source's own reference keeps the module alive while this waits for the lock.
        std::lock_guard<std::mutex> lock(activeModulesLock());
        module->incReferenceCount();
    }
}

ModuleHandle::Ref& ModuleHandle::Ref::operator=(Ref other) noexcept
{
    // The old module leaves with the by-value parameter, whose destructor releases it.
    // Self-assignment therefore works too.
    std::swap(module, other.module);
    return *this;
}

ModuleHandle::Ref::~Ref()
{
    release(module);
}
