// The keyboard widgets: their hit tables, notes played through the frame host against a recording
// plug-in, the range keyboard's clicks and markers, and their drawing rendered headless to PNG
// (png/keyboard-*.png) from test key strips whose frame i has its own flat colour.

#include "AKeyboard.h"
#include "BitmapManager.h"
#include "ControlTestSupport.h"

#include <gmock/gmock.h>

#include <memory>

using namespace kleo::test;
using ::testing::ElementsAre;

namespace
{
// The keyboards sit away from the root's corner, so a widget that mixed up root and local
// coordinates would hit or draw the wrong key.
constexpr int kKeyboardX = 40;
constexpr int kKeyboardY = 60;
} // namespace

TEST(KeyboardHits, FiveOctaveBitmapKeyboard)
{
    // Positions are relative to the keyboard's own corner; keys count semitones from the lowest C,
    // which makes the top C 5 * 12 = 60.
    struct Case
    {
        int x, y;
        int key;  // -1: none
    };
    // White keys are 22 pixels wide but an octave repeats after 151, not 154, so B is narrower and
    // covers 132 to 150. The top C starts at 5 * 151 = 755. Black keys answer down to y 74; from
    // 75 on the white keys have the whole width, so x 35 is C# at y 74 while x 43 is D at y 75.
    const Case cases[] = {
        {0, 100, 0},     {151, 100, 12},  {760, 100, 60},  {0, 10, 1},      // C, next C, top C, C# from the edge
        {65, 10, -1},    {21, 100, 0},    {22, 100, 2},    {43, 75, 2},     // between E and F; 22-pixel whites
        {44, 75, 4},     {66, 100, 5},    {132, 100, 11},  {150, 100, 11},  // E, F, B
        {35, 74, 1},     {36, 74, 3},     {80, 10, 6},     {102, 10, 8},    // C#, D#, F#, G#
        {125, 10, 10},   {146, 10, -1},   {150, 10, -1},   {755, 10, 60},   // A#, right of A#, octave 5
        {604, 10, 49},   {-1, 100, 0},    {-22, 100, -1},  {-150, 10, -1},  // negative x (drags)
        {-151, 100, 0},
        {-7, 10, 1},     {-8, 10, -1},    {-100000, 5, 0}, {100000, 5, 60},
    };
    // The hit test is static, so the table is checked without building a widget or a frame.
    for (const Case& c : cases)
        EXPECT_EQ(AKeyboard::keyAtPosition(c.x, c.y), c.key) << c.x << ", " << c.y;
}

TEST(KeyboardHits, EightFramePieceKeyboard)
{
    struct Case
    {
        int x, y;
        int key;
    };
    // White keys are 20 pixels wide here and an octave is exactly 140, so the top C covers 700 to
    // 719. Positions beyond either end give no key, where the other keyboard's white row falls
    // back to its end keys.
    const Case cases[] = {
        {0, 100, 0},   {19, 100, 0},  {20, 100, 2},  {139, 100, 11}, {140, 100, 12}, {0, 10, 1},
        {34, 10, 3},   {54, 10, -1},  {74, 10, 6},   {134, 82, -1},  {700, 10, 60},  {719, 126, 60},
        {720, 100, -1}, {-1, 100, -1}, {5000, 10, -1}, {699, 100, 59},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ACSKeyboard::keyAtPosition(c.x, c.y), c.key) << c.x << ", " << c.y;
}

