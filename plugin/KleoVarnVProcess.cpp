// The real-time side of the instance: MIDI intake into the event queue and into parameters, the
// audio block walk over the engine's 44-sample output with every queued note delivered at its
// frame, the host tempo and the MIDI clock, and the plug-in's side of the control mapping.
#include "KleoVarnV.h"

#include "IKleoVarnVEdit.h"
#include "KleoVarnVParameters.h"
#include "KleoVarnVPresets.h"
#include "VstPluginEntry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Each motion recorder's "curve present" parameter, set again at every note-off.
constexpr int kIdRecorderCurve[4] = {recorderParamId(0, kParamRecorderCurve), recorderParamId(1, kParamRecorderCurve),
                                     recorderParamId(2, kParamRecorderCurve), recorderParamId(3, kParamRecorderCurve)};

constexpr float kInv127 = 1.0f / 127.0f;
constexpr int kClocksPerBeat = 24;
constexpr int kEngineBlock = CKleo::kBlock;
// The most host input handed to the engine at once: half its input buffer, so that what is still
// unread (a few engine blocks) and one slice always fit.
constexpr long kInputSlice = CKleo::kInputBufferSize / 2;
// A host tempo of 0 would divide the synced periods by zero; it is kept as this instead.
constexpr double kZeroTempo = static_cast<double>(0.0001f);
} // namespace

// ---- MIDI intake --------------------------------------------------------------------------------------

VstInt32 KleoVarnV::processEvents(VstEvents* events)
{
    // The host's audio callbacks are the engine's render thread on whichever worker they run,
    // even before the first block: their commands never wait for the engine.
    CKleo::RenderScope audio(m_engine);
    // While another thread rewrites the record under the process lock, MIDI leaves the record
    // alone: notes are still queued, parameter changes are dropped.
    m_midiBlocked = isProcessLocked();
    retryPendingProgram();
    // The count is read again after every event: handling one may reach back into the host.
    for (VstInt32 i = 0; i < kleo::vst::eventCount(events); ++i)
    {
        const VstMidiEvent* e = kleo::vst::midiEventAt(events, i);
        if (e == nullptr)
            continue;
        const auto status = static_cast<unsigned char>(e->midiData[0]);
        const auto data1 = static_cast<unsigned char>(static_cast<unsigned char>(e->midiData[1]) & 0x7F);
        const auto data2 = static_cast<unsigned char>(static_cast<unsigned char>(e->midiData[2]) & 0x7F);
        handleMidi(status, data1, data2, e->deltaFrames);
    }
    m_midiBlocked = false;
    return 1;
}

void KleoVarnV::handleMidi(unsigned char status, unsigned char data1, unsigned char data2, int offset)
{
    // A controller 0 on channel 16 is a program change on channel 1 with the controller's value.
    // The host's own event is left as it is: hosts may hand the same list to other plug-ins.
    if (status == 0xBF && data1 == 0)
    {
        status = 0xC0;
        data1 = data2;
    }

    // The channel test looks at every status byte, system messages included (the clock, 0xF8,
    // counts as channel 9).
    const long selected = m_selectedChannel.load(std::memory_order_relaxed);
    if (selected >= 1 && (status & 0x0F) != selected - 1)
        return;

    const int channel = status & 0x0F;
    const int kind = status == 0xF8 ? 0xF8 : (status & 0xF0);
    switch (kind)
    {
    case 0x90:
        queueEvent(data1, data2, channel, offset);
        break;
    case 0x80:
        queueEvent(data1, 0, channel, offset);
        break;
    case 0xB0:
        if (m_controls->handleNRPNCtrlMessage(data1, data2) != 0)
            break;
        if (data1 >= 123)
            queueEvent(-1, 0, channel, offset);
        else if (data1 == 1)
        {
            setParameterFromMidi(kParamModulationWheelControl, data2 * kInv127);
            ProgrammationControler(data1, data2);
        }
        else if (data1 == 4 || data1 == 11)
        {
            setParameterFromMidi(kParamFootWheelControl, data2 * kInv127);
            ProgrammationControler(data1, data2);
        }
        else
            ProgrammationControler(data1, data2);
        break;
    case 0xA0:
    {
        ParamKleo p;
        p.note = data1;
        p.pressure = data2 * kInv127;
        engineCommand(p, kEngineAftertouch);
        break;
    }
    case 0xD0:
    {
        ParamKleo p;
        p.note = -1;
        p.pressure = data1 * kInv127;
        engineCommand(p, kEngineAftertouch);
        break;
    }
    case 0xE0:
    {
        const int v = ((data2 << 7) & 0x3F80) | (data1 & 0x7F);
        setParameterFromMidi(kParamPitchWheelControl, static_cast<float>(v) / 16384.0f);
        break;
    }
    case 0xC0:
        programChange(data1);
        break;
    case 0xF8:
        if (m_clockFollow)
            midiClock();
        return;  // the clock is not MIDI activity
    default:
        return;
    }
    m_midiActivity.store(true, std::memory_order_relaxed);
}

