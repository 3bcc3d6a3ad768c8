#pragma once

// Screenshots of X windows with ImageMagick's import, for tests on a server of their own
// (PrivateXServer.h); each is also kept with the test's pictures (keepPNG).
#include "VstguiTestSupport.h"

#include <string>

#include <unistd.h>

namespace kleo::test
{
// The window's content as the server has it ("root" for the whole screen); invalid when import
// fails.
inline juce::Image screenshot(const std::string& window, const std::string& name)
{
    // The process's id in the name: a free name is only free until another process (the same
    // test in another build, say) takes it too, and a picture read while another import writes
    // it fails in the PNG decoder.
    const juce::File file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getNonexistentChildFile("kleo-editor-" + juce::String(static_cast<int>(getpid())) + "-"
                                                             + juce::String(name),
                                                         ".png");
    // No shell between us and ImageMagick's import: a free name may hold brackets or spaces.
    juce::ChildProcess import;
    if (!import.start(juce::StringArray { "import", "-window", juce::String(window), file.getFullPathName() }, 0)
        || !import.waitForProcessToFinish(60000) || import.getExitCode() != 0)
        return {};
    auto image = juce::ImageFileFormat::loadFrom(file);
    file.deleteFile();
    keepPNG(image, "x-" + name);
    return image;
}
} // namespace kleo::test
