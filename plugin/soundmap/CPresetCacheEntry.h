#pragma once

#include <cstdint>

// The sound map's record of one preset: its id, instrument type (0..11), map position (0..1023)
// and the name and author (the bank) it is listed under. A plain copyable record; the position
// starts at the map's corner until the scaling gives it one.
struct CPresetCacheEntry
{
    static constexpr int kNameSize = 24;  // 23 characters and the closing NUL

    int32_t presetId = 0;
    int32_t instType = 0;
    float x = 0.0f;
    float y = 0.0f;
    // Stored in the file and read back; nothing gives them a meaning yet.
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    char name[kNameSize] = {};
    char author[kNameSize] = {};
};
