#pragma once

// A widget (or panel) bound to a parameter: told of every value the plug-in sets for the id it
// registered with the GUI facade.
class AParameterReceptor
{
public:
    virtual ~AParameterReceptor() = default;
    virtual void setParameter(int id, float value) = 0;
    virtual void setIntParameter(int id, int value) {}
    // Highlight levels 0 to 3 are outlined red, yellow, green and blue.
    virtual void setHighlight(float level) = 0;
};
