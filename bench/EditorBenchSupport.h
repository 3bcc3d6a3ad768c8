#pragma once

// The instrument with its editor open off-screen, as a host opens it: the plug-in made with its
// editor, the main panel with its pages and keyboard strip, the data below a folder of the
// benchmarks' own (removed at exit). One instance per page the editor opens on, made on first use
// and kept to the end of the process: the GUI library is not stopped from a static destructor.

#include "KleoVarnV.h"
#include "KleoVarnVEdit.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace kleo::bench
{
inline VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// KLEO_HOME for every instance of the process: one folder, set before the first instance.
inline void useBenchHome()
{
    static const bool done = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kleo-bench-editor-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return false;
        ::setenv("KLEO_HOME", pattern.c_str(), 1);
        static std::string removeAtExit;
        removeAtExit = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return true;
    }();
    (void)done;
}

struct OpenEditor
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KleoVarnV> plugin;
    KleoVarnVEdit* edit = nullptr;

    // page: the page the editor opens on (0 front, 1 open).
    explicit OpenEditor(int page)
    {
        useBenchHome();
        KleoVarnV::setEditorFactory(&createKleoVarnVEdit);
        plugin.reset(static_cast<KleoVarnV*>(createEffectInstance(quietHost)));
        if (plugin)
            plugin->setGuiPage(page);
        edit = plugin ? dynamic_cast<KleoVarnVEdit*>(plugin->getEditor()) : nullptr;
        if (edit == nullptr || !edit->openOffscreen())
            edit = nullptr;
        idle(100);  // past the preset tree's refreshes and the page's settling
    }

    void idle(int times)
    {
        if (!plugin)
            return;
        AEffect* fx = plugin->getAeffect();
        for (int i = 0; i < times; ++i)
            fx->dispatcher(fx, effEditIdle, 0, 0, nullptr, 0.0f);
    }
};

inline OpenEditor*& editorSlot(int page)
{
    static OpenEditor* slots[2] = {};
    return slots[page == 0 ? 0 : 1];
}

// The editor on the given page, made at the first use and kept until closeEditors.
inline OpenEditor& openEditor(int page)
{
    OpenEditor*& slot = editorSlot(page);
    if (slot == nullptr)
        slot = new OpenEditor(page);
    return *slot;
}

// Closes the editors and their instances after a benchmark (its Teardown): an instance left open
// keeps the process's preset tree on this folder, and benchmarks that come later with a library
// of their own (the sound map's) would find this one's instead.
inline void closeEditors(const benchmark::State&)
{
    for (int page : {0, 1})
    {
        delete editorSlot(page);
        editorSlot(page) = nullptr;
    }
}
}  // namespace kleo::bench
