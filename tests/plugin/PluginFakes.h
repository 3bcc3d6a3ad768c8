#pragma once

// Recording fakes of everything parameter application talks to. Header-only and free of
// GoogleTest, so the chunk fuzz target uses them too.

#include "IControlMapConfig.h"
#include "IEngineCommands.h"
#include "IParameterEditor.h"
#include "IParameterHost.h"
#include "IPresetSelection.h"
#include "IProcessState.h"
#include "KleoVarnVConversions.h"
#include "KleoVarnVParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// One engine call as recorded.
struct EngineCall
{
    // Tells which of the fields below carry meaning; the others keep their defaults.
    enum Kind
    {
        kCommand,
        kConnect,
        kDisconnect,
        kPanic,
        kDirect
    };
    Kind kind = kCommand;
    long code = 0;        // kCommand: the command code
    ParamKleo p{};        // kCommand: the record as sent
    long a = 0, b = 0, c = 0;  // connect: source, destination, voice; disconnect: destination, source, voice
    std::string name;     // kDirect: the setter
    int k = 0;            // kDirect: recorder or point
    int i = 0;            // kDirect: locator
    float x = 0.0f;       // kDirect: the value
};

// Records every engine call and checks each against what the engine accepts; `violations`
// counts the calls that would have been out of range for it.
class EngineSpy : public IEngineCommands
{
public:
    // In order of arrival. Stays empty while keep is false, so the queries below then find
    // nothing, though the counters still work.
    std::vector<EngineCall> calls;
    bool keep = true;  // false: check every call but keep none (fuzzing)
    int violations = 0;
    // Above zero while RunExclusive is running its work. It is a depth and not a flag, so that the
    // end of a nested run does not end the outer one.
    int exclusiveDepth = 0;
    int exclusiveEntries = 0;
    int callsOutsideExclusive = 0;
    // Zero-filled tables lent out by GetAutomationRecorderRemanenceTable; a test can write to them
    // directly to prepare what is read back.
    float remanence[4][KleoVarnVParameters::kRemanenceValues] = {};
    // The last curve pointer given for each recorder, null until one is set. The memory stays with
    // whoever passed it.
    float* curves[4] = {};

    // Starts a new observation. exclusiveEntries, the remanence tables and the curve pointers are
    // left alone, so a test counting exclusive runs compares against an earlier reading.
    void clear()
    {
        calls.clear();
        violations = 0;
        callsOutsideExclusive = 0;
    }

    void Parametrage(ParamKleo* p, long code) override
    {
        EngineCall c;
        c.kind = EngineCall::kCommand;
        c.code = code;
        // Copied by value, so the recorded call stays as sent even if the caller reuses its record
        // for the next command. The pointer must not be null.
        c.p = *p;
        check(*p, code);
        record(c);
    }
    long ValideConnection(long source, long destination, long voice) override
    {
        checkPatch(source, destination, voice);
        EngineCall c;
        c.kind = EngineCall::kConnect;
        c.a = source;
        c.b = destination;
        c.c = voice;
        record(c);
        return 0;
    }
    void LibereConnectionEntree(long destination, long source, long voice) override
    {
        // This call names the destination first while checkPatch takes the source first, hence the
        // swap. The limits differ (36 sources, 69 destinations), so passing them straight through
        // would flag valid patches with a destination of 36 or more.
        checkPatch(source, destination, voice);
        EngineCall c;
        c.kind = EngineCall::kDisconnect;
        c.a = destination;
        c.b = source;
        c.c = voice;
        record(c);
    }
    void PanicReStart() override
    {
        EngineCall c;
        c.kind = EngineCall::kPanic;
        record(c);
    }

    void SetPosFormantX(int point, float x) override { direct("SetPosFormantX", point, 0, x, point >= 0 && point <= 5 && unit(x)); }
    void SetPosFormantY(int point, float y) override { direct("SetPosFormantY", point, 0, y, point >= 0 && point <= 5 && unit(y)); }
    // The switch arrives as an int and is recorded as a float, since a direct call has a single
    // value field, x.
    void SetEtat2DFormantFilter(int on) override { direct("SetEtat2DFormantFilter", 0, 0, static_cast<float>(on), on == 0 || on == 1); }
    void SetFormantQ(float q) override { direct("SetFormantQ", 0, 0, q, unit(q)); }
    void SetFormantDryWet(float w) override { direct("SetFormantDryWet", 0, 0, w, unit(w)); }
    void SetFormantLfoState(float on) override { direct("SetFormantLfoState", 0, 0, on, unit(on)); }
    void SetFormantLfoRate(float rate) override { direct("SetFormantLfoRate", 0, 0, rate, unit(rate)); }

