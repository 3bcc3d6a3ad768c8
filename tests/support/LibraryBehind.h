#pragma once

// What other programs do to the preset library behind an open instance: a backup made with tar and
// restored with `rm -rf save; tar -x`, a copy by cp, presets removed by hand. Each runs as a
// program of its own in a child process (the shell), as a user's would. Also a picture of every
// file below a folder, to tell which files such a change, and the plug-in's writes after it,
// touched.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace kleo::test
{
// A shell command in a child process; true when it ran and answered 0.
inline bool runProgram(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

inline std::string quoted(const std::filesystem::path& path)
{
    std::string out = "'";
    for (char c : path.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The library folder "save" of a data folder packed into a tar archive.
inline bool archiveLibrary(const std::filesystem::path& dataFolder, const std::filesystem::path& archive)
{
    return runProgram("tar -cf " + quoted(archive) + " -C " + quoted(dataFolder) + " save");
}

// The library replaced by the archive's, as a backup is restored: removed, then unpacked.
inline bool restoreLibrary(const std::filesystem::path& dataFolder, const std::filesystem::path& archive)
{
    return runProgram("cd " + quoted(dataFolder) + " && rm -rf save && tar -xf " + quoted(archive));
}

// Every regular file below a folder, by its path relative to it, with its bytes.
inline std::map<std::string, std::string> filesBelow(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    {
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        out[std::filesystem::relative(it->path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

// The presets below a library folder by name: each preset folder's name file's first word, with
// the bytes of its other files (by file name). Two presets of one name are both kept, the second
// under the name and "#2".
inline std::map<std::string, std::map<std::string, std::string>> presetsBelow(const std::filesystem::path& library)
{
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const auto& [path, bytes] : filesBelow(library))
    {
        const std::filesystem::path file(path);
        if (file.filename() != "NomInstrument")
            continue;
        std::string name;
        for (char c : bytes)
        {
            const bool in = static_cast<unsigned char>(c) >= 33 && static_cast<unsigned char>(c) <= 122;
            if (c == '\0' || (!in && !name.empty()))
                break;
            if (in)
                name.push_back(c);
        }
        std::string key = name;
        for (int n = 2; out.count(key) != 0; ++n)
            key = name + "#" + std::to_string(n);
        auto& files = out[key];
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(library / file.parent_path(), ec))
            if (entry.is_regular_file() && entry.path().filename() != "NomInstrument")
            {
                std::ifstream in(entry.path(), std::ios::binary);
                files[entry.path().filename().string()] =
                    std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
    }
    return out;
}
}  // namespace kleo::test
