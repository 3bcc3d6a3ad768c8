/*
 * Hosts one Audio Unit from a bridge's shared object and renders it offline. A load runs in one
 * direction: description file, dlopen, entry symbol, open unit, configure; openEntry joins that
 * path at the unit with an entry already linked in. The caller then initialises the unit and
 * drives it through render or renderEvents, and the unit calls back for input, tempo and event
 * notices while it works. The frame position ties these together: render advances it, and the
 * input and tempo callbacks read it. Teardown goes the other way, unit first and object last.
 */
#include "KleoAUHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kleo::auhost
{
namespace
{
// Packs four characters with the first in the highest byte, so "aumu" becomes 0x61756D75. The
// casts through unsigned char keep bytes above 0x7F from sign-extending over their neighbours. A
// value that is not a string of exactly four bytes returns false and leaves out untouched.
bool fourCC(PlistRef dict, const char* key, OSType& out)
{
    PlistRef s = plistDictGet(dict, key);
    if (plistType(s) != PlistType::String || plistStringLength(s) != 4)
        return false;
    const char* c = plistString(s);
    out = (OSType(static_cast<unsigned char>(c[0])) << 24) | (OSType(static_cast<unsigned char>(c[1])) << 16) |
          (OSType(static_cast<unsigned char>(c[2])) << 8) | OSType(static_cast<unsigned char>(c[3]));
    return true;
}

// A value that is not a string reads as an empty one, which lets readDescription check its
// required fields with empty().
std::string text(PlistRef dict, const char* key)
{
    PlistRef s = plistDictGet(dict, key);
    return plistType(s) == PlistType::String ? std::string(plistString(s), plistStringLength(s)) : std::string();
}

// "/x/Foo.so" becomes "/x/Foo.component"; a path without that ending is taken as the description
// file itself. The size test comes first because the subtraction would wrap on a path shorter than
// the ending.
std::string descriptionPath(const std::string& path)
{
    const std::string so = ".so";
    if (path.size() > so.size() && path.compare(path.size() - so.size(), so.size(), so) == 0)
        return path.substr(0, path.size() - so.size()) + ".component";
    return path;
}

// A bare file name yields ".", so the path load builds holds a slash and dlopen opens that file
// instead of searching the library path. "/Foo.so" yields an empty string, and the slash load adds
// restores the root.
std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
} // namespace

// Fills out before the required fields are checked, so a false return can leave it partly filled.
// The name, the view fields and the version are optional; entry, object and the three codes are
// not.
bool readDescription(const std::string& path, BridgeDescription& out, std::string& error)
{
    const std::string file = descriptionPath(path);
    std::ifstream in(file, std::ios::binary);
    if (!in)
    {
        error = "no description file " + file;
        return false;
    }
    // The extra parentheses around the first iterator make this a variable; without them the line
    // would declare a function.
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PlistHolder dict(plistFromXML(xml.data(), xml.size(), &error));
    if (!dict || plistType(dict.get()) != PlistType::Dictionary)
    {
        error = file + ": " + (error.empty() ? "not a dictionary" : error);
        return false;
    }
    out.name = text(dict.get(), "name");
    out.object = text(dict.get(), "object");
    out.entry = text(dict.get(), "entry");
    out.viewEntry = text(dict.get(), "viewEntry");
    out.viewFactory = text(dict.get(), "viewFactory");
    plistNumber(plistDictGet(dict.get(), "version"), &out.version);
    // The host passes the same description again on later loads, so fields not read below must not
    // keep values from the previous one.
    out.component = {};
    if (!fourCC(dict.get(), "type", out.component.componentType) ||
        !fourCC(dict.get(), "subtype", out.component.componentSubType) ||
        !fourCC(dict.get(), "manufacturer", out.component.componentManufacturer) || out.entry.empty() ||
        out.object.empty())
    {
        error = file + ": incomplete description";
        return false;
    }
    return true;
}

// The service table is a member because its address goes to the unit in openUnit and has to stay
// valid while the unit is open. The callbacks are static functions; the host object travels beside
// them as a plain pointer.
KleoAUHost::KleoAUHost(Options options) : opts(options)
{
    services.size = sizeof services;
    services.notifyEvent = &KleoAUHost::notifyEvent;
}

KleoAUHost::~KleoAUHost()
{
    unload();
}

// Unloads first, so a failed load does not leave the previous bridge in place. If only the unit
// fails to open, object and entry stay loaded and openUnit can be tried again.
bool KleoAUHost::load(const std::string& bridgePath)
{
    unload();
    if (!readDescription(bridgePath, desc, lastError))
        return false;
    const std::string object = folderOf(bridgePath) + "/" + desc.object;
    // RTLD_NOW makes an unresolved symbol fail here, with a message, and not in the middle of a
    // later call. RTLD_LOCAL keeps the bridge's symbols from being used to resolve those of
    // objects loaded afterwards.
    handle = dlopen(object.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        // dlerror can return null, and a null pointer must not be appended to a string.
        const char* why = dlerror();
        lastError = "cannot load " + object + ": " + (why ? why : "");
        return false;
    }
    entry = reinterpret_cast<ComponentEntryProc>(dlsym(handle, desc.entry.c_str()));
    if (entry == nullptr)
    {
        lastError = object + " exports no " + desc.entry;
        unload();
        return false;
    }
    return openUnit();
}

// Closes an open unit first, so the host holds one at most. A unit that refuses its configuration
// stays in instance until the next closeUnit.
bool KleoAUHost::openUnit()
{
    closeUnit();
    if (entry == nullptr)
    {
        lastError = "nothing loaded";
        return false;
    }
    if (const OSStatus s = OpenAComponent(entry, desc.component, &services, this, &instance); s != noErr)
    {
        lastError = "the entry refused to open a unit: " + std::to_string(s);
        return false;
    }
    if (const OSStatus s = configure(); s != noErr)
    {
        lastError = "the unit refused its configuration: " + std::to_string(s);
        return false;
    }
    return true;
}

// The handle stays null on this path, so unload will not try to dlclose code that belongs to the
// process. The description is cleared by hand because unload leaves it alone.
bool KleoAUHost::openEntry(ComponentEntryProc linked, const ComponentDescription& description)
{
    unload();
    desc = {};
    desc.component = description;
    entry = linked;
    return openUnit();
}

// Clearing the pointer makes a second call harmless; unload and openUnit rely on that.
void KleoAUHost::closeUnit()
{
    if (instance != nullptr)
        CloseComponent(instance);
    instance = nullptr;
}

// The unit goes before the object, since closing it runs code that dlclose may unmap. The entry
// points into the same object and is dropped with it.
void KleoAUHost::unload()
{
    closeUnit();
    entry = nullptr;
    if (handle != nullptr)
        dlclose(handle);
    handle = nullptr;
}

// Stops at the first property the unit refuses and returns that status. It belongs before
// initialize, because formats and the maximum slice size are settled while the unit is
// uninitialised.
OSStatus KleoAUHost::configure()
{
    UInt32 count = 0, size = sizeof count;
    OSStatus s = AudioUnitGetProperty(instance, kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, &count, &size);
    if (s != noErr)
        return s;
    inputs = count;

    AudioStreamBasicDescription f{};
    f.mSampleRate = opts.sampleRate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    // With non-interleaved samples these sizes describe one channel's buffer: one 32-bit float is
    // 4 bytes, whatever the channel count.
    f.mBytesPerPacket = f.mBytesPerFrame = 4;
    f.mFramesPerPacket = 1;
    f.mBitsPerChannel = 32;
    f.mChannelsPerFrame = opts.outputChannels;
    if ((s = AudioUnitSetProperty(instance, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &f, sizeof f)) !=
        noErr)
        return s;
    // An instrument without input elements has no input scope to set, so format and callback are
    // sent just to units that reported some. The format is reused with another channel count.
    if (inputs > 0)
    {
        f.mChannelsPerFrame = opts.inputChannels;
        if ((s = AudioUnitSetProperty(instance, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &f,
                                      sizeof f)) != noErr)
            return s;
        const AURenderCallbackStruct cb{&KleoAUHost::inputCallback, this};
        if ((s = AudioUnitSetProperty(instance, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb,
                                      sizeof cb)) != noErr)
            return s;
    }
    if ((s = AudioUnitSetProperty(instance, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                  &opts.maxFrames, sizeof opts.maxFrames)) != noErr)
        return s;
    // Beat and tempo are the one service offered; the null entries tell the unit that the host has
    // no other transport information.
    if (opts.hostCallbacks)
    {
        const HostCallbackInfo info{this, &KleoAUHost::beatAndTempo, nullptr, nullptr, nullptr};
        if ((s = AudioUnitSetProperty(instance, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &info,
                                      sizeof info)) != noErr)
            return s;
    }
    return noErr;
}

// ---- calls -------------------------------------------------------------------------------------

OSStatus KleoAUHost::parameterCount(UInt32& count)
{
    // Asks for the size of the list without fetching it: 48 bytes of 4-byte ids are 12 parameters.
    UInt32 size = 0;
    const OSStatus s =
        AudioUnitGetPropertyInfo(instance, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size, nullptr);
    count = size / sizeof(AudioUnitParameterID);
    return s;
}

OSStatus KleoAUHost::parameterName(AudioUnitParameterID id, std::string& name)
{
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    const OSStatus s =
        AudioUnitGetProperty(instance, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info, &size);
    if (s == noErr)
    {
        // The name field is a fixed array that may be full with no terminator, so the length is
        // bounded by its size.
        name.assign(info.name, strnlen(info.name, sizeof info.name));
        // With this flag set the structure also carries a string reference that the caller has to
        // release; the host uses the plain characters.
        if (info.flags & kAudioUnitParameterFlag_HasCFNameString)
            plistRelease(info.cfNameString);
    }
    return s;
}

OSStatus KleoAUHost::setParameter(AudioUnitParameterID id, float value)
{
    return AudioUnitSetParameter(instance, id, kAudioUnitScope_Global, 0, value, 0);
}

OSStatus KleoAUHost::getParameter(AudioUnitParameterID id, float& value)
{
    return AudioUnitGetParameter(instance, id, kAudioUnitScope_Global, 0, &value);
}

// On success the reference passes to the holder, which releases it. On failure the holder is
// emptied, so the caller cannot mistake an older state for this one.
OSStatus KleoAUHost::saveState(PlistHolder& state)
{
    PlistRef p = nullptr;
    UInt32 size = sizeof p;
    const OSStatus s = AudioUnitGetProperty(instance, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &p, &size);
    state.reset(s == noErr ? p : nullptr);
    return s;
}

// The property's value is the reference itself, hence the address and size of the pointer and not
// of the data behind it.
OSStatus KleoAUHost::restoreState(PlistRef state)
{
    return AudioUnitSetProperty(instance, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                sizeof state);
}

OSStatus KleoAUHost::factoryPresets(PlistHolder& presets)
{
    PlistRef p = nullptr;
    UInt32 size = sizeof p;
    const OSStatus s =
        AudioUnitGetProperty(instance, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &p, &size);
    presets.reset(s == noErr ? p : nullptr);
    return s;
}

// The offset counts frames from the start of the next render.
OSStatus KleoAUHost::midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, UInt32 offset)
{
    return MusicDeviceMIDIEvent(instance, status, data1, data2, offset);
}

