// The curve pane on its own map model: every tool turned into curve values by a stroke, slope
// adjustment after a parable, the seeded noise, the eraser's last point, undo and redo with their
// keys, the tool menu and listener, and the locator grab at the top of the curve.

#include "ACurvePane.h"
#include "COptionMenu.h"
#include "VstAbi.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace kleo::test;

namespace
{
// The map pane with its mouse operations open to the test; x 0..1 in 100 steps of 0.01.
class MapPane : public ACurvePane
{
public:
    MapPane() : ACurvePane(nullptr, 100, 100, 0, 0, CColor{}, CColor{}, CColor{})
    {
        Resize(0.0f, 1.0f, 0.0f, 1.0f);
    }
    using ACurvePane::_mouseDragged;
    using ACurvePane::_mouseMoved;
    using ACurvePane::_mousePressed;
    using ACurvePane::_mouseReleased;
    using ACurvePane::_menuPressed;
    void UpdateParent() override { ++parentUpdates; }
    int parentUpdates = 0;

    void stroke(std::initializer_list<std::pair<float, float>> points)
    {
        auto it = points.begin();
        _mousePressed(it->first, it->second, 2);
        for (++it; it != points.end(); ++it)
            _mouseDragged(it->first, it->second);
        const auto last = *(points.end() - 1);
        _mouseReleased(last.first, last.second);
    }
};

struct Listener : ACurveToolListener
{
    std::vector<std::string> heard;
    void toolSelectionChanged(ACurvePane::EToolModes m) override { heard.push_back("tool " + std::to_string(m)); }
    void setUndoAvailable(bool a) override { heard.push_back(std::string("undo ") + (a ? "on" : "off")); }
    void setRedoAvailable(bool a) override { heard.push_back(std::string("redo ") + (a ? "on" : "off")); }
};

class CurvePaneTest : public JuceGuiTest
{
};

double parable(double u, double g)
{
    return (1.0 - std::exp(g * u)) / (1.0 - std::exp(g));
}
} // namespace

