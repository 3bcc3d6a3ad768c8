#pragma once

// The painters of the motion-recorder curve editor's looks (window, shading, tool buttons).

#include "ArtworkPainters.h"
#include "LabelLayout.h"

#include <vector>

namespace kleo::artwork
{
// The painter of a curve editor look, or null for any other look.
Painter curveEditorPainter(Look look);

// The tool buttons' words over them on the curve editor's window, as its painter draws them
// (window coordinates): set as the page labels are, so that every i keeps its dot.
std::vector<PlacedLabel> curveToolWords();
}  // namespace kleo::artwork
