#pragma once

#include <string>

namespace kleo::test
{
// The smallest map picture file whose chunk claims more bytes than the file holds, 41 bytes: the
// signature, the header of a 1024 by 1024 RGB picture, and a text chunk of 2^31 - 1 bytes. The
// PNG library allocated and cleared the claimed length before it found the file's end.
inline std::string pictureWithALongChunk()
{
    return std::string("\x89PNG\r\n\x1a\n", 8)
         + std::string("\0\0\0\x0dIHDR\0\0\x04\0\0\0\x04\0\x08\x02\0\0\0\xf0\x7f\xbc\xd4", 25)
         + std::string("\x7f\xff\xff\xff" "tEXt", 8);
}
}  // namespace kleo::test
