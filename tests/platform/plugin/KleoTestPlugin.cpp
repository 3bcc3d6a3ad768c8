// A small sine synthesizer built on our VST layer, only for tests: it is built as a shared
// object and loaded by the offline host, so the base classes, the record layout and the entry
// are exercised exactly as a real host exercises them. Deterministic: the same events give
// the same samples whatever the host's block sizes.
#include "AEffGUIEditor.h"
#include "AudioEffectX.h"
#include "KleoTestPluginProtocol.h"
#include "VstPluginEntry.h"
#include "VstText.h"
#ifdef KLEO_TEST_PLUGIN_GUI
#include "IEditorEventLoop.h"
#include "KleoMessageThread.h"
#include "KleoTestGuiEditor.h"
#endif

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace
{
using namespace kleo::testplugin;

// Raised in the constructor and lowered in the destructor, atomically because instances may be
// made and deleted on different threads.
std::atomic<int> liveInstances{0};

// Stands in for a real window in the build without a GUI. The results tell the calls apart: mouse
// gives 1, while mouseAlt with extra 5 gives 1005.
class KleoTestEditor : public AEffGUIEditor
{
public:
    explicit KleoTestEditor(AudioEffect* effect) : AEffGUIEditor(effect)
    {
        rect = {0, 0, 100, 200};
    }
    VstInt32 mouse(VstInt32 x, VstInt32 y) override { return 1; }
    VstInt32 mouseAlt(VstInt32 x, VstInt32 y, VstInt32 extra) override { return 1000 + extra; }
    bool onWheel(float distance) override { return distance > 0.0f; }
};

// Notes pass from processEvents into queue and from there, at their sample offset, through
// startOrStop into voices, which processReplacing sums. Parameters and program name live in chunk,
// so saving the state is one copy. What the host did is recorded in counters and fields that
// vendorSpecific reports.
class KleoTestPlugin : public AudioEffectX
{
public:
    explicit KleoTestPlugin(audioMasterCallback host) : AudioEffectX(host, kPrograms, kParams)
    {
        ++liveInstances;
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        programsAreChunks();
        isSynth();
        setUniqueID(kUniqueId);
        kleo::vst::copyText(chunk.programName, sizeof(chunk.programName), "Init");
        chunk.magic = kChunkMagic;

        char product[kVstMaxProductStrLen] = {};
        getHostProductString(product);
        // A host with this product name makes construction fail. The early return comes before the
        // library is acquired and the editor made, so libraryAcquired stays false.
        if (std::strcmp(product, kFailingHostProduct) == 0)
        {
            setOutOfMemory();
            return;
        }
#ifdef KLEO_TEST_PLUGIN_GUI
        guiLibraryAcquire();
        libraryAcquired = true;
        // Comes after guiLibraryAcquire because the editor needs the library started.
        setEditor(makeGuiEditor(this));
        // The host's editor thread is the GUI library's message thread while the editor is open.
        setEditorEventLoop(&KleoMessageThread::editorEventLoop());
#else
        setEditor(new KleoTestEditor(this));
#endif
    }

    ~KleoTestPlugin() override
    {
#ifdef KLEO_TEST_PLUGIN_GUI
        // The editor goes before the library stops.
        setEditor(nullptr);
        // An instance that failed early never acquired the library; releasing it anyway would take
        // away another instance's use.
        if (libraryAcquired)
            guiLibraryRelease();
#endif
        --liveInstances;
    }

    // Operations of our own that take `long`: the host's requests of the same names must
    // reach the base and never these.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"   // hiding the base's forms is the point
    void setBlockSize(long) { ++ownLongCalls; }
    void setProgram(long) { ++ownLongCalls; }
#pragma GCC diagnostic pop

    void setParameter(VstInt32 index, float value) override
    {
        // An index outside the range changes nothing, and getParameter answers 0 for it.
        if (index >= 0 && index < kParams)
            chunk.params[index] = value;
    }
    float getParameter(VstInt32 index) override
    {
        return index >= 0 && index < kParams ? chunk.params[index] : 0.0f;
    }
    void getParameterName(VstInt32 index, char* text) override
    {
        kleo::vst::copyText(text, kTextCapacity, kParamNames[index]);
    }
    void getParameterLabel(VstInt32 index, char* text) override
    {
        static const char* const labels[kParams] = {"", "s", "st", ""};
        kleo::vst::copyText(text, kTextCapacity, labels[index]);
    }
    void getParameterDisplay(VstInt32 index, char* text) override
    {
        std::snprintf(text, kTextCapacity, "%.2f", static_cast<double>(chunk.params[index]));
    }
    void setProgramName(char* name) override
    {
        kleo::vst::copyText(chunk.programName, sizeof(chunk.programName), name);
    }
    void getProgramName(char* name) override
    {
        kleo::vst::copyText(name, kTextCapacity, chunk.programName);
    }

    VstInt32 getChunk(void** data, bool) override
    {
        // The host gets a pointer to a copy, so later parameter changes do not alter the bytes it
        // is reading. They stay valid until the next getChunk or the end of this object. The flag
        // is ignored: bank and program give the same data.
        saved = chunk;
        *data = &saved;
        return sizeof(saved);
    }
    VstInt32 setChunk(void* data, VstInt32 size, bool) override
    {
        // Only a block of exactly the right size with the right mark is taken. It is checked in a
        // separate copy, so a refused one leaves the present state untouched.
        if (size != static_cast<VstInt32>(sizeof(Chunk)))
            return 0;
        Chunk incoming;
        std::memcpy(&incoming, data, sizeof(incoming));
        if (incoming.magic != kChunkMagic)
            return 0;
        // The loaded bytes may hold no terminator, and getProgramName reads the name as a C
        // string.
        incoming.programName[sizeof(incoming.programName) - 1] = 0;
        chunk = incoming;
        return 1;
    }

    bool getEffectName(char* text) override
    {
        kleo::vst::copyText(text, kTextCapacity, kName);
        return true;
    }
    bool getProductString(char* text) override { return getEffectName(text); }
    bool getVendorString(char* text) override
    {
        kleo::vst::copyText(text, kTextCapacity, kVendor);
        return true;
    }
    VstInt32 getVendorVersion() override { return kVendorVersion; }
    VstInt32 canDo(char* text) override
    {
        // In VST 1 means yes and -1 means no; 0 would mean that the plug-in does not know.
        return std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : -1;
    }

    void resume() override
    {
        ++resumes;
        wantEvents(1);
    }
    void setSampleRate(float rate) override
    {
        AudioEffectX::setSampleRate(rate);
        // startOrStop divides by this rate, so it is kept at 1 or more; written this way round,
        // the test turns NaN into 1 as well.
        rateUsed = rate >= 1.0f ? rate : 1.0f;
    }

    VstInt32 processEvents(VstEvents* events) override
    {
        const VstInt32 n = kleo::vst::eventCount(events);
        // Several calls before one block add to the same queue; once it holds 256 notes the rest
        // are dropped.
        for (VstInt32 i = 0; i < n && queued < kQueue; ++i)
        {
            const VstMidiEvent* m = kleo::vst::midiEventAt(events, i);
            if (m == nullptr)
                continue;
            // Masking off the low four bits removes the channel, so 0x93 counts as the note-on
            // 0x90 and all channels play alike.
            const int status = static_cast<unsigned char>(m->midiData[0]) & 0xF0;
            if (status != 0x90 && status != 0x80)
                continue;
            Pending& p = queue[queued++];
            // A negative offset is treated as the start of the block.
            p.offset = m->deltaFrames < 0 ? 0 : m->deltaFrames;
            p.note = m->midiData[1] & 0x7F;
            // Note-off and note-on with velocity 0 both end up as 0, which startOrStop takes as a
            // stop.
            p.velocity = status == 0x90 ? (m->midiData[2] & 0x7F) : 0;
        }
        return 1;
    }

    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override
    {
        // The host may return no time info. Without a valid tempo the last known one is kept.
        if (const VstTimeInfo* t = getTimeInfo(kVstTempoValid | kVstPpqPosValid))
        {
            timeFlags = t->flags;
            samplePos = t->samplePos;
            if (t->flags & kVstTempoValid)
                tempo = t->tempo;
        }
        float* left = outputs[0];
        float* right = outputs[1];
        int next = 0;
        for (VstInt32 i = 0; i < frames; ++i)
        {
            // Notes are taken in order of arrival, so they need to come sorted by offset: after
            // one at 10, a note at 5 would wait until sample 10.
            while (next < queued && queue[next].offset <= i)
                startOrStop(queue[next++]);
            double sum = 0.0;
            for (Voice& v : voices)
            {
                if (!v.active)
                    continue;
                v.phase += v.increment;
                // Keeps the phase small so that precision does not fade on long notes. One
                // subtraction is enough while the note's frequency is below the sample rate.
                if (v.phase > 2.0 * M_PI)
                    v.phase -= 2.0 * M_PI;
                sum += v.level * std::sin(v.phase);
                if (v.released)
                {
                    v.level *= releaseFactor;
                    // Exponential decay never reaches zero, so this limit frees the voice. From
                    // the full level of 0.25 at the default release of 0.105 s that takes about
                    // 1.06 s.
                    if (v.level < 1.0e-5)
                        v.active = false;
                }
            }
            left[i] = right[i] = static_cast<float>(sum * chunk.params[0]);
            // Input is mixed in after the volume, so parameter 0 does not affect it. The second
            // channel may be missing.
            if (inputs != nullptr)
            {
                left[i] += inputs[0][i];
                if (inputs[1] != nullptr)
                    right[i] += inputs[1][i];
            }
        }
        // Bit 1 says that there were inputs, bit 2 that there was a second channel; stereo input
        // gives 3.
        inputsSeen = (inputs != nullptr ? 1 : 0) | (inputs != nullptr && inputs[1] != nullptr ? 2 : 0);
        // Events at or past the block end take effect before the next block.
        while (next < queued)
            startOrStop(queue[next++]);
        // The queue is empty after each block, since the loop above has used up whatever was left.
        queued = 0;
    }

    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override
    {
        // Only our own query index is answered; value then selects the question.
        if (index != kQuery)
            return 0;
        switch (value)
        {
        case kStandaloneFlag: return isStandaloneHost();
        case kAudioUnitFlag: return isAudioUnitHost();
        // The result is an integer, so the tempo goes out in thousandths: 120.5 becomes 120500.
        case kTempoMilli: return static_cast<VstIntPtr>(std::llround(tempo * 1000.0));
        case kInputsSeen: return inputsSeen;
        case kTimeFlags: return timeFlags;
        case kAutomateVolume:
            // The gesture encloses the change, so a host recording automation sees one complete
            // edit.
            beginEdit(0);
            setParameterAutomated(0, opt);
            endEdit(0);
            updateDisplay();
            return 1;
        case kLiveInstances: return liveInstances.load();
        // Asks the base class, which shows whether the host's block size arrived there and not in
        // setBlockSize(long).
        case kBaseBlockSize: return AudioEffectX::getBlockSize();
        case kOwnLongCalls: return ownLongCalls;
        // Leaves through an exception, which the code that calls the plug-in has to deal with.
        case kThrow: throw std::runtime_error("thrown inside the plug-in");
        case kSamplePos: return static_cast<VstIntPtr>(samplePos);
        case kResumes: return resumes;
        case kSizeWindow: return sizeWindow(300, 200) ? 1 : 0;
        default: return 0;
        }
    }

private:
    static constexpr int kVoices = 16;
    static constexpr int kQueue = 256;

    // A note waiting for its sample; velocity 0 marks a stop.
    struct Pending
    {
        VstInt32 offset;
        int note, velocity;
    };
    // A released voice stays active while it fades, and its slot becomes free only when active is
    // cleared.
    struct Voice
    {
        bool active = false, released = false;
        int note = -1;
        double phase = 0.0, increment = 0.0, level = 0.0;
    };

    void startOrStop(const Pending& p)
    {
        // Release time 5 ms to 1 s from parameter 1; tune +-12 semitones from parameter 2.
        const double release = 0.005 + chunk.params[1];
        // The factor for one sample: after release * rateUsed samples the level has dropped to
        // 1/e. It is shared by all voices and renewed only when a note starts or stops, so a
        // change of parameter 1 waits for the next note and then affects tails already fading.
        releaseFactor = std::exp(-1.0 / (release * rateUsed));
        if (p.velocity == 0)
        {
            // Goes through all voices, because the same note may have been started more than once.
            for (Voice& v : voices)
                if (v.active && v.note == p.note)
                    v.released = true;
            return;
        }
        // With all 16 voices busy the first one is taken over, and its note ends at once.
        Voice* slot = &voices[0];
        for (Voice& v : voices)
            if (!v.active)
            {
                slot = &v;
                break;
            }
        // Counted from note 69, the A at 440 Hz. Note 81 with parameter 2 at 0.5 is 12 semitones
        // up, so 880 Hz; at 1.0 the tune adds 12 more, giving 1760 Hz.
        const double semis = p.note - 69 + (chunk.params[2] - 0.5) * 24.0;
        *slot = Voice{true, false, p.note, 0.0,
                      2.0 * M_PI * 440.0 * std::pow(2.0, semis / 12.0) / rateUsed,
                      0.25 * p.velocity / 127.0};
    }

    // The defaults are half volume, 0.105 s release and, with 0.5 for the tune, no shift in pitch.
    Chunk chunk{kChunkMagic, {0.5f, 0.1f, 0.5f, 0.0f}, {}};
    // A member and not a local, because getChunk hands out its address.
    Chunk saved{};
    Pending queue[kQueue]{};
    int queued = 0;
    Voice voices[kVoices];
    double releaseFactor = 0.0;
    double rateUsed = 44100.0;
    double tempo = 0.0;
    double samplePos = 0.0;
    VstInt32 timeFlags = 0;
    VstIntPtr inputsSeen = 0;
    int ownLongCalls = 0;
    int resumes = 0;
    bool libraryAcquired = false;
};

// With KLEO_TEST_PLUGIN_NO_ENTRY defined both entries drop out and nothing calls this, hence the
// attribute.
[[maybe_unused]] AudioEffect* createEffectInstance(audioMasterCallback host)
{
    return new KleoTestPlugin(host);
}
} // namespace

#if !defined(KLEO_TEST_PLUGIN_NO_ENTRY)
#if !defined(KLEO_TEST_PLUGIN_MAIN_ONLY)
KLEO_VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    return kleo::vst::pluginEntry(host, createEffectInstance);
}
#endif

// C++ reserves the name main, so the function has a name of its own and only its symbol is called
// main. The symbol is set on a separate declaration because GCC does not accept it on a
// definition.
KLEO_VST_EXPORT AEffect* kleoTestPluginMain(audioMasterCallback host) KLEO_VST_SYMBOL("main");
AEffect* kleoTestPluginMain(audioMasterCallback host)
{
    return kleo::vst::pluginEntry(host, createEffectInstance);
}
#endif