TEST(KeyboardHits, RangeKeyboardNamesTheKeyClicked)
{
    // The octave, the white key from 0 for C to 6 for B, and 1 in the last field when the black
    // key to the right of that white key is meant.
    struct Case
    {
        int x, y;
        int octave, white, black;
    };
    // White keys are 9 pixels wide, an octave 63. A black key answers within 4 pixels of the
    // boundary it sits on: C# at 9 covers 5 to 13, D# at 18 reaches 22. At 31, 4 pixels past the
    // boundary 27 of E and F, no black key exists and the white key F is named.
    const Case cases[] = {
        {14, 25, 0, 1, 0},  // D below the black keys
        {9, 5, 0, 0, 1},    // C#
        {27, 5, 0, 3, 0},   // F: no black key between E and F
        {5, 5, 0, 0, 1},    // C#, from its left
        {13, 5, 0, 0, 1},   // C# at 9 + 4: the white key left of the boundary, not D (D#)
        {22, 5, 0, 1, 1},   // D#
        {22 + 9, 5, 0, 3, 0},  // F: the boundary of E and F has no black key
        {3, 5, 0, 0, 0},    // C: left of the first black key
        {62, 5, 0, 6, 0},   // B
        {63, 5, 1, 0, 0},   // the next C
        {67, 5, 1, 0, 0},
        {76, 5, 1, 0, 1},   // 63 + 9 + 4: C# of octave 1
        {508, 5, 8, 0, 0},  // the top C
        {512, 29, 8, 0, 0},
    };
    for (const Case& c : cases)
    {
        const AKleoKeyboard::Key k = AKleoKeyboard::keyAt(c.x, c.y);
        // Compared as one vector, so a failure prints all three fields together.
        EXPECT_EQ((std::vector<int>{k.octave, k.whiteKey, k.black}), (std::vector<int>{c.octave, c.white, c.black}))
            << c.x << ", " << c.y;
    }
}

namespace
{
// Strips for the bitmap keyboard: frame 0 up, 1 down, 2 down beside a down neighbour.
const std::vector<juce::Colour>& pieceColours()
{
    static const std::vector<juce::Colour> c = {juce::Colour(230, 230, 230), juce::Colour(240, 120, 40),
                                                juce::Colour(40, 120, 240)};
    return c;
}
const juce::Colour kBlackUp(20, 20, 20);
const juce::Colour kBlackDown(200, 40, 160);
const juce::Colour kKeyboardBack(90, 200, 90);

class Keyboards : public ControlHarness
{
protected:
    Keyboards()
    {
        // These strips have the full height of the keyboard, 122. The 48-pixel ones below are for
        // white keys drawn only in their lower part, where the black keys, 73 high, do not reach.
        for (int id : {7000, 7001, 7002, 7005})
            bitmaps.add(id, stripWithMargins(21, 122, pieceColours(), 0));
        for (int id : {7003, 7004, 7006, 7007, 7008})
            bitmaps.add(id, stripWithMargins(21, 48, pieceColours(), 0));
        bitmaps.add(7009, stripWithMargins(19, 73, {kBlackUp, kBlackDown}, 0));
        // A single frame as large as the whole keyboard: the background the keys are drawn over.
        bitmaps.add(7010, stripWithMargins(775, 122, {kKeyboardBack}, 0));
        // Eight-frame pieces: frame i in its own colour with a magenta margin of 2.
        for (int id = 5000; id <= 5008; ++id)
            bitmaps.add(id, stripWithMargins(28, 127, frameColours(8), 2));
        bitmaps.install();
    }
    ~Keyboards() override
    {
        // The root panel was given plain pointers, so the widgets leave it before clearing the
        // list destroys them.
        for (auto& c : added)
            root->removeComponent(c.get());
        added.clear();
        // A static call: the bitmaps are kept outside the fixture and would otherwise still be
        // there for the next test.
        BitmapManager::forgetAll();
    }
    // Placed in the root panel, owned by the fixture.
    template <class W, class Arg>
    W& add(Arg arg, int x, int y, int width, int height)
    {
        auto made = std::make_unique<W>(arg);
        // The reference is taken before the pointer moves into the list. It stays valid, since
        // moving a unique_ptr, or growing the list, does not move the widget itself.
        W& w = *made;
        w.setBounds(x, y, width, height);
        root->addComponent(&w);
        added.push_back(std::move(made));
        return w;
    }
    std::vector<std::string> notes() const
    {
        std::vector<std::string> out;
        for (const std::string& line : plugin.log())
            if (line.rfind("note", 0) == 0)
                out.push_back(line);
        return out;
    }

