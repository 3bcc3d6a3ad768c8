#pragma once

// The instance's MIDI control-map client, as the host chunk uses it: the configuration that
// belongs to the sound is kept in the record by its id.
class IControlMapConfig
{
public:
    virtual ~IControlMapConfig() = default;

    // False when the client has no current (or no default) configuration.
    virtual bool GetCurrentConfigId(int* id) = 0;
    virtual bool GetDefaultConfigId(int* id) = 0;
    // Loads the configuration with that id; an id that names none is the client's business.
    virtual void LoadConfig(int id) = 0;
};
