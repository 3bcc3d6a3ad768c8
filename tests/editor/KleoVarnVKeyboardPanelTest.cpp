// The keyboard strip in an opened editor: its knobs and switches follow and set their parameters
// (the host hears gestures on its own parameters only), the pitch-bend wheel springs back to the
// middle on the test clock, the keys play the instrument and show the host's notes, and the name
// plate opens the about box.

#include "AKnob.h"
#include "AHitZone.h"
#include "AKleoVarnKeyboard.h"
#include "AKnobStyle.h"
#include "ASwitch.h"
#include "IUserDialogs.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVKeyboardLayout.h"
#include "KleoVarnVKeyboardPanel.h"
#include "KleoVarnVpanel.h"
#include "PanelMouseFixture.h"
#include "UserDialogs.h"

#include <algorithm>
#include <cmath>
#include <thread>

using namespace kleo::test;

namespace
{
struct AboutDialogs : IUserDialogs
{
    std::vector<std::pair<std::string, std::string>> shown;
    juce::File chooseFileToOpen(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
    juce::File chooseFileToSave(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
    bool askOkCancel(const juce::String&, const juce::String&, const juce::String&, const juce::String&) override
    {
        return false;
    }
    void showWarning(const juce::String& title, const juce::String& message) override
    {
        shown.emplace_back(title.toStdString(), message.toStdString());
    }
};

class KeyboardStripTest : public PanelMouseTest
{
protected:
    void open()
    {
        openEditor();
        dispatch(effSetEditKnobMode, 0, 2);
        strip = edit()->getMainPanel()->getKeyboardPanel();
        ASSERT_NE(strip, nullptr);
    }
    AKnob* knobFor(int param)
    {
        for (AKnob* k : strip->getKnobs())
            if (k->getParameterId() == param)
                return k;
        return nullptr;
    }
    KleoVarnVKeyboardPanel* strip = nullptr;
};

TEST_F(KeyboardStripTest, KnobsFollowAndSetTheirParameters)
{
    open();
    struct Case
    {
        int param;
        int style;
        int x, y;
        bool host;
    };
    const Case cases[] = {{117, 71, 30, 193, false}, {12, 72, 65, 149, true}, {13, 73, 100, 149, true}};
    ASSERT_EQ(strip->getKnobs().size(), 3u);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.param);
        AKnob* knob = knobFor(c.param);
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->getX(), c.x);
        EXPECT_EQ(knob->getY(), c.y);
        EXPECT_EQ(knob->getStyle(), KleoVarnVGuiInterface::getKnobStyle(c.style));
        plugin->setParameter(c.param, 1.0f);
        idle();
        EXPECT_EQ(knob->getFrameIndex(), knob->getStyle()->frameCount - 1);
        plugin->setParameter(c.param, 0.0f);
        idle();
        EXPECT_EQ(knob->getFrameIndex(), 0);
        host.calls.clear();
        // The wheels are always dragged linearly, the bend range with the host's linear mode.
        const int h = knob->getHeight();
        press(knob, 10, h - 4);
        drag(knob, 10, h - 34);
        EXPECT_GT(plugin->getParameter(c.param), 0.15f);
        release(knob, 10, h - 34);
        const std::vector<Gesture> seen = gestures();
        if (c.host)
        {
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.front(), (Gesture{audioMasterBeginEdit, c.param}));
            EXPECT_EQ(seen.back(), (Gesture{audioMasterEndEdit, c.param}));
        }
        else
        {
            EXPECT_TRUE(seen.empty());
        }
    }
}

TEST_F(KeyboardStripTest, SwitchesFollowAndSetTheirParameters)
{
    open();
    std::size_t i = 0;
    for (const auto& row : kleo::editor::kKeyboardPanelControls)
    {
        if (row.kind != kleo::editor::ControlKind::Switch)
            continue;
        SCOPED_TRACE("parameter " + std::to_string(row.param));
        ASSERT_LT(i, strip->getSwitches().size());
        checkSwitchRow(strip->getSwitches()[i++], row);
    }
    EXPECT_EQ(i, 6u);
    EXPECT_EQ(strip->getSwitches().size(), 6u);
}

