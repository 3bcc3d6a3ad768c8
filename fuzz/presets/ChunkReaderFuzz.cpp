// Feeds any bytes to the chunk record reader: records of every id, cut files, lengths above the
// 512 the record holds. No input may crash or read outside a buffer.
#include "CChunk.h"
#include "MemoryFileIO.h"
#include "PluginSpecific.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryDisk::clear();
    MemoryDisk::files()["in"] = std::string(reinterpret_cast<const char*>(data), size);
    PluginSpecific product = PluginSpecific::makeProductRecord();
    MemoryFileIO file(&product);
    if (file.Open("in", "rb") != 0)
        return 0;
    CChunk chunk;
    chunk.SetFile(&file);
    static const char* const ids[] = { "KLEO", "BANK", "NBSB", "SBNK", "NBPR", "PRST", "NBPA", "PARA", "PARV" };
    // Each successful read consumes at least six bytes, so this ends with the input.
    for (size_t i = 0; chunk.Read(ids[i % 9]) == 0; ++i)
    {
        char value[CChunk::kMaxData + 1];
        char small[8];
        int n = 0;
        chunk.GetStringValue(value, sizeof value);
        chunk.GetStringValue(small, sizeof small);
        chunk.GetIntValue(&n);
        (void) chunk.IsIdCorrect();
    }
    return 0;
}
