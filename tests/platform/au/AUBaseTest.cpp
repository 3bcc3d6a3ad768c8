// The unit base classes driven as a host drives them: every call goes through a component entry
// and the host calls of AUComponent.h. A small probe unit copies its input to its output and
// records what reached it.
#include "AUComponent.h"
#include "AUEntry.h"
#include "MusicDeviceBase.h"
#include "PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{
// Property numbers for which the probe throws, one for each kind of exception that has to become a
// status code.
constexpr AudioUnitPropertyID kThrowStatus = 64100, kThrowOther = 64101, kThrowAlloc = 64102;

// An event as it reached the unit, after the status byte was split.
struct MidiSeen
{
    UInt8 status, channel, data1, data2;
    UInt32 frame;
};

// Hands the number of inputs to the unit's constructor, which receives only the component
// instance. It is shared by all probes, so it must be set just before a unit is opened.
int probeInputs = 1;

// Calls arrive through the component entry, while the tests set and read the public fields
// directly. A test can so steer the unit's answers and see which calls got through to it.
class ProbeUnit : public MusicDeviceBase
{
public:
    // The input count is read once here; a later change of probeInputs does not touch a unit
    // already open.
    explicit ProbeUnit(ComponentInstance ci) : MusicDeviceBase(ci, static_cast<UInt32>(probeInputs), 1) {}

    // Answers with whatever status the test has set and does not mark the unit initialised itself.
    // That IsInitialized() still turns true after the host's call shows that the mark is made
    // outside this method.
    OSStatus Initialize() override
    {
        ++initializeCalls;
        return initStatus;
    }
    // As a product that prepares itself when asked its version.
    OSStatus Version() override
    {
        // The status is dropped on purpose of the check: only the side effect counts, a run of
        // Initialize that the host did not ask for.
        Initialize();
        return 0x00020503;
    }
    // Output is input 0 plus a constant, so a test can tell from one sample where it came from. A
    // failed pull is kept in pullStatus and does not fail the render.
    OSStatus Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& ts, UInt32 frames) override
    {
        AudioBufferList* out = GetOutput(0)->GetBufferList();
        pullStatus = noErr;
        // The count is tested first because a probe may be opened without inputs, and then there
        // is no element 0 to ask.
        if (InputCount() > 0 && GetInput(0)->IsActive())
            pullStatus = GetInput(0)->PullInput(flags, ts, 0, frames);
        for (UInt32 c = 0; c < out->mNumberBuffers; ++c)
        {
            auto* o = static_cast<float*>(out->mBuffers[c].mData);
            // Read only after the pull above has filled it; a null channel counts as silence,
            // leaving the constant alone.
            const float* in = InputCount() > 0 ? GetInput(0)->PulledChannel(c, frames) : nullptr;
            for (UInt32 i = 0; i < frames; ++i)
                o[i] = (in ? in[i] : 0.0f) + constant;
        }
        lastOutput = out->mBuffers[0].mData;
        return noErr;
    }
    // Records before passing the event on, so events the base class then refuses, as on an
    // uninitialised unit, are seen too.
    OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 d1, UInt8 d2, UInt32 frame) override
    {
        seen.push_back({status, channel, d1, d2, frame});
        return MusicDeviceBase::HandleMidiEvent(status, channel, d1, d2, frame);
    }
    OSStatus StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID group, NoteInstanceID*, UInt32 frame,
                       const MusicDeviceNoteParams& p) override
    {
        // Keeps the whole part of the pitch only. The caller's note ID is left unwritten.
        notes.push_back(static_cast<int>(p.mPitch));
        return noErr;
    }
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& size, bool& writable) override
    {
        // Thrown before the base class is asked, so the status the host gets comes from
        // translating the exception and not from an unknown property.
        if (id == kThrowStatus)
            throw AUException{kAudioUnitErr_CannotDoInCurrentContext};
        if (id == kThrowOther)
            throw std::runtime_error("inside the unit");
        if (id == kThrowAlloc)
            throw std::bad_alloc();
        return MusicDeviceBase::GetPropertyInfo(id, scope, element, size, writable);
    }
    // Returns the number of entries; a caller that wants only the number may pass null. The table
    // is static because the pointer handed out is used after the call returns.
    UInt32 SupportedNumChannels(const AUChannelInfo** info) override
    {
        static const AUChannelInfo config[] = {{2, 2}};
        if (info != nullptr)
            *info = config;
        return 1;
    }

    // Counts the runs that Version() starts as well as the host's.
    int initializeCalls = 0;
    // What the next Initialize() returns; a test sets an error here to make initialisation fail.
    OSStatus initStatus = noErr;
    OSStatus pullStatus = noErr;
    // Added to each output sample, which tells rendered sound from the fill value and from
    // silence.
    float constant = 0.0f;
    void* lastOutput = nullptr;
    std::vector<MidiSeen> seen;
    std::vector<int> notes;
};

