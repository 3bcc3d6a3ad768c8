#pragma once

#include <algorithm>

// The level under which the engine counts its signal as silence, -120 dBFS: a tail that falls
// under it has died away, and what only ever stays under it is not rendered (CKleo's silence
// path, the effects' IsSilent).
namespace kleo
{
inline constexpr float kSilenceLevel = 1e-6f;

// How long a delay line has taken in nothing but silence: the samples written since the last one
// at or above kSilenceLevel.
class QuietRun
{
public:
    // A line cleared (or never written): long past any line's length.
    void SetCleared() { m_samples = kLong; }
    // A block of `count` samples went in, the loudest `peak`.
    void Note(float peak, long count) { m_samples = peak < kSilenceLevel ? Longer(count) : 0; }
    // `count` zeros went in.
    void NoteSilence(long count) { m_samples = Longer(count); }
    // Whether a tap `samples` back from the newest, with its read-out's guard samples past it,
    // reads only silence.
    bool Covers(long samples) const { return m_samples > samples + kReadGuard; }

private:
    static constexpr long kLong = 1L << 40;
    static constexpr long kReadGuard = 3;
    long Longer(long count) const { return std::min(m_samples + count, kLong); }
    long m_samples = 0;
};
} // namespace kleo
