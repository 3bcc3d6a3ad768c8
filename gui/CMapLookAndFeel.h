#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The default look-and-feel of the plug-in's GUI-library windows (sound map, preset browser,
// message boxes, menus): the old-school look in the product's dark grey and pale grey-green.
class CMapLookAndFeel : public juce::LookAndFeel_V1
{
public:
    static const juce::Colour kBackColor;
    static const juce::Colour kForeColor;

    CMapLookAndFeel();
    ~CMapLookAndFeel() override;

    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool mouseOver, bool buttonDown) override;
    int getDefaultScrollbarWidth() override;
    // The message boxes: the icon whole inside the box, in the space the box leaves left of its text.
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    // The icon of a box of that kind and height whose text lies in textArea (box coordinates).
    static juce::Rectangle<int> getAlertIconArea(int alertHeight, const juce::Rectangle<int>& textArea);
    static void drawAlertIcon(juce::Graphics&, juce::MessageBoxIconType kind, int alertHeight,
                              const juce::Rectangle<int>& textArea);
    void drawTableHeaderBackground(juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn(juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                               int columnId, int width, int height, bool mouseOver, bool mouseDown,
                               int columnFlags) override;

    // The base class's floating-point tick box stays as it is; this integer one is ours.
    using juce::LookAndFeel_V1::drawTickBox;
    virtual void drawTickBox(juce::Graphics&, juce::Component&, int x, int y, int w, int h, bool ticked,
                             bool enabled, bool mouseOver, bool buttonDown);

    // Geometry of the drawings above, shared with the tests.
    static int getTickSize(int buttonHeight);
    static juce::Rectangle<int> getTickBoxArea(int buttonHeight);
    static juce::Rectangle<int> getToggleTextArea(int buttonWidth, int buttonHeight);

    struct SortArrow
    {
        bool present = false;
        juce::Point<float> left, tip, right;
    };
    static SortArrow getSortArrow(int width, int height, int columnFlags);
};
