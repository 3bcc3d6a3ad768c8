// The two facades of the toolkit: the fan-out of parameter values to bound widgets, and what the
// widgets' facade forwards to the plug-in and answers about the host.

#include "AParameterReceptor.h"
#include "GuiInterface.h"
#include "WidgetTestSupport.h"

#include <gmock/gmock.h>

using namespace kleo::test;
using ::testing::ElementsAre;

namespace
{
struct Receptor : AParameterReceptor
{
    Receptor(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void setParameter(int id, float value) override
    {
        log.push_back(name + " " + std::to_string(id) + "=" + std::to_string(value).substr(0, 3));
    }
    void setIntParameter(int id, int value) override { log.push_back(name + " int " + std::to_string(value)); }
    void setHighlight(float level) override { log.push_back(name + " light " + std::to_string(level).substr(0, 3)); }
    std::string name;
    std::vector<std::string>& log;
};

struct HostCase
{
    const char* vendor;
    int code;
};
} // namespace

TEST(GuiInterface, ValuesReachEveryRegistrationInOrder)
{
    std::vector<std::string> log;
    Receptor knob("knob", log), lamp("lamp", log);
    GuiInterface gui;
    // A knob bound to a main and a second id, a lamp on the main id, the knob once more on the second.
    gui.addParameterListener(5, &knob);
    gui.addParameterListener(7, &knob);
    gui.addParameterListener(5, &lamp);
    gui.addParameterListener(7, &knob);
    gui.setParameter(5, 0.5f);
    gui.setParameter(7, 0.25f);
    gui.setParameter(99, 1.0f);  // nobody
    gui.setHighlight(5, 2.0f);
    gui.setIntParameter(5, 3);
    EXPECT_THAT(log, ElementsAre("knob 5=0.5", "lamp 5=0.5", "knob 7=0.2", "knob 7=0.2", "knob light 2.0", "lamp light 2.0",
                                 "knob int 3", "lamp int 3"));

    log.clear();
    gui.removeParameterListener(7, &knob);  // the first of the two
    gui.removeParameterListener(7, &lamp);  // never registered there
    gui.setParameter(7, 1.0f);
    EXPECT_THAT(log, ElementsAre("knob 7=1.0"));
    gui.removeAllParameterListeners();
    gui.setParameter(5, 1.0f);
    EXPECT_EQ(log.size(), 1u);
}

TEST(InstrumentInterface, HostCodesComeFromTheVendorStringsBeginning)
{
    const HostCase cases[] = {
        {"", 0},
        {"VelmontAudioUnit", 1},
        {"ProTools 10.3", 2},
        {"Image-Line", 3},
        {"FXpansion Audio", 4},
        {"DigitalPerformer", 5},
        {"Logic Pro", 6},
        {"Velmont Soundfolio 2", 7},
        {"Velmont", 0},
        {"Logi", 0},
        {"Bitwig", 0},
    };
    FakeVstInst plugin;
    TestInstrument facade(&plugin);
    for (const HostCase& c : cases)
    {
        SCOPED_TRACE(c.vendor);
        plugin.hostVendor = c.vendor;
        EXPECT_EQ(facade.getHost(), c.code);
        EXPECT_EQ(facade.getKnobMode(), 2) << "linear whatever the host";
    }
}

TEST(InstrumentInterface, ForwardsToThePlugin)
{
    FakeVstInst plugin;
    TestInstrument facade(&plugin);
    GuiInterface gui;
    facade.setGuiInterface(&gui);
    EXPECT_EQ(facade.getGuiInterface(), &gui);

    facade.beginParameterAutomated(3);
    facade.setParameter(3, 0.75f);
    facade.endParameterAutomated(3);
    facade.sendNoteOn(60, 64, 0);
    facade.sendNoteOff(60, 0);
    facade.setFrameSize(800, 600);
    facade.startMidiLearn(12);
    EXPECT_THAT(plugin.calls, ElementsAre("begin 3 0", "automate 3 0", "end 3 0", "note 60 64", "note 60 0", "size 800 600",
                                          "learn 12 0"));

    float value = 0.0f;
    bool several = true;
    facade.getMultiParameter(3, value, several);
    EXPECT_EQ(value, 0.75f);
    EXPECT_FALSE(several);
    EXPECT_FALSE(facade.isParameterAutomatable(3));
    EXPECT_TRUE(facade.isMidiControlable(3));
    EXPECT_FALSE(facade.isMidiControlable(100));
    EXPECT_TRUE(facade.isHoverPopupEnabled());
    EXPECT_TRUE(facade.isPressPopupEnabled());
}
