// The instrument's editor in a real X server, hosted by the editor host tool as a Linux host does:
// it opens as a 1016 × 605 child of the host's window and draws its panel below the toolbar
// strip, with every knob, switch and lamp of the front page and keyboard strip; it survives reopening with the audio thread running, two instances in one process, and
// two copies of the shared object unloaded in either order; and it opens beside the effect's
// editor in one process, each shared object with its own copy of the libraries.
//
// Each test runs its own X server (PrivateXServer). The data folder is a temporary one, which the
// host tool inherits through KLEO_HOME.
#if defined(KLEO_INSTRUMENT) && defined(KLEO_EFFECT) && defined(KLEO_VST_EDITOR)

#include "EditorHostProcess.h"
#include "KleoBitmapResources.h"
#include "KleoVarnVFrontLayout.h"
#include "KleoVarnVKeyboardLayout.h"
#include "PrivateXServer.h"
#include "TempDataFolder.h"
#include "VstguiTestSupport.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace kleo::test;

namespace
{
// The size xdotool reports for a window, as "WxH", or empty.
std::string geometry(const std::string& window)
{
    const std::string out = commandOutput("xdotool getwindowgeometry " + window);
    const auto at = out.find("Geometry: ");
    if (at == std::string::npos)
        return {};
    const auto end = out.find_first_of("\r\n", at);
    return out.substr(at + 10, end - at - 10);
}

// The editor as the screen shows it: the toolbar across the top, its strip plain below its
// controls, and a drawn panel below it, whatever the panel's artwork is; a window the editor
// never drew is one colour.
void expectEditorShown(const juce::Image& shown)
{
    ASSERT_TRUE(shown.isValid());
    ASSERT_GE(shown.getWidth(), 1016);
    ASSERT_GE(shown.getHeight(), 605);
    const juce::Colour strip = shown.getPixelAt(20, 28);
    EXPECT_TRUE(sameRGB(shown.getPixelAt(1000, 28), strip, 2)) << "the strip is plain below the controls";
    EXPECT_FALSE(sameRGB(shown.getPixelAt(16, 12), strip, 6)) << "the toolbar's controls are drawn";
    const juce::Rectangle<int> panel{0, 31, 1016, 574};
    EXPECT_GT(inkCount(shown, panel, strip, 6), panel.getWidth() * panel.getHeight() / 2) << "the panel is not the strip";
    EXPECT_GT(inkCount(shown, panel, shown.getPixelAt(20, 100)), 200) << "the panel is drawn, not one colour";
}

juce::Image compiledBitmap(int number)
{
    const auto* compiled = kleo::resources::findCompiledBitmap(number);
    return compiled != nullptr ? juce::ImageFileFormat::loadFrom(compiled->data, compiled->size) : juce::Image();
}

// Whether the screen shows one of a strip's frames at (left, top): its pixels match the frame's
// wherever the frame is not magenta (transparent), but for a few (the strip's edges blend).
bool showsAFrameOf(const juce::Image& shown, int left, int top, const juce::Image& strip, int w, int h, int frames)
{
    const juce::Colour magenta(255, 0, 255);
    for (int f = 0; f < frames; ++f)
    {
        int opaque = 0;
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const juce::Colour want = strip.getPixelAt(x, f * h + y);
                if (sameRGB(want, magenta))
                    continue;
                ++opaque;
                if (!sameRGB(shown.getPixelAt(left + x, top + y), want, 16))
                    ++wrong;
            }
        if (opaque > 0 && wrong * 50 <= opaque)
            return true;
    }
    return false;
}

