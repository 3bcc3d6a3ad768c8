// What the frame's window makes of the GUI library's input: button and modifier bits, wheel
// notches and key codes as the toolkit expects them.
#include "FramePeer.h"
#include "VstguiTestSupport.h"

using namespace kleo::test;
using vstgui_detail::buttonsOf;
using vstgui_detail::keyCodeOf;
using vstgui_detail::notchesOf;

// Each test builds JUCE input values by hand, passes them straight to one conversion function and
// compares the result with literal expectations, so no window is opened and no state passes
// between the tests.
TEST(FrameInput, ButtonsAndModifiersBecomeTheToolkitsBits)
{
    using M = juce::ModifierKeys;
    struct Case
    {
        const char* name;
        int mods;
        long bits;
    };
    // JUCE numbers these flags differently (its left button is 16, here 2), so passing the raw
    // flags through would fail. Combined flags are OR-ed: right 8 with shift 16 gives 24.
    const Case cases[] = {
        {"left", M::leftButtonModifier, 2},
        {"middle", M::middleButtonModifier, 4},
        {"right", M::rightButtonModifier, 8},
        {"shift", M::shiftModifier, 16},
        {"ctrl", M::ctrlModifier, 32},
        {"alt", M::altModifier, 64},
        {"right with shift: the fine-drag mask", M::rightButtonModifier | M::shiftModifier, 24},
        {"left with ctrl and alt", M::leftButtonModifier | M::ctrlModifier | M::altModifier, 2 | 32 | 64},
        {"nothing", 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buttonsOf(juce::ModifierKeys(c.mods)), c.bits);
    }
}

TEST(FrameInput, OneWheelClickIsOneNotch)
{
    juce::MouseWheelDetails wheel{};
    // One notch is a deltaY of 50/256 = 0.1953125, and the sign gives the direction.
    wheel.deltaY = 50.0f / 256.0f;
    EXPECT_FLOAT_EQ(notchesOf(wheel), 1.0f);
    wheel.deltaY = -3 * 50.0f / 256.0f;
    EXPECT_FLOAT_EQ(notchesOf(wheel), -3.0f);
    // deltaY still holds minus three notches, so the flag alone must turn -3 into 3.
    wheel.isReversed = true;
    EXPECT_FLOAT_EQ(notchesOf(wheel), 3.0f);
}

TEST(FrameInput, KeysBecomeHostKeyCodes)
{
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        VstInt32 character;
        unsigned char virt, modifier;
    };
    // With ctrl held, the text character is a control code (26 for Z), so the expected 'z' has to
    // come from the key code, lowercased. Without ctrl, a shifted letter keeps its capital.
    // Return, escape and delete give a virtual code with character 0, while space fills both
    // fields.
    const Case cases[] = {
        {"letter", K('z', M(), 'z'), 'z', 0, 0},
        {"ctrl+z: the undo key", K('Z', M(M::ctrlModifier), 26), 'z', 0, MODIFIER_CONTROL},
        {"ctrl+y: the redo key", K('Y', M(M::ctrlModifier), 25), 'y', 0, MODIFIER_CONTROL},
        {"shifted letter", K('A', M(M::shiftModifier), 'A'), 'A', 0, MODIFIER_SHIFT},
        {"return", K(K::returnKey), 0, VKEY_RETURN, 0},
        {"escape with alt", K(K::escapeKey, M(M::altModifier), 0), 0, VKEY_ESCAPE, MODIFIER_ALTERNATE},
        {"delete", K(K::deleteKey), 0, VKEY_DELETE, 0},
        {"space keeps its character", K(K::spaceKey, M(), ' '), ' ', VKEY_SPACE, 0},
    };
    for (const auto& c : cases)
    {
        // Names the row in a failure message, as the EXPECT checks carry on to the remaining rows.
        SCOPED_TRACE(c.name);
        const VstKeyCode code = keyCodeOf(c.key);
        EXPECT_EQ(code.character, c.character);
        EXPECT_EQ(code.virt, c.virt);
        EXPECT_EQ(code.modifier, c.modifier);
    }
}
