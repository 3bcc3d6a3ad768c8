#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The map picture's PNG bytes decoded into plain pixels, with the PNG library only (no GUI
// library: the picture's fuzz target builds this alone). MapPicture.h makes an image of them.
namespace MapPicture
{
constexpr int kMaxSide = 1024;
constexpr long long kMaxFileBytes = 16ll * 1024 * 1024;

struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // 3 bytes a pixel, rows top to bottom
};

// Whether the bytes are laid out as a PNG file: the signature, then chunks, the first the
// 13-byte header, each with a length of at most 2^31 - 1, a type of four letters and its data
// and checksum whole within the bytes, up to the end chunk. The PNG library allocates (and
// clears) the length a chunk claims before it reads the chunk: a length longer than the file,
// here refused, cost it seconds and gigabytes. Walks the headers only (no checksum).
bool chunksFit(const void* data, std::size_t size, std::string* why = nullptr);

// The picture the bytes hold, at most kMaxSide square, as 8-bit RGB whatever the file's format;
// false (and the reason, when asked) for anything else: a damaged or foreign file never ends the
// process and never makes the library take more than the file's own size warrants.
bool decodePixels(const void* data, std::size_t size, Pixels& out, std::string* why = nullptr);
}  // namespace MapPicture
