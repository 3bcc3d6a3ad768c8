/*
 * Defines the two shared colours, each opaque and built from red, green and blue.
 */
#include "CKleoLookAndFeel.h"

const juce::Colour CKleoLookAndFeel::kBackColor(41, 43, 42);
const juce::Colour CKleoLookAndFeel::kForeColor(220, 224, 223);
