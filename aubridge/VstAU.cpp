/*
 * Presents a hosted VST 2 plug-in as an Audio Unit. Host requests become dispatcher, parameter or
 * process calls on one VstInstrument, and the plug-in's own requests come back through
 * audioMasterCallback. The plug-in is loaded by loadForVersion or Initialize; until then rendering
 * gives silence, MIDI is dropped and a restored state waits in pendingState. The instrument and
 * the editor holder are atomic pointers, because several threads read them. Editor work stays on
 * the message thread, so the destructor detaches the view there before it unregisters the unit and
 * deletes the plug-in.
 */
#include "VstAU.h"

#include "AUComponent.h"
#include "BridgeGui.h"
#include "KleoMessageThread.h"
#include "PropertyList.h"
#include "Vst2AUEditorCompHolder.h"
#include "VstInstrument.h"

#include <dlfcn.h>
#include <errno.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
constexpr const char* kVendorString = "VelmontAudioUnit";
constexpr VstIntPtr kHostVersion = 7;
constexpr VstIntPtr kHostCurrentId = kleoFourCC('V', 'V', 'S', 'H');
// A plug-in chunk larger than this is not taken into a saved state.
constexpr VstIntPtr kMaxChunkBytes = 64 << 20;

// Tests two half-open byte ranges of equal length. With 256 frames each range is 1024 bytes:
// buffers at 0x1000 and 0x1400 only touch and do not overlap, while 0x1000 and 0x13FC share four
// bytes. The addresses are compared as integers because ordering pointers into unrelated arrays is
// not defined by the language. A null buffer overlaps nothing.
bool overlaps(const float* a, const float* b, UInt32 frames)
{
    if (a == nullptr || b == nullptr)
        return false;
    const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t n = frames * sizeof(float);
    return x < y + n && y < x + n;
}

// The shared object that holds this code, as the view record's "file://" location.
std::string ownLocation()
{
    Dl_info info{};
    // Asks the loader which shared object contains this very function, so the answer is the bridge
    // and not the host program. The result is empty when the loader cannot tell, and the loader's
    // own path is used when realpath fails.
    if (dladdr(reinterpret_cast<void*>(&ownLocation), &info) == 0 || info.dli_fname == nullptr)
        return {};
    char resolved[4096];
    const char* path = realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
    return std::string("file://") + path;
}

// Reports a change of value or the start or end of a gesture for one parameter. The plug-in's
// parameter index serves directly as the Audio Unit parameter id, in global scope, element 0.
void notify(VstAU* unit, AudioUnitEventType type, VstInt32 index)
{
    AudioUnitEvent event{};
    event.mEventType = type;
    event.mArgument.mParameter = {unit->GetComponentInstance(), static_cast<AudioUnitParameterID>(index),
                                  kAudioUnitScope_Global, 0};
    AUEventListenerNotify(nullptr, nullptr, &event);
}
} // namespace

VstAU::VstAU(ComponentInstance ci) : MusicDeviceBase(ci, kleo::aubridge::kInputElements, 1, 0, 0)
{
    // Starts the message thread if this is the first unit or view, so the destructor and the view
    // code can rely on it while the unit lives.
    kleo::aubridge::registerUnit(this);
}

VstAU::~VstAU()
{
    // A view that outlives its unit must never reach the plug-in the unit is about to close. The
    // holder is looked up where views delete holders, so it cannot go between look-up and use.
    // Always through the message thread, so that a size request posted there finds the unit
    // either still whole or no longer listed.
    KleoMessageThread::runOnMessageThread([this] {
        kleo::aubridge::forgetViewUnit(this);
        if (Vst2AUEditorCompHolder* holder = getEditorHolder())
        {
            holder->releasePlugin();
            clearEditorHolder(holder);
        }
    });
    // May stop the message thread when this was the last unit or view, so the step above has to
    // come first.
    kleo::aubridge::unregisterUnit(this);
    // The exchange leaves null behind before the delete begins, so a callback the plug-in makes
    // while it closes finds no instrument to call into. A unit that was never loaded deletes null,
    // which does nothing.
    delete instrument.exchange(nullptr, std::memory_order_acq_rel);
}