// Gives the templated dispatcher the plain function address that OpenAComponent takes.
OSStatus probeEntry(ComponentParameters* params, void* storage)
{
    return AUComponentEntry<ProbeUnit>::Dispatch(params, storage);
}

// One open probe unit, with stereo buffers of its own for renders.
struct Probe
{
    ComponentInstance ci = nullptr;
    explicit Probe(int inputs = 1)
    {
        // Must come before the open, during which the unit is constructed and reads it.
        probeInputs = inputs;
        const ComponentDescription d{kAudioUnitType_MusicDevice, auFourCC("prob"), auFourCC("Test"), 0, 0};
        // Not an ASSERT, which gtest does not allow in a constructor.
        EXPECT_EQ(OpenAComponent(&probeEntry, d, nullptr, nullptr, &ci), noErr);
    }
    // The probe owns the instance, so it must not be copied: both copies would close it.
    ~Probe() { CloseComponent(ci); }
    // Leads past the component calls to the object itself. The cast from void* holds only as long
    // as the entry stores the address of a ProbeUnit there.
    ProbeUnit& unit() { return *static_cast<ProbeUnit*>(GetComponentInstanceStorage(ci)); }

    OSStatus setFormat(AudioUnitScope scope, const AudioStreamBasicDescription& f)
    {
        return AudioUnitSetProperty(ci, kAudioUnitProperty_StreamFormat, scope, 0, &f, sizeof f);
    }
    OSStatus setMaxFrames(UInt32 frames)
    {
        return AudioUnitSetProperty(ci, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                                    sizeof frames);
    }
    // Renders into two host buffers of `capacity` samples pre-filled with `fill`; their size says
    // `bytes` (default: the frames asked for).
    OSStatus render(UInt32 frames, std::vector<float>& left, std::vector<float>& right, float fill = 7.0f,
                    UInt32 capacity = 0, UInt32 bytes = 0, AudioUnitRenderActionFlags* flagsOut = nullptr)
    {
        // Zero stands for "as many as frames". Capacity is the memory really there, while bytes is
        // only what the buffer claims, so a test can make the two disagree without writing out of
        // bounds.
        capacity = capacity ? capacity : frames;
        left.assign(capacity, fill);
        right.assign(capacity, fill);
        // AudioBufferList declares a single buffer, so two need a struct of the same layout with a
        // longer array, cast at the call.
        struct
        {
            UInt32 n;
            AudioBuffer b[2];
        } list{2, {{1, bytes ? bytes : frames * 4, left.data()}, {1, bytes ? bytes : frames * 4, right.data()}}};
        AudioUnitRenderActionFlags flags = 0;
        AudioTimeStamp ts{};
        const OSStatus s = AudioUnitRender(ci, &flags, &ts, 0, frames, reinterpret_cast<AudioBufferList*>(&list));
        if (flagsOut)
            *flagsOut = flags;
        return s;
    }
};

