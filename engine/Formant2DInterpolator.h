#pragma once

#include "BufferAudio.h"
#include "CFormantFilter.h"
#include "Formant2DPoint.h"
#include "ModulationSlots.h"

#include <atomic>
#include <cstdint>

// The vowel pad: five vowel points and one listener. The nearer the listener is to a vowel,
// the more that vowel's formants count in the filter's band frequencies. The listener moves
// by the pad, by per-voice modulation sources (averaged over the sounding voices) and by an
// LFO that turns it around the centre at a constant distance.
//
// Threads: the point setters, the getters and the LFO and on/off setters may be called from
// the editor's thread while the audio thread runs DoStereoProcess; everything they touch is
// atomic. Patching (SetAdrModulation, LibereAdrModulation) and SetNbrVoies belong to the
// thread that renders.
class Formant2DInterpolator
{
public:
    static constexpr int kVowels = 5;
    static constexpr int kListener = 5;   // any index above 4 addresses the listener
    static constexpr long kKindX = 1;
    static constexpr long kKindY = 2;
    static constexpr int kMaxVoices = 32;
    static constexpr int kSlots = 32;     // modulation slots per voice and kind

    Formant2DInterpolator();
    Formant2DInterpolator(const Formant2DInterpolator&) = delete;
    Formant2DInterpolator& operator=(const Formant2DInterpolator&) = delete;

    void DoStereoProcess(float* left, float* right, long count);
    // A block of silence without computing it: the listener, the vowels' weights and the bands
    // move as a block moves them (the pad shows the same), the filter holds silence.
    void PassSilence();

    // A negative index addresses no point: setters do nothing, the getter answers false.
    void SetPointCoordonates(long index, float x, float y);
    void SetPointX(long index, float x);
    void SetPointY(long index, float y);
    bool GetPointCoordonates(long index, float* x, float* y);
    bool GetFormantPointRadius(float* radius);

    void SetLfoState(float value);  // on when > 0.5
    void SetLfoRate(float value);   // rotation of value x 0.02 radians per block of 44.1 kHz

    void SetEtat(long on);          // the vocal-filter switch; marks the weights for recomputation
    long GetEtat() const { return m_on.load(std::memory_order_relaxed); }

    // The engine's voice count and the number of voices it summed this block.
    void SetNbrVoies(long voiceCount, long soundingVoices);

    // kinds 1 (X) and 2 (Y): returns 0, or 1 for another kind, a voice outside 0..31 or no
    // free slot.
    long SetAdrModulation(long kind, BufferAudio* source, long voice, long identifier);
    void LibereAdrModulation(long kind, long voice, long identifier);

    void ChgtFreq(float sampleRate);

    CFormantFilter* GetFormantFilter() { return &m_filter; }
    void SetQ(float q) { m_filter.SetQ(q); }
    void SetDryWet(float w) { m_filter.SetDryWet(w); }

    // Read and cleared: the listener or the weights changed since the last call.
    bool HasDisplayChanged() { return m_displayChanged.exchange(false, std::memory_order_relaxed); }
    // Smoothed weight of vowel i (0..4), as used for the current band frequencies. Rendering
    // thread only (not published to the editor).
    float GetPoids(int vowel) const { return m_smoothed[vowel]; }

private:
    // One block's move of the listener (the LFO's turn), the vowels' weights and the bands.
    void UpdateBands();
    Formant2DPoint* Point(long index);
    void UpdateRadius();
    void ComputeWeights(float xm, float ym);
    float ModulationSum(int kindIndex, bool& found) const;

    Formant2DPoint m_points[kVowels + 1];
    CFormantFilter m_filter;

    float m_weights[kVowels] = {};
    float m_smoothed[kVowels] = {};
    static constexpr float kWeightSmoothing = 0.9f;  // per block of 44 samples at 44.1 kHz

    std::atomic<long> m_on{0};
    std::atomic<bool> m_dirty{true};
    std::atomic<bool> m_displayChanged{false};
    float m_x = 0.5f, m_y = 0.5f;    // listener position used for processing
    float m_xm = 0.5f, m_ym = 0.5f;  // after modulation
    std::atomic<float> m_radius{0.0f};

    std::atomic<bool> m_lfoOn{false};
    std::atomic<float> m_lfoRate{0.0f};
    std::atomic<uint64_t> m_rotation;  // cos and sin of the per-block angle, set together
    std::atomic<float> m_blockAngleScale{1.0f};  // a block's angle at this rate, against 44.1 kHz

    float m_fs = 44100.0f;
    float m_weightSmoothing = kWeightSmoothing;  // per block at this rate
    long m_voiceCount = kMaxVoices;
    long m_soundingVoices = 0;

    ModulationSlots<BufferAudio, kSlots> m_mod[2][kMaxVoices];
    long m_modCount[2] = {0, 0};  // sources of each kind over all voices
};
