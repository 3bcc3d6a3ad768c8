#pragma once

namespace juce
{
class File;
}

// Something that reads itself from one file and writes itself to one file. Both answer false
// when the file could not be read (or parsed) or written.
class SaveableInterface
{
public:
    virtual bool load(const juce::File& file) = 0;
    virtual bool save(const juce::File& file) = 0;

protected:
    ~SaveableInterface() = default;
};
