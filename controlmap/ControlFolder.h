#pragma once

#include <juce_core/juce_core.h>

namespace kleo::controlmap
{
// The folder "control" inside the product's data folder, where the configuration files live.
// Not created here: the repository creates it when it first has something to write.
juce::File getControlFolder();
} // namespace kleo::controlmap
