/*
 * Carries the extended plug-in calls in both directions between host and plug-in. Going in, the
 * dispatcher picks a case by opcode, checks or narrows the raw arguments, calls a virtual of the
 * plug-in or its editor, and turns the answer into a number; opcodes it doesn't name fall through
 * to the base class. Going out, small wrappers pack their arguments into the base class's host
 * callback and reduce the reply to a bool, a clamped integer or a checked pointer. The two
 * directions share the base's state: the record's flags, the editor pointer, and the sample rate
 * and block size, which the update calls refresh from the host's replies.
 */
#include "AudioEffectX.h"

#include "AEffEditor.h"
#include "VstText.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// Clamps instead of truncating, because a plain cast of a 64-bit value keeps only its low bits:
// 3000000000 would become -1294967296, while here it becomes 2147483647.
VstInt32 toInt32(VstIntPtr v)
{
    if (v > std::numeric_limits<VstInt32>::max())
        return std::numeric_limits<VstInt32>::max();
    if (v < std::numeric_limits<VstInt32>::min())
        return std::numeric_limits<VstInt32>::min();
    return static_cast<VstInt32>(v);
}
} // namespace

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

AudioEffectX::~AudioEffectX() = default;

VstPlugCategory AudioEffectX::getPlugCategory()
{
    // Only the synth flag in the record is consulted, so a plug-in of another category has to
    // override this.
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    using kleo::vst::TextScratch;
    switch (opcode)
    {
    case effProcessEvents:
        return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    // The index is tested first, so the plug-in is never asked about a parameter outside the range
    // the host can see.
    case effCanBeAutomated:
        return isHostParameter(index) && canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
    {
        if (!isHostParameter(index))
            return 0;
        // A null text asks only whether conversion is supported.
        if (ptr == nullptr)
            return string2parameter(index, nullptr) ? 1 : 0;
        // The plug-in gets a writable copy limited to the scratch capacity, so it can parse in
        // place without touching the host's string.
        TextScratch text;
        kleo::vst::copyText(text.text, TextScratch::kCapacity, static_cast<const char*>(ptr));
        return string2parameter(index, text.text) ? 1 : 0;
    }
    case effGetProgramNameIndexed:
    {
        if (ptr == nullptr)
            return 0;
        TextScratch text;
        const bool ok = getProgramNameIndexed(toInt32(value), index, text.text);
        // Copied even when the plug-in answers false, so the host's buffer is written either way
        // and the return value alone tells whether the name counts.
        text.copyTo(ptr, kVstMaxProgNameLen);
        return ok ? 1 : 0;
    }
    case effCopyProgram:
        return copyProgram(index) ? 1 : 0;
    case effGetInputProperties:
    case effGetOutputProperties:
    {
        if (ptr == nullptr)
            return 0;
        // The plug-in fills a zeroed local record, and the host's memory is written only on
        // success; a refusal leaves it as it was.
        VstPinProperties pin{};
        const bool ok = opcode == effGetInputProperties ? getInputProperties(index, &pin)
                                                        : getOutputProperties(index, &pin);
        if (!ok)
            return 0;
        // The last byte of both labels is forced to zero, so a plug-in that fills a label
        // completely still hands back terminated text.
        pin.label[sizeof(pin.label) - 1] = 0;
        pin.shortLabel[sizeof(pin.shortLabel) - 1] = 0;
        *static_cast<VstPinProperties*>(ptr) = pin;
        return 1;
    }
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString:
    {
        if (ptr == nullptr)
            return 0;
        TextScratch text;
        bool ok = false;
        // Each getter is paired with its own length limit, which bounds the single copy after the
        // switch; a new text opcode must set both.
        VstInt32 capacity = 0;
        switch (opcode)
        {
        case effGetEffectName:
            ok = getEffectName(text.text);
            capacity = kVstMaxEffectNameLen;
            break;
        case effGetVendorString:
            ok = getVendorString(text.text);
            capacity = kVstMaxVendorStrLen;
            break;
        default:
            ok = getProductString(text.text);
            capacity = kVstMaxProductStrLen;
            break;
        }
        text.copyTo(ptr, static_cast<std::size_t>(capacity));
        return ok ? 1 : 0;
    }
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
    {
        if (ptr == nullptr)
            return 0;
        TextScratch text;
        kleo::vst::copyText(text.text, TextScratch::kCapacity, static_cast<const char*>(ptr));
        // The plug-in's number goes back unchanged, not squeezed to 0 or 1, so a negative answer
        // stays distinct from zero.
        return canDo(text.text);
    }
    case effGetTailSize:
        return getGetTailSize();
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
    {
        if (editor == nullptr)
            return 0;
        VstKeyCode key{};
        key.character = index;
        key.virt = static_cast<unsigned char>(value);
        // The range is tested before the cast because converting a NaN or an out-of-range float to
        // an unsigned char is undefined in C++. 4.0 gives 4, 255.9 gives 255, and 256.0 or -1.0
        // gives no modifier.
        key.modifier = std::isfinite(opt) && opt >= 0.0f && opt < 256.0f
                           ? static_cast<unsigned char>(opt)
                           : 0;
        return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1 : 0;
    }
    case effSetEditKnobMode:
        return editor && editor->setKnobMode(toInt32(value)) ? 1 : 0;
    case effGetMidiProgramName:
        return ptr ? getMidiProgramName(index, static_cast<MidiProgramName*>(ptr)) : 0;
    case effGetCurrentMidiProgram:
        // A null pointer answers -1 here, unlike the neighbouring MIDI cases, which answer 0.
        return ptr ? getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr)) : -1;
    case effGetMidiProgramCategory:
        return ptr ? getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr)) : 0;
    case effHasMidiProgramsChanged:
        return hasMidiProgramsChanged(index) ? 1 : 0;
    case effGetMidiKeyName:
        return ptr && getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)) ? 1 : 0;
    case effBeginSetProgram:
        return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
        return endSetProgram() ? 1 : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effSetProcessPrecision:
        return setProcessPrecision(toInt32(value)) ? 1 : 0;
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter)
{
    // The filter travels in the value argument. The record returned belongs to the host, and
    // callers must handle null; a reply of 1, for example, fails the alignment test below and
    // becomes null.
    const VstIntPtr answer = callHost(audioMasterGetTime, 0, filter);
    // Anything that is not a suitably aligned address cannot be the host's record.
    if (answer == 0 || (static_cast<std::uintptr_t>(answer) % alignof(VstTimeInfo)) != 0)
        return nullptr;
    return reinterpret_cast<VstTimeInfo*>(answer);
}

