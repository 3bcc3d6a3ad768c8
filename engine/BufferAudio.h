#pragma once

#include <cstdint>

// Patch record of one module output. The writing module owns the storage; readers keep
// only the address of the record and read it once per block.
//
// `samples` points at the first of the N current samples; the G history samples (the end
// of the previous block) lie directly in front of it, so a reader may look back by up to G.
// Control-rate sources set `constant` and carry their block value in samples[0].

// Gate record of a trigger buffer (kind 2). Envelopes read the first two fields.
struct GateRecord
{
    int64_t gate = 0;       // 1 while the key holds the voice
    int64_t retrigger = 0;  // a new gate-on arrived while the gate was already up
    int64_t takenOver = 0;  // the voice was stolen from another note
    int64_t unused = 0;
    int64_t gateOff = 0;    // a gate-off happened in this block
};

struct BufferAudio
{
    enum Kind : int64_t { kSamples = 0, kCyclePositions = 1, kGates = 2 };

    int64_t constant = 0;      // 1: only samples[0] carries this block's value
    int64_t controller = 0;    // 1 for the engine's wheel, bend and foot-controller buffers
    float* samples = nullptr;  // first current sample (kind 0)
    int64_t history = 0;       // G
    int64_t length = 0;        // N
    void* elements = nullptr;  // kind 1: int64_t positions (first current); kind 2: GateRecord
    int64_t kind = kSamples;

    // Kind 1 only: the writing oscillator's current frequency (Hz) and period (s).
    float frequency = 10.0f;
    float period = 0.0f;

    int64_t* positions() const { return static_cast<int64_t*>(elements); }
    GateRecord* gates() const { return static_cast<GateRecord*>(elements); }
};
