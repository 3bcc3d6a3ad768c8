// The install step's MIDI control folder: into a data folder that has none it puts the factory's
// configuration, "Default", so the first instance learns a controller at once; a control folder
// that exists, even an empty one, is neither changed nor added to; and two installs at once leave
// one whole folder and nothing half-written.
#include "ControlMapClient.h"
#include "KleoVarnV.h"
#include "LiveInstance.h"
#include "ParamRegistry.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace
{
using namespace kleo::test;
namespace fs = std::filesystem;

// Every entry below a folder (files with their bytes, folders as "/"), by path relative to it.
std::map<std::string, std::string> contents(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        out[fs::relative(e.path(), folder).string()] = e.is_directory() ? "/" : TempDataFolder::readFile(e.path());
    return out;
}

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

std::string installCommand()
{
    return quoted(KLEO_FACTORY_INSTALL) + " " + quoted(KLEO_FACTORY_BANK) + " > /dev/null";
}

void install()
{
    ASSERT_EQ(std::system(installCommand().c_str()), 0) << installCommand();
}

// Whatever an install leaves beside its files while it writes them.
int leftovers(const fs::path& dataFolder)
{
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dataFolder))
        n += e.path().filename().string().find(".part") != std::string::npos;
    return n;
}

// As the plug-in's own repository writes them (the GUI library's XML writer ends lines with CR LF).
const char* const kDefaultXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                "<map name=\"Default\" id=\"0\">\r\n"
                                "  <map name=\"map\"/>\r\n"
                                "</map>\r\n";
const char* const kIndex = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                           "<PROPERTIES>\r\n"
                           "  <VALUE name=\"default\" val=\"Default\"/>\r\n"
                           "</PROPERTIES>\r\n";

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

TEST(FactoryControlFolderTest, AFreshDataFolderGetsTheDefaultConfigurationAndLearnsAtOnce)
{
    TempDataFolder temp;
    install();
    const fs::path control = temp.dataFolder() / "control";
    EXPECT_EQ(contents(control),
              (std::map<std::string, std::string>{{"Default.xml", kDefaultXml}, {"configurations.props", kIndex}}));

    auto plugin = makeInstance();
    ASSERT_NE(plugin, nullptr);
    ControlMapClient& client = plugin->getControlMapClient();
    ASSERT_NE(client.getCurrent(), nullptr) << "the default configuration is current";
    EXPECT_EQ(client.getCurrent()->getName(), "Default");
    EXPECT_EQ(client.getConfigNames(), juce::StringArray("Default"));

    // The learn window on the cut-off, a controller moved, the editor's next idle.
    client.setLearntParameter(kParamCutOff);
    client.setLearning(true);
    sendController(*plugin, 74, 100);
    client.handleAssignmentRequest();
    EXPECT_EQ(client.getControlType(kParamCutOff), ControlMapInterface::kCC);
    EXPECT_EQ(client.getControlId(kParamCutOff), 74);

    // The instance keeps what it learnt in the installed file.
    plugin.reset();
    EXPECT_NE(TempDataFolder::readFile(control / "Default.xml").find("<entry param=\"26\""), std::string::npos);
}

TEST(FactoryControlFolderTest, AnExistingControlFolderIsNeitherChangedNorAddedTo)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> files;
    };
    const Case cases[] = {
        {"the user's own configuration",
         {{"Mine.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<map name=\"Mine\" id=\"3\">\n  <map name=\"map\">\n"
                       "    <control type=\"cc\" id=\"7\">\n      <entry param=\"26\" min=\"0\" max=\"1\"/>\n"
                       "    </control>\n  </map>\n</map>\n"},
          {"configurations.props",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"default\" val=\"Mine\"/>\n"
           "</PROPERTIES>\n"}}},
        {"an index naming no configuration", {{"configurations.props", "<PROPERTIES/>\n"}}},
        {"an empty folder", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDataFolder temp;
        const fs::path control = temp.dataFolder() / "control";
        fs::create_directories(control);
        for (const auto& [file, text] : c.files)
            TempDataFolder::writeFile(control / file, text);
        const auto before = contents(control);
        install();
        install();
        EXPECT_EQ(contents(control), before);
        EXPECT_EQ(leftovers(temp.dataFolder()), 0);
        EXPECT_TRUE(fs::exists(temp.dataFolder() / "autoload" / fs::path(KLEO_FACTORY_BANK).filename()))
            << "the bank is installed all the same";
    }
}

TEST(FactoryControlFolderTest, TwoInstallsAtOnceLeaveOneWholeFolder)
{
    const std::string one = installCommand();
    const std::string both = "sh -c '" + one + " & a=$!; " + one + " & b=$!; wait $a && wait $b'";
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE(round);
        TempDataFolder temp;
        ASSERT_EQ(std::system(both.c_str()), 0) << "both installs succeed";
        EXPECT_EQ(contents(temp.dataFolder() / "control"),
                  (std::map<std::string, std::string>{{"Default.xml", kDefaultXml}, {"configurations.props", kIndex}}));
        EXPECT_EQ(TempDataFolder::readFile(temp.dataFolder() / "autoload" / fs::path(KLEO_FACTORY_BANK).filename()),
                  TempDataFolder::readFile(KLEO_FACTORY_BANK));
        EXPECT_EQ(leftovers(temp.dataFolder()), 0);
    }
}
}  // namespace
