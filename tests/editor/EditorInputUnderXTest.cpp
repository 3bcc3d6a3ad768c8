// The instrument's editor as a user first meets it, in a real X server with a window manager
// (openbox, which moves the input focus to the window it frames at each click and raises it), and
// for the keyboard on a bare server too, hosted by the editor host tool as a Linux host does. Every
// action is a real X event made with xdotool:
// - a click in the editor leaves the keyboard with the host: Space typed afterwards reaches the
//   host's window (its transport key), and the host's own key calls are answered as not used;
// - a press after the editor was closed during a drag, the button released while it was closed,
//   is a press like any other;
// - a Shift- or right-drag on a waveform knob, which sets the pulse width behind it, leaves the
//   knob showing its waveform;
// - in the circular knob mode that a host setting no knob mode leaves (Ardour), a press near a
//   knob's centre or in its gap keeps the value, and the drag turns it from there;
// - a pulse-width drag under a sawtooth tells the host the width kept, not the one dragged;
// - every value sent again as a host does when it opens a session leaves the preset's name
//   unmarked, and a real turn of a knob marks it.
//
// Each test runs its own X server (PrivateXServer); the data folder is a temporary one, which the
// host tool inherits through KLEO_HOME.
#if defined(KLEO_INSTRUMENT) && defined(KLEO_VST_EDITOR)

#include "EditorHostProcess.h"
#include "KleoVarnVBarLayout.h"
#include "KleoVarnVFrontLayout.h"
#include "KleoVarnVTestSupport.h"
#include "PrivateXServer.h"
#include "TempDataFolder.h"
#include "VstguiTestSupport.h"
#include "XWindowManager.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kleo::test;

namespace
{
constexpr int kToolbarHeight = 31;

// The front page's control bound to a parameter, in the editor window's coordinates.
juce::Rectangle<int> controlOf(int param)
{
    using namespace kleo::editor;
    for (const PanelControl& c : kFrontPanelLayout.controls)
        if (c.param == param)
        {
            const ControlRect r = controlRect(c);
            return {kFrontPanelLayout.originX + r.x, kToolbarHeight + kFrontPanelLayout.originY + r.y, r.width, r.height};
        }
    return {};
}

void xdotool(const std::string& command)
{
    // xdotool ends with a round trip to the server: the events it made are queued for their
    // windows when it returns.
    ASSERT_EQ(std::system(("xdotool " + command + " >/dev/null").c_str()), 0) << command;
}

std::string at(const std::string& window, juce::Point<int> p)
{
    return " mousemove --window " + window + " " + std::to_string(p.x) + " " + std::to_string(p.y);
}

// The window holding the server's input focus (a child window too), as a decimal id.
std::string focusWindow()
{
    std::string id = commandOutput("xdotool getwindowfocus -f");
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
        id.pop_back();
    return id;
}

bool hasLine(const EditorHost& host, const std::string& prefix)
{
    return !host.linesStarting(prefix).empty();
}

// The editor host with the instrument's editor open and drawn: its window, the editor's window.
struct OpenEditor
{
    std::string window;
    std::string child;
};

OpenEditor openEditor(EditorHost& host)
{
    OpenEditor e;
    e.window = windowId(host.waitFor("window 0 "));
    if (host.waitFor("open 0") != "open 0 1")
        return {};
    const std::string child = host.waitFor("child 0 ");
    e.child = child.size() > 8 ? child.substr(8) : "";
    host.send("sync");
    if (host.waitFor("synced").empty())
        return {};
    return e;
}

class EditorInputUnderX : public TempDataFolderTest
{
protected:
    // openbox on the test's server; false (after a skip or a failure) when none can run.
    bool startWindowManager(const PrivateXServer& server)
    {
        if (!XWindowManager::installed())
        {
            if (PrivateXServer::required())
                ADD_FAILURE() << "no openbox";
            return false;
        }
        manager = std::make_unique<XWindowManager>(server.name());
        EXPECT_TRUE(manager->running()) << "openbox manages the screen";
        return manager->running();
    }

