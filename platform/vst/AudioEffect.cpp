#include "AudioEffect.h"
#include "IEditorEventLoop.h"

#include "AEffEditor.h"
#include "VstText.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// Hosts never hand over more channels than this; a record claiming more is not trusted.
constexpr VstInt32 kMaxChannels = 64;

template <typename Sample>
bool channelsPresent(Sample** buffers, VstInt32 count)
{
    if (buffers == nullptr)
        return false;
    for (VstInt32 c = 0; c < count; ++c)
        if (buffers[c] == nullptr)
            return false;
    return true;
}

// The input list reaches the plug-in when it has its first channel; a later channel may be null,
// which is how a mono host hands its one channel to a stereo plug-in (the plug-in then takes the
// first alone). Without a first channel there is no input at all.
template <typename Sample>
Sample** inputList(Sample** inputs, VstInt32 count)
{
    return inputs != nullptr && count > 0 && inputs[0] != nullptr ? inputs : nullptr;
}

// Held while this thread runs a plug-in's process or event call: the host's audio thread, the
// render thread of the thread contracts.
using AudioCallScope = kleo::threads::RenderRole;

template <typename Sample>
void writeSilence(Sample** outputs, VstInt32 channels, VstInt32 frames)
{
    if (outputs == nullptr || frames <= 0)
        return;
    for (VstInt32 c = 0; c < channels; ++c)
        if (outputs[c] != nullptr)
            std::memset(outputs[c], 0, sizeof(Sample) * static_cast<std::size_t>(frames));
}
} // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster),
      numPrograms(numPrograms < 0 ? 0 : numPrograms),
      numParams(numParams < 0 ? 0 : numParams)
{
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffectClass;
    cEffect.process = processClass;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    cEffect.numPrograms = this->numPrograms;
    cEffect.numParams = this->numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = 0;
    cEffect.ioRatio = 0.0f;
    cEffect.object = this;
    cEffect.user = nullptr;
    cEffect.uniqueID = kleoFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingClass;
    cEffect.processDoubleReplacing = processDoubleReplacingClass;

    openEdits = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(this->numParams));
    detectHostVendor();
}

AudioEffect::~AudioEffect()
{
    // A host that keeps the record past close finds no object behind it.
    cEffect.object = nullptr;
    delete editor;
    editor = nullptr;
    releaseEditorLoop();
}

void AudioEffect::releaseEditorLoop()
{
    if (!editorLoopHeld)
        return;
    editorLoopHeld = false;
    if (editorLoop)
        editorLoop->editorClosed();
}

