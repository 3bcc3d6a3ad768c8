/*
 * Loads a plug-in module, asks its entry for an AEffect record and forwards calls through that
 * record's function pointers. The record's address sits in one atomic pointer, which the calls
 * read once and test for null before use. Rendering sends the due MIDI first, then runs the audio.
 * Closing takes the pointer out before it shuts the plug-in down and lets the module go.
 */
#include "VstInstrument.h"

#include "KleoPaths.h"

#include <filesystem>

static_assert(sizeof(VstMidiEvent) == 32);

VstInstrument* VstInstrument::create(const char* vstFileName, audioMasterCallback callback, VstAU* unit, int& error)
{
    error = kNoModule;
    if (vstFileName == nullptr || *vstFileName == 0)
        return nullptr;
    const auto path = std::filesystem::absolute(kleo::paths::vstRoot() / vstFileName);
    ModuleHandle::Ref module = ModuleHandle::findOrCreateModule(juce::File(juce::String(path.string())));
    if (!module)
        return nullptr;
    error = kNoEffect;
    auto* instrument = new VstInstrument(module);
    if (instrument->createEffect(callback, unit))
        error = kCreated;
    return instrument;
}

VstInstrument::VstInstrument(ModuleHandle::Ref m) : module(std::move(m))
{
}

VstInstrument::~VstInstrument()
{
    close();
}

bool VstInstrument::createEffect(audioMasterCallback callback, VstAU* unit)
{
    effect.store(nullptr, std::memory_order_release);
    if (!module || module->getEntry() == nullptr)
        return false;
    AEffect* e = module->getEntry()(callback);
    if (e == nullptr)
        return false;
    // Callbacks made inside the entry call come before this assignment. The release store below
    // lets a thread that sees the pointer also see this field.
    e->user = unit;
    effect.store(e, std::memory_order_release);
    return true;
}

VstIntPtr VstInstrument::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    AEffect* e = getEffect();
    if (e == nullptr)
        return -1;
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

VstInt32 VstInstrument::numParams() const
{
    const AEffect* e = getEffect();
    return e != nullptr ? e->numParams : 0;
}

float VstInstrument::getParameter(VstInt32 index) const
{
    AEffect* e = getEffect();
    return e != nullptr ? e->getParameter(e, index) : 0.0f;
}

void VstInstrument::setParameter(VstInt32 index, float value)
{
    if (AEffect* e = getEffect())
        e->setParameter(e, index, value);
}

void VstInstrument::addMidiEvent(std::uint8_t status, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                                 std::uint32_t startFrame)
{
    // A larger value would turn negative in the cast, and the queue would then play the event at
    // frame 0.
    const auto frame = startFrame > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<VstInt32>(startFrame);
    // Status 0x95 with channel 3 is queued as 0x93.
    queue.push(static_cast<std::uint8_t>((status & 0xF0) | (channel & 0x0F)), data1, data2, frame);
}

void VstInstrument::sendDueMidiEvents(VstInt32 frames)
{
    AEffect* e = getEffect();
    queue.sendDue(frames, [&](VstMidiEvent& event) {
        // Points at the queue's own slot, which is released only after this call returns.
        oneEvent.events[0] = reinterpret_cast<VstEvent*>(&event);
        if (e != nullptr)
            e->dispatcher(e, effProcessEvents, 0, 0, &oneEvent, 0.0f);
    });
}

void VstInstrument::process(float* in0, float* in1, float* out0, float* out1, VstInt32 frames)
{
    AEffect* e = getEffect();
    if (e == nullptr)
    {
        // Otherwise events would pile up until the queue was full.
        queue.clear();
        return;
    }
    inputs[0] = in0;
    inputs[1] = in1;
    outputs[0] = out0;
    outputs[1] = out1;
    // With 64 frames, an event at frame 100 stays queued at 36 for the next render.
    sendDueMidiEvents(frames);
    if (e->process != nullptr)
        e->process(e, inputs, outputs, frames);
}

void VstInstrument::close()
{
    const juce::ScopedLock sl(lock);
    // A second close, such as the destructor's, finds null here and skips the plug-in calls.
    AEffect* e = effect.exchange(nullptr, std::memory_order_acq_rel);
    if (e != nullptr && e->magic == kEffectMagic)
    {
        try
        {
            e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
            e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
        }
        catch (...)
        {
        }
    }
    // Comes last because the dispatcher's code lives in the module.
    module = ModuleHandle::Ref();
}