    std::unique_ptr<XWindowManager> manager;
};

class EditorKeysUnderX : public EditorInputUnderX, public ::testing::WithParamInterface<bool>
{
};

INSTANTIATE_TEST_SUITE_P(Desktop, EditorKeysUnderX, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "UnderAWindowManager" : "OnABareServer"; });
}  // namespace

// One click on a knob, then Space: the host's window gets the key, as it does after a click in
// other plug-ins' editors (before, the library's window took the server's focus at every press
// and kept the keys it had no use for: the host's transport did not start).
TEST_P(EditorKeysUnderX, AfterAClickInTheEditorTheHostsKeysStayTheHosts)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    if (GetParam() && !startWindowManager(xserver))
        GTEST_SKIP() << "no window manager";
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const OpenEditor editor = openEditor(host);
    ASSERT_FALSE(editor.window.empty());
    ASSERT_FALSE(editor.child.empty());

    const auto knob = controlOf(26).getCentre();
    xdotool(at(editor.window, knob) + " click 1");
    ASSERT_FALSE(host.waitFor("record 0 endEdit index=26").empty()) << "the click reached the knob";
    host.send("idle 4");
    ASSERT_FALSE(host.waitFor("idled").empty());
    EXPECT_NE(focusWindow(), editor.child) << "the editor's window keeps no focus after a click";

    // The pointer still over the editor, where the keys would go to the window under it.
    xdotool("key space");
    EXPECT_TRUE(idleUntil(host, [&] { return hasLine(host, "key 0 down space"); })) << "the host got Space";
    EXPECT_TRUE(idleUntil(host, [&] { return hasLine(host, "key 0 up space"); }));

    // The host's own key calls: Space and a letter are not the editor's.
    for (const char* call : {"keydown 32 7 0", "keyup 32 7 0", "keydown 97 0 0"})
    {
        SCOPED_TRACE(call);
        host.send(call);
        const std::string answer = host.waitFor("keyanswer 0 ");
        EXPECT_EQ(answer.substr(answer.size() - 2), " 0") << answer;
    }
    EXPECT_EQ(host.finish(), 0);
}

// A knob held while the host closes the editor, the button released while it is closed: after
// the editor opens again the first press turns a knob (before, the library still waited for the
// release it never saw and took the press for part of the old drag).
TEST_F(EditorInputUnderX, TheFirstPressAfterReopeningIsAPress)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    if (!startWindowManager(xserver))
        GTEST_SKIP() << "no window manager";
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const OpenEditor editor = openEditor(host);
    ASSERT_FALSE(editor.window.empty());

    const auto knob = controlOf(26).getCentre();
    xdotool(at(editor.window, knob) + " mousedown 1" + at(editor.window, knob - juce::Point<int>(0, 8))
            + at(editor.window, knob - juce::Point<int>(0, 16)));
    ASSERT_FALSE(host.waitFor("record 0 automate index=26").empty()) << "the drag began";
    host.send("close");
    ASSERT_FALSE(host.waitFor("close 0").empty());
    xdotool("mouseup 1");
    host.send("idle 4");
    ASSERT_FALSE(host.waitFor("idled").empty());
    host.send("open");
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    ASSERT_EQ(host.linesStarting("record 0 beginEdit index=26").size(), 1u);
    ASSERT_EQ(host.linesStarting("record 0 endEdit index=26").size(), 1u) << "the close ended the drag";

    xdotool(at(editor.window, knob) + " click 1");
    EXPECT_TRUE(idleUntil(host, [&] { return host.linesStarting("record 0 endEdit index=26").size() == 2; }))
        << "the first press after the reopening turned the knob";
    EXPECT_EQ(host.linesStarting("record 0 beginEdit index=26").size(), 2u);
    EXPECT_EQ(host.finish(), 0);
}

