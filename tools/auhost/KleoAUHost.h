#pragma once

#include "AUComponent.h"
#include "AUViewFactory.h"
#include "HostTypes.h"
#include "PropertyList.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kleo::auhost
{
// What the description file beside a bridge says ("<object>.component", an XML property list).
struct BridgeDescription
{
    std::string name;
    std::string object;          // file name of the shared object
    std::string entry;           // exported component entry
    std::string viewEntry;
    std::string viewFactory;
    ComponentDescription component{};
    std::int64_t version = 0;
};

// Reads the description of a bridge: `path` is the shared object or its description file.
bool readDescription(const std::string& path, BridgeDescription& out, std::string& error);

struct HostEvent
{
    AudioUnitEventType type = 0;
    AudioUnitParameterID parameter = 0;
};

// An Audio Unit host for the bridges, offline: loads a bridge's shared object as a host does
// (dlopen, the entry its description names), opens one unit through that entry and drives it only
// through the Audio Unit calls: formats, maximum frames, host callbacks, an input render callback
// for units with an input, initialisation, parameters, class info, MIDI and renders.
//
// The host's event listener records parameter and gesture events; it may be called on the render
// thread, so it neither locks nor allocates (a fixed table, filled by atomic index).
class KleoAUHost
{
public:
    struct Options
    {
        double sampleRate = 44100.0;
        UInt32 maxFrames = 1156;
        UInt32 outputChannels = 2;
        UInt32 inputChannels = 2;      // for units with an input
        double tempo = 120.0;          // 0: register no beat-and-tempo callback
        bool hostCallbacks = true;
    };

    // Fills one render's input: channel buffers and their frame count, and the first frame's
    // position in the render.
    using InputSource = std::function<void(float* left, float* right, UInt32 frames, std::int64_t position)>;

    explicit KleoAUHost(Options options);
    KleoAUHost() : KleoAUHost(Options{}) {}
    ~KleoAUHost();

    KleoAUHost(const KleoAUHost&) = delete;
    KleoAUHost& operator=(const KleoAUHost&) = delete;

    // Loads the shared object and opens a unit; false with error() set when either fails. The
    // unit is configured (formats, maximum frames, host callbacks, input) but not initialised.
    bool load(const std::string& bridgePath);
    // Closes the unit (when open) and unloads the shared object.
    void unload();
    // Opens another unit of the loaded object (after closeUnit).
    bool openUnit();
    // Opens a unit from an entry linked into this process (no shared object), as load does.
    bool openEntry(ComponentEntryProc entry, const ComponentDescription& description);
    void closeUnit();

    AudioUnit unit() const { return instance; }
    const BridgeDescription& description() const { return desc; }
    bool hasInput() const { return inputs > 0; }
    const std::string& error() const { return lastError; }
    void* library() const { return handle; }

    // ---- calls -------------------------------------------------------------------------------
    OSStatus configure();
    OSStatus initialize() { return AudioUnitInitialize(instance); }
    OSStatus uninitialize() { return AudioUnitUninitialize(instance); }
    OSStatus version() { return CallComponentVersion(instance); }
    OSStatus parameterCount(UInt32& count);
    OSStatus parameterName(AudioUnitParameterID id, std::string& name);
    OSStatus setParameter(AudioUnitParameterID id, float value);
    OSStatus getParameter(AudioUnitParameterID id, float& value);
    // The class info, or its status.
    OSStatus saveState(PlistHolder& state);
    OSStatus restoreState(PlistRef state);
    OSStatus factoryPresets(PlistHolder& presets);
    OSStatus midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, UInt32 offset);

    // The input of units that have one; none by default (silence).
    void setInputSource(InputSource source) { input = std::move(source); }
    // When set, the input callback writes its samples into the output buffers of the render in
    // progress and hands those to the unit, as a source that renders in place does.
    void setInputInPlace(bool inPlace) { inputInPlace = inPlace; }

    // One render of `frames` frames into the given outputs (right may be null: a mono render).
    OSStatus render(float* left, float* right, UInt32 frames);
    // Renders `frames` frames in blocks, sending every event before the block that holds it, at
    // its offset in that block. Stops at the first failing render (status in `status`).
    kleo::host::RenderedAudio renderEvents(std::vector<kleo::host::TimedMidi> events, std::int64_t frames, UInt32 block,
                               OSStatus* status = nullptr);

    // ---- the view ----------------------------------------------------------------------------
    // The unit's view factory, found as a host finds it: the view property's location and name.
    const AUViewFactory* viewFactory(std::string* location = nullptr, std::string* className = nullptr);

    // ---- what the unit told the host ---------------------------------------------------------
    std::vector<HostEvent> events() const;
    void clearEvents();

private:
    static void notifyEvent(void* hostData, const AudioUnitEvent* event);
    static OSStatus beatAndTempo(void* user, Float64* beat, Float64* tempo);
    static OSStatus inputCallback(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* ts,
                                  UInt32 bus, UInt32 frames, AudioBufferList* io);

    Options opts;
    BridgeDescription desc;
    std::string lastError;
    void* handle = nullptr;
    ComponentEntryProc entry = nullptr;
    AudioUnit instance = nullptr;
    UInt32 inputs = 0;
    AUHostServices services{};
    InputSource input;
    bool inputInPlace = false;
    std::int64_t position = 0;
    float* renderOutputs[2] = {nullptr, nullptr};

    static constexpr std::size_t kMaxEvents = 1 << 14;
    struct Slot
    {
        std::atomic<bool> ready{false};
        HostEvent event;
    };
    std::array<Slot, kMaxEvents> eventTable;
    std::atomic<std::size_t> eventCount{0};
};
} // namespace kleo::auhost
