#pragma once

// The editor's bitmaps compiled into the plug-in: for each bitmap number the bytes of its PNG.
// The table is made by the artwork generator at build time from the artwork manifest
// (ArtworkManifest.h); the bytes are linked in as they were written, read-only.

#include <cstddef>
#include <span>

namespace kleo::resources
{
// The same record as the one the view layer's bitmap table takes: number, PNG bytes, byte count.
struct BitmapResource
{
    long id;
    const unsigned char* data;
    std::size_t size;
};

// Every compiled-in bitmap, sorted by number.
std::span<const BitmapResource> compiledBitmaps();
// The bitmap of number, or null when there is none.
const BitmapResource* findCompiledBitmap(long number);
}  // namespace kleo::resources