// ---- rendering ---------------------------------------------------------------------------------

OSStatus KleoAUHost::render(float* left, float* right, UInt32 frames)
{
    // AudioBufferList declares room for one buffer, so this struct repeats its layout with two. A
    // mono render counts one and leaves the second entry unread.
    struct
    {
        UInt32 n;
        AudioBuffer b[2];
    } list{right != nullptr ? 2u : 1u,
           {{1, frames * 4, left}, {1, frames * 4, right}}};
    // Set before the call because inputCallback runs inside AudioUnitRender and may write straight
    // into these buffers.
    renderOutputs[0] = left;
    renderOutputs[1] = right;
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp ts{};
    ts.mSampleTime = static_cast<Float64>(position);
    ts.mFlags = kAudioTimeStampSampleTimeValid;
    const OSStatus s = AudioUnitRender(instance, &flags, &ts, 0, frames, reinterpret_cast<AudioBufferList*>(&list));
    // Advanced after the call, so callbacks during a render see the position of its first frame.
    // It moves on even when the render fails, and keeps running from one call to the next.
    position += frames;
    return s;
}

// Event frames count from the start of this call, not from the host's position. The result has the
// full length even after a failure, with silence in the blocks that were not reached.
kleo::host::RenderedAudio KleoAUHost::renderEvents(std::vector<kleo::host::TimedMidi> events, std::int64_t frames,
                                                   UInt32 block, OSStatus* status)
{
    // The loop below walks the events once, so they must be in order; a stable sort keeps events
    // of the same frame as the caller listed them.
    std::stable_sort(events.begin(), events.end(),
                     [](const kleo::host::TimedMidi& a, const kleo::host::TimedMidi& b) { return a.frame < b.frame; });
    kleo::host::RenderedAudio out;
    out.sampleRate = opts.sampleRate;
    out.left.assign(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)), 0.0f);
    out.right.assign(out.left.size(), 0.0f);
    // A block of 4096 with maxFrames at 1156 becomes 1156, the limit the unit was given. A block
    // of 0 becomes 1, without which the loop would not advance.
    block = std::max<UInt32>(1, std::min(block, opts.maxFrames));
    std::size_t next = 0;
    if (status != nullptr)
        *status = noErr;
    for (std::int64_t at = 0; at < frames; at += block)
    {
        const auto n = static_cast<UInt32>(std::min<std::int64_t>(block, frames - at));
        // With blocks of 512, an event at frame 700 goes out before the second block at offset
        // 188. Events at or past the end of the render are not sent.
        for (; next < events.size() && events[next].frame < at + n; ++next)
        {
            const kleo::host::TimedMidi& e = events[next];
            // Earlier blocks have consumed what came before this one, so the clamp matters for
            // negative frames, which play at offset 0.
            midi(e.status, e.data1, e.data2, static_cast<UInt32>(std::max<std::int64_t>(e.frame - at, 0)));
        }
        const OSStatus s = render(out.left.data() + at, out.right.data() + at, n);
        if (s != noErr)
        {
            if (status != nullptr)
                *status = s;
            break;
        }
    }
    return out;
}

