#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A component that gives an editor a native window to open in.
class EditorCompHolder : public juce::Component
{
public:
    virtual void openEditor() = 0;
};