void VstAU::requestViewSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // On the message thread the holder cannot be deleted during this call, so the resize is done
    // at once.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (Vst2AUEditorCompHolder* holder = getEditorHolder())
            holder->resizeView(width, height);
        return;
    }
    // Off the message thread the holder may be deleted at any moment, so its address is not even
    // followed here: the message thread looks the holder up when the request arrives, and only
    // while this unit is still listed there.
    if (getEditorHolder() == nullptr)
        return;
    // The unit may be gone when this runs. hasViewUnit compares the address without following it,
    // and the destructor unlists the unit on this same thread, so the unit cannot disappear
    // between the check and the resize.
    juce::MessageManager::callAsync([this, width, height] {
        if (!kleo::aubridge::hasViewUnit(this))
            return;
        if (Vst2AUEditorCompHolder* holder = getEditorHolder())
            holder->resizeView(width, height);
    });
}

bool VstAU::isLiveUnit(const VstAU* unit)
{
    return kleo::aubridge::isRegisteredUnit(unit);
}

void VstAU::clearEditorHolder(Vst2AUEditorCompHolder* holder)
{
    // Clears the pointer only if it still names this holder. When an older view closes after a
    // newer one took over, the newer holder stays in place.
    editorHolder.compare_exchange_strong(holder, nullptr, std::memory_order_acq_rel);
}

// ---- initialisation --------------------------------------------------------------------------------

bool VstAU::checkChannels()
{
    // The output must be stereo, and for the effect bridge the first input as well. Initialize and
    // loadForVersion both ask this before they load anything.
    const AUOutputElement* out = GetOutput(0);
    if (out == nullptr || out->NumberChannels() != 2)
        return false;
    if constexpr (kleo::aubridge::kIsEffect)
    {
        const AUInputElement* in = GetInput(0);
        return in != nullptr && in->NumberChannels() == 2;
    }
    return true;
}

OSStatus VstAU::loadPlugin()
{
    // create reports in two ways: a null result means there is nothing to clean up, while an
    // object with an error other than kCreated has to be deleted here.
    int error = VstInstrument::kNoModule;
    VstInstrument* created = VstInstrument::create(getVstFileName(), &VstAU::audioMasterCallback, this, error);
    if (created == nullptr)
        return kAudioUnitErr_FailedInitialization;
    if (error != VstInstrument::kCreated)
    {
        // Loaded but no plug-in: let go of the module, so that the next initialisation tries
        // again instead of living on without a plug-in.
        delete created;
        return kAudioUnitErr_FailedInitialization;
    }
    // Published only once creation has succeeded, with release order so that a thread that
    // acquires the pointer sees a complete object. It comes before the saved chunk is sent because
    // the plug-in may report parameter changes while it takes the chunk, and those come back
    // through SetParameter, which looks the instrument up here.
    instrument.store(created, std::memory_order_release);
    if (hasPendingState)
    {
        // A state restored before loading is delivered now and then dropped, so a later load
        // cannot apply it again. Index 0 means the whole bank, matching the request in SaveState.
        created->dispatch(effSetChunk, 0, static_cast<VstIntPtr>(pendingState.size()), pendingState.data());
        pendingState.clear();
        hasPendingState = false;
    }
    return noErr;
}

void VstAU::loadForVersion()
{
    // Loads the plug-in but sets no sample rate and does not initialise the base. Initialize still
    // does both and skips the load when it finds the instrument present.
    if (checkChannels() && getVstInstrument() == nullptr)
        loadPlugin();
}

OSStatus VstAU::Initialize()
{
    if (!checkChannels())
        return kAudioUnitErr_FormatNotSupported;
    if (getVstInstrument() == nullptr)
        if (const OSStatus status = loadPlugin(); status != noErr)
            return status;
    // Sent on each initialisation, even when the plug-in was loaded earlier, because the output
    // format may have changed in between.
    getVstInstrument()->dispatch(effSetSampleRate, 0, 0, nullptr,
                                 static_cast<float>(GetOutput(0)->GetStreamFormat().mSampleRate));
    // The frame count cannot change while initialised, and a render may be running then.
    if (!IsInitialized() && InputCount() > 0)
        inputCopy.assign(2 * static_cast<std::size_t>(GetMaxFramesPerSlice()), 0.0f);
    // The base comes last, so a failed format check or load leaves the unit uninitialised.
    return MusicDeviceBase::Initialize();
}

// ---- properties ----------------------------------------------------------------------------------