void KleoVarnV::queueEvent(int note, int velocity, int channel, int offset)
{
    QueuedEvent& slot = m_queue[m_queueCount];
    slot.note = note;
    slot.velocity = velocity;
    slot.channel = channel;
    slot.offset = offset;
    // The last slot is overwritten by every further event of the block: at most 127 are
    // delivered.
    if (++m_queueCount >= kQueueSlots)
        m_queueCount = kMaxQueued;
}

void KleoVarnV::programChange(int program)
{
    if (m_presets == nullptr)
        return;
    // The load rewrites the record: while another thread does that (it holds the guard, or the
    // process lock it takes first), the change is deferred to the next block instead of waiting
    // here. Only the latest deferred change is kept; earlier ones are dropped.
    std::unique_lock<std::recursive_mutex> guard(m_recordGuard, std::try_to_lock);
    if (!guard.owns_lock() || m_midiBlocked || isProcessLocked())
    {
        m_pendingProgram.store(program, std::memory_order_relaxed);
        return;
    }
    const long presets =
        m_presets->GetNbrInstrument(m_presets->GetIndiceFichier(), m_presets->GetIndiceBanque());
    // An empty sub-bank has no preset to change to (and no count to divide by).
    if (presets <= 0)
        return;
    m_params->setLoadRequest(true);
    selectorChange(kParamPresetSelector, program, presets);
}

void KleoVarnV::retryPendingProgram()
{
    const int program = m_pendingProgram.exchange(-1, std::memory_order_relaxed);
    if (program >= 0)
        programChange(program);
}

void KleoVarnV::selectorChange(int id, long index, long count)
{
    const float n = static_cast<float>(count);
    const float wanted = static_cast<float>(index) / n;
    if (m_params->getParameter(id) == wanted)
        return;
    setParameterFromMidi(id, index < count ? wanted : static_cast<float>(count - 1) / n);
    if (IKleoVarnVEdit* edit = getKleoEditor())
        edit->programChanged();
}

void KleoVarnV::ProgrammationControler(long controller, long value)
{
    switch (controller)
    {
    case 32:  // bank select, fine: the sub-bank, counted from 1 on the wire
    case 0:   // bank select, coarse: the bank
    {
        if (m_presets == nullptr || m_midiBlocked)
            return;
        // A selection may load (a program change to the preset already selected leaves its
        // request for the next selection): while another thread rewrites the record, the bank
        // select is left out, as it is under the process lock.
        std::unique_lock<std::recursive_mutex> guard(m_recordGuard, std::try_to_lock);
        if (!guard.owns_lock())
            return;
        const bool subBank = controller == 32;
        const long count = subBank ? m_presets->GetNbrBanque(m_presets->GetIndiceFichier())
                                   : m_presets->GetNbrFichiers();
        if (count <= 0)
            return;
        selectorChange(subBank ? kParamSubBankSelector : kParamBankSelector, value - 1, count);
        return;
    }
    case 64:
    {
        ParamKleo p;
        p.op = value > 63 ? 1 : 0;
        engineCommand(p, kEngineSustainPedal);
        return;
    }
    default:
        break;
    }
    const ControlType type = controller >= 128 ? ControlMapInterface::kNRPN : ControlMapInterface::kCC;
    const float f = static_cast<float>(value) * kInv127;
    try
    {
        ControlMapClient& client = m_controls->getControlMapClient();
        if (client.isLearning())
            client.learn(type, static_cast<int>(controller), f);
        client.processControl(type, static_cast<int>(controller), f);
    }
    catch (...)
    {
        // A mapping that fails leaves the message unapplied.
    }
}