OSStatus KleoAUHost::inputCallback(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                                   UInt32 frames, AudioBufferList* io)
{
    auto* host = static_cast<KleoAUHost*>(refCon);
    if (io == nullptr || io->mNumberBuffers == 0)
        return kAudio_ParamError;
    float* left = static_cast<float*>(io->mBuffers[0].mData);
    float* right = io->mNumberBuffers > 1 ? static_cast<float*>(io->mBuffers[1].mData) : nullptr;
    // The unit then reads its input from the memory its output goes to, so a unit that writes
    // output before it has read the matching input hears itself.
    if (host->inputInPlace && host->renderOutputs[0] != nullptr)
    {
        // Render in place: the samples go where the unit's output will be written.
        left = host->renderOutputs[0];
        right = io->mNumberBuffers > 1 ? host->renderOutputs[1] : nullptr;
        io->mBuffers[0].mData = left;
        if (right != nullptr)
            io->mBuffers[1].mData = right;
    }
    // The source gets two pointers in either case; for mono both are the same buffer, and what it
    // writes last stays.
    if (host->input)
        host->input(left, right != nullptr ? right : left, frames, host->position);
    else
    {
        std::memset(left, 0, frames * sizeof(float));
        if (right != nullptr)
            std::memset(right, 0, frames * sizeof(float));
    }
    return noErr;
}