    void SetAutomationCurvePtr(int k, float* curve) override
    {
        // The index is tested before the write, so a bad one is counted as a violation without
        // touching memory outside the array. The recorded value is 0 because the pointer itself is
        // kept only in curves.
        if (k >= 0 && k < 4)
            curves[k] = curve;
        direct("SetAutomationCurvePtr", k, 0, 0.0f, k >= 0 && k < 4);
    }
    void SetEtatAutomationRecorder(float on) override { direct("SetEtatAutomationRecorder", 0, 0, on, unit(on)); }
    void SetAutomationRecorderWrite(int k, float m) override { direct("SetAutomationRecorderWrite", k, 0, m, k >= 0 && k < 4 && unit(m)); }
    void SetAutomationRecorderLoop(int k, float on) override { direct("SetAutomationRecorderLoop", k, 0, on, k >= 0 && k < 4 && unit(on)); }
    void SetAutomationRecorderAmount(int k, float a) override { direct("SetAutomationRecorderAmount", k, 0, a, k >= 0 && k < 4 && unit(a)); }
    void SetAutomationRecorderSpeed(int k, float x) override { direct("SetAutomationRecorderSpeed", k, 0, x, k >= 0 && k < 4 && unit(x)); }
    void SetAutomationRecorderQuantValue(int k, float q) override
    {
        // Exact comparison works here because these small whole numbers have exact float forms.
        // The value must be one of the listed ones: 6 passes, while 5 or 6.01 counts as a
        // violation.
        const bool known = q == 0.0f || q == 2.0f || q == 3.0f || q == 4.0f || q == 6.0f || q == 8.0f || q == 12.0f || q == 16.0f;
        direct("SetAutomationRecorderQuantValue", k, 0, q, k >= 0 && k < 4 && known);
    }
    void SetAutomationRecorderLocatorPos(int k, int i, float pos) override
    {
        // Unlike the other recorder values this one is signed, so unit() would wrongly refuse the
        // lower half of its range.
        direct("SetAutomationRecorderLocatorPos", k, i, pos, k >= 0 && k < 4 && (i == 0 || i == 1) && pos >= -1.0f && pos <= 1.0f);
    }
    void SetAutomationRecorderRead(int k, float x) override { direct("SetAutomationRecorderRead", k, 0, x, k >= 0 && k < 4 && unit(x)); }
    void SetAutomationValueToWrite(int parameter, float value) override
    {
        // The parameter number is recorded in k, the field that holds a recorder or point for the
        // other setters.
        direct("SetAutomationValueToWrite", parameter, 0, value, parameter >= 0 && parameter < 100 && unit(value));
    }
    // An index outside 0..2 gets the last table, so the result can be dereferenced whatever k is:
    // both -1 and 7 give table 3. The request is neither recorded nor counted as a violation.
    float* GetAutomationRecorderRemanenceTable(int k) override { return remanence[(k >= 0 && k < 3) ? k : 3]; }

    void RunExclusive(void (*work)(void*), void* context) override
    {
        // Takes no lock and runs the work at once on the calling thread. The depth is raised
        // around it so that record() can tell calls made inside from those made outside.
        ++exclusiveDepth;
        ++exclusiveEntries;
        work(context);
        --exclusiveDepth;
    }

    // Queries.
    std::vector<EngineCall> commands(long code) const
    {
        // Matches are copied in the order sent, so the result stays usable after clear().
        std::vector<EngineCall> out;
        for (const EngineCall& c : calls)
            if (c.kind == EngineCall::kCommand && c.code == code)
                out.push_back(c);
        return out;
    }
    std::vector<EngineCall> directs(const std::string& name) const
    {
        std::vector<EngineCall> out;
        for (const EngineCall& c : calls)
            if (c.kind == EngineCall::kDirect && c.name == name)
                out.push_back(c);
        return out;
    }
    int count(EngineCall::Kind kind) const
    {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const EngineCall& c) { return c.kind == kind; }));
    }
    // Patch calls for one (source, destination) pair over all voices.
    int patches(EngineCall::Kind kind, long source, long destination) const
    {
        int n = 0;
        for (const EngineCall& c : calls)
        {
            if (c.kind != kind)
                continue;
            // Connect records hold the source in a and disconnect records hold it in b, so the
            // pair is put back in one order before comparing. A connect of 3 to 10 has a=3, b=10;
            // its disconnect has a=10, b=3; both match source 3, destination 10. Other kinds have
            // no patch fields to compare.
            const long s = kind == EngineCall::kConnect ? c.a : c.b;
            const long d = kind == EngineCall::kConnect ? c.b : c.a;
            n += (s == source && d == destination) ? 1 : 0;
        }
        return n;
    }

