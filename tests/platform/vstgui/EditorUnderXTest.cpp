// The test plug-in's editor in a real X server, hosted by the editor host tool as a Linux host
// does: it opens as a child of the host's window, a click made with xdotool changes what the
// screen shows and reaches the host as begin edit, automate and end edit on the host's GUI thread;
// it survives reopening, and two copies of the shared object in one process unload in either
// order. Also in process: an open that cannot embed answers 0.
//
// Each test runs its own X server (PrivateXServer), so tests running at the same time never share
// a screen.
#include "KleoOfflineHost.h"
#include "KleoTestGuiEditor.h"
#include "PrivateXServer.h"
#include "VstguiTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

using namespace kleo::test;

namespace
{
// The editor host tool as a child process: commands in, event lines out.
class EditorHost
{
public:
    explicit EditorHost(const std::vector<std::string>& arguments)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> all{KLEO_VST_EDITOR};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, KLEO_VST_EDITOR, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toHost = in[1];
        fromHost = out[0];
    }
    ~EditorHost()
    {
        if (pid > 0)
        {
            send("quit");
            finish();
        }
        if (toHost >= 0)
            close(toHost);
        if (fromHost >= 0)
            close(fromHost);
    }

    bool running() const { return pid > 0; }
    void send(const std::string& command)
    {
        const std::string line = command + "\n";
        [[maybe_unused]] const auto n = write(toHost, line.data(), line.size());
    }

    // Reads lines until one starts with `prefix` and answers it; every line read is kept. Empty when
    // the tool ends first (or after a minute, which only guards against a hung test).
    std::string waitFor(const std::string& prefix)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;)
        {
            std::size_t eol;
            while ((eol = buffer.find('\n')) != std::string::npos)
            {
                std::string line = buffer.substr(0, eol);
                buffer.erase(0, eol + 1);
                lines.push_back(line);
                if (line.rfind(prefix, 0) == 0)
                    return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return {};
            pollfd p{fromHost, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0)
                return {};
            char chunk[512];
            const ssize_t n = read(fromHost, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Closes the input (the tool quits), reads the rest and answers the exit status.
    int finish()
    {
        if (pid <= 0)
            return exitStatus;
        close(toHost);
        toHost = -1;
        waitFor("\x01never");
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitStatus;
    }

    std::vector<std::string> linesStarting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }

    std::vector<std::string> lines;

private:
    pid_t pid = -1;
    int toHost = -1, fromHost = -1;
    int exitStatus = -1;
    std::string buffer;
};

// The window id in a "window K ID WxH" line.
std::string windowId(const std::string& line)
{
    const auto a = line.find(' ', 7);
    const auto b = line.find(' ', a + 1);
    return line.substr(a + 1, b - a - 1);
}

juce::Image screenshot(const std::string& window, const std::string& name)
{
    const juce::File file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getNonexistentChildFile("kleo-editor-" + juce::String(name), ".png");
    const std::string command = "import -window " + window + " " + file.getFullPathName().toStdString();
    if (std::system(command.c_str()) != 0)
        return {};
    auto image = juce::ImageFileFormat::loadFrom(file);
    file.deleteFile();
    keepPNG(image, "x-" + name);
    return image;
}

juce::Colour volumeColour(bool on)
{
    using namespace kleo::testplugin;
    return on ? juce::Colour(kVolumeOn[0], kVolumeOn[1], kVolumeOn[2]) : juce::Colour(kVolumeOff[0], kVolumeOff[1], kVolumeOff[2]);
}

// A point of the Volume button below its label.
constexpr int kProbeX = kleo::testplugin::kVolumeButton[0] + 6;
constexpr int kProbeY = kleo::testplugin::kVolumeButton[3] - 6;

// A copy of the test plug-in under a name of its own, so that each load is a shared object of its own.
class PluginCopy
{
public:
    explicit PluginCopy(const char* tag)
        : file(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile(juce::String("kleo-gui-") + tag, ".so"))
    {
        juce::File(KLEO_TEST_PLUGIN_GUI).copyFileTo(file);
    }
    ~PluginCopy() { file.deleteFile(); }
    std::string path() const { return file.getFullPathName().toStdString(); }

private:
    juce::File file;
};
} // namespace