// ---- host services -----------------------------------------------------------------------------

OSStatus KleoAUHost::beatAndTempo(void* user, Float64* beat, Float64* tempo)
{
    auto* host = static_cast<KleoAUHost*>(user);
    // One second in at 120 beats a minute, 44100 / 44100 * 120 / 60 gives beat 2. The unit may
    // pass null for a value it does not want.
    if (beat != nullptr)
        *beat = static_cast<Float64>(host->position) / host->opts.sampleRate * host->opts.tempo / 60.0;
    if (tempo != nullptr)
        *tempo = host->opts.tempo;
    return noErr;
}

// Can run on the render thread, so it claims a slot by atomic increment and does not lock or
// allocate. Property changes are ignored.
void KleoAUHost::notifyEvent(void* hostData, const AudioUnitEvent* event)
{
    auto* host = static_cast<KleoAUHost*>(hostData);
    if (host == nullptr || event == nullptr || event->mEventType == kAudioUnitEvent_PropertyChange)
        return;
    // The count goes on rising past the table, so readers clamp it; events beyond the 16384 slots
    // are dropped.
    const std::size_t i = host->eventCount.fetch_add(1, std::memory_order_relaxed);
    if (i >= kMaxEvents)
        return;
    host->eventTable[i].event = {event->mEventType, event->mArgument.mParameter.mParameterID};
    // Stored after the event with release order, so a reader that sees the flag also sees the
    // whole event.
    host->eventTable[i].ready.store(true, std::memory_order_release);
}

