#pragma once

#include <atomic>
#include <cstdint>

// One point of the vowel pad: coordinates in the unit square and, for a vowel, its five
// formant frequencies.
//
// The editor's thread polls the coordinates and the changed flag while the audio thread
// moves the listener, so the pair lives in one atomic word: a reader always gets an x and
// a y that were set together.
class Formant2DPoint
{
public:
    static constexpr int kFormants = 5;
    static constexpr long kVowelA = 0, kVowelE = 1, kVowelI = 2, kVowelO = 3, kVowelU = 4;

    Formant2DPoint();

    void SetCoordinates(float x, float y);
    void SetX(float x);
    void SetY(float y);
    // Returns whether the point moved since the previous call, and clears that mark.
    bool GetCoordinates(float* x, float* y);
    // The coordinates without touching the changed mark.
    void PeekCoordinates(float* x, float* y) const;

    // vowel 0..4 (A, E, I, O, U), variant 0 or 1; anything else leaves the point unchanged.
    void SetFormantTemplate(long vowel, long variant);
    float GetFormant(int k) const { return m_formants[k]; }

private:
    void Store(float x, float y);

    std::atomic<uint64_t> m_xy;
    std::atomic<bool> m_changed{true};
    float m_formants[kFormants] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};