void KleoVarnV::receivedNRPN(int number, int value)
{
    ProgrammationControler(static_cast<long>(number) + 128, value);
}

void KleoVarnV::receivedPitchBendRange(int semitones)
{
    setParameterFromMidi(kParamPitchBendCoarse, semitones <= 24 ? static_cast<float>(semitones) / 24.0f : 1.0f);
    setParameterFromMidi(kParamPitchBendActif, semitones >= 1 ? 1.0f : 0.0f);
}

void KleoVarnV::handleControl(int parameter, float value)
{
    setParameter(parameter, value);
}

void KleoVarnV::MiseAJourControler()
{
    try
    {
        m_controls->getControlMapClient().processMapping(this);
    }
    catch (...)
    {
    }
}

void KleoVarnV::setParameterFromMidi(int id, float value)
{
    if (!m_midiBlocked)
        setParameter(id, value);
}

void KleoVarnV::engineCommand(ParamKleo& p, long code)
{
    m_engine.Parametrage(&p, code);
}

void KleoVarnV::TraitEvenement(int note, int velocity, int)
{
    playNote(note, velocity, 0);
}

void KleoVarnV::playNote(int note, int velocity, long late)
{
    ParamKleo p;
    p.note = note;
    p.velocity = velocity;
    p.late = late;
    IKleoVarnVEdit* edit = getKleoEditor();
    if (velocity != 0)
    {
        p.op = kEngineNoteOn;
        engineCommand(p, kEngineNote);
        if (edit != nullptr)
            edit->sendNoteOn(note);
        return;
    }
    p.op = kEngineNoteOff;
    engineCommand(p, kEngineNote);
    for (int id : kIdRecorderCurve)
        setParameter(id, 1.0f);
    if (edit != nullptr)
        edit->sendNoteOff(note);
}

void KleoVarnV::EnregistrementMidi(long controller, float value)
{
    if (controller < 0)
        return;
    m_outEvent = VstMidiEvent{};
    m_outEvent.type = kVstMidiType;
    m_outEvent.byteSize = 24;
    m_outEvent.midiData[0] = static_cast<char>(0xB0);
    m_outEvent.midiData[1] = static_cast<char>(controller & 0x7F);
    const float scaled = std::isfinite(value) ? value * 127.0f : 0.0f;
    m_outEvent.midiData[2] = static_cast<char>(scaled >= 0.0f && scaled < 128.0f ? static_cast<int>(scaled) & 0x7F : 0);
    m_outList.numEvents = 1;
    m_outList.events[0] = reinterpret_cast<VstEvent*>(&m_outEvent);
    sendVstEventsToHost(reinterpret_cast<VstEvents*>(&m_outList));
}

// ---- tempo ----------------------------------------------------------------------------------------------

double KleoVarnV::GetTempo()
{
    return m_tempo.load(std::memory_order_relaxed);
}

void KleoVarnV::tempoChanged(double tempo)
{
    m_tempo.store(tempo, std::memory_order_relaxed);
    // The synced periods are computed from the tempo when these are applied.
    for (int id : {kParamArpSync, kParamSyncDelai, kParamLfoSync})
        setParameterFromMidi(id, m_params->getParameter(id));
}

