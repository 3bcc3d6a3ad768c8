#pragma once

// One position on the 1024 by 1024 sound map (0 to 1023 on each axis once normalised).
struct MapPoint
{
    float x = 0.0f;
    float y = 0.0f;
};