TEST(EditorUnderX, OpensAsAChildAndAClickBecomesEditGesturesOnTheGuiThread)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_TEST_PLUGIN_GUI});
    ASSERT_TRUE(host.running());
    const std::string window = host.waitFor("window 0 ");
    ASSERT_FALSE(window.empty());
    EXPECT_NE(window.find(" 300x200"), std::string::npos);
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    // The editor is a window inside the host's, not one of its own.
    EXPECT_FALSE(host.waitFor("child 0 ").empty());
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    const std::string id = windowId(window);
    const auto before = screenshot(id, "before-click");
    ASSERT_TRUE(before.isValid());
    EXPECT_TRUE(sameRGB(before.getPixelAt(kProbeX, kProbeY), volumeColour(false), 2));

    const std::string click = "xdotool mousemove --window " + id + " " + std::to_string(kProbeX) + " " +
                              std::to_string(kProbeY) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    ASSERT_FALSE(host.waitFor("record 0 endEdit").empty());
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    const auto after = screenshot(id, "after-click");
    ASSERT_TRUE(after.isValid());
    EXPECT_TRUE(sameRGB(after.getPixelAt(kProbeX, kProbeY), volumeColour(true), 2));

    EXPECT_EQ(host.linesStarting("record 0 "),
              (std::vector<std::string>{"record 0 beginEdit index=0 value=0 thread=gui",
                                        "record 0 automate index=0 value=1 thread=gui",
                                        "record 0 endEdit index=0 value=0 thread=gui"}));
    EXPECT_EQ(host.finish(), 0);
}

TEST(EditorUnderX, AMenuPopsUpAsAListAndItsChoiceReachesTheHost)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_TEST_PLUGIN_GUI});
    ASSERT_TRUE(host.running());
    const std::string id = windowId(host.waitFor("window 0 "));
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    // The Tune menu; the list is the GUI library's own window, which takes the keys.
    ASSERT_EQ(std::system(("xdotool mousemove --window " + id + " 100 112 click 1").c_str()), 0);
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    const auto popped = screenshot("root", "menu-popped-up");
    ASSERT_EQ(std::system("xdotool key Down Return"), 0);
    ASSERT_FALSE(host.waitFor("record 0 endEdit index=2").empty());
    // The first entry, "Tune -12", is parameter 2 at 0.
    EXPECT_EQ(host.linesStarting("record 0 automate"),
              (std::vector<std::string>{"record 0 automate index=2 value=0 thread=gui"}));
    EXPECT_EQ(host.finish(), 0);
}

TEST(EditorUnderX, SurvivesReopeningWithAnAudioThreadRunning)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_TEST_PLUGIN_GUI, "--reopen", "3", "--audio"});
    ASSERT_TRUE(host.running());
    const std::string window = host.waitFor("window 0 ");
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(host.waitFor("open 0"), "open 0 1") << i;
    host.send("reopen");
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    const auto shown = screenshot(windowId(window), "reopened");
    ASSERT_TRUE(shown.isValid());
    EXPECT_TRUE(sameRGB(shown.getPixelAt(kProbeX, kProbeY), volumeColour(false), 2));
    EXPECT_EQ(host.finish(), 0);
    EXPECT_EQ(host.linesStarting("close 0").size(), 5u);
    EXPECT_EQ(host.linesStarting("done").size(), 1u);
}

TEST(EditorUnderX, TwoCopiesOfTheSharedObjectUnloadInEitherOrder)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    for (const bool reverse : {false, true})
    {
        SCOPED_TRACE(reverse ? "last loaded unloads first" : "first loaded unloads first");
        PluginCopy a("a"), b("b");
        std::vector<std::string> arguments{a.path(), b.path()};
        if (reverse)
            arguments.push_back("--unload-reverse");
        EditorHost host(arguments);
        ASSERT_TRUE(host.running());
        const std::string first = host.waitFor("window 0 ");
        const std::string second = host.waitFor("window 1 ");
        ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
        ASSERT_EQ(host.waitFor("open 1"), "open 1 1");
        host.send("sync");
        ASSERT_FALSE(host.waitFor("synced").empty());
        for (const auto& window : {first, second})
        {
            const auto shown = screenshot(windowId(window), reverse ? "copy-reverse" : "copy");
            ASSERT_TRUE(shown.isValid());
            EXPECT_TRUE(sameRGB(shown.getPixelAt(kProbeX, kProbeY), volumeColour(false), 2));
        }
        EXPECT_EQ(host.finish(), 0);
        EXPECT_EQ(host.linesStarting("done").size(), 1u);
    }
}

TEST(EditorUnderX, AnOpenThatCannotEmbedAnswersZero)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    const std::string display = xserver.name();
    struct Case
    {
        const char* name;
        const char* displayName;   // null: no display
        void* parent;
    };
    const Case cases[] = {
        {"null parent", display.c_str(), nullptr},
        {"no window of that id", display.c_str(), reinterpret_cast<void*>(0x3ffffff)},
        {"no display", nullptr, reinterpret_cast<void*>(0x3ffffff)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.displayName)
            setenv("DISPLAY", c.displayName, 1);
        else
            unsetenv("DISPLAY");
        {
            PluginCopy copy(c.name[0] == 'n' && c.name[1] == 'o' ? "nodisplay" : "embed");
            kleo::host::KleoOfflineHost host;
            ASSERT_TRUE(host.load(copy.path())) << host.error();
            EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, c.parent), 0);
            // Nothing was left open: idles and a close find nothing, the unload is clean.
            host.dispatch(effEditIdle);
            host.dispatch(effEditClose);
            EXPECT_TRUE(host.records().editorCalls.empty());
            host.unload();
        }
    }
    setenv("DISPLAY", display.c_str(), 1);
}
