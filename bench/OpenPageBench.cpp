// The instrument's editor opened on its open page, off-screen. Measured: the whole open page and
// the keyboard strip redrawn and copied to the window's image in one host idle (goal: 15 ms or
// less), and one drag event of the curve editor's free-drawing pen through the frame host, with
// the host idle that draws the new stretch of curve and copies it to the window's image (1 ms or
// less).
#ifdef KLEO_EDITOR_BENCH

#include "AFrame.h"
#include "AutomationBigCurveEdit.h"
#include "AutomationCurveEditWindow.h"
#include "CurvePoints.h"
#include "EditorBenchSupport.h"
#include "KleoVarnVOpenControlPanel.h"
#include "KleoVarnVpanel.h"
#include "VSTGUIDefs.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using kleo::bench::OpenEditor;

KleoVarnVOpenControlPanel* openPage(OpenEditor& e)
{
    KleoVarnVpanel* panel = e.edit != nullptr ? e.edit->getMainPanel() : nullptr;
    return panel != nullptr && panel->getPage() != 0 ? panel->getOpenPage() : nullptr;
}

void BM_OpenPageFullRepaint(benchmark::State& state)
{
    OpenEditor& e = kleo::bench::openEditor(1);
    if (openPage(e) == nullptr)
    {
        state.SkipWithError("the editor did not open on its open page");
        return;
    }
    KleoVarnVpanel* panel = e.edit->getMainPanel();
    e.idle(5);
    for (auto _ : state)
    {
        panel->repaint();
        e.idle(1);
    }
}
BENCHMARK(BM_OpenPageFullRepaint)->Teardown(kleo::bench::closeEditors)->Unit(benchmark::kMillisecond);

// The pen goes to and fro across the pane in one-pixel steps while it swings up and down, so
// every event draws a new stretch of curve into the recorder and the pane.
void BM_CurveEditorDragEvent(benchmark::State& state)
{
    OpenEditor& e = kleo::bench::openEditor(1);
    KleoVarnVOpenControlPanel* page = openPage(e);
    if (page == nullptr)
    {
        state.SkipWithError("the editor did not open on its open page");
        return;
    }
    page->editCurve(0);
    e.idle(5);
    AutomationBigCurveEdit* pane = page->getCurveWindow()->getPane();
    AFrame* host = e.edit->getWidgetFrame();
    const int left = pane->getAbsolutePosX(true) + 10;
    const int span = pane->getWidth() - 40;
    const int middle = pane->getAbsolutePosY(true) + pane->getHeight() / 2;
    const int swing = pane->getHeight() / 4;
    auto at = [&](int step) {
        const int lap = step % (2 * span);
        const int x = left + (lap < span ? lap : 2 * span - lap);
        const int y = middle + static_cast<int>(std::lround(swing * std::sin(step * 0.05)));
        return CPoint(x, y);
    };
    float* curve = e.plugin->GetCurve(0);
    CurvePoints::Fill(curve, 0, 384, 0.0f);
    long buttons = kLButton;
    CPoint where = at(0);
    host->onMouseDown(where, buttons);
    int step = 1;
    for (auto _ : state)
    {
        where = at(step++);
        host->onMouseMoved(where, buttons);
        e.idle(1);
    }
    host->onMouseUp(where, buttons);
    page->closeCurveWindow();
    e.idle(2);
    bool drawn = false;
    for (int i = 0; i < 384 && !drawn; ++i)
        drawn = CurvePoints::Load(curve, i) != 0.0f;
    if (!drawn)
        state.SkipWithError("the pen drew nothing into the recorder's curve");
}
BENCHMARK(BM_CurveEditorDragEvent)->Teardown(kleo::bench::closeEditors)->Unit(benchmark::kMicrosecond);
}  // namespace

#endif
