#pragma once

#include "AButton.h"

// The MIDI-learn window's button: a white box with a black frame saying "Learn" at status 0 and
// "Learning..." at status 1 (any other status shows no text). It keeps no state of its own: its
// owner (or AButton, for a momentary one) sets the status that picks the text. Presses and
// releases are AButton's.
//
// Thread: the editor's thread only.
class ALearnButton : public AButton
{
public:
    static constexpr int kWidth = 128;
    static constexpr int kHeight = 16;

    ALearnButton();

    void paint(CDrawContext* context, int x, int y) override;
};
