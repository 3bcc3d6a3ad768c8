// Any bytes as the map's background picture ("mapBackground.png"): the reader must neither crash,
// nor hang, nor take much more memory than the map's picture needs, and a picture it takes is one
// the map can draw. The runs are limited in time and memory (-timeout, -rss_limit_mb and
// -malloc_limit_mb in CMakeLists.txt): a chunk whose length claimed more than the file held once
// made the PNG library allocate and clear 2 GB for 41 bytes, for seconds.
#include "MapPicturePixels.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MapPicture::Pixels pixels;
    std::string why;
    if (!MapPicture::decodePixels(data, size, pixels, &why))
    {
        if (why.empty() || pixels.width != 0 || !pixels.rgb.empty())
            std::abort();  // a refusal says why and leaves no picture
        return 0;
    }
    if (pixels.width < 1 || pixels.width > MapPicture::kMaxSide || pixels.height < 1
        || pixels.height > MapPicture::kMaxSide
        || pixels.rgb.size() != static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 3)
        std::abort();
    // What was taken lies within the bytes, laid out as the walk checks.
    if (!MapPicture::chunksFit(data, size))
        std::abort();
    return 0;
}
