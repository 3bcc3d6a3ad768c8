/*
 * Builds the product record in two steps: the constructor fills the fixed names, then
 * makeProductRecord adds the key, codes, extension and filter.
 */
#include "PluginSpecific.h"

// Null becomes an empty string, since std::string must not be built from null.
PluginSpecific::PluginSpecific(const char* folder, const char* tag)
    : productFolder(folder ? folder : "")
    , presetRoot("save")
    , defaultName("default")
    , controlMidiPath("save/controlMidi")
    , controlFolder("control")
    , separator("/")
    , treeCache("ambt.dat")
    , sessionFile("session.dat")
    , runningMarker("running")
    , modifiedMarker("modified")
    , typeTag(tag ? tag : "")
{
}

PluginSpecific PluginSpecific::makeProductRecord()
{
    PluginSpecific ps("kleovarn V", "KLEO");
    ps.setRegistryKey("SOFTWARE\\Velmont\\kleovarn V");
    // The first character lands in the top byte, so "Vkvm" gives 0x566B766D.
    ps.setFileCodes(fourCC("Vkvm"), fourCC("Vkvb"), 0);
    ps.setExtension(".kleobank");
    ps.setFilter("Kleovarn V Trelline Preset File (*.kleobank)|*.kleobank||");
    ps.setPreferencesCode(fourCC("pref"));
    return ps;
}
