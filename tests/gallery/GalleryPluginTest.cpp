// The widget gallery loaded by the offline host as a host loads a plug-in: the knobs dragged,
// double-clicked and clicked in learn mode through the editor's frame, with what reached the host
// (begin edit, automation, end edit) checked call by call; the editor rendered to a PNG.

#include "KleoGalleryProtocol.h"
#include "KleoOfflineHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace kleo::gallery;
using kleo::host::KleoOfflineHost;
using ::testing::ElementsAre;

namespace
{
// Bits of the buttons word that mouse() sends, or-ed together: a Shift-click travels as 2 | 16 =
// 18.
constexpr long kLeft = 2;
constexpr long kShift = 16;

// GoogleTest makes a new fixture for each test, so each one loads the plug-in afresh and does not
// start from the parameters, selection or learn mode that another test left.
class Gallery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These asserts are fatal, and GoogleTest skips a test's body after a fatal failure in
        // SetUp, so no test sends mouse events to an editor that did not open.
        ASSERT_TRUE(host.load(KLEO_GALLERY_PLUGIN)) << host.error();
        ASSERT_EQ(query(kOpenOffscreen), 1);
        // Time comes from a test clock set to 100000; a test that depends on time moves it with
        // kAdvanceClock instead of sleeping.
        query(kUseTestClock, nullptr, 100000.0f);
        query(kIdle);
        // Opening may already have called the host. Reading the log once here drops those calls,
        // so the first look in a test holds its own calls alone.
        calls();
    }

    VstIntPtr query(What what, void* ptr = nullptr, float opt = 0.0f)
    {
        // kQuery goes in as the dispatcher's index and the query's number as its value. The answer
        // is an integer, which is why kValueMilli gives thousandths: a value of 2 comes back as
        // 2000.
        return host.dispatch(effVendorSpecific, kQuery, what, ptr, opt);
    }
    void mouse(What what, int x, int y, long buttons)
    {
        GalleryMouse m{x, y, static_cast<std::int32_t>(buttons)};
        query(what, &m);
    }
    // A press, moves in `steps` equal parts and a release, in frame coordinates.
    void drag(int x0, int y0, int x1, int y1, int steps, long buttons = kLeft)
    {
        mouse(kMouseDown, x0, y0, buttons);
        // The product is taken before the division, so the last move lands exactly on the end
        // point. From y 100 to 68 in 4 steps the moves go to 92, 84, 76 and 68. With 0 steps there
        // is a press and a release and no move.
        for (int i = 1; i <= steps; ++i)
            mouse(kMouseMove, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, buttons);
        mouse(kMouseUp, x1, y1, buttons);
    }
    void click(int x, int y, long buttons = kLeft)
    {
        mouse(kMouseDown, x, y, buttons);
        mouse(kMouseUp, x, y, buttons);
    }
    // The plug-in's calls to the host since the last look, as "begin 0", "set 0 0.25", "end 0";
    // the host's own records must hold the same calls.
    std::vector<std::string> calls()
    {
        // The vector starts as zeros, so a log that was left unwritten reads as an empty string.
        std::vector<char> text(kCallLogSize);
        query(kCallLog, text.data());
        std::vector<std::string> out;
        std::string all(text.data());
        // Each call ends with a semicolon: "begin 0;end 0;" gives two entries, an empty log gives
        // none, and text after the last semicolon is left out.
        for (std::size_t start = 0, end; (end = all.find(';', start)) != std::string::npos; start = end + 1)
            out.push_back(all.substr(start, end - start));
        const auto records = host.records();
        std::size_t begins = 0, ends = 0, sets = 0;
        for (const std::string& c : out)
        {
            // rfind with position 0 can match only at the start of the string; the comparison then
            // adds 1 or 0.
            begins += c.rfind("begin", 0) == 0;
            ends += c.rfind("end", 0) == 0;
            sets += c.rfind("set", 0) == 0;
        }
        // Only the number of calls of each kind is compared here; the caller checks order and
        // values on the returned list. These are EXPECTs because ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_EQ(records.beginEdits.size(), begins);
        EXPECT_EQ(records.endEdits.size(), ends);
        EXPECT_EQ(records.automations.size(), sets);
        // Records left here would be counted again at the next look and no longer match the log.
        host.clearRecords();
        return out;
    }
    static int centreX(int knob) { return kKnobX[knob] + kKnobSize / 2; }
    static constexpr int kCentreY = kKnobY + kKnobSize / 2;

    KleoOfflineHost host;
};
} // namespace

