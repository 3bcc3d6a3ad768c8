// Feeds arbitrary bytes to the preferences reader as the preferences file. Whatever it loads must
// be text the library's strings hold as they are, and a save of it must read back to the same
// pairs.
#include "KleoDiskText.h"
#include "juce_kleoPreferencesManagerImplementation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{
// One file per process, rewritten for every input and removed at exit.
struct ScratchFile
{
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kleo-prefs-fuzz-" + std::to_string(::getpid()) + ".prefs");
    ~ScratchFile()
    {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

const std::filesystem::path& inputFile()
{
    static const ScratchFile scratch;
    return scratch.path;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream out(inputFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    juce_kleoPreferencesManagerImplementation prefs;
    prefs.setPreferenceFile(juce::File(inputFile().string()));
    check(!prefs.isSavePending());

    std::string saved;
    const auto& all = prefs.getAllProperties();
    for (int i = 0; i < all.size(); ++i)
    {
        const std::string key = all.getAllKeys()[i].toStdString();
        const std::string value = all.getAllValues()[i].toStdString();
        check(!key.empty() && key.find(':') == std::string::npos);
        check(kleo::disk::isValidUtf8(key) && kleo::disk::isValidUtf8(value));
        check(key.find_first_of("\r\n") == std::string::npos && value.find_first_of("\r\n") == std::string::npos);
        saved += key + ":" + value + "\n";
    }

    juce_kleoPreferencesManagerImplementation again;
    again.loadLines(kleo::disk::splitValidLines(saved));
    check(again.getAllProperties().size() == all.size());
    for (int i = 0; i < all.size(); ++i)
        check(again.getValue(all.getAllKeys()[i]) == all.getAllValues()[i]);
    return 0;
}
