// The plug-in base classes in process, driven only through the AEffect record by a scripted
// host: host detection, the dispatcher's defaults and bounds, the record's trampolines, the
// host helpers and the entry.
#include "AEffEditor.h"
#include "AudioEffectX.h"
#include "FakeVstHost.h"
#include "IEditorEventLoop.h"
#include "VstPluginEntry.h"
#include "VstText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Each mouse operation answers with its own base number plus the coordinates, so one returned
// value tells which of the two ran and with what arguments: position (7, 9) gives 10709 from
// `mouse` and 20709 from `mouseAlt`.
class ProbeEditor : public AEffEditor
{
public:
    // `log` may be null, in which case the destructor records nothing. The editor only borrows it,
    // so a log that is given must outlive the editor.
    ProbeEditor(AudioEffect* effect, std::vector<std::string>* log) : AEffEditor(effect), log(log) {}
    ~ProbeEditor() override
    {
        if (log)
            log->push_back("editor");
    }
    VstInt32 mouse(VstInt32 x, VstInt32 y) override { return 10000 + x * 100 + y; }
    VstInt32 mouseAlt(VstInt32 x, VstInt32 y, VstInt32 extra) override
    {
        lastExtra = extra;
        return 20000 + x * 100 + y;
    }
    // Starts at a value that none of the mouse cases send as the extra argument, so -999
    // afterwards means `mouseAlt` was not called. Zero would not do, because NaN is expected to
    // arrive as 0.
    VstInt32 lastExtra = -999;

private:
    std::vector<std::string>* log;
};

// A plug-in whose answers are set, and whose received calls are read back, through public fields.
// Tests change a field, make a call through the AEffect record and then look at the counters and
// the last values, so a request stopped before the plug-in shows as an unchanged counter.
class ProbeEffect : public AudioEffectX
{
public:
    // With the default of three parameters, the valid indices are 0 to 2. Tests that depend on the
    // exact count pass it themselves.
    explicit ProbeEffect(audioMasterCallback host, VstInt32 programs = 2, VstInt32 params = 3)
        : AudioEffectX(host, programs, params)
    {
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
    }
    ~ProbeEffect() override
    {
        if (log)
            log->push_back("effect");
    }

    // Operations of its own with `long` arguments, as the product plug-in has: the host's
    // requests of the same names must not reach them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
    void setProgram(long) { ++ownLongCalls; }
    // Shares its counter with the `setProgram` above. `long` is a different type from the
    // arguments the base virtuals take, so these two hide the base operations instead of
    // overriding them, and the counter has to stay 0 when the host makes its requests.
    void setBlockSize(long) { ++ownLongCalls; }
#pragma GCC diagnostic pop

    // Every text virtual answers `text`.
    void getProgramName(char* t) override { give(t); }
    void getParameterName(VstInt32, char* t) override { give(t); }
    void getParameterLabel(VstInt32, char* t) override { give(t); }
    void getParameterDisplay(VstInt32, char* t) override { give(t); }
    bool getEffectName(char* t) override
    {
        give(t);
        return true;
    }
    // Goes through `getEffectName`, as the product string does, so each of these requests also
    // adds exactly one to `textCalls`.
    bool getVendorString(char* t) override { return getEffectName(t); }
    bool getProductString(char* t) override { return getEffectName(t); }
    // The assignment reads up to the terminator, so the probe relies on being handed a terminated
    // text even when the host's own buffer has none.
    void setProgramName(char* name) override { lastProgramName = name; }
    // Answers 1 to any text, so a 0 coming back from a `canDo` request shows that the plug-in was
    // not asked.
    VstInt32 canDo(char* t) override
    {
        lastCanDo = t;
        return 1;
    }

    float getVu() override { return vu; }
    void setParameter(VstInt32 index, float value) override
    {
        ++setParamCalls;
        lastParam = value;
    }
    // Ignores the index on purpose: a read outside the range that returns 0 instead of 0.25 must
    // have been answered before reaching the plug-in.
    float getParameter(VstInt32) override { return paramValue; }

    // Hands out pointer and size exactly as the test set them, even when they contradict each
    // other, such as a size of 16 with a null pointer. Judging the pair is left to the caller.
    VstInt32 getChunk(void** data, bool) override
    {
        *data = chunkData;
        return chunkSize;
    }
    // The result 7 is an arbitrary mark: seeing it at the host's end proves that the plug-in's own
    // answer was passed back.
    VstInt32 setChunk(void* data, VstInt32 size, bool) override
    {
        ++setChunkCalls;
        lastChunkSize = size;
        return 7;
    }

    // Counts the call and notes the inputs before it may throw, so a failed render is still
    // counted but writes no samples. The loop writes both outputs without a check, so it needs two
    // valid channels of at least `frames` samples.
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override
    {
        ++processCalls;
        inputsWereNull = inputs == nullptr;
        if (throwInProcess)
            throw std::runtime_error("render failed");
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[0][i] = outputs[1][i] = 0.5f;
    }

    VstIntPtr vendorSpecific(VstInt32, VstIntPtr, void*, float) override
    {
        throw std::runtime_error("vendor call failed");
    }

