#pragma once

#include <juce_core/juce_core.h>

class PluginSpecific;

namespace kleo::controlmap
{
// The configuration folder: the product record's control folder ("control") inside the
// product's data folder. Not created here: the repository creates it when it first has
// something to write. Empty when the record's names are not plain folder names.
juce::File getControlFolder(const PluginSpecific& product);

// The same for this product's own record.
juce::File getControlFolder();
} // namespace kleo::controlmap