void AudioEffect::detectHostVendor()
{
    standaloneHost = false;
    audioUnitHost = false;
    if (audioMaster == nullptr)
        return;
    // Starts as a single blank so a host that does not answer leaves a text that matches
    // neither name. Our buffer is far larger than the vendor capacity, so an over-long answer
    // stays inside it.
    kleo::vst::TextScratch vendor;
    vendor.text[0] = ' ';
    callHost(audioMasterGetVendorString, 0, 0, vendor.text);
    vendor.text[kleo::vst::TextScratch::kCapacity - 1] = 0;
    if (std::strcmp(vendor.text, kStandaloneVendor) == 0)
        standaloneHost = true;
    else if (std::strcmp(vendor.text, kAudioUnitVendor) == 0)
        audioUnitHost = true;
    editCallsDeferred = std::strcmp(vendor.text, kArdourVendor) == 0;
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

VstIntPtr AudioEffect::callHostEdit(VstInt32 opcode, VstInt32 index, float value)
{
    if (!editCallsDeferred || audioMaster == nullptr)
        return callHost(opcode, index, 0, nullptr, value);
    if (kleo::threads::onRenderThread())
    {
        // What other threads said before goes first (a MIDI program change's values after a drag
        // that is still waiting), so the host ends up with the last value said.
        deliverEditCalls();
        return callHost(opcode, index, 0, nullptr, value);
    }
    editCalls.push({opcode, index, value});
    return 1;
}

void AudioEffect::deliverEditCalls()
{
    if (editCallsDeferred)
        editCalls.drain([this](const HostEditQueue::Call& c) { callHost(c.opcode, c.index, 0, nullptr, c.value); });
}

void AudioEffect::endOpenEdits()
{
    for (VstInt32 i = 0; i < numParams; ++i)
        for (int open = openEdits[static_cast<std::size_t>(i)].exchange(0); open > 0; --open)
            callHostEdit(audioMasterEndEdit, i);
}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

void AudioEffect::setNumInputs(VstInt32 inputs)
{
    cEffect.numInputs = inputs < 0 ? 0 : (inputs > kMaxChannels ? kMaxChannels : inputs);
}

void AudioEffect::setNumOutputs(VstInt32 outputs)
{
    cEffect.numOutputs = outputs < 0 ? 0 : (outputs > kMaxChannels ? kMaxChannels : outputs);
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    if (editor != newEditor)
    {
        if (editor != nullptr)
            endOpenEdits();
        delete editor;
        // An open editor deleted with its window still up: the host's thread gives back the loop.
        releaseEditorLoop();
    }
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    setParameter(index, value);
    callHostEdit(audioMasterAutomate, index, value);
}

VstInt32 AudioEffect::getMasterVersion()
{
    const VstIntPtr version = callHost(audioMasterVersion);
    return version > 0 && version <= std::numeric_limits<VstInt32>::max()
               ? static_cast<VstInt32>(version)
               : 1;
}

VstInt32 AudioEffect::getCurrentUniqueId()
{
    return static_cast<VstInt32>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle()
{
    callHost(audioMasterIdle);
}

bool AudioEffect::beginEdit(VstInt32 index)
{
    if (isHostParameter(index))
        openEdits[static_cast<std::size_t>(index)].fetch_add(1);
    return callHostEdit(audioMasterBeginEdit, index) != 0;
}

bool AudioEffect::endEdit(VstInt32 index)
{
    if (isHostParameter(index))
    {
        // An end without a begin (or after the close ended the gesture) leaves the count at 0.
        std::atomic<int>& open = openEdits[static_cast<std::size_t>(index)];
        int n = open.load();
        while (n > 0 && !open.compare_exchange_weak(n, n - 1))
        {
        }
    }
    return callHostEdit(audioMasterEndEdit, index) != 0;
}

void AudioEffect::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames)
{
    writeSilence(outputs, cEffect.numOutputs, sampleFrames);
}

VstIntPtr AudioEffect::dispatchEditorMouse(VstInt32 index, VstIntPtr value, float opt)
{
    if (editor == nullptr)
        return 0;
    const auto y = static_cast<VstInt32>(value);
    if (standaloneHost || audioUnitHost)
    {
        // Truncation toward zero of an out-of-range or non-finite float is undefined; such a
        // value carries no integer anyway.
        const VstInt32 extra = std::isfinite(opt) && std::fabs(opt) < 2147483520.0f
                                   ? static_cast<VstInt32>(opt)
                                   : 0;
        return editor->mouseAlt(index, y, extra);
    }
    return editor->mouse(index, y);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    using kleo::vst::TextScratch;
    switch (opcode)
    {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effSetProgram:
        // Only a program the plug-in declares is recorded.
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
    {
        if (ptr == nullptr)
            return 0;
        TextScratch name;
        kleo::vst::copyText(name.text, kVstMaxProgNameLen, static_cast<const char*>(ptr));
        setProgramName(name.text);
        return 0;
    }
    case effGetProgramName:
    {
        if (ptr == nullptr)
            return 0;
        TextScratch name;
        getProgramName(name.text);
        name.copyTo(ptr, kVstMaxProgNameLen);
        return 0;
    }
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
    {
        if (ptr == nullptr)
            return 0;
        TextScratch text;
        if (isHostParameter(index))
        {
            if (opcode == effGetParamLabel)
                getParameterLabel(index, text.text);
            else if (opcode == effGetParamDisplay)
                getParameterDisplay(index, text.text);
            else
                getParameterName(index, text.text);
        }
        text.copyTo(ptr, kParamTextCapacity);
        return 0;
    }
    case effGetVu:
    {
        const float vu = getVu();
        return std::isfinite(vu) && vu >= 0.0f && vu <= 1.0e4f
                   ? static_cast<VstIntPtr>(static_cast<double>(vu) * 32767.0)
                   : 0;
    }
    case effSetSampleRate:
        if (std::isfinite(opt))
            setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        if (value >= 0 && value <= std::numeric_limits<VstInt32>::max())
            setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
    {
        if (ptr == nullptr)
            return 0;
        auto** rect = static_cast<ERect**>(ptr);
        *rect = nullptr;
        return editor && editor->getRect(rect) && *rect ? 1 : 0;
    }
    case effEditOpen:
        if (!editor)
            return 0;
        // The GUI work of the open (and everything until the close) runs on this thread.
        if (editorLoop && !editorLoopHeld)
        {
            editorLoopHeld = true;
            editorLoop->editorOpening();
        }
        if (editor->open(ptr))
            return 1;
        releaseEditorLoop();
        return 0;
    case effEditClose:
        if (editor)
            editor->close();
        // A drag the close cut short gets no release: its gesture ends here.
        endOpenEdits();
        releaseEditorLoop();
        return 0;
    case effEditMouse:
        return dispatchEditorMouse(index, value, opt);
    case effEditIdle:
        // Pending GUI work (window events, timers, posted calls) first, then the editor's idle,
        // which redraws and shows what changed.
        if (editorLoopHeld && editorLoop)
            editorLoop->hostIdle();
        if (editor)
            editor->idle();
        if (editCallsDeferred)
            editCalls.flush();
        return 0;
    case effIdentify:
        return kleoFourCC('N', 'v', 'E', 'f');
    case effGetChunk:
    {
        if (ptr == nullptr)
            return 0;
        auto** out = static_cast<void**>(ptr);
        *out = nullptr;
        void* data = nullptr;
        const VstInt32 size = getChunk(&data, index != 0);
        if (size <= 0 || data == nullptr)
            return 0;
        *out = data;
        return size;
    }
    case effSetChunk:
        if (ptr == nullptr || value <= 0 || value > std::numeric_limits<VstInt32>::max())
            return 0;
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
        return 0;
    }
}

// ---- record trampolines ----------------------------------------------------------------------

AudioEffect* AudioEffect::fromAeffect(AEffect* effect)
{
    if (effect == nullptr || effect->magic != kEffectMagic || effect->object == nullptr)
        return nullptr;
    return static_cast<AudioEffect*>(effect->object);
}

VstIntPtr AudioEffect::dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index,
                                           VstIntPtr value, void* ptr, float opt)
{
    AudioEffect* effect = fromAeffect(e);
    if (effect == nullptr)
        return 0;
    if (opcode == effProcessEvents)
    {
        // The audio thread's: what the plug-in tells the host from here goes at once.
        AudioCallScope audio;
        try
        {
            return effect->dispatcher(opcode, index, value, ptr, opt);
        }
        catch (...)
        {
            return 0;
        }
    }
    if (opcode == effClose)
    {
        // The instance goes whatever its own close does: the host forgets the record now.
        try
        {
            effect->dispatcher(opcode, index, value, ptr, opt);
        }
        catch (...)
        {
        }
        delete effect;
        return 1;
    }
    try
    {
        return effect->dispatcher(opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        return 0;
    }
}

float AudioEffect::getParameterClass(AEffect* e, VstInt32 index)
{
    AudioEffect* effect = fromAeffect(e);
    if (effect == nullptr || !effect->isHostParameter(index))
        return 0.0f;
    try
    {
        const float value = effect->getParameter(index);
        return std::isfinite(value) ? value : 0.0f;
    }
    catch (...)
    {
        return 0.0f;
    }
}

void AudioEffect::setParameterClass(AEffect* e, VstInt32 index, float value)
{
    AudioEffect* effect = fromAeffect(e);
    // Host parameters are normalised; a value outside 0..1 is brought back, a NaN carries
    // nothing and is dropped.
    if (effect == nullptr || !effect->isHostParameter(index) || std::isnan(value))
        return;
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    try
    {
        effect->setParameter(index, value);
    }
    catch (...)
    {
    }
}

void AudioEffect::processClass(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    AudioEffect* effect = fromAeffect(e);
    if (effect == nullptr)
        return;
    AudioCallScope audio;
    effect->deliverEditCalls();
    if (frames < 0 || !channelsPresent(outputs, e->numOutputs))
        return;
    inputs = inputList(inputs, e->numInputs);
    try
    {
        effect->process(inputs, outputs, frames);
    }
    catch (...)
    {
    }
}

void AudioEffect::processReplacingClass(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    // An empty block still reaches the plug-in: it ends the block's event handling.
    AudioEffect* effect = fromAeffect(e);
    if (effect == nullptr)
        return;
    AudioCallScope audio;
    effect->deliverEditCalls();
    if (frames < 0 || outputs == nullptr)
        return;
    if (!channelsPresent(outputs, e->numOutputs))
    {
        writeSilence(outputs, e->numOutputs, frames);
        return;
    }
    inputs = inputList(inputs, e->numInputs);
    try
    {
        effect->processReplacing(inputs, outputs, frames);
    }
    catch (...)
    {
        writeSilence(outputs, e->numOutputs, frames);
    }
}

void AudioEffect::processDoubleReplacingClass(AEffect* e, double** inputs, double** outputs,
                                              VstInt32 frames)
{
    // An empty block still reaches the plug-in: it ends the block's event handling.
    AudioEffect* effect = fromAeffect(e);
    if (effect == nullptr)
        return;
    AudioCallScope audio;
    effect->deliverEditCalls();
    if (frames < 0 || outputs == nullptr)
        return;
    if (!channelsPresent(outputs, e->numOutputs))
    {
        writeSilence(outputs, e->numOutputs, frames);
        return;
    }
    inputs = inputList(inputs, e->numInputs);
    try
    {
        effect->processDoubleReplacing(inputs, outputs, frames);
    }
    catch (...)
    {
        writeSilence(outputs, e->numOutputs, frames);
    }
}
