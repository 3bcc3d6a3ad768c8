#include "AAnim.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "WidgetUtilities.h"

AAnim::AAnim(InstrumentInterface* instrumentInterface, CBitmap* strip, int frameWidth, int frameHeight,
             int frameCount)
    : instrumentInterface(instrumentInterface), strip(strip), frameWidth(frameWidth), frameHeight(frameHeight),
      frameCount(frameCount)
{
    if (strip != nullptr)
        strip->setTransparentColor(kMagentaCColor);
}

void AAnim::setPlay(bool play)
{
    playing = play;
    lastStepTime = -1;
}

bool AAnim::playStop()
{
    playing = !playing;
    if (playing)
        lastStepTime = -1;
    return playing;
}

void AAnim::idle()
{
    // Without frames there is nothing to step through (and nothing to divide by).
    if (!playing || !enabled || frameCount < 1)
        return;
    const long long now = getTimeMillis();
    if (lastStepTime <= 0)
    {
        lastStepTime = now;
        return;
    }
    // Whole milliseconds times frames per second first, so frame boundaries fall exactly on them.
    const double steps = static_cast<double>(now - lastStepTime) * kCyclesPerSecond * frameCount / 1000.0;
    if (!(steps >= 1.0))
        return;
    // Whole frames only; a gap of any length stays within range.
    const long long n = steps < 1e15 ? static_cast<long long>(steps) : 1000000000000000LL;
    currentFrame = static_cast<int>((currentFrame + n % frameCount) % frameCount);
    repaint();
    lastStepTime += n * 1000 / (static_cast<long long>(frameCount) * kCyclesPerSecond);
}

void AAnim::paint(CDrawContext* context, int px, int py)
{
    if (strip == nullptr)
        return;
    strip->drawTransparent(context, CRect(px, py, px + frameWidth, py + frameHeight),
                           CPoint(0, static_cast<CCoord>(frameHeight) * currentFrame));
}

bool AAnim::mousePressed(int, int, int)
{
    if (enabled && listener != nullptr)
        listener->animClicked();
    return true;
}