// Every knob, switch and lamp of the front page and the keyboard strip shows one of its strip's
// frames where its layout places it, below the 31-row toolbar strip.
void expectFrontPageControlsShown(const juce::Image& shown)
{
    using namespace kleo::editor;
    for (const PanelLayout* layout : {&kFrontPanelLayout, &kKeyboardPanelLayout})
        for (const PanelControl& c : layout->controls)
        {
            int frames = 0;
            if (c.kind == ControlKind::Knob || c.kind == ControlKind::DoubleKnob)
                frames = kKnobStyles[static_cast<std::size_t>(c.style)].frames;
            else if (c.kind == ControlKind::Switch || c.kind == ControlKind::Lamp)
                frames = kSwitchStyles[static_cast<std::size_t>(c.style)].positions;
            else
                continue;
            const ControlRect r = controlRect(c);
            const juce::Image strip = compiledBitmap(controlBitmap(c));
            ASSERT_TRUE(strip.isValid()) << controlBitmap(c);
            EXPECT_TRUE(showsAFrameOf(shown, layout->originX + r.x, 31 + layout->originY + r.y, strip, r.width,
                                      r.height, frames))
                << layout->name << " control " << c.number;
        }
}

class InstrumentUnderX : public TempDataFolderTest
{
};
} // namespace

TEST_F(InstrumentUnderX, OpensAsA1016By605ChildAndSurvivesReopeningWithAudioRunning)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_INSTRUMENT, "--reopen", "2", "--audio"});
    ASSERT_TRUE(host.running());
    const std::string window = host.waitFor("window 0 ");
    ASSERT_FALSE(window.empty());
    EXPECT_NE(window.find(" 1016x605"), std::string::npos) << "the editor's size, asked before the open";
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(host.waitFor("open 0"), "open 0 1") << "opening " << i;
    const std::string child = host.waitFor("child 0 ");
    ASSERT_FALSE(child.empty()) << "the editor is a window inside the host's";
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    EXPECT_EQ(geometry(child.substr(8)), "1016x605");
    const juce::Image first = screenshot(windowId(window), "instrument");
    expectEditorShown(first);
    expectFrontPageControlsShown(first);

    host.send("reopen");
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    host.send("idle 5");
    ASSERT_FALSE(host.waitFor("idled").empty());
    expectEditorShown(screenshot(windowId(window), "instrument-reopened"));
    EXPECT_EQ(host.finish(), 0);
    EXPECT_EQ(host.linesStarting("close 0").size(), 4u);
    EXPECT_EQ(host.linesStarting("done").size(), 1u);
}

// The editor host's audio thread plays at the pace of 44.1 kHz, as a host's does, so that what
// the editor shows of the sound (motion recordings, their trails) can be followed by hand.
TEST_F(InstrumentUnderX, TheHostToolsAudioThreadKeepsRealTime)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    const auto start = std::chrono::steady_clock::now();
    EditorHost host({KLEO_INSTRUMENT, "--audio"});
    ASSERT_TRUE(host.running());
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    host.send("idle 20");
    ASSERT_FALSE(host.waitFor("idled").empty());
    EXPECT_EQ(host.finish(), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto lines = host.linesStarting("audio ");
    ASSERT_EQ(lines.size(), 1u);
    const long blocks = std::stol(lines[0].substr(6));
    EXPECT_GT(blocks, 0);
    EXPECT_LE(static_cast<double>(blocks), seconds * 44100.0 / 256.0 + 1.0) << "faster than real time";
}