// Oscillator 1's waveform knob at "square": a Shift-drag and a right-drag set its pulse width
// (parameter 21) and leave the knob's picture of the waveform as it was. Before, the knob drew the
// width's value as a waveform (a width of 0.397 read "sawtooth").
TEST_F(EditorInputUnderX, ADragOfThePulseWidthLeavesTheWaveformShown)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    if (!startWindowManager(xserver))
        GTEST_SKIP() << "no window manager";
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const OpenEditor editor = openEditor(host);
    ASSERT_FALSE(editor.window.empty());
    const juce::Rectangle<int> wave = controlOf(126);
    ASSERT_FALSE(wave.isEmpty());
    // Away from every control, where no popup shows either.
    const std::string away = at(editor.window, {20, 150});
    xdotool(away);
    host.send("idle 4");
    ASSERT_FALSE(host.waitFor("idled").empty());
    const juce::Image before = screenshot(editor.window, "wave-knob-before").getClippedImage(wave).createCopy();
    ASSERT_TRUE(before.isValid());

    struct Case
    {
        const char* name;
        const char* press;
        const char* release;
    };
    const Case cases[] = {{"Shift-drag", " keydown shift mousedown 1", " mouseup 1 keyup shift"},
                          {"right-drag", " mousedown 3", " mouseup 3"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::size_t widths = host.linesStarting("record 0 automate index=21 ").size();
        const auto centre = wave.getCentre();
        xdotool(at(editor.window, centre) + c.press + at(editor.window, centre + juce::Point<int>(0, 6))
                + at(editor.window, centre + juce::Point<int>(0, 11)) + c.release + away);
        EXPECT_FALSE(host.waitFor("record 0 endEdit index=21").empty()) << "the drag edited the width";
        host.send("idle 6");
        ASSERT_FALSE(host.waitFor("idled").empty());
        EXPECT_GT(host.linesStarting("record 0 automate index=21 ").size(), widths);
        EXPECT_TRUE(host.linesStarting("record 0 automate index=126 ").empty()) << "the waveform stays";
        const juce::Image after = screenshot(editor.window, std::string("wave-knob-after-") + c.name).getClippedImage(wave).createCopy();
        EXPECT_TRUE(sameImage(after, before, 8)) << "the knob still shows its waveform";
    }
    EXPECT_EQ(host.finish(), 0);
}

// The values a host was told of parameter `index` in the record lines from `from` on.
std::vector<float> toldValues(const EditorHost& host, int index, std::size_t from = 0)
{
    std::vector<float> out;
    const auto lines = host.linesStarting("record 0 automate index=" + std::to_string(index) + " ");
    for (std::size_t i = from; i < lines.size(); ++i)
    {
        const auto at = lines[i].find("value=");
        if (at != std::string::npos)
            out.push_back(std::stof(lines[i].substr(at + 6)));
    }
    return out;
}

float hostValue(EditorHost& host, int index)
{
    host.send("get 0 " + std::to_string(index));
    const std::string line = host.waitFor("value 0 " + std::to_string(index) + " ");
    return line.empty() ? -1.0f : std::stof(line.substr(line.rfind(' ') + 1));
}

