/*
 * Passes commands on to the engine behind m_engine, so that a caller can steer it through this
 * class alone. The plain forwards add no lock, range check or state of their own: indices, values
 * and pointers reach the engine as given, and its results come straight back. RunExclusive and
 * TryRunHeld instead take a function and a context pointer, for work that has to be run in step
 * with the engine.
 */
#include "CKleoEngineCommands.h"

#include "CKleo.h"

void CKleoEngineCommands::Parametrage(ParamKleo* p, long code) { m_engine.Parametrage(p, code); }

long CKleoEngineCommands::ValideConnection(long source, long destination, long voice)
{
    return m_engine.ValideConnection(source, destination, voice);
}

// The destination comes first here, the reverse of ValideConnection; all are long, so a swapped
// pair still compiles.
void CKleoEngineCommands::LibereConnectionEntree(long destination, long source, long voice)
{
    m_engine.LibereConnectionEntree(destination, source, voice);
}

void CKleoEngineCommands::PanicReStart() { m_engine.PanicReStart(); }

void CKleoEngineCommands::SetPosFormantX(int point, float x) { m_engine.SetPosFormantX(point, x); }
void CKleoEngineCommands::SetPosFormantY(int point, float y) { m_engine.SetPosFormantY(point, y); }
void CKleoEngineCommands::SetEtat2DFormantFilter(int on) { m_engine.SetEtat2DFormantFilter(on); }
void CKleoEngineCommands::SetFormantQ(float q) { m_engine.SetFormantQ(q); }
void CKleoEngineCommands::SetFormantDryWet(float wet) { m_engine.SetFormantDryWet(wet); }
// This switch is a float, while SetEtat2DFormantFilter takes an int.
void CKleoEngineCommands::SetFormantLfoState(float on) { m_engine.SetFormantLfoState(on); }
void CKleoEngineCommands::SetFormantLfoRate(float rate) { m_engine.SetFormantLfoRate(rate); }

// Only the pointer is handed over: nothing is copied here, and no length goes with it.
void CKleoEngineCommands::SetAutomationCurvePtr(int k, float* curve) { m_engine.SetAutomationCurvePtr(k, curve); }
void CKleoEngineCommands::SetEtatAutomationRecorder(float on) { m_engine.SetEtatAutomationRecorder(on); }
void CKleoEngineCommands::SetAutomationRecorderWrite(int k, float mode) { m_engine.SetAutomationRecorderWrite(k, mode); }
void CKleoEngineCommands::SetAutomationRecorderLoop(int k, float on) { m_engine.SetAutomationRecorderLoop(k, on); }

void CKleoEngineCommands::SetAutomationRecorderAmount(int k, float amount)
{
    m_engine.SetAutomationRecorderAmount(k, amount);
}

void CKleoEngineCommands::SetAutomationRecorderSpeed(int k, float x) { m_engine.SetAutomationRecorderSpeed(k, x); }

void CKleoEngineCommands::SetAutomationRecorderQuantValue(int k, float q)
{
    m_engine.SetAutomationRecorderQuantValue(k, q);
}

void CKleoEngineCommands::SetAutomationRecorderLocatorPos(int k, int locator, float pos)
{
    m_engine.SetAutomationRecorderLocatorPos(k, locator, pos);
}

void CKleoEngineCommands::SetAutomationRecorderRead(int k, float x) { m_engine.SetAutomationRecorderRead(k, x); }

void CKleoEngineCommands::SetAutomationValueToWrite(int parameter, float value)
{
    m_engine.SetAutomationValueToWrite(parameter, value);
}

// The engine's own pointer, not a copy made here; the table's length is not given.
float* CKleoEngineCommands::GetAutomationRecorderRemanenceTable(int k)
{
    return m_engine.GetAutomationRecorderRemanenceTable(k);
}

void CKleoEngineCommands::RunExclusive(void (*work)(void* context), void* context)
{
    // Lives until the function ends, so that the work runs wholly inside the section, which is
    // left even if the work throws. The context is only passed through.
    CKleo::ExclusiveSection hold(m_engine);
    work(context);
}

// Opens no section here: the engine gets the work, and its answer goes back to the caller.
bool CKleoEngineCommands::TryRunHeld(void (*work)(void* context), void* context)
{
    return m_engine.TryRunHeld(work, context);
}
