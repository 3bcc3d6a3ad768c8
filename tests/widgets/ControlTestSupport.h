#pragma once

// What the control tests share: a plug-in that records what the widgets ask of it and, as the
// real one does, fans every value it stores back out through the GUI facade; a facade whose
// learn mode and knob mode a test sets; and a harness that puts controls into a root panel inside
// an editor-shaped frame, drives the mouse through the frame host in frame points with the
// platform's button bits, idles with hover, moves a test clock and renders PNGs.

#include "AFrame.h"
#include "CBitmap.h"
#include "CFrame.h"
#include "GuiInterface.h"
#include "IComponentOperationListener.h"
#include "VSTGUIJuce.h"
#include "VstguiTestSupport.h"
#include "WidgetTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kleo::test
{
// One call that reached the plug-in.
struct PluginCall
{
    enum Kind
    {
        kAutomate,
        kBegin,
        kEnd,
        kNote,
        kLearn,
    } kind;
    int id;
    float value;
};

// The plug-in as the widgets see it. Values of any id are kept; name and value texts come from one
// buffer that every call overwrites, as the plug-in's do.
class RecordingPlugin : public VstInstInterface
{
public:
    GuiInterface* gui = nullptr;  // told of every stored value, as the editor is
    std::vector<PluginCall> calls;
    std::map<int, float> values;
    std::string hostVendor;

    void setParameter(int id, float value) override { store(id, value); }
    void setParameterAutomated(int id, float value) override
    {
        calls.push_back({PluginCall::kAutomate, id, value});
        store(id, value);
    }
    float getParameter(int id) override
    {
        auto it = values.find(id);
        return it != values.end() ? it->second : 0.0f;
    }
    void setIntParameter(int, int) override {}
    int getIntParameter(int) override { return 0; }
    void TraitEvenement(int note, int velocity, int) override
    {
        calls.push_back({PluginCall::kNote, note, static_cast<float>(velocity)});
    }
    const char* ParamToValue(int id) override
    {
        std::snprintf(shared, sizeof shared, "%.3f", static_cast<double>(getParameter(id)));
        return shared;
    }
    const char* ParamName(int id) override
    {
        std::snprintf(shared, sizeof shared, "Param %d", id);
        return shared;
    }
    void setLearntParameter(int id) override { calls.push_back({PluginCall::kLearn, id, 0.0f}); }
    void stopMidiLearn(int) override {}
    bool isMidiAutomated(int id) override { return id < 48; }
    bool beginEdit(int id) override
    {
        calls.push_back({PluginCall::kBegin, id, 0.0f});
        return true;
    }
    bool endEdit(int id) override
    {
        calls.push_back({PluginCall::kEnd, id, 0.0f});
        return true;
    }
    bool sizeWindow(int, int) override { return true; }
    bool getVendorString(char* text) override
    {
        std::snprintf(text, 64, "Velmont");
        return true;
    }
    bool getHostVendorString(char* text) override
    {
        std::snprintf(text, 64, "%s", hostVendor.c_str());
        return !hostVendor.empty();
    }
    PluginSpecific* getPluginSpecific() override { return nullptr; }

    // The calls of one kind, as "kind id value" texts, for compact expectations.
    std::vector<std::string> log() const
    {
        std::vector<std::string> out;
        for (const PluginCall& c : calls)
        {
            char line[64];
            switch (c.kind)
            {
            case PluginCall::kAutomate: std::snprintf(line, sizeof line, "set %d %.4g", c.id, static_cast<double>(c.value)); break;
            case PluginCall::kBegin: std::snprintf(line, sizeof line, "begin %d", c.id); break;
            case PluginCall::kEnd: std::snprintf(line, sizeof line, "end %d", c.id); break;
            case PluginCall::kNote: std::snprintf(line, sizeof line, "note %d %g", c.id, static_cast<double>(c.value)); break;
            case PluginCall::kLearn: std::snprintf(line, sizeof line, "learn %d", c.id); break;
            }
            out.emplace_back(line);
        }
        return out;
    }
    std::vector<float> automatedValues() const
    {
        std::vector<float> out;
        for (const PluginCall& c : calls)
            if (c.kind == PluginCall::kAutomate)
                out.push_back(c.value);
        return out;
    }

private:
    void store(int id, float value)
    {
        values[id] = value;
        if (gui != nullptr)
            gui->setParameter(id, value);
    }
    char shared[128] = {};
};

// The facade with learn mode, knob mode and popups a test can set; it records the learn calls.
class ControlFacade : public TestInstrument
{
public:
    using TestInstrument::TestInstrument;
    bool learning = false;
    int knobMode = 2;
    bool hoverPopups = true;
    bool pressPopups = false;
    std::vector<std::string> learnCalls;

    bool isLearningControl() override { return learning; }
    void startLearningControl(int id) override { learnCalls.push_back("start " + std::to_string(id)); }
    void openLearnWindow(AAssignableComponent*, int id) override { learnCalls.push_back("open " + std::to_string(id)); }
    int getKnobMode() override { return knobMode; }
    bool isHoverPopupEnabled() override { return hoverPopups; }
    bool isPressPopupEnabled() override { return pressPopups; }
};

// Records mouseOperated calls.
struct OperationRecorder : IComponentOperationListener
{
    std::vector<std::pair<int, int>> calls;
    void mouseOperated(int userId, int parameterId) override { calls.emplace_back(userId, parameterId); }
};

// A root panel with a plain background that honours the alpha it is asked for, as product panels
// drawing their background bitmap do: drawn again at alpha 128 it leaves what lay under it at half
// strength.
class BackgroundPanel : public APanel
{
public:
    explicit BackgroundPanel(CColor background) : APanel(nullptr, nullptr), background(background) {}
    void paintBack(CDrawContext* context, CRect& rect, const CPoint&, unsigned char alpha) override
    {
        CColor c = background;
        c.alpha = alpha;
        context->setFillColor(c);
        context->fillRect(rect);
    }

private:
    CColor background;
};

// An editor-shaped frame (1016 × 605, the frame host below a 31-pixel strip) whose root panel
// holds the controls of a test; facades linked as the editor links them.
class ControlHarness : public JuceGuiTest
{
public:
    static constexpr int kStrip = 31;
    static constexpr CColor kBackground{40, 44, 52, 255};

    ControlHarness()
    {
        facade.setGuiInterface(&gui);
        gui.setInstrumentInterface(&facade);
        plugin.gui = &gui;
        frame = new CFrame(CRect(0, 0, 1016, 605), nullptr, nullptr);
        host = new AFrame(CRect(0, kStrip, 1016, 605), nullptr, 0, nullptr, CPoint(0, 0), frame, &facade, &gui);
        root = new BackgroundPanel(kBackground);
        root->setBounds(0, 0, 1016, 605 - kStrip);
        host->setContentPanel(root);
        frame->addView(host);
    }
    ~ControlHarness() override
    {
        root->removeAllComponents();
        frame->forget();  // releases the host, which deletes the root
    }

    // ---- mouse, in root-panel points ------------------------------------------------------------------
    static CPoint at(int x, int y) { return CPoint(x, y + kStrip); }
    void press(int x, int y, long buttons = kLButton)
    {
        CPoint p = at(x, y);
        host->onMouseDown(p, buttons);
        held = buttons;
    }
    void drag(int x, int y)
    {
        CPoint p = at(x, y);
        host->onMouseMoved(p, held);
    }
    void release(int x, int y)
    {
        CPoint p = at(x, y);
        host->onMouseUp(p, held);
        held = 0;
    }
    void click(int x, int y, long buttons = kLButton)
    {
        press(x, y, buttons);
        release(x, y);
    }
    // The pointer moves with no button; the tree hears of it at the next idle.
    void hover(int x, int y)
    {
        CPoint p = at(x, y);
        host->onMouseMoved(p, 0);
        idle();
    }
    void idle()
    {
        const CPoint& p = host->getLastMovePoint();
        host->idle(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    void wait(long ms)
    {
        clock.advance(ms);
        idle();
    }

    // ---- pictures -------------------------------------------------------------------------------------------
    // Idles until the tree is drawn and renders the frame; keeps the PNG under the build folder.
    juce::Image render(const std::string& name)
    {
        for (int i = 0; i < 3; ++i)
        {
            idle();
            frame->updateBackingImage();
        }
        juce::Image image = vstgui_juce::renderFrame(*frame);
        const std::filesystem::path dir = KLEO_PNG_DIR;
        std::filesystem::create_directories(dir);
        juce::File file(juce::String((dir / (name + ".png")).string()));
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
        return image;
    }
    // The colour at a root-panel point of a rendered frame.
    static juce::Colour rootPixel(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y + kStrip); }
    static bool is(juce::Colour p, CColor c, int tolerance = 0)
    {
        return std::abs(p.getRed() - c.red) <= tolerance && std::abs(p.getGreen() - c.green) <= tolerance &&
               std::abs(p.getBlue() - c.blue) <= tolerance;
    }

    TestClock clock;
    RecordingPlugin plugin;
    ControlFacade facade{&plugin};
    GuiInterface gui;
    CFrame* frame = nullptr;
    AFrame* host = nullptr;
    BackgroundPanel* root = nullptr;
    long held = 0;
};

// Frame colours of the test strips: frame i of a strip is kFrameColours[i % 12] inside a magenta
// margin, so one pixel tells which frame was drawn and another that the margin was keyed out.
inline const std::vector<juce::Colour>& frameColours(int count)
{
    static std::map<int, std::vector<juce::Colour>> made;
    auto& colours = made[count];
    if (colours.empty())
        for (int i = 0; i < count; ++i)
            colours.push_back(juce::Colour::fromHSV(static_cast<float>(i) / static_cast<float>(count), 0.8f, 0.9f, 1.0f));
    return colours;
}
inline CColor toCColor(juce::Colour c)
{
    return CColor{c.getRed(), c.getGreen(), c.getBlue(), 255};
}
} // namespace kleo::test
