#pragma once

// Helpers of the bridge tests: the plug-in folder of a temporary KLEO_HOME, standard error caught
// around a few calls, and whether a shared object is mapped into the process.

#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kleo::test
{
// The plug-in folder ($KLEO_HOME/vst) of a temporary home; objects are linked into it by name.
class VstFolder
{
public:
    explicit VstFolder(const TempDataFolder& home) : folder(home.root() / "vst")
    {
        std::filesystem::create_directories(folder);
    }
    std::filesystem::path path(const std::string& name) const { return folder / name; }
    // Puts `built` into the folder under `name` (a symbolic link: the build's objects are large).
    void install(const std::string& built, const std::string& name) const
    {
        remove(name);
        std::filesystem::create_symlink(std::filesystem::canonical(built), folder / name);
    }
    // A real copy, for tests that need two distinct files.
    void copy(const std::string& built, const std::string& name) const
    {
        remove(name);
        std::filesystem::copy_file(built, folder / name);
    }
    void remove(const std::string& name) const
    {
        std::error_code ec;
        std::filesystem::remove(folder / name, ec);
    }

private:
    std::filesystem::path folder;
};

// Catches what is written to standard error (file descriptor 2) while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        file = std::tmpfile();
        saved = dup(2);
        dup2(fileno(file), 2);
    }
    ~StderrCapture() { restore(); }
    std::string text()
    {
        restore();
        std::rewind(file);
        std::string out;
        int c;
        while ((c = std::fgetc(file)) != EOF)
            out += static_cast<char>(c);
        return out;
    }

private:
    void restore()
    {
        if (saved >= 0)
        {
            std::fflush(stderr);
            dup2(saved, 2);
            close(saved);
            saved = -1;
        }
    }
    std::FILE* file = nullptr;
    int saved = -1;
};

inline int countOccurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Whether the object at `path` (compared by canonical path) is mapped into the process now.
inline bool isMapped(const std::string& path)
{
    struct Search
    {
        std::string wanted;
        bool found = false;
    } search{std::filesystem::weakly_canonical(path).string()};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            std::error_code ec;
            if (info->dlpi_name != nullptr && *info->dlpi_name &&
                std::filesystem::weakly_canonical(info->dlpi_name, ec).string() == s->wanted)
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}
} // namespace kleo::test
