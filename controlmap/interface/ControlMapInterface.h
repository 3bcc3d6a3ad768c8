#pragma once

#include <cstdint>

// Anything that can be asked to bind a control to a parameter. The audio thread asks; the
// configuration decides when and where the binding is made.
class ControlMapInterface
{
public:
    // Kind of a control. Controllers are keyed by their CC number (below 128); NRPNs by their
    // number plus 128, so the ids of the two kinds never meet.
    enum Type : int32_t
    {
        kNone = 0,
        kCC = 1,
        kNRPN = 2
    };

    virtual void requestForAssignment(Type type, int id, int param, float value) = 0;

protected:
    // Never deleted through this interface.
    ~ControlMapInterface() = default;
};