void KleoVarnV::midiClock()
{
    // Each counted step of the block walk is taken as one engine block; 24 clocks to the beat.
    const float k = static_cast<float>(m_clockSteps);
    const float invRate = m_invRate.load(std::memory_order_relaxed);
    float tempo = 60.0f / (k * invRate * static_cast<float>(kEngineBlock) * static_cast<float>(kClocksPerBeat));
    if (!(tempo >= kMinClockTempo))
        tempo = std::isnan(tempo) ? kMaxClockTempo : kMinClockTempo;
    if (tempo > kMaxClockTempo)
        tempo = kMaxClockTempo;
    if (static_cast<double>(tempo) != m_tempo.load(std::memory_order_relaxed))
        tempoChanged(tempo);
    m_clockSteps = 0;
}

void KleoVarnV::hostTempo()
{
    const VstTimeInfo* time = getTimeInfo(kVstTempoValid);
    if (time == nullptr || (time->flags & kVstTempoValid) == 0)
        return;
    double tempo = time->tempo;
    // A tempo that is not a number carries nothing; it would also differ from itself and
    // re-apply the synced parameters at every block.
    if (!std::isfinite(tempo))
        return;
    if (tempo == 0.0)
        tempo = kZeroTempo;
    if (tempo != m_tempo.load(std::memory_order_relaxed))
        tempoChanged(tempo);
}

// ---- audio ----------------------------------------------------------------------------------------------

void KleoVarnV::setSampleRate(float rate)
{
    m_reconfiguring.store(true, std::memory_order_seq_cst);
    AudioEffect::setSampleRate(rate);
    const float r = rate >= 1.0f ? rate : 1.0f;  // a NaN is taken as 1 too
    m_rate.store(r, std::memory_order_relaxed);
    m_invRate.store(1.0f / r, std::memory_order_relaxed);
    ParamKleo p;
    p.sampleRate = r;
    engineCommand(p, kEngineSampleRate);
    m_reconfiguring.store(false, std::memory_order_seq_cst);
}

void KleoVarnV::resume()
{
    wantEvents(1);
}

bool KleoVarnV::initProcess()
{
    m_rate.store(kStartRate, std::memory_order_relaxed);
    m_invRate.store(1.0f / kStartRate, std::memory_order_relaxed);
    ParamKleo p;
    p.count = kChannels;
    if (m_engine.Init(&p) != 0)
        return false;
    p.sampleRate = kStartRate;
    engineCommand(p, kEngineSampleRate);

    m_engineReady.store(true, std::memory_order_release);
    m_queueCount = 0;
    m_queueRead = 0;
    for (QueuedEvent& slot : m_queue)
        slot = QueuedEvent{};

    m_tempo.store(kStartTempo, std::memory_order_relaxed);
    m_clockSteps = 0;
    m_clockFollow = true;

    m_params->initConnections();

    m_midiActivity.store(false, std::memory_order_relaxed);
    m_selectedChannel.store(-1, std::memory_order_relaxed);
    m_processing = false;
    return true;
}

void KleoVarnV::writeSilence(float** outputs, VstInt32 frames)
{
    if (outputs == nullptr || frames <= 0)
        return;
    for (int c = 0; c < kChannels; ++c)
        if (outputs[c] != nullptr)
            std::memset(outputs[c], 0, sizeof(float) * static_cast<std::size_t>(frames));
}

void KleoVarnV::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    CKleo::RenderScope audio(m_engine);
    renderBlock<false>(inputs, outputs, frames);
}

void KleoVarnV::process(float** inputs, float** outputs, VstInt32 frames)
{
    CKleo::RenderScope audio(m_engine);
    renderBlock<true>(inputs, outputs, frames);
}

