#pragma once

// The editor's bitmaps compiled into the plug-in: for each bitmap number the bytes of its PNG,
// as the view layer's bitmap table (BitmapResources) takes them. The table is made by the
// artwork generator at build time from the artwork manifest (ArtworkManifest.h); the bytes are
// linked in as they were written, read-only, and live as long as the shared object.

#include "BitmapResources.h"

#include <span>

namespace kleo::resources
{
// Every compiled-in bitmap, sorted by number.
std::span<const BitmapResource> compiledBitmaps();
// The bitmap of number, or null when there is none.
const BitmapResource* findCompiledBitmap(long number);
// Makes the compiled bitmaps the ones every CBitmap is loaded from (message thread).
void installCompiledBitmaps();
}  // namespace kleo::resources
