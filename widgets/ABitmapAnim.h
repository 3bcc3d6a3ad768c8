#pragma once

#include "AComponent.h"

#include <map>
#include <set>
#include <string>

class ABitmapAnim;

// Told when an animation ends and when it reaches a frame a text was registered for.
class ABitmapAnimListener
{
public:
    virtual ~ABitmapAnimListener() = default;
    virtual void animEnded(ABitmapAnim* anim) = 0;
    virtual void frameNotified(ABitmapAnim* anim, const std::string& text) = 0;
};

// A frame-by-frame animation in which every frame is a bitmap resource of its own (first number +
// frame index), played at a frame rate by the clock (getTimeMillis) during the editor's idle:
// once for a number of frames (`play`), or in a loop until stopped (`playLoop`, `stop`). With
// "play all frames" no frame is skipped however late the idle comes. While stopped it loads one
// frame into the bitmap cache every sixth idle, so that playing never waits for a load. The owner
// sets its size.
class ABitmapAnim : public AComponent
{
public:
    ABitmapAnim(int firstId, int frameCount);

    // From frame `start`, until `endCount` frames have passed (each `step` frames on), then stops
    // on the last and tells the listeners.
    void play(int start, int endCount, int step);
    // From frame `start` on, round and round, until stop.
    void playLoop(int start);
    void stop();
    void setFramePerSecond(int fps);
    void setPlayAllFrame(bool value) { playAllFrames = value; }
    // Also starts the preloading again from the first frame.
    void setPreloadBitmap(bool value);
    void setCurrentFrame(int frame);
    void addListener(ABitmapAnimListener* l) { listeners.insert(l); }
    void removeListener(ABitmapAnimListener* l) { listeners.erase(l); }
    // Listeners get `frameNotified` with the text when the animation reaches that frame.
    void addNotify(int frame, const std::string& text) { notifications[frame] = text; }
    void animEnd();
    void notifyFrame(const std::string& text);
    void checkNotify(int frame);

    int getCurrentFrame() const { return currentFrame; }
    bool isPlaying() const { return playing; }
    bool isPreloading() const { return preloading; }
    int getPreloadedCount() const { return preloadedCount; }

    void paint(CDrawContext* context, int x, int y) override;
    void paint(CDrawContext* context, int x, int y, CRect& area) override;
    void idle() override;
    void setVisible(bool visible) override;

private:
    int wrap(long long frame) const;

    int firstId = 0;
    int frameCount = 0;
    int currentFrame = 0;
    long long startTime = -1;
    int startFrame = 0;
    // -1: no end (a loop).
    int endCount = -1;
    int framesPerSecond = 24;
    bool playing = false;
    int step = 1;
    bool preloading = true;
    int preloadCountdown = 5;
    int preloadedCount = 0;
    bool playAllFrames = false;
    bool shown = true;
    std::set<ABitmapAnimListener*> listeners;
    std::map<int, std::string> notifications;
};