    TestBitmaps bitmaps;
    std::vector<std::unique_ptr<AComponent>> added;
};
} // namespace

TEST_F(Keyboards, BitmapKeyboardPlaysLegatoThroughTheMouse)
{
    AKeyboard& keyboard = add<AKeyboard>(&facade, kKeyboardX, kKeyboardY, 775, 122);
    auto at = [](int x, int y) { return std::make_pair(kKeyboardX + x, kKeyboardY + y); };

    press(at(0, 100).first, at(0, 100).second);
    drag(at(5, 100).first, at(5, 100).second);    // within C: nothing
    drag(at(30, 100).first, at(30, 100).second);  // to D
    drag(at(65, 10).first, at(65, 10).second);    // no key: D keeps sounding
    drag(at(-200, 100).first, at(-200, 100).second);  // left of the keyboard: the lowest C
    release(at(-200, 100).first, at(-200, 100).second);
    // The note is 36 plus the key, so D is 38. On a change of key the old note ends before the new
    // one starts. The gap between E and F sends nothing, and the release ends the C that the drag
    // to the far left had started.
    EXPECT_THAT(notes(), ElementsAre("note 36 64", "note 36 0", "note 38 64", "note 38 0", "note 36 64", "note 36 0"));
    EXPECT_EQ(keyboard.getHeldKey(), AKeyboard::kNoKey);

    plugin.calls.clear();
    click(at(65, 10).first, at(65, 10).second);
    EXPECT_TRUE(notes().empty()) << "a press on no key plays nothing, its release ends nothing";
    keyboard.setEnabled(false);
    // 760 lies in the top C, key 60, hence note 96.
    click(at(760, 100).first, at(760, 100).second);
    EXPECT_THAT(notes(), ElementsAre("note 96 64", "note 96 0")) << "the enabled flag is not consulted";

    // Set by hand first, so that the flag being cleared can be put down to the setNote call that
    // follows.
    keyboard.setUpToDate(true);
    keyboard.setNote(20, true);
    EXPECT_FALSE(keyboard.isUpToDate()) << "an ignored note still repaints";
    // The range is 36 to 96, so 97 is the first note above it, as 20 is below it.
    keyboard.setNote(97, true);
    keyboard.setNote(36, true);
    EXPECT_TRUE(keyboard.isKeyDown(0));
    // 20 - 36 = -16 is the index the ignored note would have had; asking for a key outside the
    // range has to answer false.
    EXPECT_FALSE(keyboard.isKeyDown(-16));
}

TEST_F(Keyboards, PieceKeyboardPlaysOnPressOnly)
{
    ACSKeyboard& keyboard = add<ACSKeyboard>(&facade, kKeyboardX, kKeyboardY, 720, 127);
    press(kKeyboardX + 0, kKeyboardY + 100);
    drag(kKeyboardX + 30, kKeyboardY + 100);
    release(kKeyboardX + 30, kKeyboardY + 100);
    click(kKeyboardX + 700, kKeyboardY + 10);
    click(kKeyboardX + 54, kKeyboardY + 10);
    // Dragging from C to D starts no new note, and the release over D ends the C that was pressed.
    // The last click falls in the gap between E and F and adds nothing.
    EXPECT_THAT(notes(), ElementsAre("note 36 64", "note 36 0", "note 96 64", "note 96 0"));
}

