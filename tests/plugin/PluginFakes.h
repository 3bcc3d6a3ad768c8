#pragma once

// Recording fakes of everything parameter application talks to. Header-only and free of
// GoogleTest, so the chunk fuzz target uses them too.

#include "IControlMapConfig.h"
#include "IEngineCommands.h"
#include "IParameterEditor.h"
#include "IParameterHost.h"
#include "IPresetSelection.h"
#include "IProcessState.h"
#include "KleoVarnVParameters.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// One engine call as recorded.
struct EngineCall
{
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
    std::vector<EngineCall> calls;
    bool keep = true;  // false: check every call but keep none (fuzzing)
    int violations = 0;
    int exclusiveDepth = 0;
    int exclusiveEntries = 0;
    int callsOutsideExclusive = 0;
    float remanence[4][KleoVarnVParameters::kRemanenceValues] = {};
    float* curves[4] = {};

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

    void SetPosFormantX(int point, float x) override { direct("SetPosFormantX", point, 0, x, point >= 0 && point <= 5); }
    void SetPosFormantY(int point, float y) override { direct("SetPosFormantY", point, 0, y, point >= 0 && point <= 5); }
    void SetEtat2DFormantFilter(int on) override { direct("SetEtat2DFormantFilter", 0, 0, static_cast<float>(on), on == 0 || on == 1); }
    void SetFormantQ(float q) override { direct("SetFormantQ", 0, 0, q); }
    void SetFormantDryWet(float w) override { direct("SetFormantDryWet", 0, 0, w); }
    void SetFormantLfoState(float on) override { direct("SetFormantLfoState", 0, 0, on); }
    void SetFormantLfoRate(float rate) override { direct("SetFormantLfoRate", 0, 0, rate); }

    void SetAutomationCurvePtr(int k, float* curve) override
    {
        if (k >= 0 && k < 4)
            curves[k] = curve;
        direct("SetAutomationCurvePtr", k, 0, 0.0f, k >= 0 && k < 4);
    }
    void SetEtatAutomationRecorder(float on) override { direct("SetEtatAutomationRecorder", 0, 0, on); }
    void SetAutomationRecorderWrite(int k, float m) override { direct("SetAutomationRecorderWrite", k, 0, m, k >= 0 && k < 4); }
    void SetAutomationRecorderLoop(int k, float on) override { direct("SetAutomationRecorderLoop", k, 0, on, k >= 0 && k < 4); }
    void SetAutomationRecorderAmount(int k, float a) override { direct("SetAutomationRecorderAmount", k, 0, a, k >= 0 && k < 4); }
    void SetAutomationRecorderSpeed(int k, float x) override { direct("SetAutomationRecorderSpeed", k, 0, x, k >= 0 && k < 4); }
    void SetAutomationRecorderQuantValue(int k, float q) override
    {
        direct("SetAutomationRecorderQuantValue", k, 0, q, k >= 0 && k < 4);
    }
    void SetAutomationRecorderLocatorPos(int k, int i, float pos) override
    {
        direct("SetAutomationRecorderLocatorPos", k, i, pos, k >= 0 && k < 4 && (i == 0 || i == 1));
    }
    void SetAutomationRecorderRead(int k, float x) override { direct("SetAutomationRecorderRead", k, 0, x, k >= 0 && k < 4); }
    void SetAutomationValueToWrite(int parameter, float value) override
    {
        direct("SetAutomationValueToWrite", parameter, 0, value, parameter >= 0 && parameter < 100);
    }
    float* GetAutomationRecorderRemanenceTable(int k) override { return remanence[(k >= 0 && k < 3) ? k : 3]; }

    void RunExclusive(void (*work)(void*), void* context) override
    {
        ++exclusiveDepth;
        ++exclusiveEntries;
        work(context);
        --exclusiveDepth;
    }

    // Queries.
    std::vector<EngineCall> commands(long code) const
    {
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
            const long s = kind == EngineCall::kConnect ? c.a : c.b;
            const long d = kind == EngineCall::kConnect ? c.b : c.a;
            n += (s == source && d == destination) ? 1 : 0;
        }
        return n;
    }

