#pragma once

// The painters of the motion-recorder curve editor's looks (window, shading, tool buttons).

#include "ArtworkPainters.h"

namespace kleo::artwork
{
// The painter of a curve editor look, or null for any other look.
Painter curveEditorPainter(Look look);
}  // namespace kleo::artwork
