#pragma once

#include "CMapLookAndFeel.h"

// The toolkit's look-and-feel for GUI-library windows: the product's dark grey and pale
// grey-green, drawn exactly as the plug-in's default look-and-feel draws (toggle buttons, tick
// boxes, table headers, 14-pixel scroll bars), whose drawing it shares.
class CKleoLookAndFeel : public CMapLookAndFeel
{
public:
    static const juce::Colour kBackColor;
    static const juce::Colour kForeColor;

    CKleoLookAndFeel() = default;
};
