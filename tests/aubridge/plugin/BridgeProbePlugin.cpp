// A bare VST 2.4 plug-in for the bridge's tests: it records every request, its MIDI events with the
// render they arrived before, and calls the host back on request. Its output is its input plus a
// constant, added to what the output buffers hold (process) or written over it (processReplacing).
// Its editor is a plain X11 window inside the parent it is given.
#include "BridgeProbeProtocol.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{
using namespace kleo::bridgeprobe;

// Raised in create and lowered on effClose; it lives outside Probe because it must still be usable
// after the instance is deleted.
std::atomic<int> liveProbes{0};

// The AEffect is held by value and its object field points back here, so the host's pointer leads
// into this object: a Probe must not move while the host holds it.
struct Probe
{
    AEffect effect{};
    audioMasterCallback host = nullptr;
    std::atomic<int> opcodes[80] = {};
    float params[kParams] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::vector<unsigned char> state{'K', 'B', 's', 't', 1, 2, 3, 4};
    std::vector<Event> events;
    int renders = 0;
    float sampleRate = 44100.0f;
    bool noChunk = false;
    bool throwInIdle = false;
    bool inIdle = false;
    int idles = 0;
    int idleOverlaps = 0;
    ERect rect{0, 0, 200, 300};
    Display* display = nullptr;
    Window window = 0;

    // Room for every event a test sends, so that the probe allocates nothing while it renders.
    Probe() { events.reserve(8192); }
    ~Probe() { closeEditor(); }

    // Resets both handles, so it can be called with nothing open or twice in a row; the window
    // goes first because destroying it needs the connection.
    void closeEditor()
    {
        if (display != nullptr && window != 0)
        {
            XDestroyWindow(display, window);
            XFlush(display);
        }
        window = 0;
        if (display != nullptr)
            XCloseDisplay(display);
        display = nullptr;
    }

    // Closes an earlier editor first, so opening twice leaves one window. A null parent or no
    // display answers false with the editor closed.
    bool openEditor(void* parent)
    {
        closeEditor();
        if (parent == nullptr)
            return false;
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return false;
        // The parent may come from another connection, since window ids hold across the X server.
        // The size is read once: a later change of rect does not resize an open window.
        window = XCreateSimpleWindow(display, reinterpret_cast<Window>(parent), 0, 0,
                                     static_cast<unsigned>(rect.right - rect.left),
                                     static_cast<unsigned>(rect.bottom - rect.top), 0, 0, 0x336699);
        XMapWindow(display, window);
        // No event loop runs here, so without the flush the requests could stay in Xlib's buffer.
        XFlush(display);
        return true;
    }

    // With input 0.5 and an output buffer holding 0.1, replacing leaves 0.75 and adding leaves
    // 0.85.
    void addOutput(float** inputs, float** outputs, VstInt32 frames, bool replace)
    {
        for (int c = 0; c < 2; ++c)
        {
            // A missing second input takes the first one's samples; a missing first input silences
            // both channels, even when the second is given.
            const float* in = inputs != nullptr && inputs[0] != nullptr ? (inputs[c] != nullptr ? inputs[c] : inputs[0]) : nullptr;
            for (VstInt32 i = 0; i < frames; ++i)
            {
                const float v = kOutputLevel + (in != nullptr ? in[i] : 0.0f);
                outputs[c][i] = replace ? v : outputs[c][i] + v;
            }
        }
        // Counts calls, not frames; effProcessEvents stamps this number on the events that follow.
        ++renders;
    }