private:
    void record(const EngineCall& c)
    {
        // Counted before keep is looked at, so a run that stores no calls still notices those made
        // outside RunExclusive.
        if (exclusiveDepth == 0)
            ++callsOutsideExclusive;
        if (keep)
            calls.push_back(c);
    }

    void direct(const char* name, int k, int i, float x, bool valid = true)
    {
        EngineCall c;
        c.kind = EngineCall::kDirect;
        c.name = name;
        c.k = k;
        c.i = i;
        c.x = x;
        // The caller passes its range test as valid; a value that is not a number or is infinite
        // fails whatever that says. However many tests fail, one call adds one violation.
        if (!valid || !finite(x))
            ++violations;
        record(c);
    }

    // NaN differs from itself and fails the first test; infinity minus infinity is NaN and fails
    // the second. This relies on IEEE arithmetic, so a build with relaxed floating-point rules
    // could break it.
    static bool finite(float x) { return x == x && x - x == 0.0f; }
    // NaN fails both comparisons and so counts as outside.
    static bool unit(float x) { return x >= 0.0f && x <= 1.0f; }

    // What each conversion gives for the values of its parameter's range (0..1), found by
    // sweeping it: a field outside comes from a stored value that was not held to its range.
    struct Span
    {
        float low = 0.0f, high = 0.0f;
        bool holds(float x) const
        {
            // The tolerance grows with the size of the limits to absorb rounding: a span of 0 to 1
            // allows 0.00001 on each side, one of 0 to 20000 allows 0.2. NaN is refused, as both
            // comparisons are false for it.
            const float slack = 1e-5f * std::max(1.0f, std::max(std::fabs(low), std::fabs(high)));
            return x >= low - slack && x <= high + slack;
        }
    };
    // Takes 1001 evenly spaced samples, both ends included, and keeps the smallest and largest
    // result, so f may rise, fall or turn back. An extreme lying between two samples is not seen,
    // which matters if a conversion with a narrow peak is added.
    template <typename F>
    static Span sweep(F f)
    {
        Span s{f(0.0f), f(0.0f)};
        for (int i = 1; i <= 1000; ++i)
        {
            const float y = f(static_cast<float>(i) / 1000.0f);
            s.low = std::min(s.low, y);
            s.high = std::max(s.high, y);
        }
        return s;
    }
    // Where one command field can come from either of two conversions, two sweeps bound both: the
    // plain name follows the larger result and gives the upper limit, the Low name follows the
    // smaller and gives the lower. If one gives 1 to 5 and the other 2 to 9, the accepted range is
    // 1 to 9. The level pair does the same for the two ends of ParamToLevelOsc's second argument.
    struct Spans
    {
        using C = KleoVarnVConversions;
        Span level = sweep([](float p) { return std::max(C::ParamToLevelOsc(p, 0.0f), C::ParamToLevelOsc(p, 1.0f)); });
        Span levelLow = sweep([](float p) { return std::min(C::ParamToLevelOsc(p, 0.0f), C::ParamToLevelOsc(p, 1.0f)); });
        Span glide = sweep([](float p) { return C::ParamToMilliSecPort(p); });
        Span tune = sweep([](float p) { return C::ParamToFineTune(p); });
        Span fine = sweep([](float p) { return C::ParamToFineTuneOsc(p); });
        Span chorusSpeed = sweep([](float p) { return C::ParamToLowFreqChor(p); });
        Span delay = sweep([](float p) { return C::ParamToMilliSecDelaiSte(p); });
        Span syncLfo = sweep([](float p) { return C::ParamToSyncLfo(p); });
        Span syncArp = sweep([](float p) { return C::ParamToSyncArp(p); });
        Span lfo = sweep([](float p) { return C::ParamToFreqLfo(p); });
        Span cutOff = sweep([](float p) { return C::ParamToFreq(p); });
        Span emphasis = sweep([](float p) { return C::ParamToResonnance(p); });
        Span gain = sweep([](float p) { return C::ParamToGainModul(p); });
        Span sustain = sweep([](float p) { return C::ParamToSustainLevel(p); });
        Span attack = sweep([](float p) { return std::max(C::ParamToMilliSecAttaqueVcf(p), C::ParamToMilliSecAttaqueVca(p)); });
        Span attackLow = sweep([](float p) { return std::min(C::ParamToMilliSecAttaqueVcf(p), C::ParamToMilliSecAttaqueVca(p)); });
        Span decay = sweep([](float p) { return std::max(C::ParamToMilliSecDecayVcf(p), C::ParamToMilliSecDecayVca(p)); });
        Span decayLow = sweep([](float p) { return std::min(C::ParamToMilliSecDecayVcf(p), C::ParamToMilliSecDecayVca(p)); });
    };
    static const Spans& spans()
    {
        // Built on the first call and shared from then on, because the sweeps would be far too
        // slow to repeat for every checked command. Initialisation of a local static is
        // thread-safe.
        static const Spans s;
        return s;
    }
    // Exactly 1 is accepted even when the sync conversion never yields it; any other ratio must
    // lie in the swept span.
    static bool ratio(float x, const Span& s) { return x == 1.0f || s.holds(x); }

    // The ranges of the floats each command carries when every stored value is in its range.
    static bool inRange(const ParamKleo& p, long code)
    {
        const Spans& s = spans();
        switch (code)
        {
        case kEngineFilter: return s.cutOff.holds(p.cutOff) && s.emphasis.holds(p.emphasis);
        case kEngineFineOsc2:
        case kEngineFineOsc3: return s.fine.holds(p.value);
        case kEngineModRouting: return unit(p.modMix);
        case kEngineFilterContour: return unit(p.amount);
        case kEngineOutputLevel:
        // Joins the lowest result of one sweep to the highest of the other, as neither span alone
        // covers both.
        case kEngineMixerLevel: return Span{s.levelLow.low, s.level.high}.holds(p.level);
        case kEngineMatrixAmount: return s.gain.holds(p.level);
        case kEngineGlide: return s.glide.holds(p.glideTime);
        case kEngineEnvelope:
        {
            const Span attack{s.attackLow.low, s.attack.high}, decay{s.decayLow.low, s.decay.high};
            // The release, envelope[2], is held to the decay span, as there is no sweep of its
            // own; the one value allowed outside it is compared exactly.
            const bool release = decay.holds(p.envelope[2]) || p.envelope[2] == -28000.0f;  // a held release
            // Slots 0, 1 and 5 are attack, decay and sustain, each held to its span. Slots 3 and 4
            // must be exactly 0 and 1.
            return attack.holds(p.envelope[0]) && decay.holds(p.envelope[1]) && release && p.envelope[3] == 0.0f &&
                   p.envelope[4] == 1.0f && s.sustain.holds(p.envelope[5]);
        }
        case kEngineKeyTracking: return p.amount == 0.0f || p.amount == 4.0f || p.amount == 8.0f || p.amount == 12.0f;
        case kEngineChorus: return s.chorusSpeed.holds(p.speed) && unit(p.amount) && unit(p.dryWet);
        case kEngineModWheel:
        case kEngineFootPedal: return unit(p.wheel);
        case kEngineBend: return p.bend >= -1.0f && p.bend <= 1.0f;
        case kEngineArpeggiator: return s.delay.holds(p.period) && ratio(p.ratio, s.syncArp);
        case kEngineDetune:
        // The small addition lets through a result that rounding has pushed just over the upper
        // limit.
        case kEngineDrift: return p.value >= 0.0f && p.value <= 2.1f + 1e-5f;
        case kEngineMasterTune: return s.tune.holds(p.value);
        case kEngineLfo: return s.lfo.holds(p.speed) && ratio(p.ratio, s.syncLfo);
        case kEngineDelayLevel: return unit(p.amount);
        case kEngineDelayRight:
        case kEngineDelayLeft: return s.delay.holds(p.period) && ratio(p.ratio, s.syncLfo) && unit(p.level);
        // A command without a case has no span to meet; check() still tests its voice and that its
        // common floats are finite.
        default: return true;
        }
    }

    void checkPatch(long source, long destination, long voice)
    {
        // The engine's outputs are 0..35 and its inputs 0..68.
        if (source < 0 || source >= 36 || destination < 0 || destination >= 69 || voice < 0 || voice >= 32)
            ++violations;
    }

    // The fields each command reads must be in the ranges the engine indexes with.
    void check(const ParamKleo& p, long code)
    {
        // Tested for every command, including those without a case below, so a record must carry a
        // valid voice even when its command concerns something else.
        bool ok = p.voice >= 0 && p.voice < 32;
        switch (code)
        {
        case kEngineRangeOsc1:
        case kEngineRangeOsc2:
        case kEngineRangeOsc3: ok = ok && p.range >= 0 && p.range <= 5 && p.coarse >= -48 && p.coarse <= 71; break;
        case kEngineWaveOsc1:
        case kEngineWaveOsc2:
        // The sum demands one waveform switched on: 1+0+0 passes, while 0+0+0 and 1+1+0 fail.
        case kEngineWaveOsc3: ok = ok && finite(p.width) && p.saw + p.pulse + p.triangle == 1; break;
        // A count, so it runs from 1 to 32, whereas the voice index tested above runs from 0 to
        // 31.
        case kEngineVoiceCount: ok = ok && p.count >= 1 && p.count <= 32; break;
        case kEngineMatrixAmount:
        case kEngineMixerLevel: ok = ok && p.row >= 0 && p.row <= 7 && finite(p.level); break;
        // All six slots are tested here because the common loop at the end does not cover the
        // envelope array.
        case kEngineEnvelope: ok = ok && (p.row == 0 || p.row == 1) && std::all_of(p.envelope, p.envelope + 6, finite); break;
        case kEngineChorus: ok = ok && p.shape >= 0 && p.shape <= 2; break;
        case kEngineVoiceMode: ok = ok && p.voiceMode >= 0 && p.voiceMode <= 6 && p.legato >= 0 && p.legato <= 2; break;
        case kEngineArpeggiator:
            ok = ok && p.arpMode >= 0 && p.arpMode <= 4 && p.hold >= 0 && p.hold <= 2 && p.octaves >= 1 &&
                 p.octaves <= 5 && p.repeats >= 1 && p.repeats <= 5 && finite(p.period) && finite(p.ratio) &&
                 p.tempo > 0.0f;
            break;
        // Here bend must be 0 to 1, while kEngineBend uses the same field for a signed position
        // from -1 to 1.
        case kEngineBendRange: ok = ok && p.bend >= 0.0f && p.bend <= 1.0f; break;
        case kEngineSoftClip: ok = ok && p.row >= 0 && p.row <= 4; break;
        case kEngineLfo: ok = ok && p.shape >= 64 && p.shape <= 70 && finite(p.speed) && finite(p.ratio) && p.tempo > 0.0f; break;
        case kEngineDelayRight:
        case kEngineDelayLeft: ok = ok && finite(p.period) && finite(p.ratio) && finite(p.level) && p.tempo > 0.0f; break;
        default: break;
        }
        // Evaluated only if the index checks passed. inRange is kept apart from the switch above
        // because it depends on the swept spans, while those limits are fixed numbers.
        ok = ok && inRange(p, code);
        // Every float a command carries must be a number.
        for (float f : {p.width, p.value, p.emphasis, p.cutOff, p.bend, p.wheel, p.modMix, p.glideTime, p.level,
                        p.amount, p.dryWet, p.speed})
            ok = ok && finite(f);
        if (!ok)
            ++violations;
    }
};

