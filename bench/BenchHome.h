#pragma once

// A folder of a benchmark's own for the plug-in's data, preferences and plug-in folders (what
// KLEO_HOME points at), removed at exit, so that a run never touches the user's library; with the
// factory bank where a user's install puts it when asked (the build's, when it makes one).
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kleo::bench
{
class BenchHome
{
public:
    enum class Factory
    {
        kNone,
        kInstalled,
    };

    explicit BenchHome(const char* prefix, Factory factory = Factory::kNone)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        root = pattern;
#ifdef KLEO_FACTORY_BANK
        if (factory == Factory::kInstalled)
        {
            std::error_code ec;
            const auto autoload = root / "data" / "autoload";
            std::filesystem::create_directories(autoload, ec);
            std::filesystem::copy_file(KLEO_FACTORY_BANK, autoload / "Trelline.kleobank", ec);
        }
#else
        (void) factory;
#endif
    }
    ~BenchHome()
    {
        std::error_code ec;
        if (!root.empty())
            std::filesystem::remove_all(root, ec);
    }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    // Empty when no folder could be made.
    const std::filesystem::path& path() const { return root; }

    // This process's plug-ins keep their files below the folder from now on.
    void useInThisProcess() const
    {
        if (!root.empty())
            ::setenv("KLEO_HOME", root.c_str(), 1);
    }

private:
    std::filesystem::path root;
};
} // namespace kleo::bench