TEST_F(Keyboards, BitmapKeyboardDrawsEachKeyFromItsState)
{
    AKeyboard& keyboard = add<AKeyboard>(&facade, kKeyboardX, kKeyboardY, 775, 122);
    // Less 36 these are keys 0, 2, 4, 5, 13, 23, 24, 59 and 60: neighbouring white keys inside an
    // octave, pairs across an octave border, and a lone C# in octave 1.
    for (int note : {36, 38, 40, 41, 49, 59, 60, 95, 96})
        keyboard.setNote(note, true);
    const juce::Image image = render("keyboard-bitmap");
    auto px = [&](int x, int y) { return rootPixel(image, kKeyboardX + x, kKeyboardY + y); };
    auto near = [](juce::Colour a, juce::Colour b) { return std::abs(a.getRed() - b.getRed()) <= 2 &&
                                                           std::abs(a.getGreen() - b.getGreen()) <= 2 &&
                                                           std::abs(a.getBlue() - b.getBlue()) <= 2; };
    EXPECT_TRUE(near(px(5, 100), pieceColours()[1])) << "lowest C down";
    // Neighbour means the next white key to the left: C counts for D although the C# between them
    // is up.
    EXPECT_TRUE(near(px(30, 100), pieceColours()[2])) << "D down beside C down";
    EXPECT_TRUE(near(px(50, 100), pieceColours()[2])) << "E down beside D down";
    EXPECT_TRUE(near(px(70, 100), pieceColours()[2])) << "F down beside E down";
    EXPECT_TRUE(near(px(90, 100), pieceColours()[0])) << "G up";
    EXPECT_TRUE(near(px(151 + 5, 100), pieceColours()[0])) << "C of octave 1 up";
    // 151 is the start of octave 1 and 14 the offset of its C#; the last 5 moves the probe inside
    // the key.
    EXPECT_TRUE(near(px(151 + 14 + 5, 30), kBlackDown)) << "C# of octave 1 down";
    EXPECT_TRUE(near(px(14 + 5, 30), kBlackUp));
    EXPECT_TRUE(near(px(302 + 5, 100), pieceColours()[2])) << "C of octave 2 down beside the B below it";
    EXPECT_TRUE(near(px(760, 100), pieceColours()[2])) << "top C down beside key 59";
    // D covers 22 to 43, and x 35 lies right of the C# piece, which ends at 14 + 19 = 33. D's own
    // piece does not reach up to y 40.
    EXPECT_TRUE(near(px(35, 40), kKeyboardBack)) << "upper part of D: the background";
}