TEST_F(CurvePaneTest, EveryToolTurnsAStrokeIntoCurveValues)
{
    struct Probe
    {
        float x;
        float y;
    };
    struct Case
    {
        const char* name;
        ACurvePane::EToolModes tool;
        std::vector<std::pair<float, float>> stroke;  // press, drags; released at the last
        std::vector<Probe> expect;
    };
    const Case cases[] = {
        // Each drag event draws the straight piece from the previous mouse position.
        {"free drawing", ACurvePane::kFreeDrawing, {{0.1f, 0.2f}, {0.3f, 0.6f}},
         {{0.1f, 0.2f}, {0.2f, 0.4f}, {0.3f, 0.6f}, {0.5f, 0.6f}}},
        // Moving back over the stroke replaces what it crosses.
        {"free drawing back over itself", ACurvePane::kFreeDrawing, {{0.1f, 0.2f}, {0.3f, 0.6f}, {0.2f, 0.0f}},
         {{0.1f, 0.2f}, {0.25f, 0.3f}, {0.3f, 0.6f}}},
        // A line is redrawn from the press point at every event: the first drag's far end is gone.
        {"line", ACurvePane::kLine, {{0.1f, 0.0f}, {0.5f, 1.0f}, {0.3f, 0.5f}},
         {{0.2f, 0.25f}, {0.3f, 0.5f}, {0.45f, 0.5f}}},
        {"parable rising", ACurvePane::kParable, {{0.0f, 0.0f}, {1.0f, 1.0f}},
         {{0.5f, static_cast<float>(parable(0.5, -1.0))}, {0.25f, static_cast<float>(parable(0.25, -1.0))}}},
        {"parable falling", ACurvePane::kParable, {{0.0f, 1.0f}, {1.0f, 0.0f}},
         {{0.5f, static_cast<float>(1.0 - parable(0.5, 1.0))}}},
        {"parable between equal heights is flat", ACurvePane::kParable, {{0.2f, 0.4f}, {0.8f, 0.4f}},
         {{0.5f, 0.4f}, {0.79f, 0.4f}}},
        // One period from the press, amplitude the mouse's y, the right end back to 0.
        {"sine", ACurvePane::kSine, {{0.2f, 0.9f}, {0.6f, 0.8f}}, {{0.3f, 0.8f}, {0.5f, -0.8f}, {0.6f, 0.0f}}},
        {"sine drawn leftwards", ACurvePane::kSine, {{0.6f, 0.9f}, {0.2f, 0.8f}}, {{0.5f, 0.8f}, {0.3f, -0.8f}}},
        // The left half is the positive one whichever way the mouse moves.
        {"square", ACurvePane::kSquare, {{0.2f, 0.0f}, {0.6f, 0.5f}}, {{0.3f, 0.5f}, {0.5f, -0.5f}, {0.6f, 0.0f}}},
        {"square drawn leftwards", ACurvePane::kSquare, {{0.6f, 0.0f}, {0.2f, 0.5f}}, {{0.3f, 0.5f}, {0.5f, -0.5f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MapPane pane;
        pane.selectTool(c.tool);
        auto it = c.stroke.begin();
        pane._mousePressed(it->first, it->second, 2);
        for (++it; it != c.stroke.end(); ++it)
            pane._mouseDragged(it->first, it->second);
        pane._mouseReleased(c.stroke.back().first, c.stroke.back().second);
        // Keys are whole steps of 0.01, so a probe may read the neighbouring step's value.
        for (const Probe& p : c.expect)
            EXPECT_NEAR(pane.CurveValueAt(p.x), p.y, 0.025) << "at " << p.x;
    }
}

TEST_F(CurvePaneTest, AfterAParableMovingTheMouseBendsItUntilTheNextClick)
{
    MapPane pane;
    pane.selectTool(ACurvePane::kParable);
    pane.stroke({{0.0f, 0.0f}, {1.0f, 1.0f}});
    EXPECT_EQ(pane.getDrawingState(), ACurvePane::kStateSlope);
    EXPECT_FLOAT_EQ(pane.getCurvature(), 1.0f);

    // On the line between the two ends: no distance, curvature 0.001, nearly straight.
    pane._mouseMoved(0.5f, 0.5f);
    EXPECT_NEAR(pane.CurveValueAt(0.5f), 0.5f, 0.015);
    // Above it: the signed distance 0.1 / sqrt 2 gives curvature 100 d.
    pane._mouseMoved(0.4f, 0.5f);
    const double g = -100.0 * 0.1 / std::sqrt(2.0);
    EXPECT_NEAR(pane.CurveValueAt(0.5f), parable(0.5, g), 0.015);
    EXPECT_FLOAT_EQ(pane.getCurvature(), 1.0f) << "the curvature returns to 1 after each drawing";

    // The click commits it: back to the parable tool, one more undo step.
    const std::size_t depth = pane.getUndoDepth();
    pane._mousePressed(0.4f, 0.5f, 2);
    pane._mouseReleased(0.4f, 0.5f);
    EXPECT_EQ(pane.getDrawingState(), ACurvePane::kStateParable);
    EXPECT_EQ(pane.getUndoDepth(), depth + 1);

    // Another tool during the adjustment ends it; the parable stays as drawn.
    MapPane other;
    other.selectTool(ACurvePane::kParable);
    other.stroke({{0.0f, 0.0f}, {1.0f, 1.0f}});
    other._mouseMoved(0.4f, 0.5f);
    const float bent = other.CurveValueAt(0.5f);
    other.selectTool(ACurvePane::kFreeDrawing);
    other._mouseMoved(0.9f, 0.1f);
    EXPECT_FLOAT_EQ(other.CurveValueAt(0.5f), bent);
}

TEST_F(CurvePaneTest, NoiseComesFromTheSeededGeneratorAroundTheSavedCurve)
{
    auto noisy = [](unsigned int seed) {
        MapPane pane;
        pane.seedNoise(seed);
        pane.selectTool(ACurvePane::kNoise);
        pane.stroke({{0.2f, 0.0f}, {0.6f, 0.8f}});
        std::vector<float> values;
        for (int i = 20; i <= 60; ++i)
            values.push_back(pane.CurveValueAt(static_cast<float>(i) * 0.01f + 0.001f));
        return values;
    };
    const auto a = noisy(7);
    EXPECT_EQ(a, noisy(7)) << "the same seed draws the same noise";
    EXPECT_NE(a, noisy(8));
    float spread = 0.0f;
    for (float v : a)
    {
        EXPECT_LE(std::fabs(v), 0.25f * 0.8f) << "a quarter of the mouse's y around the flat curve";
        spread = std::max(spread, std::fabs(v));
    }
    EXPECT_GT(spread, 0.05f);
}

TEST_F(CurvePaneTest, ErasingEverythingLeavesThePointAtTheOrigin)
{
    MapPane pane;
    pane.stroke({{0.1f, 0.5f}, {0.3f, 0.7f}});
    pane.selectTool(ACurvePane::kEraser);
    pane.stroke({{0.4f, 0.1f}, {0.25f, 0.1f}});
    EXPECT_NEAR(pane.CurveValueAt(0.3f), 0.64f, 0.015) << "sample-and-hold from the last key before the gap";
    pane.stroke({{0.0f, 0.1f}, {0.9f, 0.1f}});
    ASSERT_EQ(pane.getCurve().size(), 1u);
    EXPECT_EQ(pane.getCurve().begin()->first, 0.0f);
    EXPECT_EQ(pane.getCurve().begin()->second, 0.0f);
}

TEST_F(CurvePaneTest, UndoRedoAndTheirKeys)
{
    MapPane pane;
    Listener listener;
    pane.setSelectionToolListener(&listener);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"undo off", "redo off"}));
    listener.heard.clear();

    // Undo with only the initial curve does nothing, not even the parent update.
    pane.Undo();
    EXPECT_EQ(pane.parentUpdates, 0);
    // Redo with nothing to redo still updates the parent.
    pane.Redo();
    EXPECT_EQ(pane.parentUpdates, 1);
    EXPECT_TRUE(listener.heard.empty());

    pane.stroke({{0.1f, 0.5f}, {0.3f, 0.7f}});
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"undo on", "redo off"}));
    EXPECT_EQ(pane.getUndoDepth(), 2u);
    listener.heard.clear();

    struct Key
    {
        char character;
        unsigned char modifier;
        bool focus;
        bool handled;
        float valueAfter;  // at x 0.2
    };
    const Key keys[] = {
        {'z', 8, false, false, 0.6f},  // no focus: nothing
        {'z', 9, true, false, 0.6f},   // shift too: not an undo
        {'z', 8, true, true, 0.0f},    // undo
        {'y', 4, true, false, 0.0f},
        {'y', 8, true, true, 0.6f},    // redo
        {'x', 8, true, false, 0.6f},
    };
    for (const Key& k : keys)
    {
        SCOPED_TRACE(std::string(1, k.character) + " " + std::to_string(k.modifier));
        if (k.focus)
            pane.focusGained();
        else
            pane.focusLost();
        VstKeyCode code{k.character, 0, k.modifier};
        EXPECT_EQ(pane.onKeyDown(code), k.handled);
        EXPECT_NEAR(pane.CurveValueAt(0.2f), k.valueAfter, 0.015);
    }
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"undo off", "redo on", "undo on", "redo off"}));

    // A stroke that changes nothing adds no undo step.
    const std::size_t depth = pane.getUndoDepth();
    pane.selectTool(ACurvePane::kEraser);
    pane.stroke({{0.9f, 0.1f}, {0.95f, 0.1f}});
    EXPECT_EQ(pane.getUndoDepth(), depth);
}

