#include "JucePluginGui.h"

#include "JuceStartup.h"
#include "KleoMessageThread.h"
#include "PluginGuiLibrary.h"

namespace
{
// Constant: a program may hand it over while it loads, before any other initialisation runs.
constexpr PluginGuiLibrary kJucePluginGui{&juceInit, &juceTerminate, &KleoMessageThread::editorEventLoop};
} // namespace

const PluginGuiLibrary& jucePluginGui()
{
    return kJucePluginGui;
}
