#pragma once

class ControlMap;

// Told, on the thread that changed the repository, that a configuration left it. A listener
// that works on that configuration must stop using it; the object stays alive until the last
// holder lets it go, so nobody is left with freed memory in the meantime.
class ControlMapRepositoryListener
{
public:
    virtual void configurationRemoved(const ControlMap* removed) = 0;

protected:
    ~ControlMapRepositoryListener() = default;
};