// A knob held down while the editor is closed and opened again: the host sees one begin edit, the
// values and one end edit on the knob's parameter, from the close. In Ardour (which must not get
// them on its editor thread) every one of them arrives from the audio thread; elsewhere from the
// host's GUI thread.
TEST_F(InstrumentUnderX, AKnobHeldThroughAReopenEndsItsGestureOnTheHostsExpectedThread)
{
    using namespace kleo::editor;
    constexpr int kCutOff = 26;
    const PanelControl* knob = nullptr;
    for (const PanelControl& c : kFrontPanelLayout.controls)
        if (c.kind == ControlKind::Knob && c.param == kCutOff)
            knob = &c;
    ASSERT_NE(knob, nullptr);
    const ControlRect r = controlRect(*knob);
    const int x = kFrontPanelLayout.originX + r.x + r.width / 2;
    const int y = 31 + kFrontPanelLayout.originY + r.y + r.height / 2;

    struct Case
    {
        const char* vendor;
        const char* thread;
    };
    const Case cases[] = {{"Linux Audio Systems", "thread=audio"}, {"Kleo Tools", "thread=gui"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vendor);
        KLEO_PRIVATE_X_SERVER(xserver);
        EditorHost host({KLEO_INSTRUMENT, "--audio", "--vendor", c.vendor});
        ASSERT_TRUE(host.running());
        const std::string id = windowId(host.waitFor("window 0 "));
        ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
        host.send("sync");
        ASSERT_FALSE(host.waitFor("synced").empty());
        auto at = [&](int py) { return " mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(py); };
        ASSERT_EQ(std::system(("xdotool" + at(y) + " mousedown 1" + at(y - 8) + at(y - 16) + " getmouselocation >/dev/null").c_str()), 0);
        ASSERT_FALSE(host.waitFor("record 0 automate index=26").empty());
        host.send("reopen");
        ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
        ASSERT_EQ(std::system(("xdotool" + at(y - 24) + " mouseup 1 getmouselocation >/dev/null").c_str()), 0);
        ASSERT_FALSE(host.waitFor("record 0 endEdit index=26").empty());
        host.send("idle 10");
        ASSERT_FALSE(host.waitFor("idled").empty());
        EXPECT_EQ(host.finish(), 0);

        // Every call reaches the host on the expected thread (the instance's own at load too:
        // its start sound's values).
        std::vector<std::string> knobCalls;
        for (const std::string& line : host.linesStarting("record 0 "))
        {
            EXPECT_NE(line.find(c.thread), std::string::npos) << line;
            // From the knob's begin on (the start sound's value of 26 comes before).
            if (line.find(" index=26 ") != std::string::npos &&
                (!knobCalls.empty() || line.rfind("record 0 beginEdit", 0) == 0))
                knobCalls.push_back(line);
        }
        // The knob's: one begin, its values, one end (from the close; the release came too late).
        ASSERT_GE(knobCalls.size(), 3u);
        EXPECT_EQ(knobCalls.front().rfind("record 0 beginEdit index=26 ", 0), 0u) << knobCalls.front();
        EXPECT_EQ(knobCalls.back().rfind("record 0 endEdit index=26 ", 0), 0u) << knobCalls.back();
        for (std::size_t i = 1; i + 1 < knobCalls.size(); ++i)
        {
            ASSERT_EQ(knobCalls[i].rfind("record 0 automate index=26 ", 0), 0u) << knobCalls[i];
            const float value = std::stof(knobCalls[i].substr(knobCalls[i].find("value=") + 6));
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << knobCalls[i];
        }
    }
}

// Ctrl held, a drag turns a knob linearly (as Alt does, which window managers keep for moving
// windows): four moves of 8 pixels up are four steps of 8/128 of the range.
TEST_F(InstrumentUnderX, ACtrlDragTurnsAKnobLinearly)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const std::string id = windowId(host.waitFor("window 0 "));
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());

    using namespace kleo::editor;
    const PanelControl& knob = kFrontPanelLayout.controls[0];
    ASSERT_EQ(knob.kind, ControlKind::Knob);
    const ControlRect r = controlRect(knob);
    const int x = kFrontPanelLayout.originX + r.x + r.width / 2;
    const int y = 31 + kFrontPanelLayout.originY + r.y + r.height / 2;
    auto at = [&](int py) { return " mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(py); };
    std::string drag = "xdotool" + at(y) + " keydown ctrl mousedown 1";
    for (int step = 1; step <= 4; ++step)
        drag += at(y - 8 * step);
    drag += " mouseup 1 keyup ctrl getmouselocation >/dev/null";
    ASSERT_EQ(std::system(drag.c_str()), 0);
    ASSERT_FALSE(host.waitFor("record 0 endEdit").empty());

    // The values of the gesture, between its begin and its end.
    std::vector<float> values;
    bool inGesture = false;
    for (const auto& line : host.linesStarting("record 0 "))
    {
        const std::string index = "index=" + std::to_string(knob.param) + " ";
        if (line.rfind("record 0 beginEdit " + index, 0) == 0)
            inGesture = true;
        else if (line.rfind("record 0 endEdit " + index, 0) == 0)
            inGesture = false;
        else if (inGesture && line.rfind("record 0 automate " + index, 0) == 0)
            values.push_back(std::stof(line.substr(line.find("value=") + 6)));
    }
    ASSERT_EQ(values.size(), 4u);
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_NEAR(values[i] - values[i - 1], 8.0f / 128.0f, 1e-3f) << "step " << i;
    EXPECT_EQ(host.finish(), 0);
}