// The editor host sets no knob mode, as Ardour does: the knobs turn by angle. A press a pixel or
// two off CutOff's centre, or in its gap, took the gap's angle (0.70 to 0.00 at the press, which a
// host recording Touch kept); now the press keeps 0.70 and a turn moves it from there, smoothly.
TEST_F(EditorInputUnderX, APressNearAKnobsCentreKeepsItsValue)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    if (!startWindowManager(xserver))
        GTEST_SKIP() << "no window manager";
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const OpenEditor editor = openEditor(host);
    ASSERT_FALSE(editor.window.empty());
    const auto centre = controlOf(26).getCentre();
    const std::string away = at(editor.window, {20, 150});

    const juce::Point<int> presses[] = {{1, 0}, {0, 2}, {-2, 1}, {0, 13}, {-5, 12}};
    for (const auto& offset : presses)
    {
        SCOPED_TRACE("press at the centre + (" + std::to_string(offset.x) + ", " + std::to_string(offset.y) + ")");
        host.send("set 0 26 0.7");
        ASSERT_NEAR(std::stof(host.waitFor("value 0 26 ").substr(11)), 0.7f, 1e-6f);
        const std::size_t told = host.linesStarting("record 0 automate index=26 ").size();
        const std::size_t begun = host.linesStarting("record 0 beginEdit index=26").size();
        const auto p = centre + offset;
        xdotool(at(editor.window, p) + " mousedown 1");
        ASSERT_TRUE(idleUntil(host, [&] { return host.linesStarting("record 0 beginEdit index=26").size() > begun; }))
            << "the press reached the knob";
        host.send("idle 4");
        ASSERT_FALSE(host.waitFor("idled").empty());
        EXPECT_FLOAT_EQ(hostValue(host, 26), 0.7f) << "the value after the press";
        for (float v : toldValues(host, 26, told))
            EXPECT_FLOAT_EQ(v, 0.7f) << "a value the host was told at the press";

        // Out to the knob's top a few pixels at a time (across the centre from the gap), then
        // clockwise round to its right.
        std::string moves;
        for (int step = 1; step <= 8; ++step)
            moves += at(editor.window, centre + offset + (juce::Point<int>(0, -12) - offset) * step / 8);
        for (const auto& q : {juce::Point<int>(4, -11), juce::Point<int>(7, -10), juce::Point<int>(9, -8),
                              juce::Point<int>(11, -5), juce::Point<int>(12, -2), juce::Point<int>(12, 0)})
            moves += at(editor.window, centre + q);
        xdotool(moves + " mouseup 1" + away);
        ASSERT_TRUE(idleUntil(host, [&] { return host.linesStarting("record 0 endEdit index=26").size() > begun; }));
        float previous = 0.7f;
        for (float v : toldValues(host, 26, told))
        {
            EXPECT_LE(std::abs(v - previous), 0.1f) << "a jump the host would record";
            previous = v;
        }
        EXPECT_GT(hostValue(host, 26), 0.7f) << "turned clockwise from where it stood";
    }
    EXPECT_EQ(host.finish(), 0);
}

// A host opening a session sends every control again with the value it holds (Ardour 7.3 does):
// the toolbar's preset name stays as it was, with no modified mark; a turn of the cut-off by the
// user's pointer then marks it. Before, every value sent set the mark.
TEST_F(EditorInputUnderX, ValuesSentAgainLeaveThePresetUnmarkedAndATurnMarksIt)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    if (!startWindowManager(xserver))
        GTEST_SKIP() << "no window manager";
    // A library of one bank, so that the toolbar shows the names of the preset the instance starts on.
    auto cutoff = [](float v) {
        return [v](ParamProgramme& r) {
            CParamManager m;
            m.initParamDescTable();
            m.setParameter(kParamCutOff, v, &r);
        };
    };
    writeBank(temp.dataFolder(), 0, "Alpha", {{"Leads", {{"One", cutoff(0.3f)}, {"Two", cutoff(0.6f)}}}});
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const OpenEditor editor = openEditor(host);
    ASSERT_FALSE(editor.window.empty());
    const std::string away = at(editor.window, {20, 150});
    xdotool(away);
    host.send("idle 4");
    ASSERT_FALSE(host.waitFor("idled").empty());
    juce::Rectangle<int> name;
    for (const auto& c : kleo::editor::kBarControls)
        if (c.tag == kleo::editor::kTagPresetName)
            name = {c.left, c.top, c.right - c.left, c.bottom - c.top};
    ASSERT_FALSE(name.isEmpty());
    const juce::Image before = screenshot(editor.window, "name-before-values-sent-again").getClippedImage(name).createCopy();
    ASSERT_TRUE(before.isValid());
    auto changedPixels = [&](const juce::Image& shown) {
        int changed = 0;
        for (int y = 0; y < before.getHeight(); ++y)
            for (int x = 0; x < before.getWidth(); ++x)
                changed += !sameRGB(before.getPixelAt(x, y), shown.getPixelAt(x, y), 8);
        return changed;
    };

    constexpr int kHostParameters = 48;
    for (int i = 0; i < kHostParameters; ++i)
    {
        const float v = hostValue(host, i);
        ASSERT_GE(v, 0.0f) << "parameter " << i;
        char line[64];
        std::snprintf(line, sizeof line, "set 0 %d %.9g", i, static_cast<double>(v));
        host.send(line);
        ASSERT_FALSE(host.waitFor("value 0 " + std::to_string(i) + " ").empty());
    }
    host.send("idle 6");
    ASSERT_FALSE(host.waitFor("idled").empty());
    const juce::Image resent = screenshot(editor.window, "name-after-values-sent-again").getClippedImage(name).createCopy();
    EXPECT_EQ(changedPixels(resent), 0) << "the name shows no mark after the values came again";

    const std::size_t begun = host.linesStarting("record 0 endEdit index=26").size();
    const auto centre = controlOf(26).getCentre();
    std::string turn = at(editor.window, centre + juce::Point<int>(12, 0)) + " mousedown 1";
    for (const auto& q : {juce::Point<int>(11, -5), juce::Point<int>(9, -8), juce::Point<int>(5, -11), juce::Point<int>(0, -12)})
        turn += at(editor.window, centre + q);
    xdotool(turn + " mouseup 1" + away);
    ASSERT_TRUE(idleUntil(host, [&] { return host.linesStarting("record 0 endEdit index=26").size() > begun; }));
    host.send("idle 6");
    ASSERT_FALSE(host.waitFor("idled").empty());
    const juce::Image turned = screenshot(editor.window, "name-after-a-turn").getClippedImage(name).createCopy();
    EXPECT_GT(changedPixels(turned), 10) << "the name shows the mark after the user turned a knob";
    EXPECT_EQ(host.finish(), 0);
}

