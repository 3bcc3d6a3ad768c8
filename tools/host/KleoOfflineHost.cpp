/*
 * Loads a VST plug-in from a shared library and plays host to it without a window or an audio
 * device. Loading finds the entry point, checks the effect record, then opens and resumes the
 * plug-in; rendering cuts a timeline into blocks, and each block sends its events, runs the
 * plug-in and moves the transport on. Calls from the plug-in arrive at one static callback, which
 * looks up the host object by effect record, and are answered from the host's settings and noted
 * in its records. Those records have a lock of their own, while transport and buffers are used
 * without one.
 */
#include "KleoOfflineHost.h"

#include "VstText.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace kleo::host
{
namespace
{
// Beyond this many entries a record stops growing; a plug-in automating every sample of a
// long render must not exhaust memory.
constexpr std::size_t kRecordCap = 1 << 20;
constexpr std::size_t kTextBuffer = 512;

// Past the cap new items are dropped and the earliest ones stay. Plain counters are not affected,
// so they can go higher than the length of the matching list.
template <typename T>
void pushCapped(std::vector<T>& v, T item)
{
    if (v.size() < kRecordCap)
        v.push_back(std::move(item));
}

// Which host object an AEffect belongs to. The callback only gets the plug-in's record; during
// the entry call the record is not known yet, so the host being loaded on this thread answers.
std::mutex registryMutex;
std::vector<std::pair<const AEffect*, KleoOfflineHost*>> registry;
// One per thread, so two hosts loading on different threads do not answer for each other.
thread_local KleoOfflineHost* loadingHost = nullptr;

void registerHost(const AEffect* e, KleoOfflineHost* h)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    registry.emplace_back(e, h);
}

void unregisterHost(const AEffect* e)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    registry.erase(std::remove_if(registry.begin(), registry.end(),
                                  [e](const auto& p) { return p.first == e; }),
                   registry.end());
}

// A known record wins. A null or unregistered one falls back to the host loading on this thread,
// which is null outside an entry call.
KleoOfflineHost* findHost(const AEffect* e)
{
    if (e != nullptr)
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        for (const auto& [effect, host] : registry)
            if (effect == e)
                return host;
    }
    return loadingHost;
}

const char* const kHostCanDo[] = {
    "sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "receiveVstEvents",
    "receiveVstMidiEvent", "sizeWindow", "startStopProcess", "offline",
};
} // namespace

// Unusable settings are replaced, not reported. The checks must come before the rewind, which
// fills the time record and divides by the sample rate and the time signature's denominator. The
// negated comparisons also catch values that are not numbers.
KleoOfflineHost::KleoOfflineHost(HostOptions options)
    : opts(std::move(options)),
      blockSize(opts.blockSize),
      sampleRate(opts.sampleRate),
      tempo(opts.tempo)
{
    if (blockSize < 1 || blockSize > kMaxBlockSize)
        blockSize = 512;
    if (!(sampleRate > 0.0 && sampleRate <= 1.0e7))
        sampleRate = 44100.0;
    if (!(tempo > 0.0 && std::isfinite(tempo)))
        tempo = 120.0;
    if (opts.timeSigNumerator < 1)
        opts.timeSigNumerator = 4;
    if (opts.timeSigDenominator < 1)
        opts.timeSigDenominator = 4;
    rewind();
}

KleoOfflineHost::~KleoOfflineHost()
{
    unload();
}

// Tests the magic number first, since the other fields mean nothing without it. The processing
// function it asks for is the one processBlock will pick from the same flag. On failure the reason
// is left in lastError.
bool KleoOfflineHost::checkRecord(const AEffect* e)
{
    if (e->magic != kEffectMagic || e->dispatcher == nullptr)
        lastError = "the entry gave a record that is not a VST effect";
    else if (e->numInputs < 0 || e->numInputs > kMaxChannels || e->numOutputs < 0 ||
             e->numOutputs > kMaxChannels)
        lastError = "the plug-in declares an impossible channel count";
    else if (e->numParams < 0 || e->numPrograms < 0)
        lastError = "the plug-in declares a negative parameter or program count";
    else if ((e->flags & effFlagsCanReplacing) ? e->processReplacing == nullptr : e->process == nullptr)
        lastError = "the plug-in has no processing function";
    else
        return true;
    return false;
}

