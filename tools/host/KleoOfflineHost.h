#pragma once

#include "HostTypes.h"
#include "VstAbi.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kleo::host
{
struct HostOptions
{
    // An empty vendor or product plays a host that does not answer that request.
    std::string vendor = "Kleo Tools";
    std::string product = "Kleo Offline Host";
    std::int32_t vendorVersion = 1000;
    // What audioMasterVersion answers; 0 plays a host that plug-ins must refuse.
    std::int32_t vstVersion = kVstVersion;
    double sampleRate = 44100.0;
    std::int32_t blockSize = 512;
    double tempo = 120.0;
    std::int32_t timeSigNumerator = 4;
    std::int32_t timeSigDenominator = 4;
    // Written into the output buffers before every processing call, so a test can see a
    // plug-in that leaves them untouched (a NaN is a good choice there).
    float outputFill = 0.0f;
};

struct AutomateCall
{
    std::int32_t index = 0;
    float value = 0.0f;
};

// One call of the plug-in that an editor makes (automate, begin and end edit, size window,
// update display), with the thread it came on.
struct HostCall
{
    std::int32_t opcode = 0;
    std::int32_t index = 0;
    VstIntPtr value = 0;
    float opt = 0.0f;
    std::thread::id thread;
};

// What the plug-in told the host through its callback since loading or the last clear.
struct HostRecords
{
    // The editor's calls in the order they came.
    std::vector<HostCall> editorCalls;
    std::vector<AutomateCall> automations;
    std::vector<std::int32_t> beginEdits;
    std::vector<std::int32_t> endEdits;
    int updateDisplays = 0;
    int ioChanges = 0;
    int wantMidi = 0;
    int timeRequests = 0;
    int idles = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> sizeWindows;
    std::vector<VstMidiEvent> midiOut;       // events the plug-in sent to the host
    std::vector<std::int32_t> unknownOpcodes;
    // Every opcode the callback saw, by number (opcodes 0 to 63).
    std::array<int, 64> calls{};
};

// Loads a VST 2.4 plug-in shared object and drives it the way a host does, offline: dlopen,
// entry ("VSTPluginMain", else "main"), open, sample rate, block size, resume, then blocks of
// events and processReplacing, chunk get and set, and on unload suspend, close and dlclose.
//
// The host callback answers like a real host (version, vendor and product strings, time info
// with tempo and position, sample rate, block size, capabilities) and records the calls that
// tests care about. Nothing the plug-in hands back is trusted: texts are read into large
// zeroed buffers and cut, chunk sizes and record fields are range-checked.
//
// One object hosts one plug-in instance; several objects may load the same shared object.
class KleoOfflineHost
{
public:
    static constexpr std::int32_t kMaxChannels = 64;
    static constexpr std::int32_t kMaxBlockSize = 1 << 16;
    // Larger chunks than this are refused, whatever size the plug-in claims.
    static constexpr std::int32_t kMaxChunkBytes = 64 << 20;

    explicit KleoOfflineHost(HostOptions options = {});
    ~KleoOfflineHost();

    KleoOfflineHost(const KleoOfflineHost&) = delete;
    KleoOfflineHost& operator=(const KleoOfflineHost&) = delete;

    // Loads, opens and resumes the plug-in; false with error() set when any step fails.
    bool load(const std::string& path);
    void unload();
    bool isLoaded() const { return effect != nullptr; }
    const std::string& error() const { return lastError; }
    // The plug-in's record; only while loaded.
    const AEffect& aeffect() const { return *effect; }
    const HostOptions& options() const { return opts; }

    // ---- requests --------------------------------------------------------------------------
    VstIntPtr dispatch(std::int32_t opcode, std::int32_t index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    std::string effectName();
    std::string vendorString();
    std::string productString();
    std::int32_t vendorVersion();
    std::string parameterName(std::int32_t index);
    std::string parameterLabel(std::int32_t index);
    std::string parameterDisplay(std::int32_t index);
    std::string programName();
    void setProgramName(const std::string& name);
    VstIntPtr canDo(const std::string& capability);
    void setParameter(std::int32_t index, float value);
    float getParameter(std::int32_t index);

    // Empty when the plug-in has no chunk or claims an unusable one.
    std::vector<std::uint8_t> getChunk(bool isPreset = false);
    // The plug-in's answer to the set request.
    VstIntPtr setChunk(const std::vector<std::uint8_t>& chunk, bool isPreset = false);

    // ---- processing ------------------------------------------------------------------------
    // Both suspend the plug-in, tell it, and resume it, as hosts do.
    bool setSampleRate(double rate);
    bool setBlockSize(std::int32_t size);
    // Takes effect in the time info of the next block.
    void setTempo(double bpm);
    // Rewinds the transport to sample 0.
    void rewind();

    // One host block: the events (offsets within 0..frames; sorted here) go to the plug-in
    // through effProcessEvents, then processReplacing (or the accumulating process on zeroed
    // buffers for a plug-in without replacing) fills `left` and `right`, which must hold
    // `frames` samples. frames is at most the block size set.
    //
    // The plug-in's inputs: silence without `inLeft`; with it, `inLeft` and `inRight` (each
    // `frames` samples) on the first two inputs, or, with a null `inRight`, `inLeft` on the first
    // and a null pointer for the second, as a mono host hands them. Further inputs are silent.
    bool processBlock(const std::vector<BlockMidi>& events, float* left, float* right,
                      std::int32_t frames, const float* inLeft = nullptr,
                      const float* inRight = nullptr);

    // Renders `frames` samples in blocks of the current block size, delivering each event in
    // the block that holds its frame, applying tempo changes at block starts and handing each
    // block its part of `input`.
    RenderedAudio render(std::vector<TimedMidi> events, std::int64_t frames,
                         std::vector<TempoChange> tempo = {}, const HostInput& input = {});

    // ---- what the plug-in told us ----------------------------------------------------------
    HostRecords records() const;
    void clearRecords();
    // The time info handed out for the last block (before any block: for the first).
    VstTimeInfo timeInfo() const { return time; }

private:
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                  VstIntPtr value, void* ptr, float opt);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    std::string askText(std::int32_t opcode, std::int32_t index);
    void prepareTimeInfo();
    void advanceTransport(std::int32_t frames);
    void allocateBuffers();
    bool checkRecord(const AEffect* e);

    HostOptions opts;
    std::string lastError;
    void* library = nullptr;
    AEffect* effect = nullptr;
    bool resumed = false;

    std::int32_t blockSize = 512;
    double sampleRate = 44100.0;
    double tempo = 120.0;
    bool firstBlock = true;
    // The transport lives here; `time` is rebuilt from it for every block.
    double transportSamples = 0.0;
    double transportQuarters = 0.0;
    VstTimeInfo time{};

    std::vector<std::vector<float>> inputBuffers;
    std::vector<std::vector<float>> outputBuffers;
    std::vector<float*> inputPointers;
    // What the plug-in is handed: inputPointers, with the second one null for a mono block.
    std::vector<float*> inputArgument;
    std::vector<float*> outputPointers;
    std::vector<VstMidiEvent> eventStore;
    std::unique_ptr<std::byte[]> eventList;
    std::size_t eventListCapacity = 0;

    mutable std::mutex recordsMutex;
    HostRecords recorded;
};
} // namespace kleo::host
