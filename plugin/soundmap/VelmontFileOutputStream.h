#pragma once

#include <juce_core/juce_core.h>

class CCPFileIO;

// Lets the GUI library's writers (the PNG writer) write into an open CCPFileIO. The stream
// neither closes nor frees the file; it cannot seek.
class VelmontFileOutputStream : public juce::OutputStream
{
public:
    explicit VelmontFileOutputStream(CCPFileIO* file) : m_file(file) {}
    ~VelmontFileOutputStream() override = default;

    void flush() override;
    bool setPosition(juce::int64) override { return false; }
    // The file's position, or the bytes written through this stream when the file cannot tell.
    juce::int64 getPosition() override;
    bool write(const void* data, size_t bytes) override;

    // Whether any write was refused (the PNG writer does not look).
    bool hasFailed() const { return m_failed; }

private:
    CCPFileIO* m_file;
    juce::int64 m_written = 0;
    bool m_failed = false;
};
