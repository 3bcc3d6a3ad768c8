// The MIDI learn window in an opened editor: learning end to end from the toolbar's learn button
// through a knob press, a controller from the host and the editor's idle, to the configuration's
// file; the window's own edits (controller menu, NRPN box and menus, clear); who owns and closes
// the window; and the window drawn headless.

#include "ADisplay.h"
#include "AKnob.h"
#include "AMidiLearnPanel.h"
#include "AMidiLearnWindow.h"
#include "ASlider.h"
#include "CControl.h"
#include "CFrame.h"
#include "ControlMapClient.h"
#include "KleoVarnVBar.h"
#include "KleoVarnVClosedControlPanel.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVpanel.h"
#include "PanelMouseFixture.h"
#include "ToolbarDialogs.h"
#include "VSTGUIJuce.h"

#include <filesystem>

using namespace kleo::test;

namespace
{
namespace fs = std::filesystem;
using T = ControlMapInterface;

constexpr int kCutoff = 26;
constexpr int kCutoffKnobRow = 31;

void sendController(KleoVarnV& plugin, int controller, int value)
{
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.midiData[0] = static_cast<char>(0xB0);
    event.midiData[1] = static_cast<char>(controller);
    event.midiData[2] = static_cast<char>(value);
    std::vector<unsigned char> list(sizeof(VstEvents) + sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(list.data());
    events->numEvents = 1;
    events->events[0] = reinterpret_cast<VstEvent*>(&event);
    plugin.processEvents(events);
}

class LearnWindowTest : public PanelMouseTest
{
protected:
    void open()
    {
        openEditor();
        facade = edit()->getInstrumentFacade();
        client = facade->getControlMapClient();
        ASSERT_NE(client, nullptr);
        knob = edit()->getMainPanel()->getClosedPage()->getControl(kCutoffKnobRow);
        ASSERT_NE(knob, nullptr);
        // A fresh data folder holds no configuration: the toolbar's menu makes one.
        auto* menu = dynamic_cast<CControl*>(edit()->getToolbar()->getControl(99001));
        ASSERT_NE(menu, nullptr);
        dialogs.typed = "Live";
        menu->setValue(0.0f);
        edit()->getToolbar()->valueChanged(menu);
        ASSERT_NE(client->getCurrent(), nullptr);
        ASSERT_EQ(client->getCurrent()->getName(), "Live");
    }
    void pressLearnButton()
    {
        auto* button = dynamic_cast<CControl*>(edit()->getToolbar()->getControl(99000));
        ASSERT_NE(button, nullptr);
        button->setValue(button->getValue() > 0.5f ? 0.0f : 1.0f);
        edit()->getToolbar()->valueChanged(button);
    }
    void clickKnob()
    {
        press(knob, knob->getWidth() / 2, knob->getHeight() / 2);
        release(knob, knob->getWidth() / 2, knob->getHeight() / 2);
    }
    AMidiLearnPanel* panel() { return facade->getLearnWindow() != nullptr ? facade->getLearnWindow()->getPanel() : nullptr; }
    std::string stateText() { return panel()->getStateDisplay()->getText(); }
    juce::Image render()
    {
        return vstgui_juce::renderFrame(*edit()->getCFrame());
    }

    ToolbarDialogs dialogs;
    KleoVarnVInterface* facade = nullptr;
    ControlMapClient* client = nullptr;
    AComponent* knob = nullptr;
};

TEST_F(LearnWindowTest, LearnEndToEndFromTheButtonToTheConfigurationFile)
{
    open();
    pressLearnButton();
    ASSERT_TRUE(client->isLearning());
    const auto gesturesBefore = gestures();

    clickKnob();
    AMidiLearnWindow* window = facade->getLearnWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(edit()->getMainPanel()->getWindow(), window);
    EXPECT_EQ(panel()->getStateValue(), AMidiLearnPanel::kUnassigned);
    EXPECT_EQ(stateText(), "UNASSIGNED");
    EXPECT_EQ(client->getLearntParameter(), kCutoff);
    EXPECT_TRUE(gestures().empty()) << "a learn press moves nothing";

    // The controller arrives on the audio side; the idle assigns it, the next idle shows it.
    sendController(*plugin, 74, 100);
    idle(2);
    EXPECT_EQ(client->getControlId(kCutoff), 74);
    EXPECT_EQ(client->getControlType(kCutoff), T::kCC);
    EXPECT_EQ(panel()->getStateValue(), AMidiLearnPanel::kAssigned);
    EXPECT_EQ(stateText(), "ASSIGNED");
    EXPECT_EQ(panel()->getControlMenu()->getValue(), 74);

    // The range sliders write the learnt control's range through the facade's bound ids.
    facade->setParameter(KleoVarnVInterface::kLearnMin, 0.25f);
    facade->setParameter(KleoVarnVInterface::kLearnMax, 0.75f);
    idle();
    EXPECT_FLOAT_EQ(client->getMin(T::kCC, 74, kCutoff), 0.25f);
    EXPECT_FLOAT_EQ(client->getMax(T::kCC, 74, kCutoff), 0.75f);
    EXPECT_FLOAT_EQ(panel()->getLowerBound(), 0.25f);
    EXPECT_FLOAT_EQ(panel()->getUpperBound(), 0.75f);

    // Closing stops the learn: a later controller assigns nothing.
    facade->closeLearnWindow();
    EXPECT_EQ(facade->getLearnWindow(), nullptr);
    EXPECT_EQ(edit()->getMainPanel()->getWindow(), nullptr);
    EXPECT_EQ(client->getLearntParameter(), -1);
    EXPECT_EQ(edit()->getGuiFacade()->getParameterListenerCount(KleoVarnVInterface::kLearnMin), 0u);
    EXPECT_EQ(edit()->getGuiFacade()->getParameterListenerCount(KleoVarnVInterface::kLearnMax), 0u);
    sendController(*plugin, 75, 10);
    idle(2);
    EXPECT_EQ(client->getControlId(kCutoff), 74);

    // The repository writes when the last instance goes: the file holds the mapping.
    const juce::String current = client->getCurrent()->getName();
    dispatch(effEditClose);
    plugin.reset();
    bool found = false;
    for (const auto& entry : fs::recursive_directory_iterator(temp.root()))
        if (entry.is_regular_file() && entry.path().extension() == ".xml")
        {
            const std::string xml = TempDataFolder::readFile(entry.path());
            if (xml.find("74") != std::string::npos && xml.find(current.toStdString()) != std::string::npos)
                found = true;
        }
    EXPECT_TRUE(found) << "no configuration file holds controller 74";
}

TEST_F(LearnWindowTest, TheWindowsOwnEdits)
{
    open();
    facade->openLearnWindow(edit()->getMainPanel(), CPoint(100, 100), kCutoff);
    AMidiLearnPanel* p = panel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(stateText(), "UNASSIGNED");
    const float defaultMin = client->getMin(T::kCC, -1, kCutoff);
    EXPECT_FLOAT_EQ(p->getLowerBound(), defaultMin);

    struct Step
    {
        const char* name;
        std::function<void()> act;
        int type;
        int id;
        int msb;  // -1: the NRPN menus are hidden
        int lsb;
    };
    const Step steps[] = {
        {"controller 7 in the menu", [&] { p->choiceChanged(p->getControlMenu(), 7); }, T::kCC, 7, -1, -1},
        {"a menu index past 119", [&] { p->choiceChanged(p->getControlMenu(), 200); }, T::kCC, 119, -1, -1},
        {"back to 7", [&] { p->choiceChanged(p->getControlMenu(), 7); }, T::kCC, 7, -1, -1},
        {"NRPN ticked on controller 7: LSB 7", [&] { p->buttonPressed(p->getNrpnBox(), 2); }, T::kNRPN, 135, 0, 7},
        {"MSB 1", [&] { p->choiceChanged(p->getMsbMenu(), 1); }, T::kNRPN, 263, 1, 7},
        {"LSB 2", [&] { p->choiceChanged(p->getLsbMenu(), 2); }, T::kNRPN, 258, 1, 2},
        {"NRPN unticked: controller of the LSB", [&] { p->buttonPressed(p->getNrpnBox(), 2); }, T::kCC, 2, -1, -1},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(client->getControlType(kCutoff), s.type);
        EXPECT_EQ(client->getControlId(kCutoff), s.id);
        EXPECT_EQ(p->getControlId(), s.id) << "stored equals shown";
        EXPECT_EQ(stateText(), "ASSIGNED");
        const bool nrpn = s.msb >= 0;
        EXPECT_EQ(p->getMsbMenu()->isVisible(), nrpn);
        EXPECT_EQ(p->getControlMenu()->isVisible(), !nrpn);
        if (nrpn)
        {
            EXPECT_EQ(p->getMsbMenu()->getValue(), s.msb);
            EXPECT_EQ(p->getLsbMenu()->getValue(), s.lsb);
        }
        else
        {
            EXPECT_EQ(p->getControlMenu()->getValue(), s.id);
        }
        idle();
        EXPECT_EQ(p->getControlId(), s.id) << "the next idle reads the same";
    }

    // Clear: unassigned at once and at the next idle; the button shows pressed until released.
    p->buttonPressed(p->getClearButton(), 2);
    EXPECT_EQ(stateText(), "UNASSIGNED");
    EXPECT_EQ(p->getClearButton()->getStatus(), 1);
    p->buttonReleased(p->getClearButton());
    EXPECT_EQ(p->getClearButton()->getStatus(), 0);
    idle();
    EXPECT_EQ(stateText(), "UNASSIGNED");
    EXPECT_LT(client->getControlId(kCutoff), 0);

    // NRPN ticked on an unassigned parameter: MSB 0, LSB 0, stored as shown; LSB 5 then.
    p->buttonPressed(p->getNrpnBox(), 2);
    EXPECT_EQ(client->getControlId(kCutoff), 128);
    p->choiceChanged(p->getLsbMenu(), 5);
    EXPECT_EQ(client->getControlId(kCutoff), 133);
}

TEST_F(LearnWindowTest, AfterClearTheRangeShownIsTheOneANewAssignmentStartsWith)
{
    open();
    pressLearnButton();
    clickKnob();
    sendController(*plugin, 74, 100);
    idle(2);
    ASSERT_EQ(client->getControlId(kCutoff), 74);
    const float defaultMin = client->getPendingMin();

    // The user drags the Min slider up: the assigned controller's range starts higher.
    ASlider* lower = panel()->getLowerSlider();
    dragUp(lower);
    idle();
    const float raised = client->getMin(T::kCC, 74, kCutoff);
    ASSERT_GT(raised, defaultMin + 0.1f);
    EXPECT_FLOAT_EQ(panel()->getLowerBound(), raised);

    // Clear, with the mouse: the slider shows the unassigned range and writes nothing back.
    AButton* clear = panel()->getClearButton();
    press(clear, clear->getWidth() / 2, clear->getHeight() / 2);
    release(clear, clear->getWidth() / 2, clear->getHeight() / 2);
    idle(2);
    EXPECT_LT(client->getControlId(kCutoff), 0);
    EXPECT_FLOAT_EQ(client->getPendingMin(), defaultMin) << "the cleared range is not kept as the next one";
    EXPECT_FLOAT_EQ(panel()->getLowerBound(), defaultMin);
    EXPECT_FLOAT_EQ(facade->getParameter(KleoVarnVInterface::kLearnMin), defaultMin);

    // A later learn window shows that range, and the controller learnt next keeps it: no jump.
    facade->closeLearnWindow();
    pressLearnButton();
    if (!client->isLearning())
        pressLearnButton();
    clickKnob();
    ASSERT_NE(panel(), nullptr);
    idle();
    const float shown = panel()->getLowerBound();
    EXPECT_FLOAT_EQ(shown, defaultMin);
    sendController(*plugin, 75, 10);
    idle(2);
    ASSERT_EQ(client->getControlId(kCutoff), 75);
    EXPECT_FLOAT_EQ(client->getMin(T::kCC, 75, kCutoff), shown);
    EXPECT_FLOAT_EQ(panel()->getLowerBound(), shown);
}

TEST_F(LearnWindowTest, TheFacadeOwnsTheWindowAndClosesOnlyIt)
{
    open();
    pressLearnButton();
    clickKnob();
    AMidiLearnWindow* first = facade->getLearnWindow();
    ASSERT_NE(first, nullptr);

    // The user clicks its close box: hidden, the learn pointed nowhere, still owned.
    press(first->getCloseButton(), 6, 6);
    release(first->getCloseButton(), 6, 6);
    EXPECT_EQ(edit()->getMainPanel()->getWindow(), nullptr);
    EXPECT_EQ(client->getLearntParameter(), -1);
    EXPECT_EQ(facade->getLearnWindow(), first);

    // Another window shown meanwhile survives the facade's close.
    AWindow other;
    other.setBounds(10, 10, 50, 20);
    ASSERT_TRUE(edit()->getMainPanel()->showWindow(&other));
    facade->closeLearnWindow();
    EXPECT_EQ(edit()->getMainPanel()->getWindow(), &other);
    edit()->getMainPanel()->hideWindow(&other);

    // A new learn replaces the old window; the ids 253 and 254 keep one listener each.
    clickKnob();
    clickKnob();
    EXPECT_EQ(edit()->getGuiFacade()->getParameterListenerCount(KleoVarnVInterface::kLearnMin), 1u);
    EXPECT_EQ(edit()->getGuiFacade()->getParameterListenerCount(KleoVarnVInterface::kLearnMax), 1u);

    // Learning ended by the toolbar's button closes the window.
    pressLearnButton();
    EXPECT_FALSE(client->isLearning());
    EXPECT_EQ(facade->getLearnWindow(), nullptr);

    // The editor closes with a window open: it goes with the content (the sanitizers see any leak).
    pressLearnButton();
    clickKnob();
    ASSERT_NE(facade->getLearnWindow(), nullptr);
    dispatch(effEditClose);
}

TEST_F(LearnWindowTest, TheWindowDrawnHeadless)
{
    open();
    facade->openLearnWindow(edit()->getMainPanel(), CPoint(300, 100), kCutoff);
    AMidiLearnWindow* window = facade->getLearnWindow();
    ASSERT_NE(window, nullptr);
    const fs::path dir = KLEO_PNG_DIR;
    fs::create_directories(dir);
    auto shot = [&](const char* file) {
        idle(2);
        const juce::Image image = render();
        const int x = window->getAbsolutePosX(true);
        const int y = window->getAbsolutePosY(true);
        const juce::Image part = image.getClippedImage({x, y, window->getWidth(), window->getHeight()});
        juce::File out(juce::String((dir / file).string()));
        out.deleteFile();
        juce::FileOutputStream stream(out);
        juce::PNGImageFormat().writeImageToStream(part, stream);
        return part.createCopy();
    };
    // The state text's brightness: grey while unassigned, white once assigned.
    auto brightest = [](const juce::Image& part, juce::Rectangle<int> r) {
        float best = 0.0f;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                best = std::max(best, part.getPixelAt(x, y).getBrightness());
        return best;
    };
    const juce::Rectangle<int> stateArea(4 + 8, 16 + 28, 100, 20);
    const juce::Rectangle<int> titleArea(0, 0, 132, 16);
    const juce::Image unassigned = shot("learn-unassigned.png");
    EXPECT_GT(brightest(unassigned, titleArea), 0.9f) << "the title";
    const juce::Rectangle<int> closeArea(280 - 16, 2, 12, 12);
    EXPECT_GT(brightest(unassigned, closeArea), 0.6f) << "the close button's cross";
    const float grey = brightest(unassigned, stateArea);
    EXPECT_GT(grey, 0.3f);
    EXPECT_LT(grey, 0.7f);

    window->getPanel()->choiceChanged(window->getPanel()->getControlMenu(), 74);
    const juce::Image assigned = shot("learn-assigned.png");
    EXPECT_GT(brightest(assigned, stateArea), 0.9f);
}
}  // namespace