// Returns true with the plug-in open, resumed and at position zero. On failure it returns false
// with the reason in lastError and no library held. A plug-in loaded earlier is closed first, and
// its records are dropped, so this object holds one plug-in at a time.
bool KleoOfflineHost::load(const std::string& path)
{
    unload();
    lastError.clear();
    clearRecords();

    // Immediate binding makes a missing symbol fail here, where it can be reported, and not in the
    // middle of a render. Local scope keeps the plug-in's symbols from resolving those of
    // libraries loaded later.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        const char* why = dlerror();
        lastError = "cannot open " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    using Entry = AEffect* (*)(audioMasterCallback);
    void* symbol = dlsym(library, "VSTPluginMain");
    // Older plug-ins export their entry under the name main.
    if (symbol == nullptr)
        symbol = dlsym(library, "main");
    if (symbol == nullptr)
    {
        lastError = "no VST entry point (VSTPluginMain or main) in " + path;
        unload();
        return false;
    }

    // The entry commonly calls back before it returns, for instance to ask the host's version, so
    // the fallback must be set around exactly this call.
    loadingHost = this;
    AEffect* e = reinterpret_cast<Entry>(symbol)(hostCallback);
    loadingHost = nullptr;
    if (e == nullptr)
    {
        lastError = "the plug-in's entry gave no effect";
        unload();
        return false;
    }
    if (!checkRecord(e))
    {
        // A record with our magic and a dispatcher can still be closed; anything else is left
        // alone rather than called into.
        if (e->magic == kEffectMagic && e->dispatcher != nullptr)
            e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
        const std::string why = lastError;
        // The effect member is still null here, so this only closes the library. That is why
        // effClose was sent directly through the record above, while the plug-in's code was still
        // mapped.
        unload();
        lastError = why;
        return false;
    }

    // Registered before effOpen, because loadingHost is already cleared and callbacks made while
    // opening must find this host by the record.
    registerHost(e, this);
    effect = e;
    dispatch(effOpen);
    // The rate and block size go out while the plug-in is still suspended, and the buffers exist
    // before it is switched on.
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, blockSize);
    allocateBuffers();
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    resumed = true;
    rewind();
    return true;
}

// Undoes load in reverse: stop, suspend, close, forget the record, and only then unmap the code.
// The pointers are cleared on the way, so a second call does nothing; load and the destructor both
// count on that.
void KleoOfflineHost::unload()
{
    if (effect != nullptr)
    {
        if (resumed)
        {
            dispatch(effStopProcess);
            dispatch(effMainsChanged, 0, 0);
            resumed = false;
        }
        dispatch(effClose);
        // The plug-in may still call back while it closes; only now is its record forgotten.
        unregisterHost(effect);
        effect = nullptr;
    }
    if (library != nullptr)
    {
        dlclose(library);
        library = nullptr;
    }
}

// The pointer arrays aim into the sample vectors, so they are rebuilt together, and this must run
// again whenever blockSize changes. Between calls the vectors are refilled but not resized, which
// keeps the pointers good.
void KleoOfflineHost::allocateBuffers()
{
    // At least two channels each way, so a plug-in that assumes stereo never reads a missing
    // pointer.
    const std::size_t ins = static_cast<std::size_t>(std::max(effect->numInputs, 2));
    const std::size_t outs = static_cast<std::size_t>(std::max(effect->numOutputs, 2));
    inputBuffers.assign(ins, std::vector<float>(static_cast<std::size_t>(blockSize), 0.0f));
    outputBuffers.assign(outs, std::vector<float>(static_cast<std::size_t>(blockSize), 0.0f));
    inputPointers.clear();
    outputPointers.clear();
    for (auto& b : inputBuffers)
        inputPointers.push_back(b.data());
    for (auto& b : outputBuffers)
        outputPointers.push_back(b.data());
}

