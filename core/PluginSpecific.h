#pragma once

#include <cstdint>
#include <string>

// The product record: every folder name, file name, file type and four-character code that the
// storage and control-mapping code uses comes from here, so that code names no product itself.
class PluginSpecific
{
public:
    // Four ASCII characters, the first in the most significant byte.
    static constexpr uint32_t fourCC(const char (&c)[5])
    {
        return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16)
             | (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
    }

    // Sets the product folder, the type tag and the fixed names; the registry key, extension and
    // filter stay empty and the codes 0 until the plug-in completes the record.
    PluginSpecific(const char* productFolder, const char* typeTag);

    // The record as the plug-in completes it after construction.
    static PluginSpecific makeProductRecord();

    void setRegistryKey(const char* key) { registryKey = key ? key : ""; }
    void setFileCodes(uint32_t first, uint32_t second, uint32_t third)
    {
        firstFileCode = first;
        secondFileCode = second;
        thirdCode = third;
    }
    void setExtension(const char* ext) { extension = ext ? ext : ""; }
    void setFilter(const char* f) { filter = f ? f : ""; }
    void setPreferencesCode(uint32_t code) { preferencesCode = code; }

    std::string registryKey;
    uint32_t firstFileCode = 0;
    uint32_t secondFileCode = 0;
    uint32_t thirdCode = 0;
    std::string productFolder;
    std::string extension;
    std::string filter;
    std::string presetRoot;
    std::string defaultName;
    std::string controlMidiPath;
    std::string controlFolder;
    std::string separator;
    std::string treeCache;
    std::string sessionFile;
    std::string runningMarker;
    std::string modifiedMarker;
    std::string typeTag;
    uint32_t preferencesCode = 0;
};
