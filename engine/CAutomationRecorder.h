#pragma once

#include <atomic>

#include "BufferAudio.h"
#include "IAutomationRecorderEvent.h"

#include <cstdint>

// Filled by the engine every block for every voice (code 0).
struct ParamAutomationRecorder
{
    int64_t voice = 0;          // clamped to 0..31
    int64_t voiceState = 18;    // 16 sounding, 18 idle
    float* curve = nullptr;     // 384 points inside the program record, each value - 0.5
    float* curve2 = nullptr;    // display curve: kept, never read
};

// Motion recorder: records the movement of one parameter while a note is held and plays it
// back per voice as a control value (one per voice per 44-sample block).
//
// Time runs in blocks, not seconds: the read position advances 0.024 * speed curve points per
// block, so a whole curve lasts 16,000 blocks at speed 1 (16 s at 44.1 kHz).
// Locators are -1..1 over the curve: a locator l is the position (l + 1) * 0.5 * 384.
class CAutomationRecorder
{
public:
    static constexpr int kVoices = 32;
    static constexpr int kPoints = 384;
    static constexpr int kBlock = 44;
    static constexpr int kHistory = 12;
    static constexpr int kTrail = 10;
    static constexpr long kActive = 16;
    static constexpr long kIdle = 18;

    // Write modes.
    static constexpr int kPlay = 0;
    static constexpr int kArmed = 1;
    static constexpr int kRecording = 2;

    explicit CAutomationRecorder(int number);

    CAutomationRecorder(const CAutomationRecorder&) = delete;
    CAutomationRecorder& operator=(const CAutomationRecorder&) = delete;

    // The engine's event sink and the recorder index it wants in events.
    void SetEventHandler(IAutomationRecorderEvent* handler, int recorderIndex);

    // Code is not read (the engine sends kCodeVoice); stores the curve pointers and the voice's
    // state. Returns 0.
    static constexpr long kCodeVoice = 0;
    long Parametrage(ParamAutomationRecorder* record, long code);
    void ChgtFreq(float sampleRate);

    void Synthese();
    void Bypass();

    // value > 0.5 arms (1), else play (0); leaving a recording this way skips the end
    // handling (no fill, no event).
    void SetWriteMode(float value);
    int GetWriteMode() const { return m_writeMode.load(std::memory_order_relaxed); }

    // Every parameter change of the plug-in; the first one after the recording note picks
    // the parameter that is recorded.
    void SetValueToWrite(int parameterIndex, float value);

    // index 0 start, 1 end; values are limited to -1..1, NaN is ignored.
    void SetLocatorPos(int index, float value);
    float GetLocatorPos(int index) const;

    void SetQuantValue(float q) { m_quant.store(q, std::memory_order_relaxed); }
    float GetQuantValue() const { return m_quant.load(std::memory_order_relaxed); }

    void SetSpeed(float factor);        // 1/8..8 from the engine; non-finite ignored
    void SetLoop(long on) { m_loop = on != 0 ? 1 : 0; }
    void SetAmount(float amount) { m_amount = amount; }

    BufferAudio* GetAdrOutput(long voice);  // null for a voice outside 0..31
    void LibereAdrOutput(long voice);
    // The trigger input; the kind is not read (the engine sends kInputTrigger).
    static constexpr long kInputTrigger = 1;
    long SetAdrBufferTrigg(long kind, BufferAudio* trigger, long voice, long key);
    void LibereAdrTrigg(long kind, long voice, long key);

    // 32 voices x 10 sampled read positions, entry 0 the newest; read (and cleared on a
    // program change) by the plug-in. An entry of -1 (CurvePoints::kNoPosition) holds no
    // position: idle voices, entries not sampled yet since the voice's note started.
    // The editor polls the table while the render thread writes it: every entry is accessed
    // through std::atomic_ref (GetRemanence, ClearRemanence, CurvePoints), never as a plain float.
    float* GetRemanenceTable() { return &m_trail[0][0]; }
    float GetRemanence(int voice, int i) const;
    void ClearRemanence();
    // Whether the trail moved since the last call: taking the news clears it.
    bool HasRemanenceChanged() { return m_trailChanged.exchange(false, std::memory_order_relaxed); }

    int GetNumber() const { return m_number; }

private:
    bool ReadGate(int voice, int64_t& gate);
    void Play();
    void Write();
    void StopRecording();
    float StartPosition() const;
    int QuantisedIndex(int i) const;
    // A curve point as played: the curve lives in the program record, which chunks and preset
    // files fill, so a point beyond what recording writes (-0.5..0.5) is held to it and a NaN
    // plays as 0.
    static float CurvePoint(float c) { return c >= -0.5f ? (c <= 0.5f ? c : 0.5f) : (c < -0.5f ? -0.5f : 0.0f); }

    float m_amount = 1.0f;
    float m_play = 1.0f;
    float m_speed = 1.0f;
    float* m_curve = nullptr;
    float* m_curve2 = nullptr;
    float m_length = static_cast<float>(kPoints);
    int m_loop = 1;
    float m_locator[2] = {-1.0f, 1.0f};
    std::atomic<float> m_quant{0.0f};
    float m_tempo = 120.0f;

    std::atomic<int> m_writeMode{kPlay};
    int m_started = 0;
    int m_destination = -1;
    float m_value = 0.0f;
    int m_lastWritten = 0;

    float m_position[kVoices];
    long m_state[kVoices];
    int64_t m_lastGate[kVoices];
    BufferAudio* m_trigger[kVoices];
    BufferAudio m_output[kVoices];
    float m_outputStorage[kVoices][kHistory + kBlock];
    int m_trailCounter[kVoices];
    float m_trail[kVoices][kTrail];
    std::atomic<bool> m_trailChanged{false};
    int m_trailPeriod = 200;

    bool m_outputOn = false;
    int m_outputUsers = 0;

    IAutomationRecorderEvent* m_events = nullptr;
    int m_eventIndex = 0;
    int m_number = 0;
    float m_sampleRate = 44100.0f;
};
