#pragma once

// The build switch between the two bridges. The same sources are compiled once per bridge; the
// instrument bridge has no audio input, the effect bridge one stereo input. The names of the view
// classes carry a suffix per bridge, so that the two can never be mistaken for each other in one
// host process (hidden visibility already keeps their symbols apart).

#include "AUTypes.h"

#ifndef KLEO_AU_EFFECT
#define KLEO_AU_EFFECT 0
#endif

#define KLEO_AU_PASTE2(a, b) a##b
#define KLEO_AU_PASTE(a, b) KLEO_AU_PASTE2(a, b)
#define KLEO_AU_STRING2(a) #a
#define KLEO_AU_STRING(a) KLEO_AU_STRING2(a)

#if KLEO_AU_EFFECT
#define KLEO_AU_CLASS_SUFFIX _1_52_110_45
#else
#define KLEO_AU_CLASS_SUFFIX _1_52_110_44
#endif
// A view class's name with the bridge's suffix.
#define KLEO_AU_CLASS(name) KLEO_AU_PASTE(name, KLEO_AU_CLASS_SUFFIX)

namespace kleo::aubridge
{
constexpr bool kIsEffect = KLEO_AU_EFFECT != 0;
constexpr UInt32 kInputElements = kIsEffect ? 1 : 0;
constexpr AUChannelInfo kChannelConfiguration = {kIsEffect ? SInt16(2) : SInt16(0), 2};
} // namespace kleo::aubridge
