#pragma once

#include "AComponent.h"

class CBitmap;
class InstrumentInterface;

// Told when an animation is clicked.
class AAnimListener
{
public:
    virtual ~AAnimListener() = default;
    virtual void animClicked() = 0;
};

// A looping bitmap animation: the frames of a strip (stacked vertically, magenta keyed out), run
// through five times a second whatever their count, stepped at the editor's idle by the clock
// (getTimeMillis). The time of frames not yet shown carries over to the next step, and every
// start restarts the clock, so no frames are skipped for the time it was stopped. The owner sets
// its size.
class AAnim : public AComponent
{
public:
    static constexpr int kCyclesPerSecond = 5;

    AAnim(InstrumentInterface* instrumentInterface, CBitmap* strip, int frameWidth, int frameHeight, int frameCount);

    void setPlay(bool play);
    // Toggles; answers whether it now plays.
    bool playStop();
    bool isPlaying() const { return playing; }
    void setListener(AAnimListener* l) { listener = l; }
    int getCurrentFrame() const { return currentFrame; }

    void paint(CDrawContext* context, int x, int y) override;
    void idle() override;
    bool mousePressed(int x, int y, int buttons) override;

private:
    InstrumentInterface* instrumentInterface = nullptr;
    CBitmap* strip = nullptr;
    int frameWidth = 0;
    int frameHeight = 0;
    int frameCount = 0;
    int currentFrame = 0;
    AAnimListener* listener = nullptr;
    bool playing = true;
    // -1: the clock restarts at the next idle.
    long long lastStepTime = -1;
};