// Keeps every automation notice in order, repeats included, so a test can tell a value sent twice
// from one sent once.
class HostSpy : public IParameterHost
{
public:
    std::vector<std::pair<int, float>> automated;
    void notifyAutomated(int index, float value) override { automated.emplace_back(index, value); }
};

// Keeps the id and value of each update pushed to the editor. PluginRig attaches it, so the
// parameters object there behaves as with an editor open.
class EditorSpy : public IParameterEditor
{
public:
    std::vector<std::pair<int, float>> told;
    void setParameter(int id, float value) override { told.emplace_back(id, value); }
};

// A preset tree of fixed counts: banks x sub-banks x presets.
class PresetSelectionFake : public IPresetSelection
{
public:
    // Every bank reports the same number of sub-banks and every sub-bank the same number of
    // presets, whichever index is asked about. Tests may change these before acting.
    long banks = 5, subBanks = 4, presets = 10;
    long bank = 0, subBank = 0, preset = 0;
    int loads = 0;
    std::vector<std::string> selections;  // "bank 2/5", "sub 1/4", "preset 3/10"
    char newNames[3][24] = {};
    char savedNames[3][24] = {};
    // Not owned. While null, a load is only counted.
    KleoVarnVParameters* owner = nullptr;  // re-sent on load, as the real load does