    std::string text = "probe";
    int textCalls = 0;
    float vu = 0.0f;
    VstInt32 chunkSize = 0;
    void* chunkData = nullptr;
    int setChunkCalls = 0;
    VstInt32 lastChunkSize = 0;
    std::string lastProgramName, lastCanDo;
    int setParamCalls = 0;
    float lastParam = -1.0f;
    float paramValue = 0.25f;
    int processCalls = 0;
    bool inputsWereNull = false;
    bool throwInProcess = false;
    int ownLongCalls = 0;
    std::vector<std::string>* log = nullptr;

private:
    // All text virtuals end here, which makes `textCalls` the total number of times the plug-in
    // was asked for any text. The copy is bounded by `kTextCapacity`, so a long `text` cannot
    // overrun the buffer handed to the virtual.
    void give(char* t)
    {
        ++textCalls;
        kleo::vst::copyText(t, kTextCapacity, text.c_str());
    }
};

// Calls through the function pointer in the record and passes the same record back as the first
// argument, as a host does. The defaults let a test spell out only the arguments its opcode uses.
VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void* ptr = nullptr, float opt = 0.0f)
{
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}
} // namespace

TEST(AudioEffectHost, VendorStringSetsTheStandaloneOrAudioUnitFlagOnExactMatchOnly)
{
    struct Case
    {
        const char* name;
        // An empty optional stands for a host that does not answer the request, which is a
        // different case from one that answers with an empty string.
        std::optional<std::string> vendor;
        bool standalone, audioUnit;
    };
    const Case cases[] = {
        {"host does not answer", std::nullopt, false, false},
        {"maker's standalone host", "VelmontStandalone", true, false},
        {"maker's Audio Unit bridge", "VelmontAudioUnit", false, true},
        {"name that only begins like the bridge", "VelmontAudioUnitX", false, false},
        {"name shorter than the bridge", "VelmontAudio", false, false},
        {"case differs", "velmontstandalone", false, false},
        {"another host", "Some Host Maker", false, false},
        {"empty answer", "", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the effect, so the host's answers are in place when the effect's
        // constructor runs, and the host is still there when the effect is destroyed.
        FakeVstHost host;
        host.vendor = c.vendor;
        ProbeEffect effect(FakeVstHost::callback);
        EXPECT_EQ(effect.isStandaloneHost(), c.standalone);
        EXPECT_EQ(effect.isAudioUnitHost(), c.audioUnit);
        // One request covers the construction and both queries above: the answer is kept, not
        // asked for again on each query.
        EXPECT_EQ(host.count(audioMasterGetVendorString), 1);
    }
}

TEST(AudioEffectHost, CarelessVendorAnswersAndNoHostAreSurvived)
{
    {
        // A full vendor buffer with no terminator must not be read past.
        FakeVstHost host;
        host.vendorBytes = std::vector<char>(kVstMaxVendorStrLen, 'V');
        ProbeEffect effect(FakeVstHost::callback);
        EXPECT_FALSE(effect.isStandaloneHost());
        EXPECT_FALSE(effect.isAudioUnitHost());
    }
    {
        // With no callback there is nobody to ask, so the helpers must give fixed answers: host
        // version 1, no time record and neither of the maker's hosts.
        ProbeEffect effect(nullptr);
        EXPECT_FALSE(effect.isStandaloneHost());
        EXPECT_EQ(effect.getMasterVersion(), 1);
        EXPECT_EQ(effect.getTimeInfo(kVstTempoValid), nullptr);
        AEffect* e = effect.getAeffect();
        EXPECT_EQ(e->magic, kEffectMagic);
        // The cast to `AudioEffect*` has to come first. The record holds the address of the base
        // object, and converting the derived pointer straight to `void*` could give a different
        // address if the two do not coincide.
        EXPECT_EQ(e->object, static_cast<void*>(static_cast<AudioEffect*>(&effect)));
    }
}

TEST(AudioEffectEditor, MouseGoesToTheAlternativeOperationUnderTheMakersHosts)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> vendor;
        bool withEditor;
        // Becomes the integer `extra` argument, truncated towards zero: 3.9 arrives as 3 and -2.7
        // as -2. NaN and 1.0e30 have no integer value to convert to, which C++ leaves undefined,
        // so they must arrive as 0.
        float opt;
        VstIntPtr expected;
        VstInt32 expectedExtra;   // -999: the alternative was not called
    };
    const Case cases[] = {
        {"no editor", "VelmontStandalone", false, 3.0f, 0, -999},
        {"ordinary host", "Some Host", true, 3.0f, 10000 + 7 * 100 + 9, -999},
        {"host without vendor", std::nullopt, true, 3.0f, 10000 + 7 * 100 + 9, -999},
        {"standalone host", "VelmontStandalone", true, 3.9f, 20000 + 7 * 100 + 9, 3},
        {"Audio Unit bridge", "VelmontAudioUnit", true, -2.7f, 20000 + 7 * 100 + 9, -2},
        {"NaN option", "VelmontAudioUnit", true, std::nanf(""), 20000 + 7 * 100 + 9, 0},
        {"huge option", "VelmontAudioUnit", true, 1.0e30f, 20000 + 7 * 100 + 9, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeVstHost host;
        host.vendor = c.vendor;
        ProbeEffect effect(FakeVstHost::callback);
        ProbeEditor* editor = nullptr;
        // `setEditor` takes ownership, so the raw pointer kept here is only for looking at
        // `lastExtra` while the effect is alive.
        if (c.withEditor)
            effect.setEditor(editor = new ProbeEditor(&effect, nullptr));
        // The x position travels in the index, the y position in the value and the extra argument
        // in the float option.
        EXPECT_EQ(dispatch(effect.getAeffect(), effEditMouse, 7, 9, nullptr, c.opt), c.expected);
        if (editor)
        {
            EXPECT_EQ(editor->lastExtra, c.expectedExtra);
        }
        // The editor flag in the record follows from `setEditor`; the probe does not set it
        // itself.
        EXPECT_EQ((effect.getAeffect()->flags & effFlagsHasEditor) != 0, c.withEditor);
    }
}

