#pragma once

// One loaded VST plug-in shared object, shared by every hosted instance of the process that uses
// the same file, and unloaded when the last of them lets go.
//
// Handles live in a process-wide list of active modules. One lock covers the whole life of a
// reference: finding a handle (or loading a new one) together with taking the reference, and
// dropping the last reference together with leaving the list and unloading. So no thread can find
// a handle that another is about to free, and units may be created and destroyed on any threads.
//
// Files are compared by their exact canonical path: the file system is case-sensitive, and two
// names that differ in letter case are two files. Loading never changes the working directory (it
// is shared by every thread of the host).

#include "VstAbi.h"

#include <juce_core/juce_core.h>

#include <mutex>

class ModuleHandle : public juce::ReferenceCountedObject
{
public:
    using EntryFunction = AEffect* (*)(audioMasterCallback host);

    // A counted reference; copying takes another, destruction drops it under the list's lock.
    class Ref
    {
    public:
        Ref() = default;
        Ref(const Ref& other);
        Ref(Ref&& other) noexcept : module(other.module) { other.module = nullptr; }
        Ref& operator=(Ref other) noexcept;
        ~Ref();

        ModuleHandle* get() const { return module; }
        ModuleHandle* operator->() const { return module; }
        explicit operator bool() const { return module != nullptr; }

    private:
        friend class ModuleHandle;
        explicit Ref(ModuleHandle* adopted) : module(adopted) {}
        ModuleHandle* module = nullptr;
    };

    // The handle of that file, loaded, with a reference for the caller; empty when it cannot be
    // loaded. A new load writes "Attempting to load VST: " and the path to the log first.
    static Ref findOrCreateModule(const juce::File& file);

    // The live handles, oldest first. Read it under activeModulesLock().
    static juce::Array<ModuleHandle*>& getActiveModules();
    static std::mutex& activeModulesLock();

    // Loads the shared object (local symbols, all bound now) and finds its entry: "main_macho"
    // when it exports one, else "VSTPluginMain". Only ".so" files are loaded.
    bool open();
    // Unloads it.
    void close();

    const juce::File& getFile() const { return file; }
    EntryFunction getEntry() const { return entry; }

    ~ModuleHandle() override;

private:
    explicit ModuleHandle(const juce::File& file);
    static void release(ModuleHandle* module);

    juce::File file;
    EntryFunction entry = nullptr;
    void* library = nullptr;

    JUCE_DECLARE_NON_COPYABLE(ModuleHandle)
};
