#pragma once

#include "AComponent.h"

// Base of the controls that can be MIDI-learnt (knob, slider, switch, display): a press while the
// plug-in is learning opens the learn window for the control instead of operating it.
class AAssignableComponent : public AComponent
{
public:
    explicit AAssignableComponent(bool assignable = false) : assignable(assignable) {}

    bool isAssignable() const { return assignable; }
    void setAssignable(bool value) { assignable = value; }
    // The press that opened the learn window counts as a drag: its release steps nothing.
    void markMoved() { dragged = true; }

protected:
    // Given by the subclass's constructor.
    bool assignable = false;
    // Cleared at each press, set by a drag: a release without it is a click and may step the value.
    bool dragged = false;
};
