// What the editor reaches of the instance: the parameter road, note events of the on-screen
// keyboard, texts and names, the learn hooks of the control map, and the state it polls for its
// displays. All of it runs on the editor's thread except the parameter road itself:
// setParameter and getParameter are also the host's parameter calls, on whichever thread the
// host makes them (its audio thread for automation), and setParameter is where MIDI controllers
// and mapped controls arrive from the audio thread. KleoVarnVParameters' class comment says how a
// value is applied safely from each of them.
#include "KleoVarnV.h"

#include "AEffGUIEditor.h"
#include "IKleoVarnVEdit.h"
#include "KleoVarnVParameters.h"

#include <cmath>

// The host's parameter changes come on its audio thread as often as on its main thread, and this
// road serves the editor and the control map too: it never waits for a rewrite of the record on
// another thread (nor writes into the record being rewritten), and keeps the change for the
// rewrite's end instead. Ids that only travel among the editor's widgets touch no record.
void KleoVarnV::setParameter(int id, float value)
{
    if (!DeferredParameters::keeps(id) || KleoVarnVParameters::isEditorOnly(id))
    {
        m_params->setParameter(id, value);
        return;
    }
    std::unique_lock<std::recursive_mutex> guard(m_recordGuard, std::try_to_lock);
    if (!guard.owns_lock())
    {
        m_deferred.keep(id, value);
        return;
    }
    // What met an earlier rewrite came before this change.
    applyDeferredParameters();
    m_params->setParameter(id, value);
}

void KleoVarnV::applyDeferredParameters()
{
    m_deferred.apply([this](int id, float value) { m_params->setParameter(id, value); });
}

void KleoVarnV::settleDeferredParameters()
{
    if (!m_deferred.pending())
        return;
    std::unique_lock<std::recursive_mutex> guard(m_recordGuard, std::try_to_lock);
    if (guard.owns_lock())
        applyDeferredParameters();
}

// Applying a value can move other host parameters with it (a waveform knob's new zone resets its
// oscillator's pulse width), and the host must end up with the values the sound has: the parameter
// itself is told the value the record keeps (a zone with a fixed width keeps its own, whatever
// width is dragged), told again only should applying it have moved it further, and every other
// one that moved is told in a gesture of its own.
void KleoVarnV::setParameterAutomated(int id, float value)
{
    float before[kHostParameters];
    for (int i = 0; i < kHostParameters; ++i)
        before[i] = m_params->getParameter(i);
    const float told = m_params->setParameterAutomated(id, value);
    for (int i = 0; i < kHostParameters; ++i)
    {
        const float now = m_params->getParameter(i);
        if (i == id)
        {
            if (now != told && !(std::isnan(now) && std::isnan(told)))
                notifyAutomated(i, now);
            continue;
        }
        if (now == before[i])
            continue;
        beginEdit(i);
        notifyAutomated(i, now);
        endEdit(i);
    }
}

float KleoVarnV::getParameter(int id)
{
    return m_params->getParameter(id);
}

void KleoVarnV::setIntParameter(int, int)
{
}

int KleoVarnV::getIntParameter(int)
{
    return 0;
}

const char* KleoVarnV::ParamToValue(int id)
{
    return m_params->ParamToValue(id);
}

const char* KleoVarnV::ParamName(int id)
{
    return m_params->getParamManager().ParamName(id);
}

bool KleoVarnV::isMidiAutomated(int id)
{
    return m_params->getParamManager().isMidiAutomated(id);
}

// ---- learn ----------------------------------------------------------------------------------------------

void KleoVarnV::setLearntParameter(int id)
{
    m_controls->getControlMapClient().setLearntParameter(id);
}

void KleoVarnV::stopMidiLearn(int)
{
}

void KleoVarnV::assignControl(ControlType type, int control, int parameter)
{
    m_controls->getControlMapClient().assign(type, control, parameter);
}

void KleoVarnV::clearControl(int parameter)
{
    m_controls->getControlMapClient().clear(parameter);
}

void KleoVarnV::setControlMin(float value)
{
    try
    {
        m_controls->getControlMapClient().setMin(value);
    }
    catch (...)
    {
    }
}

float KleoVarnV::getControlMin(ControlType type, int control, int parameter)
{
    try
    {
        return m_controls->getControlMapClient().getMin(type, control, parameter);
    }
    catch (...)
    {
        return 0.0f;
    }
}