    long GetNbrFichiers() override { return banks; }
    long GetNbrBanque(long) override { return subBanks; }
    long GetNbrInstrument(long, long) override { return presets; }
    long GetIndiceFichier() override { return bank; }
    long GetIndiceBanque() override { return subBank; }
    void SelectBank(long index, long count) override
    {
        // Stored as given, without a range test, so that a wrong index shows up in selections
        // instead of being corrected here. The other two selectors do the same.
        bank = index;
        selections.push_back("bank " + std::to_string(index) + "/" + std::to_string(count));
    }
    void SelectSubBank(long index, long count) override
    {
        subBank = index;
        selections.push_back("sub " + std::to_string(index) + "/" + std::to_string(count));
    }
    void SelectPreset(long index, long count) override
    {
        preset = index;
        selections.push_back("preset " + std::to_string(index) + "/" + std::to_string(count));
    }
    long ReadModularParameter() override
    {
        ++loads;
        // Calls back into the parameters object while its own call to this fake may still be
        // running, so the counter is raised first and no state here is changed afterwards.
        if (owner != nullptr)
            owner->setProgram(0);
        return 0;
    }
    void GetNouveauxNoms(char* b, char* s, char* p) override
    {
        // Copies all 24 bytes whatever the length of the name, so each destination must have room
        // for 24.
        std::memcpy(b, newNames[0], 24);
        std::memcpy(s, newNames[1], 24);
        std::memcpy(p, newNames[2], 24);
    }
    // Fills the array that GetNouveauxNoms reads, so names set here come back from there. Saved
    // names go to a separate array that only tests read.
    void SetNouveauxNoms(const char* b, const char* s, const char* p) override { copy(newNames, b, s, p); }
    void SetSavedNames(const char* b, const char* s, const char* p) override { copy(savedNames, b, s, p); }

private:
    static void copy(char (&out)[3][24], const char* b, const char* s, const char* p)
    {
        const char* in[3] = {b, s, p};
        for (int i = 0; i < 3; ++i)
        {
            // Clearing first and copying at most 23 characters leaves a terminating zero in every
            // case: a name of 30 characters keeps its first 23. The inputs must not be null.
            // Taking the array by reference fixes its size at compile time.
            std::memset(out[i], 0, 24);
            std::strncpy(out[i], in[i], 23);
        }
    }
};

