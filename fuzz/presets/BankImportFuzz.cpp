// Feeds any bytes to the bank exchange file import, which writes the bank it read into an
// in-memory library; a bank that imports is then exported again.
#include "CBank.h"
#include "MemoryFileIO.h"
#include "PluginSpecific.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryDisk::clear();
    MemoryDisk::files()["in.kleobank"] = std::string(reinterpret_cast<const char*>(data), size);
    PluginSpecific product = PluginSpecific::makeProductRecord();
    MemoryFileIO in(&product);
    if (in.OpenAbsolute("in.kleobank", "rb") != 0)
        return 0;
    auto bank = std::make_unique<CBank>(&product);
    if (bank->ImportBank("save", &in) != 0)
        return 0;
    MemoryFileIO out(&product);
    out.OpenAbsolute("out.kleobank", "wb");
    CBank exported(&product);
    exported.ExportBank(&out, 0, "save", 0, 0, 0);
    out.Close();
    return 0;
}
