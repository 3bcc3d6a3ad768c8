#pragma once

class IEditorEventLoop;

// The GUI library as the plug-in starts and stops it, handed to the plug-in core by whoever joins
// it to the GUI layer, as the editor factory is: the shared object's entry, or a program that
// holds the plug-in in-process. The first instance of the process starts it (before it builds the
// shared preset tree) and the last one stops it, both under the process-wide instance lock; an
// instance with an editor gives the host's GUI thread the library's message thread through the
// editor loop. Without one handed, instances start no GUI library and their editors get no loop.
struct PluginGuiLibrary
{
    void (*start)();
    void (*stop)();
    IEditorEventLoop& (*editorEventLoop)();

    // Any thread, at any time; an instance reads it once, as it is built. A program may hand it
    // over while it loads: it needs nothing initialised.
    static void hand(const PluginGuiLibrary* library);
    static const PluginGuiLibrary* handed();
};
