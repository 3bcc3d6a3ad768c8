/*
 * Answers the Audio Unit selectors that a host sends to one component instance.
 * ComponentEntryDispatch unpacks the argument slots and calls the matching method; property calls
 * go through GetPropertyInfo first, which checks scope and element so that GetProperty and
 * SetProperty can cast and dereference directly. Settings live in elements grouped into five
 * scopes, and DoInitialize sizes the input and output buffers from maxFramesPerSlice. The
 * initialized flag gates rendering and locks connections, render callbacks and the slice size
 * until DoCleanup clears it. A derived unit supplies the sound in Render, while SaveState and
 * RestoreState carry parameter values and the preset name.
 */
#include "AUBase.h"

#include "AUComponent.h"
#include "PropertyList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Largest buffer count DoRender accepts, so a corrupt count is refused before the loops index
// mBuffers with it: 64 passes, 65 fails.
constexpr UInt32 kMaxHostBuffers = 64;

// Keeps the low 32 bits of a slot and drops the rest, so a slot holding -1 becomes 0xFFFFFFFF.
UInt32 u32(std::intptr_t slot)
{
    return static_cast<UInt32>(static_cast<std::uintptr_t>(slot));
}

// A slot carries a pointer as an integer of the same width. A zero slot comes out as null, which
// the methods that receive it test for.
template <typename T>
T* ptr(std::intptr_t slot)
{
    return reinterpret_cast<T*>(slot);
}

// Appends the most significant byte first, so the saved bytes do not depend on the machine's byte
// order: 0x01020304 is stored as 01 02 03 04.
void putBE(std::vector<std::uint8_t>& out, UInt32 v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The inverse of putBE; p must have four readable bytes. The casts come before the shifts because
// a byte of 0x80 or more, promoted to int, would be shifted into the sign bit.
UInt32 getBE(const std::uint8_t* p)
{
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}

bool dictNumber(PlistRef dict, const char* key, std::int64_t& value)
{
    return plistNumber(plistDictGet(dict, key), &value);
}

// A number entry holding a whole number: an integer, or a real without a fraction. A true/false
// entry is no number here, though the property list reads it as 0 or 1.
bool wholeNumber(PlistRef entry, std::int64_t& value)
{
    // An integer is read without a detour through double, which would round values beyond 2^53 and
    // could make a wrong number match.
    if (plistType(entry) == PlistType::Integer)
        return plistNumber(entry, &value);
    double real = 0.0;
    if (plistType(entry) != PlistType::Real || !plistNumber(entry, &real) || !plistNumber(entry, &value))
        return false;
    // Converting back exposes a fraction: no integer read from 2.5 can equal 2.5 again, so that
    // entry is refused, while 2.0 passes as 2.
    return static_cast<double>(value) == real;
}
} // namespace

// The global scope gets exactly one element; the caller chooses the other counts. Inputs and
// outputs need their own element types because GetInput and GetOutput cast to them without a
// check.
AUBase::AUBase(ComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements,
               UInt32 numGroupElements, UInt32 numPartElements)
    : componentInstance(instance)
{
    globalScope.Add(std::make_unique<AUElement>(*this));
    for (UInt32 i = 0; i < numInputElements; ++i)
        inputScope.Add(std::make_unique<AUInputElement>(*this));
    for (UInt32 i = 0; i < numOutputElements; ++i)
        outputScope.Add(std::make_unique<AUOutputElement>(*this));
    for (UInt32 i = 0; i < numGroupElements; ++i)
        groupScope.Add(std::make_unique<AUElement>(*this));
    for (UInt32 i = 0; i < numPartElements; ++i)
        partScope.Add(std::make_unique<AUElement>(*this));
}

AUBase::~AUBase() = default;

// Must run before deletion: the destructor does no cleanup, and by the time it runs the derived
// part of the object is already gone.
void AUBase::PreDestructor()
{
    DoCleanup();
}

const ComponentDescription& AUBase::GetComponentDescription() const
{
    // Static, so that the returned reference stays valid when there is no component instance;
    // callers then read a description of zeros and need no null test.
    static const ComponentDescription none{};
    return componentInstance != nullptr ? componentInstance->description : none;
}

// ---- scopes ---------------------------------------------------------------------------------------

AUScope& AUBase::GetScope(AudioUnitScope scope)
{
    switch (scope)
    {
    case kAudioUnitScope_Input: return inputScope;
    case kAudioUnitScope_Output: return outputScope;
    case kAudioUnitScope_Group: return groupScope;
    case kAudioUnitScope_Part: return partScope;
    case kAudioUnitScope_Global: return globalScope;
    // Reached only by a caller that did not ask ValidScope first. The parameter calls and
    // GetElement do ask, and so report a bad scope by status or null instead of an exception.
    default: throw AUException{kAudioUnitErr_InvalidScope};
    }
}

// Null stands for a bad scope as well as for a bad index. Callers that must tell the host which of
// the two it was ask ValidScope separately.
AUElement* AUBase::GetElement(AudioUnitScope scope, AudioUnitElement element)
{
    return ValidScope(scope) ? GetScope(scope).Get(element) : nullptr;
}