TEST_F(Gallery, AKnobDragIsOneGestureWithItsValues)
{
    // The knob's full travel is 128 pixels, so each of the four 8-pixel moves adds 8 / 128 =
    // 0.0625.
    drag(centreX(0), kCentreY, centreX(0), kCentreY - 32, 4);
    EXPECT_THAT(calls(), ElementsAre("begin 0", "set 0 0.0625", "set 0 0.125", "set 0 0.1875", "set 0 0.25", "end 0"));
    EXPECT_FLOAT_EQ(host.getParameter(kKnobLinear), 0.25f);

    // Shift on the knob with a second id edits the second parameter.
    drag(centreX(3), kCentreY, centreX(3), kCentreY - 64, 1, kLeft | kShift);
    EXPECT_THAT(calls(), ElementsAre("begin 4", "set 4 0.5", "end 4"));
    EXPECT_FLOAT_EQ(host.getParameter(kKnobMain), 0.0f);
}

TEST_F(Gallery, ADoubleClickIsABracketedReset)
{
    // Leaves the knob at 96 / 128 = 0.75, away from the 0.5 that the double click resets it to, so
    // the reset is a real change.
    drag(centreX(0), kCentreY, centreX(0), kCentreY - 96, 1);
    query(kAdvanceClock, nullptr, 1000.0f);  // long after the drag's press
    calls();
    click(centreX(0), kCentreY);
    // The second press comes 120 after the first, within the 300 that the plain knob's style
    // allows for a double click. The 1000 above keeps the drag's press out of that span.
    query(kAdvanceClock, nullptr, 120.0f);
    click(centreX(0), kCentreY);
    // The first click brackets no value, the reset has a bracket of its own, and an empty one
    // follows it.
    EXPECT_THAT(calls(), ElementsAre("begin 0", "end 0", "begin 0", "set 0 0.5", "end 0", "begin 0", "end 0"));
    EXPECT_FLOAT_EQ(host.getParameter(kKnobLinear), 0.5f);
}

TEST_F(Gallery, ALearnPressDoesNothingToTheHost)
{
    query(kSetLearning, nullptr, 1.0f);
    click(centreX(1), kCentreY);  // the click-step knob: not even a step
    drag(centreX(0), kCentreY, centreX(0), kCentreY - 40, 2);
    EXPECT_TRUE(calls().empty());
    // One opening for each press: the drag's two moves and its release add none.
    EXPECT_EQ(query(kLearnOpenings), 2);
    EXPECT_FLOAT_EQ(host.getParameter(kKnobClickStep), 0.0f);

    query(kSetLearning, nullptr, 0.0f);
    // The same click now gives a step, which shows that the silence above came from learn mode and
    // not from a click beside the knob.
    click(centreX(1), kCentreY);
    EXPECT_THAT(calls(), ElementsAre("begin 1", "set 1 0.1667", "end 1"));
}

TEST_F(Gallery, TheHostsValuesReachTheKnobs)
{
    const std::filesystem::path dir = KLEO_PNG_DIR;
    std::filesystem::create_directories(dir);
    const std::string before = (dir / "gallery-plugin-before.png").string();
    const std::string after = (dir / "gallery-plugin-after.png").string();
    ASSERT_EQ(query(kRenderPNG, const_cast<char*>(before.c_str())), 1);
    host.setParameter(kKnobSpring, 1.0f);  // the host automates
    query(kIdle);
    ASSERT_EQ(query(kRenderPNG, const_cast<char*>(after.c_str())), 1);

    juce::ScopedJuceInitialiser_GUI library;
    const juce::Image a = juce::ImageFileFormat::loadFrom(juce::File(before));
    const juce::Image b = juce::ImageFileFormat::loadFrom(juce::File(after));
    ASSERT_TRUE(a.isValid() && b.isValid());
    ASSERT_EQ(a.getWidth(), kEditorWidth);
    // The knob's body colour runs from blue at 0 to orange at 1.
    const juce::Colour at0 = a.getPixelAt(centreX(2) - 8, kCentreY + 8);
    // Both samples lie 45 degrees to the lower left of the centre. At value 0 the pointer runs at
    // 30 degrees, which passes about 3 pixels from the sample and is 3 pixels wide, so the body's
    // colour is read and not the pointer's white.
    const juce::Colour at1 = b.getPixelAt(centreX(2) - 8, kCentreY + 8);
    EXPECT_GT(at0.getBlue(), at0.getRed());
    EXPECT_GT(at1.getRed(), at1.getBlue());
    EXPECT_EQ(a.getPixelAt(kKnobX[2] + 1, kKnobY + 1), juce::Colour(40, 44, 52)) << "the strip's margin keyed out";
}

