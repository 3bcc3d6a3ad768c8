#pragma once

struct CPresetCacheEntry;

// How the map view and the list report the preset the user chose to the browser.
class IPresetSelector
{
public:
    virtual void selectPreset(const CPresetCacheEntry* entry) = 0;
    // Closes the sound-map window (and with it the caller): callers touch nothing of themselves
    // afterwards.
    virtual void forceReloading() {}

protected:
    ~IPresetSelector() = default;
};