// Sample i of channel c is i + 1000 * c, so a value names both its frame and its channel: sample 5
// of the right channel is 1005. The reference constant points to a counter of the calls.
OSStatus rampCallback(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                      AudioBufferList* io)
{
    auto* calls = static_cast<int*>(refCon);
    ++*calls;
    for (UInt32 c = 0; c < io->mNumberBuffers; ++c)
        for (UInt32 i = 0; i < frames; ++i)
            static_cast<float*>(io->mBuffers[c].mData)[i] = static_cast<float>(i) + 1000.0f * c;
    return noErr;
}
} // namespace

TEST(AUBase, TakesOnlyFloatNonInterleavedFormatsAndOnlyBeforeInitialisation)
{
    Probe p;
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*edit)(AudioStreamBasicDescription&);
        OSStatus expected;
    };
    const Case cases[] = {
        {"canonical mono", [](AudioStreamBasicDescription& f) { f.mChannelsPerFrame = 1; }, noErr},
        {"canonical at 96 kHz", [](AudioStreamBasicDescription& f) { f.mSampleRate = 96000; }, noErr},
        {"interleaved", [](AudioStreamBasicDescription& f) { f.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved; },
         kAudioUnitErr_FormatNotSupported},
        {"16-bit integer",
         [](AudioStreamBasicDescription& f) {
             // The sizes change along with the flags, so this is a consistent 16-bit format,
             // refused for its sample type and not for contradicting itself.
             f.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsNonInterleaved;
             f.mBitsPerChannel = 16;
             f.mBytesPerFrame = f.mBytesPerPacket = 2;
         },
         kAudioUnitErr_FormatNotSupported},
        {"no channels", [](AudioStreamBasicDescription& f) { f.mChannelsPerFrame = 0; }, kAudioUnitErr_FormatNotSupported},
        {"no sample rate", [](AudioStreamBasicDescription& f) { f.mSampleRate = 0; }, kAudioUnitErr_FormatNotSupported},
        {"not a rate", [](AudioStreamBasicDescription& f) { f.mSampleRate = NAN; }, kAudioUnitErr_FormatNotSupported},
        {"big-endian", [](AudioStreamBasicDescription& f) { f.mFormatFlags |= kAudioFormatFlagIsBigEndian; },
         kAudioUnitErr_FormatNotSupported},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts again from a format the unit takes and changes it in one respect, so a
        // refusal has one cause.
        AudioStreamBasicDescription f = AUIOElement::CanonicalFormat(44100, 2);
        c.edit(f);
        EXPECT_EQ(p.setFormat(kAudioUnitScope_Output, f), c.expected);
    }
    // The accepted cases have changed the unit's format, so a known one is set before it is read
    // back.
    const AudioStreamBasicDescription stereo = AUIOElement::CanonicalFormat(48000, 2);
    EXPECT_EQ(p.setFormat(kAudioUnitScope_Output, stereo), noErr);
    // The group scope has no stream format.
    EXPECT_EQ(p.setFormat(kAudioUnitScope_Group, stereo), kAudioUnitErr_InvalidScope);
    AudioStreamBasicDescription back{};
    UInt32 size = sizeof back;
    ASSERT_EQ(AudioUnitGetProperty(p.ci, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &back, &size), noErr);
    EXPECT_EQ(back.mSampleRate, 48000.0);
    // The probe has one output, element 0; element 1 is the first that does not exist.
    EXPECT_EQ(AudioUnitGetProperty(p.ci, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, &back, &size),
              kAudioUnitErr_InvalidElement);

    ASSERT_EQ(AudioUnitInitialize(p.ci), noErr);
    // Starts as true, so the false expected below must have been written by the call.
    bool writable = true;
    EXPECT_EQ(AudioUnitGetPropertyInfo(p.ci, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &size, &writable),
              noErr);
    EXPECT_FALSE(writable);
    // Even the format already in force is refused once the unit is initialised.
    EXPECT_EQ(p.setFormat(kAudioUnitScope_Output, stereo), kAudioUnitErr_PropertyNotWritable);
}

