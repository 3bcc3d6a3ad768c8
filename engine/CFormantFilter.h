#pragma once

#include <atomic>

// Five constant-peak band-pass biquads per channel, summed with fixed band gains and mixed
// with the dry signal. The band frequencies come from the vowel pad (Formant2DInterpolator).
class CFormantFilter
{
public:
    static constexpr int kBands = 5;

    CFormantFilter();

    // Both setters may be called from another thread than the one processing.
    void SetDryWet(float value);  // clamped to 0..1
    void SetQ(float value);       // 0..1: bandwidth 0.505 octave down to 0.005 octave
    void ChgtFreq(float sampleRate);

    void SetBandFrequency(int band, float hz);
    void DoComputeFilterCoefs(long band);
    void DoStereoProcess(float* left, float* right, long count);
    // A block of silence without computing it: the settings move as a block moves them, and the
    // bands hold silence (the engine passes silence only once their ringing has died away).
    void PassSilence();

    float GetBandFrequency(int band) const { return m_frequency[band]; }
    float GetBandwidth(int band) const { return m_bandwidth[band].load(std::memory_order_relaxed); }
    float GetDryWet() const { return m_dryWet; }
    float GetDryWetCible() const { return m_dryWetTarget.load(std::memory_order_relaxed); }

private:
    // One block's move of the mix and the coefficients towards their targets.
    void SmoothSettings();

    struct Coefs
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };
    struct State
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    std::atomic<float> m_dryWetTarget{0.5f};
    float m_dryWet = 0.5f;
    float m_fs = 44100.0f;
    float m_invFs = 1.0f / 44100.0f;
    // The smoothings' shares per block at this rate: a block is a shorter time at a higher rate,
    // and each smoothing takes the time it takes at 44.1 kHz.
    float m_dryWetSmoothing = 0.01f;
    float m_coefSmoothing = 0.5f;

    float m_frequency[kBands];
    std::atomic<float> m_bandwidth[kBands];  // B: the band is 0.1 x B octaves wide
    Coefs m_target[kBands];
    Coefs m_coefs[kBands];
    State m_state[kBands][2];
};
