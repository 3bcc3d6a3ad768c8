#pragma once

#include "AWindow.h"

class AChoice;
class InstrumentInterface;

// The value popup of a knob or a slider: the parameter's name and value text, a third line for a
// second parameter edited with Shift or the right button, or, with two relative choices (the
// source and destination of a matrix row), their texts as a pair in place of the name.
//
// Texts come from the plug-in's buffers, which its next call overwrites: each is copied into the
// popup's own bounded buffers as soon as it is read.
class AControlPopup : public AWindow
{
public:
    static constexpr int kWidth = 192;
    static constexpr int kHeight = 30;
    static constexpr int kHeightWithSecond = 43;
    static constexpr int kFontSize = 12;
    // The text starts 4 pixels in and ends 8 before the right edge.
    static constexpr int kMargins = 12;

    AControlPopup(InstrumentInterface* instrumentInterface, long parameterId, long secondId,
                  AChoice* relativeChoice1 = nullptr, AChoice* relativeChoice2 = nullptr);

    // The value changed: the popup shows it at the next draw, as wide as its lines need.
    virtual void valueChanged();
    void paint(CDrawContext* context, int x, int y) override;

    void setRelativeChoices(AChoice* c1, AChoice* c2);
    // The lines as the last paint composed them.
    const char* getLine(int i) const;

    // The width that holds the lines between a value popup's margins (the first line bold, the
    // others plain), and at least minimum.
    static int widthFor(const char* const* lines, int count, int minimum);
    // Takes the width the lines need (kept while no smaller than minimum). A popup on show may
    // narrow; a shown one only widens, since the panel repaints under a window only where it was
    // when it goes.
    static void fitWidth(AWindow* popup, const char* const* lines, int count, int minimum);

private:
    // The lines from the plug-in's texts now.
    void compose();

    InstrumentInterface* facade = nullptr;
    long parameterId = -1;
    long secondId = -1;
    AChoice* relativeChoice1 = nullptr;
    AChoice* relativeChoice2 = nullptr;
    char nameBuffer[256] = {};
    char valueBuffer[256] = {};
    char lines[3][600] = {};
    bool hasValue = true;
};
