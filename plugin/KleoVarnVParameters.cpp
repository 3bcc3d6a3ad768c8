/*
 * Keeps the instance's sound record and turns its values into engine commands. setParameter stores
 * a value, updates the modified mark, tells the editor and the motion recorders, and ends in
 * applyParameter, which looks up the id's row and rebuilds the command from the record rather than
 * from the value passed in. Patching goes through withRouting, while m_connections,
 * m_mixerConnected and m_extState remember what is patched so that later changes release the right
 * ends. Loading a chunk rewrites the record in place and then has setProgram send the parameters
 * again.
 */
#include "KleoVarnVParameters.h"

#include "ScopedProcessLock.h"

#include "CurvePoints.h"
#include "EngineCode.h"
#include "ThreadContract.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// The mixer sources the switches patch, each into the mixer channel of its number.
constexpr PatchSource kMixerSourceOutput[4] = {kOutOsc1, kOutOsc2, kOutOsc3, kOutNoise};
// The fifth mixer channel is absent from kMixerSourceOutput because its source is not fixed:
// applyExternalInput chooses between two ports or none.
constexpr long kExternalMixerChannel = 4;

// Mixer channel -> its level parameter.
constexpr int kMixerLevelId[5] = {kParamLevelOsc1, kParamLevelOsc2, kParamLevelOsc3, kParamLevelNoise, kParamLevelExt};

// Used when there is no process link, when the tempo it reports is not a positive finite number,
// and as the neutral tempo of unsynced commands.
constexpr float kFreeTempo = 120.0f;
constexpr float kHoldRelease = -28000.0f;  // a negative release time holds the note

// Built once on first use and constant afterwards; C++ makes the initialisation of a
// function-local static safe between threads, so later readers need no lock.
const ParamProgramme& defaultRecord()
{
    static const ParamProgramme record = [] {
        ParamProgramme r{};
        r.setToDefault();
        return r;
    }();
    return record;
}

// defaultValue belongs to no instance and so has no m_manager to ask; this constant manager serves
// it together with defaultRecord.
const CParamManager& sharedManager()
{
    static const CParamManager manager = [] {
        CParamManager m;
        m.initParamDescTable();
        return m;
    }();
    return manager;
}

// What a host's text keeps of a value: Qtractor writes 6 significant digits into its session
// and sends them back after the chunk (0.551883101 comes back as 0.551883). Six digits are off
// by at most 5e-6 of the value; hosts that write a fixed count of decimals lose the value's
// digits below 1e-6 whatever its size, which matters for values near 0. A knob's smallest step
// and a change at the 4th digit stay far above both.
constexpr float kHostTextRelative = 1.0e-5f;
constexpr float kHostTextAbsolute = 1.0e-6f;

// Whether a stored value is still the one before, for the preset's modified mark: bit for bit
// (a NaN sent back as it was read), equal as numbers (0.0 for -0.0), or within what a host's
// text keeps of it.
bool sameStoredValue(float before, float after)
{
    // Example: 0.551883101 against 0.551883 differs by about 1e-7, below the absolute limit, and
    // counts as unchanged; 0.5 against 0.501 differs by 1e-3, far above the relative limit of
    // about 5e-6, and counts as a change.
    if (before == after || std::memcmp(&before, &after, sizeof before) == 0)
        return true;
    // Without this an infinity would match any finite number: the difference and the relative
    // limit would both be infinite, and the comparison below would hold.
    if (!std::isfinite(before) || !std::isfinite(after))
        return false;
    const float difference = std::fabs(before - after);
    return difference <= kHostTextAbsolute ||
           difference <= kHostTextRelative * std::max(std::fabs(before), std::fabs(after));
}

// A NaN fails both comparisons and comes back as it is, so values pass through recordValue before
// they get here.
float clampUnit(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

// Examples: 1 gives "Tempo", 1.5 gives "Tempo*1.5" and -2.5 gives "Tempo/2.5"; the sign selects
// the form and is not printed.
void tempoText(char* text, std::size_t size, float factor)
{
    if (factor == 1.0f)
        std::snprintf(text, size, "Tempo");
    else if (factor >= 0.0f)
        std::snprintf(text, size, "Tempo*%.1f", static_cast<double>(factor));
    else
        std::snprintf(text, size, "Tempo/%.1f", static_cast<double>(-factor));
}
}  // namespace

KleoVarnVParameters::KleoVarnVParameters(const Links& links) : m_links(links), m_record(std::make_unique<ParamProgramme>())
{
    // make_unique value-initialises: the record starts as zero bytes, then takes its defaults.
    m_manager.initParamDescTable();
    m_record->setToDefault();
    initConnections();
}

KleoVarnVParameters::KleoVarnVParameters() : KleoVarnVParameters(Links{}) {}

KleoVarnVParameters::~KleoVarnVParameters() = default;

// Resets only the notes of what is patched and sends no command: no matrix or recorder connection,
// all switched mixer sources connected, external input in state 1. Later changes patch only the
// difference from these notes, so they must agree with the engine's own patching at this moment.
void KleoVarnVParameters::initConnections()
{
    withRouting([this] {
        for (auto& c : m_connections)
            c.store(-1L, std::memory_order_relaxed);
        for (auto& on : m_mixerConnected)
            on.store(true, std::memory_order_relaxed);
        m_extState.store(1, std::memory_order_relaxed);
        std::fill(std::begin(m_lastWave), std::end(m_lastWave), 0.0f);
    });
    m_loading.store(false, std::memory_order_release);
}

// Runs f with the engine held and returns true, or, when TryHeld refuses, skips f, marks the
// routing stale and returns false. Skipping loses nothing lasting if the wanted value is already
// in the record, because reapplyRouting rebuilds the connections from there; callers therefore
// store first and patch second.
template <typename F>
bool KleoVarnVParameters::withRouting(F&& f)
{
    auto held = [&] {
        // Routing functions call each other, as applyMatrixDestination calls setMatrixRowDest, so
        // holds nest. Only depth 1 looks at the stale mark, and the exchange clears it before
        // reapplying, so a mark set meanwhile causes another round.
        ++m_routingDepth;
        f();
        // The outermost holder patches again for a change an audio callback left for it.
        if (m_routingDepth == 1)
            while (m_routingStale.exchange(false, std::memory_order_acq_rel))
                reapplyRouting();
        // Lowered only after reapplyRouting is done: its own withRouting calls then run at depth 2
        // and do not start the same loop again.
        --m_routingDepth;
    };
    IEngineCommands* engine = m_links.engine;
    if (engine == nullptr)
    {
        // With no engine, f still runs, so the connection notes follow the record.
        held();
        return true;
    }
    if (engine->TryHeld(held))
        return true;
    m_routingStale.store(true, std::memory_order_release);
    return false;
}

// Cheap when nothing is pending. Otherwise the empty function is enough, since the end of
// withRouting does the work; if the engine is refused again, the mark is set again and a later
// call retries.
void KleoVarnVParameters::settleRouting()
{
    if (m_routingStale.load(std::memory_order_acquire))
        withRouting([] {});
}

// Every connection again from the record's values, as their own changes make them.
void KleoVarnVParameters::reapplyRouting()
{
    // These functions compare with the notes before patching a mixer source, so connections that
    // are already right stay untouched while the other commands are sent again.
    for (int osc = 0; osc < 3; ++osc)
        applyOscillator(osc);
    applyNoise();
    applyExternalInput();
    // With the matrix on, the rows are patched directly; applyMatrixSwitch would instead pass
    // every matrix parameter through setParameter and so reach the editor and the recorders as
    // well.
    if (flag(kParamTrappeModul))
    {
        for (int row = 0; row < ParamProgrammeV1::kUsedMatrixRows; ++row)
        {
            applyMatrixDestination(row);
            applyMatrixSource(row);
        }
    }
    else
        applyMatrixSwitch();
    for (int k = 0; k < ParamProgramme::kRecorders; ++k)
        applyRecorder(k, kParamRecorderDest);
}

// The engine receives pointers into the record and plays the curves from there. The record must
// therefore keep its address while the engine uses it, which is why loading overwrites it in place
// instead of replacing it.
void KleoVarnVParameters::SetAutomationCurves()
{
    if (m_links.engine == nullptr)
        return;
    for (int k = 0; k < ParamProgramme::kRecorders; ++k)
        m_links.engine->SetAutomationCurvePtr(k, m_record->Courbe[k].curve);
}

float KleoVarnVParameters::defaultValue(int id)
{
    return sharedManager().getParameter(id, &defaultRecord());
}

float KleoVarnVParameters::appliedValue(int id, float v) const
{
    // A NaN or infinity stored in the record is kept there but never applied; the parameter's
    // default is used instead. Ids without a description are limited to plus or minus kValueLimit.
    if (!std::isfinite(v))
        return defaultValue(id);
    // A level of 1e30 from a damaged preset line would otherwise reach the engine as it is, and
    // the output with it.
    const CParamManager::Desc* d = m_manager.find(id);
    return d != nullptr ? d->applied(v) : std::clamp(v, -kValueLimit, kValueLimit);
}

// The commands and texts read the record through here, whereas getParameter returns the stored
// number untouched, which the chunk, the host and the modified mark need.
float KleoVarnVParameters::recordValue(int id) const
{
    return appliedValue(id, m_manager.getParameter(id, m_record.get()));
}

