// The VSTGUI layer's screen copy: the frame host copies its whole off-screen tree into the frame's
// backing image at every redraw, so this copy bounds the cost of showing any change.
#ifdef KLEO_HAVE_VSTGUI
#include "VSTGUIJuce.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void startLibrary()
{
    // Once for the whole run, on the benchmark's thread, which becomes the message thread.
    static juce::ScopedJuceInitialiser_GUI library;
}

// The editor's window (1016 × 605) with its 574-pixel tree area below the toolbar strip.
void BM_ScreenCopy1016x605(benchmark::State& state)
{
    startLibrary();
    CFrame frame(CRect(0, 0, 1016, 605), nullptr, nullptr);
    COffscreenContext tree(&frame, 1016, 579, kBlackCColor);
    tree.setFillColor(CColor{90, 110, 130, 255});
    tree.fillRect(CRect(0, 0, 1016, 579));
    CDrawContext* screen = frame.createDrawContext();
    for (auto _ : state)
    {
        tree.copyFrom(screen, CRect(0, 31, 1016, 605), CPoint(0, 5));
        benchmark::ClobberMemory();
    }
    screen->forget();
    state.counters["Mpixels/s"] = benchmark::Counter(1016.0 * 574.0 * state.iterations() / 1.0e6,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScreenCopy1016x605)->Unit(benchmark::kMicrosecond);

// A frame idle when nothing changed: what the host pays at every idle of a quiet editor.
void BM_FrameIdleNothingDirty(benchmark::State& state)
{
    startLibrary();
    CFrame frame(CRect(0, 0, 1016, 605), nullptr, nullptr);
    for (int i = 0; i < 40; ++i)
        frame.addView(new CView(CRect(i * 25, 0, i * 25 + 20, 20)));
    frame.idle();
    for (auto _ : state)
        frame.idle();
}
BENCHMARK(BM_FrameIdleNothingDirty)->Unit(benchmark::kMicrosecond);
} // namespace
#endif
