#pragma once

// Told whether the current preset differs from what is stored (the toolbar shows the mark).
class KleoVarnVPresetModifListener
{
public:
    virtual ~KleoVarnVPresetModifListener() = default;
    // A parameter that belongs to the sound changed (its id).
    virtual void presetModified(int id) = 0;
    // The current preset was loaded or stored.
    virtual void presetClean() = 0;
};
