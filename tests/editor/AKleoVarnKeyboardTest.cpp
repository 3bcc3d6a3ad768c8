// The keyboard strip's keyboard: where a click lands, what a press, a glide and a release send to
// the plug-in through the frame host, which keys show down, and how it draws with our keys.

#include "AFrame.h"
#include "AKleoVarnKeyboard.h"
#include "BitmapManager.h"
#include "CFrame.h"
#include "KleoBitmapResources.h"
#include "VSTGUIJuce.h"
#include "WidgetTestSupport.h"

#include <filesystem>

using namespace kleo::test;

namespace
{
constexpr int kLeft = 133;  // where the keyboard panel puts the keyboard
constexpr int kTop = 76;

class KeyboardTest : public JuceGuiTest
{
protected:
    KeyboardTest()
    {
        kleo::resources::installCompiledBitmaps();
        BitmapManager::regist();
        frame = new CFrame(CRect(0, 0, 1016, 605), nullptr, nullptr);
        host = new AFrame(CRect(0, 31, 1016, 605), nullptr, 0, nullptr, CPoint(0, 0), frame, nullptr, nullptr);
        root = new TestPanel(CColor{40, 40, 40, 255});
        root->setBounds(0, 0, 1016, 579);
        keyboard = std::make_unique<AKleoVarnKeyboard>(&instrument);
        keyboard->setLocation(kLeft, kTop);
        root->addComponent(keyboard.get());
        host->setContentPanel(root);
        frame->addView(host);
    }
    ~KeyboardTest() override
    {
        root->removeAllComponents();
        frame->forget();
        BitmapManager::unregist();
        BitmapResources::setTable(nullptr, 0);
    }

    // Mouse calls in the keyboard's own coordinates, through the frame host.
    void press(int x, int y)
    {
        CPoint p(kLeft + x, 31 + kTop + y);
        host->onMouseDown(p, 2);
    }
    void drag(int x, int y)
    {
        CPoint p(kLeft + x, 31 + kTop + y);
        host->onMouseMoved(p, 2);
    }
    void release(int x, int y)
    {
        CPoint p(kLeft + x, 31 + kTop + y);
        host->onMouseUp(p, 2);
    }
    std::vector<std::string> sent()
    {
        auto calls = plugin.calls;
        plugin.calls.clear();
        return calls;
    }

