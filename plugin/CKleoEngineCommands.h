/*
 * Adapts the synthesis engine to IEngineCommands, so that parameter, preset and sound-map code can
 * share one command object without depending on CKleo itself.
 */
#pragma once

#include "IEngineCommands.h"

class CKleo;

// The engine as parameter application sees it: every call forwards to CKleo, and a batch runs
// under CKleo::ExclusiveSection.
class CKleoEngineCommands : public IEngineCommands
{
public:
    explicit CKleoEngineCommands(CKleo& engine) : m_engine(engine) {}

    void Parametrage(ParamKleo* p, long code) override;
    long ValideConnection(long source, long destination, long voice) override;
    // Takes the destination first, the reverse of ValideConnection; all are long, so swapped
    // arguments still compile.
    void LibereConnectionEntree(long destination, long source, long voice) override;
    void PanicReStart() override;

    void SetPosFormantX(int point, float x) override;
    void SetPosFormantY(int point, float y) override;
    void SetEtat2DFormantFilter(int on) override;
    void SetFormantQ(float q) override;
    void SetFormantDryWet(float wet) override;
    void SetFormantLfoState(float on) override;
    void SetFormantLfoRate(float rate) override;

    // The engine plays the curve from the caller's memory, so the curve must stay alive until the
    // engine has ended.
    void SetAutomationCurvePtr(int k, float* curve) override;
    void SetEtatAutomationRecorder(float on) override;
    void SetAutomationRecorderWrite(int k, float mode) override;
    void SetAutomationRecorderLoop(int k, float on) override;
    void SetAutomationRecorderAmount(int k, float amount) override;
    void SetAutomationRecorderSpeed(int k, float x) override;
    void SetAutomationRecorderQuantValue(int k, float q) override;
    void SetAutomationRecorderLocatorPos(int k, int locator, float pos) override;
    void SetAutomationRecorderRead(int k, float x) override;
    void SetAutomationValueToWrite(int parameter, float value) override;
    float* GetAutomationRecorderRemanenceTable(int k) override;

    // Exclusive passes the address of the caller's callable as context, so work must finish before
    // this returns.
    void RunExclusive(void (*work)(void* context), void* context) override;
    // On false, work has not run and none of its commands were given.
    bool TryRunHeld(void (*work)(void* context), void* context) override;

private:
    // Not owned: the engine must outlive this object.
    CKleo& m_engine;
};
