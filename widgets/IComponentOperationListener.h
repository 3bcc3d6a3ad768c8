#pragma once

// Told by a bound control (knob, slider, switch, choice) after the user operated it with the
// mouse: which control (its user id) and which parameter it edited.
class IComponentOperationListener
{
public:
    virtual ~IComponentOperationListener() = default;
    virtual void mouseOperated(int userId, int parameterId) = 0;
};
