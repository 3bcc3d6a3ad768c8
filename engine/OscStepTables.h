#pragma once

// Band-limited unit steps for the oscillators, one per sample-rate range. Each table holds
// `entries` values of a step sampled `oversampling` times per output sample; the transition
// sits at entry entries/2, the first entry is exactly 0 and the last exactly 1, so an
// inserted step leaves no residual where the table ends.
struct OscStepTable
{
    int oversampling = 0;   // OS: table entries per output sample
    int entries = 0;        // E (even)
    int lengthSamples = 0;  // L = floor(E / OS)
    int quarter = 0;        // Q = floor(floor(L / 2) / 2): the edge delay, in samples
    const float* values = nullptr;
    // The same entries regrouped by phase, so the taps one step adds lie side by side:
    // taps[p * tapsPerPhase + m] = values[p + m * OS] for p + m * OS < E, and 1 past the end.
    int tapsPerPhase = 0;  // ceil(E / OS)
    const float* taps = nullptr;
};

class OscStepTables
{
public:
    static constexpr int kCount = 3;
    // Largest Q over all tables; buffers that must survive a rate change are sized by it.
    static constexpr int kMaxQuarter = 8;

    // Up to 44.1 kHz, above that up to 48 kHz, above 48 kHz. Built once per process on first
    // use and never written again.
    static const OscStepTable& ForRate(double sampleRate);
    static const OscStepTable& Get(int index);
};