void AudioEffectX::wantEvents(VstInt32 filter)
{
    callHost(audioMasterWantMidi, 0, filter);
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    // Only a reply of exactly 1 counts as sent.
    return events != nullptr && callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::canHostDo(char* text)
{
    // Positive replies mean yes; both 0 and a negative reply come out as false.
    return text != nullptr && callHost(audioMasterCanDo, 0, 0, text) > 0;
}

// The host writes into a local scratch buffer first, so the caller's buffer receives no more than
// the given capacity however long the reply is. The caller must provide that many bytes. The copy
// is made even when the host replies 0.
bool AudioEffectX::askHostText(VstInt32 opcode, char* text, VstInt32 capacity)
{
    if (text == nullptr)
        return false;
    kleo::vst::TextScratch answer;
    const bool replied = callHost(opcode, 0, 0, answer.text) != 0;
    answer.copyTo(text, static_cast<std::size_t>(capacity));
    return replied;
}

bool AudioEffectX::getHostVendorString(char* text)
{
    return askHostText(audioMasterGetVendorString, text, kVstMaxVendorStrLen);
}

bool AudioEffectX::getHostProductString(char* text)
{
    return askHostText(audioMasterGetProductString, text, kVstMaxProductStrLen);
}

VstInt32 AudioEffectX::getHostVendorVersion()
{
    return toInt32(callHost(audioMasterGetVendorVersion));
}

VstIntPtr AudioEffectX::hostVendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return callHost(audioMasterVendorSpecific, index, value, ptr, opt);
}

VstInt32 AudioEffectX::getHostLanguage()
{
    return toInt32(callHost(audioMasterGetLanguage));
}

bool AudioEffectX::ioChanged()
{
    return callHost(audioMasterIOChanged) != 0;
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height)
{
    // Width goes in the index argument and height in the value argument.
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::updateDisplay()
{
    return callHost(audioMasterUpdateDisplay) != 0;
}

double AudioEffectX::updateSampleRate()
{
    const VstIntPtr rate = callHost(audioMasterGetSampleRate);
    // A reply outside 1 to 10000000 keeps the previous rate, so a 0 from the host can't become a
    // divisor later. Whole numbers in this range convert to float exactly. The member is set
    // directly, without calling setSampleRate, so an override of that method doesn't hear of the
    // change.
    if (rate > 0 && rate <= 10'000'000)
        sampleRate = static_cast<float>(rate);
    return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize()
{
    const VstIntPtr size = callHost(audioMasterGetBlockSize);
    // Zero, negative and oversized replies leave the old block size standing; the upper bound
    // makes the narrowing cast lossless. As with the sample rate, setBlockSize is not called.
    if (size > 0 && size <= std::numeric_limits<VstInt32>::max())
        blockSize = static_cast<VstInt32>(size);
    return blockSize;
}

VstInt32 AudioEffectX::getInputLatency()
{
    return toInt32(callHost(audioMasterGetInputLatency));
}

VstInt32 AudioEffectX::getOutputLatency()
{
    return toInt32(callHost(audioMasterGetOutputLatency));
}

VstInt32 AudioEffectX::getCurrentProcessLevel()
{
    return toInt32(callHost(audioMasterGetCurrentProcessLevel));
}

VstInt32 AudioEffectX::getAutomationState()
{
    return toInt32(callHost(audioMasterGetAutomationState));
}
