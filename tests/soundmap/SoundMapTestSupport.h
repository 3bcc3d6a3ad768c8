#pragma once

// Helpers of the sound map's tests: a comma-decimal numeric locale, resource limits that make
// file operations fail on demand, and small file helpers.

#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace kleo::test
{
// Makes the process's numeric locale one with a decimal comma (as many hosts run under), compiled
// by localedef into a folder of the test; the C locale comes back at the end. active() is false
// when no such locale could be made.
class CommaDecimalLocale
{
public:
    explicit CommaDecimalLocale(const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder);
        const auto source = folder / "comma.src";
        std::ofstream(source) << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                                 "grouping 3;3\nEND LC_NUMERIC\n";
        const std::string command = "localedef -c -i '" + source.string() + "' '" + (folder / "xx_COMMA").string()
                                  + "' >/dev/null 2>&1";
        (void) std::system(command.c_str());
        if (const char* old = std::getenv("LOCPATH"))
            previousPath_ = old;
        ::setenv("LOCPATH", folder.c_str(), 1);
        std::setlocale(LC_NUMERIC, "xx_COMMA");
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        active_ = std::string(text) == "0,5";
    }
    ~CommaDecimalLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        if (previousPath_)
            ::setenv("LOCPATH", previousPath_->c_str(), 1);
        else
            ::unsetenv("LOCPATH");
    }
    bool active() const { return active_; }

private:
    bool active_ = false;
    std::optional<std::string> previousPath_;
};

// While it lives, no file can be opened: the limit of open files is the lowest free descriptor.
// The sanitizers' type checks probe memory through a pipe, which fails too meanwhile: run the
// operation once successfully before, so that the types it meets are known.
class NoMoreOpenFiles
{
public:
    NoMoreOpenFiles()
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int probe = ::dup(0);
        if (probe >= 0)
            ::close(probe);
        rlimit tight = saved_;
        tight.rlim_cur = static_cast<rlim_t>(probe >= 0 ? probe : 0);
        setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~NoMoreOpenFiles() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

inline std::string readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Where the tests leave pictures for people to look at.
inline std::filesystem::path outputFolder()
{
#ifdef KLEO_TEST_OUTPUT_DIR
    const std::filesystem::path folder = KLEO_TEST_OUTPUT_DIR;
#else
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
#endif
    std::filesystem::create_directories(folder);
    return folder;
}
}  // namespace kleo::test
