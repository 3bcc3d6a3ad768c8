// Feeds any bytes to the preset tree's cache reader, then walks the tree it built (names,
// counts, the "All" bank) and lets the tree write its cache again.
//
// Oracle: a cache the reader believes is exactly the cache the writer writes for the tree it gave,
// byte for byte, checksum included; one it refuses adds nothing to the tree. The seeds hold caches
// as the writer wrote them and the damage a start must not believe although the file's time
// survived (a preset or bank count lowered, a name changed, a user bank's kind made FACTORY, each
// keeping the checksum of the cache as written), and a cache of an older writer, without one.
#include "MemoryFileIO.h"
#include "PluginSpecific.h"
#include "PresetTree.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::string record(const std::string& id, const std::string& data)
{
    std::string r = id.substr(0, 4);
    r.resize(4, '\0');
    r.push_back(static_cast<char>((data.size() >> 8) & 0xff));
    r.push_back(static_cast<char>(data.size() & 0xff));
    return r + data;
}

std::string count(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", n);
    return text;
}

// The cache the writer writes for the tree's banks.
std::string written(const PresetTree& tree, const PluginSpecific& product)
{
    std::string out = record(product.typeTag, std::string(tree.GetVersionTag(), 4));
    const int banks = tree.GetNbBank();
    out += record("NBBK", count(banks));
    for (int b = 0; b < banks; ++b)
    {
        out += record("BANK", tree.GetBankName(b)) + record("TYPE", tree.IsBankWritable(b) ? "USER" : "FACTORY");
        const int subs = tree.GetNbrBanque(b);
        out += record("NBSB", count(subs));
        for (int s = 0; s < subs; ++s)
        {
            const int presets = tree.GetNbrInstrument(b, s);
            out += record("SBNK", tree.GetSubBankName(b, s)) + record("NBPR", count(presets));
            for (int p = 0; p < presets; ++p)
                out += record("PRST", tree.GetPresetName(b, s, p));
        }
    }
    return out + PresetTree::CacheChecksumRecord(out);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryDisk::clear();
    PluginSpecific product = PluginSpecific::makeProductRecord();
    PresetTree tree(&product);
    const std::string input(reinterpret_cast<const char*>(data), size);
    MemoryDisk::files()["cache"] = input;
    MemoryFileIO in(&product);
    if (in.Open("cache", "rb") != 0)
        return 0;
    const int read = tree.BuildTreeCache(&in);
    in.Close();
    tree.RefreshBankAll();
    if (read == 0)
        check(written(tree, product) == input);
    else
        check(tree.GetNbBank() == 0);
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
