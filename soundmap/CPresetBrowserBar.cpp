/*
 * Draws a fixed-size strip of image buttons with a read-only preset name, and turns clicks into
 * short text commands for whoever listens. A click reaches buttonClicked, commandFor maps the
 * button and the Shift key to a command string, and the string goes out as an action message.
 * Nothing is loaded or saved here. The answer comes back through setPresetName, toggleAction and
 * enableAction, the last two addressing buttons by the same command strings, so both directions
 * must agree on them. A small slider helper that formats its value as text sits at the end.
 */
#include "CPresetBrowserBar.h"

#include <cstdio>

const juce::String CPresetBrowserBar::kCmdPrev("<");
const juce::String CPresetBrowserBar::kCmdNext(">");
const juce::String CPresetBrowserBar::kCmdZoomIn("ZI");
const juce::String CPresetBrowserBar::kCmdZoomOut("ZO");
const juce::String CPresetBrowserBar::kCmdZoomActual("ZA");
const juce::String CPresetBrowserBar::kCmdZoomFill("ZF");
const juce::String CPresetBrowserBar::kCmdShowMap("SM");
const juce::String CPresetBrowserBar::kCmdShowList("SL");
const juce::String CPresetBrowserBar::kCmdShowMorpher("SMo");
// Case matters: "FW" is a plain click on the first snapshot and "fw" the same click with Shift
// held. Whatever compares these strings has to do so case-sensitively, or the two actions merge.
const juce::String CPresetBrowserBar::kCmdSnapWest("FW");
const juce::String CPresetBrowserBar::kCmdSnapNorth("FN");
const juce::String CPresetBrowserBar::kCmdSnapSouth("FS");
const juce::String CPresetBrowserBar::kCmdSnapEast("FE");
const juce::String CPresetBrowserBar::kCmdSnapWestAlt("fw");
const juce::String CPresetBrowserBar::kCmdSnapNorthAlt("fn");
const juce::String CPresetBrowserBar::kCmdSnapSouthAlt("fs");
const juce::String CPresetBrowserBar::kCmdSnapEastAlt("fe");
const juce::String CPresetBrowserBar::kCmdTools("T");

namespace
{
// The alpha byte is zero, so no tint is drawn and the pressed picture appears as it is; the colour
// part has no effect.
const juce::Colour kNoOverlay(0x00df3e25);
const juce::Colour kHoverOverlay(0x6c49dbab);
constexpr float kHoverOpacity = 0.8428f;
}  // namespace

// Creates a button, registers it in m_children and makes this bar its listener. Both tooltip and
// down may be null. The destructor relies on that registration to find the listeners it has to
// remove.
juce::ImageButton* CPresetBrowserBar::makeButton(const char* name, const char* tooltip, const char* up, int upSize,
                                                 const char* down, int downSize, juce::Colour downOverlay)
{
    auto* button = new juce::ImageButton(name);
    m_children.add(button);
    if (tooltip != nullptr)
        button->setTooltip(tooltip);
    // The image cache hands back the same decoded picture for the same data, so a pressed image
    // used by both buttons of a snapshot pair is not decoded twice.
    const auto normal = juce::ImageCache::getFromMemory(up, upSize);
    const auto pressed = down != nullptr ? juce::ImageCache::getFromMemory(down, downSize) : juce::Image();
    // The button keeps its own size and scales the picture into it, with proportions kept. The
    // hover image is left empty, so the normal one is shown again, slightly faded and tinted; an
    // empty pressed image falls back in the same way.
    button->setImages(false, true, true, normal, 1.0f, juce::Colours::transparentBlack, juce::Image(),
                      kHoverOpacity, kHoverOverlay, pressed, 1.0f, downOverlay);
    button->addListener(this);
    addAndMakeVisible(button);
    return button;
}