// Oscillator 1 set to a sawtooth with a Ctrl-drag (linear) of its waveform knob, then its pulse
// width turned with a right-drag around the knob: the host is told 0.5, the width a sawtooth
// keeps, and nothing else (before: 0.547, 0.5, 0.594, 0.5 ...).
TEST_F(EditorInputUnderX, AWidthDragOnASawtoothTellsTheHostTheWidthKept)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    if (!startWindowManager(xserver))
        GTEST_SKIP() << "no window manager";
    EditorHost host({KLEO_INSTRUMENT});
    ASSERT_TRUE(host.running());
    const OpenEditor editor = openEditor(host);
    ASSERT_FALSE(editor.window.empty());
    const auto centre = controlOf(126).getCentre();
    const std::string away = at(editor.window, {20, 150});

    // From the square (0.5) down to the sawtooth: 7 pixels of a linear drag take 0.055. The width
    // the square had goes with it.
    host.send("set 0 21 0.4");
    ASSERT_FALSE(host.waitFor("value 0 21 ").empty());
    xdotool(at(editor.window, centre) + " keydown ctrl mousedown 1" + at(editor.window, centre + juce::Point<int>(0, 4))
            + at(editor.window, centre + juce::Point<int>(0, 7)) + " mouseup 1 keyup ctrl" + away);
    ASSERT_TRUE(idleUntil(host, [&] { return hasLine(host, "record 0 endEdit index=21"); }))
        << "the waveform's change reset the width, which the host hears of";
    const std::size_t told = host.linesStarting("record 0 automate index=21 ").size();

    // A turn of the width around the knob, from its top round to its right.
    std::string turn = at(editor.window, centre + juce::Point<int>(0, -12)) + " mousedown 3";
    for (const auto& q : {juce::Point<int>(4, -11), juce::Point<int>(7, -10), juce::Point<int>(9, -8),
                          juce::Point<int>(11, -5), juce::Point<int>(12, -2), juce::Point<int>(12, 2)})
        turn += at(editor.window, centre + q);
    xdotool(turn);
    host.send("idle 6");
    ASSERT_FALSE(host.waitFor("idled").empty());
    screenshot(editor.window, "width-drag-on-a-sawtooth");  // the popup, to look at
    xdotool(" mouseup 3" + away);
    ASSERT_TRUE(idleUntil(host, [&] { return host.linesStarting("record 0 endEdit index=21").size() >= 2; }));
    const std::vector<float> values = toldValues(host, 21, told);
    EXPECT_FALSE(values.empty()) << "the drag reached the host";
    for (float v : values)
        EXPECT_EQ(v, 0.5f) << "the width a sawtooth keeps, only";
    EXPECT_EQ(hostValue(host, 21), 0.5f);
    EXPECT_EQ(host.finish(), 0);
}

#endif
