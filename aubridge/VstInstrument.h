#pragma once

// The one VST 2.4 plug-in an Audio Unit instance of the bridge hosts: created from a loaded module
// with the bridge's host callback, reached only through its AEffect record, fed with queued MIDI
// before each render and rendered through its accumulating process function.
//
// Threads: MIDI may be queued from any thread (the queue is lock-free); process runs on the render
// thread; everything else on the thread the host made the call on. Only close takes the lock, so
// that two closes never meet; the render never waits.

#include "ModuleHandle.h"
#include "VstAbi.h"
#include "VstMidiQueue.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

class VstAU;

class VstInstrument
{
public:
    enum CreateError
    {
        kCreated = 0,
        kNoModule = 1,      // the shared object did not load
        kNoEffect = 2,      // it loaded, but its entry gave no plug-in
    };

    // Loads `vstFileName` from the plug-in folder and creates the plug-in. Null with kNoModule when
    // the module does not load; an instance without an effect with kNoEffect.
    static VstInstrument* create(const char* vstFileName, audioMasterCallback callback, VstAU* unit, int& error);

    explicit VstInstrument(ModuleHandle::Ref module);
    virtual ~VstInstrument();

    VstInstrument(const VstInstrument&) = delete;
    VstInstrument& operator=(const VstInstrument&) = delete;

    bool createEffect(audioMasterCallback callback, VstAU* unit);
    bool hasEffect() const { return effect.load(std::memory_order_acquire) != nullptr; }
    AEffect* getEffect() const { return effect.load(std::memory_order_acquire); }
    ModuleHandle* getModule() const { return module.get(); }

    // -1 without an effect.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    VstInt32 numParams() const;
    float getParameter(VstInt32 index) const;
    void setParameter(VstInt32 index, float value);

    // status: high nibble; channel: 0 to 15. Dropped (and counted) when 255 events wait already.
    void addMidiEvent(std::uint8_t status, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                      std::uint32_t startFrame);
    void sendDueMidiEvents(VstInt32 frames);
    std::uint64_t droppedMidiEvents() const { return queue.droppedCount(); }
    const VstMidiQueue& midiQueue() const { return queue; }

    // Adds the plug-in's output for `frames` frames into out0 and out1 (which may be one buffer);
    // the inputs may be null.
    void process(float* in0, float* in1, float* out0, float* out1, VstInt32 frames);

    // Closes the editor and the plug-in and drops the module reference.
    void close();

private:
    float* outputs[2] = {nullptr, nullptr};
    float* inputs[2] = {nullptr, nullptr};
    VstMidiQueue queue;
    struct OneEvent
    {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[2];
    } oneEvent{1, 0, {nullptr, nullptr}};
    std::atomic<AEffect*> effect{nullptr};
    ModuleHandle::Ref module;
    juce::CriticalSection lock;
};