CPresetBrowserBar::CPresetBrowserBar()
{
    const auto none = juce::Colours::transparentBlack;
    snapWestButton = makeButton("snap W", "Save current preset to snapshot memory #1", snap1_png, snap1_pngSize,
                                snap1down_png, snap1down_pngSize, none);
    snapNorthButton = makeButton("snap N", "Save current preset to snapshot memory #2", snap2_png, snap2_pngSize,
                                 snap2down_png, snap2down_pngSize, none);
    snapSouthButton = makeButton("snap S", "Save current preset to snapshot memory #3", snap3_png, snap3_pngSize,
                                 snap3down_png, snap3down_pngSize, none);
    snapEastButton = makeButton("snap E", "Save current preset to snapshot memory #4", snap4_png, snap4_pngSize,
                                snap4down_png, snap4down_pngSize, none);
    // These four are added after the plain snapshot buttons and so lie in front of them. With
    // equal bounds, a visible one covers its plain twin and takes its clicks.
    snapWestOnButton =
        makeButton("snap W", "Load preset from snapshot memory #1 (press \"Shift\" key to save)", snap1on_png,
                   snap1on_pngSize, snap1down_png, snap1down_pngSize, none);
    snapNorthOnButton =
        makeButton("snap N", "Load preset from snapshot memory #2 (press \"Shift\" key to save)", snap2on_png,
                   snap2on_pngSize, snap2down_png, snap2down_pngSize, none);
    snapSouthOnButton =
        makeButton("snap S", "Load preset from snapshot memory #3 (press \"Shift\" key to save)", snap3on_png,
                   snap3on_pngSize, snap3down_png, snap3down_pngSize, none);
    snapEastOnButton =
        makeButton("snap E", "Load preset from snapshot memory #4 (press \"Shift\" key to save)", snap4on_png,
                   snap4on_pngSize, snap4down_png, snap4down_pngSize, none);
    prevButton = makeButton("prev", "Load previous preset from navigation history", arrowprevious_png,
                            arrowprevious_pngSize, arrowpreviousdown_png, arrowpreviousdown_pngSize, kNoOverlay);
    nextButton = makeButton("next", "Load next preset in navigation history", arrownext_png, arrownext_pngSize,
                            arrownextdown_png, arrownextdown_pngSize, kNoOverlay);

    presetNameEditor = new juce::TextEditor("preset", 0);
    m_children.add(presetNameEditor);
    presetNameEditor->setTooltip("Current preset name");
    presetNameEditor->setMultiLine(false);
    presetNameEditor->setReturnKeyStartsNewLine(false);
    presetNameEditor->setReadOnly(true);
    presetNameEditor->setScrollbarsShown(false);
    presetNameEditor->setCaretVisible(false);
    presetNameEditor->setPopupMenuEnabled(false);
    // The colours come before setText because the editor gives inserted text the colour in force
    // at that moment; set later, lime would not reach text already there. The zero-alpha colours
    // let the bar's own background show through.
    presetNameEditor->setColour(juce::TextEditor::textColourId, juce::Colours::lime);
    presetNameEditor->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00ffffff));
    presetNameEditor->setColour(juce::TextEditor::shadowColourId, juce::Colour(0x00000000));
    presetNameEditor->setColour(juce::TextEditor::outlineColourId, juce::Colour(0x00000000));
    presetNameEditor->setText("<preset>");
    addAndMakeVisible(presetNameEditor);

    showMapButton = makeButton("show map", "Show presets using a map", map_png, map_pngSize, mapdown_png,
                               mapdown_pngSize, kNoOverlay);
    showListButton = makeButton("show list", "Show presets using a traditional list", columns_png, columns_pngSize,
                                columnsdown_png, columnsdown_pngSize, kNoOverlay);
    // There is no pressed picture, so the overlay does that job: the normal image gets a tint of
    // alpha 0x8f, about 56 percent, while held down.
    toolsButton = makeButton("tool", nullptr, toola_png, toola_pngSize, nullptr, 0, juce::Colour(0x8fdf3e25));
    showMorpherButton = makeButton("show morpher", "Show preset morpher view", compassIcon_png, compassIcon_pngSize,
                                   compassIcondown_png, compassIcondown_pngSize, kNoOverlay);

    m_background = juce::ImageCache::getFromMemory(tbbackground_png, tbbackground_pngSize);

    // Both arrows stay disabled until enableAction is called with kCmdPrev or kCmdNext.
    prevButton->setEnabled(false);
    nextButton->setEnabled(false);
    toolsButton->setVisible(false);
    for (auto* taken : {snapWestOnButton, snapNorthOnButton, snapSouthOnButton, snapEastOnButton})
        taken->setVisible(false);
    // This must stay last: setSize calls resized at once, and that uses every button and the name
    // field through their pointers.
    setSize(kWidth, kHeight);
}

CPresetBrowserBar::~CPresetBrowserBar()
{
    // m_children also holds the text editor, which the cast skips. The list is still intact here,
    // as members are destroyed only after this body has run.
    for (auto* child : m_children)
        if (auto* button = dynamic_cast<juce::Button*>(child))
            button->removeListener(this);
}

void CPresetBrowserBar::setPresetName(const juce::String& name)
{
    presetNameEditor->setText(name, true);
    // A name longer than the field shows its start, the mark with it, and loses its end: the text
    // editor leaves its caret after a new text and scrolls to show it, which showed the end.
    presetNameEditor->setCaretPosition(0);
}

// Shows or hides the front button of a snapshot pair; the plain one beneath stays visible
// throughout. For example, kCmdSnapWest with on set to true covers the first plain button. Other
// commands, the lower-case forms included, change nothing.
void CPresetBrowserBar::toggleAction(const juce::String& command, bool on)
{
    juce::ImageButton* taken = command == kCmdSnapWest    ? snapWestOnButton
                               : command == kCmdSnapNorth ? snapNorthOnButton
                               : command == kCmdSnapSouth ? snapSouthOnButton
                               : command == kCmdSnapEast  ? snapEastOnButton
                                                          : nullptr;
    if (taken != nullptr)
        taken->setVisible(on);
}