template <bool Accumulate>
void KleoVarnV::renderBlock(float** inputs, float** outputs, VstInt32 frames)
{
    if (frames < 0)
        return;
    // Without both output channels nothing can be written (a block of no frames needs none):
    // the block's events go with it.
    if (frames > 0 && (outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr))
    {
        m_queueCount = 0;
        m_queueRead = 0;
        return;
    }

    // A block that cannot render still leaves the host's buffers written (the replacing form);
    // the accumulating form adds nothing. While another thread reconfigures the engine or
    // rewrites the sound, the queue stays and the block counts as unfinished, so the first block
    // that renders again starts from silence: one restart however many blocks the wait lasts. A
    // restart posted by every such block would be applied by the rewriting thread when it takes
    // the engine, and a host that renders without pausing posts them faster than they run.
    if (m_reconfiguring.load(std::memory_order_seq_cst) || isProcessLocked())
    {
        m_processing = true;
        if (!Accumulate)
            writeSilence(outputs, frames);
        return;
    }

    // Found set, the previous block did not end normally: start again from silence.
    if (m_processing)
        m_engine.PanicReStart();
    m_processing = true;
    if (!m_engineReady.load(std::memory_order_acquire))
    {
        m_queueCount = 0;
        m_queueRead = 0;
        m_processing = false;
        if (!Accumulate)
            writeSilence(outputs, frames);
        return;
    }

    hostTempo();
    retryPendingProgram();
    settleDeferredParameters();
    m_params->settleRouting();

    m_queueRead = 0;

    // The host's input reaches the engine in slices that its input buffer always has room for; a
    // whole large block at once would be cut at the buffer's end, and the engine would then repeat
    // its last input block for the rest. Each slice goes in before the walk reaches its frames:
    // the engine renders at most two blocks ahead of the walk and its input runs two blocks behind
    // its output, so what it reads is always there.
    float* const inLeft = inputs != nullptr ? inputs[0] : nullptr;
    float* const inRight = inLeft != nullptr ? inputs[1] : nullptr;
    long fed = 0;

    // The walk: each step delivers the events that are due, runs the control mapping and takes
    // what the engine has (rendering one 44-sample block when it has too little). It ends with a
    // step that asks for nothing, which still delivers events at the block's end. Every step
    // that asks for samples gets at least one, so the walk is bounded by the block length.
    long p = 0;
    long answered = frames;
    while (answered > 0)
    {
        if (inLeft != nullptr && fed < frames && fed - p < 2 * kEngineBlock)
        {
            const long n = std::min<long>(kInputSlice, frames - fed);
            m_engine.EntreeEchantillons(inLeft + fed, inRight != nullptr ? inRight + fed : nullptr, n);
            fed += n;
        }
        const long r = frames - p;
        while (m_queueRead < m_queueCount && m_queue[m_queueRead].offset <= p)
        {
            const QueuedEvent& e = m_queue[m_queueRead];
            // Given where the walk stands, a little after the event's own time: the engine starts
            // the note's voice as if it had started then.
            playNote(e.note, e.velocity, p - e.offset);
            ++m_queueRead;
        }
        MiseAJourControler();
        long count = r;
        long more = 0;
        if (Accumulate)
            m_engine.SortieEchantillonsAdd(outputs[0] + p, outputs[1] + p, &count, &more);
        else
            m_engine.SortieEchantillons(outputs[0] + p, outputs[1] + p, &count, &more);
        if (count < 0 || count > r)
            count = 0;
        if (r > 0 && count == 0)
        {
            // An engine that hands out nothing must not leave the rest of the block unwritten.
            if (!Accumulate)
                for (int c = 0; c < kChannels; ++c)
                    std::memset(outputs[c] + p, 0, sizeof(float) * static_cast<std::size_t>(r));
            p = frames;
        }
        p += count;
        ++m_clockSteps;
        answered = count;
    }

    // Events beyond the block are dropped with the queue.
    m_queueCount = 0;
    m_queueRead = 0;
    m_processing = false;
}

template void KleoVarnV::renderBlock<false>(float**, float**, VstInt32);
template void KleoVarnV::renderBlock<true>(float**, float**, VstInt32);