// The cast holds because the constructor fills the input scope with AUInputElement objects; null
// means there is no such input.
AUInputElement* AUBase::GetInput(AudioUnitElement element)
{
    return static_cast<AUInputElement*>(inputScope.Get(element));
}

AUOutputElement* AUBase::GetOutput(AudioUnitElement element)
{
    return static_cast<AUOutputElement*>(outputScope.Get(element));
}

// ---- life -------------------------------------------------------------------------------------------

void AUBase::ReallocateBuffers()
{
    // Inputs and outputs get the same room, maxFramesPerSlice frames, which is also the limit
    // DoRender enforces on a request.
    for (UInt32 i = 0; i < inputScope.Count(); ++i)
        GetInput(i)->AllocateBuffer(maxFramesPerSlice);
    for (UInt32 i = 0; i < outputScope.Count(); ++i)
        GetOutput(i)->AllocateBuffer(maxFramesPerSlice);
}

// A second call while initialised returns noErr and leaves the buffers where they are, so a render
// in progress does not lose its memory.
OSStatus AUBase::DoInitialize()
{
    if (IsInitialized())
        return noErr;
    // Buffers come before Initialize, so the derived unit already finds them at their final size.
    ReallocateBuffers();
    const OSStatus status = Initialize();
    // On failure the flag stays false: DoRender keeps answering with silence and an error, and the
    // host may change settings and try again.
    if (status != noErr)
        return status;
    // Set last and with release order, so a thread that reads the flag with acquire order also
    // sees the buffers and what Initialize prepared.
    initialized.store(true, std::memory_order_release);
    return noErr;
}

// Does nothing on a unit that is not initialised, so Cleanup runs at most once for each successful
// DoInitialize, even when PreDestructor follows an explicit uninitialise.
void AUBase::DoCleanup()
{
    if (!IsInitialized())
        return;
    Cleanup();
    initialized.store(false, std::memory_order_release);
}

// ---- render ---------------------------------------------------------------------------------------

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                          UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData)
{
    // Refuses the call before any pointer is followed. The unit is not asked to render and the
    // host's buffers stay untouched.
    if (ioActionFlags == nullptr || inTimeStamp == nullptr || ioData == nullptr ||
        ioData->mNumberBuffers > kMaxHostBuffers)
        return kAudio_ParamError;
    // The bus number is the index of an output element.
    AUOutputElement* output = GetOutput(inBusNumber);
    if (output == nullptr)
        return kAudioUnitErr_InvalidElement;

    const auto frames = static_cast<std::size_t>(inNumberFrames);
    // The error is still returned, but the buffers are cleared first so that a host which plays
    // them anyway hears nothing stale.
    if (!IsInitialized())
    {
        // Silence, within whatever room each buffer says it has.
        for (UInt32 i = 0; i < ioData->mNumberBuffers; ++i)
        {
            AudioBuffer& b = ioData->mBuffers[i];
            // The smaller size wins: for 512 frames and a buffer of 1024 bytes, 1024 bytes are
            // cleared and not 2048. Buffers without memory are skipped here rather than given the
            // element's own.
            if (b.mData != nullptr)
                std::memset(b.mData, 0, std::min<std::size_t>(b.mDataByteSize, frames * sizeof(float)));
        }
        *ioActionFlags |= kAudioUnitRenderAction_OutputIsSilence;
        return kAudioUnitErr_Uninitialized;
    }
    // The element buffers hold maxFramesPerSlice frames, so a longer request would run past them.
    // It is refused whole, not split into slices.
    if (inNumberFrames > maxFramesPerSlice)
        return kAudioUnitErr_TooManyFramesToProcess;

    // Every buffer is checked before anything is written: a short one fails the whole render. A
    // buffer without memory gets the element's own.
    for (UInt32 i = 0; i < ioData->mNumberBuffers; ++i)
    {
        const AudioBuffer& b = ioData->mBuffers[i];
        // One buffer is one channel of floats. The division rounds a partial sample down: 2047
        // bytes hold 511 floats, too few for 512 frames. For a null buffer the test is whether the
        // output has a channel of its own at that index.
        if (b.mData == nullptr ? output->OwnChannel(i) == nullptr : b.mDataByteSize / sizeof(float) < frames)
            return kAudio_ParamError;
    }
    for (UInt32 i = 0; i < ioData->mNumberBuffers; ++i)
    {
        AudioBuffer& b = ioData->mBuffers[i];
        if (b.mData == nullptr)
        {
            // Cannot be null here, as the pass above has checked it. The host reads the result
            // from the element's memory, with the size set to the exact byte count: 512 frames
            // give 2048 bytes.
            b.mData = output->OwnChannel(i);
            b.mDataByteSize = inNumberFrames * static_cast<UInt32>(sizeof(float));
        }
    }

    // Render gets no buffer list as an argument; it finds the host's buffers through the output
    // element, so they must be attached before the call.
    output->SetBufferList(ioData);
    // Detaches the list in a destructor, so the element does not keep a pointer to the host's list
    // after this call, even when Render throws.
    struct Clear
    {
        AUOutputElement* o;
        ~Clear() { o->SetBufferList(nullptr); }
    } clear{output};
    return Render(*ioActionFlags, *inTimeStamp, inNumberFrames);
}