// With no plug-in loaded this returns 0, so the small query methods built on it need no check of
// their own.
VstIntPtr KleoOfflineHost::dispatch(std::int32_t opcode, std::int32_t index, VstIntPtr value,
                                    void* ptr, float opt)
{
    if (effect == nullptr)
        return 0;
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string KleoOfflineHost::askText(std::int32_t opcode, std::int32_t index)
{
    if (effect == nullptr)
        return {};
    // Far larger than any capacity of the interface: a plug-in that writes past the nominal
    // size still stays inside, and the caller sees exactly what it wrote.
    char text[kTextBuffer] = {};
    dispatch(opcode, index, 0, text);
    // Ends the text even if the plug-in filled the whole buffer. One that writes nothing leaves an
    // empty string, as the buffer starts zeroed.
    text[kTextBuffer - 1] = 0;
    return text;
}

std::string KleoOfflineHost::effectName() { return askText(effGetEffectName, 0); }
std::string KleoOfflineHost::vendorString() { return askText(effGetVendorString, 0); }
std::string KleoOfflineHost::productString() { return askText(effGetProductString, 0); }
std::string KleoOfflineHost::parameterName(std::int32_t i) { return askText(effGetParamName, i); }
std::string KleoOfflineHost::parameterLabel(std::int32_t i) { return askText(effGetParamLabel, i); }
std::string KleoOfflineHost::parameterDisplay(std::int32_t i) { return askText(effGetParamDisplay, i); }
std::string KleoOfflineHost::programName() { return askText(effGetProgramName, 0); }

std::int32_t KleoOfflineHost::vendorVersion()
{
    return static_cast<std::int32_t>(dispatch(effGetVendorVersion));
}

void KleoOfflineHost::setProgramName(const std::string& name)
{
    char text[kVstMaxProgNameLen] = {};
    kleo::vst::copyText(text, sizeof(text), name.c_str());
    dispatch(effSetProgramName, 0, 0, text);
}

VstIntPtr KleoOfflineHost::canDo(const std::string& capability)
{
    // A copy, because the interface takes a writable pointer and the argument is const.
    std::string text = capability;
    return dispatch(effCanDo, 0, 0, text.data());
}

void KleoOfflineHost::setParameter(std::int32_t index, float value)
{
    if (effect != nullptr && effect->setParameter != nullptr)
        effect->setParameter(effect, index, value);
}

float KleoOfflineHost::getParameter(std::int32_t index)
{
    return effect != nullptr && effect->getParameter != nullptr ? effect->getParameter(effect, index)
                                                                : 0.0f;
}

// Index 1 asks for the current program, 0 for the whole bank. The memory belongs to the plug-in,
// so the bytes are copied at once. A size that is zero, negative or above the limit gives an empty
// result, as does a null pointer.
std::vector<std::uint8_t> KleoOfflineHost::getChunk(bool isPreset)
{
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
    if (size <= 0 || size > kMaxChunkBytes || data == nullptr)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return {bytes, bytes + size};
}

VstIntPtr KleoOfflineHost::setChunk(const std::vector<std::uint8_t>& chunk, bool isPreset)
{
    if (chunk.empty() || chunk.size() > static_cast<std::size_t>(kMaxChunkBytes))
        return 0;
    // The plug-in gets a copy it may read (or scribble on) without touching the caller's.
    std::vector<std::uint8_t> copy = chunk;
    return dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<VstIntPtr>(copy.size()), copy.data());
}

// Suspends the plug-in around the change, as the interface expects. Returns false and changes
// nothing when no plug-in is loaded or the rate is out of range. The transport is not rewound.
bool KleoOfflineHost::setSampleRate(double rate)
{
    if (effect == nullptr || !(rate > 0.0 && rate <= 1.0e7))
        return false;
    dispatch(effMainsChanged, 0, 0);
    sampleRate = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    dispatch(effMainsChanged, 0, 1);
    return true;
}

bool KleoOfflineHost::setBlockSize(std::int32_t size)
{
    if (effect == nullptr || size < 1 || size > kMaxBlockSize)
        return false;
    dispatch(effMainsChanged, 0, 0);
    blockSize = size;
    dispatch(effSetBlockSize, 0, size);
    // Done while the plug-in is suspended, since the old sample pointers die here.
    allocateBuffers();
    dispatch(effMainsChanged, 0, 1);
    return true;
}

// Nothing is sent to the plug-in: the new tempo shows in the time record of the next block. Values
// that are not positive and finite are ignored and the old tempo stays.
void KleoOfflineHost::setTempo(double bpm)
{
    if (bpm > 0.0 && std::isfinite(bpm))
        tempo = bpm;
}

// Also fills the time record, so a plug-in that asks for the time before the first block gets a
// complete answer.
void KleoOfflineHost::rewind()
{
    transportSamples = 0.0;
    transportQuarters = 0.0;
    firstBlock = true;
    prepareTimeInfo();
}

