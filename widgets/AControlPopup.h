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

    AControlPopup(InstrumentInterface* instrumentInterface, long parameterId, long secondId,
                  AChoice* relativeChoice1 = nullptr, AChoice* relativeChoice2 = nullptr);

    // The value changed: the popup shows it at the next draw.
    virtual void valueChanged();
    void paint(CDrawContext* context, int x, int y) override;

    void setRelativeChoices(AChoice* c1, AChoice* c2);
    // The lines as the last paint composed them.
    const char* getLine(int i) const;

private:
    InstrumentInterface* facade = nullptr;
    long parameterId = -1;
    long secondId = -1;
    AChoice* relativeChoice1 = nullptr;
    AChoice* relativeChoice2 = nullptr;
    char nameBuffer[256] = {};
    char valueBuffer[256] = {};
    char lines[3][600] = {};
};