TEST(AUBase, RendersAtMostTheMaximumFramesPerSliceIntoBuffersLongEnough)
{
    // Without inputs the output is the constant alone.
    Probe p(0);
    UInt32 frames = 0, size = sizeof frames;
    ASSERT_EQ(AudioUnitGetProperty(p.ci, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                                   &size),
              noErr);
    // Read before anything is set, so this is the value a host finds in a fresh unit.
    EXPECT_EQ(frames, AUBase::kDefaultMaxFramesPerSlice);
    EXPECT_EQ(p.setMaxFrames(0), kAudioUnitErr_InvalidPropertyValue);
    ASSERT_EQ(p.setMaxFrames(256), noErr);
    ASSERT_EQ(AudioUnitInitialize(p.ci), noErr);
    // The limit is fixed while the unit is initialised; 256 stays in force for the renders below.
    EXPECT_EQ(p.setMaxFrames(512), kAudioUnitErr_Initialized);
    p.unit().constant = 0.5f;

    std::vector<float> l, r;
    // Exactly the maximum is still allowed; the next call asks for one frame more.
    EXPECT_EQ(p.render(256, l, r), noErr);
    EXPECT_EQ(l[255], 0.5f);
    EXPECT_EQ(p.render(257, l, r), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ(l[0], 7.0f) << "a refused render writes nothing";

    // A buffer that says it is shorter than the render is refused before anything is written.
    EXPECT_EQ(p.render(100, l, r, 7.0f, 100, 99 * 4), kAudio_ParamError);
    // Each render() call fills the buffers with 7 first, so a 7 left here means that neither
    // channel was touched.
    EXPECT_EQ(l[0], 7.0f);
    EXPECT_EQ(r[0], 7.0f);

    // A buffer without memory is given the unit's own.
    struct
    {
        UInt32 n;
        AudioBuffer b[2];
    } list{2, {{1, 0, nullptr}, {1, 0, nullptr}}};
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp ts{};
    // Called directly because Probe::render() always supplies memory.
    ASSERT_EQ(AudioUnitRender(p.ci, &flags, &ts, 0, 64, reinterpret_cast<AudioBufferList*>(&list)), noErr);
    ASSERT_NE(list.b[0].mData, nullptr);
    // The size was 0 going in; the unit fills in 64 frames of 4 bytes, 256, together with the
    // pointer.
    EXPECT_EQ(list.b[0].mDataByteSize, 64u * 4);
    EXPECT_EQ(static_cast<float*>(list.b[1].mData)[63], 0.5f);
}

TEST(AUBase, RenderBeforeInitialisationGivesSilenceWithinEachBuffer)
{
    Probe p;
    std::vector<float> l, r;
    AudioUnitRenderActionFlags flags = 0;
    // The buffers hold 300 samples but say 200: silence goes exactly as far as they say.
    EXPECT_EQ(p.render(256, l, r, 7.0f, 300, 200 * 4, &flags), kAudioUnitErr_Uninitialized);
    EXPECT_EQ(l[0], 0.0f);
    EXPECT_EQ(r[199], 0.0f);
    // Sample 200 is the first beyond the 800 bytes the buffer admits to. Clearing all 256 frames
    // asked for would have overwritten it.
    EXPECT_EQ(l[200], 7.0f);
    EXPECT_TRUE(flags & kAudioUnitRenderAction_OutputIsSilence);
    // A refused render does not initialise the unit on the side.
    EXPECT_EQ(p.unit().initializeCalls, 0);
}

TEST(AUBase, OnlyTheHostsInitialisationMarksTheUnitInitialised)
{
    Probe p;
    // The version selector runs the unit's own Initialize, which prepares but does not initialise.
    EXPECT_EQ(CallComponentVersion(p.ci), 0x00020503);
    // The unit's Initialize really ran, yet the checks below find the unit not initialised and its
    // render refused.
    EXPECT_EQ(p.unit().initializeCalls, 1);
    EXPECT_FALSE(p.unit().IsInitialized());
    std::vector<float> l, r;
    EXPECT_EQ(p.render(64, l, r), kAudioUnitErr_Uninitialized);

    p.unit().initStatus = kAudioUnitErr_FailedInitialization;
    EXPECT_EQ(AudioUnitInitialize(p.ci), kAudioUnitErr_FailedInitialization);
    // A failed attempt leaves the unit as it was, and the next one may succeed.
    EXPECT_FALSE(p.unit().IsInitialized());

    p.unit().initStatus = noErr;
    EXPECT_EQ(AudioUnitInitialize(p.ci), noErr);
    EXPECT_TRUE(p.unit().IsInitialized());
    EXPECT_EQ(AudioUnitInitialize(p.ci), noErr) << "a second initialisation changes nothing";
    // One run from the version call, one that failed and one that succeeded. The repeated
    // initialisation was answered without reaching the unit.
    EXPECT_EQ(p.unit().initializeCalls, 3);
    EXPECT_EQ(AudioUnitUninitialize(p.ci), noErr);
    EXPECT_FALSE(p.unit().IsInitialized());
}

TEST(AUBase, PullsItsInputFromARenderCallbackOrAConnection)
{
    Probe p;
    // The callback holds this address, so the counter must outlive each render that can reach it.
    int calls = 0;
    const AURenderCallbackStruct cb{&rampCallback, &calls};
    ASSERT_EQ(AudioUnitSetProperty(p.ci, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb, sizeof cb),
              noErr);
    ASSERT_EQ(AudioUnitInitialize(p.ci), noErr);
    // The source of an input is fixed once the unit is initialised, even when the same callback is
    // given again.
    EXPECT_EQ(AudioUnitSetProperty(p.ci, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb, sizeof cb),
              kAudioUnitErr_Initialized);
    std::vector<float> l, r;
    ASSERT_EQ(p.render(128, l, r), noErr);
    EXPECT_EQ(calls, 1);
    // The probe's constant is still 0, so the output is the callback's ramp itself.
    EXPECT_EQ(l[127], 127.0f);
    EXPECT_EQ(r[5], 1005.0f);

    // A second probe renders the first one's output as its input.
    Probe q;
    // Output 0 of the first probe feeds input 0 of the second. The second is declared later and so
    // closed first, while its source still exists.
    const AudioUnitConnection c{p.ci, 0, 0};
    ASSERT_EQ(AudioUnitSetProperty(q.ci, kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, &c, sizeof c), noErr);
    const AudioUnitConnection self{q.ci, 0, 0};
    // A unit feeding itself would have to render in order to get the input for that same render.
    EXPECT_EQ(AudioUnitSetProperty(q.ci, kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, &self, sizeof self),
              kAudioUnitErr_InvalidPropertyValue);
    ASSERT_EQ(AudioUnitInitialize(q.ci), noErr);
    q.unit().constant = 0.25f;
    ASSERT_EQ(q.render(64, l, r), noErr);
    // Rendering the second probe made the first render once, which asked the callback once more.
    EXPECT_EQ(calls, 2);
    // 10 from the ramp, 0 added by the first probe and 0.25 by the second.
    EXPECT_EQ(l[10], 10.25f);

    // Without a source there is nothing to pull.
    Probe alone;
    ASSERT_EQ(AudioUnitInitialize(alone.ci), noErr);
    AudioUnitRenderActionFlags flags = 0;
    // Asked of the input element directly, because Render() skips an input without a source and
    // would not show this status.
    EXPECT_EQ(alone.unit().GetInput(0)->PullInput(flags, AudioTimeStamp{}, 0, 16), kAudioUnitErr_NoConnection);
}

TEST(AUBase, SplitsMidiIntoStatusAndChannel)
{
    Probe p;
    struct Case
    {
        UInt32 status, d1, d2, frame;
        // Status keeps the high nibble and channel takes the low one: 0x93 becomes 0x90 and 3.
        MidiSeen expected;
    };
    const Case cases[] = {
        {0x93, 60, 100, 7, {0x90, 3, 60, 100, 7}},
        {0x8F, 60, 0, 0, {0x80, 15, 60, 0, 0}},
        {0xB0, 7, 127, 511, {0xB0, 0, 7, 127, 511}},
        {0xF8, 0, 0, 3, {0xF0, 8, 0, 0, 3}},       // a clock tick keeps its low nibble as "channel"
    };
    // The results are ignored here: the unit is not initialised yet, so a note-on is refused, but
    // the probe has recorded it by then.
    for (const Case& c : cases)
        MusicDeviceMIDIEvent(p.ci, c.status, c.d1, c.d2, c.frame);
    // Has to hold before the loop indexes seen by the number of cases.
    ASSERT_EQ(p.unit().seen.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const MidiSeen& s = p.unit().seen[i];
        const MidiSeen& e = cases[i].expected;
        EXPECT_EQ(s.status, e.status);
        EXPECT_EQ(s.channel, e.channel);
        EXPECT_EQ(s.data1, e.data1);
        EXPECT_EQ(s.data2, e.data2);
        EXPECT_EQ(s.frame, e.frame);
    }
    // The default handler plays notes only on an initialised unit.
    EXPECT_EQ(MusicDeviceMIDIEvent(p.ci, 0x90, 64, 90, 0), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(AudioUnitInitialize(p.ci), noErr);
    EXPECT_EQ(MusicDeviceMIDIEvent(p.ci, 0x90, 64, 90, 0), noErr);
    // Only the last event arrives here. The note-ons sent before initialisation, 60 and the first
    // 64, never got as far as StartNote.
    EXPECT_EQ(p.unit().notes, std::vector<int>{64});
}

TEST(AUBase, TurnsExceptionsIntoStatusCodes)
{
    Probe p;
    // An AUException keeps the status it carries, and another exception becomes -1. std::bad_alloc
    // is a std::exception too, so it gets memFullErr only if it is told apart before the general
    // case.
    const std::pair<AudioUnitPropertyID, OSStatus> cases[] = {
        {kThrowStatus, kAudioUnitErr_CannotDoInCurrentContext}, {kThrowOther, -1}, {kThrowAlloc, memFullErr}};
    for (const auto& [id, expected] : cases)
    {
        UInt32 size = 0;
        EXPECT_EQ(AudioUnitGetPropertyInfo(p.ci, id, kAudioUnitScope_Global, 0, &size, nullptr), expected);
    }
    // The unit is still there and answers.
    EXPECT_EQ(CallComponentCanDo(p.ci, kAudioUnitRenderSelect), 1);
    EXPECT_EQ(CallComponentCanDo(p.ci, kMusicDeviceMIDIEventSelect), 1);
    // An unknown selector is answered with 0 here, and with an error when it is actually sent
    // below.
    EXPECT_EQ(CallComponentCanDo(p.ci, 0x0055), 0);
    ComponentParameters unknown{};
    unknown.what = 0x0055;
    // Goes straight to the entry with the instance's storage, which allows a selector that none of
    // the host calls used here would send.
    EXPECT_EQ(p.ci->entry(&unknown, p.ci->storage), badComponentSelector);
}

TEST(AUBase, ClassInfoCarriesParametersAndIsCheckedAgainstTheComponent)
{
    Probe p;
    // Two parameters in different scopes, so a state that dropped the scope could not restore
    // both.
    ASSERT_EQ(AudioUnitSetParameter(p.ci, 3, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
    ASSERT_EQ(AudioUnitSetParameter(p.ci, 9, kAudioUnitScope_Output, 0, -2.5f, 0), noErr);
    PlistRef saved = nullptr;
    UInt32 size = sizeof saved;
    ASSERT_EQ(AudioUnitGetProperty(p.ci, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &saved, &size), noErr);
    // The reference handed out by the unit belongs to the caller; the holder takes it over.
    PlistHolder state(saved);
    std::int64_t subtype = 0;
    ASSERT_TRUE(plistNumber(plistDictGet(saved, "subtype"), &subtype));
    // The subtype with which Probe opened the component, so the state takes its identity from the
    // component.
    EXPECT_EQ(static_cast<OSType>(subtype), auFourCC("prob"));

    // Both values are wiped so that 0.75 and -2.5 can only come back out of the state.
    AudioUnitSetParameter(p.ci, 3, kAudioUnitScope_Global, 0, 0.0f, 0);
    AudioUnitSetParameter(p.ci, 9, kAudioUnitScope_Output, 0, 0.0f, 0);
    ASSERT_EQ(AudioUnitSetProperty(p.ci, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &saved, sizeof saved),
              noErr);
    float v = 0;
    AudioUnitGetParameter(p.ci, 3, kAudioUnitScope_Global, 0, &v);
    EXPECT_EQ(v, 0.75f);
    AudioUnitGetParameter(p.ci, 9, kAudioUnitScope_Output, 0, &v);
    EXPECT_EQ(v, -2.5f);

    // Each row alters one identity entry; the rest of the state stays as saved.
    const std::pair<const char*, std::int64_t> refused[] = {{"subtype", auFourCC("othr")}, {"version", 1}};
    for (const auto& [key, value] : refused)
    {
        // Changes a copy, since saved is needed whole for the next row and for the cut below.
        PlistHolder copy(plistCopy(saved));
        PlistHolder n(plistNewInteger(value));
        plistDictSet(copy.get(), key, n.get());
        PlistRef c = copy.get();
        EXPECT_EQ(AudioUnitSetProperty(p.ci, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &c, sizeof c),
                  kAudioUnitErr_InvalidPropertyValue)
            << key;
    }
    // A record cut short inside the parameter data restores what is whole and nothing past it.
    PlistHolder cut(plistCopy(saved));
    PlistRef data = plistDictGet(cut.get(), "data");
    // Made while the dictionary still holds the original data, which the next line replaces. Three
    // bytes less leave the last parameter incomplete.
    PlistHolder shorter(plistNewData(plistDataBytes(data), plistDataLength(data) - 3));
    plistDictSet(cut.get(), "data", shorter.get());
    PlistRef c = cut.get();
    EXPECT_EQ(AudioUnitSetProperty(p.ci, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &c, sizeof c), noErr);
}

// A state is restored only when it names this unit in all four identity entries, each a whole
// number equal to the unit's: one that leaves an entry out, gives it as text or true/false, or
// agrees only in the low 32 bits restores nothing.
TEST(AUBase, AStateWithoutTheUnitsIdentityIsRefused)
{
    Probe p;
    ASSERT_EQ(AudioUnitSetParameter(p.ci, 3, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
    PlistRef saved = nullptr;
    UInt32 size = sizeof saved;
    ASSERT_EQ(AudioUnitGetProperty(p.ci, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &saved, &size), noErr);
    PlistHolder state(saved);
    // Differs from the saved 0.75, so a state restored despite its refusal would show.
    ASSERT_EQ(AudioUnitSetParameter(p.ci, 3, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);

    std::int64_t subtype = 0;
    ASSERT_TRUE(plistNumber(plistDictGet(saved, "subtype"), &subtype));
    struct Case
    {
        const char* name;
        const char* key;
        PlistRef value;  // null: the entry is left out
    };
    // The plist values are created with the table, and each gets its owner in the loop. Adding or
    // taking away 2^32 leaves the low 32 bits of the subtype as they were, so a check that first
    // narrowed the number would accept both rows.
    const Case cases[] = {
        {"no version", "version", nullptr},
        {"no type", "type", nullptr},
        {"no subtype", "subtype", nullptr},
        {"no manufacturer", "manufacturer", nullptr},
        {"version as text", "version", plistNewString("0")},
        {"type as text", "type", plistNewString("aumu")},
        {"subtype as text", "subtype", plistNewString("prob")},
        {"manufacturer as text", "manufacturer", plistNewString("Velm")},
        {"version as false", "version", plistNewBoolean(false)},
        {"subtype + 2^32", "subtype", plistNewInteger(subtype + (std::int64_t{1} << 32))},
        {"subtype - 2^32", "subtype", plistNewInteger(subtype - (std::int64_t{1} << 32))},
        {"subtype with a fraction", "subtype", plistNewReal(static_cast<double>(subtype) + 0.5)},
        {"subtype as a dictionary", "subtype", plistNewDictionary()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Takes ownership of the row's value, which is null in the rows that remove an entry.
        PlistHolder value(c.value);
        PlistHolder copy(plistCopy(saved));
        // Asserted because a copy left unchanged by mistake would be a valid state, and its
        // acceptance would be blamed on the check.
        if (c.value != nullptr)
            ASSERT_TRUE(plistDictSet(copy.get(), c.key, value.get()));
        else
            ASSERT_TRUE(plistDictRemove(copy.get(), c.key));
        PlistRef r = copy.get();
        EXPECT_EQ(AudioUnitSetProperty(p.ci, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &r, sizeof r),
                  kAudioUnitErr_InvalidPropertyValue);
        // Looks past the returned status: an error would be no use if the parameters had been
        // overwritten first.
        float v = 0;
        AudioUnitGetParameter(p.ci, 3, kAudioUnitScope_Global, 0, &v);
        EXPECT_EQ(v, 0.25f) << "a refused state was restored";
    }

    // The codes written as reals without a fraction still name the unit.
    PlistHolder reals(plistCopy(saved));
    for (const char* key : {"version", "type", "subtype", "manufacturer"})
    {
        std::int64_t n = 0;
        ASSERT_TRUE(plistNumber(plistDictGet(saved, key), &n));
        // A double holds each whole number up to 2^53 exactly, so a 32-bit code loses nothing on
        // the way.
        PlistHolder real(plistNewReal(static_cast<double>(n)));
        ASSERT_TRUE(plistDictSet(reals.get(), key, real.get()));
    }
    PlistRef r = reals.get();
    EXPECT_EQ(AudioUnitSetProperty(p.ci, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &r, sizeof r), noErr);
    float v = 0;
    AudioUnitGetParameter(p.ci, 3, kAudioUnitScope_Global, 0, &v);
    // From 0.25 back to the saved value, so the state was applied and not just accepted.
    EXPECT_EQ(v, 0.75f);
}

TEST(AUBase, CallsTheHostsBeatAndTempoCallback)
{
    Probe p;
    Float64 beat = -1, tempo = -1;
    // No host callbacks have been set yet, which gives an error and not made-up values.
    EXPECT_EQ(p.unit().CallHostBeatAndTempo(&beat, &tempo), kAudioUnitErr_CannotDoInCurrentContext);
    // A static member of a local struct serves as a plain callback function. It takes the tempo
    // from the user pointer, so the right tempo shows that the pointer was passed through.
    struct Host
    {
        static OSStatus beatAndTempo(void* user, Float64* b, Float64* t)
        {
            *b = 4.0;
            *t = *static_cast<double*>(user);
            return noErr;
        }
    };
    // The unit is given this variable's address through the user pointer, so it must live as long
    // as the callback can be called.
    double hostTempo = 97.5;
    // With 8-byte pointers, the user pointer and the beat callback are the first 16 bytes; the
    // fields after them may be missing from what a host sends.
    HostCallbackInfo info{&hostTempo, &Host::beatAndTempo, nullptr, nullptr, nullptr};
    // An older host that knows only the first two fields.
    ASSERT_EQ(AudioUnitSetProperty(p.ci, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &info, 16), noErr);
    EXPECT_EQ(p.unit().CallHostBeatAndTempo(&beat, &tempo), noErr);
    EXPECT_EQ(tempo, 97.5);
    // Eight bytes hold the user pointer but no function to call, so there is nothing usable in
    // them.
    EXPECT_EQ(AudioUnitSetProperty(p.ci, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &info, 8),
              kAudioUnitErr_InvalidPropertyValue);
}