    VstIntPtr query(VstIntPtr what, void* ptr, float opt)
    {
        switch (what)
        {
        case kOpcodeCount:
        {
            const int op = static_cast<int>(opt);
            return op >= 0 && op < 80 ? opcodes[op].load() : 0;
        }
        case kCallHost:
            return host(&effect, static_cast<VstInt32>(opt), 0, 0, ptr, 0.0f);
        case kAutomate:
            host(&effect, audioMasterBeginEdit, 0, 0, nullptr, 0.0f);
            // Stored before the host hears of it, so a host that reads the parameter back during
            // the callback gets the new value.
            params[0] = opt;
            host(&effect, audioMasterAutomate, 0, 0, nullptr, opt);
            host(&effect, audioMasterEndEdit, 0, 0, nullptr, 0.0f);
            return 1;
        case kTempoMilli:
        {
            auto* t = reinterpret_cast<VstTimeInfo*>(host(&effect, audioMasterGetTime, 0, kVstTempoValid, nullptr, 0.0f));
            // Adding 0.5 before the truncating cast rounds to the nearest: 120.5 gives 120500.
            // Time info without a valid tempo answers -2, apart from the -1 for none.
            return t == nullptr ? -1 : (t->flags & kVstTempoValid ? static_cast<VstIntPtr>(t->tempo * 1000.0 + 0.5) : -2);
        }
        case kSizeWindow:
        {
            const auto w = static_cast<VstInt32>(opt);
            // ERect runs top, left, bottom, right: 400 gives bottom 200 and right 400. It is set
            // before the call, so a host asking for the rect meanwhile sees the new size, and it
            // stays whatever the host answers.
            rect = {0, 0, static_cast<VstInt16>(w / 2), static_cast<VstInt16>(w)};
            return host(&effect, audioMasterSizeWindow, w, w / 2, nullptr, 0.0f);
        }
        case kEditorSize:
        {
            const auto w = static_cast<VstInt32>(opt);
            rect = {0, 0, static_cast<VstInt16>(w / 2), static_cast<VstInt16>(w)};
            return 1;
        }
        case kEvents:
            // Copies at most kMaxEvents but returns the full count, so a caller must not read past
            // kMaxEvents when the answer is larger. A null ptr just asks for the count.
            if (ptr != nullptr)
                std::memcpy(ptr, events.data(), std::min<std::size_t>(events.size(), kMaxEvents) * sizeof(Event));
            return static_cast<VstIntPtr>(events.size());
        case kThrowInIdle: throwInIdle = opt != 0.0f; return 1;
        case kNoChunk: noChunk = opt != 0.0f; return 1;
        case kIdleOverlaps: return idleOverlaps;
        case kIdles: return idles;
        case kEditorWindow: return static_cast<VstIntPtr>(window);
        case kLiveProbes: return liveProbes.load();
        case kSampleRate: return static_cast<VstIntPtr>(sampleRate * 1000.0f);
        default: return 0;
        }
    }
};

Probe* probeOf(AEffect* e)
{
    return e != nullptr ? static_cast<Probe*>(e->object) : nullptr;
}