void KleoOfflineHost::prepareTimeInfo()
{
    // Rebuilt whole for every block, so a plug-in that writes into the record cannot steer the
    // transport.
    const double quartersPerBar = opts.timeSigNumerator * 4.0 / opts.timeSigDenominator;
    time = VstTimeInfo{};
    time.samplePos = transportSamples;
    time.ppqPos = transportQuarters;
    time.sampleRate = sampleRate;
    time.tempo = tempo;
    time.nanoSeconds = time.samplePos / sampleRate * 1.0e9;
    time.barStartPos = std::floor(time.ppqPos / quartersPerBar) * quartersPerBar;
    time.timeSigNumerator = opts.timeSigNumerator;
    time.timeSigDenominator = opts.timeSigDenominator;
    time.flags = kVstTransportPlaying | kVstNanosValid | kVstPpqPosValid | kVstTempoValid |
                 kVstBarsValid | kVstTimeSigValid | (firstBlock ? kVstTransportChanged : 0);
}

// Quarters are added up block by block, not computed from the sample position, so a tempo change
// bends only what follows. At 48000 Hz and 120 bpm, 512 frames add about 0.0213 quarters.
void KleoOfflineHost::advanceTransport(std::int32_t frames)
{
    transportSamples += frames;
    transportQuarters += frames / sampleRate * tempo / 60.0;
    firstBlock = false;
}

// Plays one block of at most blockSize frames and returns false, with nothing sent, if the
// arguments do not allow it. Events may come in any order, but their offsets are passed on as
// given, so they must lie within the block. inRight is looked at only when inLeft is given.
bool KleoOfflineHost::processBlock(const std::vector<BlockMidi>& events, float* left, float* right,
                                   std::int32_t frames, const float* inLeft, const float* inRight)
{
    if (effect == nullptr || frames < 0 || frames > blockSize ||
        (frames > 0 && (left == nullptr || right == nullptr)))
        return false;

    prepareTimeInfo();

    if (!events.empty())
    {
        std::vector<BlockMidi> sorted = events;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const BlockMidi& a, const BlockMidi& b) { return a.offset < b.offset; });
        const std::size_t n = sorted.size();
        // Sized in full before any address is taken, since growing it later would leave the slots
        // pointing at freed memory. Store and list are members, so the events outlive this
        // dispatch and are still there during the processing call below.
        eventStore.assign(n, VstMidiEvent{});
        // The record declares room for two pointers, so one event still gets the full two slots,
        // while five events get the header plus five. The block is kept and reallocated only when
        // a longer list comes.
        const std::size_t bytes = offsetof(VstEvents, events) + std::max<std::size_t>(n, 2) * sizeof(VstEvent*);
        if (bytes > eventListCapacity)
        {
            eventList = std::make_unique<std::byte[]>(bytes);
            eventListCapacity = bytes;
        }
        std::memset(eventList.get(), 0, bytes);
        auto* list = reinterpret_cast<VstEvents*>(eventList.get());
        list->numEvents = static_cast<VstInt32>(n);
        // The pointer array runs past the two slots the record declares.
        auto** slots = reinterpret_cast<VstEvent**>(eventList.get() + offsetof(VstEvents, events));
        for (std::size_t i = 0; i < n; ++i)
        {
            VstMidiEvent& m = eventStore[i];
            m.type = kVstMidiType;
            m.byteSize = sizeof(VstMidiEvent);
            m.deltaFrames = sorted[i].offset;
            m.midiData[0] = static_cast<char>(sorted[i].status);
            m.midiData[1] = static_cast<char>(sorted[i].data1);
            m.midiData[2] = static_cast<char>(sorted[i].data2);
            slots[i] = reinterpret_cast<VstEvent*>(&m);
        }
        dispatch(effProcessEvents, 0, 0, list);
    }

    const std::size_t count = static_cast<std::size_t>(frames);
    for (auto& b : inputBuffers)
        std::fill(b.begin(), b.end(), 0.0f);
    // A copy of the pointers, so that passing null for a mono input does not lose the second
    // buffer for later blocks.
    inputArgument = inputPointers;
    if (inLeft != nullptr)
    {
        std::copy_n(inLeft, count, inputBuffers[0].begin());
        if (inRight != nullptr)
            std::copy_n(inRight, count, inputBuffers[1].begin());
        else
            inputArgument[1] = nullptr;
    }
    const bool replacing = (effect->flags & effFlagsCanReplacing) != 0;
    // The older process call adds to its outputs, so they must start at zero. processReplacing
    // must overwrite them, so any frames it leaves unwritten show the fill value in the result.
    for (auto& b : outputBuffers)
        std::fill(b.begin(), b.end(), replacing ? opts.outputFill : 0.0f);

    if (replacing)
        effect->processReplacing(effect, inputArgument.data(), outputPointers.data(), frames);
    else
        effect->process(effect, inputArgument.data(), outputPointers.data(), frames);

    if (effect->numOutputs == 0)
    {
        std::fill(left, left + count, 0.0f);
        std::fill(right, right + count, 0.0f);
    }
    else
    {
        std::copy_n(outputBuffers[0].begin(), count, left);
        // A mono plug-in is heard on both sides. Outputs beyond the second are not returned.
        std::copy_n(outputBuffers[effect->numOutputs > 1 ? 1 : 0].begin(), count, right);
    }
    // Moved on only after processing, so time requests made during the call see the start of this
    // block.
    advanceTransport(frames);
    return true;
}

