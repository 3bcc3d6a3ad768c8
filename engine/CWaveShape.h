#pragma once

// Arctangent saturator run at twice the sample rate, for 32 voices. Each input sample is
// interpolated to two by a 66-tap low-pass filter, both pass through a tabulated arctangent,
// and the pair is filtered by the same taps and reduced back to one sample. Owners (the
// mixer channels and the amplifier's soft clip) call it in place on one voice's block.
class CWaveShape
{
public:
    static constexpr int kVoices = 32;
    static constexpr int kTaps = 66;
    static constexpr int kFactor = 2;
    static constexpr int kTapsPerPhase = 33;
    // Each history holds every value twice, kHalf apart, so the newest kHalf values are
    // always contiguous and the filter loops never wrap.
    static constexpr int kHistoryLength = 512;
    static constexpr int kHalf = 256;
    static constexpr int kTableSize = 16384;  // atan over [-10, 10), 819.2 entries per unit
    static constexpr int kTableCentre = 8192;

    CWaveShape();
    ~CWaveShape();
    CWaveShape(const CWaveShape&) = delete;
    CWaveShape& operator=(const CWaveShape&) = delete;

    // Allocates and clears the histories of all voices; 0 on success, 1 (everything freed)
    // when an allocation failed.
    long Init(float sampleRate);
    // count samples of one voice, in place. Does nothing before Init.
    void Traitement(float* samples, long count, long voice);
    // Clears the voice's two histories; the write positions stay where they are.
    void ReInit(long voice);
    void ChgtFreq(float sampleRate);
    long Parametrage();
    void ReStart();
    void Fin();

    float GetSampleRate() const { return m_sampleRate; }

    // The shared arctangent table: entry j = atan((j - 8192) * 20 / 16384). Built once per
    // process on first use and never written again.
    static const float* GetTable();
    // The filter taps h[0..65] (symmetric; they sum to 1.00632).
    static const double* GetFilter();
    // The static curve of one oversampled value: table lookup with linear interpolation,
    // saturated to the table's edge entries outside [-10, 10).
    static float Shape(float value);

    // One filter pass over a chunk of one voice (table, input history, output history, input
    // write position, output write position, samples, count).
    using Kernel = void (*)(const float*, float*, float*, int, int, float*, int);

private:
    void ProcessChunk(float* samples, int count, int voice);

    float m_sampleRate = 44100.0f;
    float* m_storage = nullptr;  // all histories in one allocation
    const float* m_table = nullptr;
    Kernel m_kernel = nullptr;
    float* m_inputHistory[kVoices] = {};
    float* m_outputHistory[kVoices] = {};
    int m_inputWrite[kVoices] = {};
    int m_outputWrite[kVoices] = {};
};