TEST_F(CurvePaneTest, TheMenuAndSelectToolChooseTheDrawingState)
{
    MapPane pane;
    Listener listener;
    pane.setSelectionToolListener(&listener);
    listener.heard.clear();
    const int states[7] = {0, 7, 1, 2, 5, 4, 6};
    for (int tool = 0; tool < 7; ++tool)
    {
        pane._menuPressed(tool);
        EXPECT_EQ(pane.getDrawingState(), states[tool]) << tool;
        for (int e = 0; e < 7; ++e)
            EXPECT_EQ(pane.getMenu()->isCheckEntry(e), e == tool) << tool << " entry " << e;
    }
    EXPECT_EQ(listener.heard.size(), 7u);
    pane.selectTool(static_cast<ACurvePane::EToolModes>(9));
    EXPECT_EQ(pane.getDrawingState(), 6) << "an unknown tool changes nothing";
    char name[256] = {};
    pane.getMenu()->getEntry(3, name);
    EXPECT_STREQ(name, "Parable");
}

TEST_F(CurvePaneTest, APressAtTheTopNearALocatorGrabsIt)
{
    struct Case
    {
        float x, y;
        bool grab;
    };
    // Start locator at 0.5, stop at 0.8, current curve 0.
    const Case cases[] = {{0.52f, 0.95f, true}, {0.46f, 0.91f, true}, {0.78f, 0.99f, true},
                          {0.52f, 0.9f, false}, {0.56f, 0.95f, false}, {0.44f, 0.95f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        MapPane pane;
        pane.setCurrentCurve(0);
        pane.setStartLocator(0, 0.5f);
        pane.setStopLocator(0, 0.8f);
        pane._mousePressed(c.x, c.y, 2);
        EXPECT_EQ(pane.isLocatorGrabbed(), c.grab);
        pane._mouseDragged(c.x + 0.05f, c.y);
        const std::size_t keys = pane.getCurve().size();
        EXPECT_EQ(keys > 2, !c.grab) << "a grab draws nothing";
        pane._mouseReleased(c.x, c.y);
        EXPECT_FALSE(pane.isLocatorGrabbed());
    }
}