// Returns events in the order their slots were claimed and skips a slot that is claimed but not
// yet filled.
std::vector<HostEvent> KleoAUHost::events() const
{
    std::vector<HostEvent> out;
    const std::size_t n = std::min(eventCount.load(std::memory_order_acquire), kMaxEvents);
    for (std::size_t i = 0; i < n; ++i)
        if (eventTable[i].ready.load(std::memory_order_acquire))
            out.push_back(eventTable[i].event);
    return out;
}

// Flags go down before the count, so a slot claimed afterwards does not show its old event. Call
// it while the unit sends no events.
void KleoAUHost::clearEvents()
{
    const std::size_t n = std::min(eventCount.load(), kMaxEvents);
    for (std::size_t i = 0; i < n; ++i)
        eventTable[i].ready.store(false);
    eventCount.store(0);
}

// ---- the view ------------------------------------------------------------------------------------

const AUViewFactory* KleoAUHost::viewFactory(std::string* location, std::string* className)
{
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof info;
    if (AudioUnitGetProperty(instance, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size) != noErr)
        return nullptr;
    // The property hands its references to the caller, and the holders release them on every way
    // out.
    PlistHolder where(info.mCocoaAUViewBundleLocation), name(info.mCocoaAUViewClass[0]);
    const std::string url = plistString(where.get());
    // Location and class name are handed out before the checks below, so a caller can see them
    // even when the result is null.
    if (location != nullptr)
        *location = url;
    if (className != nullptr)
        *className = plistString(name.get());
    const std::string prefix = "file://";
    if (url.compare(0, prefix.size(), prefix) != 0)
        return nullptr;
    // The object is loaded already; this only finds it by its location, as a host does.
    void* object = dlopen(url.c_str() + prefix.size(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (object == nullptr)
        return nullptr;
    auto get = reinterpret_cast<AUViewFactoryFunction>(dlsym(object, plistString(name.get())));
    // This gives back just the count that the dlopen above added. The object stays mapped through
    // the handle held by load, so the function can still be called.
    dlclose(object);
    return get != nullptr ? get() : nullptr;
}
} // namespace kleo::auhost