TEST_F(Keyboards, PieceKeyboardFramesFromTheTable)
{
    ACSKeyboard& keyboard = add<ACSKeyboard>(&facade, kKeyboardX, kKeyboardY, 720, 127);
    // Less 36 these are keys 1, 2, 4, 12 and 60, the ones the table below finds down.
    for (int note : {37, 38, 40, 48, 96})
        keyboard.setNote(note, true);
    // The frames add up from the three keys: 1 when the key itself is down, 2 for the black key, 4
    // for the white key on its left. C# and D down with C up give 2 + 1 = 3; D and E down with D#
    // up give 4 + 1 = 5. A key of -1 adds nothing.
    struct Case
    {
        int left, black, own;
        int frame;
    };
    // Key indices: 1 = C#, 2 = D, 4 = E, 12 = C of octave 1, 60 = the top C; -1 = no key.
    const Case cases[] = {{0, 1, 2, 3}, {2, 3, 4, 5}, {-1, -1, 0, 0}, {11, -1, 12, 1}, {59, -1, 60, 1}, {4, -1, 5, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(keyboard.pieceFrame(c.left, c.black, c.own), c.frame) << c.left << " " << c.black << " " << c.own;

    const juce::Image image = render("keyboard-pieces");
    auto px = [&](int x, int y) { return rootPixel(image, kKeyboardX + x, kKeyboardY + y); };
    EXPECT_TRUE(is(px(22, 60), toCColor(frameColours(8)[3]), 2)) << "D: C# and D down";
    EXPECT_TRUE(is(px(700 + 10, 60), toCColor(frameColours(8)[1]), 2)) << "top C down";
    EXPECT_TRUE(is(px(140 + 10, 60), toCColor(frameColours(8)[1]), 2)) << "C of octave 1 down";
    // F is the fourth white key and starts at 3 * 20 = 60.
    EXPECT_TRUE(is(px(60 + 10, 60), toCColor(frameColours(8)[4]), 2)) << "F up beside E down";
    EXPECT_TRUE(is(px(0, 0), kBackground)) << "magenta margins keyed out over the panel";
}

TEST_F(Keyboards, RangeKeyboardReportsClicksAndShadesOutsideTheRange)
{
    struct Listener : AKleoKeyboardListener
    {
        std::vector<std::string> calls;
        void noteMinClicked(int o, int w, int b) override { record("min", o, w, b); }
        void noteMaxClicked(int o, int w, int b) override { record("max", o, w, b); }
        void record(const char* what, int o, int w, int b)
        {
            // The digits are octave, white key and black key, so "min 010" is the D of octave 0.
            calls.push_back(std::string(what) + " " + std::to_string(o) + std::to_string(w) + std::to_string(b));
        }
    } listener;
    // The widget sets its own size: eight octaves of seven white keys and the top C make 57 keys
    // of 9 pixels, 513.
    EXPECT_EQ(AKleoKeyboard(nullptr).getWidth(), 513);
    EXPECT_EQ(AKleoKeyboard(nullptr).getHeight(), 30);
    AKleoKeyboard& keyboard = add<AKleoKeyboard>(&listener, kKeyboardX, kKeyboardY, 513, 30);
    click(kKeyboardX + 14, kKeyboardY + 25);
    click(kKeyboardX + 9, kKeyboardY + 5, kLButton | kShift);
    click(kKeyboardX + 27, kKeyboardY + 5, kRButton);
    // A plain click reports the minimum; a click with shift or with the right button reports the
    // maximum.
    EXPECT_THAT(listener.calls, ElementsAre("min 010", "max 001", "max 030"));

    keyboard.setMinRange(0, 0, 1);
    keyboard.setMaxRange(7, 6, 0);
    // The lower marker stands 3 pixels left of the boundary 9 on which C# sits. The upper one
    // stands at the right edge of B in octave 7, 8 * 63 = 504.
    EXPECT_EQ(keyboard.getLowerMarker(), 6);
    EXPECT_EQ(keyboard.getUpperMarker(), 504);
    const juce::Image image = render("keyboard-range");
    auto px = [&](int x, int y) { return rootPixel(image, kKeyboardX + x, kKeyboardY + y); };
    // What a white key looks like under the shade.
    const CColor grey{127, 127, 127, 255};
    EXPECT_TRUE(is(px(3, 25), grey)) << "left of the lower marker";
    EXPECT_TRUE(is(px(508, 25), grey)) << "right of the upper marker";
    EXPECT_TRUE(is(px(14, 25), kWhiteCColor)) << "inside the range";
    EXPECT_TRUE(is(px(9, 10), kBlackCColor)) << "C#";
    EXPECT_TRUE(is(px(30, 10), kWhiteCColor)) << "no black key between E and F";
    EXPECT_TRUE(is(px(18, 25), kBlackCColor)) << "the line between D and E";

    keyboard.setMinRange(-1, 0, 0);  // a marker left of the keyboard shades nothing
    keyboard.setMaxRange(100, 0, 0);
    const juce::Image clear = render("keyboard-range-clear");
    // The same two positions that were grey before, so the shade has to go when the range changes
    // and not stay from the first drawing.
    EXPECT_TRUE(is(rootPixel(clear, kKeyboardX + 3, kKeyboardY + 25), kWhiteCColor));
    EXPECT_TRUE(is(rootPixel(clear, kKeyboardX + 508, kKeyboardY + 25), kWhiteCColor));
    // The keyboard ends at 513. The upper marker now lies far to the right of that and must not
    // lead to drawing over the panel.
    EXPECT_TRUE(is(rootPixel(clear, kKeyboardX + 520, kKeyboardY + 25), kBackground)) << "nothing drawn past it";
}