// The tempo is whatever the test sets, and the channel reads -1 until one is selected.
class ProcessStateFake : public IProcessState
{
public:
    double tempo = 120.0;
    long channel = -1;
    double GetTempo() override { return tempo; }
    void SetSelectedMidiChannel(long c) override { channel = c; }
    long GetSelectedMidiChannel() override { return channel; }
};

// Both getters write the id even when they return false, so a caller that ignores the result picks
// up 3 or 7 and the mistake shows in loaded.
class ControlMapFake : public IControlMapConfig
{
public:
    bool hasCurrent = true;
    int currentId = 3;
    bool hasDefault = true;
    int defaultId = 7;
    std::vector<int> loaded;
    bool GetCurrentConfigId(int* id) override
    {
        *id = currentId;
        return hasCurrent;
    }
    bool GetDefaultConfigId(int* id) override
    {
        *id = defaultId;
        return hasDefault;
    }
    void LoadConfig(int id) override { loaded.push_back(id); }
};

// Everything wired together.
struct PluginRig
{
    EngineSpy engine;
    HostSpy host;
    EditorSpy editor;
    PresetSelectionFake presets;
    ProcessStateFake process;
    ControlMapFake controlMap;
    // Declared after the fakes because it is given their addresses: members are built in this
    // order and destroyed in reverse, so the fakes outlive it.
    KleoVarnVParameters params;

    // The links point at this rig's own members, so a copy would still talk to the fakes of the
    // original. The lock is optional and stays the caller's.
    explicit PluginRig(std::atomic<int32_t>* processLock = nullptr)
        : params(KleoVarnVParameters::Links{&engine, &host, &presets, &process, &controlMap, processLock})
    {
        // Set in the body because it closes a circle: the parameters object needs the fake at
        // construction, and the fake needs the finished object to re-send on load.
        presets.owner = &params;
        params.setEditor(&editor);
    }

    // Forgets what was recorded but keeps the state: the selected bank and preset, the names, the
    // tempo and channel, and the list of loaded control maps all carry over.
    void clear()
    {
        engine.clear();
        host.automated.clear();
        editor.told.clear();
        presets.selections.clear();
        presets.loads = 0;
    }
};
