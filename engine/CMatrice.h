#pragma once

#include "BufferAudio.h"

#include <cstdint>

// Settings of the modulation matrix, filled by the engine.
struct ParamMatrice
{
    int64_t blockLength = 44;     // Init code 5: N
    int64_t historyLength = 12;   // Init code 5: G
    int64_t voiceState = 18;      // code 2: 16 = sounding
    int64_t voiceCount = 32;      // Init code 5, code 5
    int64_t voiceIndex = 0;       // codes 1 and 2
    int64_t row = 0;              // code 1
    float amount = 1.0f;          // code 1
};

// Eight rows, each multiplying one source by a per-voice amount and offering the product as a
// new per-voice source. A row renders only while a destination reads its output.
class CMatrice
{
public:
    static constexpr int kRows = 8;
    static constexpr int kMaxVoices = 32;
    static constexpr long kVoiceSounding = 16;
    static constexpr long kVoiceIdle = 18;

    // Parametrage codes.
    static constexpr long kCodeAmount = 1;
    static constexpr long kCodeVoiceState = 2;
    static constexpr long kCodeVoiceCount = 5;   // also the Init code that reads N, G and the count

    // Returns 0, or 1 when an allocation failed (everything freed).
    long Init(const ParamMatrice* record, long code, long rate);
    long Parametrage(const ParamMatrice* record, long code);

    BufferAudio* GetAdrOutput(long row, long voice);
    void LibereAdrOutput(long row, long voice);
    long SetAdrBufferInput(long row, BufferAudio* source, long voice, long key);
    void LibereAdrInput(long row, long voice, long key);

    void Gestion();
    void ChgtFreq(float sampleRate);
    void Fin();

    // For inspection.
    long IsRowOn(long row) const;
    float GetAmount(long row, long voice) const;

private:
    struct Cell
    {
        BufferAudio* input = nullptr;
        BufferAudio output;
        long voiceState = kVoiceIdle;
        long active = 0;
        float target = 1.0f;
        float amount = 1.0f;
    };

    void ZeroCell(Cell& cell);
    void RenderCell(Cell& cell);

    float sampleRate_ = 0.0f;
    float inverseSampleRate_ = 0.0f;
    long voiceCount_ = 0;
    long blockLength_ = 0;
    long historyLength_ = 0;
    long bufferLength_ = 0;       // N + G
    float amountCoef_ = 0.0f;

    long rowOn_[kRows] = {};
    long rowUsers_[kRows] = {};
    long rowClearPending_[kRows] = {};

    float* storage_ = nullptr;    // all 8 x 32 output buffers, N + G floats each
    Cell cells_[kRows][kMaxVoices];
};
