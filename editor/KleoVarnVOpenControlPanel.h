#pragma once

#include "APanel.h"

class KleoVarnVGuiInterface;
class KleoVarnVInterface;

// The open page: the extended panel. It reaches over the top of the keyboard strip, where its
// lowest controls lie, and lies above the strip; there it draws the page background only under
// its own controls, so the keys stay visible around them.
//
// Thread: the editor's thread.
class KleoVarnVOpenControlPanel : public APanel
{
public:
    // The open page's rows from here on lie over the keyboard strip.
    static constexpr int kStripTop = 300;

    KleoVarnVOpenControlPanel(KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui);
    ~KleoVarnVOpenControlPanel() override;

    void paintBack(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha) override;
    // Closes the motion-recorder curve editor when it is shown.
    void closeCurveWindow();

private:
    KleoVarnVInterface* instrument = nullptr;
    KleoVarnVGuiInterface* gui = nullptr;
};
