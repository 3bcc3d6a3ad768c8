/*
 * Forwards library start, stop and editor-loop requests to the startup calls and
 * KleoMessageThread.
 */
#include "PluginGuiLibrary.h"

#include "JuceStartup.h"
#include "KleoMessageThread.h"

void PluginGuiLibrary::start()
{
    juceInit();
}

void PluginGuiLibrary::stop()
{
    juceTerminate();
}

IEditorEventLoop& PluginGuiLibrary::editorEventLoop()
{
    return KleoMessageThread::editorEventLoop();
}