// A derived unit that makes sound must override this; the base leaves the buffers as they are and
// reports the call as unimplemented.
OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32)
{
    return unimpErr;
}

// ---- parameters -----------------------------------------------------------------------------------

OSStatus AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue& outValue)
{
    // The scope is tested before the element so that the host gets the precise error; GetElement
    // alone would return null for both.
    if (!ValidScope(scope))
        return kAudioUnitErr_InvalidScope;
    AUElement* e = GetElement(scope, element);
    if (e == nullptr)
        return kAudioUnitErr_InvalidElement;
    return e->GetParameter(id, outValue);
}

// The last argument, the frame offset within the buffer, is ignored here: the value takes effect
// at once. An override that places changes within a slice has to read it itself. The element's
// SetParameter gives no result to pass on, so noErr says only that the element exists.
OSStatus AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue value, UInt32)
{
    if (!ValidScope(scope))
        return kAudioUnitErr_InvalidScope;
    AUElement* e = GetElement(scope, element);
    if (e == nullptr)
        return kAudioUnitErr_InvalidElement;
    e->SetParameter(id, value);
    return noErr;
}

OSStatus AUBase::ScheduleParameters(const AudioUnitParameterEvent* events, UInt32 count)
{
    // A null list is an error only when it claims to hold events; a count of zero succeeds and
    // does nothing.
    if (events == nullptr && count > 0)
        return kAudio_ParamError;
    for (UInt32 i = 0; i < count; ++i)
    {
        const AudioUnitParameterEvent& e = events[i];
        // A ramp is reduced to one step: its end value at its start offset. A ramp from 0 to 1
        // that starts at frame 64 becomes "set 1 at frame 64". The start offset is signed, and a
        // negative one, such as -32, is moved to frame 0 because the cast to unsigned would turn
        // it into a huge offset.
        const bool ramp = e.eventType == kParameterEvent_Ramped;
        const OSStatus status =
            SetParameter(e.parameter, e.scope, e.element,
                         ramp ? e.eventValues.ramp.endValue : e.eventValues.immediate.value,
                         ramp ? static_cast<UInt32>(std::max<SInt32>(e.eventValues.ramp.startBufferOffset, 0))
                              : e.eventValues.immediate.bufferOffset);
        // Stops at the first event that fails; the events before it stay applied.
        if (status != noErr)
            return status;
    }
    return noErr;
}

// Serves both to count and to fill. GetPropertyInfo passes a null list to learn the size, then
// GetProperty passes the host's memory, which must have room for that many ids.
OSStatus AUBase::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* list, UInt32& outCount)
{
    outCount = 0;
    if (!ValidScope(scope))
        return kAudioUnitErr_InvalidScope;
    // Only element 0 of a scope lists ids, as the interface defines the list per scope.
    AUElement* e = GetScope(scope).Get(0);
    // A valid scope without elements has an empty list, which is a success with count 0.
    if (e == nullptr)
        return noErr;
    for (const auto& [id, value] : e->Parameters())
    {
        if (list != nullptr)
            list[outCount] = id;
        ++outCount;
    }
    return noErr;
}

// The base has no names or ranges to give, so a derived unit with parameters must override this to
// describe them.
OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&)
{
    return kAudioUnitErr_InvalidParameter;
}

// A return of 0 means there is no list of channel layouts, and GetPropertyInfo then reports the
// property as unsupported. An override returns the number of entries and points outInfo at them; a
// null outInfo asks for the number only.
UInt32 AUBase::SupportedNumChannels(const AUChannelInfo** outInfo)
{
    if (outInfo != nullptr)
        *outInfo = nullptr;
    return 0;
}

// ---- state ---------------------------------------------------------------------------------------

OSStatus AUBase::SaveState(PlistRef* outData)
{
    // On success the caller owns the dictionary. The output is nulled first, so a failure leaves
    // no stale pointer there.
    if (outData == nullptr)
        return kAudioUnitErr_InvalidParameter;
    *outData = nullptr;
    const ComponentDescription& d = GetComponentDescription();
    // The holder frees the half-built dictionary on an early return or when put throws; release()
    // at the end hands it to the caller.
    PlistHolder dict(plistNewDictionary());
    if (!dict)
        return memFullErr;
    // Takes over the new value and drops its own reference after the insert. A value that could
    // not be created or stored throws, so an incomplete state is not handed out.
    auto put = [&](const char* key, PlistRef value) {
        PlistHolder held(value);
        if (!held || !plistDictSet(dict.get(), key, held.get()))
            throw std::bad_alloc();
    };
    // CheckStateIdentity accepts only this version number, so changing it here alone would make
    // new states impossible to restore.
    put("version", plistNewInteger(0));
    put("type", plistNewInteger(static_cast<SInt32>(d.componentType)));
    put("subtype", plistNewInteger(static_cast<SInt32>(d.componentSubType)));
    put("manufacturer", plistNewInteger(static_cast<SInt32>(d.componentManufacturer)));

    // Parameter values of every element, big-endian records: scope, element, count, then
    // (id, value bits) pairs.
    std::vector<std::uint8_t> blob;
    const AudioUnitScope scopes[] = {kAudioUnitScope_Global, kAudioUnitScope_Input, kAudioUnitScope_Output,
                                     kAudioUnitScope_Group, kAudioUnitScope_Part};
    for (const AudioUnitScope s : scopes)
    {
        AUScope& scope = GetScope(s);
        for (UInt32 el = 0; el < scope.Count(); ++el)
        {
            const auto& params = scope.Get(el)->Parameters();
            // Elements without parameters leave no record. The element index is stored with each
            // record, so the gaps do no harm.
            if (params.empty())
                continue;
            // A record takes 12 bytes for the header and 8 for each parameter, so three parameters
            // make 36 bytes. RestoreState steps by the same sizes; the two must change together.
            putBE(blob, s);
            putBE(blob, el);
            putBE(blob, static_cast<UInt32>(params.size()));
            for (const auto& [id, value] : params)
            {
                // The bit pattern is stored, not a rounded number, so a value comes back exactly:
                // 1.0 is written as 3F 80 00 00.
                UInt32 bits;
                std::memcpy(&bits, &value, sizeof bits);
                putBE(blob, id);
                putBE(blob, bits);
            }
        }
    }
    put("data", plistNewData(blob.data(), blob.size()));
    put("name", plistNewString(presetName.c_str()));
    *outData = dict.release();
    return noErr;
}

