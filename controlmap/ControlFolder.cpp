#include "ControlFolder.h"

#include "KleoPaths.h"

#include <filesystem>
#include <system_error>

namespace kleo::controlmap
{
juce::File getControlFolder()
{
    std::error_code ec;
    auto folder = std::filesystem::absolute(kleo::paths::dataRoot() / "kleovarn V" / "control", ec);
    if (ec)
        return {};
    return juce::File(juce::String(folder.string()));
}
} // namespace kleo::controlmap
