#pragma once

// What the toolkit's benchmarks share: the GUI library started once for the process, the editor's
// frame (1016 × 605) with the frame host below the 31-pixel toolbar strip, a panel with a plain
// background, and artwork drawn by the benchmarks and served as bitmap resources from one table,
// so that no benchmark's strips hide another's.

#include "AFrame.h"
#include "APanel.h"
#include "BitmapManager.h"
#include "BitmapResources.h"
#include "CFrame.h"
#include "COffscreenContext.h"
#include "VSTGUIJuce.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kleo::bench
{
// A panel that fills its background with one colour at the alpha it is asked for, and deletes its
// widgets with itself.
class ColourPanel : public APanel
{
public:
    explicit ColourPanel(CColor colour, InstrumentInterface* facade = nullptr, GuiInterface* gui = nullptr)
        : APanel(facade, gui), colour(colour)
    {
    }
    ~ColourPanel() override { removeDeleteAllComponents(); }
    void paintBack(CDrawContext* context, CRect& rect, const CPoint&, unsigned char alpha) override
    {
        CColor c = colour;
        c.alpha = alpha;
        context->setFillColor(c);
        context->fillRect(rect);
    }

private:
    CColor colour;
};

// Images installed as bitmap resources under their numbers, kept for the life of the process.
inline void addArtwork(long id, const juce::Image& image)
{
    static std::vector<std::unique_ptr<juce::MemoryBlock>> pngs;
    static std::vector<BitmapResource> table;
    pngs.push_back(std::make_unique<juce::MemoryBlock>(vstgui_juce::encodePNG(image)));
    table.push_back({id, static_cast<const unsigned char*>(pngs.back()->getData()), pngs.back()->getSize()});
    BitmapResources::setTable(table.data(), table.size());
}

// The editor's frame and frame host, bound to the facades given (or none); show() puts a root
// panel in it. Made once per benchmark file and kept to the end of the process: the GUI library is
// not stopped from a static destructor.
struct EditorFrame
{
    juce::ScopedJuceInitialiser_GUI library;
    CFrame* frame = nullptr;
    AFrame* host = nullptr;

    explicit EditorFrame(InstrumentInterface* facade = nullptr, GuiInterface* gui = nullptr)
    {
        BitmapManager::regist();
        frame = new CFrame(CRect(0, 0, 1016, 605), nullptr, nullptr);
        host = new AFrame(CRect(0, 31, 1016, 605), nullptr, 0, nullptr, CPoint(0, 0), frame, facade, gui);
    }
    ~EditorFrame()
    {
        frame->forget();
        BitmapManager::unregist();
    }
    EditorFrame(const EditorFrame&) = delete;
    EditorFrame& operator=(const EditorFrame&) = delete;

    void show(APanel* root)
    {
        host->setContentPanel(root);
        frame->addView(host);
        settle();
    }
    // Idles until everything is drawn.
    void settle()
    {
        for (int i = 0; i < 10; ++i)
        {
            host->idle(0, 0);
            frame->idle();
        }
    }
    // One iteration of a full repaint of the root into the frame host's image.
    void repaintAll(APanel* root)
    {
        root->repaint();
        CRect dirty(-1, -1, -1, -1);
        root->update(host->getOffscreen(), 0, 0, dirty);
        benchmark::DoNotOptimize(dirty);
    }
};
} // namespace kleo::bench