OSStatus AUBase::CheckStateIdentity(PlistRef plist) const
{
    if (plist == nullptr)
        return kAudioUnitErr_InvalidParameter;
    // The type is checked before the entries are looked up, since a host may hand over some other
    // kind of property list.
    if (plistType(plist) != PlistType::Dictionary)
        return kAudioUnitErr_InvalidPropertyValue;
    const ComponentDescription& d = GetComponentDescription();
    const std::pair<const char*, OSType> identity[] = {{"version", 0},
                                                       {"type", d.componentType},
                                                       {"subtype", d.componentSubType},
                                                       {"manufacturer", d.componentManufacturer}};
    // A state names the unit that saved it in four numbers, and a host restores only a state that
    // names its unit: one that leaves a number out, gives it as text or true/false, or agrees with
    // the unit only in the low 32 bits of a larger number was saved by nobody we know, and its
    // bytes must not reach the plug-in as its chunk. A code is saved as a signed 32-bit number, so
    // a code with its top bit set reads back negative; either reading names the same code.
    for (const auto& [key, expected] : identity)
    {
        std::int64_t v = 0;
        if (!wholeNumber(plistDictGet(plist, key), v))
            return kAudioUnitErr_InvalidPropertyValue;
        // Both signed and unsigned readings are compared in 64 bits. A code of 0x80000001 matches
        // as 2147483649 or as -2147483647, but 0x180000001, which shares its low 32 bits, matches
        // neither.
        if (v != static_cast<std::int64_t>(expected) && v != static_cast<std::int64_t>(static_cast<SInt32>(expected)))
            return kAudioUnitErr_InvalidPropertyValue;
    }
    return noErr;
}

// The identity check comes first, so a state of another unit changes nothing. After it, entries
// are taken one by one, and what is absent or of the wrong type keeps its present value.
OSStatus AUBase::RestoreState(PlistRef plist)
{
    if (const OSStatus status = CheckStateIdentity(plist); status != noErr)
        return status;
    std::int64_t version = 0;
    if (!dictNumber(plist, "version", version))
        return kAudioUnitErr_InvalidPropertyValue;

    if (PlistRef data = plistDictGet(plist, "data"); plistType(data) == PlistType::Data)
    {
        const std::uint8_t* p = plistDataBytes(data);
        std::size_t left = plistDataLength(data);
        // A header needs 12 bytes; a shorter rest at the end of the data is ignored.
        while (left >= 12)
        {
            const UInt32 scope = getBE(p), el = getBE(p + 4), count = getBE(p + 8);
            p += 12;
            left -= 12;
            // Dividing the rest avoids the overflow that multiplying a huge count by 8 could
            // cause. With 24 bytes left, a count of 3 fits and 4 ends the reading. Records already
            // read stay applied, and the call still succeeds.
            if (count > left / 8)
                break;
            // Null when the saved element does not exist in this unit. Its pairs are still stepped
            // over below, so that the next record is read from the right place.
            AUElement* e = GetElement(scope, el);
            for (UInt32 i = 0; i < count; ++i, p += 8, left -= 8)
            {
                const UInt32 bits = getBE(p + 4);
                float value;
                std::memcpy(&value, &bits, sizeof value);
                if (e != nullptr)
                    e->SetParameter(getBE(p), value);
            }
        }
    }
    // Without a text entry the current preset name stays.
    if (PlistRef name = plistDictGet(plist, "name"); plistType(name) == PlistType::String)
        presetName = plistString(name);
    return noErr;
}

// ---- properties ---------------------------------------------------------------------------------

OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 UInt32& outDataSize, bool& outWritable)
{
    // Read-only unless a case below says otherwise.
    outWritable = false;
    // Besides choosing the error, this protects the casts to AUIOElement in GetProperty and
    // SetProperty: only the input and output scopes hold elements of that type.
    auto ioElement = [&]() -> OSStatus {
        if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
            return kAudioUnitErr_InvalidScope;
        return GetElement(scope, element) != nullptr ? noErr : kAudioUnitErr_InvalidElement;
    };
    auto global = [&]() -> OSStatus { return scope == kAudioUnitScope_Global ? noErr : kAudioUnitErr_InvalidScope; };
    OSStatus status = noErr;
    switch (id)
    {
    case kAudioUnitProperty_ClassInfo:
        if ((status = global()) != noErr)
            return status;
        outDataSize = sizeof(PlistRef);
        outWritable = true;
        return noErr;
    case kAudioUnitProperty_MakeConnection:
    case kAudioUnitProperty_SetRenderCallback:
        if (scope != kAudioUnitScope_Input)
            return kAudioUnitErr_InvalidScope;
        // SetProperty dereferences GetInput(element) for these two properties without a test,
        // relying on this one.
        if (GetInput(element) == nullptr)
            return kAudioUnitErr_InvalidElement;
        outDataSize = id == kAudioUnitProperty_MakeConnection ? sizeof(AudioUnitConnection) : sizeof(AURenderCallbackStruct);
        outWritable = true;
        return noErr;
    case kAudioUnitProperty_SampleRate:
        if ((status = ioElement()) != noErr)
            return status;
        outDataSize = sizeof(Float64);
        outWritable = true;
        return noErr;
    case kAudioUnitProperty_StreamFormat:
        if ((status = ioElement()) != noErr)
            return status;
        outDataSize = sizeof(AudioStreamBasicDescription);
        // Whether the format can be set is asked for this very element, so a derived unit may fix
        // some of them.
        outWritable = StreamFormatWritable(scope, element);
        return noErr;
    case kAudioUnitProperty_ParameterList:
    {
        UInt32 count = 0;
        // The null list makes this a count only. Five parameters of four bytes each give a size of
        // 20.
        if ((status = GetParameterList(scope, nullptr, count)) != noErr)
            return status;
        outDataSize = count * static_cast<UInt32>(sizeof(AudioUnitParameterID));
        return noErr;
    }
    // The element is not checked because for this property it carries a parameter id;
    // GetParameterInfo judges it when the property is read.
    case kAudioUnitProperty_ParameterInfo:
        if (!ValidScope(scope))
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(AudioUnitParameterInfo);
        return noErr;
    case kAudioUnitProperty_ElementCount:
        if (!ValidScope(scope))
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(UInt32);
        return noErr;
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
        if ((status = global()) != noErr)
            return status;
        outDataSize = sizeof(Float64);
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels:
    {
        if ((status = global()) != noErr)
            return status;
        // The size comes from the derived unit's count: two layouts of 4 bytes each need 8. A
        // count of 0 makes the property look unknown to the host.
        const UInt32 n = SupportedNumChannels(nullptr);
        if (n == 0)
            return kAudioUnitErr_InvalidProperty;
        outDataSize = n * static_cast<UInt32>(sizeof(AUChannelInfo));
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        if ((status = global()) != noErr)
            return status;
        outDataSize = sizeof(UInt32);
        outWritable = true;
        return noErr;
    case kAudioUnitProperty_GetUIComponentList:
    {
        if ((status = global()) != noErr)
            return status;
        // A unit without a view of its own answers as if the property did not exist, instead of
        // giving an empty list.
        const UInt32 n = GetNumCustomUIComponents();
        if (n == 0)
            return kAudioUnitErr_InvalidProperty;
        outDataSize = n * static_cast<UInt32>(sizeof(ComponentDescription));
        return noErr;
    }
    case kAudioUnitProperty_FactoryPresets:
        if ((status = global()) != noErr)
            return status;
        // A null output only asks whether there are presets; the status is passed on to the host
        // unchanged.
        if ((status = GetPresets(nullptr)) != noErr)
            return status;
        outDataSize = sizeof(PlistRef);
        return noErr;
    case kAudioUnitProperty_HostCallbacks:
        if ((status = global()) != noErr)
            return status;
        outDataSize = sizeof(HostCallbackInfo);
        outWritable = true;
        return noErr;
    case kAudioUnitProperty_ElementName:
        // GetElement is null for both errors, so ValidScope decides which one to report.
        if (GetElement(scope, element) == nullptr)
            return ValidScope(scope) ? kAudioUnitErr_InvalidElement : kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(PlistRef);
        outWritable = true;
        return noErr;
    default:
        return kAudioUnitErr_InvalidProperty;
    }
}

// Expects that GetPropertyInfo has accepted the same id, scope and element and that outData has
// room for the size it gave. DispatchGetProperty ensures both; a direct caller must do the same.
OSStatus AUBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData)
{
    switch (id)
    {
    case kAudioUnitProperty_ClassInfo:
        return SaveState(static_cast<PlistRef*>(outData));
    case kAudioUnitProperty_SampleRate:
        *static_cast<Float64*>(outData) =
            static_cast<AUIOElement*>(GetElement(scope, element))->GetStreamFormat().mSampleRate;
        return noErr;
    case kAudioUnitProperty_StreamFormat:
        *static_cast<AudioStreamBasicDescription*>(outData) =
            static_cast<AUIOElement*>(GetElement(scope, element))->GetStreamFormat();
        return noErr;
    case kAudioUnitProperty_ParameterList:
    {
        UInt32 count = 0;
        return GetParameterList(scope, static_cast<AudioUnitParameterID*>(outData), count);
    }
    case kAudioUnitProperty_ParameterInfo:
    {
        auto* info = static_cast<AudioUnitParameterInfo*>(outData);
        std::memset(info, 0, sizeof *info);
        // The element argument is the parameter id here. The record is zeroed first, so fields
        // that an override leaves alone do not reach the host as garbage.
        return GetParameterInfo(scope, element, *info);
    }
    case kAudioUnitProperty_ElementCount:
        *static_cast<UInt32*>(outData) = GetScope(scope).Count();
        return noErr;
    // The base claims neither delay nor tail; both are given in seconds. A unit that has either
    // must override this.
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
        *static_cast<Float64*>(outData) = 0.0;
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels:
    {
        const AUChannelInfo* info = nullptr;
        const UInt32 n = SupportedNumChannels(&info);
        if (info != nullptr)
            std::memcpy(outData, info, n * sizeof(AUChannelInfo));
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        *static_cast<UInt32*>(outData) = maxFramesPerSlice;
        return noErr;
    case kAudioUnitProperty_GetUIComponentList:
        GetUIComponentDescs(static_cast<ComponentDescription*>(outData));
        return noErr;
    case kAudioUnitProperty_FactoryPresets:
        return GetPresets(static_cast<PlistRef*>(outData));
    case kAudioUnitProperty_HostCallbacks:
        std::memcpy(outData, &hostCallbacks, sizeof hostCallbacks);
        return noErr;
    case kAudioUnitProperty_ElementName:
    {
        // The host receives a newly made string, which it then has to release. On failure its
        // pointer is left untouched.
        PlistRef name = plistNewString(GetElement(scope, element)->GetName().c_str());
        if (name == nullptr)
            return memFullErr;
        *static_cast<PlistRef*>(outData) = name;
        return noErr;
    }
    default:
        // Known but not readable (connections, render callbacks).
        return kAudioUnitErr_InvalidProperty;
    }
}

// Relies on DispatchSetProperty for a non-null inData and a settable property on an existing
// element. Sizes are tested here: too little data is refused, while extra bytes are ignored.
// Values are copied out with memcpy because the host's pointer need not be aligned.
OSStatus AUBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             const void* inData, UInt32 inDataSize)
{
    switch (id)
    {
    case kAudioUnitProperty_ClassInfo:
    {
        if (inDataSize < sizeof(PlistRef))
            return kAudioUnitErr_InvalidPropertyValue;
        PlistRef plist;
        std::memcpy(&plist, inData, sizeof plist);
        const OSStatus status = RestoreState(plist);
        // Listeners hear of a new state only after it was accepted.
        if (status == noErr)
            PropertyChanged(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0);
        return status;
    }
    case kAudioUnitProperty_MakeConnection:
    {
        if (inDataSize < sizeof(AudioUnitConnection))
            return kAudioUnitErr_InvalidPropertyValue;
        AudioUnitConnection c;
        std::memcpy(&c, inData, sizeof c);
        // The connection names its target input itself, and that must agree with the element
        // addressed. A unit may not be its own source, since pulling its input would call its own
        // render again without end.
        if (c.destInputNumber != element || c.sourceAudioUnit == componentInstance)
            return kAudioUnitErr_InvalidPropertyValue;
        // Rendering depends on where the input comes from, so the source can change only while the
        // unit is uninitialised.
        if (IsInitialized())
            return kAudioUnitErr_Initialized;
        GetInput(element)->SetConnection(c);
        PropertyChanged(id, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback:
    {
        if (inDataSize < sizeof(AURenderCallbackStruct))
            return kAudioUnitErr_InvalidPropertyValue;
        if (IsInitialized())
            return kAudioUnitErr_Initialized;
        AURenderCallbackStruct c;
        std::memcpy(&c, inData, sizeof c);
        GetInput(element)->SetRenderCallback(c);
        PropertyChanged(id, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_SampleRate:
    case kAudioUnitProperty_StreamFormat:
    {
        auto* io = static_cast<AUIOElement*>(GetElement(scope, element));
        // Starts from the current format, so setting the sample rate changes that one field and
        // then passes the same checks as a whole format.
        AudioStreamBasicDescription f = io->GetStreamFormat();
        if (id == kAudioUnitProperty_SampleRate)
        {
            if (inDataSize < sizeof(Float64))
                return kAudioUnitErr_InvalidPropertyValue;
            std::memcpy(&f.mSampleRate, inData, sizeof f.mSampleRate);
        }
        else
        {
            if (inDataSize < sizeof(AudioStreamBasicDescription))
                return kAudioUnitErr_InvalidPropertyValue;
            std::memcpy(&f, inData, sizeof f);
        }
        // An unsupported format is reported before a locked one, and in both cases the element
        // keeps its old format.
        if (!AUIOElement::IsSupportedFormat(f))
            return kAudioUnitErr_FormatNotSupported;
        if (!StreamFormatWritable(scope, element))
            return kAudioUnitErr_PropertyNotWritable;
        io->SetStreamFormat(f);
        // Both writes are announced as a change of the stream format, since the rate is a part of
        // it.
        PropertyChanged(kAudioUnitProperty_StreamFormat, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
    {
        if (inDataSize < sizeof(UInt32))
            return kAudioUnitErr_InvalidPropertyValue;
        UInt32 frames;
        std::memcpy(&frames, inData, sizeof frames);
        if (frames == 0 || frames > kMaxFramesPerSliceLimit)
            return kAudioUnitErr_InvalidPropertyValue;
        // Buffers are sized at initialisation; a render in flight must never see them move.
        if (IsInitialized())
            return frames == maxFramesPerSlice ? noErr : kAudioUnitErr_Initialized;
        maxFramesPerSlice = frames;
        PropertyChanged(id, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_HostCallbacks:
    {
        // Older hosts hand only the first callbacks; the rest stay empty.
        if (inDataSize < offsetof(HostCallbackInfo, musicalTimeLocationProc))
            return kAudioUnitErr_InvalidPropertyValue;
        // Zeroed first, so callbacks beyond the bytes received are null. The smaller size is
        // copied, so a longer structure from a newer host cannot overrun this one.
        HostCallbackInfo info{};
        std::memcpy(&info, inData, std::min<std::size_t>(inDataSize, sizeof info));
        hostCallbacks = info;
        // The user data is stored before the callback, whose release store pairs with the acquire
        // load in CallHostBeatAndTempo. A thread that sees the new callback therefore also sees
        // the user data stored before it.
        hostUserData.store(info.hostUserData, std::memory_order_relaxed);
        beatAndTempo.store(info.beatAndTempoProc, std::memory_order_release);
        return noErr;
    }
    case kAudioUnitProperty_ElementName:
    {
        if (inDataSize < sizeof(PlistRef))
            return kAudioUnitErr_InvalidPropertyValue;
        PlistRef name;
        std::memcpy(&name, inData, sizeof name);
        // The type is tested before plistString reads the object, and the element keeps its old
        // name if it is not text.
        if (plistType(name) != PlistType::String)
            return kAudioUnitErr_InvalidPropertyValue;
        GetElement(scope, element)->SetName(plistString(name));
        return noErr;
    }
    default:
        return kAudioUnitErr_PropertyNotWritable;
    }
}

OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         UInt32* outDataSize, bool* outWritable)
{
    // Works in locals, so the host's variables change only on success. Either output pointer may
    // be null when the host does not want that answer.
    UInt32 size = 0;
    bool writable = false;
    const OSStatus status = GetPropertyInfo(id, scope, element, size, writable);
    if (status != noErr)
        return status;
    if (outDataSize != nullptr)
        *outDataSize = size;
    if (outWritable != nullptr)
        *outWritable = writable;
    return noErr;
}

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* outData, UInt32* ioDataSize)
{
    UInt32 size = 0;
    bool writable = false;
    OSStatus status = GetPropertyInfo(id, scope, element, size, writable);
    if (status != noErr)
        return status;
    // Tested after the lookup, so an unsupported property is reported as such even when the size
    // pointer is missing.
    if (ioDataSize == nullptr)
        return kAudio_ParamError;
    // Without memory to fill, the call is a size query and no object is created.
    if (outData == nullptr)
    {
        *ioDataSize = size;
        return noErr;
    }
    // A short buffer is refused rather than cut: several properties hand out counted objects.
    if (*ioDataSize < size)
        return kAudio_ParamError;
    status = GetProperty(id, scope, element, outData);
    // Tells the host how many bytes were written: a buffer of 100 bytes for a Float64 comes back
    // as 8. After a failure the size stays as the host gave it.
    if (status == noErr)
        *ioDataSize = size;
    return status;
}

OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* inData, UInt32 inDataSize)
{
    // Null data is refused for all properties, even together with a size of 0, so it cannot be
    // used to clear a setting.
    if (inData == nullptr)
        return kAudio_ParamError;
    UInt32 size = 0;
    bool writable = false;
    const OSStatus status = GetPropertyInfo(id, scope, element, size, writable);
    if (status != noErr)
        return status;
    if (!writable)
        return kAudioUnitErr_PropertyNotWritable;
    return SetProperty(id, scope, element, inData, inDataSize);
}

// ---- listeners and host callbacks ------------------------------------------------------------

OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon)
{
    if (proc == nullptr)
        return kAudio_ParamError;
    // Duplicates are kept: a listener registered twice for a property is called twice per change.
    listeners.push_back({id, proc, refCon});
    return noErr;
}

OSStatus AUBase::RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon,
                                        bool matchRefCon)
{
    // Removes all matching entries, including duplicates. Finding none is also a success.
    std::erase_if(listeners, [&](const PropertyListener& l) {
        return l.id == id && l.proc == proc && (!matchRefCon || l.refCon == refCon);
    });
    return noErr;
}

void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
{
    // A listener may add or remove listeners; call a snapshot.
    const std::vector<PropertyListener> now = listeners;
    // Because of the snapshot, a listener removed during this round may still be called in it, and
    // one added now first hears of the next change. Calls run on the thread that made the change.
    for (const PropertyListener& l : now)
        if (l.id == id)
            l.proc(l.refCon, componentInstance, id, scope, element);
}

OSStatus AUBase::CallHostBeatAndTempo(Float64* outCurrentBeat, Float64* outCurrentTempo)
{
    // The callback is loaded before the user data, the reverse of the order in SetProperty;
    // swapping the two loads could pair a new callback with old user data.
    const HostCallback_GetBeatAndTempo proc = beatAndTempo.load(std::memory_order_acquire);
    // Without a callback both outputs are left unset, so the caller must look at the status before
    // using them.
    if (proc == nullptr)
        return kAudioUnitErr_CannotDoInCurrentContext;
    return proc(hostUserData.load(std::memory_order_relaxed), outCurrentBeat, outCurrentTempo);
}

// ---- the selectors -----------------------------------------------------------------------------

OSStatus AUBase::ComponentEntryDispatch(ComponentParameters* params, AUBase* This)
{
    if (params == nullptr || This == nullptr)
        return kAudio_ParamError;
    // The slots hold the arguments in the order of the host's call, with the instance itself
    // passed separately as This.
    const std::intptr_t* a = params->params;
    switch (params->what)
    {
    case kComponentVersionSelect:
        return This->Version();
    case kComponentCanDoSelect:
        // The selector asked about is a signed 16-bit number, and the standard component ones are
        // negative, so the slot is narrowed before the comparison. A selector added to the outer
        // switch must also be added here, or hosts that ask first will not use it.
        switch (static_cast<SInt16>(a[0]))
        {
        case kComponentOpenSelect:
        case kComponentCloseSelect:
        case kComponentCanDoSelect:
        case kComponentVersionSelect:
        case kAudioUnitInitializeSelect:
        case kAudioUnitUninitializeSelect:
        case kAudioUnitGetPropertyInfoSelect:
        case kAudioUnitGetPropertySelect:
        case kAudioUnitSetPropertySelect:
        case kAudioUnitGetParameterSelect:
        case kAudioUnitSetParameterSelect:
        case kAudioUnitResetSelect:
        case kAudioUnitAddPropertyListenerSelect:
        case kAudioUnitRemovePropertyListenerSelect:
        case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        case kAudioUnitRenderSelect:
        case kAudioUnitScheduleParametersSelect:
            return 1;
        default:
            return 0;
        }
    case kAudioUnitInitializeSelect:
        return This->DoInitialize();
    case kAudioUnitUninitializeSelect:
        This->DoCleanup();
        return noErr;
    case kAudioUnitGetPropertyInfoSelect:
        return This->DispatchGetPropertyInfo(u32(a[0]), u32(a[1]), u32(a[2]), ptr<UInt32>(a[3]), ptr<bool>(a[4]));
    case kAudioUnitGetPropertySelect:
        return This->DispatchGetProperty(u32(a[0]), u32(a[1]), u32(a[2]), ptr<void>(a[3]), ptr<UInt32>(a[4]));
    case kAudioUnitSetPropertySelect:
        return This->DispatchSetProperty(u32(a[0]), u32(a[1]), u32(a[2]), ptr<const void>(a[3]), u32(a[4]));
    case kAudioUnitGetParameterSelect:
    {
        auto* out = ptr<AudioUnitParameterValue>(a[3]);
        // Tested here because GetParameter takes the output by reference and could no longer
        // detect a null.
        if (out == nullptr)
            return kAudio_ParamError;
        return This->GetParameter(u32(a[0]), u32(a[1]), u32(a[2]), *out);
    }
    case kAudioUnitSetParameterSelect:
        // The value slot holds a float and not an integer, so it goes through auSlotFloat; u32
        // would hand on a number with another meaning.
        return This->SetParameter(u32(a[0]), u32(a[1]), u32(a[2]), auSlotFloat(a[3]), u32(a[4]));
    case kAudioUnitScheduleParametersSelect:
        return This->ScheduleParameters(ptr<const AudioUnitParameterEvent>(a[0]), u32(a[1]));
    case kAudioUnitResetSelect:
        return This->Reset(u32(a[0]), u32(a[1]));
    case kAudioUnitAddPropertyListenerSelect:
        return This->AddPropertyListener(u32(a[0]), reinterpret_cast<AudioUnitPropertyListenerProc>(a[1]),
                                         ptr<void>(a[2]));
    // This selector carries no user data, so it removes the procedure's registrations for the
    // property whatever their refCon. The next one removes only those whose refCon matches.
    case kAudioUnitRemovePropertyListenerSelect:
        return This->RemovePropertyListener(u32(a[0]), reinterpret_cast<AudioUnitPropertyListenerProc>(a[1]),
                                            nullptr, false);
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return This->RemovePropertyListener(u32(a[0]), reinterpret_cast<AudioUnitPropertyListenerProc>(a[1]),
                                            ptr<void>(a[2]), true);
    case kAudioUnitRenderSelect:
        return This->DoRender(ptr<AudioUnitRenderActionFlags>(a[0]), ptr<const AudioTimeStamp>(a[1]), u32(a[2]),
                              u32(a[3]), ptr<AudioBufferList>(a[4]));
    default:
        // Tells the caller that the selector is not handled here, which is different from a failed
        // call.
        return badComponentSelector;
    }
}
