#pragma once

#include "AudioEffect.h"

// Symbols a host looks up in the shared object must stay visible when everything else is
// built with hidden visibility.
#define KLEO_VST_EXPORT extern "C" __attribute__((visibility("default")))
// Gives a declaration another symbol name. The classic entry is named "main", which C++ does
// not allow us to define with this signature under its own name:
//   KLEO_VST_EXPORT AEffect* legacyEntry(audioMasterCallback) KLEO_VST_SYMBOL("main");
#define KLEO_VST_SYMBOL(name) __asm__(name)

namespace kleo::vst
{
using CreateEffect = AudioEffect* (*)(audioMasterCallback host);

// The common body of a plug-in's exported entry. A host that gives no callback or answers 0
// to the version request gets no plug-in. An instance whose constructor marked itself out of
// memory, or that threw, is deleted (or was never made) and the host gets null; the next call
// starts afresh.
AEffect* pluginEntry(audioMasterCallback host, CreateEffect create);

// Events of a host list, read defensively: a null list or a negative count is no events.
inline VstInt32 eventCount(const VstEvents* events)
{
    return events && events->numEvents > 0 ? events->numEvents : 0;
}

// The MIDI event in slot i, or null when the slot is outside the list, empty, or another kind.
inline VstMidiEvent* midiEventAt(VstEvents* events, VstInt32 i)
{
    if (i < 0 || i >= eventCount(events))
        return nullptr;
    // The list runs past the two slots the record declares; index through the pointer.
    VstEvent* const* slots = events->events;
    VstEvent* e = slots[i];
    if (e == nullptr || e->type != kVstMidiType)
        return nullptr;
    return reinterpret_cast<VstMidiEvent*>(e);
}
} // namespace kleo::vst