    FakeVstInst plugin;
    TestInstrument instrument{&plugin};
    CFrame* frame = nullptr;
    AFrame* host = nullptr;
    TestPanel* root = nullptr;
    std::unique_ptr<AKleoVarnKeyboard> keyboard;
};

// Offsets of octave 1 (its C at 132 in the widget): x = 132 + offset.
int inOctave1(int offset)
{
    return 132 + offset;
}

TEST(KleoVarnKeyboardHitTest, KeysUnderThePointer)
{
    struct Case
    {
        const char* what;
        int x, y;
        int index;
    };
    const Case cases[] = {
        {"lowest F, lower part", 10, 150, 5},
        {"lowest F, top: between the black keys' bands", 10, 50, -1},
        {"G sharp of octave 0", 61, 50, 8},
        {"C of octave 1, lower part", inOctave1(5), 150, 12},
        {"C of octave 1, top-left corner: C sharp", inOctave1(5), 10, 13},
        {"C sharp band ends at 52", inOctave1(52), 100, 13},
        {"D sharp band starts at 53", inOctave1(53), 100, 15},
        {"top of E, between D sharp and F sharp", inOctave1(90), 50, -1},
        {"top of F, between D sharp and F sharp", inOctave1(110), 115, -1},
        {"lower E", inOctave1(90), 116, 16},
        {"lower F", inOctave1(110), 150, 17},
        {"F sharp", inOctave1(119), 20, 18},
        {"A sharp band", inOctave1(217), 20, 22},
        {"right of A sharp", inOctave1(218), 20, -1},
        {"top C", 830, 150, 48},
        {"right of the top C: no played key", 858, 150, 50},
        {"left of the widget", -120, 150, -1},
        {"far right", 1200, 150, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AKleoVarnKeyboard::keyIndexAt(c.x, c.y), c.index);
    }
}

// Press, glide and release as the frame host delivers them: each change of key sends the old
// key's note-off before the new key's note-on, velocity 64 on channel 0; a gap holds no key.
TEST_F(KeyboardTest, PressGlideAndRelease)
{
    struct Step
    {
        char kind;  // p press, d drag, r release
        int x, y;
        std::vector<std::string> sends;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"click on C 48 plays it",
         {{'p', inOctave1(5), 150, {"note 48 64"}}, {'r', inOctave1(5), 150, {"note 48 0"}}}},
        {"glide within a key sends nothing more, onto the next sends off then on",
         {{'p', inOctave1(5), 150, {"note 48 64"}},
          {'d', inOctave1(20), 150, {}},
          {'d', inOctave1(40), 150, {"note 48 0", "note 50 64"}},
          {'r', inOctave1(40), 150, {"note 50 0"}}}},
        {"onto a gap releases, onto a key plays only that key",
         {{'p', inOctave1(60), 50, {"note 51 64"}},
          {'d', inOctave1(100), 50, {"note 51 0"}},
          {'d', inOctave1(125), 50, {"note 54 64"}},
          {'r', inOctave1(125), 50, {"note 54 0"}}}},
        {"a press on no key, then a drag onto one",
         {{'p', inOctave1(100), 50, {}}, {'d', inOctave1(5), 150, {"note 48 64"}}, {'r', inOctave1(5), 150, {"note 48 0"}}}},
        {"a release outside still ends the note",
         {{'p', 830, 150, {"note 84 64"}}, {'r', 2000, 150, {"note 84 0"}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        sent();
        for (const auto& s : c.steps)
        {
            if (s.kind == 'p')
                press(s.x, s.y);
            else if (s.kind == 'd')
                drag(s.x, s.y);
            else
                release(s.x, s.y);
            EXPECT_EQ(sent(), s.sends) << s.kind << " at " << s.x << "," << s.y;
        }
        EXPECT_EQ(keyboard->getCurrentKey(), -1);
    }
}

TEST_F(KeyboardTest, HeldKeysFollowThePressAndThePluginsNotes)
{
    press(inOctave1(5), 150);
    EXPECT_TRUE(keyboard->isKeyDown(12)) << "down at once, before the plug-in's report";
    release(inOctave1(5), 150);
    EXPECT_FALSE(keyboard->isKeyDown(12));
    sent();

    keyboard->setNote(60, true);
    keyboard->setNote(84, true);
    EXPECT_TRUE(keyboard->isKeyDown(24));
    EXPECT_TRUE(keyboard->isKeyDown(48));

    for (int outside : {40, 85})
    {
        keyboard->setUpToDate(true);
        keyboard->setNote(outside, true);
        EXPECT_FALSE(keyboard->isUpToDate()) << "repaints for note " << outside;
        EXPECT_FALSE(keyboard->isKeyDown(outside - 36));
    }
    keyboard->setNote(60, false);
    EXPECT_FALSE(keyboard->isKeyDown(24));
    // All notes off lifts every key.
    keyboard->setNote(-1, false);
    EXPECT_FALSE(keyboard->isKeyDown(48));
    EXPECT_TRUE(sent().empty()) << "shown notes are not sent";
}

// Drawn with our key bitmaps: a held white key is darker than an up one, a held black key
// lighter, and two neighbouring held keys use the frame without the shadow between them.
TEST_F(KeyboardTest, DrawsHeldKeys)
{
    for (int note : {48, 50, 49, 61, 84})  // C, D beside it, C sharp, the C sharp above, top C
        keyboard->setNote(note, true);
    for (int i = 0; i < 5; ++i)
    {
        host->idle(0, 0);
        frame->updateBackingImage();
    }
    const juce::Image image = vstgui_juce::renderFrame(*frame);
    const std::filesystem::path dir = KLEO_PNG_DIR;
    std::filesystem::create_directories(dir);
    juce::File file(juce::String((dir / "keyboard-held-keys.png").string()));
    file.deleteFile();
    {
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }

    auto at = [&](int x, int y) { return image.getPixelAt(kLeft + x, 31 + kTop + y); };
    const auto upWhite = at(inOctave1(99 + 16), 160);   // F 53, up
    const auto downWhite = at(inOctave1(16), 160);      // C 48, down
    EXPECT_LT(downWhite.getBrightness(), upWhite.getBrightness() - 0.05f);
    const auto upBlack = at(inOctave1(59 + 16), 60);    // D sharp 51, up
    const auto downBlack = at(inOctave1(19 + 16), 60);  // C sharp 49, down
    EXPECT_GT(downBlack.getBrightness(), upBlack.getBrightness());
    // D beside a held C: no shadow at its left edge; C beside an up B: a shadow.
    const auto dLeft = at(inOctave1(33 + 2), 150);
    const auto cLeft = at(inOctave1(2), 150);
    EXPECT_GT(dLeft.getBrightness(), cLeft.getBrightness());
    EXPECT_LT(at(825 + 16, 160).getBrightness(), upWhite.getBrightness() - 0.05f) << "top C held";
}
} // namespace
