#pragma once

#include "AParameterReceptor.h"
#include "ParameterRegistrations.h"
#include "ScrollablePane.h"

#include <vector>

class KleoVarnVInterface;

// The small display of the four motion recorders on the open page: every curve as its
// quantisation plays it, the shown one brighter and drawn last, each with the voices' play
// positions as short fading trails, over the part of the curves between the earliest start
// locator and the latest stop locator (the whole curve when those leave no span). A click asks
// the open page for the curve editor (237). It keeps the facade's current-curve index: the
// recorder the curve editor edits.
//
// The curves and trails are read while the audio thread may write them: whole floats through
// std::atomic_ref (CurvePoints).
//
// Thread: the editor's thread.
class AutomationSmallCurveView : public ScrollablePane, public AParameterReceptor
{
public:
    AutomationSmallCurveView(InstrumentInterface* instrument, int width, int height);
    ~AutomationSmallCurveView() override;

    void setParameter(int id, float value) override;
    void setHighlight(float) override {}
    void setShownCurve(int k);
    int getShownCurve() const { return shown; }
    // Curve k at x (-1..1): the cached (quantised) value on a whole index, else the live curve
    // interpolated.
    float ValueAt(int k, float x) const;
    int ValueToIndex(float x) const;
    void idle() override {}
    void AgeCurve() {}

    void paint(CDrawContext* context, int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;

    // The range of x the view shows: lo..hi.
    void visibleRange(float& lo, float& hi) const;
    const std::vector<float>& cachedCurve(int k) const { return cache[k & 3]; }
    int divisions(int k) const { return static_cast<int>(quant[k & 3]); }

protected:
    void _paint(float left, float right, float bottom, float top, int width, int height) override;
    bool _mousePressed(float, float, int) override { return false; }
    bool _mouseReleased(float, float) override { return false; }
    bool _mouseMoved(float, float) override { return false; }
    bool _mouseDragged(float, float) override { return false; }

private:
    float step(int k) const;
    void paintCurve(int k, float left, int width, float lo, float span);

    std::vector<float> cache[4];
    int points = 384;
    int shown = 0;
    float quant[4] = {};
    float tempo = 120.0f;
    KleoVarnVInterface* kleo = nullptr;
    InstrumentInterface* instrument = nullptr;
    ParameterRegistrations registrations;
    CColor trailColours[4];
    CColor shownColours[4];
    CColor otherColours[4];
};