// With the open page shown, the strip's glide, release and legato switches and their pedals,
// which lie beside the page's lowest rows, show whole with their names, pixel for pixel as on
// the front page, and clicks through the frame host work each of them: none is cut at the
// page's edge ("Release On", "Pedal Release") or hidden under it ("Glide On", "Pedal Glide").
TEST_F(KeyboardStripTest, BesideTheOpenPageEverySwitchShowsWholeAndWorks)
{
    open();
    for (const auto& row : kleo::editor::kKeyboardPanelControls)
        if (row.kind == kleo::editor::ControlKind::Switch)
            plugin->setParameter(row.param, 0.0f);
    idle();
    const juce::Image front = render("strip-switches-front").createCopy();

    KleoVarnVpanel* main = edit()->getMainPanel();
    TestClock::set(0);
    edit()->getGuiFacade()->setPage(1);
    for (int i = 0; i < 30 && main->getAnimationFrame() != KleoVarnVpanel::kOpenFrame; ++i)
    {
        TestClock::advance(100);
        main->idle();
    }
    ASSERT_EQ(main->getAnimationFrame(), KleoVarnVpanel::kOpenFrame);
    const juce::Image beside = render("strip-switches-beside-the-open-page").createCopy();

    // The switches, and ten rows and columns around them where their names are.
    juce::Rectangle<int> area;
    for (ASwitch* sw : strip->getSwitches())
    {
        const juce::Rectangle<int> box(sw->getAbsolutePosX(true), sw->getAbsolutePosY(true), sw->getWidth(),
                                       sw->getHeight());
        area = area.isEmpty() ? box : area.getUnion(box);
        EXPECT_TRUE(samePixels(cut(front, sw), cut(beside, sw))) << "switch of parameter " << sw->getParameterIndex();
    }
    area = area.expanded(10).getIntersection(beside.getBounds());
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += front.getPixelAt(x, y) != beside.getPixelAt(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "around the switches, in " << area.toString();

    std::size_t i = 0;
    for (const auto& row : kleo::editor::kKeyboardPanelControls)
    {
        if (row.kind != kleo::editor::ControlKind::Switch)
            continue;
        SCOPED_TRACE("parameter " + std::to_string(row.param));
        ASSERT_LT(i, strip->getSwitches().size());
        checkSwitchRow(strip->getSwitches()[i++], row);
    }
}

// The pitch-bend wheel slides back to the middle within 200 ms of its release; the modulation
// wheel stays where it was left.
TEST_F(KeyboardStripTest, ThePitchWheelReturnsToTheMiddle)
{
    open();
    AKnob* bend = knobFor(12);
    AKnob* mod = knobFor(13);
    for (AKnob* knob : {bend, mod})
    {
        press(knob, 10, 60);
        drag(knob, 10, 10);
        release(knob, 10, 10);
    }
    const float left = plugin->getParameter(kParamPitchWheelControl);
    ASSERT_GT(left, 0.8f);
    const float modLeft = plugin->getParameter(kParamModulationWheelControl);
    TestClock::advance(100);
    idle();
    const float halfway = plugin->getParameter(kParamPitchWheelControl);
    EXPECT_LT(halfway, left);
    EXPECT_GT(halfway, 0.5f);
    TestClock::advance(101);
    idle();
    EXPECT_FLOAT_EQ(plugin->getParameter(kParamPitchWheelControl), 0.5f);
    EXPECT_FALSE(bend->isSpringing());
    EXPECT_FLOAT_EQ(plugin->getParameter(kParamModulationWheelControl), modLeft);
}

// One note of the host's MIDI, as processEvents takes it.
struct OneNote
{
    VstMidiEvent event{};
    VstEvents list{};
    OneNote(int status, int note, int velocity)
    {
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.midiData[0] = static_cast<char>(status);
        event.midiData[1] = static_cast<char>(note);
        event.midiData[2] = static_cast<char>(velocity);
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&event);
    }
};

// A click on a key plays the instrument (a voice's gate opens and the block sounds) until the
// release; a note from the host's MIDI shows its key down from the next idle until its note-off.
TEST_F(KeyboardStripTest, TheKeysPlayTheInstrumentAndShowTheHostsNotes)
{
    open();
    AKleoVarnKeyboard* keys = strip->getKeyboard();
    ASSERT_NE(keys, nullptr);
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    auto peak = [&] {
        float p = 0.0f;
        for (int b = 0; b < 2; ++b)
        {
            plugin->processReplacing(nullptr, outputs, 512);
            for (float v : left)
                p = std::max(p, std::fabs(v));
        }
        return p;
    };
    auto gates = [&] {
        long n = 0;
        for (long v = 0; v < 32; ++v)
            n += plugin->GetEtatNote(v);
        return n;
    };
    EXPECT_LT(peak(), 1e-4f);
    EXPECT_EQ(gates(), 0);

    // C 48: key 12, the first key of the keyboard's second octave (x 132).
    press(keys, 137, 150);
    EXPECT_GT(peak(), 0.01f);
    EXPECT_EQ(gates(), 1);
    release(keys, 137, 150);
    peak();
    EXPECT_EQ(gates(), 0);

    // The host's MIDI comes on its audio thread, whose notes reach the widgets at the next idle.
    auto fromTheAudioThread = [&](OneNote& note) {
        std::thread audio([&] {
            plugin->processEvents(&note.list);
            peak();
        });
        audio.join();
    };
    OneNote on(0x90, 64, 100);
    fromTheAudioThread(on);
    EXPECT_FALSE(keys->isKeyDown(64 - 36)) << "the widgets wait for the idle";
    idle();
    EXPECT_TRUE(keys->isKeyDown(64 - 36));
    OneNote off(0x80, 64, 0);
    fromTheAudioThread(off);
    EXPECT_TRUE(keys->isKeyDown(64 - 36));
    idle();
    EXPECT_FALSE(keys->isKeyDown(64 - 36));
}

TEST_F(KeyboardStripTest, TheNamePlateOpensTheAboutBox)
{
    AboutDialogs dialogs;
    IUserDialogs* previous = UserDialogs::set(&dialogs);
    open();
    AHitZone* zone = strip->getAboutZone();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->getZone(), 0);
    EXPECT_EQ(zone->getX(), 79);
    EXPECT_EQ(zone->getY(), 5);
    EXPECT_EQ(zone->getWidth(), 126);
    EXPECT_EQ(zone->getHeight(), 54);
    press(zone, 60, 27);
    release(zone, 60, 27);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].first, KleoVarnVKeyboardPanel::aboutTitle());
    EXPECT_EQ(dialogs.shown[0].second, KleoVarnVKeyboardPanel::aboutMessage());
    EXPECT_EQ(dialogs.shown[0].second.rfind("Version 2.5.2    64-bit\nv35204:35206P\n(Jun 18 2012 / ", 0), 0u)
        << dialogs.shown[0].second;
    UserDialogs::set(previous);
}
}  // namespace
