// A program that holds the plug-in in-process (a test, a tool, a benchmark) is its own entry: as
// it loads, it hands the plug-in core the GUI library as the shared object's entry does, so that
// its instances start and stop the library as they do in a host. Linked into executables only
// (kleo_plugin); the shared objects hand it over in their entry.
#include "JucePluginGui.h"
#include "PluginGuiLibrary.h"

namespace
{
[[maybe_unused]] const bool handed = (PluginGuiLibrary::hand(&jucePluginGui()), true);
} // namespace
