#pragma once

// The elements of a unit's scopes: every element keeps parameter values; the input and output
// elements also keep a stream format and their own sample buffers. Only the unit's canonical
// format is taken: 32-bit float, native byte order, non-interleaved (one buffer per channel).

#include "AUTypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class AUBase;

class AUElement
{
public:
    explicit AUElement(AUBase& owner) : owner(owner) {}
    virtual ~AUElement() = default;

    AUElement(const AUElement&) = delete;
    AUElement& operator=(const AUElement&) = delete;

    // kAudioUnitErr_InvalidParameter for an id this element never stored.
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitParameterValue& value) const;
    // Stores the value; the first value of an id makes room for it (allocates).
    void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value);
    const std::map<AudioUnitParameterID, AudioUnitParameterValue>& Parameters() const { return parameters; }

    const std::string& GetName() const { return name; }
    void SetName(std::string text) { name = std::move(text); }

protected:
    AUBase& owner;

private:
    std::map<AudioUnitParameterID, AudioUnitParameterValue> parameters;
    std::string name;
};

class AUIOElement : public AUElement
{
public:
    static constexpr UInt32 kMaxChannels = 16;

    explicit AUIOElement(AUBase& owner);
    ~AUIOElement() override;

    const AudioStreamBasicDescription& GetStreamFormat() const { return format; }
    void SetStreamFormat(const AudioStreamBasicDescription& newFormat) { format = newFormat; }
    UInt32 NumberChannels() const { return format.mChannelsPerFrame; }

    // The canonical format: 32-bit float, native order, non-interleaved, 1 to kMaxChannels
    // channels, a sample rate above 0.
    static bool IsSupportedFormat(const AudioStreamBasicDescription& f);
    static AudioStreamBasicDescription CanonicalFormat(Float64 sampleRate, UInt32 channels);

    // Room for maxFrames frames of every channel of the current format, zeroed. Throws
    // std::bad_alloc when memory runs out.
    void AllocateBuffer(UInt32 maxFrames);
    void DeallocateBuffer();
    bool HasBuffer() const { return list != nullptr; }
    UInt32 BufferFrames() const { return allocatedFrames; }
    // A channel of the element's own memory (null beyond the channels allocated).
    float* OwnChannel(UInt32 channel);

    // Points the element's list at its own memory, `frames` long, zeroed; null without memory or
    // for more frames than allocated.
    AudioBufferList* PrepareBuffer(UInt32 frames);
    AudioBufferList* OwnBufferList() { return list; }

private:
    AudioStreamBasicDescription format;
    std::vector<float> samples;
    AudioBufferList* list = nullptr;     // malloc'd with room for listChannels buffers
    UInt32 listChannels = 0;
    UInt32 allocatedFrames = 0;
};

// An input: its source is a connection to another unit's output or a render callback.
class AUInputElement : public AUIOElement
{
public:
    using AUIOElement::AUIOElement;

    void SetConnection(const AudioUnitConnection& c);
    void SetRenderCallback(const AURenderCallbackStruct& c);
    bool IsActive() const { return source != Source::Unset; }
    bool HasConnection() const { return source == Source::Connection; }

    // Fills the element's buffers for this render from its source: a connection renders the
    // source unit's output, a callback is called. The list handed to the source points at this
    // element's own zeroed memory; the source may point it elsewhere. kAudioUnitErr_NoConnection
    // without a source.
    OSStatus PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                       AudioUnitElement element, UInt32 frames);
    // The list the last pull produced.
    AudioBufferList* GetBufferList() { return pulled; }
    UInt32 PulledBuffers() const;
    // Channel i of the last pull when it holds at least `frames` samples, else null.
    float* PulledChannel(UInt32 i, UInt32 frames) const;

private:
    enum class Source
    {
        Unset,
        Connection,
        Callback
    };
    Source source = Source::Unset;
    AudioUnitConnection connection{};
    AURenderCallbackStruct callback{};
    AudioBufferList* pulled = nullptr;
    UInt32 pulledCapacity = 0;
};

class AUOutputElement : public AUIOElement
{
public:
    using AUIOElement::AUIOElement;

    // The host's list for the render in progress (set by AUBase around Render).
    void SetBufferList(AudioBufferList* current) { rendering = current; }
    AudioBufferList* GetBufferList() const { return rendering; }

private:
    AudioBufferList* rendering = nullptr;
};

// One scope's elements, made at construction.
class AUScope
{
public:
    void Add(std::unique_ptr<AUElement> element) { elements.push_back(std::move(element)); }
    UInt32 Count() const { return static_cast<UInt32>(elements.size()); }
    AUElement* Get(AudioUnitElement i) const { return i < elements.size() ? elements[i].get() : nullptr; }

private:
    std::vector<std::unique_ptr<AUElement>> elements;
};