TEST(AudioEffectDispatcher, HostProgramAndBlockSizeRequestsOnlyReachTheBase)
{
    FakeVstHost host;
    ProbeEffect effect(FakeVstHost::callback, 2);
    AEffect* e = effect.getAeffect();

    // The steps run in order on one effect, and `expected` is the program current after the step,
    // not the answer to it. With two programs, 1 is taken, 2 and -1 leave it at 1, 0 is taken, and
    // the value beyond 32 bits leaves it at 0.
    struct Step
    {
        VstIntPtr program;
        VstIntPtr expected;
    };
    // Only a program the plug-in declares is recorded.
    for (const Step& s : {Step{1, 1}, Step{2, 1}, Step{-1, 1}, Step{0, 0}, Step{1LL << 40, 0}})
    {
        SCOPED_TRACE(s.program);
        dispatch(e, effSetProgram, 0, s.program);
        EXPECT_EQ(dispatch(e, effGetProgram), s.expected);
    }
    dispatch(e, effSetBlockSize, 0, 333);
    EXPECT_EQ(effect.getBlockSize(), 333);
    // A refused size must leave the earlier one in force, so 333 is still expected afterwards.
    dispatch(e, effSetBlockSize, 0, -5);
    EXPECT_EQ(effect.getBlockSize(), 333);
    EXPECT_EQ(effect.ownLongCalls, 0);
}

