/*
 * Joins names from the product record to the roots given by kleo::paths. getDataFolder checks the
 * folder name, and the other data paths start from its result, so a refused name reaches the
 * caller as an empty File. Only getPath, which getPluginDataDirectory calls, creates anything on
 * disk.
 */
#include "PluginDataDirectory.h"

#include "KleoPaths.h"
#include "PluginSpecific.h"

namespace
{
juce::File fromStd(const std::filesystem::path& p)
{
    return juce::File(juce::String::fromUTF8(p.string().c_str()));
}
} // namespace

bool PluginDataDirectory::isPlainName(const juce::String& name)
{
    // getChildFile resolves ".." and takes an absolute path as it stands, so without these tests a
    // name could lead out of the folder it is joined to.
    return name.isNotEmpty() && name != "." && name != ".." && !name.containsChar('/')
        && !name.containsChar('\\') && !name.containsChar(0);
}

juce::File PluginDataDirectory::getDataFolder(const juce::String& folderName)
{
    if (!isPlainName(folderName))
        return {};
    return fromStd(kleo::paths::dataRoot()).getChildFile(folderName);
}

juce::File PluginDataDirectory::getPath(const juce::String& folderName, const juce::String&, const juce::String&)
{
    auto folder = getDataFolder(folderName);
    // The empty File of a refused name skips creation and is returned unchanged.
    if (folder != juce::File() && !folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::File PluginDataDirectory::getPreferencesFile()
{
    return fromStd(kleo::paths::preferencesRoot()).getChildFile("Kleovarn V").getChildFile("Kleovarn Trelline.prefs");
}

juce::File PluginDataDirectory::getAutoLoadFolder(const PluginSpecific& product)
{
    auto data = getDataFolder(juce::String::fromUTF8(product.productFolder.c_str()));
    // Joining "autoload" to an empty File would give a non-empty path and hide the refusal.
    return data == juce::File() ? data : data.getChildFile("autoload");
}

juce::File PluginDataDirectory::getPresetRootFile(const PluginSpecific& product, const juce::String& name)
{
    auto data = getDataFolder(juce::String::fromUTF8(product.productFolder.c_str()));
    if (data == juce::File() || !isPlainName(name))
        return {};
    return data.getChildFile(juce::String::fromUTF8(product.presetRoot.c_str())).getChildFile(name);
}

juce::File getPluginDataDirectory(const PluginSpecific& product)
{
    return PluginDataDirectory::getPath(juce::String::fromUTF8(product.productFolder.c_str()), "Kleovarn V",
                                        juce::String::fromUTF8(product.registryKey.c_str()));
}
