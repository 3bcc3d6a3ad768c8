// The widget gallery as a plug-in of our VST layer, only for tests: the toolkit's widgets in a
// real plug-in's editor, driven as a host drives them. The plug-in keeps a value per parameter id,
// tells the host of the host-visible ones between the widgets' begin and end edit, and hands every
// value it stores back to the editor's GUI facade, as the instrument does. A vendor call lets a
// test open the editor off-screen, move the mouse, idle, move the widgets' clock and render PNGs.

#include "AudioEffectX.h"
#include "COptionMenu.h"
#include "KleoGalleryEditor.h"
#include "KleoGalleryProtocol.h"
#include "KleoMessageThread.h"
#include "VstInstInterface.h"
#include "VstPluginEntry.h"
#include "VstText.h"
#include "WidgetUtilities.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
using namespace kleo::gallery;

// The widgets' clock while a test moves it.
std::atomic<long> testClockNow{0};
long readTestClock()
{
    return testClockNow.load();
}

class KleoGalleryPlugin : public AudioEffectX, public VstInstInterface
{
public:
    explicit KleoGalleryPlugin(audioMasterCallback host) : AudioEffectX(host, 1, kParams)
    {
        setNumInputs(0);
        setNumOutputs(2);
        canProcessReplacing();
        isSynth();
        setUniqueID(kUniqueId);
        guiLibraryAcquire();
        editor = new GalleryEditor(this, this);
        setEditor(editor);
        setEditorEventLoop(&KleoMessageThread::editorEventLoop());
    }

    ~KleoGalleryPlugin() override
    {
        // The editor goes on the message thread (setEditor deletes it).
        KleoMessageThread::runOnMessageThread([this] {
            setEditor(nullptr);
            editor = nullptr;
            setMillisClock(nullptr);
            COptionMenu::setResponder(nullptr);
        });
        guiLibraryRelease();
    }

    // ---- values, shared by the host's and the widgets' roads ---------------------------------
    void setParameter(VstInt32 id, float value) override
    {
        if (id < 0 || id > kMaxId)
            return;
        values[id] = value;
        if (editor == nullptr)
            return;
        // The widgets live on the message thread: a value set on another thread (the host's
        // automation) reaches them there, after whatever was posted before it.
        if (juce::MessageManager::existsAndIsCurrentThread())
            editor->setParameter(id, value);
        else
            juce::MessageManager::callAsync([e = editor, id, value] { e->setParameter(id, value); });
    }
    float getParameter(VstInt32 id) override { return id >= 0 && id <= kMaxId ? values[id] : 0.0f; }
    void setParameterAutomated(int id, float value) override
    {
        // Only the host-visible ids reach the host.
        if (id >= 0 && id < kParams)
        {
            note("set %d %.4g;", id, static_cast<double>(value));
            AudioEffectX::setParameterAutomated(id, value);
        }
        else
        {
            setParameter(id, value);
        }
    }
    void getParameterName(VstInt32 index, char* text) override
    {
        std::snprintf(text, kTextCapacity, "Gal%d", static_cast<int>(index));
    }
    void getParameterDisplay(VstInt32 index, char* text) override
    {
        std::snprintf(text, kTextCapacity, "%.2f", static_cast<double>(getParameter(index)));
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
    void processReplacing(float**, float** outputs, VstInt32 frames) override
    {
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[0][i] = outputs[1][i] = 0.0f;
    }

    // ---- VstInstInterface ---------------------------------------------------------------------
    void setIntParameter(int, int) override {}
    int getIntParameter(int) override { return 0; }
    void TraitEvenement(int, int, int) override {}
    // Lamp 0 follows the kick button.
    int getEtatLed(int id) override { return id == 0 && values[kKick] > 0.5f ? 1 : 0; }
    const char* ParamToValue(int id) override
    {
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(getParameter(id)));
        return text;
    }
    const char* ParamName(int id) override
    {
        std::snprintf(text, sizeof text, "Gallery %d", id);
        return text;
    }
    void setLearntParameter(int id) override { learnt = id; }
    void stopMidiLearn(int) override { learnt = -1; }
    bool isMidiAutomated(int id) override { return id >= 0 && id < kParams; }
    bool beginEdit(int id) override
    {
        note("begin %d;", id);
        return AudioEffectX::beginEdit(id);
    }
    bool endEdit(int id) override
    {
        note("end %d;", id);
        return AudioEffectX::endEdit(id);
    }
    bool sizeWindow(int width, int height) override { return AudioEffectX::sizeWindow(width, height); }
    bool getHostVendorString(char* text) override { return AudioEffectX::getHostVendorString(text); }
    PluginSpecific* getPluginSpecific() override { return nullptr; }

    // ---- the tests' vendor call ---------------------------------------------------------------------
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr what, void* ptr, float opt) override
    {
        if (index != kQuery || editor == nullptr)
            return 0;
        VstIntPtr answer = 0;
        const auto* mouse = static_cast<const GalleryMouse*>(ptr);
        KleoMessageThread::runOnMessageThread([&] {
            switch (what)
            {
            case kOpenOffscreen: answer = editor->openOffscreen() ? 1 : 0; break;
            case kMouseDown:
                if (mouse != nullptr)
                    editor->mouseDown(*mouse);
                break;
            case kMouseMove:
                if (mouse != nullptr)
                    editor->mouseMove(*mouse);
                break;
            case kMouseUp:
                if (mouse != nullptr)
                    editor->mouseUp(*mouse);
                break;
            case kIdle: editor->idle(); break;
            case kUseTestClock:
                testClockNow = static_cast<long>(opt);
                setMillisClock(&readTestClock);
                break;
            case kAdvanceClock: testClockNow += static_cast<long>(opt); break;
            case kRenderPNG: answer = editor->renderPNG(static_cast<const char*>(ptr)) ? 1 : 0; break;
            case kSetLearning: editor->setLearning(opt != 0.0f); break;
            case kLearnOpenings: answer = editor->learnOpenings(); break;
            case kValueMilli:
                answer = static_cast<VstIntPtr>(std::lround(getParameter(static_cast<int>(opt)) * 1000.0f));
                break;
            case kCallLog:
                if (ptr != nullptr)
                {
                    std::snprintf(static_cast<char*>(ptr), kCallLogSize, "%s", log.c_str());
                    log.clear();
                }
                break;
            case kMenuPick:
                COptionMenu::setResponder([index = static_cast<long>(opt)](COptionMenu& menu) {
                    return index < 0 ? COptionMenu::Choice{} : COptionMenu::Choice{&menu, index};
                });
                break;
            default: break;
            }
        });
        return answer;
    }

private:
    // What went to the host, in order (editor thread only).
    template <typename... Args>
    void note(const char* format, Args... args)
    {
        char line[64];
        std::snprintf(line, sizeof line, format, args...);
        log += line;
    }

    GalleryEditor* editor = nullptr;
    std::string log;
    float values[kMaxId + 1] = {};
    char text[128] = {};
    int learnt = -1;
};
AudioEffect* createEffectInstance(audioMasterCallback host)
{
    return new KleoGalleryPlugin(host);
}
} // namespace

KLEO_VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    return kleo::vst::pluginEntry(host, createEffectInstance);
}
