#pragma once

#include "ParamRegistry.h"

#include <array>

// The host's view of the plug-in's parameters after a load rewrote the sound at once.
//
// Only a load the user starts reaches it (a preset chosen in the editor or the sound map, a
// MIDI program change, a morph): an instance's own start and a host's restore (its chunk, its
// program) tell the host nothing, since the host reads what it needs itself or knows what it
// restored. A host learns of each parameter at most once per load, and only of those whose
// value changed, so that a host that keeps every call as an edit of its own (an undo entry, a
// session marked changed) keeps one per control the load really moved.
//
// Threads: the thread of the load, the host's audio thread for a MIDI program change, where
// whatever it does must not allocate, lock or touch a file.
class IHostDisplay
{
public:
    // The host parameters' values, ids 0..47.
    using HostValues = std::array<float, kParamHostCount>;

    virtual ~IHostDisplay() = default;
    // The load is over; `before` holds the values the host parameters had as it began.
    virtual void soundLoaded(const HostValues& before) = 0;
};
