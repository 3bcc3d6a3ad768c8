// What MIDI learn teaches an instance, and a configuration made with "New Config", are on disk as
// soon as the editor's idle applies the learn and the menu makes the configuration, not only when
// the last instance of the process goes: another process reads them while the instance lives, and
// a host killed afterwards (SIGKILL: no destructor, no exit handler) finds them at its next start.
// The instance lives in a child process of its own, which is killed as a crashing host is.
#include "ChildProcess.h"
#include "ControlMap.h"
#include "ControlMapClient.h"
#include "KleoVarnV.h"
#include "LiveInstance.h"
#include "ParamRegistry.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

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

// Controller 74 learnt for the cut-off, as a user learns it: the learn window's parameter, a moved
// controller, the editor's next idle.
void learnCutOff(KleoVarnV& plugin)
{
    ControlMapClient& client = plugin.getControlMapClient();
    client.setLearntParameter(kParamCutOff);
    client.setLearning(true);
    sendController(plugin, 74, 100);
    client.handleAssignmentRequest();
}

ControlMap readConfiguration(const fs::path& file)
{
    ControlMap map(-1, {});
    EXPECT_TRUE(map.load(juce::File(file.string()))) << file;
    return map;
}

TEST(MidiLearnOnDiskTest, ALearnOrANewConfigurationIsReadByAnotherProcessAtOnceAndSurvivesAKilledHost)
{
    struct Case
    {
        const char* name;
        const char* made;  // by "New Config" before the learn, or nullptr
        const char* learntInto;
        juce::StringArray names;
    };
    const Case cases[] = {
        {"a learn into the installed default", nullptr, "Default", {"Default"}},
        {"New Config, then a learn into it", "Live Rig A", "Live Rig A", {"Default", "Live Rig A"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDataFolder temp;
        const fs::path control = temp.dataFolder() / "control";
        installDefaultConfiguration(control);

        // The host's instance is never destroyed.
        PausedChild host([&c] {
            KleoVarnV* plugin = makeInstance().release();
            if (plugin == nullptr)
                return std::string("no instance");
            if (c.made != nullptr)
                plugin->getControlMapClient().create(c.made);
            learnCutOff(*plugin);
            return std::string("done");
        });
        ASSERT_TRUE(host.started());

        // Read while the instance still lives.
        ASSERT_EQ(host.said(), "done");
        const ControlMap live = readConfiguration(control / (std::string(c.learntInto) + ".xml"));
        EXPECT_EQ(live.getControlType(kParamCutOff), ControlMapInterface::kCC);
        EXPECT_EQ(live.getControlId(kParamCutOff), 74);
        EXPECT_NE(TempDataFolder::readFile(control / "configurations.props").find("val=\"" + std::string(c.learntInto) + "\""),
                  std::string::npos)
            << "the configuration new instances start with";
        ASSERT_TRUE(host.kill()) << "the host died without closing anything";

        // The next start of the host: its instance begins where the killed one was.
        auto plugin = makeInstance();
        ASSERT_NE(plugin, nullptr);
        ControlMapClient& client = plugin->getControlMapClient();
        ASSERT_NE(client.getCurrent(), nullptr);
        EXPECT_EQ(client.getCurrent()->getName(), c.learntInto);
        EXPECT_EQ(client.getControlType(kParamCutOff), ControlMapInterface::kCC);
        EXPECT_EQ(client.getControlId(kParamCutOff), 74);
        EXPECT_EQ(client.getConfigNames(), c.names) << "nothing half-written became a configuration";
    }
}
} // namespace
