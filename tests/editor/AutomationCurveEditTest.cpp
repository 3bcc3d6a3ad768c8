// The motion-recorder curve editor on a plug-in with its editor open: every tool writes the
// recorder's 384 values (during the drag or on release, limited to -1..1), the parable's slope
// adjustment, the seeded noise, locator grabs with their 0.01 spacing and the quantisation grid,
// the trails that follow the engine's playback, the window's buttons and its pictures.

#include "AButton.h"
#include "ACloseButton.h"
#include "AutomationBigCurveEdit.h"
#include "AutomationCurveEditWindow.h"
#include "COffscreenContext.h"
#include "CurvePoints.h"
#include "GuiInterface.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVpanel.h"
#include "PanelMouseFixture.h"
#include "VSTGUIJuce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kleo::test;

namespace
{
class OpenPane : public AutomationBigCurveEdit
{
public:
    using AutomationBigCurveEdit::AutomationBigCurveEdit;
    using AutomationBigCurveEdit::_mouseDragged;
    using AutomationBigCurveEdit::_mousePressed;
    using AutomationBigCurveEdit::_mouseReleased;
    using ACurvePane::_mouseMoved;

    void stroke(const std::vector<std::pair<float, float>>& points)
    {
        _mousePressed(points.front().first, points.front().second, 2);
        for (std::size_t i = 1; i < points.size(); ++i)
            _mouseDragged(points[i].first, points[i].second);
        _mouseReleased(points.back().first, points.back().second);
    }
};

class CurveEditTest : public PanelMouseTest
{
protected:
    void open()
    {
        openEditor();
        facade = edit()->getInstrumentFacade();
        ASSERT_NE(facade, nullptr);
        facade->currentCurve = 0;
    }
    std::unique_ptr<OpenPane> makePane(int k = 0)
    {
        auto pane = std::make_unique<OpenPane>(facade, 364, 168);
        facade->currentCurve = k;
        pane->Resize(-1.0f, 1.0f, -1.0f, 1.0f, k);
        return pane;
    }
    float* curve(int k) { return plugin->GetCurve(k); }
    void fill(int k, float v) { CurvePoints::Fill(curve(k), 0, 384, v); }
    float at(int k, int i) { return CurvePoints::Load(curve(k), i); }

    // One engine block at a time through the plug-in's audio callback.
    void render(int blocks)
    {
        std::vector<float> left(44), right(44);
        float* outs[2] = {left.data(), right.data()};
        for (int b = 0; b < blocks; ++b)
            plugin->processReplacing(nullptr, outs, 44);
    }

    void savePng(const juce::Image& image, const char* name)
    {
        const std::filesystem::path dir = KLEO_PNG_DIR;
        std::filesystem::create_directories(dir);
        juce::File file(juce::String((dir / name).string()));
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }

    KleoVarnVInterface* facade = nullptr;
};

float parableAt(int i, int i0, int i1, float y, float curvature)
{
    const float g = -curvature;
    return y * (1.0f - std::exp(g * static_cast<float>(i - i0) / static_cast<float>(i1 - i0))) / (1.0f - std::exp(g));
}
} // namespace

