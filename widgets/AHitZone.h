#pragma once

#include "AComponent.h"

// Told of a press in a hit zone.
class AHitZoneListener
{
public:
    virtual ~AHitZoneListener() = default;
    virtual void ClicInZone(int zone) = 0;
};

// An invisible area of a panel that reports presses by its zone number; its owner sizes it.
class AHitZone : public AComponent
{
public:
    AHitZone(int zone, AHitZoneListener* listener) : zone(zone), listener(listener) {}

    void paint(CDrawContext*, int, int) override { upToDate = true; }
    bool mousePressed(int, int, int) override
    {
        if (listener != nullptr)
            listener->ClicInZone(zone);
        return true;
    }
    int getZone() const { return zone; }

protected:
    int zone = 0;
    AHitZoneListener* listener = nullptr;
};