OSStatus VstAU::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                UInt32& outDataSize, bool& outWritable)
{
    if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_CocoaUI)
    {
        outDataSize = sizeof(AudioUnitCocoaViewInfo);
        outWritable = true;
        return noErr;
    }
    if (scope == kAudioUnitScope_Global && id == kVstAUProperty_Unit)
    {
        // The value is the unit's address, which uiViewForAudioUnit uses to get from the component
        // instance to this object. It has meaning only inside the host's process, and it cannot be
        // written.
        outDataSize = sizeof(VstAU*);
        outWritable = false;
        return noErr;
    }
    return MusicDeviceBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus VstAU::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData)
{
    if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_CocoaUI)
    {
        // Both strings sit in holders until both are known to exist, so failing on one does not
        // leak the other.
        PlistHolder location(plistNewString(ownLocation().c_str()));
        PlistHolder className(getCocoaViewClassName());
        if (!location || !className)
            return memFullErr;
        // Ownership of the two strings passes to the caller with the record.
        AudioUnitCocoaViewInfo info{location.release(), {className.release()}};
        std::memcpy(outData, &info, sizeof info);
        return noErr;
    }
    if (scope == kAudioUnitScope_Global && id == kVstAUProperty_Unit)
    {
        VstAU* self = this;
        // Copied as bytes, so outData needs no particular alignment.
        std::memcpy(outData, &self, sizeof self);
        return noErr;
    }
    return MusicDeviceBase::GetProperty(id, scope, element, outData);
}

UInt32 VstAU::SupportedNumChannels(const AUChannelInfo** outInfo)
{
    // Static because the caller receives a pointer to it and not a copy. The return value is the
    // number of entries, and a null outInfo asks for that number alone.
    static const AUChannelInfo configurations[] = {kleo::aubridge::kChannelConfiguration};
    if (outInfo != nullptr)
        *outInfo = configurations;
    return 1;
}

void VstAU::GetUIComponentDescs(ComponentDescription* inDescArray)
{
    if (inDescArray != nullptr)
        inDescArray[0] = {kAudioUnitCarbonViewComponentType, getSubType(), getManufacturer(), 0, 0};
}

// ---- parameters ------------------------------------------------------------------------------------

OSStatus VstAU::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                             AudioUnitParameterValue& outValue)
{
    VstInstrument* vst = getVstInstrument();
    if (scope == kAudioUnitScope_Global && element == 0 && vst != nullptr && vst->hasEffect())
    {
        // A negative count is raised to 0 before the cast. Without that, -1 would become
        // 4294967295 and nearly any id would pass; with it, every id is refused. With 10
        // parameters, ids 0 to 9 are accepted and 10 is an error.
        if (id >= static_cast<UInt32>(std::max(vst->numParams(), 0)))
            return kAudioUnitErr_InvalidPropertyValue;
        outValue = vst->getParameter(static_cast<VstInt32>(id));
        return noErr;
    }
    return MusicDeviceBase::GetParameter(id, scope, element, outValue);
}

OSStatus VstAU::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                             AudioUnitParameterValue value, UInt32 bufferOffsetInFrames)
{
    VstInstrument* vst = getVstInstrument();
    if (scope == kAudioUnitScope_Global && element == 0 && vst != nullptr && vst->hasEffect())
    {
        if (id >= static_cast<UInt32>(std::max(vst->numParams(), 0)))
            return kAudioUnitErr_InvalidPropertyValue;
        // Takes effect at once: the frame offset is passed on only when the call falls through to
        // the base.
        vst->setParameter(static_cast<VstInt32>(id), value);
        return noErr;
    }
    return MusicDeviceBase::SetParameter(id, scope, element, value, bufferOffsetInFrames);
}

OSStatus VstAU::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* list, UInt32& outCount)
{
    VstInstrument* vst = getVstInstrument();
    if (scope == kAudioUnitScope_Global && vst != nullptr && vst->hasEffect())
    {
        // Ids run from 0 to the count less one and equal the plug-in's own indices, which is what
        // the bounds checks in the other parameter methods rely on. A null list asks only for the
        // count.
        outCount = static_cast<UInt32>(std::max(vst->numParams(), 0));
        if (list != nullptr)
            for (UInt32 i = 0; i < outCount; ++i)
                list[i] = i;
        return noErr;
    }
    return MusicDeviceBase::GetParameterList(scope, list, outCount);
}

