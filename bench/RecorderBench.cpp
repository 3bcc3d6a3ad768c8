/*
 * Times five small engine parts apart from the rest of the instrument, each driven directly in a
 * loop: recorder playback, recorder recording, panning, a message queue round trip and a random
 * pair. Inputs reach the recorders and the pan by address: a benchmark owns the gate or sample
 * records, connects them first, then switches the voices to active and runs one block per
 * iteration. Since the objects are handed addresses, the records have to stay in place while the
 * loop runs.
 */
#include "AKMessageQueue.h"
#include "BipolarRandomSource.h"
#include "CAutomationRecorder.h"
#include "KleoPan.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
constexpr int kVoices = 32;
// One block lasts about 0.998 ms, so a block worked out in 10 microseconds shows a real-time
// factor of about 100.
constexpr double kBlockSeconds44k = 44.0 / 44100.0;

// The engine's recorder section: four recorders, every voice sounding, outputs in use.
struct RecorderSection
{
    std::vector<std::unique_ptr<CAutomationRecorder>> recorders;
    std::array<std::array<float, CAutomationRecorder::kPoints>, 4> curves{};
    // The trigger records point into this array of the same object, so a moved section would still
    // refer to the gates of the old one.
    GateRecord gates[kVoices]{};
    BufferAudio triggers[kVoices]{};

    RecorderSection(int voices, float quant)
    {
        recorders.reserve(4);
        for (int k = 0; k < 4; ++k)
        {
            recorders.push_back(std::make_unique<CAutomationRecorder>(k));
            // Neighbouring points jump about between -0.2 and just under 0.2, leaving no flat
            // stretches: for the first curve the points start at -0.2, -0.047, 0.105 and -0.142.
            for (int i = 0; i < CAutomationRecorder::kPoints; ++i)
                curves[k][i] = 0.4f * static_cast<float>((i * 37 + k) % 97) / 97.0f - 0.2f;
        }
        for (int v = 0; v < kVoices; ++v)
        {
            triggers[v].kind = BufferAudio::kGates;
            triggers[v].elements = &gates[v];
            gates[v].gate = v < voices ? 1 : 0;
        }
        for (auto& r : recorders)
        {
            r->SetQuantValue(quant);
            r->SetSpeed(2.0f);
            for (int v = 0; v < kVoices; ++v)
            {
                r->SetAdrBufferTrigg(1, &triggers[v], v, 12);
                r->GetAdrOutput(v);
            }
        }
        // A second pass, so that quantisation, speed and triggers are in place before a voice
        // becomes active. The test on the voice number matches the one for the gates: with 8
        // voices, 0 to 7 are active with an open gate and 8 to 31 idle with a closed one.
        for (int k = 0; k < 4; ++k)
            for (int v = 0; v < kVoices; ++v)
            {
                ParamAutomationRecorder p;
                p.voice = v;
                p.voiceState = v < voices ? CAutomationRecorder::kActive : CAutomationRecorder::kIdle;
                p.curve = curves[k].data();
                recorders[k]->Parametrage(&p, CAutomationRecorder::kCodeVoice);
            }
    }

    void block()
    {
        for (auto& r : recorders)
            r->Synthese();
    }
};

void BM_RecorderPlayback(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    RecorderSection section(voices, static_cast<float>(state.range(1)));
    for (auto _ : state)
    {
        section.block();
        benchmark::ClobberMemory();
    }
    const double blocks = static_cast<double>(state.iterations());
    // The inverted rate gives seconds per sounding voice, per recorder, per block: 32 voices make
    // 128 units, so a 12.8 microsecond block reads as 100 ns. Time spent on idle voices is still
    // included.
    state.counters["time_per_voice_block"] = benchmark::Counter(
        blocks * voices * 4, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Real-time factor at 44.1 kHz: audio seconds rendered per second of work.
    state.counters["realtime_factor"] = benchmark::Counter(
        blocks * kBlockSeconds44k, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecorderPlayback)->ArgsProduct({{1, 8, 32}, {0, 16}})->ArgNames({"voices", "quant"});

void BM_RecorderRecording(benchmark::State& state)
{
    CAutomationRecorder rec(0);
    std::array<float, CAutomationRecorder::kPoints> curve{};
    GateRecord gate{};
    BufferAudio trigger;
    trigger.kind = BufferAudio::kGates;
    trigger.elements = &gate;
    rec.SetAdrBufferTrigg(1, &trigger, 0, 12);
    ParamAutomationRecorder p;
    p.voiceState = CAutomationRecorder::kActive;
    p.curve = curve.data();
    rec.Parametrage(&p, CAutomationRecorder::kCodeVoice);
    int n = 0;
    for (auto _ : state)
    {
        // One recording of 2,000 blocks after another; the parameter moves every block.
        if (n == 0)
        {
            rec.SetWriteMode(1.0f);
            gate.gate = 1;
        }
        rec.SetValueToWrite(3, static_cast<float>(n) * 0.0005f);
        // The gate closes before the 2,000th block is run, so 1,999 blocks see it open and one
        // sees it closed. Without that closed block the gate would stay at 1 from one recording to
        // the next.
        if (++n == 2000)
        {
            gate.gate = 0;
            n = 0;
        }
        rec.Synthese();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RecorderRecording);

void BM_PanAllVoices(benchmark::State& state)
{
    KleoPan pan;
    float storage[kVoices][12 + 44] = {};
    BufferAudio sources[kVoices];
    for (int v = 0; v < kVoices; ++v)
    {
        // The block starts 12 floats into the row, which leaves zeroed history in front of it. Its
        // first sample runs from -0.3 for voice 0 to 0.32 for voice 31.
        sources[v].samples = storage[v] + 12;
        storage[v][12] = 0.02f * static_cast<float>(v) - 0.3f;
        for (long key = 19; key < 21; ++key)
            pan.SetAdrBufferModulation(0, &sources[v], v, key);
        pan.SetVoiceState(v, KleoPan::kActive);
    }
    for (auto _ : state)
    {
        pan.ProcessModPan();
        benchmark::DoNotOptimize(pan.GetPanRow(31)[43]);
    }
    state.counters["time_per_voice_block"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kVoices,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PanAllVoices);

void BM_QueueRoundTrip(benchmark::State& state)
{
    AKMessageQueue q(200);
    AKMessageQueueItem item;
    for (auto _ : state)
    {
        q.Enqueue({1, 2, 3, 0});
        q.Dequeue(item);
        benchmark::DoNotOptimize(item.argument);
    }
}
BENCHMARK(BM_QueueRoundTrip);

void BM_RandomPair(benchmark::State& state)
{
    BipolarRandomSource r;
    r.Init(1, 2);
    float a = 0, b = 0;
    for (auto _ : state)
    {
        r.ProcessNewUniformPair(&a, &b);
        // Both results are marked as used, so the compiler cannot drop the work for either half of
        // the pair.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_RandomPair);
} // namespace
