/*
 * Times the modulation matrix, the LFO and the sine LFO on their own, with no engine around them.
 * Each benchmark initialises its module, sets it up through successive Parametrage calls on one
 * reused record, times only the processing calls and then calls Fin. For the matrix and the LFO,
 * input buffers are filled once before timing and handed over by address, so they have to stay in
 * place until the loop ends.
 */
#include "CLfo.h"
#include "CLfoSin.h"
#include "CMatrice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr long kN = 44;
constexpr long kG = 9;
constexpr int kVoices = 32;
// 44 / 44100 is about 0.998 ms of audio, so a block computed in 10 µs gives a realtime_factor near
// 100.
constexpr double kBlockSeconds = kN / 44100.0;

struct SourceBuffer
{
    // 9 + 44 = 53 floats; samples starts at index 9, which leaves samples[-9] to samples[-1]
    // readable as zero history.
    std::vector<float> storage = std::vector<float>(kG + kN, 0.0f);
    BufferAudio record;
    SourceBuffer(bool constant, float seed)
    {
        record.constant = constant ? 1 : 0;
        record.samples = storage.data() + kG;
        record.history = kG;
        record.length = kN;
        for (long k = 0; k < kN; ++k)
            record.samples[k] = std::sin(seed + 0.1f * k);
    }
};

// Arguments: rows in use (0..8), sounding voices (1..32), 1 for audio inputs (every sample)
// or 0 for control inputs (one value per block).
void BM_MatrixGestion(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const int voices = static_cast<int>(state.range(1));
    const bool audio = state.range(2) != 0;

    CMatrice m;
    ParamMatrice rec;
    rec.blockLength = kN;
    rec.historyLength = kG;
    rec.voiceCount = kVoices;
    m.Init(&rec, CMatrice::kCodeVoiceCount, 44100);
    std::vector<SourceBuffer> sources;
    sources.reserve(kVoices);
    for (int v = 0; v < kVoices; ++v)
        sources.emplace_back(!audio, 0.3f * v);

    // All 32 voices get an explicit state: with voices = 8, voices 0 to 7 sound and 8 to 31 are
    // idle.
    for (int v = 0; v < kVoices; ++v)
    {
        rec.voiceIndex = v;
        rec.voiceState = v < voices ? CMatrice::kVoiceSounding : CMatrice::kVoiceIdle;
        m.Parametrage(&rec, CMatrice::kCodeVoiceState);
    }
    // Rows are wired for the idle voices too, so runs with different voice counts differ only in
    // voice state.
    for (int r = 0; r < rows; ++r)
        for (int v = 0; v < kVoices; ++v)
        {
            m.GetAdrOutput(r, v);
            m.SetAdrBufferInput(r, &sources[v].record, v, 3);
            rec.row = r;
            rec.voiceIndex = v;
            rec.amount = 0.5f;
            m.Parametrage(&rec, CMatrice::kCodeAmount);
        }

    for (auto _ : state)
    {
        m.Gestion();
        benchmark::ClobberMemory();
    }
    const double cells = static_cast<double>(rows) * voices;
    // With no row in use there are no cells to divide the time by, so this counter is left out; 8
    // rows by 32 voices share each call's time among 256 cells.
    if (cells > 0)
        state.counters["s_per_row_voice"] =
            benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] =
        benchmark::Counter(kBlockSeconds, benchmark::Counter::kIsIterationInvariantRate);
    m.Fin();
}
BENCHMARK(BM_MatrixGestion)
    ->ArgNames({"rows", "voices", "audio"})
    ->Args({0, 32, 1})   // no row in use: the cost of an idle matrix
    ->Args({1, 1, 0})
    ->Args({1, 32, 0})
    ->Args({8, 32, 0})
    ->Args({1, 1, 1})
    ->Args({1, 32, 1})
    ->Args({4, 32, 1})
    ->Args({8, 32, 1})
    ->Args({8, 8, 1});

// Argument: waveform code. Every voice sounding with a rate and an amount source each (the
// matrix feeding the LFO from all 32 voices).
void BM_LfoBlock(benchmark::State& state)
{
    CLfo lfo;
    ParamLfo rec;
    rec.blockLength = kN;
    rec.historyLength = kG;
    rec.voiceCount = kVoices;
    lfo.Init(&rec, CLfo::kCodeVoiceCount, 44100.0f);
    BufferAudio* out = lfo.GetAdrOutput(CLfo::kOutputLfo);
    rec.waveform = state.range(0);
    rec.freeRate = 3.0f;
    lfo.Parametrage(&rec, CLfo::kCodeSettings);

    std::vector<SourceBuffer> sources;
    // Room for all 64 buffers up front: record addresses are handed out while the vector is still
    // growing, and a reallocation would leave the earlier ones dangling.
    sources.reserve(2 * kVoices);
    for (int v = 0; v < kVoices; ++v)
    {
        sources.emplace_back(true, 0.01f * v);
        lfo.SetAdrModulation(CLfo::kInputRate, &sources.back().record, v, 19);
        sources.emplace_back(true, 0.02f * v);
        lfo.SetAdrModulation(CLfo::kInputAmount, &sources.back().record, v, 20);
        rec.voiceIndex = v;
        rec.voiceState = CLfo::kVoiceSounding;
        lfo.Parametrage(&rec, CLfo::kCodeVoiceState);
    }

    for (auto _ : state)
    {
        lfo.GestionLfo();
        benchmark::DoNotOptimize(out->samples[0]);
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(kBlockSeconds, benchmark::Counter::kIsIterationInvariantRate);
    lfo.Fin();
}
BENCHMARK(BM_LfoBlock)->ArgName("waveform")->DenseRange(CLfo::kWaveSine, CLfo::kWaveSampleHold);

// The chorus's use: one call per sample, then the exponential multiplier.
void BM_LfoSinPerSample(benchmark::State& state)
{
    CLfoSin lfo;
    ParamLfoSin rec;
    // One sample per call, so each iteration makes 44 calls to cover a block, and s_per_sample
    // divides by the same 44.
    rec.samplesPerCall = 1;
    lfo.Init(&rec, 0);
    rec.rate = 0.7f;
    lfo.Parametrage(&rec, CLfoSin::kCodeRate);
    for (auto _ : state)
    {
        for (long k = 0; k < kN; ++k)
        {
            lfo.GestionLfo();
            // Consuming the returned multiplier keeps the compiler from dropping its computation.
            benchmark::DoNotOptimize(lfo.SortieLfoPuissance(0.5f));
        }
    }
    state.counters["s_per_sample"] =
        benchmark::Counter(kN, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    lfo.Fin();
}
BENCHMARK(BM_LfoSinPerSample);
} // namespace