OSStatus VstAU::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info)
{
    VstInstrument* vst = getVstInstrument();
    if (scope == kAudioUnitScope_Global && vst != nullptr && vst->hasEffect())
    {
        if (id >= static_cast<UInt32>(std::max(vst->numParams(), 0)))
            return kAudioUnitErr_InvalidPropertyValue;
        // The plug-in writes into room of ours; the name field gets at most 51 characters of it.
        char scratch[256] = {};
        vst->dispatch(effGetParamName, static_cast<VstInt32>(id), 0, scratch, 0.0f);
        // Stops at the terminator or at the limit, whichever comes first, so a 60-character name
        // is cut to its first 51. Clearing the whole field beforehand leaves the copied name
        // terminated.
        const std::size_t n = strnlen(scratch, std::min(sizeof scratch - 1, kParameterNameChars));
        std::memset(info.name, 0, sizeof info.name);
        std::memcpy(info.name, scratch, n);
        info.unitName = nullptr;
        info.clumpID = 0;
        info.cfNameString = nullptr;
        info.unit = kAudioUnitParameterUnit_Generic;
        // VST 2 parameters are normalised, so each one is shown to the host as a generic value
        // from 0 to 1.
        info.minValue = 0.0f;
        info.maxValue = 1.0f;
        info.defaultValue = 0.0f;
        info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
        return noErr;
    }
    return MusicDeviceBase::GetParameterInfo(scope, id, info);
}

// ---- render --------------------------------------------------------------------------------------

OSStatus VstAU::Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                       UInt32 inNumberFrames)
{
    AudioBufferList* out = GetOutput(0)->GetBufferList();
    // The flag's value on entry is kept because the next line overwrites it. Early error returns
    // leave with the flag set, and the normal path clears it at the end unless the host had set
    // it.
    const bool silentOnEntry = (ioActionFlags & kAudioUnitRenderAction_OutputIsSilence) != 0;
    ioActionFlags |= kAudioUnitRenderAction_OutputIsSilence;
    // The size of one channel, as each buffer is treated as holding a single channel of 32-bit
    // floats.
    const std::size_t bytes = inNumberFrames * sizeof(float);

    VstInstrument* vst = getVstInstrument();
    if (vst == nullptr || !vst->hasEffect())
    {
        // The plug-in is loaded where the host initialises, never here.
        for (UInt32 i = 0; i < out->mNumberBuffers; ++i)
            std::memset(out->mBuffers[i].mData, 0, bytes);
        return kAudioUnitErr_Uninitialized;
    }

    UInt32 inputBuffers = 0;
    AUInputElement* input = InputCount() > 0 ? GetInput(0) : nullptr;
    // The source is pulled before any input pointer is taken, since the number of buffers is read
    // after the pull. An inactive input counts as none.
    if (input != nullptr && input->IsActive())
    {
        AudioUnitRenderActionFlags pullFlags = 0;
        input->PullInput(pullFlags, inTimeStamp, 0, inNumberFrames);
        inputBuffers = input->PulledBuffers();
    }
    // One or two output buffers are accepted and up to two input buffers. With no input, in0 and
    // in1 stay null and go to the plug-in's process call that way.
    if (out->mNumberBuffers == 0 || out->mNumberBuffers > 2 || inputBuffers > 2)
        return kAudioUnitErr_FormatNotSupported;

    auto* out0 = static_cast<float*>(out->mBuffers[0].mData);
    // With a single output buffer both channels point at it, which is why the clearing below
    // compares the two before it clears the second.
    auto* out1 = out->mNumberBuffers > 1 ? static_cast<float*>(out->mBuffers[1].mData) : out0;
    float* in0 = inputBuffers > 0 ? input->PulledChannel(0, inNumberFrames) : nullptr;
    float* in1 = inputBuffers > 1 ? input->PulledChannel(1, inNumberFrames) : nullptr;

    // An input that shares memory with an output (a source that rendered in place) would be
    // zeroed with the outputs before the plug-in reads it.
    float* copies[2] = {inputCopy.empty() ? nullptr : inputCopy.data(),
                        inputCopy.empty() ? nullptr : inputCopy.data() + GetMaxFramesPerSlice()};
    // Holds the addresses of in0 and in1, so that redirecting one in the loop changes what
    // processAudio receives.
    float** inputs[2] = {&in0, &in1};
    for (int c = 0; c < 2; ++c)
    {
        float*& in = *inputs[c];
        // Each input is tested against both outputs, because clearing the left output would also
        // destroy a right input that lies in the same memory.
        if (in != nullptr && (overlaps(in, out0, inNumberFrames) || overlaps(in, out1, inNumberFrames)))
        {
            // With no buffer prepared by Initialize the render fails here; allocating one could
            // stall the audio thread.
            if (copies[c] == nullptr)
                return kAudioUnitErr_CannotDoInCurrentContext;
            // At 512 frames per slice inputCopy holds 1024 floats, with channel 0 from index 0 and
            // channel 1 from index 512. The host must not ask for more frames than
            // GetMaxFramesPerSlice, or the copies would run past their halves.
            std::memcpy(copies[c], in, bytes);
            in = copies[c];
        }
    }

    // Cleared before the plug-in runs, so that the result is silence if processAudio finds no
    // instrument.
    std::memset(out0, 0, bytes);
    if (out1 != out0)
        std::memset(out1, 0, bytes);
    const OSStatus status = processAudio(in0, in1, out0, out1, inTimeStamp, inNumberFrames, silentOnEntry);
    if (!silentOnEntry)
        ioActionFlags &= ~kAudioUnitRenderAction_OutputIsSilence;
    return status;
}

