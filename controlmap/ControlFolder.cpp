/*
 * Joins a product record's folder names into the control folder's path, or gives an empty File
 * when either is unusable.
 */
#include "ControlFolder.h"

#include "PluginDataDirectory.h"
#include "PluginSpecific.h"

namespace kleo::controlmap
{
juce::File getControlFolder(const PluginSpecific& product)
{
    const juce::File data = PluginDataDirectory::getDataFolder(juce::String::fromUTF8(product.productFolder.c_str()));
    const juce::String control = juce::String::fromUTF8(product.controlFolder.c_str());
    // getChildFile resolves "..", so a name like "../x" would lead out of the data folder.
    if (data == juce::File() || !PluginDataDirectory::isPlainName(control))
        return {};
    return data.getChildFile(control);
}

juce::File getControlFolder()
{
    return getControlFolder(PluginSpecific::makeProductRecord());
}
} // namespace kleo::controlmap
