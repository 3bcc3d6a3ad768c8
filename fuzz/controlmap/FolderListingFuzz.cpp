// Makes files and folders whose names are arbitrary bytes (cut from the input at each '/') and
// lists them as the data folder's readers do: the listing answers only names that are UTF-8,
// each one of the names made, and the control-map folder loads from such a folder without harm,
// clearing away only the hidden temporary files that killed writes leave.
#include "ControlMapRepository.h"
#include "KleoDiskText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// One folder per process, emptied for every input and removed at exit.
struct ScratchFolder
{
    fs::path path = fs::temp_directory_path() / ("kleo-listing-fuzz-" + std::to_string(::getpid()));
    ~ScratchFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

fs::path freshFolder()
{
    static const ScratchFolder scratch;
    std::error_code ec;
    fs::remove_all(scratch.path, ec);
    fs::create_directories(scratch.path, ec);
    return scratch.path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fs::path folder = freshFolder();
    std::set<std::string> files, folders;
    std::size_t start = 0;
    for (int made = 0; start <= input.size() && made < 16; ++made)
    {
        const std::size_t end = std::min(input.find('/', start), input.size());
        std::string name(input.substr(start, end - start));
        start = end + 1;
        name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
        if (name.empty() || name == "." || name == ".." || name.size() > 200)
            continue;
        // Odd names become folders, the others files; some get the configuration extension.
        if (made % 3 == 1)
            name += ".xml";
        std::error_code ec;
        if (made % 2 == 1)
        {
            if (fs::create_directory(folder / name, ec))
                folders.insert(name);
        }
        else if (!fs::exists(folder / name, ec))
        {
            std::ofstream(folder / name) << "<map name=\"x\"/>";
            files.insert(name);
        }
    }

    auto listedIn = [](const std::vector<std::string>& listed, const std::set<std::string>& made) {
        std::set<std::string> seen;
        for (const auto& name : listed)
        {
            check(kleo::disk::isValidUtf8(name));
            check(made.count(name) == 1 && seen.insert(name).second);
        }
        for (const auto& name : made)
            check(seen.count(name) == (kleo::disk::isValidUtf8(name) ? 1u : 0u));
    };
    listedIn(kleo::disk::listNames(folder, kleo::disk::Entries::files), files);
    listedIn(kleo::disk::listNames(folder, kleo::disk::Entries::folders), folders);

    ControlMapRepository repository;
    repository.init(juce::File(juce::String::fromUTF8(folder.c_str())));
    for (const auto& name : repository.getConfigNames())
        check(kleo::disk::isValidUtf8(name.toStdString()));

    // The start cleared away what killed writes leave (hidden files ending in the temporary
    // suffix), and nothing else: no configuration, whatever its name, and no folder.
    const std::string_view suffix = ControlMapRepository::kTemporarySuffix;
    for (const auto& name : files)
    {
        const bool leftByAWrite = name.size() > suffix.size() + 1 && name.front() == '.' && name.ends_with(suffix)
                               && kleo::disk::isValidUtf8(name);
        std::error_code ec;
        check(fs::exists(folder / name, ec) != leftByAWrite);
    }
    for (const auto& name : folders)
    {
        std::error_code ec;
        check(fs::is_directory(folder / name, ec));
    }
    return 0;
}
