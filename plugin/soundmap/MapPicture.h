#pragma once

#include "MapPicturePixels.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

// The map's background picture read back from "mapBackground.png". The file is ours (a 1024 by
// 1024 picture the map builder writes), but what lies on disk may be damaged or replaced, so it is
// read defensively: only a regular file of a bounded size, whose chunks all lie within it, decoded
// by the PNG library with its errors caught (a cut file or a bad checksum fails the read, it never
// ends the process), and only when its header names at most the map's size (MapPicturePixels.h).
// Anything else gives an empty image and, when asked, the reason.
namespace MapPicture
{
juce::Image load(const std::string& path, std::string* why = nullptr);
// The same from bytes already in memory.
juce::Image decode(const void* data, std::size_t size, std::string* why = nullptr);
}  // namespace MapPicture
