#pragma once

#include <juce_core/juce_core.h>

class PluginSpecific;

// Where the product keeps its files on this machine. Every absolute path of the storage code is
// built here, from the roots that kleo::paths decides (KLEO_HOME moves them all, which is how the
// tests stay inside a temporary folder).
class PluginDataDirectory
{
public:
    // The data folder for a product folder name, created with its parents when missing (a failure
    // to create is not reported). Only the first argument is used. A name that is not one plain
    // folder name (empty, ".", "..", or holding a separator) gives an empty File and creates nothing.
    static juce::File getPath(const juce::String& folderName, const juce::String& secondName,
                              const juce::String& registryKey);

    // The same folder, not created; empty for a name that is not one plain folder name.
    static juce::File getDataFolder(const juce::String& folderName);

    // The per-user preferences file: <preferences root>/Kleovarn V/Kleovarn Trelline.prefs.
    static juce::File getPreferencesFile();

    // <data folder>/autoload: bank files found there are imported once at start-up.
    static juce::File getAutoLoadFolder(const PluginSpecific& product);

    // <data folder>/<preset root>/<name>, for the sound map's files ("presetCache.dat",
    // "mapBackground.png").
    static juce::File getPresetRootFile(const PluginSpecific& product, const juce::String& name);

    // True for a name that stays one level below the folder it is joined to.
    static bool isPlainName(const juce::String& name);
};

// The plug-in's data folder, created when missing.
juce::File getPluginDataDirectory(const PluginSpecific& product);
