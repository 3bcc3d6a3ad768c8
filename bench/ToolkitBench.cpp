// The toolkit's own controls in an editor-shaped frame: a panel of 48 knobs, 16 buttons, 8
// choices and 24 labels, each bound through the two facades to a plug-in that, as the real one
// does, hands every value it stores back through the GUI facade's fan-out. Measured: a full
// repaint of that panel (goal: 8 ms or less) and one step of a knob drag, from the pointer's move
// through the knob, the plug-in and the fan-out to the repaint of what changed (goal: 100 µs or
// less).
#ifdef KLEO_WIDGET_BENCH

#include "AButton.h"
#include "AButtonStyle.h"
#include "AChoice.h"
#include "AChoiceStyle.h"
#include "ADisplay.h"
#include "ADisplayStyle.h"
#include "AFrame.h"
#include "AKnob.h"
#include "AKnobStyle.h"
#include "APanel.h"
#include "BitmapManager.h"
#include "CBitmap.h"
#include "CFrame.h"
#include "COffscreenContext.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "VSTGUIJuce.h"
#include "VstInstInterface.h"
#include "WidgetBenchSupport.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kKnobStrip = 9300;
constexpr int kButtonStrip = 9301;
constexpr int kKnob = 40;
constexpr int kFrames = 31;

// The plug-in as the widgets see it: values kept, every stored value fanned back out.
class FanOutPlugin : public VstInstInterface
{
public:
    GuiInterface* gui = nullptr;
    float values[256] = {};

    void setParameter(int id, float value) override { store(id, value); }
    void setParameterAutomated(int id, float value) override { store(id, value); }
    float getParameter(int id) override { return id >= 0 && id < 256 ? values[id] : 0.0f; }
    void setIntParameter(int, int) override {}
    int getIntParameter(int) override { return 0; }
    void TraitEvenement(int, int, int) override {}
    const char* ParamToValue(int id) override
    {
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(getParameter(id)));
        return text;
    }
    const char* ParamName(int id) override
    {
        std::snprintf(text, sizeof text, "Param %d", id);
        return text;
    }
    void setLearntParameter(int) override {}
    void stopMidiLearn(int) override {}
    bool isMidiAutomated(int) override { return true; }
    bool beginEdit(int) override { return true; }
    bool endEdit(int) override { return true; }
    bool sizeWindow(int, int) override { return true; }
    bool getVendorString(char* t) override
    {
        std::snprintf(t, 64, "Velmont");
        return true;
    }
    bool getHostVendorString(char*) override { return false; }
    PluginSpecific* getPluginSpecific() override { return nullptr; }

private:
    void store(int id, float value)
    {
        if (id < 0 || id >= 256)
            return;
        values[id] = value;
        if (gui != nullptr)
            gui->setParameter(id, value);
    }
    char text[64] = {};
};

class BenchFacade : public InstrumentInterface
{
public:
    using InstrumentInterface::InstrumentInterface;
    void assignControl(Type, int, int) override {}
    void clearControl(int) override {}
    Type getControlType(int) override { return Type::kNone; }
    int getControlId(int) override { return -1; }
    void setControlMin(float) override {}
    void setControlMax(float) override {}
    float getControlMin(Type, int, int) override { return 0.0f; }
    float getControlMax(Type, int, int) override { return 1.0f; }
    bool isLearningControl() override { return false; }
    void startLearningControl(int) override {}
    void stopLearningControl(int) override {}
    void openLearnWindow(AAssignableComponent*, int) override {}
    void openLearnWindow(APanel*, CPoint, int) override {}
    void closeLearnWindow() override {}
    int getKnobMode() override { return 2; }  // linear drags
    bool isHoverPopupEnabled() override { return false; }
    bool isPressPopupEnabled() override { return false; }
};

class BenchGui : public GuiInterface
{
public:
    void CreateKnobStyles() override
    {
        knobStyles.emplace_back(BitmapManager::getTransparentBitmap(kKnobStrip), kKnob, kKnob, kFrames, true);
    }
    void CreateButtonStyles() override { buttonStyles.emplace_back(BitmapManager::getBitmap(kButtonStrip), -1, -1); }
    void CreateChoiceStyles() override
    {
        choiceStyles.emplace_back(nullptr, 11, 0, CColor{235, 235, 235, 255}, CColor{120, 120, 120, 255});
        for (const char* t : {"Sine", "Saw", "Square", "Noise"})
            choiceStyles.back().addChoice(t, -1);
    }
    void CreateDisplayStyles() override { displayStyles.emplace_back(nullptr, 70, 14, 10, CColor{220, 224, 223, 255}, 1, 0); }
};