OSStatus VstAU::processAudio(float* in0, float* in1, float* out0, float* out1, const AudioTimeStamp&, UInt32 frames,
                             bool)
{
    if (VstInstrument* vst = getVstInstrument())
        vst->process(in0, in1, out0, out1, static_cast<VstInt32>(frames));
    return noErr;
}

// ---- MIDI ---------------------------------------------------------------------------------------

OSStatus VstAU::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 inStartFrame)
{
    return queueMidiEvent(status, channel, data1, data2, inStartFrame);
}

OSStatus VstAU::queueMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 startFrame)
{
    // The start frame goes along with the event. Without a plug-in the event is dropped and the
    // host still gets noErr.
    if (VstInstrument* vst = getVstInstrument())
        vst->addMidiEvent(status, channel, data1, data2, startFrame);
    return noErr;
}

// ---- state ---------------------------------------------------------------------------------------

OSStatus VstAU::SaveState(PlistRef* outData)
{
    if (outData == nullptr)
        return kAudioUnitErr_InvalidParameter;
    PlistRef built = nullptr;
    // The base builds the dictionary first, including the identity entries that RestoreState
    // checks later. Only its "data" entry is replaced or removed below.
    if (const OSStatus status = MusicDeviceBase::SaveState(&built); status != noErr)
        return status;
    PlistHolder dict(built);

    VstInstrument* vst = getVstInstrument();
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    if (vst != nullptr && vst->hasEffect())
    {
        void* chunk = nullptr;
        // The plug-in owns the chunk, so it is not freed here. The limit is 64 << 20, or
        // 67,108,864 bytes; a chunk one byte longer leaves bytes null, and the state is then saved
        // without "data".
        const VstIntPtr n = vst->dispatch(effGetChunk, 0, 0, &chunk, 0.0f);
        if (n > 0 && n <= kMaxChunkBytes && chunk != nullptr)
        {
            bytes = static_cast<const std::uint8_t*>(chunk);
            size = static_cast<std::size_t>(n);
        }
    }
    else if (hasPendingState)
    {
        // Saving before the plug-in is loaded gives back the state that was restored. It has at
        // least one byte, since RestoreState does not keep empty data, so bytes is not null on
        // this path.
        bytes = pendingState.data();
        size = pendingState.size();
    }
    else
        return kAudioUnitErr_Uninitialized;

    if (bytes != nullptr)
    {
        PlistHolder data(plistNewData(bytes, size));
        if (!data || !plistDictSet(dict.get(), "data", data.get()))
            return memFullErr;
    }
    else
    {
        // The base's "data" holds its own parameter store; a later restore would hand those
        // bytes to the plug-in as if they were its chunk.
        plistDictRemove(dict.get(), "data");
    }
    *outData = dict.release();
    return noErr;
}

OSStatus VstAU::RestoreState(PlistRef plist)
{
    // A state saved by another unit, or in another state version, is refused as the base
    // refuses it: its bytes would reach the plug-in as if they were its chunk.
    if (const OSStatus status = CheckStateIdentity(plist); status != noErr)
        return status;
    PlistRef data = plistDictGet(plist, "data");
    // A state without "data", which SaveState writes when there is no usable chunk, is accepted
    // and leaves the plug-in as it is. Empty data is treated the same way further down.
    if (data == nullptr)
        return noErr;
    if (plistType(data) != PlistType::Data)
        return -1;
    const std::size_t size = plistDataLength(data);
    if (size == 0)
        return noErr;
    // The same limit as for saving, so any chunk SaveState takes from the plug-in can be restored.
    if (size > static_cast<std::size_t>(kMaxChunkBytes))
        return kAudioUnitErr_InvalidPropertyValue;
    VstInstrument* vst = getVstInstrument();
    if (vst != nullptr && vst->hasEffect())
    {
        vst->dispatch(effSetChunk, 0, static_cast<VstIntPtr>(size), const_cast<std::uint8_t*>(plistDataBytes(data)), 0.0f);
        return noErr;
    }
    // No plug-in yet: keep the state for it.
    const std::uint8_t* p = plistDataBytes(data);
    // Copied, because the property list belongs to the caller. A second restore before loading
    // replaces the first, and loadPlugin delivers the last one.
    pendingState.assign(p, p + size);
    hasPendingState = true;
    return noErr;
}