TEST(AudioEffectDispatcher, UnsupportedRequestsGiveTheInertDefaults)
{
    FakeVstHost host;
    ProbeEffect effect(FakeVstHost::callback);
    AEffect* e = effect.getAeffect();

    VstPinProperties pin;
    // The fill pattern makes a write visible: a request answered with 0 has to leave the host's
    // record untouched.
    std::memset(&pin, 0x5A, sizeof(pin));
    EXPECT_EQ(dispatch(e, effGetOutputProperties, 0, 0, &pin), 0);
    EXPECT_EQ(static_cast<unsigned char>(pin.label[0]), 0x5A) << "pin record written";

    char name[64];
    std::memset(name, 'x', sizeof(name));
    EXPECT_EQ(dispatch(e, effGetProgramNameIndexed, 0, 0, name), 0);
    // Although the request is refused, the text must be emptied, because a host that ignores the
    // result will still read the buffer as a string.
    EXPECT_STREQ(name, "");

    MidiProgramName program{};
    MidiProgramCategory category{};
    MidiKeyName key{};
    EXPECT_EQ(dispatch(e, effGetMidiProgramName, 0, 0, &program), 0);
    // The current MIDI program is the one request here whose refusal is -1, since 0 would name the
    // first program.
    EXPECT_EQ(dispatch(e, effGetCurrentMidiProgram, 0, 0, &program), -1);
    EXPECT_EQ(dispatch(e, effGetMidiProgramCategory, 0, 0, &category), 0);
    EXPECT_EQ(dispatch(e, effHasMidiProgramsChanged), 0);
    EXPECT_EQ(dispatch(e, effGetMidiKeyName, 0, 0, &key), 0);
    EXPECT_EQ(dispatch(e, effCopyProgram, 1), 0);
    EXPECT_EQ(dispatch(e, effGetVstVersion), 2400);
    EXPECT_EQ(dispatch(e, effIdentify), kleoFourCC('N', 'v', 'E', 'f'));
    EXPECT_EQ(dispatch(e, effGetPlugCategory), kPlugCategUnknown);
    // Called without an argument, this declares the plug-in a synth, which is what changes the
    // category reported next.
    effect.isSynth();
    EXPECT_EQ(dispatch(e, effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(dispatch(e, 9999), 0);

    // The VU request is scaled to 32767 and truncated.
    for (auto [vu, expected] : {std::pair{0.5f, 16383}, {0.0f, 0}, {1.0f, 32767}, {std::nanf(""), 0}, {-1.0f, 0}})
    {
        SCOPED_TRACE(vu);
        effect.vu = vu;
        // For example 0.5 times 32767 is 16383.5, which truncates to 16383. NaN and negative
        // levels must give 0.
        EXPECT_EQ(dispatch(e, effGetVu), expected);
    }
}

TEST(AudioEffectDispatcher, TextsReachTheHostBoundedAndTerminated)
{
    struct Case
    {
        const char* name;
        VstInt32 opcode;
        VstInt32 index;
        std::size_t maxChars;   // characters the host may receive
    };
    const Case cases[] = {
        {"effect name", effGetEffectName, 0, kVstMaxEffectNameLen - 1},
        {"vendor", effGetVendorString, 0, kVstMaxVendorStrLen - 1},
        {"product", effGetProductString, 0, kVstMaxProductStrLen - 1},
        {"program name", effGetProgramName, 0, kVstMaxProgNameLen - 1},
        {"parameter name", effGetParamName, 2, AudioEffect::kParamTextCapacity - 1},
        {"parameter label", effGetParamLabel, 0, AudioEffect::kParamTextCapacity - 1},
        {"parameter display", effGetParamDisplay, 1, AudioEffect::kParamTextCapacity - 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeVstHost host;
        ProbeEffect effect(FakeVstHost::callback);
        for (const std::string& text : {std::string("Fits"), std::string(200, 'L')})
        {
            effect.text = text;
            // Much larger than any of the capacities and than the 200-character text, so a copy
            // that goes too far lands inside this array, where the fill shows it, instead of
            // damaging the stack.
            char buffer[512];
            std::memset(buffer, 0x7E, sizeof(buffer));
            dispatch(effect.getAeffect(), c.opcode, c.index, 0, buffer);
            // "Fits" is expected whole, with length 4; the 200-character text is cut to the
            // opcode's limit, which already leaves room for the terminator.
            const std::size_t expected = std::min(text.size(), c.maxChars);
            ASSERT_EQ(std::strlen(buffer), expected);
            EXPECT_EQ(std::string(buffer), text.substr(0, expected));
            // The terminator sits at `expected`, so the byte after it must still hold the fill.
            EXPECT_EQ(buffer[expected + 1], 0x7E) << "written past the terminator";
        }
        EXPECT_EQ(dispatch(effect.getAeffect(), c.opcode, c.index, 0, nullptr), 0);
    }
}

TEST(AudioEffectDispatcher, ParameterTextsOutsideTheHostRangeAreEmptyAndNeverAsked)
{
    FakeVstHost host;
    ProbeEffect effect(FakeVstHost::callback, 1, 3);
    // Index 3 is the first one past three parameters, and the smallest 32-bit value catches range
    // checks that do arithmetic on the index.
    for (VstInt32 index : {-1, 3, 100000, std::numeric_limits<VstInt32>::min()})
        for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
        {
            SCOPED_TRACE(testing::Message() << "opcode " << opcode << " index " << index);
            char buffer[32];
            // Filled with text so that an empty string afterwards proves the dispatcher wrote a
            // terminator, although it has no text to give.
            std::memset(buffer, 'x', sizeof(buffer));
            dispatch(effect.getAeffect(), opcode, index, 0, buffer);
            EXPECT_STREQ(buffer, "");
        }
    // Checked once after all twelve combinations of index and opcode, so a single call reaching
    // the plug-in fails the test.
    EXPECT_EQ(effect.textCalls, 0);
}

TEST(AudioEffectDispatcher, HostTextsAreReadWithinTheirCapacity)
{
    FakeVstHost host;
    ProbeEffect effect(FakeVstHost::callback);
    AEffect* e = effect.getAeffect();

    // Heap buffers of exactly the stated size, unterminated: an over-read is caught by the
    // address sanitizer.
    auto name = std::make_unique<char[]>(kVstMaxProgNameLen);
    std::memset(name.get(), 'A', kVstMaxProgNameLen);
    dispatch(e, effSetProgramName, 0, 0, name.get());
    // One character fewer than the buffer holds, because the plug-in gets a copy of the same
    // capacity whose last place is taken by the terminator.
    EXPECT_EQ(effect.lastProgramName, std::string(kVstMaxProgNameLen - 1, 'A'));

    // Has to stay at least as large as `TextScratch::kCapacity`. If that capacity is raised above
    // 300, this must grow too, or a correctly bounded read would run past the heap buffer.
    const std::size_t longText = 300;
    auto capability = std::make_unique<char[]>(longText);
    std::memset(capability.get(), 'c', longText);
    EXPECT_EQ(dispatch(e, effCanDo, 0, 0, capability.get()), 1);
    EXPECT_EQ(effect.lastCanDo.size(), kleo::vst::TextScratch::kCapacity - 1);

    char shortName[] = "Lead";
    dispatch(e, effSetProgramName, 0, 0, shortName);
    EXPECT_EQ(effect.lastProgramName, "Lead");
    EXPECT_EQ(dispatch(e, effSetProgramName, 0, 0, nullptr), 0);
    // The probe would have answered 1, so 0 means a missing text was turned away before reaching
    // it.
    EXPECT_EQ(dispatch(e, effCanDo, 0, 0, nullptr), 0);
}

TEST(AudioEffectDispatcher, ChunkRequestsAreCheckedBothWays)
{
    FakeVstHost host;
    ProbeEffect effect(FakeVstHost::callback);
    AEffect* e = effect.getAeffect();
    char data[16] = {};

    struct GetCase
    {
        const char* name;
        VstInt32 size;
        void* data;
        VstIntPtr expected;
    };
    for (const GetCase& c : {GetCase{"good", 16, data, 16}, GetCase{"negative size", -4, data, 0},
                             GetCase{"empty", 0, data, 0}, GetCase{"no data", 16, nullptr, 0}})
    {
        SCOPED_TRACE(c.name);
        effect.chunkSize = c.size;
        effect.chunkData = c.data;
        // Starts as a non-null mark, so finding null after a refused request proves that the
        // dispatcher cleared it.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(dispatch(e, effGetChunk, 0, 0, &out), c.expected);
        // Size and pointer are given together or not at all: a host must not receive a usable
        // pointer with size 0, nor a size with no data.
        EXPECT_EQ(out, c.expected ? c.data : nullptr);
    }
    EXPECT_EQ(dispatch(e, effGetChunk, 0, 0, nullptr), 0);

    struct SetCase
    {
        const char* name;
        VstIntPtr size;
        void* data;
        bool reaches;
    };
    for (const SetCase& c : {SetCase{"good", 16, data, true}, SetCase{"null data", 16, nullptr, false},
                             SetCase{"zero size", 0, data, false}, SetCase{"negative size", -16, data, false},
                             SetCase{"size beyond 32 bits", VstIntPtr{1} << 33, data, false}})
    {
        SCOPED_TRACE(c.name);
        // One effect serves all cases, so the counter starts again for each.
        effect.setChunkCalls = 0;
        EXPECT_EQ(dispatch(e, effSetChunk, 0, c.size, c.data), c.reaches ? 7 : 0);
        EXPECT_EQ(effect.setChunkCalls, c.reaches ? 1 : 0);
        if (c.reaches)
        {
            EXPECT_EQ(effect.lastChunkSize, c.size);
        }
    }
}

TEST(AudioEffectRecord, ParameterCallsAreBoundedToTheHostRange)
{
    FakeVstHost host;
    ProbeEffect effect(FakeVstHost::callback, 1, 3);
    AEffect* e = effect.getAeffect();

    struct Case
    {
        const char* name;
        VstInt32 index;
        float value;
        bool reaches;
        // What the plug-in should see after clamping to the range 0 to 1: 1.5 arrives as 1.0 and
        // -0.5 as 0.0. Infinity can be clamped to 1.0, but NaN has no place in the order, so that
        // call is dropped. The field is not compared when `reaches` is false.
        float received;
    };
    const Case cases[] = {
        {"in range", 2, 0.75f, true, 0.75f},
        {"above one", 0, 1.5f, true, 1.0f},
        {"below zero", 1, -0.5f, true, 0.0f},
        {"infinite", 1, INFINITY, true, 1.0f},
        {"NaN", 1, std::nanf(""), false, 0.0f},
        {"index past the count", 3, 0.5f, false, 0.0f},
        {"negative index", -1, 0.5f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        effect.setParamCalls = 0;
        e->setParameter(e, c.index, c.value);
        EXPECT_EQ(effect.setParamCalls, c.reaches ? 1 : 0);
        if (c.reaches)
        {
            EXPECT_EQ(effect.lastParam, c.received);
        }
    }
    EXPECT_EQ(e->getParameter(e, 1), 0.25f);
    // The probe would have returned 0.25, so 0 shows that index 3 was stopped at the record.
    EXPECT_EQ(e->getParameter(e, 3), 0.0f);
    effect.paramValue = std::nanf("");
    // The check also works in the other direction: a NaN from the plug-in must not reach the host.
    EXPECT_EQ(e->getParameter(e, 1), 0.0f);
}

TEST(AudioEffectRecord, ProcessingChecksBuffersAndNeverLetsAFailureThrough)
{
    FakeVstHost host;
    ProbeEffect effect(FakeVstHost::callback);
    AEffect* e = effect.getAeffect();
    // Three sample values tell the outcomes apart: -1 is untouched, 0 is silence written by the
    // base, and 0.5 is the probe's render.
    std::vector<float> l(64, -1.0f), r(64, -1.0f), in(64, 0.0f);
    float* outs[2] = {l.data(), r.data()};
    float* ins[2] = {in.data(), in.data()};

    e->processReplacing(e, ins, outs, 64);
    EXPECT_EQ(effect.processCalls, 1);
    EXPECT_FALSE(effect.inputsWereNull);
    EXPECT_EQ(l[63], 0.5f);

    // A missing second input channel is a mono host: the list reaches the plug-in as it is. A
    // missing first channel means no input at all.
    float* monoIns[2] = {in.data(), nullptr};
    e->processReplacing(e, monoIns, outs, 64);
    EXPECT_FALSE(effect.inputsWereNull);
    float* noFirst[2] = {nullptr, in.data()};
    e->processReplacing(e, noFirst, outs, 64);
    EXPECT_TRUE(effect.inputsWereNull);

    // A missing output channel: the plug-in is not called, the channel that exists gets silence.
    float* halfOuts[2] = {l.data(), nullptr};
    e->processReplacing(e, ins, halfOuts, 64);
    // The count runs on through the test: the full, mono and input-less calls made three, and the
    // call with half its outputs adds none.
    EXPECT_EQ(effect.processCalls, 3);
    // The earlier renders left 0.5 here, so 0 proves that the surviving channel was cleared and
    // does not repeat the last block.
    EXPECT_EQ(l[10], 0.0f);

    // A negative size does nothing; an empty block still reaches the plug-in, which ends its
    // block there; an exception leaves silence, not stale samples.
    std::fill(l.begin(), l.end(), -1.0f);
    e->processReplacing(e, ins, outs, -64);
    EXPECT_EQ(effect.processCalls, 3);
    EXPECT_EQ(l[0], -1.0f);
    e->processReplacing(e, ins, outs, 0);
    EXPECT_EQ(effect.processCalls, 4);
    effect.throwInProcess = true;
    // The channel still holds -1 from the refill above, as the empty block wrote nothing, and the
    // probe throws before writing. The zeros checked next can therefore only come from the
    // handling of the exception.
    e->processReplacing(e, ins, outs, 64);
    for (float x : l)
        ASSERT_EQ(x, 0.0f);

    // The double-precision form, not asked for, still writes its outputs.
    std::vector<double> dl(8, -1.0), dr(8, -1.0);
    double* douts[2] = {dl.data(), dr.data()};
    e->processDoubleReplacing(e, nullptr, douts, 8);
    EXPECT_EQ(dl[7], 0.0);
    EXPECT_EQ(dr[0], 0.0);

    // The probe throws from this operation. The host calls through a plain function pointer and
    // cannot be expected to catch C++ exceptions, so the failure has to become an ordinary 0.
    EXPECT_EQ(dispatch(e, effVendorSpecific, 1, 2), 0) << "exception inside the dispatcher";
}

TEST(AudioEffectRecord, ForeignRecordsAreRefused)
{
    FakeVstHost host;
    ProbeEffect effect(FakeVstHost::callback);
    // A copy keeps the same function pointers, so its fields can be spoiled one at a time without
    // harming the real effect. The magic number is restored before the object is cleared, so each
    // refusal has a single cause.
    AEffect copy = *effect.getAeffect();
    copy.magic = 0;
    EXPECT_EQ(copy.dispatcher(&copy, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    copy.magic = kEffectMagic;
    copy.object = nullptr;
    EXPECT_EQ(copy.dispatcher(&copy, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    // The probe answers 0.25 for any index, so 0 shows that the record was refused before a
    // plug-in was looked up.
    EXPECT_EQ(copy.getParameter(&copy, 0), 0.0f);
    EXPECT_EQ(AudioEffect::fromAeffect(nullptr), nullptr);
}

TEST(AudioEffectLife, CloseDeletesTheInstanceAndItsEditorLast)
{
    FakeVstHost host;
    std::vector<std::string> log;
    // Must come from `new`, because the close request below deletes the instance.
    auto* effect = new ProbeEffect(FakeVstHost::callback);
    effect->log = &log;
    // A replaced editor goes at once.
    effect->setEditor(new ProbeEditor(effect, &log));
    effect->setEditor(new ProbeEditor(effect, &log));
    ASSERT_EQ(log, std::vector<std::string>{"editor"});
    AEffect* e = effect->getAeffect();
    // After this call both `effect` and `e` point to freed memory. Only the log, which belongs to
    // the test, may be read.
    EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f), 1);
    // The first entry is the replaced editor. On closing, the probe's destructor body runs before
    // the current editor is deleted, so that editor is still alive while the derived part of the
    // plug-in is torn down.
    EXPECT_EQ(log, (std::vector<std::string>{"editor", "effect", "editor"}));
}

TEST(AudioEffectHost, HelpersSendTheRequestsHostsExpect)
{
    struct Case
    {
        const char* name;
        // Each row makes exactly one helper call, and the remaining fields are what the host
        // should receive from it. For the window size, the width goes in the index and the height
        // in the value.
        std::function<void(AudioEffectX&)> act;
        VstInt32 opcode, index;
        VstIntPtr value;
        float opt;
    };
    const Case cases[] = {
        {"automated parameter", [](AudioEffectX& a) { a.setParameterAutomated(2, 0.75f); }, audioMasterAutomate, 2, 0, 0.75f},
        {"begin edit", [](AudioEffectX& a) { EXPECT_TRUE(a.beginEdit(5)); }, audioMasterBeginEdit, 5, 0, 0.0f},
        {"end edit", [](AudioEffectX& a) { EXPECT_TRUE(a.endEdit(5)); }, audioMasterEndEdit, 5, 0, 0.0f},
        {"size window", [](AudioEffectX& a) { EXPECT_TRUE(a.sizeWindow(640, 480)); }, audioMasterSizeWindow, 640, 480, 0.0f},
        {"update display", [](AudioEffectX& a) { EXPECT_TRUE(a.updateDisplay()); }, audioMasterUpdateDisplay, 0, 0, 0.0f},
        {"want events", [](AudioEffectX& a) { a.wantEvents(1); }, audioMasterWantMidi, 0, 1, 0.0f},
        {"io changed", [](AudioEffectX& a) { EXPECT_TRUE(a.ioChanged()); }, audioMasterIOChanged, 0, 0, 0.0f},
        {"time info", [](AudioEffectX& a) { a.getTimeInfo(kVstTempoValid); }, audioMasterGetTime, 0, kVstTempoValid, 0.0f},
        {"idle", [](AudioEffectX& a) { a.masterIdle(); }, audioMasterIdle, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeVstHost host;
        // Answers 1 to the requests the fake does not handle itself, so the helpers that report
        // the host's agreement return true.
        host.other = [](VstInt32, VstInt32, VstIntPtr, void*, float) -> VstIntPtr { return 1; };
        ProbeEffect effect(FakeVstHost::callback);
        // Constructing the effect already sends requests, such as the one for the vendor string.
        // Without this the count of one below would include them.
        host.calls.clear();
        c.act(effect);
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_EQ(host.calls[0].opcode, c.opcode);
        EXPECT_EQ(host.calls[0].index, c.index);
        EXPECT_EQ(host.calls[0].value, c.value);
        EXPECT_EQ(host.calls[0].opt, c.opt);
    }
}

TEST(AudioEffectHost, HostAnswersAreCheckedBeforeUse)
{
    FakeVstHost host;
    // The alignment makes the start a valid place for the record and `storage + 4` a misaligned
    // one. The eight extra bytes keep a whole record inside the array even at that offset, so only
    // the alignment is wrong.
    alignas(VstTimeInfo) static unsigned char storage[sizeof(VstTimeInfo) + 8];
    // Captured by reference below, so the test can change the host's time answer between calls.
    VstIntPtr timeAnswer = 0;
    host.other = [&](VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) -> VstIntPtr {
        if (opcode == audioMasterGetTime)
            return timeAnswer;
        if (opcode == audioMasterCanDo)
            return std::strcmp(static_cast<char*>(ptr), "sendVstTimeInfo") == 0 ? 1 : -1;
        return 0;
    };
    ProbeEffect effect(FakeVstHost::callback);

    timeAnswer = reinterpret_cast<VstIntPtr>(storage);
    EXPECT_EQ(effect.getTimeInfo(kVstTempoValid), reinterpret_cast<VstTimeInfo*>(storage));
    timeAnswer = reinterpret_cast<VstIntPtr>(storage + 4);
    EXPECT_EQ(effect.getTimeInfo(kVstTempoValid), nullptr) << "misaligned record";
    timeAnswer = 0;
    EXPECT_EQ(effect.getTimeInfo(kVstTempoValid), nullptr);

    char yes[] = "sendVstTimeInfo", no[] = "somethingElse";
    // The fake answers 1 to the first question and -1 to the second. A helper that took any
    // non-zero answer as agreement would fail on the second.
    EXPECT_TRUE(effect.canHostDo(yes));
    EXPECT_FALSE(effect.canHostDo(no));

    // The host's vendor and product reach the caller cut to their capacity.
    host.vendor = std::string(100, 'v');
    host.product = std::string(100, 'p');
    // The eight spare bytes take an overrun without harm, and the fill put in them shows whether
    // one happened.
    char vendor[kVstMaxVendorStrLen + 8], product[kVstMaxProductStrLen + 8];
    std::memset(vendor, 0x7E, sizeof(vendor));
    std::memset(product, 0x7E, sizeof(product));
    EXPECT_TRUE(effect.getHostVendorString(vendor));
    EXPECT_TRUE(effect.getHostProductString(product));
    EXPECT_EQ(std::strlen(vendor), kVstMaxVendorStrLen - 1u);
    EXPECT_EQ(std::strlen(product), kVstMaxProductStrLen - 1u);
    EXPECT_EQ(vendor[kVstMaxVendorStrLen], 0x7E);
    host.vendor.reset();
    EXPECT_FALSE(effect.getHostVendorString(vendor));
    // The buffer still held the earlier vendor text, so an empty string shows that a failed
    // request clears it and leaves no old name behind.
    EXPECT_STREQ(vendor, "");
}

namespace
{
// These three live outside the test because the entry is given `createProbe` as a plain function,
// which has no other way to receive a case's settings or report back.
int created = 0;
bool failNext = false;
bool throwNext = false;

AudioEffect* createProbe(audioMasterCallback host)
{
    // Counted before a possible throw, so the number means attempts at creation, not instances
    // made.
    ++created;
    if (throwNext)
        throw std::bad_alloc();
    auto* effect = new ProbeEffect(host);
    // The instance is complete but marked as failed. This differs from the throwing case in that
    // there is an object to dispose of.
    if (failNext)
        effect->setOutOfMemory();
    return effect;
}
} // namespace

TEST(VstPluginEntry, RefusesHostsAndFailedInstancesWithoutStoppingLaterOnes)
{
    struct Case
    {
        const char* name;
        VstIntPtr hostVersion;
        bool fail, doThrow;
        bool expectEffect;
        // 0 means that the host was refused before the factory ran. Version 0 is turned away that
        // way, while a version as old as 2 is still accepted.
        int expectCreated;
    };
    const Case cases[] = {
        {"host answering version 0", 0, false, false, false, 0},
        {"instance out of memory", 2400, true, false, false, 1},
        {"constructor throws", 2400, false, true, false, 1},
        {"next instance", 2400, false, false, true, 1},
        {"old host version", 2, false, false, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeVstHost host;
        host.version = c.hostVersion;
        // The counter and both switches are set anew for each case, while anything the entry
        // itself keeps carries over. The "next instance" row relies on that to show that two
        // failures do not block a later success.
        created = 0;
        failNext = c.fail;
        throwNext = c.doThrow;
        AEffect* e = kleo::vst::pluginEntry(FakeVstHost::callback, createProbe);
        EXPECT_EQ(e != nullptr, c.expectEffect);
        EXPECT_EQ(created, c.expectCreated);
        if (e)
            e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    }
    // With both switches off, the null result below can only come from the missing callback.
    failNext = throwNext = false;
    EXPECT_EQ(kleo::vst::pluginEntry(nullptr, createProbe), nullptr);
}

TEST(VstEvents, MidiEventsAreReadDefensively)
{
    VstMidiEvent notes[3] = {};
    for (auto& n : notes)
        n.type = kVstMidiType;
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;

    // A list of four slots, two more than the record declares, as hosts allocate them.
    alignas(VstEvents) unsigned char storage[sizeof(VstEvents) + 2 * sizeof(VstEvent*)] = {};
    auto* list = reinterpret_cast<VstEvents*>(storage);
    // The slots are reached through the byte offset because the record declares an array of two,
    // and indexing that array at 2 or 3 would be outside its bounds.
    auto** slots = reinterpret_cast<VstEvent**>(storage + offsetof(VstEvents, events));
    slots[0] = reinterpret_cast<VstEvent*>(&notes[0]);
    slots[1] = nullptr;
    slots[2] = reinterpret_cast<VstEvent*>(&sysex);
    slots[3] = reinterpret_cast<VstEvent*>(&notes[2]);
    list->numEvents = 4;

    EXPECT_EQ(kleo::vst::eventCount(list), 4);
    EXPECT_EQ(kleo::vst::midiEventAt(list, 0), &notes[0]);
    EXPECT_EQ(kleo::vst::midiEventAt(list, 1), nullptr);
    // A slot holding an event of another type gives null, just as an empty slot does.
    EXPECT_EQ(kleo::vst::midiEventAt(list, 2), nullptr);
    // The index counts slots, not MIDI events: the note in slot 3 is found at 3 although slots 1
    // and 2 gave nothing. Callers therefore have to go through the whole count and skip nulls.
    EXPECT_EQ(kleo::vst::midiEventAt(list, 3), &notes[2]);
    EXPECT_EQ(kleo::vst::midiEventAt(list, 4), nullptr);
    EXPECT_EQ(kleo::vst::midiEventAt(list, -1), nullptr);
    list->numEvents = -3;
    EXPECT_EQ(kleo::vst::eventCount(list), 0);
    // Slot 0 still holds a valid note; the negative count, read as 0, is what hides it.
    EXPECT_EQ(kleo::vst::midiEventAt(list, 0), nullptr);
    EXPECT_EQ(kleo::vst::eventCount(nullptr), 0);
}

namespace
{
// Records the loop calls and the editor calls in one order.
class LoggingLoop : public IEditorEventLoop
{
public:
    explicit LoggingLoop(std::vector<std::string>& log) : log(log) {}
    void editorOpening() override { log.push_back("loop opening"); }
    void hostIdle() override { log.push_back("loop idle"); }
    void editorClosed() override { log.push_back("loop closed"); }
    std::vector<std::string>& log;
};

// Writes to the same log as the loop, so the expected lists can check the order between the two.
class LoggingEditor : public AEffEditor
{
public:
    LoggingEditor(AudioEffect* effect, std::vector<std::string>& log) : AEffEditor(effect), log(log) {}
    ~LoggingEditor() override { log.push_back("editor deleted"); }
    bool open(void* ptr) override
    {
        log.push_back(ptr ? "open" : "open refused");
        // The comma operator runs the base operation first and drops its result, so the answer
        // depends on the pointer alone: a null window is refused even though the base was called.
        return AEffEditor::open(ptr), ptr != nullptr;
    }
    void close() override { log.push_back("close"); AEffEditor::close(); }
    void idle() override { log.push_back("idle"); }
    std::vector<std::string>& log;
};
} // namespace

TEST(AudioEffectEditor, EditorOpcodesHoldTheEventLoopFromOpenToClose)
{
    int window = 0;
    struct Case
    {
        const char* name;
        std::vector<std::pair<VstInt32, void*>> calls;   // opcode, ptr; -1 deletes the editor
        std::vector<std::string> expected;
    };
    // The loop is held before the editor opens and given back after it closes or is deleted. A
    // second open or close reaches the editor but not the loop, so each hold has one release.
    // Pending loop work runs before the editor's own idle, and only while the loop is held.
    const Case cases[] = {
        {"open, idle, close", {{effEditOpen, &window}, {effEditIdle, nullptr}, {effEditClose, nullptr}},
         {"loop opening", "open", "loop idle", "idle", "close", "loop closed"}},
        {"a refused open gives the loop back at once", {{effEditOpen, nullptr}, {effEditIdle, nullptr}},
         {"loop opening", "open refused", "loop closed", "idle"}},
        {"idle while closed runs no pending work", {{effEditIdle, nullptr}}, {"idle"}},
        {"a second open holds once", {{effEditOpen, &window}, {effEditOpen, &window}, {effEditClose, nullptr}, {effEditClose, nullptr}},
         {"loop opening", "open", "open", "close", "loop closed", "close"}},
        {"the editor deleted while open", {{effEditOpen, &window}, {-1, nullptr}},
         {"loop opening", "open", "editor deleted", "loop closed"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeVstHost host;
        std::vector<std::string> log;
        // Declared before the effect because the effect keeps its address and may still call
        // `editorClosed` while being destroyed. The log in turn comes before the loop, which
        // refers to it.
        LoggingLoop loop(log);
        ProbeEffect effect(FakeVstHost::callback);
        effect.setEditor(new LoggingEditor(&effect, log));
        effect.setEditorEventLoop(&loop);
        AEffect* e = effect.getAeffect();
        for (const auto& [opcode, ptr] : c.calls)
        {
            // Not a host opcode: -1 in the table makes the test remove the editor directly, and
            // clearing it deletes it.
            if (opcode < 0)
                effect.setEditor(nullptr);
            else
                e->dispatcher(e, opcode, 0, 0, ptr, 0.0f);
        }
        EXPECT_EQ(log, c.expected);
    }
    // An open editor still held when the instance goes gives the loop back.
    FakeVstHost host;
    std::vector<std::string> log;
    LoggingLoop loop(log);
    {
        // The inner block ends the effect's life while the editor is still open, leaving the loop
        // and the log alive to be checked afterwards.
        ProbeEffect effect(FakeVstHost::callback);
        effect.setEditor(new LoggingEditor(&effect, log));
        effect.setEditorEventLoop(&loop);
        effect.getAeffect()->dispatcher(effect.getAeffect(), effEditOpen, 0, 0, &window, 0.0f);
    }
    // The editor goes before the loop is released, so its destructor still runs while the loop is
    // held. No "close" appears, because the host did not send one.
    EXPECT_EQ(log, (std::vector<std::string>{"loop opening", "open", "editor deleted", "loop closed"}));
}