TEST_F(Gallery, AChoicePickIsOneValueWithoutAGesture)
{
    // The answer is set before the click, since nobody is there to choose once the list opens: 1
    // leads to "Chorus on", -1 closes the list without a choice.
    query(kMenuPick, nullptr, 1.0f);
    click(kChoiceX + 10, kButtonY + 10);
    query(kIdle);  // the pick arrives
    EXPECT_THAT(calls(), ElementsAre("set 5 1")) << "the item's value, no begin or end edit";
    EXPECT_FLOAT_EQ(host.getParameter(kChoice), 1.0f);

    query(kMenuPick, nullptr, -1.0f);
    click(kChoiceX + 10, kButtonY + 10);
    query(kIdle);
    EXPECT_TRUE(calls().empty()) << "a dismissed list writes nothing";
}

TEST_F(Gallery, AButtonGroupSelectsAndTellsTheHostNothing)
{
    auto selection = [&] { return query(kValueMilli, nullptr, static_cast<float>(kGroupSelection)); };
    click(kButtonX[2] + 30, kButtonY + 10);
    EXPECT_EQ(selection(), 2000);
    click(kButtonX[0] + 30, kButtonY + 10, kLeft | kShift);  // added: buttons 0 and 2
    // The reported selection is the id of the first selected button, so adding button 0 to button
    // 2 turns 2000 into 0, and taking it out brings 2000 back.
    EXPECT_EQ(selection(), 0);
    click(kButtonX[0] + 30, kButtonY + 10, kLeft | kShift);  // taken out again
    EXPECT_EQ(selection(), 2000);
    click(kButtonX[2] + 30, kButtonY + 10, kLeft | kShift);  // the only one: stays
    EXPECT_EQ(selection(), 2000);
    EXPECT_TRUE(calls().empty());

    const std::filesystem::path dir = KLEO_PNG_DIR;
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "gallery-plugin-buttons.png").string();
    ASSERT_EQ(query(kRenderPNG, const_cast<char*>(path.c_str())), 1);
    juce::ScopedJuceInitialiser_GUI library;
    const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(path));
    ASSERT_TRUE(image.isValid());
    // 40 pixels in from the left is clear of the small lamp drawn at 6 to 12, so this reads the
    // key itself: red is 70 when off and 230 when on.
    const juce::Colour off = image.getPixelAt(kButtonX[0] + 40, kButtonY + 10);
    const juce::Colour on = image.getPixelAt(kButtonX[2] + 40, kButtonY + 10);
    EXPECT_GT(on.getRed(), 200) << "the selected button is lit";
    EXPECT_LT(off.getRed(), 100);
}

TEST_F(Gallery, SliderSwitchAndKickButtonReachTheHost)
{
    // The slider at 0: its cap lies at the bottom; a press anywhere on it does not jump.
    const int sliderX = kSliderX + kSliderWidth / 2;
    // The value moves by 1 / 128 for each pixel, as a knob's does, although the cap itself travels
    // 50 pixels: each 8-pixel move adds 0.0625.
    drag(sliderX, kSwitchesY + 30, sliderX, kSwitchesY + 30 - 32, 4);
    EXPECT_THAT(calls(), ElementsAre("begin 11", "set 11 0.0625", "set 11 0.125", "set 11 0.1875", "set 11 0.25", "end 11"));

    click(kSwitchX + kSwitchWidth / 2, kSwitchesY + kSwitchHeight / 2);
    // Three positions lie at 0, 0.5 and 1, so one click from the first gives 0.5.
    EXPECT_THAT(calls(), ElementsAre("set 12 0.5")) << "a switch brackets nothing";
    EXPECT_FLOAT_EQ(host.getParameter(kSwitch), 0.5f);

    click(kKickX + kSwitchWidth / 2, kSwitchesY + kSwitchHeight / 2);
    EXPECT_THAT(calls(), ElementsAre("set 13 1", "set 13 0"));

    query(kSetLearning, nullptr, 1.0f);
    click(kKickX + kSwitchWidth / 2, kSwitchesY + kSwitchHeight / 2);
    click(kSwitchX + kSwitchWidth / 2, kSwitchesY + kSwitchHeight / 2);
    drag(sliderX, kSwitchesY + 30, sliderX, kSwitchesY, 2);
    EXPECT_TRUE(calls().empty()) << "learn presses reach nothing, nor do their releases";
    EXPECT_EQ(query(kLearnOpenings), 3);
}

