#pragma once

#include "AButton.h"

// A window's 12 × 12 close box: white with a black frame and a black cross. An owner that draws its
// own close mark clears the draw-box flag, leaving the button an invisible hot zone. Presses and
// releases are AButton's: the owner listens for the press.
//
// Thread: the editor's thread only.
class ACloseButton : public AButton
{
public:
    static constexpr int kSize = 12;

    ACloseButton();

    void paint(CDrawContext* context, int x, int y) override;

    void setDrawBox(bool draw);
    bool getDrawBox() const { return drawBox; }

private:
    bool drawBox = true;
};