// Renders from wherever the transport stands; call rewind first to start at zero. Gives empty
// audio if no plug-in is loaded or frames is not positive. The lists are taken by value because
// they are sorted here, and events at or after the last frame are not sent.
RenderedAudio KleoOfflineHost::render(std::vector<TimedMidi> events, std::int64_t frames,
                                      std::vector<TempoChange> tempoChanges, const HostInput& input)
{
    RenderedAudio out;
    out.sampleRate = sampleRate;
    if (effect == nullptr || frames <= 0)
        return out;
    out.left.assign(static_cast<std::size_t>(frames), 0.0f);
    out.right.assign(static_cast<std::size_t>(frames), 0.0f);

    auto byFrame = [](const auto& a, const auto& b) { return a.frame < b.frame; };
    std::stable_sort(events.begin(), events.end(), byFrame);
    std::stable_sort(tempoChanges.begin(), tempoChanges.end(), byFrame);

    // Each block's input, padded with silence past the end of what was given.
    const bool withInput = !input.left.empty();
    const bool mono = input.right.empty();
    std::vector<float> blockLeft, blockRight;
    auto slice = [](const std::vector<float>& from, std::int64_t pos, std::int32_t n, std::vector<float>& to) {
        to.assign(static_cast<std::size_t>(n), 0.0f);
        const auto size = static_cast<std::int64_t>(from.size());
        if (pos < size)
            std::copy_n(from.begin() + pos, std::min<std::int64_t>(n, size - pos), to.begin());
    };

    std::vector<BlockMidi> block;
    std::size_t nextEvent = 0, nextTempo = 0;
    for (std::int64_t pos = 0; pos < frames;)
    {
        // The last block may be short: 1000 frames in blocks of 512 run as 512 and 488.
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(blockSize, frames - pos));
        // Tempo changes land on block starts: with blocks of 512, a change at frame 700 takes
        // effect at 1024. If several are due, the latest wins.
        while (nextTempo < tempoChanges.size() && tempoChanges[nextTempo].frame <= pos)
            setTempo(tempoChanges[nextTempo++].bpm);
        block.clear();
        while (nextEvent < events.size() && events[nextEvent].frame < pos + n)
        {
            const TimedMidi& e = events[nextEvent++];
            // Turns an absolute frame into an offset, so frame 700 in the block at 512 becomes
            // 188. Events before frame 0 are played at the start of the first block.
            block.push_back({static_cast<std::int32_t>(std::max<std::int64_t>(e.frame - pos, 0)),
                             e.status, e.data1, e.data2});
        }
        if (withInput)
        {
            slice(input.left, pos, n, blockLeft);
            if (!mono)
                slice(input.right, pos, n, blockRight);
        }
        processBlock(block, &out.left[static_cast<std::size_t>(pos)],
                     &out.right[static_cast<std::size_t>(pos)], n,
                     withInput ? blockLeft.data() : nullptr,
                     withInput && !mono ? blockRight.data() : nullptr);
        pos += n;
    }
    return out;
}

// Returns a copy made under the lock, so the caller can read it while the plug-in goes on calling
// back.
HostRecords KleoOfflineHost::records() const
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    return recorded;
}

void KleoOfflineHost::clearRecords()
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    recorded = HostRecords{};
}

// The interface passes no host pointer, hence the lookup. A call that matches no host still gets a
// version, as a plug-in may give up loading on a 0, and 0 for all else.
VstIntPtr KleoOfflineHost::hostCallback(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                        void* ptr, float opt)
{
    KleoOfflineHost* host = findHost(e);
    if (host == nullptr)
        return opcode == audioMasterVersion ? kVstVersion : 0;
    return host->answer(opcode, index, value, ptr, opt);
}

