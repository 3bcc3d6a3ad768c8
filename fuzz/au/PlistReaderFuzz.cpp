// The XML property list reader: whatever it takes must write back to text that reads back equal,
// and nothing it is given may crash it, leak or run away.
#include "PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    PlistHolder read(plistFromXML(reinterpret_cast<const char*>(data), size, &error));
    if (!read)
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    const std::string xml = plistToXML(read.get());
    PlistHolder again(plistFromXML(xml.data(), xml.size()));
    if (!again || !plistEqual(read.get(), again.get()))
        std::abort();
    PlistHolder copy(plistCopy(again.get()));
    if (!plistEqual(copy.get(), read.get()))
        std::abort();
    return 0;
}
