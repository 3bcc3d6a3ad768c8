/*
 * Picks the frame to show from the time passed since the start, and fetches that frame's bitmap
 * from the cache at each paint. play and playLoop only set the start values; idle does the moving
 * and the ending, so the animation stands still unless idle keeps being called. While nothing
 * plays, idle can fill the cache instead, until playing begins or the last frame has been asked
 * for.
 */
#include "ABitmapAnim.h"

#include "APanel.h"
#include "BitmapManager.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "WidgetUtilities.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int kPreloadEvery = 5;
constexpr int kMaxFramesPerSecond = 1000;
} // namespace

ABitmapAnim::ABitmapAnim(int firstId, int frameCount) : firstId(firstId), frameCount(std::max(frameCount, 0)) {}

int ABitmapAnim::wrap(long long frame) const
{
    if (frameCount < 1)
        return 0;
    const long long m = frame % frameCount;
    // The remainder takes the sign of frame, so going backwards needs the correction: with 8
    // frames, -1 gives 7.
    return static_cast<int>(m < 0 ? m + frameCount : m);
}

void ABitmapAnim::play(int start, int end, int s)
{
    startFrame = currentFrame = wrap(start);
    endCount = std::max(end, 0);
    // The clock starts at the first idle after this, not here, so the time spent before it doesn't
    // count.
    startTime = -1;
    playing = true;
    step = s;
    repaint();
}

void ABitmapAnim::playLoop(int start)
{
    startFrame = wrap(start);
    endCount = -1;
    startTime = -1;
    playing = true;
}

void ABitmapAnim::stop()
{
    playing = false;
}

void ABitmapAnim::setFramePerSecond(int fps)
{
    framesPerSecond = std::clamp(fps, 0, kMaxFramesPerSecond);
}

void ABitmapAnim::setPreloadBitmap(bool value)
{
    preloading = value;
    preloadedCount = 0;
    preloadCountdown = kPreloadEvery;
}

void ABitmapAnim::setCurrentFrame(int frame)
{
    startFrame = currentFrame = wrap(frame);
    repaint();
}

void ABitmapAnim::animEnd()
{
    // A listener may remove itself (or others) when told.
    const std::vector<ABitmapAnimListener*> told(listeners.begin(), listeners.end());
    // Looping over a copy keeps erasures from upsetting the iteration, and the lookup skips a
    // listener taken out by an earlier one.
    for (ABitmapAnimListener* l : told)
        if (listeners.count(l) != 0)
            l->animEnded(this);
}

void ABitmapAnim::notifyFrame(const std::string& text)
{
    const std::vector<ABitmapAnimListener*> told(listeners.begin(), listeners.end());
    for (ABitmapAnimListener* l : told)
        if (listeners.count(l) != 0)
            l->frameNotified(this, text);
}

void ABitmapAnim::checkNotify(int frame)
{
    auto it = notifications.find(frame);
    if (it != notifications.end())
        notifyFrame(std::string(it->second));
}

void ABitmapAnim::idle()
{
    if (frameCount < 1)
        return;
    if (playing)
    {
        preloading = false;
        const long long now = getTimeMillis();
        if (startTime < 0)
            startTime = now;
        // Counted from the start rather than added up, so rounding doesn't build up: 500 ms at 24
        // frames a second gives 12.
        long long n = (now - startTime) * framesPerSecond / 1000;
        if (endCount >= 0 && n > endCount)
        {
            playing = false;
            n = endCount;
            animEnd();
        }
        const int frame = wrap(startFrame + n * step);
        if (frame != currentFrame)
        {
            // With playAllFrames a late idle moves one step only, even when the clock is several
            // frames ahead.
            currentFrame = playAllFrames ? wrap(static_cast<long long>(currentFrame) + step) : frame;
            checkNotify(currentFrame);
            repaint();
        }
        return;
    }
    if (!preloading)
        return;
    // Counting from 5, five calls bring it down to 0 and the sixth loads a frame.
    if (--preloadCountdown >= 0)
        return;
    BitmapManager::getBitmap(firstId + preloadedCount);
    ++preloadedCount;
    preloadCountdown = kPreloadEvery;
    if (preloadedCount >= frameCount)
        preloading = false;
}

void ABitmapAnim::paint(CDrawContext* context, int px, int py)
{
    CRect whole(px, py, px + width, py + height);
    paint(context, px, py, whole);
}

void ABitmapAnim::paint(CDrawContext* context, int px, int py, CRect& area)
{
    if (!shown || frameCount < 1)
        return;
    CBitmap* bitmap = BitmapManager::getBitmap(firstId + currentFrame);
    if (bitmap != nullptr)
        bitmap->draw(context, area, CPoint(area.left - px, area.top - py));
}

void ABitmapAnim::setVisible(bool value)
{
    shown = value;
    // Hidden, it draws nothing: the panel repaints to take the old image away.
    APanel* panel = getContainingPanel();
    if (!value && panel != nullptr)
        panel->repaint();
    else
        repaint();
}
