// Feeds any bytes to the preset tree's cache reader, then walks the tree it built (names,
// counts, the "All" bank) and lets the tree write its cache again.
#include "MemoryFileIO.h"
#include "PluginSpecific.h"
#include "PresetTree.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryDisk::clear();
    PluginSpecific product = PluginSpecific::makeProductRecord();
    PresetTree tree(&product);
    MemoryDisk::files()["cache"] = std::string(reinterpret_cast<const char*>(data), size);
    MemoryFileIO in(&product);
    if (in.Open("cache", "rb") != 0)
        return 0;
    tree.BuildTreeCache(&in);
    in.Close();
    tree.RefreshBankAll();
    char name[24];
    for (int b = 0; b < tree.GetNbrFichiers(); ++b)
        for (int s = 0; s < tree.GetNbrBanque(b); ++s)
            for (int p = 0; p < tree.GetNbrInstrument(b, s); ++p)
            {
                tree.GetPresetName(b, s, p, name, sizeof name);
                int ob = 0, os = 0, op = 0;
                tree.GetPresetOrigin(b, s, p, ob, os, op);
            }
    tree.ClearAll();
    return 0;
}