private:
    void record(const EngineCall& c)
    {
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
        if (!valid || !finite(x))
            ++violations;
        record(c);
    }

    static bool finite(float x) { return x == x && x - x == 0.0f; }

    void checkPatch(long source, long destination, long voice)
    {
        // The engine's outputs are 0..35 and its inputs 0..68.
        if (source < 0 || source >= 36 || destination < 0 || destination >= 69 || voice < 0 || voice >= 32)
            ++violations;
    }

    // The fields each command reads must be in the ranges the engine indexes with.
    void check(const ParamKleo& p, long code)
    {
        bool ok = p.voice >= 0 && p.voice < 32;
        switch (code)
        {
        case 4:
        case 5:
        case 6: ok = ok && p.range >= 0 && p.range <= 5 && p.coarse >= -48 && p.coarse <= 71; break;
        case 16:
        case 17:
        case 18: ok = ok && finite(p.width) && p.saw + p.pulse + p.triangle == 1; break;
        case 21: ok = ok && p.count >= 1 && p.count <= 32; break;
        case 51:
        case 87: ok = ok && p.row >= 0 && p.row <= 7 && finite(p.level); break;
        case 55: ok = ok && (p.row == 0 || p.row == 1) && std::all_of(p.envelope, p.envelope + 6, finite); break;
        case 80: ok = ok && p.shape >= 0 && p.shape <= 2; break;
        case 82: ok = ok && p.voiceMode >= 0 && p.voiceMode <= 6 && p.legato >= 0 && p.legato <= 2; break;
        case 96:
            ok = ok && p.arpMode >= 0 && p.arpMode <= 4 && p.hold >= 0 && p.hold <= 2 && p.octaves >= 1 &&
                 p.octaves <= 5 && p.repeats >= 1 && p.repeats <= 5 && finite(p.period) && finite(p.ratio) &&
                 p.tempo > 0.0f;
            break;
        case 103: ok = ok && p.bend >= 0.0f && p.bend <= 1.0f; break;
        case 260: ok = ok && p.row >= 0 && p.row <= 4; break;
        case 262: ok = ok && p.shape >= 64 && p.shape <= 70 && finite(p.speed) && finite(p.ratio) && p.tempo > 0.0f; break;
        case 264:
        case 265: ok = ok && finite(p.period) && finite(p.ratio) && finite(p.level) && p.tempo > 0.0f; break;
        default: break;
        }
        // Every float a command carries must be a number.
        for (float f : {p.width, p.value, p.emphasis, p.cutOff, p.bend, p.wheel, p.modMix, p.glideTime, p.level,
                        p.amount, p.dryWet, p.speed})
            ok = ok && finite(f);
        if (!ok)
            ++violations;
    }
};

class HostSpy : public IParameterHost
{
public:
    std::vector<std::pair<int, float>> automated;
    void notifyAutomated(int index, float value) override { automated.emplace_back(index, value); }
};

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
    long banks = 5, subBanks = 4, presets = 10;
    long bank = 0, subBank = 0, preset = 0;
    int loads = 0;
    std::vector<std::string> selections;  // "bank 2/5", "sub 1/4", "preset 3/10"
    char newNames[3][24] = {};
    char savedNames[3][24] = {};
    KleoVarnVParameters* owner = nullptr;  // re-sent on load, as the real load does

    long GetNbrFichiers() override { return banks; }
    long GetNbrBanque(long) override { return subBanks; }
    long GetNbrInstrument(long, long) override { return presets; }
    long GetIndiceFichier() override { return bank; }
    long GetIndiceBanque() override { return subBank; }
    void SelectBank(long index, long count) override
    {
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
        if (owner != nullptr)
            owner->setProgram(0);
        return 0;
    }
    void GetNouveauxNoms(char* b, char* s, char* p) override
    {
        std::memcpy(b, newNames[0], 24);
        std::memcpy(s, newNames[1], 24);
        std::memcpy(p, newNames[2], 24);
    }
    void SetNouveauxNoms(const char* b, const char* s, const char* p) override { copy(newNames, b, s, p); }
    void SetSavedNames(const char* b, const char* s, const char* p) override { copy(savedNames, b, s, p); }

private:
    static void copy(char (&out)[3][24], const char* b, const char* s, const char* p)
    {
        const char* in[3] = {b, s, p};
        for (int i = 0; i < 3; ++i)
        {
            std::memset(out[i], 0, 24);
            std::strncpy(out[i], in[i], 23);
        }
    }
};

class ProcessStateFake : public IProcessState
{
public:
    double tempo = 120.0;
    long channel = -1;
    double GetTempo() override { return tempo; }
    void SetSelectedMidiChannel(long c) override { channel = c; }
    long GetSelectedMidiChannel() override { return channel; }
};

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
    KleoVarnVParameters params;

    explicit PluginRig(std::atomic<int32_t>* processLock = nullptr)
        : params(KleoVarnVParameters::Links{&engine, &host, &presets, &process, &controlMap, processLock})
    {
        presets.owner = &params;
        params.setEditor(&editor);
    }

    void clear()
    {
        engine.clear();
        host.automated.clear();
        editor.told.clear();
        presets.selections.clear();
        presets.loads = 0;
    }
};