OSStatus VstAU::GetPresets(PlistRef* outData) const
{
    // Only a host process with this short name gets presets; for others the property does not
    // exist. That test comes before the initialisation check, so other hosts see the same error at
    // any time. The list handed out is empty.
    if (std::strcmp(program_invocation_short_name, kDigitalPerformer) != 0)
        return kAudioUnitErr_InvalidProperty;
    if (!IsInitialized())
        return kAudioUnitErr_Uninitialized;
    if (outData != nullptr)
    {
        *outData = plistNewArray();
        if (*outData == nullptr)
            return memFullErr;
    }
    return noErr;
}

// ---- the host callback ---------------------------------------------------------------------------

VstIntPtr VstAU::audioMasterCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                     float opt)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kHostVersion;
    case audioMasterCurrentId:
        return kHostCurrentId;
    case audioMasterGetVendorString:
        // Writes 17 bytes, 16 characters and the terminator, so the plug-in's buffer must have
        // room for them.
        if (ptr != nullptr)
            std::memcpy(ptr, kVendorString, std::strlen(kVendorString) + 1);
        return 0;
    // The 11 compared characters are the ten of "sizeWindow" and its terminator, so "sizeWindows"
    // is answered with 0. No other ability is claimed.
    case audioMasterCanDo:
        // Compared with its terminator, never past it: the plug-in's text may be short.
        return ptr != nullptr && std::strncmp(static_cast<const char*>(ptr), "sizeWindow", 11) == 0 ? 1 : 0;
    case audioMasterAutomate:
    case audioMasterGetTime:
    case audioMasterSizeWindow:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    {
        // The requests above need no unit, so a plug-in may make them from its entry function,
        // before it has an effect to pass. These need one and get 0 while the effect or its user
        // pointer is null.
        auto* unit = effect != nullptr ? static_cast<VstAU*>(effect->user) : nullptr;
        return unit != nullptr ? handleAudioMaster(unit, opcode, index, value, ptr, opt) : 0;
    }
    default:
        return 0;
    }
}

VstIntPtr VstAU::handleAudioMaster(VstAU* unit, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*, float opt)
{
    switch (opcode)
    {
    case audioMasterAutomate:
    {
        // Hands the value back to the plug-in through the unit, as a host's change would, then
        // tells the host's listeners. Neither step locks or allocates: this comes on the render
        // thread when a program change re-sends every parameter.
        const AudioUnitParameter parameter{unit->GetComponentInstance(), static_cast<AudioUnitParameterID>(index),
                                           kAudioUnitScope_Global, 0};
        AUParameterSet(nullptr, nullptr, &parameter, opt, 0);
        notify(unit, kAudioUnitEvent_ParameterValueChange, index);
        return 0;
    }
    case audioMasterGetTime:
    {
        Float64 beat = 0.0, tempo = 0.0;
        // The plug-in gets a pointer into the unit, so it stays valid while the unit lives, and
        // the next request overwrites its contents. If the host gives no tempo, or one that is not
        // positive, the answer is 0 and the record is left alone.
        if (unit->CallHostBeatAndTempo(&beat, &tempo) == noErr && tempo > 0.0)
        {
            unit->timeInfo.tempo = tempo;
            unit->timeInfo.flags |= kVstTempoValid;
            return reinterpret_cast<VstIntPtr>(&unit->timeInfo);
        }
        return 0;
    }
    case audioMasterSizeWindow:
        // For this request index carries the width and value the height. Off the message thread
        // the resize is only posted, so the answer 1 can reach the plug-in before the window
        // changes.
        unit->requestViewSize(index, static_cast<int>(value));
        return 1;
    case audioMasterBeginEdit:
        notify(unit, kAudioUnitEvent_BeginParameterChangeGesture, index);
        return 0;
    case audioMasterEndEdit:
        notify(unit, kAudioUnitEvent_EndParameterChangeGesture, index);
        return 0;
    default:
        return 0;
    }
}