VstIntPtr dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    Probe* p = probeOf(e);
    if (p == nullptr)
        return 0;
    // Queries are left out, so asking for a count does not change the one for effVendorSpecific.
    if (opcode >= 0 && opcode < 80 && !(opcode == effVendorSpecific && index == kQuery))
        ++p->opcodes[opcode];
    switch (opcode)
    {
    case effClose:
        // Destroys the editor and the AEffect the host passed in; neither p nor e may be touched
        // after this.
        delete p;
        --liveProbes;
        return 0;
    case effGetProgram: return 0;
    case effGetParamName:
        if (ptr != nullptr)
        {
            // Index 2 gives "P2" and then 58 times 'n'. The caller's buffer must hold 61 bytes,
            // terminator included.
            char name[kParamNameLength + 1];
            std::memset(name, 'n', kParamNameLength);
            name[0] = 'P';
            name[1] = static_cast<char>('0' + (index % 10));
            name[kParamNameLength] = 0;
            std::memcpy(ptr, name, sizeof name);
        }
        return 0;
    case effSetSampleRate: p->sampleRate = opt; return 0;
    case effEditGetRect:
        // Hands out the probe's own rect, not a copy, so the pointer is valid only as long as the
        // instance.
        if (ptr != nullptr)
            *static_cast<ERect**>(ptr) = &p->rect;
        return 1;
    case effEditOpen: return p->openEditor(ptr) ? 1 : 0;
    case effEditClose: p->closeEditor(); return 0;
    case effEditIdle:
    {
        ++p->idles;
        if (p->inIdle)
            ++p->idleOverlaps;
        p->inIdle = true;
        // Clears the flag on the throwing path too; otherwise the next idle after a throw would
        // count as an overlap.
        struct Running
        {
            bool& flag;
            ~Running() { flag = false; }
        } running{p->inIdle};
        // Nothing here catches it: the exception leaves through dispatcher into the caller.
        if (p->throwInIdle)
            throw std::runtime_error("idle failed inside the probe");
        return 0;
    }
    case effGetChunk:
        if (ptr == nullptr || p->noChunk)
            return 0;
        *static_cast<void**>(ptr) = p->state.data();
        // The bytes stay the probe's own; a later effSetChunk may move them, so the host must copy
        // them before that.
        return static_cast<VstIntPtr>(p->state.size());
    case effSetChunk:
        if (ptr == nullptr || value <= 0)
            return 0;
        p->state.assign(static_cast<unsigned char*>(ptr), static_cast<unsigned char*>(ptr) + value);
        return 1;
    case effProcessEvents:
    {
        auto* list = static_cast<VstEvents*>(ptr);
        for (VstInt32 i = 0; list != nullptr && i < list->numEvents; ++i)
        {
            const VstEvent* ev = list->events[i];
            if (ev == nullptr || ev->type != kVstMidiType)
                continue;
            const auto* m = reinterpret_cast<const VstMidiEvent*>(ev);
            // An event sent before the first render gets 0, one sent after three renders gets 3.
            Event out{m->deltaFrames, p->renders, {}};
            std::memcpy(out.data, m->midiData, 4);
            p->events.push_back(out);
        }
        return 1;
    }
    case effVendorSpecific:
        return index == kQuery ? p->query(value, ptr, opt) : 0;
    default: return 0;
    }
}

void process(AEffect* e, float** in, float** out, VstInt32 frames)
{
    probeOf(e)->addOutput(in, out, frames, false);
}

void processReplacing(AEffect* e, float** in, float** out, VstInt32 frames)
{
    probeOf(e)->addOutput(in, out, frames, true);
}

void setParameter(AEffect* e, VstInt32 i, float v)
{
    if (i >= 0 && i < kParams)
        probeOf(e)->params[i] = v;
}

float getParameter(AEffect* e, VstInt32 i)
{
    return i >= 0 && i < kParams ? probeOf(e)->params[i] : 0.0f;
}

// Asks the host for its version before allocating, so a refusal leaves liveProbes unchanged.
// Unused in the PROBE_NO_EFFECT build, hence the attribute.
[[maybe_unused]] AEffect* create(audioMasterCallback host, VstInt32 id)
{
    if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    auto* p = new Probe();
    ++liveProbes;
    p->host = host;
    AEffect& e = p->effect;
    e.magic = kEffectMagic;
    e.dispatcher = &dispatcher;
    e.process = &process;
    e.processReplacing = &processReplacing;
    e.setParameter = &setParameter;
    e.getParameter = &getParameter;
    e.numPrograms = 1;
    e.numParams = kParams;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth;
    e.object = p;
    e.uniqueID = id;
    e.version = 1;
    return &e;
}
} // namespace

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(PROBE_NO_EFFECT)
PROBE_EXPORT AEffect* VSTPluginMain(audioMasterCallback)
{
    return nullptr;
}
#elif defined(PROBE_MAIN_ONLY)
// C++ reserves the name main for the program's entry, so the function has another name and the
// assembler label exports it as "main".
PROBE_EXPORT AEffect* probeLegacyMain(audioMasterCallback host) __asm__("main");
AEffect* probeLegacyMain(audioMasterCallback host)
{
    return create(host, kIdVstPluginMain);
}
#else
PROBE_EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    return create(host, kIdVstPluginMain);
}
#if defined(PROBE_MACHO)
// Exported beside VSTPluginMain with a different id, so uniqueID tells which entry made the
// effect.
PROBE_EXPORT AEffect* main_macho(audioMasterCallback host)
{
    return create(host, kIdMainMacho);
}
#endif
#endif