// The strips: a 31-frame knob and a two-row button (off, on), keyed by magenta.
void drawArtwork()
{
    juce::Image knobs(juce::Image::ARGB, kKnob, kKnob * kFrames, true);
    {
        juce::Graphics g(knobs);
        g.fillAll(juce::Colour(255, 0, 255));
        for (int f = 0; f < kFrames; ++f)
        {
            const float y = static_cast<float>(f * kKnob);
            g.setColour(juce::Colour(40, 90, 200).interpolatedWith(juce::Colour(240, 140, 30), f / (kFrames - 1.0f)));
            g.fillEllipse(3.0f, y + 3.0f, kKnob - 6.0f, kKnob - 6.0f);
        }
    }
    juce::Image buttons(juce::Image::ARGB, 60, 40, true);
    {
        juce::Graphics g(buttons);
        g.fillAll(juce::Colour(255, 0, 255));
        g.setColour(juce::Colour(70, 76, 92));
        g.fillRoundedRectangle(1.0f, 1.0f, 58.0f, 18.0f, 4.0f);
        g.setColour(juce::Colour(230, 160, 40));
        g.fillRoundedRectangle(1.0f, 21.0f, 58.0f, 18.0f, 4.0f);
    }
    kleo::bench::addArtwork(kKnobStrip, knobs);
    kleo::bench::addArtwork(kButtonStrip, buttons);
}

struct ToolkitEditor
{
    FanOutPlugin plugin;
    BenchFacade facade{&plugin};
    BenchGui gui;
    kleo::bench::EditorFrame editor{&facade, &gui};
    kleo::bench::ColourPanel* root = nullptr;
    AKnob* dragged = nullptr;

    ToolkitEditor()
    {
        drawArtwork();
        facade.setGuiInterface(&gui);
        gui.setInstrumentInterface(&facade);
        plugin.gui = &gui;
        root = new kleo::bench::ColourPanel(CColor{40, 44, 52, 255}, &facade, &gui);
        root->setBounds(0, 0, 1016, 574);
        for (int i = 0; i < 48; ++i)
        {
            plugin.values[i] = static_cast<float>(i % 16) / 15.0f;
            AKnob* k = root->CreateKnob(0, i, 20 + (i % 16) * 62, 20 + (i / 16) * 70);
            if (i == 0)
                dragged = k;
            root->CreateDisplay(0, "Cutoff", 5 + (i % 16) * 62, 62 + (i / 16) * 70);
        }
        for (int i = 0; i < 16; ++i)
            root->CreateButton(0, 20 + i * 62, 240)->setStatus(i % 2);
        for (int i = 0; i < 8; ++i)
            root->CreateChoice(0, 100 + i, 20 + i * 124, 280, 110, 20);
        editor.show(root);
    }
};

ToolkitEditor& editor()
{
    static ToolkitEditor* e = new ToolkitEditor;
    return *e;
}

void BM_ToolkitPanelFullRepaint(benchmark::State& state)
{
    ToolkitEditor& e = editor();
    for (auto _ : state)
        e.editor.repaintAll(e.root);
}
BENCHMARK(BM_ToolkitPanelFullRepaint)->Unit(benchmark::kMillisecond);

// A linear drag moves the value by 1/128 a pixel; the pointer goes up and down 64 pixels so that
// every step changes the knob's frame now and then, as a real drag does.
void BM_KnobDragStepThroughPluginAndFanOut(benchmark::State& state)
{
    ToolkitEditor& e = editor();
    e.editor.settle();
    AFrame* host = e.editor.host;
    COffscreenContext* image = host->getOffscreen();
    const int cx = e.dragged->getX() + kKnob / 2;
    const int cy = e.dragged->getY() + kKnob / 2 + 31;
    CPoint start(cx, cy);
    host->onMouseDown(start, kLButton);
    int offset = 0;
    int direction = -1;
    for (auto _ : state)
    {
        offset += direction;
        if (offset <= -64 || offset >= 0)
            direction = -direction;
        CPoint p(cx, cy + offset);
        host->onMouseMoved(p, kLButton);
        CRect dirty(-1, -1, -1, -1);
        e.root->update(image, 0, 0, dirty);
        benchmark::DoNotOptimize(dirty);
    }
    CPoint end(cx, cy + offset);
    host->onMouseUp(end, kLButton);
    // Where the drag left the knob's parameter: shows that the steps reached the plug-in.
    state.counters["value"] = e.plugin.values[0];
}
BENCHMARK(BM_KnobDragStepThroughPluginAndFanOut)->Unit(benchmark::kMicrosecond);
} // namespace

#endif
