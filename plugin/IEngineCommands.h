#pragma once

#include "EngineCode.h"
#include "ParamKleo.h"

#include <type_traits>

// What parameter application and the program record need of the synthesis engine: its command
// entry, direct patching, and the direct setters of the vocal filter and the motion recorders.
// The engine satisfies it through CKleoEngineCommands; tests record the commands through a spy.
//
// Every call copies what it needs from its arguments before it returns, so each thread fills
// its own ParamKleo.
class IEngineCommands
{
public:
    virtual ~IEngineCommands() = default;

    virtual void Parametrage(ParamKleo* p, long code) = 0;  // code: an EngineCode
    virtual long ValideConnection(long source, long destination, long voice) = 0;
    virtual void LibereConnectionEntree(long destination, long source, long voice) = 0;
    virtual void PanicReStart() = 0;

    virtual void SetPosFormantX(int point, float x) = 0;
    virtual void SetPosFormantY(int point, float y) = 0;
    virtual void SetEtat2DFormantFilter(int on) = 0;
    virtual void SetFormantQ(float q) = 0;
    virtual void SetFormantDryWet(float wet) = 0;
    virtual void SetFormantLfoState(float on) = 0;
    virtual void SetFormantLfoRate(float rate) = 0;

    virtual void SetAutomationCurvePtr(int k, float* curve) = 0;
    virtual void SetEtatAutomationRecorder(float on) = 0;
    virtual void SetAutomationRecorderWrite(int k, float mode) = 0;
    virtual void SetAutomationRecorderLoop(int k, float on) = 0;
    virtual void SetAutomationRecorderAmount(int k, float amount) = 0;
    virtual void SetAutomationRecorderSpeed(int k, float x) = 0;
    virtual void SetAutomationRecorderQuantValue(int k, float q) = 0;
    virtual void SetAutomationRecorderLocatorPos(int k, int locator, float pos) = 0;
    virtual void SetAutomationRecorderRead(int k, float x) = 0;
    virtual void SetAutomationValueToWrite(int parameter, float value) = 0;
    // Recorder k's display trail: 32 voices x 10 read positions, or null.
    virtual float* GetAutomationRecorderRemanenceTable(int k) = 0;

    // Runs work(context) holding the engine, so that every command it gives is applied at once
    // and no block renders in between (blocks render silence meanwhile). Nests; on the render
    // thread itself it simply runs the work. The default suits an engine without threads.
    virtual void RunExclusive(void (*work)(void* context), void* context) { work(context); }

    // Runs work(context) holding the engine as RunExclusive does, except in a host's audio
    // callback: there it runs only when the engine can be held at once and answers false,
    // without waiting, when another thread holds it. The default suits an engine without threads.
    virtual bool TryRunHeld(void (*work)(void* context), void* context)
    {
        work(context);
        return true;
    }

    template <typename F>
    bool TryHeld(F&& f)
    {
        using Fn = std::remove_reference_t<F>;
        return TryRunHeld([](void* c) { (*static_cast<Fn*>(c))(); }, const_cast<void*>(static_cast<const void*>(&f)));
    }

    template <typename F>
    void Exclusive(F&& f)
    {
        using Fn = std::remove_reference_t<F>;
        RunExclusive([](void* c) { (*static_cast<Fn*>(c))(); },
                     const_cast<void*>(static_cast<const void*>(&f)));
    }
};
