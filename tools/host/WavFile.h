#pragma once

#include "HostTypes.h"

#include <string>

namespace kleo::host
{
enum class WavFormat
{
    Float32,   // IEEE float, the samples as rendered
    Pcm16      // 16-bit integers, clipped to full scale, NaN written as 0
};

// Stereo WAV files: written from a render, read back (16-bit or float, mono or stereo; a mono
// file gives the same samples on both sides). Reading checks every chunk length against the
// file, so a damaged file is an error, not a read outside the data.
class WavFile
{
public:
    static bool write(const std::string& path, const RenderedAudio& audio, WavFormat format,
                      std::string& error);
    static bool read(const std::string& path, RenderedAudio& audio, std::string& error);
};
} // namespace kleo::host
