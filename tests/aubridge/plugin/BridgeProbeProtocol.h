#pragma once

#include "VstAbi.h"

#include <cstdint>

// What the bridge tests and the probe plug-in agree on. The probe is a bare VST 2.4 plug-in (no
// plug-in base classes) that records every request it gets and answers queries through
// effVendorSpecific (index kQuery, value a What, opt the argument).
namespace kleo::bridgeprobe
{
constexpr VstInt32 kIdVstPluginMain = kleoFourCC('K', 'B', 'v', 's');
constexpr VstInt32 kIdMainMacho = kleoFourCC('K', 'B', 'm', 'o');
constexpr VstInt32 kParams = 4;
constexpr VstInt32 kQuery = kleoFourCC('K', 'B', 'p', 'q');
// The name of every parameter is this long, longer than the unit's name field.
constexpr int kParamNameLength = 60;
// What process adds to its outputs besides its input.
constexpr float kOutputLevel = 0.25f;

enum What : VstIntPtr
{
    kOpcodeCount = 1,     // requests of opcode (int)opt received so far
    kCallHost,            // calls the host callback with opcode (int)opt and ptr; its answer
    kAutomate,            // begin edit, automate parameter 0 to opt, end edit
    kTempoMilli,          // asks the host for the time; tempo x 1000, or -1 without time info
    kSizeWindow,          // asks the host for a window of opt x opt/2 pixels; its answer
    kEvents,              // copies the events received into ptr (Event[kMaxEvents]); the count
    kThrowInIdle,         // opt != 0: every editor idle throws
    kNoChunk,             // opt != 0: the chunk request answers nothing
    kIdleOverlaps,        // idle calls that began while another was running
    kIdles,               // idle calls so far
    kEditorWindow,        // the editor's own X11 window, 0 when closed
    kEditorSize,          // the editor's size becomes opt x opt/2 pixels, without telling the host
    kLiveProbes,          // probe instances alive in the process
    kSampleRate,          // the last sample rate set, x 1000
};

constexpr int kMaxEvents = 512;

struct Event
{
    VstInt32 deltaFrames;
    VstInt32 render;      // how many process calls came before it
    std::uint8_t data[4];
};
} // namespace kleo::bridgeprobe