TEST_F(CurveEditTest, EveryToolWritesTheRecordersCurve)
{
    open();
    struct Probe
    {
        int i;
        float value;
    };
    struct Case
    {
        const char* name;
        ACurvePane::EToolModes tool;
        std::vector<std::pair<float, float>> stroke;
        std::vector<Probe> expect;
    };
    const float slope = 0.4f / 95.5f;
    const Case cases[] = {
        // From index 95 (x -0.5) to one past x 0 (191 + 1), straight.
        {"free drawing", ACurvePane::kFreeDrawing, {{-0.5f, 0.2f}, {0.0f, 0.6f}},
         {{94, 0.0f}, {95, 0.2f}, {143, 0.2f + 48 * slope}, {192, 0.2f + 97 * slope}, {193, 0.0f}}},
        {"line", ACurvePane::kLine, {{-0.5f, -0.5f}, {0.5f, 0.5f}},
         {{95, -0.5f}, {191, -0.5f + 96.0f / 191.0f}, {286, 0.5f}, {287, 0.0f}}},
        // From 0 at the left end to the mouse's y at the right end.
        {"parable", ACurvePane::kParable, {{-1.0f, 0.0f}, {0.0f, 0.8f}},
         {{0, 0.0f}, {95, parableAt(95, 0, 191, 0.8f, 1.0f)}, {191, 0.8f}, {192, 0.0f}}},
        {"parable drawn leftwards still rises to the right", ACurvePane::kParable, {{0.0f, 0.3f}, {-1.0f, 0.8f}},
         {{0, 0.0f}, {191, 0.8f}}},
        // Both ends on one index: the one value is the mouse's y.
        {"parable of one index", ACurvePane::kParable, {{0.0f, 0.0f}, {0.002f, 0.7f}},
         {{190, 0.0f}, {191, 0.7f}, {192, 0.0f}}},
        {"sine", ACurvePane::kSine, {{-1.0f, 0.0f}, {0.0f, 0.5f}},
         {{0, 0.0f}, {48, 0.5f * std::sin(2.0f * 3.14159265f * 48.0f / 191.0f)}, {143, 0.5f * std::sin(2.0f * 3.14159265f * 143.0f / 191.0f)}}},
        // The left half negative: the opposite of the map pane's square.
        {"square", ACurvePane::kSquare, {{-1.0f, 0.0f}, {0.0f, 0.5f}}, {{10, -0.5f}, {95, -0.5f}, {96, 0.5f}, {150, 0.5f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fill(0, 0.0f);
        auto pane = makePane();
        pane->selectTool(c.tool);
        pane->stroke(c.stroke);
        for (const Probe& p : c.expect)
            EXPECT_NEAR(at(0, p.i), p.value, 1e-3) << "index " << p.i;
    }

    // Free drawing writes at once; the other tools only preview until the release.
    fill(0, 0.0f);
    auto pane = makePane();
    pane->selectTool(ACurvePane::kLine);
    pane->_mousePressed(-0.5f, -0.5f, 2);
    pane->_mouseDragged(0.5f, 0.5f);
    EXPECT_TRUE(pane->isHighlighted());
    EXPECT_EQ(at(0, 286), 0.0f) << "the line is only a preview while the mouse is down";
    EXPECT_NEAR(pane->getWork()[286], 0.5f, 1e-3);
    EXPECT_NEAR(pane->getWork()[287], -0.5f + 192.0f / 191.0f, 1e-3) << "the preview reaches one index further";
    pane->_mouseReleased(0.5f, 0.5f);
    EXPECT_FALSE(pane->isHighlighted());
    EXPECT_NEAR(at(0, 286), 0.5f, 1e-3);
    EXPECT_EQ(at(0, 287), 0.0f) << "the release copies the stroke's own indices";

    // The eraser draws 0 between the mouse positions.
    fill(0, 0.7f);
    pane->selectTool(ACurvePane::kEraser);
    pane->stroke({{-0.5f, 0.3f}, {0.0f, 0.3f}});
    EXPECT_EQ(at(0, 94), 0.7f);
    EXPECT_EQ(at(0, 95), 0.0f);
    EXPECT_EQ(at(0, 192), 0.0f);
    EXPECT_EQ(at(0, 193), 0.7f);

    // Command-Z and command-Y change nothing here.
    pane->focusGained();
    VstKeyCode z{'z', 0, 8};
    EXPECT_TRUE(pane->onKeyDown(z));
    EXPECT_EQ(at(0, 95), 0.0f);
}

TEST_F(CurveEditTest, TheSeededNoiseStaysWithinTheCurvesRange)
{
    open();
    fill(0, 0.95f);
    auto pane = makePane();
    pane->setNoiseSeed(123456789);
    pane->selectTool(ACurvePane::kNoise);
    pane->stroke({{-0.5f, 0.0f}, {0.0f, 1.0f}});
    // The same generator, step by step: seed x 1e-10 x y around the curve, cut to -1..1.
    int32_t seed = 123456789;
    int clipped = 0;
    for (int i = 95; i <= 191; ++i)
    {
        const float raw = 0.95f + static_cast<float>(seed) * 1.0e-10f;
        seed = static_cast<int32_t>(static_cast<uint32_t>(seed) * 196314165u + 907633515u);
        EXPECT_NEAR(at(0, i), std::clamp(raw, -1.0f, 1.0f), 1e-6) << i;
        clipped += raw > 1.0f ? 1 : 0;
    }
    EXPECT_GT(clipped, 0) << "the case reaches past 1";
    EXPECT_EQ(at(0, 94), 0.95f);
    EXPECT_EQ(at(0, 193), 0.95f);
}

TEST_F(CurveEditTest, AfterAParableTheMouseHeightSetsTheCurvatureUntilTheNextClick)
{
    open();
    struct Case
    {
        float mouseY;
        float curvature;
    };
    const Case cases[] = {{-1.0f, 0.001f}, {0.0f, 12.5f}, {1.0f, 25.0f}, {-0.5f, 6.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mouseY);
        fill(0, 0.0f);
        auto pane = makePane();
        pane->selectTool(ACurvePane::kParable);
        pane->stroke({{-1.0f, 0.0f}, {0.0f, 0.8f}});
        ASSERT_EQ(pane->getDrawingState(), ACurvePane::kStateSlope);
        pane->_mouseMoved(0.3f, c.mouseY);
        EXPECT_NEAR(pane->getWork()[95], parableAt(95, 0, 191, 0.8f, c.curvature), 1e-4);
        EXPECT_NEAR(at(0, 95), parableAt(95, 0, 191, 0.8f, 1.0f), 1e-4) << "not yet on the curve";
        // The click commits the bent parable and ends the adjustment.
        pane->_mousePressed(0.3f, c.mouseY, 2);
        pane->_mouseReleased(0.3f, c.mouseY);
        EXPECT_NEAR(at(0, 95), parableAt(95, 0, 191, 0.8f, c.curvature), 1e-4);
        EXPECT_EQ(pane->getDrawingState(), ACurvePane::kStateParable);
    }
}

TEST_F(CurveEditTest, LocatorsAreGrabbedAtTheTopKeptApartAndSnappedToTheGrid)
{
    open();
    RecordingReceptor seen;
    facade->getGuiInterface()->addParameterListener(187, &seen);
    struct Case
    {
        const char* name;
        float start, stop;   // before
        float quantChoice;
        float pressX, dragX;
        int id;              // parameter sent at the release
        float sent;
    };
    const Case cases[] = {
        {"start, pulled past the stop", -0.5f, 0.5f, 0.0f, -0.48f, 0.6f, 189, 0.49f},
        {"stop, pulled past the start", -0.5f, 0.5f, 0.0f, 0.47f, -0.9f, 190, -0.49f},
        {"equally near: the start", 0.0f, 0.0625f, 0.0f, 0.03125f, 0.02f, 189, 0.02f},
        // 8 divisions: ceil(0.3 x 32) / 32.
        {"stop on the grid of 8 divisions", -0.5f, 0.5f, 3.0f, 0.47f, 0.3f, 190, 0.3125f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        plugin->setParameter(kParamCourbe1Quant, c.quantChoice);
        plugin->setParameter(kParamCourbe1Start, c.start);
        plugin->setParameter(kParamCourbe1Stop, c.stop);
        fill(0, 0.25f);
        auto pane = makePane();
        seen.got.clear();
        pane->_mousePressed(c.pressX, 0.95f, 2);
        ASSERT_TRUE(pane->isLocatorGrabbed());
        pane->_mouseDragged(c.dragX, 0.95f);
        pane->_mouseReleased(c.dragX, 0.95f);
        EXPECT_NEAR(plugin->getParameter(c.id), c.sent, 1e-5);
        EXPECT_NEAR(plugin->GetLocatorsHandler()[c.id == 189 ? 0 : 4], c.sent, 1e-5);
        EXPECT_NEAR(plugin->GetLocator(c.id == 189 ? 0 : 4), c.sent, 1e-5) << "the engine plays it";
        EXPECT_EQ(at(0, 200), 0.25f) << "a locator grab draws nothing";
        EXPECT_EQ(seen.got, std::vector<std::string>{"187=1.00"});
    }
    // Below the handles a press draws.
    plugin->setParameter(kParamCourbe1Quant, 0.0f);
    plugin->setParameter(kParamCourbe1Start, -0.5f);
    auto pane = makePane();
    pane->_mousePressed(-0.48f, 0.9f, 2);
    EXPECT_FALSE(pane->isLocatorGrabbed());
    pane->_mouseReleased(-0.48f, 0.9f);
    facade->getGuiInterface()->removeParameterListener(&seen);
}

TEST_F(CurveEditTest, QuantisedCurvesShowInStepsAndTheLocatorsStartAtTheSoundsPlaces)
{
    open();
    for (int i = 0; i < 384; ++i)
        CurvePoints::Store(curve(1), i, static_cast<float>(i) / 384.0f);
    plugin->setParameter(kParamCourbe2Start, -0.25f);
    plugin->setParameter(kParamCourbe2Stop, 0.75f);
    plugin->setParameter(kParamCourbe2Quant, 3.0f); // recorder 2: 8 divisions, steps of 6 indices
    auto pane = makePane(1);
    EXPECT_FLOAT_EQ(pane->getStartLocator(1), -0.25f) << "the preset's locators, not fixed ones";
    EXPECT_FLOAT_EQ(pane->getStopLocator(1), 0.75f);
    EXPECT_EQ(pane->displayStep(1), 6.0f);
    for (int i : {0, 5, 6, 11, 12, 383})
        EXPECT_EQ(pane->quantisedValue(curve(1), i, 6.0f), static_cast<float>((i / 6) * 6) / 384.0f) << i;
    plugin->setParameter(kParamCourbe2Quant, 7.0f); // 2 divisions: 24
    EXPECT_EQ(pane->displayStep(1), 24.0f);
    plugin->setParameter(kParamCourbe2Quant, 0.0f);
    EXPECT_EQ(pane->displayStep(1), 1.0f);
}

TEST_F(CurveEditTest, TheWindowsButtonsToolsAndCloseBox)
{
    open();
    AutomationCurveEditWindow window(facade, facade->getGuiInterface(), 2, 0);
    EXPECT_EQ(window.getWidth(), 448);
    EXPECT_EQ(window.getHeight(), 238);
    EXPECT_EQ(window.getBackgroundNumber(), 4517);
    auto* pane = window.getPane();
    EXPECT_EQ(pane->getX(), 67);
    EXPECT_EQ(pane->getY(), 50);
    EXPECT_EQ(pane->getCurrentCurve(), 2);

    const int xs[7] = {186, 221, 257, 293, 328, 363, 398};
    const char* names[7] = {"Free Drawing", "Eraser", "Line", "Parable", "Noise", "Sine", "Square"};
    const int states[7] = {0, 7, 1, 2, 5, 4, 6};
    for (int t = 0; t < 7; ++t)
    {
        SCOPED_TRACE(t);
        AButton* b = window.getToolButton(t);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getX(), xs[t]);
        EXPECT_EQ(b->getY(), 29);
        EXPECT_EQ(b->getWidth(), 19);
        EXPECT_EQ(b->getName(), names[t]);
        EXPECT_EQ(b->getStatus(), t == 0 ? 1 : 0);
    }
    // A button chooses the tool; the menu's choice shows on the buttons.
    window.getToolGroup()->select(window.getToolButton(5));
    EXPECT_EQ(pane->getDrawingState(), states[5]);
    pane->selectTool(ACurvePane::kSquare);
    EXPECT_EQ(window.getToolButton(6)->getStatus(), 1);
    EXPECT_EQ(window.getToolButton(5)->getStatus(), 0);

    // setCurve switches the recorder and ends a slope adjustment.
    window.setCurve(3);
    EXPECT_EQ(pane->getCurrentCurve(), 3);

    // The close box hides it; it does not give way to other windows.
    EXPECT_FALSE(window.canAutoHide());
    KleoVarnVpanel* main = edit()->getMainPanel();
    window.setLocation(164, 146);
    ASSERT_TRUE(main->showWindow(&window));
    EXPECT_EQ(main->getWindow(), &window);
    AButton* close = window.getCloseButton();
    EXPECT_EQ(close->getX(), 424);
    EXPECT_EQ(close->getY(), 13);
    EXPECT_EQ(close->getWidth(), 12);
    window.buttonPressed(close, 2);
    EXPECT_EQ(main->getWindow(), nullptr);

    // Skins: the preference's offset, and the first skin's window for a skin without its own.
    struct Skin
    {
        int skin;
        int bitmap;
    };
    for (const Skin& s : {Skin{100, 4617}, Skin{200, 4717}, Skin{300, 4517}})
    {
        AutomationCurveEditWindow w(facade, facade->getGuiInterface(), 0, s.skin);
        EXPECT_EQ(w.getBackgroundNumber(), s.bitmap) << s.skin;
    }
}

// Trails follow the engine: a held note with recorder 1 playing moves the read position by
// 0.024 x speed per block, sampled every 201 blocks, and wraps at the stop locator.
TEST_F(CurveEditTest, TrailsFollowPlaybackAndShowInTheEditor)
{
    open();
    for (int i = 0; i < 384; ++i)
        CurvePoints::Store(curve(0), i, 0.8f * std::sin(static_cast<float>(i) * 0.05f));
    plugin->setParameter(kParamOnMotionRecorder, 1.0f); // the recorder section
    plugin->setParameter(kParamCourbe1Dest, 3.0f);      // a destination, so that the recorder plays
    plugin->setParameter(kParamCourbe1Start, -1.0f);
    plugin->setParameter(kParamCourbe1Stop, -0.75f); // stop at index 48
    plugin->setParameter(kParamCourbe1Loop, 1.0f);   // loop
    struct Case
    {
        float speedValue;  // 8^(2v - 1)
        float factor;
    };
    for (const Case& c : {Case{0.5f, 1.0f}, Case{2.0f / 3.0f, 2.0f}})
    {
        SCOPED_TRACE(c.factor);
        plugin->setParameter(kParamCourbe1Speed, c.speedValue);
        plugin->TraitEvenement(60, 100, 0);
        render(1);  // the note starts at the next block
        const float* trail = plugin->GetAutomationRecorderRemanenceTable(0);
        int voice = -1;
        for (int step = 1; step <= 9; ++step)
        {
            render(201);
            if (voice < 0)
                for (int v = 0; v < 32 && voice < 0; ++v)
                    if (CurvePoints::Load(trail, v * 10) >= 0.0f)
                        voice = v;
            ASSERT_GE(voice, 0);
            // Position after 201 k blocks (the first one started the voice), wrapping at 48.
            const float position = std::fmod(0.024f * c.factor * static_cast<float>(201 * step), 48.0f);
            EXPECT_NEAR(CurvePoints::Load(trail, voice * 10), std::floor(position), 1.0f) << "step " << step;
            EXPECT_EQ(CurvePoints::Load(trail, voice * 10 + step), -1.0f) << "nothing older than the note";
        }
        plugin->TraitEvenement(60, 0, 0);
        // The voice sounds on through its release; once idle its trail holds no position.
        for (int b = 0; b < 400 && CurvePoints::Load(trail, voice * 10) >= 0.0f; ++b)
            render(50);
        for (int e = 0; e < 10; ++e)
            EXPECT_EQ(CurvePoints::Load(trail, voice * 10 + e), -1.0f) << "an idle voice has no trail";
    }
    plugin->setParameter(kParamCourbe1Speed, 0.5f);
    plugin->TraitEvenement(60, 100, 0);
    render(201 * 6 + 1);

    // The picture: the curve editor with its trails, a line stroke in progress, the quantised
    // curve and the locators.
    plugin->setParameter(kParamCourbe1Quant, 3.0f);
    plugin->setParameter(kParamCourbe1Stop, 0.9f);
    AutomationCurveEditWindow window(facade, facade->getGuiInterface(), 0, 0);
    OpenPane& pane = static_cast<OpenPane&>(*window.getPane());
    pane.selectTool(ACurvePane::kLine);
    pane._mousePressed(0.0f, -0.6f, 2);
    pane._mouseDragged(0.8f, 0.6f);
    COffscreenContext context(nullptr, 448, 238, CColor{0, 0, 0, 255});
    window.paint(&context, 0, 0);
    const juce::Image& image = vstgui_juce::imageOf(context);
    savePng(image, "curve-editor.png");

    auto count = [&](auto match) {
        int n = 0;
        for (int y = 50; y < 218; ++y)
            for (int x = 67; x < 431; ++x)
                n += match(image.getPixelAt(x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_GT(count([](juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() > 200; }), 40)
        << "the magenta preview";
    EXPECT_GT(count([](juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; }), 10)
        << "the red trail";
    // The stop locator's line, snapped to the grid of 8 divisions (0.9 to 0.90625).
    const int stopColumn = 67 + static_cast<int>((0.90625f + 1.0f) * 0.5f * 363.0f + 0.5f);
    int grey = 0;
    for (int y = 70; y < 210; ++y)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const auto c = image.getPixelAt(stopColumn + dx, y);
            grey += (c.getRed() > 120 && std::abs(c.getRed() - c.getGreen()) < 12 && std::abs(c.getRed() - c.getBlue()) < 12) ? 1 : 0;
        }
    EXPECT_GT(grey, 100) << "the stop locator's line";
    pane._mouseReleased(0.8f, 0.6f);
}
