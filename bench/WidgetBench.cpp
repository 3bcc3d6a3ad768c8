// The widget tree drawn the way the editor draws it: a root of 1016 × 579 with a page of 96
// controls (a bitmap frame each, keyed by magenta, and a text label) and a keyboard strip of 61
// keys. Measured: a full repaint of the tree into the frame host's image (goal: 8 ms or less),
// an editor idle that finds nothing to do (20 µs or less), and the copy of the visible part to the
// screen (1 ms or less).
#ifdef KLEO_WIDGET_BENCH

#include "AFrame.h"
#include "APanel.h"
#include "BitmapManager.h"
#include "CBitmap.h"
#include "CFrame.h"
#include "COffscreenContext.h"
#include "VSTGUIJuce.h"
#include "WidgetBenchSupport.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kKnobStrip = 5000;
constexpr int kKnobSize = 40;
constexpr int kKnobFrames = 32;

// A control as the editor's knobs are: one frame of a vertical strip, chosen by its value.
class BenchKnob : public AComponent
{
public:
    BenchKnob(CBitmap* strip, float value) : strip(strip), value(value) { setBounds(0, 0, kKnobSize, kKnobSize); }
    void paint(CDrawContext* context, int x, int y) override
    {
        const int frame = static_cast<int>(value * (kKnobFrames - 1));
        strip->drawTransparent(context, CRect(x, y, x + width, y + height), CPoint(0, frame * kKnobSize));
    }

private:
    CBitmap* strip;
    float value;
};

class BenchLabel : public AComponent
{
public:
    explicit BenchLabel(std::string text) : text(std::move(text)) { setBounds(0, 0, 70, 14); }
    void paint(CDrawContext* context, int x, int y) override
    {
        context->setFont(kNormalFontSmall, 11, kBoldFace);
        context->setFontColor(CColor{220, 224, 223, 255});
        context->drawString(text.c_str(), CRect(x, y, x + width, y + height), false, kCenterText);
    }

private:
    std::string text;
};

class BenchKey : public AComponent
{
public:
    explicit BenchKey(bool black) : black(black) {}
    void paint(CDrawContext* context, int x, int y) override
    {
        context->setFillColor(black ? CColor{20, 20, 20, 255} : CColor{240, 240, 235, 255});
        context->fillRect(CRect(x, y, x + width, y + height));
        context->setFrameColor(CColor{0, 0, 0, 255});
        context->drawRect(CRect(x, y, x + width - 1, y + height - 1));
    }

private:
    bool black;
};

using kleo::bench::ColourPanel;

// The knob strip, drawn once and installed as resource kKnobStrip.
void drawArtwork()
{
    juce::Image strip(juce::Image::ARGB, kKnobSize, kKnobSize * kKnobFrames, true);
    juce::Graphics g(strip);
    g.fillAll(juce::Colour(255, 0, 255));
    for (int f = 0; f < kKnobFrames; ++f)
    {
        const float y = static_cast<float>(f * kKnobSize);
        g.setColour(juce::Colour(60, 64, 70));
        g.fillEllipse(2.0f, y + 2.0f, kKnobSize - 4.0f, kKnobSize - 4.0f);
        g.setColour(juce::Colours::white);
        const float a = -2.4f + 4.8f * static_cast<float>(f) / (kKnobFrames - 1);
        g.drawLine(20.0f, y + 20.0f, 20.0f + 15.0f * std::sin(a), y + 20.0f - 15.0f * std::cos(a), 2.0f);
    }
    kleo::bench::addArtwork(kKnobStrip, strip);
}

// The editor's frame with the frame host below the toolbar strip and the tree in it.
struct EditorLike
{
    kleo::bench::EditorFrame editor;
    ColourPanel* root = nullptr;

    EditorLike()
    {
        drawArtwork();
        CBitmap* strip = BitmapManager::getTransparentBitmap(kKnobStrip);
        root = new ColourPanel(CColor{41, 43, 42, 255});
        root->setBounds(0, -5, 1016, 579);

        auto* page = new ColourPanel(CColor{50, 55, 60, 255});
        page->setBounds(0, 0, 1016, 295);
        for (int i = 0; i < 96; ++i)
        {
            const int col = i % 16;
            const int row = i / 16;
            auto* knob = new BenchKnob(strip, static_cast<float>(i % 32) / 31.0f);
            knob->setLocation(15 + col * 62, 10 + row * 47);
            page->addComponent(knob);
            auto* label = new BenchLabel("Cutoff " + std::to_string(i));
            label->setLocation(15 + col * 62 - 15, 10 + row * 47 + 40);
            page->addComponent(label);
        }
        root->addComponent(page);

        auto* keys = new ColourPanel(CColor{30, 30, 32, 255});
        keys->setBounds(0, 300, 1016, 279);
        for (int k = 0; k < 61; ++k)
        {
            const int octave = k / 12;
            const int n = k % 12;
            const bool black = n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
            static constexpr int whiteIndex[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
            const int x = 133 + (octave * 7 + whiteIndex[n]) * 24 + (black ? 16 : 0);
            auto* key = new BenchKey(black);
            key->setBounds(x, 76, black ? 16 : 24, black ? 110 : 190);
            keys->addComponent(key);
        }
        root->addComponent(keys);

        editor.show(root);
    }
};

// Made once and kept to the end of the process: the GUI library is not stopped from a static
// destructor.
EditorLike& editor()
{
    static EditorLike* e = new EditorLike;
    return *e;
}

void BM_FullRepaintOfTheEditorTree(benchmark::State& state)
{
    EditorLike& e = editor();
    for (auto _ : state)
        e.editor.repaintAll(e.root);
}
BENCHMARK(BM_FullRepaintOfTheEditorTree)->Unit(benchmark::kMillisecond);

void BM_IdleWithNothingDirty(benchmark::State& state)
{
    EditorLike& e = editor();
    e.editor.settle();
    for (auto _ : state)
    {
        e.editor.host->idle(100, 100);
        e.editor.frame->idle();
    }
}
BENCHMARK(BM_IdleWithNothingDirty)->Unit(benchmark::kMicrosecond);

void BM_CopyToTheScreen(benchmark::State& state)
{
    EditorLike& e = editor();
    auto* screen = new COffscreenContext(nullptr, 1016, 605, kBlackCColor);
    CRect destination(0, 31, 1016, 605);
    CRect none(-1, -1, -1, -1);
    CPoint source(0, 0);
    for (auto _ : state)
        e.editor.host->copyExclude(e.editor.host->getOffscreen(), screen, destination, none, source);
    screen->forget();
}
BENCHMARK(BM_CopyToTheScreen)->Unit(benchmark::kMicrosecond);
} // namespace

#endif