const ParamChoice* KleoVarnVParameters::choiceOf(int id) const
{
    const ParamRow* row = paramRow(id);
    if (row == nullptr)
        return nullptr;
    // Reads the row's choice list without a check, so call this only for ids whose row has one. A
    // value that matches no entry gives a null pointer, and each caller decides what that means.
    const int index = row->choices->indexOf(recordValue(id));
    return index >= 0 ? &row->choices->entries[index] : nullptr;
}

float KleoVarnVParameters::tempo() const
{
    // The tempo is fetched at the moment a command is built, so a synced delay, LFO or arpeggiator
    // learns of a new tempo only when its command is sent again.
    const double t = m_links.process != nullptr ? m_links.process->GetTempo() : kFreeTempo;
    return (std::isfinite(t) && t > 0.0) ? static_cast<float>(t) : kFreeTempo;
}

// An entry outside the table answers -1, the same as an entry with no connection.
long KleoVarnVParameters::getConnection(int entry) const
{
    return (entry >= 0 && entry < kConnections) ? m_connections[entry].load(std::memory_order_relaxed) : -1;
}

bool KleoVarnVParameters::isMixerSourceConnected(int source) const
{
    return source >= 0 && source < kMixerSwitches && m_mixerConnected[source].load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Parameter application

bool KleoVarnVParameters::isEditorOnly(int id)
{
    // The open page's tick, the recorders' curve-display refreshes, and every id above the
    // record's last: notifications among the editor's widgets, no sound setting.
    return isEditorOnlyParam(id);
}

// The one road by which a changed value reaches the record, the editor, the motion recorders and
// the engine. The order matters: the value is corrected first, the old one is read before it is
// overwritten, and the engine command comes last because it is built from the record.
void KleoVarnVParameters::setParameter(int id, float value)
{
    if (isEditorOnly(id))
    {
        if (IParameterEditor* editor = m_editor.load(std::memory_order_acquire))
            editor->setParameter(id, value);
        return;
    }
    // Under a waveform with a fixed width, a dragged width is replaced here, so the record, the
    // editor and the engine see the same number.
    value = keptValue(id, value);
    const float before = getParameter(id);
    // The comparison below reads the value back instead of using the argument, so the mark follows
    // what the record really holds.
    m_manager.setParameter(id, value, m_record.get());
    // Before the editor hears of it: its toolbar may read the mark back at once.
    if (isPresetSoundParam(id) && !sameStoredValue(before, getParameter(id)))
        m_presetModified.store(true, std::memory_order_release);
    if (IParameterEditor* editor = m_editor.load(std::memory_order_acquire))
        editor->setParameter(id, value);
    // The vocal pad's listener point is not something a motion recorder records.
    if (m_links.engine != nullptr && id >= 0 && id < kParamFirstInternal && id != kParamFormantListenerX &&
        id != kParamFormantListenerY)
        m_links.engine->SetAutomationValueToWrite(id, appliedValue(id, value));
    // Only the id is passed on: the apply functions read the record, often several parameters for
    // one command, and so send a complete and current set.
    applyParameter(id);
}

float KleoVarnVParameters::setParameterAutomated(int id, float value)
{
    // The host records what it is told: a value the record does not keep (a width dragged under
    // a sawtooth) would go into its automation beside the one the sound has.
    const float kept = keptValue(id, value);
    setParameter(id, kept);
    // Ids from kHostParameters up are unknown to the host and are applied without telling it.
    if (id >= 0 && id < kHostParameters && m_links.host != nullptr)
        m_links.host->notifyAutomated(id, kept);
    // The caller needs the number the host was told, to notice whether applying it moved the
    // parameter further.
    return kept;
}

float KleoVarnVParameters::keptValue(int id, float value) const
{
    return keptValueIn(*m_record, id, value);
}

// Works on a record passed in, so holdsSoundOf can ask what a stored preset would keep without
// loading it. Anything but a pulse width returns unchanged.
float KleoVarnVParameters::keptValueIn(const ParamProgramme& record, int id, float value) const
{
    const ParamRow* row = paramRow(id);
    if (row == nullptr || row->apply != ParamApply::kWidth)
        return value;
    // Reads the neighbouring waveform from the same record as the width; taking it from m_record
    // would judge a stored width by the wrong waveform.
    auto in = [&](int other) { return appliedValue(other, m_manager.getParameter(other, &record)); };
    float width = value;
    // With changed false only a fixed-width zone alters the value. Example: with the waveform of
    // oscillator 1 at 0.4, zone 2 of 6, the sawtooth, any width comes back as 0.5; at 0.6, the
    // square, it stays as given.
    if (row->arg < 2)
        ParamToWaveOsc(in(kParamWaveOsc1 + row->arg), &width, nullptr, nullptr, nullptr, false, 0.0f);
    else
        ParamToWaveOsc3(in(kParamRangeOsc3), in(kParamWaveOsc3), &width, nullptr, nullptr, nullptr, false, 0.0f);
    return width;
}

// Compares the current sound with a stored one, parameter by parameter and within the tolerance of
// sameStoredValue. The stored side goes through keptValueIn because setParameter does the same on
// loading; otherwise a preset with an odd width under a sawtooth would look modified at once.
bool KleoVarnVParameters::holdsSoundOf(const ParamProgramme& stored) const
{
    for (int id = m_manager.getNextParameterID(-1); id >= 0; id = m_manager.getNextParameterID(id))
        if (isPresetSoundParam(id) &&
            !sameStoredValue(getParameter(id), keptValueIn(stored, id, m_manager.getParameter(id, &stored))))
            return false;
    return true;
}

// Sets the mark afresh in either direction; with no stored record to compare against, the sound
// counts as unmodified.
void KleoVarnVParameters::markAgainst(const ParamProgramme* stored)
{
    m_presetModified.store(stored != nullptr && !holdsSoundOf(*stored), std::memory_order_release);
}

float KleoVarnVParameters::getParameter(int id) const
{
    return m_manager.getParameter(id, m_record.get());
}

IHostDisplay::HostValues KleoVarnVParameters::hostValues() const
{
    IHostDisplay::HostValues values{};
    for (int id = 0; id < kHostParameters; ++id)
        values[static_cast<std::size_t>(id)] = getParameter(id);
    return values;
}

void KleoVarnVParameters::setParameterFromHost(int index, float value)
{
    // Indices outside the host's range are dropped, so a host cannot reach the internal ids that
    // follow its own.
    if (index >= 0 && index < kHostParameters)
        setParameter(index, value);
}

float KleoVarnVParameters::getParameterFromHost(int index) const
{
    return (index >= 0 && index < kHostParameters) ? getParameter(index) : 0.0f;
}

void KleoVarnVParameters::getParameterNameFromHost(int index, char* text, std::size_t capacity) const
{
    if (index >= 0 && index < kHostParameters)
        m_manager.getParameterName(index, text, capacity);
    else if (text != nullptr && capacity > 0)
        text[0] = '\0';
}

// Without an engine the command is dropped, which lets the apply functions build and send without
// checking the link themselves.
void KleoVarnVParameters::send(ParamKleo& p, long code)
{
    if (m_links.engine != nullptr)
        m_links.engine->Parametrage(&p, code);
}

// Overwrites p.voice and leaves it at the last voice; the other fields stay, so the caller can
// change one and send the same record again.
void KleoVarnVParameters::sendPerVoice(ParamKleo& p, long code)
{
    for (int v = 0; v < kVoices; ++v)
    {
        p.voice = v;
        send(p, code);
    }
}

void KleoVarnVParameters::applyParameter(int id)
{
    // Ids without a row have nothing to send; their value is already stored.
    const ParamRow* row = paramRow(id);
    if (row == nullptr)
        return;
    IEngineCommands* engine = m_links.engine;
    const int arg = row->arg;
    switch (row->apply)
    {
    case ParamApply::kVolume: applyVolume(); return;
    case ParamApply::kGlide: applyGlide(); return;
    case ParamApply::kMasterTune: applyMasterTune(); return;
    case ParamApply::kDetune: GestionDetune(); return;
    case ParamApply::kChorus: applyChorus(); return;
    case ParamApply::kDelayLeft: applyDelayLeft(); return;
    case ParamApply::kDelayRight: applyDelayRight(); return;
    case ParamApply::kDelayLevel: applyDelayLevel(); return;
    // The on switch is part of all three delay commands and the sync switch of both channel
    // commands, so a switch sends the three together.
    case ParamApply::kDelaySwitches:
        applyDelayLeft();
        applyDelayRight();
        applyDelayLevel();
        return;
    case ParamApply::kBend:
    {
        ParamKleo p;
        // The centred control becomes -1..1: 0 is full down, 0.5 is 0 and 1 is full up.
        p.bend = recordValue(id) * 2.0f - 1.0f;
        send(p, row->code);
        return;
    }
    case ParamApply::kWheel:
    {
        ParamKleo p;
        p.wheel = recordValue(id);
        send(p, row->code);
        return;
    }
    case ParamApply::kModRouting:
    {
        ParamKleo p;
        fillModulationRouting(p);
        sendPerVoice(p, row->code);
        return;
    }
    case ParamApply::kModRoutingAll:
    {
        // The engine applies this command to every voice.
        ParamKleo p;
        fillModulationRouting(p);
        p.voice = kVoices - 1;
        send(p, row->code);
        return;
    }
    case ParamApply::kFine:
    {
        ParamKleo p;
        p.value = ParamToFineTuneOsc(recordValue(id));
        sendPerVoice(p, row->code);
        return;
    }
    case ParamApply::kMixerLevels: applyMixerLevels(); return;
    case ParamApply::kWidth:
    {
        // A width change re-sends the waveform without reference to a previous one, so the
        // user's width is kept.
        ParamKleo p;
        float width = recordValue(id);
        const float before = width;
        if (arg < 2)
            ParamToWaveOsc(recordValue(kParamWaveOsc1 + arg), &width, &p, nullptr, nullptr, false, 0.0f);
        else
            ParamToWaveOsc3(recordValue(kParamRangeOsc3), recordValue(kParamWaveOsc3), &width, &p, nullptr, nullptr,
                            false, 0.0f);
        // Goes straight to the record. setParameter would arrive in this case again, and the value
        // must be stored before anyone reads the width back.
        if (width != before)
            m_manager.setParameter(id, width, m_record.get());
        sendPerVoice(p, row->code);
        return;
    }
    case ParamApply::kFilter: applyFilter(); return;
    case ParamApply::kFilterEnvelope: applyFilterEnvelope(); return;
    case ParamApply::kAmplifierEnvelope: applyAmplifierEnvelope(); return;
    case ParamApply::kLfo: applyLfo(); return;
    case ParamApply::kMatrixAmount:
    {
        ParamKleo p;
        p.row = arg;
        p.level = ParamToGainModul(recordValue(id), 0);
        sendPerVoice(p, row->code);
        return;
    }
    // From here the formant settings use direct engine calls instead of a ParamKleo, so each one
    // checks the engine pointer itself; arg is the number of the point.
    case ParamApply::kFormantX:
        if (engine != nullptr)
            engine->SetPosFormantX(arg, recordValue(id));
        return;
    case ParamApply::kFormantY:
        if (engine != nullptr)
            engine->SetPosFormantY(arg, recordValue(id));
        return;
    case ParamApply::kFormantDryWet:
        if (engine != nullptr)
            engine->SetFormantDryWet(recordValue(id));
        return;
    case ParamApply::kFormantQ:
        if (engine != nullptr)
            engine->SetFormantQ(recordValue(id));
        return;
    case ParamApply::kFormantLfoRate:
        if (engine != nullptr)
            engine->SetFormantLfoRate(recordValue(id));
        return;
    case ParamApply::kFormantLfoState:
        if (engine != nullptr)
            engine->SetFormantLfoState(recordValue(id));
        return;
    case ParamApply::kFormantFilter:
        // The switch is a whole number (its integer part); anything from 1 up is on.
        if (engine != nullptr)
            engine->SetEtat2DFormantFilter(recordValue(id) >= 1.0f ? 1 : 0);
        return;
    case ParamApply::kRecorderSection:
        if (engine != nullptr)
            engine->SetEtatAutomationRecorder(recordValue(id));
        return;
    // The command carries both the glide switch and the pedal switch, so either one sends the
    // current state of the pair.
    case ParamApply::kPedalGlide:
    {
        ParamKleo p;
        p.op = flag(kParamOnGlide);
        p.option = flag(kParamPedalGlide);
        send(p, row->code);
        return;
    }
    case ParamApply::kPedalRelease:
    {
        ParamKleo p;
        p.op = flag(kParamOnRelease);
        p.option = flag(kParamPedalRelease);
        send(p, row->code);
        return;
    }
    case ParamApply::kTestTone:
    {
        ParamKleo p;
        p.op = flag(id);
        send(p, row->code);
        return;
    }
    case ParamApply::kArpeggiator: applyArpeggiator(); return;
    case ParamApply::kBendRange:
    {
        ParamKleo p;
        p.op = flag(kParamPitchBendActif);
        // The range is a fraction of two octaves; the engine turns it into whole semitones.
        p.bend = clampUnit(recordValue(kParamPitchBendCoarse), 0.0f, 1.0f);
        send(p, row->code);
        return;
    }
    case ParamApply::kMatrixSwitch: applyMatrixSwitch(); return;
    case ParamApply::kSelectors: applySelectors(id); return;
    case ParamApply::kOscillator: applyOscillator(arg); return;
    case ParamApply::kSyncOsc2:
    {
        ParamKleo p;
        p.syncOsc2 = flag(id);
        sendPerVoice(p, row->code);
        return;
    }
    case ParamApply::kNoise: applyNoise(); return;
    case ParamApply::kExternalInput: applyExternalInput(); return;
    case ParamApply::kKeyboardFollow: applyKeyboardFollow(); return;
    case ParamApply::kVoiceMode: applyVoiceMode(); return;
    case ParamApply::kSoftClipping: applySoftClipping(); return;
    case ParamApply::kMatrixDestination: applyMatrixDestination(arg); return;
    case ParamApply::kMatrixSource: applyMatrixSource(arg); return;
    case ParamApply::kRecorder: applyRecorder(arg, (id - kParamRecorderFirst) % kParamRecorderStride); return;
    }
}

void KleoVarnVParameters::applyVolume()
{
    ParamKleo p;
    p.level = ParamToLevelOsc(recordValue(kParamVolume), 0.0f);
    sendPerVoice(p, kEngineOutputLevel);
}

void KleoVarnVParameters::applyGlide()
{
    ParamKleo p;
    p.glideTime = ParamToMilliSecPort(recordValue(kParamPortamento));
    p.op = flag(kParamOnGlide);
    p.option = 0;
    send(p, kEngineGlide);
}

void KleoVarnVParameters::applyMasterTune()
{
    ParamKleo p;
    p.value = ParamToFineTune(recordValue(kParamTune));
    send(p, kEngineMasterTune);
}

// Splits one knob into a detune and a drift amount, by voice mode. With d = 0.3, poly sends detune
// 0.4 and drift 0.31, mono sends detune 0.1 and drift 0.61, and unison sends detune 0.31 and drift
// 0.7. The added constants keep both above 0 when the knob is at 0, and poly wins when both
// switches are on.
void KleoVarnVParameters::GestionDetune()
{
    const float d = recordValue(kParamDetuneVoies);
    const bool poly = flag(kParamPolyOn);
    const bool unison = flag(kParamUnissonOn);
    ParamKleo p;
    if (poly)
    {
        p.value = 0.1f + d;
        send(p, kEngineDetune);
        p.value = 0.01f + d;
        send(p, kEngineDrift);
    }
    else if (!unison)
    {
        p.value = 0.1f;
        send(p, kEngineDetune);
        p.value = 2.0f * d + 0.01f;
        send(p, kEngineDrift);
    }
    else
    {
        p.value = 2.0f * d + 0.1f;
        send(p, kEngineDrift);
        p.value = 0.01f + d;
        send(p, kEngineDetune);
    }
}

void KleoVarnVParameters::applyChorus()
{
    ParamKleo p;
    p.option = flag(kParamOnChorus);
    p.shape = Zone(recordValue(kParamTypeChorus), 3);
    p.speed = ParamToLowFreqChor(recordValue(kParamSpeedChorus));
    p.amount = recordValue(kParamDepthChorus);
    p.dryWet = recordValue(kParamDryWetChorus);
    send(p, kEngineChorus);
}

// Fills all three fields in both cases: an unsynced command carries a neutral tempo and ratio
// instead of whatever the record held before.
void KleoVarnVParameters::fillTempoSync(ParamKleo& p, bool sync, float ratio) const
{
    if (sync)
    {
        p.sync = 1;
        p.tempo = tempo();
        p.ratio = ratio;
    }
    else
    {
        p.sync = 0;
        p.tempo = kFreeTempo;
        p.ratio = 1.0f;
    }
}

void KleoVarnVParameters::fillDelayChannel(ParamKleo& p, int speedId, int depthId) const
{
    // One knob feeds both readings, and sync tells which applies. At 0.5 it gives factor 1 (zone 8
    // of 17) and a period of 500 ms.
    const float speed = recordValue(speedId);
    fillTempoSync(p, flag(kParamSyncDelai), ParamToSyncLfo(speed));
    p.period = ParamToMilliSecDelaiSte(speed);
    p.level = recordValue(depthId);
}

void KleoVarnVParameters::applyDelayLeft()
{
    ParamKleo p;
    p.option = flag(kParamOnDelai);
    fillDelayChannel(p, kParamSpeedDelaiLeft, kParamDepthDelaiLeft);
    send(p, kEngineDelayLeft);
}

void KleoVarnVParameters::applyDelayRight()
{
    ParamKleo p;
    p.option = flag(kParamOnDelai);
    fillDelayChannel(p, kParamSpeedDelaiRight, kParamDepthDelaiRight);
    send(p, kEngineDelayRight);
}

void KleoVarnVParameters::applyDelayLevel()
{
    ParamKleo p;
    p.option = flag(kParamOnDelai);
    p.amount = recordValue(kParamDryWetDelai);
    send(p, kEngineDelayLevel);
}

void KleoVarnVParameters::fillModulationRouting(ParamKleo& p) const
{
    p.modOsc = flag(kParamModulOsc);
    p.op = flag(kParamModulFiltre);
    p.keyOsc3 = flag(kParamKeybOsc3);
    p.keyOsc2 = flag(kParamKeybOsc2);
    p.modMix = recordValue(kParamMixeModulation);
}

// Sends all five channels at once because the soft-clipping switch selects the table for each of
// them.
void KleoVarnVParameters::applyMixerLevels()
{
    const float soft = recordValue(kParamSoftDist);
    ParamKleo p;
    for (int c = 0; c < 5; ++c)
    {
        p.row = c;
        p.level = ParamToLevelOsc(recordValue(kMixerLevelId[c]), soft);
        sendPerVoice(p, kEngineMixerLevel);
    }
}

void KleoVarnVParameters::applySoftClipping()
{
    ParamKleo p;
    p.option = flag(kParamSoftDist);
    for (int row = 0; row < 5; ++row)
    {
        p.row = row;
        send(p, kEngineSoftClip);
    }
    // The level table depends on the switch, so the levels must follow: a level parameter of 1.0
    // stands for 2.0 without soft clipping and 6.0 with it.
    applyMixerLevels();
}

void KleoVarnVParameters::applyFilter()
{
    ParamKleo p;
    p.cutOff = ParamToFreq(recordValue(kParamCutOff));
    p.emphasis = ParamToResonnance(recordValue(kParamEmphasis));
    sendPerVoice(p, kEngineFilter);
    p.amount = recordValue(kParamAmount);
    sendPerVoice(p, kEngineFilterContour);
}

// Row 0 addresses the filter's envelope and row 1 the amplifier's; both use the same engine
// command. There is no release knob, so the decay time fills slot 2, the release, as well as slot
// 1.
void KleoVarnVParameters::applyFilterEnvelope()
{
    ParamKleo p;
    p.row = 0;
    const float decay = ParamToMilliSecDecayVcf(recordValue(kParamTempsDecayVcf));
    p.envelope[0] = ParamToMilliSecAttaqueVcf(recordValue(kParamTempsAttaqueVcf));
    p.envelope[1] = decay;
    p.envelope[2] = decay;
    p.envelope[3] = 0.0f;
    p.envelope[4] = 1.0f;
    // ParamToSustainLevel already gives the level 0..1 the envelope takes.
    p.envelope[5] = ParamToSustainLevel(recordValue(kParamLevelSustainVcf));
    sendPerVoice(p, kEngineEnvelope);
}

void KleoVarnVParameters::applyAmplifierEnvelope()
{
    ParamKleo p;
    p.row = 1;
    const float decay = ParamToMilliSecDecayVca(recordValue(kParamTempsDecayVca));
    p.envelope[0] = ParamToMilliSecAttaqueVca(recordValue(kParamTempsAttaqueVca));
    p.envelope[1] = decay;
    // The decay knob at its very top holds released notes.
    p.envelope[2] = recordValue(kParamTempsDecayVca) == 1.0f ? kHoldRelease : decay;
    p.envelope[3] = 0.0f;
    p.envelope[4] = 1.0f;
    p.envelope[5] = ParamToSustainLevel(recordValue(kParamLevelSustainVca));
    sendPerVoice(p, kEngineEnvelope);
}

void KleoVarnVParameters::applyLfo()
{
    ParamKleo p;
    char text[kChoiceTextSize];
    ParamToWaveLfo(recordValue(kParamLfoWaveExt), &p, text);
    const float rate = recordValue(kParamLfoRate);
    // The rate knob is read twice, as a frequency and as a tempo factor, and both go out in one
    // command with the sync flag.
    p.speed = ParamToFreqLfo(rate);
    fillTempoSync(p, flag(kParamLfoSync), ParamToSyncLfo(rate));
    send(p, kEngineLfo);
}

void KleoVarnVParameters::applyArpeggiator()
{
    // Maps the three knob zones to engine codes whose order differs: zones 0, 1 and 2 send 0, 2
    // and 1.
    static constexpr long kHold[3] = {0, 2, 1};
    ParamKleo p;
    p.arpOn = flag(kParamArpPlay);
    p.hold = kHold[Zone(recordValue(kParamArpHold), 3)];
    // The engine's mode numbers run against the knob: zone 0, shown as "key match ", sends 4, and
    // zone 4 sends 0. The text list in ParamToValue is in zone order, so a change here must be
    // matched there.
    p.arpMode = 4 - Zone(recordValue(kParamArpMode), 5);
    // Five zones become counts from 1 to 5: a value of 0.5 lies in zone 2 and gives 3 octaves.
    p.octaves = 1 + Zone(recordValue(kParamArpOctave), 5);
    p.repeats = 1 + Zone(recordValue(kParamArpRepeat), 5);
    // Higher speed values step faster: the curves are read backwards.
    const float speed = 1.0f - recordValue(kParamArpSpeed);
    // At full speed the reversed value is 0, which gives factor 8 and a period of 0.2 ms; at the
    // bottom it is 1, with factor -8 and 5000 ms.
    fillTempoSync(p, flag(kParamArpSync), ParamToSyncArp(speed));
    p.period = ParamToMilliSecDelaiSte(speed);
    send(p, kEngineArpeggiator);
}

void KleoVarnVParameters::patchMixerSource(int source, bool on)
{
    // Patches only on a real change, so sending a record again neither connects a source twice nor
    // releases one that is not there. source indexes the tables unchecked and must be one of the
    // switched sources.
    if (m_mixerConnected[source] == on)
        return;
    if (IEngineCommands* engine = m_links.engine)
    {
        // One hold of the engine for the 32 voices, not one per connection.
        engine->Exclusive([&] {
            // The two engine calls take their ends in opposite order: connecting names the output
            // first, releasing names the input first.
            for (int v = 0; v < kVoices; ++v)
            {
                if (on)
                    engine->ValideConnection(kMixerSourceOutput[source], mixerChannelInput(source), v);
                else
                    engine->LibereConnectionEntree(mixerChannelInput(source), kMixerSourceOutput[source], v);
            }
        });
    }
    m_mixerConnected[source] = on;
}

void KleoVarnVParameters::applyOscillator(int osc)
{
    // If the engine is refused, the whole body is skipped, m_lastWave included. A later reapply
    // then still compares with the old waveform and can reset the width as the change required.
    withRouting([&] {
        static constexpr int kOnId[3] = {kParamOnOsc1, kParamOnOsc2, kParamOnOsc3};
        static constexpr int kWaveId[3] = {kParamWaveOsc1, kParamWaveOsc2, kParamWaveOsc3};
        static constexpr int kWidthId[3] = {kParamWidthOsc1, kParamWidthOsc2, kParamWidthOsc3};

        patchMixerSource(osc, flag(kOnId[osc]));

        ParamKleo p;
        if (osc == 0)
            ParamToRangeOsc(recordValue(kParamRangeOsc1), 0.5f, &p, nullptr);  // oscillator 1 has no coarse control
        else if (osc == 1)
            ParamToRangeOsc(recordValue(kParamRangeOsc2), recordValue(kParamAccordOsc2), &p, nullptr);
        else
            ParamToRangeOsc3(recordValue(kParamRangeOsc3), recordValue(kParamAccordOsc3), &p, nullptr);
        // Must go out before the waveform is filled in: the same record is used again, and for
        // oscillator 3 the waveform overwrites option, which here tells LowMono from Low.
        sendPerVoice(p, kEngineRangeOsc1 + osc);

        // A new waveform zone resets the width, except while a whole record is re-sent: the
        // record's width is then the one to keep.
        const float wave = recordValue(kWaveId[osc]);
        const bool changed = !m_loading.load(std::memory_order_acquire);
        float width = recordValue(kWidthId[osc]);
        const float before = width;
        if (osc < 2)
            ParamToWaveOsc(wave, &width, &p, nullptr, nullptr, changed, m_lastWave[osc]);
        else
            ParamToWaveOsc3(recordValue(kParamRangeOsc3), wave, &width, &p, nullptr, nullptr, changed, m_lastWave[osc]);
        // A reset width is written back directly so that the record, and with it the host and the
        // next save, agrees with the sound. The editor interface finds it by comparing the host
        // parameters before and after the change.
        if (width != before)
            m_manager.setParameter(kWidthId[osc], width, m_record.get());
        sendPerVoice(p, kEngineWaveOsc1 + osc);
        // Remembered during loading too, so the first change by hand afterwards is compared with
        // the loaded waveform and not with the one before it.
        m_lastWave[osc] = wave;
    });
}

void KleoVarnVParameters::applyNoise()
{
    withRouting([&] {
        patchMixerSource(kNoise, flag(kParamOnNoise));
        ParamKleo p;
        p.op = flag(kParamOnRose) ? 5 : 3;  // pink or white
        send(p, kEngineNoiseColour);
    });
}

void KleoVarnVParameters::applyExternalInput()
{
    withRouting([&] {
        // Knob zones 0, 1 and 2 mean states 0, 2 and 1: nothing, the low-passed amplifier output,
        // and the external input. The second table gives the port of each state.
        static constexpr int kStateOfZone[3] = {0, 2, 1};
        static constexpr long kSourceOfState[3] = {kNoPort, kOutExternalInput, kOutVcaLowPassed};
        const int state = kStateOfZone[Zone(recordValue(kParamOnExt), 3)];
        // Returning on an unchanged state keeps a repeated send from releasing and reconnecting
        // the same port.
        if (state == m_extState)
            return;
        if (IEngineCommands* engine = m_links.engine)
        {
            engine->Exclusive([&] {
                for (int v = 0; v < kVoices; ++v)
                {
                    // The old source is released before the new one is connected, using the
                    // remembered state; m_extState must change only after this loop, or the wrong
                    // port would be released.
                    if (m_extState != 0)
                        engine->LibereConnectionEntree(mixerChannelInput(kExternalMixerChannel),
                                                       kSourceOfState[m_extState], v);
                    if (state != 0)
                        engine->ValideConnection(kSourceOfState[state], mixerChannelInput(kExternalMixerChannel), v);
                }
            });
        }
        m_extState = state;
    });
}

void KleoVarnVParameters::applyKeyboardFollow()
{
    const bool one = flag(kParamKeybFollow1On);
    const bool two = flag(kParamKeybFollow2On);
    ParamKleo p;
    p.op = (one || two) ? 1 : 0;
    // The two switches add up: 4 for the first, 8 for the second and 12 for both.
    p.amount = (one ? 4.0f : 0.0f) + (two ? 8.0f : 0.0f);
    send(p, kEngineKeyTracking);
}

// Stored values 0 to 7 mean 1 to 8 voices, 8 means 16 and 9 means 32. A fraction below 8 is cut,
// so 2.7 gives 3; anything else, such as 8.5, a negative number or a NaN, gives a single voice.
long KleoVarnVParameters::voiceCount(float n)
{
    if (n >= 0.0f && n < 8.0f)
        return static_cast<long>(n + 1.0f);
    if (n == 8.0f)
        return 16;
    if (n == 9.0f)
        return 32;
    return 1;
}

long KleoVarnVParameters::midiChannel(float value)
{
    // 0 listens to every channel, 1..16 to one; anything else would match no channel at all
    // and leave the instance deaf, so it listens to every channel instead.
    return (value >= 0.0f && value < 17.0f) ? static_cast<long>(value) : 0;
}

void KleoVarnVParameters::applyVoiceMode()
{
    // As with the arpeggiator's hold, the zone order and the engine's codes differ: zones 0, 1 and
    // 2 send 0, 2 and 1.
    static constexpr long kLegato[3] = {0, 2, 1};
    ParamKleo p;
    p.legato = kLegato[Zone(recordValue(kParamModeLegato), 3)];
    const long count = voiceCount(recordValue(kParamNbrVoies));
    if (!flag(kParamPolyOn))
    {
        // The mono zone is a whole number: 0, 1 or anything else.
        const float zone = recordValue(kParamModeZone);
        // Fractions are cut as in a conversion to an integer, but by comparison: 0.5 selects mode
        // 4, 1.2 mode 5 and 2 mode 6. In mono the stored voice count matters only with unison;
        // otherwise one voice is sent.
        p.voiceMode = (zone > -1.0f && zone < 1.0f) ? 4 : ((zone >= 1.0f && zone < 2.0f) ? 5 : 6);
        p.count = flag(kParamUnissonOn) ? count : 1;
    }
    else
    {
        p.voiceMode = 1;
        p.count = count;
    }
    // The detune split depends on the same poly and unison switches, so it is sent again with
    // every change of mode.
    GestionDetune();
    send(p, kEngineVoiceCount);
    send(p, kEngineVoiceMode);

    const long channel = midiChannel(recordValue(kParamCanalMidi));
    if (m_links.process != nullptr)
        m_links.process->SetSelectedMidiChannel(channel);
    // A local copy of the channel, which GetMidiChannel returns when there is no process link.
    m_midiChannel = channel;
}

void KleoVarnVParameters::ChangeMidiChannel(long channel)
{
    // Writes the record directly, so neither the editor nor the modified mark hears of it. The
    // record takes the number as given, while the selected channel becomes 0, meaning all
    // channels, for anything outside 0..16.
    m_manager.setParameter(kParamCanalMidi, static_cast<float>(channel), m_record.get());
    const long selected = (channel >= 0 && channel <= 16) ? channel : 0;
    if (m_links.process != nullptr)
        m_links.process->SetSelectedMidiChannel(selected);
    m_midiChannel = selected;
}

long KleoVarnVParameters::GetMidiChannel() const
{
    return m_links.process != nullptr ? m_links.process->GetSelectedMidiChannel() : m_midiChannel;
}

void KleoVarnVParameters::applyMatrixSwitch()
{
    withRouting([&] {
        if (flag(kParamTrappeModul))
        {
            // Turning the matrix on sends every matrix parameter its own stored value, which
            // patches the rows, sends the amounts and refreshes the editor. The values do not
            // change, so the modified mark stays as it is.
            for (int id = kParamMatrixFirst; id <= kParamMatrixLast; ++id)
                setParameter(id, getParameter(id));
            return;
        }
        IEngineCommands* engine = m_links.engine;
        for (int row = 0; row < ParamProgrammeV1::kUsedMatrixRows; ++row)
        {
            // Turning it off releases what the notes say is patched. The choices stay in the
            // record, so switching on again brings the same routing back.
            const long destination = m_connections[kMatrixDestinations + row];
            const long source = m_connections[kMatrixSources + row];
            if (engine != nullptr)
            {
                for (int v = 0; v < kVoices; ++v)
                {
                    if (destination >= 0)
                        engine->LibereConnectionEntree(destination, matrixRowOutput(row), v);
                    if (source >= 0)
                        engine->LibereConnectionEntree(matrixRowInput(row), source, v);
                }
            }
            // With the entries at -1, the next repatch finds no old connection to release; left as
            // they were, it would release one that is already gone.
            m_connections[kMatrixDestinations + row] = -1;
            m_connections[kMatrixSources + row] = -1;
        }
    });
}

void KleoVarnVParameters::applyMatrixDestination(int row)
{
    withRouting([&] {
        // While the matrix is off a new destination is only stored; applyMatrixSwitch patches it
        // when the matrix comes on.
        if (!flag(kParamTrappeModul))
            return;
        // Each row has two neighbouring ids, destination first: row 2 uses kParamMatrixFirst + 4
        // and + 5. A destination that matches no choice leaves the present connection in place.
        if (const ParamChoice* chosen = choiceOf(kParamMatrixFirst + 2 * row))
            setMatrixRowDest(row, static_cast<int>(chosen->target));
    });
}

void KleoVarnVParameters::applyMatrixSource(int row)
{
    withRouting([&] {
        if (!flag(kParamTrappeModul))
            return;
        const ParamChoice* chosen = choiceOf(kParamMatrixFirst + 1 + 2 * row);
        if (chosen == nullptr)
        {
            // Unlike a destination, an unknown source is corrected in the record to "none" and
            // disconnected, so the record and the patching agree.
            m_manager.setParameter(kParamMatrixFirst + 1 + 2 * row, static_cast<float>(kSrcNone), m_record.get());
            setMatrixRowSource(row, kNoPort);
            return;
        }
        setMatrixRowSource(row, static_cast<int>(chosen->target));
    });
}

// Moves one connection of every voice: the old one goes (when there was one), the new one comes
// (when one is wanted). A negative end means "no connection".
void KleoVarnVParameters::repatchEveryVoice(long oldSource, long oldDest, long newSource, long newDest)
{
    IEngineCommands* engine = m_links.engine;
    if (engine == nullptr)
        return;
    // One hold spans all the voices, and in each the old connection goes before the new one comes.
    engine->Exclusive([&] {
        for (int v = 0; v < kVoices; ++v)
        {
            if (oldSource >= 0 && oldDest >= 0)
                engine->LibereConnectionEntree(oldDest, oldSource, v);
            if (newSource >= 0 && newDest >= 0)
                engine->ValideConnection(newSource, newDest, v);
        }
    });
}

int KleoVarnVParameters::setMatrixRowDest(int row, int input)
{
    if (row < 0 || row >= ParamProgrammeV1::kUsedMatrixRows)
        return -1;
    withRouting([&] {
        // The row's own output is the fixed end and the destination moves. The old end must be
        // read before the entry is overwritten, since it is the only note of what to release.
        const long old = m_connections[kMatrixDestinations + row];
        repatchEveryVoice(matrixRowOutput(row), old, matrixRowOutput(row), input);
        m_connections[kMatrixDestinations + row] = input;
    });
    return input;
}

int KleoVarnVParameters::setMatrixRowSource(int row, int output)
{
    if (row < 0 || row >= ParamProgrammeV1::kUsedMatrixRows)
        return -1;
    withRouting([&] {
        const long old = m_connections[kMatrixSources + row];
        // Here the row's input is the fixed end and the source moves, so the new output takes the
        // source's place in both pairs.
        repatchEveryVoice(old, matrixRowInput(row), output, matrixRowInput(row));
        m_connections[kMatrixSources + row] = output;
    });
    return output;
}

// Same pattern as the matrix rows, with the recorder's output as the fixed end. An unknown
// recorder returns -1 and patches nothing.
int KleoVarnVParameters::setAutomationRecorderDest(int recorder, int input)
{
    if (recorder < 0 || recorder >= ParamProgramme::kRecorders)
        return -1;
    withRouting([&] {
        const long old = m_connections[kRecorderDestinations + recorder];
        repatchEveryVoice(recorderOutput(recorder), old, recorderOutput(recorder), input);
        m_connections[kRecorderDestinations + recorder] = input;
    });
    return input;
}

void KleoVarnVParameters::applyRecorder(int k, int j)
{
    const int id = recorderParamId(k, j);
    if (j == kParamRecorderDest)
    {
        // A destination that matches no choice keeps the present patching.
        if (const ParamChoice* chosen = choiceOf(id))
            setAutomationRecorderDest(k, static_cast<int>(chosen->target));
        return;
    }
    IEngineCommands* engine = m_links.engine;
    const float value = recordValue(id);
    if (j == kParamRecorderStart || j == kParamRecorderStop)
    {
        // The locator table holds the four start positions first and the four stop positions after
        // them: the start of recorder 2 is entry 2 and its stop entry 6. It is updated even
        // without an engine, because the editor reads it.
        setLocator(j == kParamRecorderStart ? k : 4 + k, value);
        if (engine != nullptr)
            engine->SetAutomationRecorderLocatorPos(k, j - kParamRecorderStart, value);
        return;
    }
    if (engine == nullptr)
        return;
    switch (j)
    {
    case kParamRecorderLoop: engine->SetAutomationRecorderLoop(k, value); break;
    case kParamRecorderQuant:
    {
        // A value outside the list quantises nothing, as "Off" does.
        const ParamChoice* chosen = choiceOf(id);
        engine->SetAutomationRecorderQuantValue(k, chosen != nullptr ? static_cast<float>(chosen->target) : 0.0f);
        break;
    }
    case kParamRecorderSpeed: engine->SetAutomationRecorderSpeed(k, value); break;
    case kParamRecorderRead: engine->SetAutomationRecorderRead(k, value); break;
    case kParamRecorderWrite: engine->SetAutomationRecorderWrite(k, value); break;
    case kParamRecorderAmount: engine->SetAutomationRecorderAmount(k, value); break;
    default: break;  // the curve and the two reserved settings are stored only
    }
}

void KleoVarnVParameters::applySelectors(int id)
{
    IPresetSelection* presets = m_links.presets;
    if (presets == nullptr)
        return;
    // index = count x selector + 0.5, truncated, limited to the count; computed in float and
    // checked before the conversion, whatever the stored value.
    auto index = [](float selector, long count) -> long {
        // An empty list gives index 0 before any arithmetic.
        if (count <= 0)
            return 0;
        // Example with 10 entries: 0.5 gives 5.5 and so entry 5, while 1.0 gives 10.5 and is held
        // at entry 9. The first test is written so that a NaN also ends at entry 0.
        const float x = static_cast<float>(count) * selector + 0.5f;
        if (!(x >= 1.0f))
            return 0;
        if (x >= static_cast<float>(count))
            return count - 1;
        return static_cast<long>(x);
    };

    // The selectors form a chain: a bank change selects the sub-bank and the preset again, a
    // sub-bank change the preset too, and a preset change only itself. The present positions stand
    // in for the levels above the one that changed.
    long bank = presets->GetIndiceFichier();
    long subBank = presets->GetIndiceBanque();
    if (id == kParamBankSelector)
    {
        const long count = presets->GetNbrFichiers();
        bank = index(recordValue(kParamBankSelector), count);
        presets->SelectBank(bank, count);
    }
    // Relies on the bank selector's id being the lowest and the preset selector's the highest of
    // the three.
    if (id <= kParamSubBankSelector)
    {
        const long count = presets->GetNbrBanque(bank);
        subBank = index(recordValue(kParamSubBankSelector), count);
        presets->SelectSubBank(subBank, count);
    }
    // Counted only now, because the number of presets depends on the bank and sub-bank just
    // chosen. The load below happens only when one was requested, and the request is used up by
    // it; during a re-send it is left pending.
    const long count = presets->GetNbrInstrument(bank, subBank);
    presets->SelectPreset(index(recordValue(kParamPresetSelector), count), count);

    // A record being re-sent only repositions: a pending program-change request must not load
    // a preset over the record that is being restored.
    if (m_resending.load(std::memory_order_acquire) == 0 && m_loadRequest.exchange(false, std::memory_order_acq_rel))
        presets->ReadModularParameter();
}

// Copies the values and does not keep the pointer. Being handed the table this object already owns
// is a normal case and does nothing.
void KleoVarnVParameters::setLocatorHandler(const float* table)
{
    if (table == nullptr || table == m_locatorTable)
        return;
    for (int i = 0; i < kLocators; ++i)
        setLocator(i, CurvePoints::Load(table, i));
}

float KleoVarnVParameters::getLocator(int i) const
{
    return (i >= 0 && i < kLocators) ? CurvePoints::Load(m_locatorTable, i) : 0.0f;
}

void KleoVarnVParameters::setLocator(int i, float value)
{
    // A NaN is refused here because clamping would let it through; the old position then stays.
    if (i < 0 || i >= kLocators || std::isnan(value))
        return;
    CurvePoints::Store(m_locatorTable, i, std::clamp(value, -1.0f, 1.0f));
}

void KleoVarnVParameters::SetCurve(long curve, const float* points)
{
    if (points == nullptr)
        return;
    // points must hold kCurvePoints values. They are copied into the record, so the caller keeps
    // its own buffer.
    float* target = m_record->getCurve(static_cast<int>(curve));
    auto copy = [&] { std::memcpy(target, points, sizeof(float) * kCurvePoints); };
    // The engine plays this curve in place: copy it between two blocks.
    if (m_links.engine != nullptr)
        m_links.engine->Exclusive(copy);
    else
        copy();
    // Curves 0 and 1 set their recorder's curve setting to 1 through setParameter, so the editor
    // hears of it; the others hand the engine the curve's address again, with every number but 2
    // going to recorder 3.
    if (curve == 0 || curve == 1)
        setParameter(recorderParamId(static_cast<int>(curve), kParamRecorderCurve), 1.0f);
    else if (m_links.engine != nullptr)
        m_links.engine->SetAutomationCurvePtr(curve == 2 ? 2 : 3, target);
}

// Starts writing on the first recorder that has no curve yet; when all of them have one, nothing
// happens and no recording is overwritten.
void KleoVarnVParameters::autoRecordAutomation()
{
    for (int k = 0; k < ParamProgramme::kRecorders; ++k)
    {
        if (!m_record->isMRCurvePresent(k))
        {
            setParameter(recorderParamId(k, kParamRecorderWrite), 0.75f);
            return;
        }
    }
}

// Only the record changes: the engine and the editor learn of it when the parameters are sent
// again, for instance by setProgram.
void KleoVarnVParameters::AffecteParametre(const char* name, float value, long)
{
    m_manager.AffecteParametre(name, value, m_record.get());
}

// Splits a general id into a type and an index within it: host-side ids keep their number as type
// 2, and those from kParamFirstInternal up count from 0 as type 3. Each output pointer may be
// null.
void KleoVarnVParameters::TransformIndexGeneralToIndex(long id, long* index, long* type, long* base)
{
    const bool internal = id >= kParamFirstInternal;
    if (index != nullptr)
        *index = internal ? id - kParamFirstInternal : id;
    if (type != nullptr)
        *type = internal ? 3 : 2;
    if (base != nullptr)
        *base = internal ? kParamFirstInternal : 0;
}

void KleoVarnVParameters::TransformIndexToIndexGeneral(long* id, long index, long type)
{
    // The way back: index 5 of type 3 becomes kParamFirstInternal + 5, and an unknown type gives
    // -1.
    if (id != nullptr)
        *id = type == 2 ? index : (type == 3 ? index + kParamFirstInternal : -1);
}

// ---------------------------------------------------------------------------------------------
// Display texts

const char* KleoVarnVParameters::ParamToValue(int id)
{
    // The text is built in a member buffer, so the returned pointer is valid only until the next
    // call on the same object; a caller that needs it longer must copy it. Ids without a case
    // return an empty text.
    char* out = m_text;
    constexpr std::size_t size = sizeof m_text;
    out[0] = '\0';
    const float v = recordValue(id);
    const auto d = [](float x) { return static_cast<double>(x); };
    float display = 0.0f;

    switch (id)
    {
    case kParamVolume:
    case kParamLevelOsc1:
    case kParamLevelOsc2:
    case kParamLevelOsc3:
    case kParamLevelNoise:
    case kParamLevelExt:
    {
        // A level of 0 has no logarithm, so it is shown as -200 dB. At the top, 2.0 reads 6.02 dB;
        // the mixer levels are shown from the plain table whatever the soft-clipping switch says.
        const float level = v > 0.0f ? ParamToLevelOsc(v, 0.0f) : 0.0f;
        if (level > 0.0f)
            std::snprintf(out, size, "%.2f dB", 20.0 * std::log10(d(level)));
        else
            std::snprintf(out, size, "-200 dB");
        break;
    }
    case kParamPortamento:
        ParamToMilliSecPort(v, &display);
        std::snprintf(out, size, "%.2f ", d(display));
        break;
    case kParamTune: std::snprintf(out, size, "%.4f ", d((v - 0.5f) * 10.0f)); break;
    case kParamDetuneVoies:
    case kParamDepthChorus:
    case kParamDepthDelaiLeft:
    case kParamDepthDelaiRight:
    case kParamMixeModulation: std::snprintf(out, size, "%.2f ", d(v)); break;
    case kParamSpeedChorus: std::snprintf(out, size, "%.2f Hz", d(ParamToLowFreqChor(v))); break;
    case kParamDryWetChorus:
    case kParamDryWetDelai: std::snprintf(out, size, "Wet:%.2f %% Dry:%.2f %% ", d(100.0f * v), d(100.0f * (1.0f - v))); break;
    case kParamSpeedDelaiLeft:
    case kParamSpeedDelaiRight:
        if (flag(kParamSyncDelai))
            tempoText(out, size, ParamToSyncLfo(v));
        else
            std::snprintf(out, size, "%.2f ms", d(ParamToMilliSecDelaiSte(v)));
        break;
    case kParamPitchWheelControl: std::snprintf(out, size, "%.2f ", d(2.0f * v - 1.0f)); break;
    case kParamModulationWheelControl:
        if (v == 0.0f)
            std::snprintf(out, size, "%.2f no-modulation", d(v));
        else
            std::snprintf(out, size, "%.2f ", d(v));
        break;
    case kParamFineOsc2:
    case kParamFineOsc3:
    {
        // A percentage of a semitone; the two constants make the ends exactly 100 %.
        const float ratio = ParamToFineTuneOsc(v);
        if (v == 0.0f)
            std::snprintf(out, size, "-100 %%");
        else if (v >= 1.0f)
            std::snprintf(out, size, "+100 %%");
        else if (v >= 0.5f)
            std::snprintf(out, size, "+%.4f %% ", (d(ratio) - 1.0) * 1681.71537451);
        else
            std::snprintf(out, size, "-%.4f %%", (1.0 - d(ratio)) * 1781.71537451);
        break;
    }
    case kParamWidthOsc1:
    case kParamWidthOsc2:
    case kParamWidthOsc3:
    case kParamWaveOsc1:
    case kParamWaveOsc2:
    case kParamWaveOsc3:
    {
        // Relies on the width ids lying below the waveform ids and on both groups running in
        // oscillator order.
        const bool widthId = id <= kParamWidthOsc3;
        const int osc = widthId ? id - kParamWidthOsc1 : id - kParamWaveOsc1;
        float width = recordValue(kParamWidthOsc1 + osc);  // a copy: showing a text never changes the record
        char wave[kChoiceTextSize];
        if (osc < 2)
            ParamToWaveOsc(recordValue(kParamWaveOsc1 + osc), &width, nullptr, wave, nullptr, false, 0.0f);
        else
            ParamToWaveOsc3(recordValue(kParamRangeOsc3), recordValue(kParamWaveOsc3), &width, nullptr, wave,
                            nullptr, false, 0.0f);
        // A width names its pulse width, not the waveform it shapes; under a waveform with a fixed
        // width, the one it keeps, which is what the host is told.
        if (widthId)
            std::snprintf(out, size, "%.2f ", d(width));
        else
            std::snprintf(out, size, "%s", wave);
        break;
    }
    case kParamCutOff:
    {
        const float hz = ParamToFreq(v, &display);
        std::snprintf(out, size, "%.2f : %.2f Hz", d(display), d(hz));
        break;
    }
    case kParamEmphasis: std::snprintf(out, size, "%.2f ", d(10.0f * v)); break;
    case kParamAmount: std::snprintf(out, size, "%.2f %%", d(100.0f * v)); break;
    case kParamTempsAttaqueVcf:
    case kParamTempsDecayVcf:
    case kParamTempsAttaqueVca:
    case kParamTempsDecayVca:
        // The same exact comparison as in applyAmplifierEnvelope, so the text says "Note Hold"
        // just when the note is held; change both together.
        if (id == kParamTempsDecayVca && v == 1.0f)
        {
            std::snprintf(out, size, "Note Hold");
            break;
        }
        if (id == kParamTempsAttaqueVcf)
            ParamToMilliSecAttaqueVcf(v, &display);
        else if (id == kParamTempsDecayVcf)
            ParamToMilliSecDecayVcf(v, &display);
        else if (id == kParamTempsAttaqueVca)
            ParamToMilliSecAttaqueVca(v, &display);
        else
            ParamToMilliSecDecayVca(v, &display);
        std::snprintf(out, size, "%.2f ms", d(display));
        break;
    case kParamLevelSustainVcf:
    case kParamLevelSustainVca:
        ParamToSustainLevel(v, &display);
        std::snprintf(out, size, "%.2f ", d(display));
        break;
    case kParamLfoRate:
        if (flag(kParamLfoSync))
            tempoText(out, size, ParamToSyncLfo(v));
        else
            std::snprintf(out, size, "%.2f Hz", d(ParamToFreqLfo(v)));
        break;
    case kParamModulation01Amount:
    case kParamModulation02Amount:
    case kParamModulation03Amount:
    case kParamModulation04Amount:
    case kParamModulation05Amount:
    case kParamModulation06Amount:
    case kParamModulation07Amount:
    case kParamModulation08Amount: std::snprintf(out, size, "%.4f ", d(ParamToGainModul(v, 0))); break;
    case kParamArpMode:
    {
        static constexpr const char* kModes[5] = {"key match ", "Random ", "backward-forward ", "decreasing ",
                                                  "increassing"};
        std::snprintf(out, size, "%s", kModes[Zone(v, 5)]);
        break;
    }
    case kParamArpSpeed:
        // Reads the curves from 1 - v, as applyArpeggiator does, so that the text matches the
        // command.
        if (flag(kParamArpSync))
            tempoText(out, size, ParamToSyncArp(1.0f - v));
        else
            std::snprintf(out, size, "%.2f ms ", d(ParamToMilliSecDelaiSte(1.0f - v)));
        break;
    case kParamArpOctave:
    {
        static constexpr const char* kOctaves[5] = {"1 octave  ", "2 octaves ", "3 octaves ", "4 octaves ",
                                                    "5 octaves "};
        std::snprintf(out, size, "%s", kOctaves[Zone(v, 5)]);
        break;
    }
    case kParamArpRepeat: std::snprintf(out, size, "%d Repeat ", 1 + Zone(v, 5)); break;
    case kParamPitchBendCoarse:
        std::snprintf(out, size, "%.2d semi tone", static_cast<int>(12.0f * clampUnit(v, 0.0f, 1.0f) + 0.5f));
        break;
    case kParamRangeOsc1:
    case kParamRangeOsc2:
    {
        char text[kChoiceTextSize];
        // The text depends on the range alone; 0.5 only fills the coarse argument, which is not
        // read without a record.
        ParamToRangeOsc(v, 0.5f, nullptr, text);
        std::snprintf(out, size, "%s", text);
        break;
    }
    case kParamRangeOsc3:
    {
        char text[kChoiceTextSize];
        ParamToRangeOsc3(v, recordValue(kParamAccordOsc3), nullptr, text);
        std::snprintf(out, size, "%s", text);
        break;
    }
    case kParamAccordOsc2:
    case kParamAccordOsc3:
    {
        char text[kChoiceTextSize];
        // The range decides whether oscillator 3 counts over two or four octaves, so it is passed
        // along with the coarse value.
        ParamToValueAccordOsc(recordValue(id == kParamAccordOsc2 ? kParamRangeOsc2 : kParamRangeOsc3), v, text, id == kParamAccordOsc2);
        std::snprintf(out, size, "%s", text);
        break;
    }
    case kParamLfoWave:
    case kParamLfoWaveExt:
    {
        char text[kChoiceTextSize];
        ParamToWaveLfo(v, nullptr, text);
        std::snprintf(out, size, "%s", text);
        break;
    }
    default: break;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Program record and host chunk

void KleoVarnVParameters::KleoVarnVDefaut()
{
    m_record->setToDefault();
}

long KleoVarnVParameters::getChunk(void** data, bool)
{
    // The current control map's id is written into the record first, so a saved session brings its
    // map back; without a valid id the record keeps the one it has.
    int id = -1;
    if (m_links.controlMap != nullptr && m_links.controlMap->GetCurrentConfigId(&id) && id >= 0)
        m_record->controlMapId = id;
    // Hands out the live record, not a copy. It still belongs to this object, must not be freed by
    // the caller, and changes with the next parameter.
    if (data != nullptr)
        *data = m_record.get();
    return kChunkSize;
}

// Reverses the four bytes of a word: 0x11223344 becomes 0x44332211. Applying it twice restores the
// word.
void KleoVarnVParameters::swapInt(unsigned int* word)
{
    if (word == nullptr)
        return;
    const unsigned int w = *word;
    *word = (w >> 24) | ((w >> 8) & 0x0000FF00u) | ((w << 8) & 0x00FF0000u) | (w << 24);
}

// Judges one value that should lie in 0..1 by reading it in both byte orders. 0.3 is 0x3E99999A
// and reversed is negative, so it says keep. 0.5 is 0x3F000000, and reversed is a tiny positive
// number that also lies in range, so it is undecided, as is 0.
int KleoVarnVParameters::shouldSwapChunk(float probe)
{
    unsigned int bits;
    std::memcpy(&bits, &probe, sizeof bits);
    swapInt(&bits);
    float reversed;
    std::memcpy(&reversed, &bits, sizeof reversed);
    // NaN fails both comparisons.
    const bool asStored = probe >= 0.0f && probe <= 1.0f;
    const bool asReversed = reversed >= 0.0f && reversed <= 1.0f;
    if (asStored == asReversed)
        return kUndecided;
    return asReversed ? kSwap : kKeep;
}

namespace
{
// The bytes go through memcpy because the record is not an array of integers; the word count is
// limited to the record's size.
void swapWords(ParamProgramme& record, std::size_t words)
{
    words = std::min(words, ParamProgrammeLayout::kWords);
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (std::size_t i = 0; i < words; ++i)
    {
        unsigned int w;
        std::memcpy(&w, bytes + 4 * i, 4);
        KleoVarnVParameters::swapInt(&w);
        std::memcpy(bytes + 4 * i, &w, 4);
    }
}
}  // namespace

void KleoVarnVParameters::swapChunk(std::size_t words)
{
    swapWords(*m_record, words);
}

// record must hold its defaults beforehand: only the bytes supplied are overwritten, so a shorter
// chunk leaves the defaults in the rest. Returns the number of bytes taken, at most the record's
// size and rounded down to whole words: 43 bytes give 40.
std::size_t KleoVarnVParameters::RestoreChunk(ParamProgramme& record, const void* data, long byteSize)
{
    if (data == nullptr || byteSize <= 0)
    {
        record.terminateTexts();
        return 0;
    }
    // Whole words only: a trailing part of a word would mix its bytes with the default's.
    std::size_t copied = std::min<std::size_t>(static_cast<std::size_t>(byteSize), ParamProgrammeLayout::kSize);
    copied -= copied % 4;
    std::memcpy(&record, data, copied);

    // Byte order: the first probe whose stored and reversed readings disagree on lying in 0..1
    // decides; none deciding keeps the stored order.
    const float probes[8] = {record.VOLUME,            record.TUNE,
                             record.TEMPS_ATTAQUE_VCF, record.TEMPS_DECAY_VCF,
                             record.LEVEL_SUSTAIN_VCF, record.TEMPS_ATTAQUE_VCA,
                             record.TEMPS_DECAY_VCA,   record.LEVEL_SUSTAIN_VCA};
    for (float probe : probes)
    {
        const int decision = shouldSwapChunk(probe);
        if (decision == kUndecided)
            continue;
        // Swaps only what was copied; the defaults behind it are already in this machine's byte
        // order.
        if (decision == kSwap)
            swapWords(record, copied / 4);
        break;
    }
    // Comes last, since the copied bytes need not end their texts with a zero and later readers
    // depend on one.
    record.terminateTexts();
    return copied;
}

long KleoVarnVParameters::setChunk(const void* data, int byteSize, bool)
{
    KLEO_EXPECT_NOT_RENDER("setChunk");
    // One rewrite of the record at a time (a MIDI program change's load on the audio thread
    // never waits for this guard: it defers itself). The audio callback outputs silence while
    // the process lock is held; the engine is held for the whole rewrite and re-send.
    std::unique_lock<std::recursive_mutex> guard;
    // The order is record guard, process lock, engine. Keep it wherever more than one is taken,
    // since two threads taking them in opposite orders could block each other for good.
    if (m_links.recordGuard != nullptr)
        guard = std::unique_lock<std::recursive_mutex>(*m_links.recordGuard);
    ScopedProcessLock hold(m_links.processLock);
    auto restore = [&] {
        if (m_links.engine != nullptr)
            m_links.engine->PanicReStart();
        // The defaults must come before the copy, because RestoreChunk fills only as much as the
        // chunk holds.
        KleoVarnVDefaut();
        int id = 0;
        // Also set before the copy: a chunk that includes a map id replaces it, while one that
        // ends earlier leaves the default map.
        if (m_links.controlMap != nullptr && m_links.controlMap->GetDefaultConfigId(&id))
            m_record->controlMapId = id;
        RestoreChunk(*m_record, data, byteSize);
        // Converted and limited before anything is sent, so setProgram works from a record in its
        // present form with values in range.
        m_record->upgrade();
        m_manager.holdToRange(m_record.get());
        LectureNomProgramme();
        if (m_links.presets != nullptr)
        {
            char bank[ParamProgramme::kNameSize], subBank[ParamProgramme::kNameSize],
                preset[ParamProgramme::kNameSize];
            m_record->getOriginNames(bank, subBank, preset);
            m_links.presets->SetSavedNames(bank, subBank, preset);
        }
        setProgram(0);
    };
    if (m_links.engine != nullptr)
        m_links.engine->Exclusive(restore);
    else
        restore();
    // Loaded after the engine has been let go but still under the record guard, using the id the
    // record ended up with.
    if (m_links.controlMap != nullptr)
        m_links.controlMap->LoadConfig(m_record->controlMapId);
    return 0;
}

void KleoVarnVParameters::setProgram(long program)
{
    m_program.store(program, std::memory_order_relaxed);
    auto resend = [&] {
        // A counter and not a flag, so overlapping re-sends do not end each other's protection.
        // While it is above 0, applySelectors repositions the selectors without loading a preset.
        m_resending.fetch_add(1, std::memory_order_acq_rel);
        if (m_links.engine != nullptr)
        {
            // Clears the recorders' trails so the display does not show positions from the
            // previous sound; a recorder without a trail table is skipped.
            for (int k = 0; k < ParamProgramme::kRecorders; ++k)
                if (float* trail = m_links.engine->GetAutomationRecorderRemanenceTable(k))
                    CurvePoints::Fill(trail, 0, kRemanenceValues, CurvePoints::kNoPosition);
        }
        // The host hears nothing of a re-send: whoever rewrote the record tells it, when it must
        // (IHostDisplay).
        for (int id = 0; id < kHostParameters; ++id)
            setParameter(id, getParameter(id));
        // While this is set, applyOscillator does not treat the stored waveform as a move into a
        // new zone, so the record's widths survive. It must be cleared afterwards, or later
        // changes by hand would no longer reset the width.
        m_loading.store(true, std::memory_order_release);
        for (int id = kParamFirstInternal; id <= CParamManager::kMaxId; ++id)
            setParameter(id, getParameter(id));
        m_loading.store(false, std::memory_order_release);
        m_resending.fetch_sub(1, std::memory_order_acq_rel);
    };
    if (m_links.engine != nullptr)
        m_links.engine->Exclusive(resend);
    else
        resend();
}

// text must hold at least kProgramNameSize bytes; use the version with a capacity for smaller
// buffers.
void KleoVarnVParameters::getProgramName(char* text) const
{
    getProgramName(text, ParamProgramme::kProgramNameSize);
}

void KleoVarnVParameters::getProgramName(char* text, std::size_t capacity) const
{
    if (text == nullptr || capacity == 0)
        return;
    // Both limits leave room for the closing zero: a capacity of 8 takes at most 7 characters, and
    // an unterminated name in the record is not read past its field.
    const std::size_t length =
        std::min(strnlen(m_record->programName, ParamProgramme::kProgramNameSize - 1), capacity - 1);
    std::memcpy(text, m_record->programName, length);
    text[length] = '\0';
}

void KleoVarnVParameters::setProgramName(const char* text)
{
    char* name = m_record->programName;
    // Clearing the whole field first supplies the closing zero and leaves no remains of a longer
    // name in the saved bytes; a null text simply clears the name.
    std::memset(name, 0, ParamProgramme::kProgramNameSize);
    if (text != nullptr)
        std::memcpy(name, text, strnlen(text, ParamProgramme::kProgramNameSize - 1));
}

// Passes the record's origin names to the preset list; ChangementNomProgramme goes the other way.
void KleoVarnVParameters::LectureNomProgramme()
{
    if (m_links.presets == nullptr)
        return;
    char bank[ParamProgramme::kNameSize], subBank[ParamProgramme::kNameSize], preset[ParamProgramme::kNameSize];
    m_record->getOriginNames(bank, subBank, preset);
    m_links.presets->SetNouveauxNoms(bank, subBank, preset);
}

void KleoVarnVParameters::ChangementNomProgramme()
{
    if (m_links.presets == nullptr)
        return;
    // Zeroed so that a name the call leaves alone is empty and not random bytes; the last byte of
    // each is then forced to zero, since the record's setter is given plain character arrays.
    char bank[ParamProgramme::kNameSize] = {}, subBank[ParamProgramme::kNameSize] = {},
         preset[ParamProgramme::kNameSize] = {};
    m_links.presets->GetNouveauxNoms(bank, subBank, preset);
    bank[ParamProgramme::kNameSize - 1] = subBank[ParamProgramme::kNameSize - 1] =
        preset[ParamProgramme::kNameSize - 1] = '\0';
    m_record->setOriginNames(bank, subBank, preset);
}

long KleoVarnVParameters::getProgramNameIndexed(long, long index, char* text) const
{
    // An index outside the program list returns 0 and leaves text untouched; a valid one gives the
    // current name, for which text needs kProgramNameSize bytes.
    if (index < 0 || index >= kProgramCount)
        return 0;
    getProgramName(text);
    return 1;
}

long KleoVarnVParameters::copyProgram(long destination)
{
    // One program: the current record is the only one, so there is nothing to copy.
    return (destination >= 0 && destination < kProgramCount) ? 1 : 0;
}