TEST_F(Gallery, TheLampStaysLitAHundredMillisecondsAfterTheKick)
{
    const std::filesystem::path dir = KLEO_PNG_DIR;
    std::filesystem::create_directories(dir);
    juce::ScopedJuceInitialiser_GUI library;
    auto lampAfter = [&](const char* name) {
        query(kIdle);
        const std::string path = (dir / name).string();
        EXPECT_EQ(query(kRenderPNG, const_cast<char*>(path.c_str())), 1);
        const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(path));
        // The lamp sits 4 pixels below the row's top in the editor's layout, hence the extra 4.
        return image.getPixelAt(kLampX + kLampSize / 2, kSwitchesY + 4 + kLampSize / 2);
    };
    const int kickX = kKickX + kSwitchWidth / 2;
    const int kickY = kSwitchesY + kSwitchHeight / 2;
    const juce::Colour dark = lampAfter("gallery-plugin-lamp-dark.png");
    mouse(kMouseDown, kickX, kickY, kLeft);
    const juce::Colour lit = lampAfter("gallery-plugin-lamp-lit.png");
    EXPECT_GT(lit.getRed(), dark.getRed() + 100);
    mouse(kMouseUp, kickX, kickY, kLeft);
    // No clock advance lies between the press and the release, so the 100 counts alike from
    // either. The lamp is still lit at exactly 100 and dark at 101.
    query(kAdvanceClock, nullptr, 100.0f);
    EXPECT_EQ(lampAfter("gallery-plugin-lamp-held.png"), lit) << "held for 100 ms";
    query(kAdvanceClock, nullptr, 1.0f);
    EXPECT_EQ(lampAfter("gallery-plugin-lamp-off.png"), dark);
}

TEST_F(Gallery, TheLearnButtonTogglesAndTheWindowsOpenWorkAndClose)
{
    const std::filesystem::path dir = KLEO_PNG_DIR;
    std::filesystem::create_directories(dir);
    juce::ScopedJuceInitialiser_GUI library;
    auto render = [&](const char* name) {
        query(kIdle);
        const std::string path = (dir / name).string();
        EXPECT_EQ(query(kRenderPNG, const_cast<char*>(path.c_str())), 1);
        return juce::ImageFileFormat::loadFrom(juce::File(path));
    };
    // Counts dark pixels, a measure of how much text is drawn in the area: the longer word must
    // add more than 20.
    auto black = [](const juce::Image& image, juce::Rectangle<int> area) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt(x, y).getBrightness() < 0.3f ? 1 : 0;
        return n;
    };
    const juce::Rectangle<int> learnText(kLearnX + 2, kLearnY + 2, 124, 12);
    const juce::Image before = render("gallery-plugin-learn.png");
    click(kLearnX + 64, kLearnY + 8);
    const juce::Image learning = render("gallery-plugin-learning.png");
    EXPECT_GT(black(learning, learnText), black(before, learnText) + 20) << "\"Learning...\" replaces \"Learn\"";

    // The key-range window: grey, with its range shaded; a click on its keyboard moves the range's
    // lower end, its close box hides it.
    const juce::Point<int> key(kKeysWindowX + 4 + 30, kKeysWindowY + 16 + 25);  // keyboard point (30, 25)
    // Taken before a window opens, to compare with once the key window has closed again.
    const juce::Colour under = before.getPixelAt(key.x, key.y);
    click(kOpenKeysX + 30, kOpenY + 10);
    const juce::Image shown = render("gallery-plugin-key-window.png");
    EXPECT_EQ(shown.getPixelAt(kKeysWindowX + 300, kKeysWindowY + 6), juce::Colour(192, 192, 192));
    EXPECT_EQ(shown.getPixelAt(key.x, key.y), juce::Colour(127, 127, 127)) << "below the range (C1)";
    // The window's keyboard begins 4 pixels in and 16 down. Clicking at 14 lowers the range's
    // start, so the sample at 30, shaded until now, falls inside the range.
    click(kKeysWindowX + 4 + 14, kKeysWindowY + 16 + 25);  // D0: the range starts there
    const juce::Image moved = render("gallery-plugin-key-window-range.png");
    EXPECT_EQ(moved.getPixelAt(key.x, key.y), juce::Colours::white) << "inside the range now";
    // The close box starts at (505, 2) in the window; the 6 added to each aims at its middle.
    click(kKeysWindowX + 505 + 6, kKeysWindowY + 2 + 6);
    EXPECT_EQ(render("gallery-plugin-key-window-closed.png").getPixelAt(key.x, key.y), under);

    // The popup window: its title bar and content, hidden by its close box.
    const juce::Point<int> bar(kPopupWindowX + 150, kPopupWindowY + 6);
    const juce::Point<int> inside(kPopupWindowX + 20, kPopupWindowY + 60);
    click(kOpenPopupX + 30, kOpenY + 10);
    const juce::Image popup = render("gallery-plugin-popup-window.png");
    EXPECT_EQ(popup.getPixelAt(bar.x, bar.y), juce::Colour(192, 192, 192));
    EXPECT_EQ(popup.getPixelAt(inside.x, inside.y), juce::Colour(30, 110, 120));
    click(kPopupWindowX + kPopupWindowW - 16 + 6, kPopupWindowY + 4 + 6);
    const juce::Image gone = render("gallery-plugin-popup-window-closed.png");
    EXPECT_EQ(gone.getPixelAt(inside.x, inside.y), before.getPixelAt(inside.x, inside.y));
    EXPECT_TRUE(calls().empty()) << "none of this reaches the host";
}
