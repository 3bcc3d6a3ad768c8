/*
 * Keeps an element's parameter values by id and, for inputs and outputs, a stream format and one
 * block of samples with a buffer list that points into it. AllocateBuffer fixes the channel count
 * and the frame limit; PrepareBuffer then resets the list for a slice. An input lends that list to
 * its connection or callback in PullInput, and PulledBuffers and PulledChannel read what the
 * latest pull left there.
 */
#include "AUElement.h"

#include "AUComponent.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

OSStatus AUElement::GetParameter(AudioUnitParameterID id, AudioUnitParameterValue& value) const
{
    const auto it = parameters.find(id);
    // An id that was never set is an error, and the caller's value is left untouched.
    if (it == parameters.end())
        return kAudioUnitErr_InvalidParameter;
    value = it->second;
    return noErr;
}

void AUElement::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value)
{
    // Setting an unknown id adds it, and from then on GetParameter accepts it.
    parameters[id] = value;
}

// ---- input and output elements -------------------------------------------------------------------

AUIOElement::AUIOElement(AUBase& owner) : AUElement(owner), format(CanonicalFormat(44100.0, 2))
{
}

AUIOElement::~AUIOElement()
{
    DeallocateBuffer();
}

bool AUIOElement::IsSupportedFormat(const AudioStreamBasicDescription& f)
{
    constexpr UInt32 required = kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved;
    constexpr UInt32 refused = kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsSignedInteger |
                               kAudioFormatFlagIsAlignedHigh | kAudioFormatFlagIsNonMixable;
    // Sizes count one channel, since each has its own buffer: a stereo frame is still 4 bytes, not
    // 8. The packed flag is neither required nor refused.
    return f.mFormatID == kAudioFormatLinearPCM && (f.mFormatFlags & required) == required &&
           (f.mFormatFlags & refused) == 0 && f.mBitsPerChannel == 32 && f.mBytesPerFrame == 4 &&
           f.mBytesPerPacket == 4 && f.mFramesPerPacket == 1 && f.mChannelsPerFrame >= 1 &&
           f.mChannelsPerFrame <= kMaxChannels && std::isfinite(f.mSampleRate) && f.mSampleRate > 0.0 &&
           f.mSampleRate <= 1.0e7;
}

AudioStreamBasicDescription AUIOElement::CanonicalFormat(Float64 sampleRate, UInt32 channels)
{
    AudioStreamBasicDescription f{};
    f.mSampleRate = sampleRate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    f.mBytesPerPacket = 4;
    f.mFramesPerPacket = 1;
    f.mBytesPerFrame = 4;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 32;
    return f;
}

void AUIOElement::AllocateBuffer(UInt32 maxFrames)
{
    DeallocateBuffer();
    const UInt32 channels = NumberChannels();
    // Channels lie one after another: 2 channels of 1156 frames take 2312 floats, and the second
    // starts at index 1156.
    samples.assign(static_cast<std::size_t>(channels) * maxFrames, 0.0f);
    // The struct declares a single buffer, so the size is worked out from where the array starts.
    // Zero channels still get room for one.
    const std::size_t bytes = offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * (channels ? channels : 1);
    list = static_cast<AudioBufferList*>(std::calloc(1, bytes));
    if (list == nullptr)
    {
        samples.clear();
        throw std::bad_alloc();
    }
    // The count is frozen here; a later format change has no effect on the list until the next
    // allocation. Both fields must be set before PrepareBuffer, which reads them.
    listChannels = channels;
    allocatedFrames = maxFrames;
    PrepareBuffer(maxFrames);
}

void AUIOElement::DeallocateBuffer()
{
    std::free(list);
    list = nullptr;
    listChannels = 0;
    allocatedFrames = 0;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<float>().swap(samples);
}

float* AUIOElement::OwnChannel(UInt32 channel)
{
    // The stride is the allocated length, not the slice length: with 1156 allocated and 512
    // rendered, channel 1 still starts at 1156.
    return list != nullptr && channel < listChannels ? samples.data() + static_cast<std::size_t>(channel) * allocatedFrames
                                                     : nullptr;
}

// Rewrites every field because a source may have changed the count, sizes or pointers in the
// previous slice. The zeroing leaves silence where a source writes nothing.
AudioBufferList* AUIOElement::PrepareBuffer(UInt32 frames)
{
    if (list == nullptr || frames > allocatedFrames)
        return nullptr;
    list->mNumberBuffers = listChannels;
    for (UInt32 i = 0; i < listChannels; ++i)
    {
        float* channel = OwnChannel(i);
        std::memset(channel, 0, sizeof(float) * frames);
        list->mBuffers[i].mNumberChannels = 1;
        list->mBuffers[i].mDataByteSize = frames * static_cast<UInt32>(sizeof(float));
        list->mBuffers[i].mData = channel;
    }
    return list;
}

// ---- inputs ---------------------------------------------------------------------------------------

void AUInputElement::SetConnection(const AudioUnitConnection& c)
{
    connection = c;
    // A connection and a callback exclude each other, and the latest set wins. Setting a null one
    // leaves the input with no source at all.
    callback = {};
    source = c.sourceAudioUnit != nullptr ? Source::Connection : Source::Unset;
}

void AUInputElement::SetRenderCallback(const AURenderCallbackStruct& c)
{
    callback = c;
    connection = {};
    source = c.inputProc != nullptr ? Source::Callback : Source::Unset;
}

OSStatus AUInputElement::PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                                   AudioUnitElement element, UInt32 frames)
{
    // Cleared first, so a pull that fails early does not leave the previous slice's buffers
    // readable.
    pulled = nullptr;
    pulledCapacity = 0;
    if (source == Source::Unset)
        return kAudioUnitErr_NoConnection;
    AudioBufferList* ioData = PrepareBuffer(frames);
    if (ioData == nullptr)
        return kAudioUnitErr_TooManyFramesToProcess;
    // Noted before the source runs, because the source may rewrite the count in the list.
    pulledCapacity = ioData->mNumberBuffers;
    pulled = ioData;
    // A connection is asked for the source's output number, a callback for this input's own
    // element number. The list stays readable even when the source fails, so callers must go by
    // the status.
    const OSStatus status =
        source == Source::Connection
            ? AudioUnitRender(connection.sourceAudioUnit, &flags, &timeStamp, connection.sourceOutputNumber, frames,
                              ioData)
            : callback.inputProc(callback.inputProcRefCon, &flags, &timeStamp, element, frames, ioData);
    return status;
}

UInt32 AUInputElement::PulledBuffers() const
{
    if (pulled == nullptr)
        return 0;
    // A source may rewrite the count; never believe more buffers than the list has room for.
    return pulled->mNumberBuffers < pulledCapacity ? pulled->mNumberBuffers : pulledCapacity;
}

float* AUInputElement::PulledChannel(UInt32 i, UInt32 frames) const
{
    if (i >= PulledBuffers())
        return nullptr;
    const AudioBuffer& b = pulled->mBuffers[i];
    // Requires a full slice: 512 frames need 2048 bytes, and 2047 divides down to 511 and is
    // refused. The pointer may lead to the source's own memory if the source replaced it.
    if (b.mData == nullptr || b.mDataByteSize / sizeof(float) < frames)
        return nullptr;
    return static_cast<float*>(b.mData);
}