// A snapshot command affects the plain button only, not the one in front of it. Enabling kCmdTools
// does not make that button visible, since the constructor hides it separately. Unknown commands
// are ignored.
void CPresetBrowserBar::enableAction(const juce::String& command, bool enable)
{
    juce::ImageButton* button = command == kCmdPrev          ? prevButton
                                : command == kCmdNext        ? nextButton
                                : command == kCmdShowMap     ? showMapButton
                                : command == kCmdShowList    ? showListButton
                                : command == kCmdShowMorpher ? showMorpherButton
                                : command == kCmdSnapWest    ? snapWestButton
                                : command == kCmdSnapNorth   ? snapNorthButton
                                : command == kCmdSnapSouth   ? snapSouthButton
                                : command == kCmdSnapEast    ? snapEastButton
                                : command == kCmdTools       ? toolsButton
                                                             : nullptr;
    if (button != nullptr)
        button->setEnabled(enable);
}

// Both buttons of a pair give the same command, so the receiver must know for itself whether that
// snapshot is taken. With Shift, the third pair gives "fs" instead of "FS"; the remaining buttons
// ignore Shift. An unknown button gives an empty string.
juce::String CPresetBrowserBar::commandFor(juce::Button* button, bool shift) const
{
    if (button == snapWestButton || button == snapWestOnButton)
        return shift ? kCmdSnapWestAlt : kCmdSnapWest;
    if (button == snapNorthButton || button == snapNorthOnButton)
        return shift ? kCmdSnapNorthAlt : kCmdSnapNorth;
    if (button == snapSouthButton || button == snapSouthOnButton)
        return shift ? kCmdSnapSouthAlt : kCmdSnapSouth;
    if (button == snapEastButton || button == snapEastOnButton)
        return shift ? kCmdSnapEastAlt : kCmdSnapEast;
    if (button == prevButton)
        return kCmdPrev;
    if (button == nextButton)
        return kCmdNext;
    if (button == showMapButton)
        return kCmdShowMap;
    if (button == showListButton)
        return kCmdShowList;
    if (button == toolsButton)
        return kCmdTools;
    if (button == showMorpherButton)
        return kCmdShowMorpher;
    return {};
}

void CPresetBrowserBar::buttonClicked(juce::Button* button)
{
    // Shift is read now, during the click, because action messages are delivered later through the
    // message queue, when the key may already be up.
    const juce::String command = commandFor(button, juce::ModifierKeys::getCurrentModifiers().isShiftDown());
    if (command.isNotEmpty())
        sendActionMessage(command);
}

void CPresetBrowserBar::paint(juce::Graphics& g)
{
    // The grey remains visible if the background image could not be decoded, and behind any
    // transparent pixels it has. The image is stretched to the full bar without keeping its
    // proportions.
    g.fillAll(juce::Colour(0xff8c8c8c));
    if (m_background.isValid())
        g.drawImage(m_background, 0, 0, kWidth, kHeight, 0, 0, m_background.getWidth(), m_background.getHeight());
}

void CPresetBrowserBar::resized()
{
    // Positions are fixed and do not follow the component's size. Neighbours in a group overlap by
    // one pixel: the first arrow ends at 7 + 38 = 45 and the next starts at 44. The two buttons of
    // a snapshot pair need identical bounds, or the plain one would show from behind.
    prevButton->setBounds(7, 5, 38, 23);
    nextButton->setBounds(44, 5, 38, 23);
    presetNameEditor->setBounds(87, 7, 137, 19);
    snapWestButton->setBounds(262, 5, 38, 23);
    snapWestOnButton->setBounds(262, 5, 38, 23);
    snapNorthButton->setBounds(299, 5, 38, 23);
    snapNorthOnButton->setBounds(299, 5, 38, 23);
    snapSouthButton->setBounds(336, 5, 38, 23);
    snapSouthOnButton->setBounds(336, 5, 38, 23);
    snapEastButton->setBounds(373, 5, 38, 23);
    snapEastOnButton->setBounds(373, 5, 38, 23);
    toolsButton->setBounds(446, 2, 24, 24);
    showMapButton->setBounds(521, 5, 38, 23);
    showListButton->setBounds(558, 5, 38, 23);
    showMorpherButton->setBounds(595, 5, 38, 23);
}

// Gives two decimals even for whole values, so 1.5 becomes "1.50" and 2 becomes "2.00". No unit or
// suffix is appended.
juce::String SliderExt::getTextFromValue(double value)
{
    // "%1.2f" with a point whatever the locale.
    return juce::String(value, 2);
}
