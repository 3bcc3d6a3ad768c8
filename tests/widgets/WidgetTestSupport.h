#pragma once

// A small widget tree for the toolkit's tests and benchmark: widgets that paint one colour and
// record what reaches them, a panel with a plain background, the GUI library started on the test's
// thread, and a test clock for delays.

#include "AComponent.h"
#include "APanel.h"
#include "AWindow.h"
#include "CDrawContext.h"
#include "InstrumentInterface.h"
#include "VstInstInterface.h"
#include "WidgetUtilities.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kleo::test
{
// The GUI library with the test's thread as its message thread, for the length of a test.
class JuceGuiTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

// A clock the test moves by hand; installed for the life of the object.
class TestClock
{
public:
    TestClock() { setMillisClock(&TestClock::read); }
    ~TestClock() { setMillisClock(nullptr); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    static void set(long ms) { now() = ms; }
    static void advance(long ms) { now() += ms; }

private:
    static long& now()
    {
        static long t = 1000;
        return t;
    }
    static long read() { return now(); }
};

// What happened to the widgets of a test, in order ("press A 3,4", "paint B", ...).
using EventLog = std::vector<std::string>;

// A widget that fills its rectangle with one colour and logs what reaches it. Whether it takes the
// mouse is up to the test.
class TestWidget : public AComponent
{
public:
    TestWidget(std::string name, CColor colour, EventLog* log = nullptr) : name(std::move(name)), colour(colour), log(log) {}

    bool takesPress = true;
    bool takesMove = true;
    bool takesDrag = true;
    bool takesWheel = true;
    bool takesKey = false;
    int paints = 0;
    int idles = 0;
    int lastX = -1;
    int lastY = -1;
    std::function<void()> onIdle;
    std::function<void()> onPress;

    void paint(CDrawContext* context, int x, int y) override
    {
        ++paints;
        note("paint");
        if (!visible)
            return;
        context->setFillColor(colour);
        context->fillRect(CRect(x, y, x + width, y + height));
    }
    void idle() override
    {
        ++idles;
        if (onIdle)
            onIdle();
    }
    bool mousePressed(int x, int y, int) override
    {
        note("press", x, y);
        if (onPress)
            onPress();
        return takesPress;
    }
    bool mouseDragged(int x, int y) override
    {
        note("drag", x, y);
        return takesDrag;
    }
    bool mouseReleased(int x, int y) override
    {
        note("release", x, y);
        return true;
    }
    bool mouseMoved(int x, int y) override
    {
        note("move", x, y);
        return takesMove;
    }
    bool mouseExited() override
    {
        note("exit");
        return true;
    }
    bool onWheel(int x, int y, float) override
    {
        note("wheel", x, y);
        return takesWheel;
    }
    bool onKeyDown(VstKeyCode&) override
    {
        note("key");
        return takesKey;
    }
    void focusGained() override
    {
        AComponent::focusGained();
        note("gain");
    }
    void focusLost() override
    {
        AComponent::focusLost();
        note("lose");
    }

    void setColour(CColor c)
    {
        colour = c;
        repaint();
    }
    const std::string name;

private:
    void note(const char* what, int x = -1, int y = -1)
    {
        lastX = x;
        lastY = y;
        if (log == nullptr)
            return;
        std::string s = std::string(what) + " " + name;
        if (x >= 0 || y >= 0)
            s += " " + std::to_string(x) + "," + std::to_string(y);
        log->push_back(s);
    }

    CColor colour;
    EventLog* log;
};

// A panel with a plain background colour (the root of the test trees).
class TestPanel : public APanel
{
public:
    explicit TestPanel(CColor background = CColor{40, 40, 40, 255}) : APanel(nullptr, nullptr), background(background) {}
    void paintBack(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha) override
    {
        if (getContainer() != nullptr)
        {
            APanel::paintBack(context, rect, offset, alpha);
            return;
        }
        ++backPaints;
        context->setFillColor(background);
        context->fillRect(rect);
    }
    int backPaints = 0;

private:
    CColor background;
};

// A window that can or cannot auto-hide, painting one colour.
class TestWindow : public AWindow
{
public:
    TestWindow(bool autoHide, CColor colour = CColor{250, 250, 250, 255}) : autoHide(autoHide), colour(colour) {}
    bool canAutoHide() override { return autoHide; }
    void windowOpening() override { ++openings; }
    void paint(CDrawContext* context, int x, int y) override
    {
        context->setFillColor(colour);
        context->fillRect(CRect(x, y, x + width, y + height));
        APanel::paint(context, x, y);
    }
    int openings = 0;

private:
    bool autoHide;
    CColor colour;
};
// The plug-in as the widgets see it, recording what they ask of it.
class FakeVstInst : public VstInstInterface
{
public:
    std::string hostVendor;
    std::vector<std::string> calls;
    float values[512] = {};

    void setParameter(int id, float value) override { note("set", id, value); }
    void setParameterAutomated(int id, float value) override
    {
        note("automate", id, value);
        if (id >= 0 && id < 512)
            values[id] = value;
    }
    float getParameter(int id) override { return id >= 0 && id < 512 ? values[id] : 0.0f; }
    void setIntParameter(int, int) override {}
    int getIntParameter(int) override { return 0; }
    void TraitEvenement(int note, int velocity, int) override { this->note("note", note, static_cast<float>(velocity)); }
    const char* ParamToValue(int) override { return "value"; }
    const char* ParamName(int) override { return "name"; }
    void setLearntParameter(int id) override { note("learn", id); }
    void stopMidiLearn(int) override {}
    bool isMidiAutomated(int id) override { return id < 48; }
    bool beginEdit(int id) override
    {
        note("begin", id);
        return true;
    }
    bool endEdit(int id) override
    {
        note("end", id);
        return true;
    }
    bool sizeWindow(int width, int height) override
    {
        note("size", width, static_cast<float>(height));
        return true;
    }
    bool getVendorString(char* text) override
    {
        std::strcpy(text, "Velmont");
        return true;
    }
    bool getHostVendorString(char* text) override
    {
        std::strncpy(text, hostVendor.c_str(), 63);
        text[63] = 0;
        return !hostVendor.empty();
    }
    PluginSpecific* getPluginSpecific() override { return nullptr; }

private:
    void note(const char* what, int a, float b = 0.0f)
    {
        calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(static_cast<int>(b)));
    }
};

// The toolkit's facade with the learn operations left empty.
class TestInstrument : public InstrumentInterface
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
};
} // namespace kleo::test
