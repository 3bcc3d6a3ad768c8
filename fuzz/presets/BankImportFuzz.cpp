// Feeds any bytes to the bank exchange file import, which writes the bank it read into an
// in-memory library. A bank that imports is the oracle's: exported, and the export imported into
// a library of its own, it holds every preset and every parameter line it held, in order: what
// the import wrote is what the readers of the preset files read back (no line they skip). Names
// are not compared: the library keeps a name's first word, as the plug-in's import names a bank.
#include "CBank.h"
#include "MemoryFileIO.h"
#include "PluginSpecific.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Each preset's parameters as the import holds them, one "id value" per line, sub-bank by sub-bank.
std::vector<std::string> parametersOf(const CBank& bank)
{
    std::vector<std::string> out;
    for (int j = 0; j < bank.GetNbSubBank(); ++j)
    {
        const CSubBank* sub = bank.GetSubBankAt(j);
        for (int k = 0; k < sub->GetNbPresets(); ++k)
        {
            const CPreset* preset = sub->GetPresetAt(k);
            std::string lines;
            for (int n = 0; n < preset->GetNbParams(); ++n)
                lines.append(preset->GetParamAt(n)->GetID()).append(" ").append(preset->GetParamAt(n)->GetValue()).append("\n");
            out.push_back(std::move(lines));
        }
    }
    return out;
}

// Imports the bytes into a fresh memory library; null when the import refuses them.
std::unique_ptr<CBank> imported(PluginSpecific& product, const std::string& bytes)
{
    MemoryDisk::clear();
    MemoryDisk::files()["in.kleobank"] = bytes;
    MemoryFileIO in(&product);
    if (in.OpenAbsolute("in.kleobank", "rb") != 0)
        std::abort();
    auto bank = std::make_unique<CBank>(&product);
    if (bank->ImportBank("save", &in) != 0)
        return nullptr;
    return bank;
}

// The library's first bank as an exchange file.
std::string exported(PluginSpecific& product)
{
    {
        MemoryFileIO out(&product);
        out.OpenAbsolute("out.kleobank", "wb");
        CBank bank(&product);
        if (bank.ExportBank(&out, 0, "save", 0, 0, 0) != 0)
            std::abort();
        out.Close();
    }
    return MemoryDisk::files()["out.kleobank"];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PluginSpecific product = PluginSpecific::makeProductRecord();
    const auto first = imported(product, std::string(reinterpret_cast<const char*>(data), size));
    if (first == nullptr)
        return 0;
    const std::string once = exported(product);
    const auto second = imported(product, once);
    if (second == nullptr || parametersOf(*second) != parametersOf(*first))
        std::abort();
    return 0;
}
