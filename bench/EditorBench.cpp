// The instrument's editor as a host opens it, off-screen: the plug-in made with its editor, the
// main panel with its pages and keyboard strip. Measured: a full repaint of the editor's widget
// tree (goal: 8 ms or less), a host idle that finds nothing to do (20 µs or less), and on the
// front page as the user sees it: the whole page and keyboard strip redrawn and copied to the
// window's image in one host idle (10 ms or less), and one knob's value from the plug-in to the
// window's image in one host idle (0.5 ms or less).
#ifdef KLEO_EDITOR_BENCH

#include "AFrame.h"
#include "APanel.h"
#include "COffscreenContext.h"
#include "EditorBenchSupport.h"
#include "KleoVarnVpanel.h"

#include <benchmark/benchmark.h>

namespace
{
using kleo::bench::OpenEditor;

OpenEditor& openEditor()
{
    return kleo::bench::openEditor(0);
}

void BM_FullRepaintOfTheInstrumentEditor(benchmark::State& state)
{
    OpenEditor& e = openEditor();
    if (e.edit == nullptr)
    {
        state.SkipWithError("the editor did not open");
        return;
    }
    AFrame* host = e.edit->getWidgetFrame();
    APanel* root = host->getContentPanel();
    COffscreenContext* image = host->getOffscreen();
    for (auto _ : state)
    {
        root->repaint();
        CRect dirty(-1, -1, -1, -1);
        root->update(image, 0, 0, dirty);
        benchmark::DoNotOptimize(dirty);
    }
}
BENCHMARK(BM_FullRepaintOfTheInstrumentEditor)->Teardown(kleo::bench::closeEditors)->Unit(benchmark::kMillisecond);

// The toolbar used to mark itself whole at the end of every idle, so each idle redrew and copied
// its 1016 x 31 pixels: about 160 µs here (Release), against 4 µs once only what changed is drawn.
void BM_InstrumentEditorIdleWithNothingDirty(benchmark::State& state)
{
    OpenEditor& e = openEditor();
    if (e.edit == nullptr)
    {
        state.SkipWithError("the editor did not open");
        return;
    }
    e.idle(5);
    for (auto _ : state)
        e.idle(1);
}
BENCHMARK(BM_InstrumentEditorIdleWithNothingDirty)->Teardown(kleo::bench::closeEditors)->Unit(benchmark::kMicrosecond);

// The front page and keyboard strip marked dirty whole, then one host idle: the widget tree's
// drawing pass and the copy to the window's image.
void BM_FrontPageFullRepaint(benchmark::State& state)
{
    OpenEditor& e = openEditor();
    KleoVarnVpanel* panel = e.edit != nullptr ? e.edit->getMainPanel() : nullptr;
    if (panel == nullptr || panel->getPage() != 0)
    {
        state.SkipWithError("the editor did not open on its front page");
        return;
    }
    e.idle(5);
    for (auto _ : state)
    {
        panel->repaint();
        e.idle(1);
    }
}
BENCHMARK(BM_FrontPageFullRepaint)->Teardown(kleo::bench::closeEditors)->Unit(benchmark::kMillisecond);

// The cutoff knob set by the plug-in (as from host automation), then one host idle: the value's
// way through the editor's fan-out to the knob, its redraw and the copy to the window's image.
// The value walks the knob's whole range in 64 steps, so a step moves the knob's picture.
void BM_FrontPageOneKnobChange(benchmark::State& state)
{
    OpenEditor& e = openEditor();
    if (e.edit == nullptr || e.edit->getMainPanel() == nullptr || e.edit->getMainPanel()->getPage() != 0)
    {
        state.SkipWithError("the editor did not open on its front page");
        return;
    }
    e.idle(5);
    int step = 0;
    for (auto _ : state)
    {
        e.plugin->setParameter(kParamCutOff, static_cast<float>(step % 64) / 63.0f);
        ++step;
        e.idle(1);
    }
}
BENCHMARK(BM_FrontPageOneKnobChange)->Teardown(kleo::bench::closeEditors)->Unit(benchmark::kMicrosecond);
} // namespace

#endif
