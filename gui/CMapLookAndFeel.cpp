/*
 * Gives JUCE controls one dark look and paints message boxes, toggle buttons and table headers.
 * The constructor registers colours under JUCE's ids; alert boxes and toggle buttons look theirs
 * up through the component, so a component can override them, while the table header painters use
 * the two base colours directly. The geometry sits in functions of its own, such as
 * getAlertIconArea and getSortArrow, which the painters call before drawing, so positions are
 * changed there and not in the drawing.
 */
#include "CMapLookAndFeel.h"

#include <algorithm>

// Used by the constructor and again by the table header painters, so a change in the constructor
// alone leaves the headers as they were.
const juce::Colour CMapLookAndFeel::kBackColor(41, 43, 42);
const juce::Colour CMapLookAndFeel::kForeColor(220, 224, 223);

CMapLookAndFeel::CMapLookAndFeel()
{
    using namespace juce;
    // Highlights derive from the background and follow it when it changes.
    const auto backBright = kBackColor.brighter();
    setColour(TextButton::buttonColourId, Colours::transparentBlack);
    setColour(TextButton::buttonOnColourId, backBright);
    setColour(TextButton::textColourOnId, kForeColor.brighter());
    setColour(TextButton::textColourOffId, kForeColor);
    setColour(TextEditor::highlightColourId, backBright);
    setColour(TooltipWindow::backgroundColourId, Colour(119, 119, 121));
    setColour(TooltipWindow::textColourId, kForeColor);
    setColour(ScrollBar::thumbColourId, kForeColor);
    setColour(ScrollBar::backgroundColourId, kBackColor);
    setColour(ComboBox::backgroundColourId, kBackColor);
    setColour(ComboBox::outlineColourId, kForeColor);
    setColour(ComboBox::buttonColourId, kForeColor);
    setColour(ComboBox::textColourId, kForeColor);
    setColour(ListBox::backgroundColourId, kBackColor);
    setColour(ListBox::outlineColourId, kForeColor);
    setColour(ListBox::textColourId, kForeColor);
    setColour(PopupMenu::textColourId, kForeColor);
    setColour(PopupMenu::backgroundColourId, kBackColor);
    setColour(PopupMenu::highlightedTextColourId, kForeColor);
    setColour(PopupMenu::highlightedBackgroundColourId, backBright);
    setColour(AlertWindow::backgroundColourId, kBackColor);
    setColour(AlertWindow::textColourId, kForeColor);
    setColour(AlertWindow::outlineColourId, kForeColor);
    setColour(Slider::trackColourId, Colour(128, 128, 128));
}

CMapLookAndFeel::~CMapLookAndFeel() = default;

namespace
{
// The width the message box keeps free left of its text when it has an icon.
constexpr int kAlertIconSpace = 80;
} // namespace

// The icon is as high as the text, but at least 32 and at most 64 pixels, less where the box is
// short of room. In a box 150 high with text at y 40 and 50 high, room is min(64, 102) = 64 and
// size 50, so the icon starts (80 - 50) / 2 - 4 = 11 right of the text area's left edge.
juce::Rectangle<int> CMapLookAndFeel::getAlertIconArea(int alertHeight, const juce::Rectangle<int>& textArea)
{
    // Within the free space and the text's rows, never past the box's edges (the base class draws
    // it from a tenth of its size above and left of the box's corner, cut by the edges).
    const int room = std::min(kAlertIconSpace - 16, alertHeight - textArea.getY() - 8);
    const int size = std::max(16, std::min(room, std::max(32, textArea.getHeight())));
    return {textArea.getX() + (kAlertIconSpace - size) / 2 - 4, textArea.getY(), size, size};
}

void CMapLookAndFeel::drawAlertIcon(juce::Graphics& g, juce::MessageBoxIconType kind, int alertHeight,
                                    const juce::Rectangle<int>& textArea)
{
    using namespace juce;
    if (kind == MessageBoxIconType::NoIcon)
        return;
    const auto iconRect = getAlertIconArea(alertHeight, textArea).toFloat();
    Path icon;
    uint32 colour = 0;
    char character = '?';
    if (kind == MessageBoxIconType::WarningIcon)
    {
        colour = 0xaaff5555;
        character = '!';
        icon.addTriangle(iconRect.getCentreX(), iconRect.getY(), iconRect.getRight(), iconRect.getBottom(),
                         iconRect.getX(), iconRect.getBottom());
        icon = icon.createPathWithRoundedCorners(4.0f);
    }
    else
    {
        const bool info = kind == MessageBoxIconType::InfoIcon;
        colour = info ? 0xa07a7aff : 0x90d6b900;
        character = info ? 'i' : '?';
        icon.addEllipse(iconRect);
    }
    GlyphArrangement glyphs;
    glyphs.addFittedText(Font(iconRect.getHeight() * 0.7f, Font::bold), String::charToString((juce_wchar)character),
                         iconRect.getX(), iconRect.getY() + iconRect.getHeight() * 0.1f, iconRect.getWidth(),
                         iconRect.getHeight() * 0.9f, Justification::centred, false);
    glyphs.createPath(icon);
    // Even-odd filling makes the letter, which lies inside the shape in the same path, a hole that
    // shows the box's background. With non-zero winding it could be filled over and vanish.
    icon.setUsingNonZeroWinding(false);
    g.setColour(Colour(colour));
    g.fillPath(icon);
}

void CMapLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                   juce::TextLayout& textLayout)
{
    using namespace juce;
    g.fillAll(alert.findColour(AlertWindow::backgroundColourId));
    drawAlertIcon(g, alert.getAlertType(), alert.getHeight(), textArea);
    // The text gives up its left 80 pixels and keeps its right edge: an area at x 20, 300 wide,
    // becomes x 100, 220 wide.
    const int iconSpaceUsed = alert.getAlertType() != MessageBoxIconType::NoIcon ? kAlertIconSpace : 0;
    g.setColour(alert.findColour(AlertWindow::textColourId));
    textLayout.draw(g, Rectangle<int>(textArea.getX() + iconSpaceUsed, textArea.getY(),
                                      textArea.getWidth() - iconSpaceUsed, textArea.getHeight())
                           .toFloat());
    // Drawn last so that the icon and text cannot cover the frame.
    g.setColour(alert.findColour(AlertWindow::outlineColourId));
    g.drawRect(0, 0, alert.getWidth(), alert.getHeight());
}

int CMapLookAndFeel::getDefaultScrollbarWidth()
{
    return 14;
}

int CMapLookAndFeel::getTickSize(int buttonHeight)
{
    // A button 24 high gets a 12 pixel box; from 27 up the box stays at 15.
    return juce::jmin(buttonHeight - 12, 15);
}

juce::Rectangle<int> CMapLookAndFeel::getTickBoxArea(int buttonHeight)
{
    const int t = getTickSize(buttonHeight);
    return { 4, (buttonHeight - t) / 2, t, t };
}

juce::Rectangle<int> CMapLookAndFeel::getToggleTextArea(int buttonWidth, int buttonHeight)
{
    const int t = getTickSize(buttonHeight);
    // The box ends at t + 4, so the text starts 5 pixels after it and stops 2 before the right
    // edge: a 100 by 24 button has t 12 and text from 21 to 98.
    return { t + 9, 4, buttonWidth - t - 11, buttonHeight - 8 };
}

void CMapLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, int x, int y, int w, int h,
                                  bool ticked, bool, bool, bool)
{
    g.setColour(component.findColour(juce::ToggleButton::textColourId));
    g.drawRect(x, y, w, h, 1);
    // The mark is a filled square inside the 1 pixel frame with a 2 pixel gap: 6 by 6 in a 12
    // pixel box.
    if (ticked)
        g.fillRect(x + 3, y + 3, w - 6, h - 6);
}

void CMapLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool mouseOver, bool buttonDown)
{
    if (button.hasKeyboardFocus(true))
    {
        g.setColour(button.findColour(juce::TextEditor::focusedOutlineColourId));
        g.drawRect(0, 0, button.getWidth(), button.getHeight());
    }

    const auto box = getTickBoxArea(button.getHeight());
    drawTickBox(g, button, box.getX(), box.getY(), box.getWidth(), box.getHeight(), button.getToggleState(),
                button.isEnabled(), mouseOver, buttonDown);

    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    g.setFont(juce::jmin(15.0f, (float) button.getHeight() * 0.6f));
    // Must come after setColour, which would set the opacity anew. The box is already drawn, so
    // only the text is dimmed.
    if (!button.isEnabled())
        g.setOpacity(0.5f);
    const auto text = getToggleTextArea(button.getWidth(), button.getHeight());
    g.drawFittedText(button.getButtonText(), text.getX(), text.getY(), text.getWidth(), text.getHeight(),
                     juce::Justification::centredLeft, 10, 0.7f);
}

void CMapLookAndFeel::drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& header)
{
    g.fillAll(kBackColor);
    g.setColour(juce::Colour(0x33ffffff));
    g.fillRect(0, header.getHeight() - 1, header.getWidth(), 1);
    // The dividers stop above the bottom line, since the translucent white would show brighter
    // where the two overlapped. Only visible columns are counted, and getColumnPosition takes the
    // same index.
    for (int i = header.getNumColumns(true); --i >= 0;)
        g.fillRect(header.getColumnPosition(i).getRight() - 1, 0, 1, header.getHeight() - 1);
}

CMapLookAndFeel::SortArrow CMapLookAndFeel::getSortArrow(int width, int height, int columnFlags)
{
    SortArrow a;
    const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const bool backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;
    if (!forwards && !backwards)
        return a;
    // Forwards puts the tip at 35% of the height and the base at 65%, pointing up; backwards swaps
    // them. For 100 by 20 sorted forwards, top is 7, bottom 13, w 10 and x 96 - 12.5 = 83.5, so
    // the arrow ends at 93.5. With both flags set, forwards wins.
    const float top = (float) height * (forwards ? 0.35f : 0.65f);
    const float bottom = (float) height - top;
    const float w = (float) height * 0.5f;
    const float x = (float) (width - 4) - w * 1.25f;
    a.present = true;
    a.left = { x, bottom };
    a.tip = { x + w * 0.5f, top };
    a.right = { x + w, bottom };
    return a;
}

void CMapLookAndFeel::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent&,
                                            const juce::String& columnName, int, int width, int height,
                                            bool mouseOver, bool mouseDown, int columnFlags)
{
    if (mouseDown)
        g.fillAll(kBackColor);
    else if (mouseOver)
        g.fillAll(kBackColor.brighter());

    // Without an arrow the text may run to 4 pixels from the right edge; an arrow moves that limit
    // to its left corner, so a long name is squeezed or shortened instead of running under it.
    int rightOfText = width - 4;
    const auto arrow = getSortArrow(width, height, columnFlags);
    if (arrow.present)
    {
        juce::Path p;
        p.addTriangle(arrow.left, arrow.tip, arrow.right);
        g.setColour(juce::Colour(0x99000000));
        g.fillPath(p);
        rightOfText = (int) arrow.left.x;
    }

    g.setColour(kForeColor);
    g.setFont(juce::Font((float) height * 0.5f, juce::Font::bold));
    g.drawFittedText(columnName, 4, 0, rightOfText - 4, height, juce::Justification::centredLeft, 1, 0.7f);
}
