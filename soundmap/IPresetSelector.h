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
    // A press between markers loaded its sources (in this order) to blend them; the instance now
    // stands on the last one. Not a choice of the user's: none of them enters the history.
    virtual void morphSourcesLoaded(const CPresetCacheEntry* const* sources, int count)
    {
        (void)sources;
        (void)count;
    }

protected:
    ~IPresetSelector() = default;
};