// The lock is held for the whole answer, because callbacks may come from the plug-in's own
// threads. Nothing in here may call into the plug-in, since a callback made in return would wait
// on the same lock.
VstIntPtr KleoOfflineHost::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    if (opcode >= 0 && opcode < static_cast<VstInt32>(recorded.calls.size()))
        ++recorded.calls[static_cast<std::size_t>(opcode)];
    // These calls are also kept in one list with their thread, which preserves their order across
    // kinds; the separate lists below do not.
    if (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit ||
        opcode == audioMasterSizeWindow || opcode == audioMasterUpdateDisplay)
        pushCapped(recorded.editorCalls, HostCall{opcode, index, value, opt, std::this_thread::get_id()});

    switch (opcode)
    {
    case audioMasterAutomate:
        pushCapped(recorded.automations, AutomateCall{index, opt});
        return 0;
    case audioMasterVersion:
        return opts.vstVersion;
    case audioMasterCurrentId:
        return 0;
    case audioMasterIdle:
        ++recorded.idles;
        return 0;
    case audioMasterWantMidi:
        ++recorded.wantMidi;
        return 1;
    case audioMasterGetTime:
        ++recorded.timeRequests;
        // Hands out the host's own record, not a copy. It describes the current block and is
        // overwritten when the next one is prepared.
        return reinterpret_cast<VstIntPtr>(&time);
    case audioMasterProcessEvents:
    {
        auto* list = static_cast<VstEvents*>(ptr);
        if (list == nullptr || list->numEvents <= 0)
            return 0;
        VstEvent* const* slots = list->events;
        // Bounds the walk if the plug-in gives a wild count. Null slots and events other than MIDI
        // are skipped, and the rest are copied, since the plug-in may reuse its memory after the
        // call.
        const VstInt32 n = std::min<VstInt32>(list->numEvents, 4096);
        for (VstInt32 i = 0; i < n; ++i)
            if (slots[i] != nullptr && slots[i]->type == kVstMidiType)
                pushCapped(recorded.midiOut, *reinterpret_cast<const VstMidiEvent*>(slots[i]));
        return 1;
    }
    case audioMasterIOChanged:
        ++recorded.ioChanges;
        return 1;
    case audioMasterSizeWindow:
        // The interface passes the width in index and the height in value.
        pushCapped(recorded.sizeWindows, std::pair<std::int32_t, std::int32_t>(
                                             index, static_cast<std::int32_t>(value)));
        return 1;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(sampleRate);
    case audioMasterGetBlockSize:
        return blockSize;
    case audioMasterGetInputLatency:
    case audioMasterGetOutputLatency:
        return 0;
    case audioMasterGetCurrentProcessLevel:
        return kVstProcessLevelOffline;
    case audioMasterGetAutomationState:
        return kVstAutomationOff;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
    {
        // An empty name plays a host that does not answer: the plug-in's buffer is untouched.
        const std::string& name = opcode == audioMasterGetVendorString ? opts.vendor : opts.product;
        if (ptr == nullptr || name.empty())
            return 0;
        kleo::vst::copyText(static_cast<char*>(ptr),
                            opcode == audioMasterGetVendorString ? kVstMaxVendorStrLen
                                                                 : kVstMaxProductStrLen,
                            name.c_str());
        return 1;
    }
    case audioMasterGetVendorVersion:
        return opts.vendorVersion;
    case audioMasterCanDo:
    {
        if (ptr == nullptr)
            return 0;
        // The question is copied into a bounded buffer and then compared whole and
        // case-sensitively. A capability not in the list gets 0.
        char text[kTextBuffer] = {};
        kleo::vst::copyText(text, sizeof(text), static_cast<const char*>(ptr));
        for (const char* c : kHostCanDo)
            if (std::strcmp(text, c) == 0)
                return 1;
        return 0;
    }
    case audioMasterGetLanguage:
        return kVstLangEnglish;
    case audioMasterUpdateDisplay:
        ++recorded.updateDisplays;
        return 1;
    case audioMasterBeginEdit:
        pushCapped(recorded.beginEdits, index);
        return 1;
    case audioMasterEndEdit:
        pushCapped(recorded.endEdits, index);
        return 1;
    default:
        // Opcodes with no case above are noted and answered with 0, the interface's usual reply
        // for a call a host does not support.
        pushCapped(recorded.unknownOpcodes, opcode);
        return 0;
    }
}
} // namespace kleo::host