TEST_F(InstrumentUnderX, TwoInstancesShowTheirEditorsSideBySide)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_INSTRUMENT, KLEO_INSTRUMENT, "--audio"});
    ASSERT_TRUE(host.running());
    const std::string first = host.waitFor("window 0 ");
    const std::string second = host.waitFor("window 1 ");
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    ASSERT_EQ(host.waitFor("open 1"), "open 1 1");
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    expectEditorShown(screenshot(windowId(first), "instrument-first"));
    expectEditorShown(screenshot(windowId(second), "instrument-second"));
    // The first closes while the second stays open and idled.
    host.send("reopen");
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    ASSERT_EQ(host.waitFor("open 1"), "open 1 1");
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    EXPECT_EQ(host.finish(), 0);
}

TEST_F(InstrumentUnderX, TwoCopiesOfTheSharedObjectUnloadInEitherOrder)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    for (const bool reverse : {false, true})
    {
        SCOPED_TRACE(reverse ? "last loaded unloads first" : "first loaded unloads first");
        PluginCopy a(KLEO_INSTRUMENT, "instrument-a"), b(KLEO_INSTRUMENT, "instrument-b");
        std::vector<std::string> arguments{a.path(), b.path()};
        if (reverse)
            arguments.push_back("--unload-reverse");
        EditorHost host(arguments);
        ASSERT_TRUE(host.running());
        const std::string first = host.waitFor("window 0 ");
        ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
        ASSERT_EQ(host.waitFor("open 1"), "open 1 1");
        host.send("sync");
        ASSERT_FALSE(host.waitFor("synced").empty());
        expectEditorShown(screenshot(windowId(first), reverse ? "instrument-copy-reverse" : "instrument-copy"));
        EXPECT_EQ(host.finish(), 0);
        EXPECT_EQ(host.linesStarting("done").size(), 1u);
    }
}

TEST_F(InstrumentUnderX, TheInstrumentAndTheEffectShowTheirEditorsSideBySide)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_INSTRUMENT, KLEO_EFFECT, "--audio"});
    ASSERT_TRUE(host.running());
    const std::string instrument = host.waitFor("window 0 ");
    const std::string effect = host.waitFor("window 1 ");
    ASSERT_FALSE(effect.empty());
    EXPECT_NE(effect.find(" 1016x605"), std::string::npos) << "the effect's editor has the instrument's size";
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    ASSERT_EQ(host.waitFor("open 1"), "open 1 1");
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    expectEditorShown(screenshot(windowId(instrument), "side-by-side-instrument"));
    expectEditorShown(screenshot(windowId(effect), "side-by-side-effect"));
    // Both reopen with their audio threads running and draw again.
    host.send("reopen");
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    ASSERT_EQ(host.waitFor("open 1"), "open 1 1");
    host.send("idle 5");
    ASSERT_FALSE(host.waitFor("idled").empty());
    expectEditorShown(screenshot(windowId(effect), "side-by-side-effect-reopened"));
    EXPECT_EQ(host.finish(), 0);
    EXPECT_EQ(host.linesStarting("done").size(), 1u);
}

#endif