void KleoVarnV::setControlMax(float value)
{
    try
    {
        m_controls->getControlMapClient().setMax(value);
    }
    catch (...)
    {
    }
}

float KleoVarnV::getControlMax(ControlType type, int control, int parameter)
{
    try
    {
        return m_controls->getControlMapClient().getMax(type, control, parameter);
    }
    catch (...)
    {
        return 0.0f;
    }
}

bool KleoVarnV::isLearningControl()
{
    return m_controls->getControlMapClient().isLearning();
}

// ---- motion recorders -------------------------------------------------------------------------------------

float* KleoVarnV::GetCurve(int k)
{
    return m_params->GetCurve(k);
}

void KleoVarnV::SetCurve(long k, float* points)
{
    m_params->SetCurve(k, points);
}

float KleoVarnV::GetAutomationQuant(long k)
{
    return m_engine.GetAutomationQuant((k == 0 || k == 1 || k == 2) ? static_cast<int>(k) : 3);
}

float* KleoVarnV::GetAutomationRecorderRemanenceTable(int k)
{
    return m_engine.GetAutomationRecorderRemanenceTable(k);
}

float KleoVarnV::GetEtatAutomationRecord(int k)
{
    return m_engine.GetEtatAutomationRecord(k);
}

void KleoVarnV::autoRecordAutomation()
{
    m_params->autoRecordAutomation();
}

void KleoVarnV::setLocatorHandler(float* table)
{
    m_params->setLocatorHandler(table);
    m_engine.SetLocatorTable(m_params->GetLocatorsHandler());
}

float* KleoVarnV::GetLocatorsHandler()
{
    return m_params->GetLocatorsHandler();
}

bool KleoVarnV::DequeueEditorEvent(AKMessageQueueItem& item)
{
    if (!m_engine.DequeueEditorEvent(item))
        return false;
    // A stopped recording moved its recorder's stop locator in the engine's copy: the table the
    // editor reads takes it now, on the editor's thread.
    if (item.type == 1 && item.recorder >= 0 && item.recorder < 4)
        m_params->setLocator(4 + item.recorder, m_engine.GetLocator(4 + item.recorder));
    return true;
}

long KleoVarnV::GetTrackingPos(int, long& position)
{
    position = 0;
    return 0;
}

long KleoVarnV::GetTrackingActif(int)
{
    return 0;
}

// ---- displays ---------------------------------------------------------------------------------------------

long KleoVarnV::GetEtatNote(long note)
{
    return m_engine.GetToucheEnfoncee(note);
}

long KleoVarnV::GetEtatOverload()
{
    return m_engine.GetEtatOverload();
}

long KleoVarnV::GetEtatMidi()
{
    return m_midiActivity.exchange(false, std::memory_order_relaxed) ? 1 : 0;
}

bool KleoVarnV::GetFormantPointRadius(float* radius)
{
    if (radius == nullptr)
        return false;
    m_engine.GetFormantPointRadius(radius);
    return true;
}

bool KleoVarnV::GetFormantPointPos(int i, float* x, float* y)
{
    // Points 0 to 4 are the vowels, 5 the listener.
    if (i < 0 || i > 5 || x == nullptr || y == nullptr)
        return false;
    m_engine.GetPosFormant(i, x, y);
    return true;
}

void KleoVarnV::setFormantPointPos(int i, float x, float y)
{
    if (i >= 0 && i <= 5)
        m_engine.SetPosFormant(i, x, y);
}

void KleoVarnV::getViewPosition(long& x, long& y) const
{
    x = m_viewX;
    y = m_viewY;
}

long KleoVarnV::setViewPosition(long x, long y)
{
    m_viewX = x;
    m_viewY = y;
    return 1;
}

AEffGUIEditor* KleoVarnV::getAudioGuiEditor()
{
    return dynamic_cast<AEffGUIEditor*>(editor);
}

IKleoVarnVEdit* KleoVarnV::getKleoEditor()
{
    return dynamic_cast<IKleoVarnVEdit*>(editor);
}

long KleoVarnV::GetSelectedMidiChannel()
{
    return m_selectedChannel.load(std::memory_order_relaxed);
}

void KleoVarnV::SetSelectedMidiChannel(long channel)
{
    m_selectedChannel.store(channel, std::memory_order_relaxed);
}
