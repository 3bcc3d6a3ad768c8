// The instrument's editor as a host opens it, off-screen: the plug-in made with its editor, the
// main panel with its pages and keyboard strip. Measured: a full repaint of the editor's widget
// tree (goal: 8 ms or less) and a host idle that finds nothing to do (20 µs or less).
#ifdef KLEO_EDITOR_BENCH

#include "AFrame.h"
#include "APanel.h"
#include "COffscreenContext.h"
#include "KleoVarnV.h"
#include "KleoVarnVEdit.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdlib.h>

#include <cstdlib>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// An instrument with its editor open, its data below a folder of the benchmark's own. Made once
// and kept to the end of the process: the GUI library is not stopped from a static destructor.
struct OpenEditor
{
    std::string home;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KleoVarnV> plugin;
    KleoVarnVEdit* edit = nullptr;

    OpenEditor()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kleo-bench-editor-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
        {
            home = pattern;
            ::setenv("KLEO_HOME", home.c_str(), 1);
            // The editor stays to the end of the process; its folder goes then.
            static std::string removeAtExit;
            removeAtExit = home;
            std::atexit([] {
                std::error_code ec;
                std::filesystem::remove_all(removeAtExit, ec);
            });
        }
        KleoVarnV::setEditorFactory(&createKleoVarnVEdit);
        plugin.reset(static_cast<KleoVarnV*>(createEffectInstance(quietHost)));
        edit = plugin ? dynamic_cast<KleoVarnVEdit*>(plugin->getEditor()) : nullptr;
        if (edit == nullptr || !edit->openOffscreen())
            edit = nullptr;
        idle(100);  // past the preset tree's refreshes and the page's settling
    }

    void idle(int times)
    {
        AEffect* fx = plugin->getAeffect();
        for (int i = 0; i < times; ++i)
            fx->dispatcher(fx, effEditIdle, 0, 0, nullptr, 0.0f);
    }
};

OpenEditor& openEditor()
{
    static OpenEditor* e = new OpenEditor;
    return *e;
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
BENCHMARK(BM_FullRepaintOfTheInstrumentEditor)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_InstrumentEditorIdleWithNothingDirty)->Unit(benchmark::kMicrosecond);
} // namespace

#endif
