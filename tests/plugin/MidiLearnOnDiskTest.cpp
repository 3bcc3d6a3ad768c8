// What MIDI learn teaches an instance is on disk as soon as the editor's idle applies it, not only
// when the last instance of the process goes: another process reads it while the instance lives,
// and a host killed after the learn (SIGKILL: no destructor, no exit handler) finds it at its next
// start. The instance lives in a child process of its own, which is killed as a crashing host is.
#include "ControlMap.h"
#include "ControlMapClient.h"
#include "KleoVarnV.h"
#include "LiveInstance.h"
#include "ParamRegistry.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace
{
using namespace kleo::test;
namespace fs = std::filesystem;

// The control folder as the install leaves it: one empty configuration, "Default", the default.
void installDefaultConfiguration(const fs::path& control)
{
    TempDataFolder::writeFile(control / "Default.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                                                       "<map name=\"Default\" id=\"0\">\n  <map name=\"map\"/>\n</map>\n");
    TempDataFolder::writeFile(control / "configurations.props",
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                              "  <VALUE name=\"default\" val=\"Default\"/>\n</PROPERTIES>\n");
}

// One controller message, as a host hands it over.
void sendController(KleoVarnV& plugin, int controller, int value)
{
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.midiData[0] = static_cast<char>(0xB0);
    event.midiData[1] = static_cast<char>(controller);
    event.midiData[2] = static_cast<char>(value);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&event);
    plugin.processEvents(&list);
}

// The child: an instance learns controller 74 for the cut-off (the learn window's parameter, a
// moved controller, the editor's next idle), says "learnt" on `out` and then waits to be killed.
[[noreturn]] void learnAndWait(int out)
{
    auto plugin = makeInstance();
    if (plugin == nullptr)
        _exit(2);
    ControlMapClient& client = plugin->getControlMapClient();
    client.setLearntParameter(kParamCutOff);
    client.setLearning(true);
    sendController(*plugin, 74, 100);
    client.handleAssignmentRequest();
    const char said[] = "learnt\n";
    if (write(out, said, sizeof said - 1) != static_cast<ssize_t>(sizeof said - 1))
        _exit(3);
    for (;;)
        pause();
}

// Waits (a minute at most, which only ends a hung run) for the child's line.
std::string lineFrom(int in)
{
    std::string text;
    while (text.find('\n') == std::string::npos)
    {
        pollfd p{in, POLLIN, 0};
        const int ready = poll(&p, 1, 60000);
        if (ready < 0 && errno == EINTR)
            continue;
        char buffer[64];
        const ssize_t n = ready > 0 ? read(in, buffer, sizeof buffer) : 0;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

ControlMap readConfiguration(const fs::path& file)
{
    ControlMap map(-1, {});
    EXPECT_TRUE(map.load(juce::File(file.string()))) << file;
    return map;
}

TEST(MidiLearnOnDiskTest, ALearnIsReadByAnotherProcessAtOnceAndSurvivesAKilledHost)
{
    TempDataFolder temp;
    const fs::path control = temp.dataFolder() / "control";
    installDefaultConfiguration(control);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(fds[0]);
        learnAndWait(fds[1]);
    }
    close(fds[1]);
    const std::string said = lineFrom(fds[0]);
    close(fds[0]);

    // Read while the instance that learnt still lives.
    EXPECT_EQ(said, "learnt\n");
    const ControlMap live = readConfiguration(control / "Default.xml");
    EXPECT_EQ(live.getControlType(kParamCutOff), ControlMapInterface::kCC);
    EXPECT_EQ(live.getControlId(kParamCutOff), 74);

    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the host died without closing anything";

    // The next start of the host: its instance has what was learnt.
    auto plugin = makeInstance();
    ASSERT_NE(plugin, nullptr);
    ControlMapClient& client = plugin->getControlMapClient();
    ASSERT_NE(client.getCurrent(), nullptr);
    EXPECT_EQ(client.getCurrent()->getName(), "Default");
    EXPECT_EQ(client.getControlType(kParamCutOff), ControlMapInterface::kCC);
    EXPECT_EQ(client.getControlId(kParamCutOff), 74);
    EXPECT_EQ(client.getConfigNames(), juce::StringArray("Default")) << "nothing half-written became a configuration";
}
} // namespace
