#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Text and names that come from disk, checked before anything else sees them.
//
// Lines in our files and the names of files in our folders are bytes that anyone (or a damaged
// disk) may have written. The GUI library's string type takes bytes as well-formed UTF-8 on
// trust and reads past the end of a broken sequence, so nothing read from disk becomes one of
// its strings before it passes isValidUtf8; what does not pass is left out, as a file that
// cannot be read loads nothing.
namespace kleo::disk
{
// Whether a path names a regular file (links followed), found without opening it. Every reader of
// the data folder asks this before it opens anything: opening a FIFO blocks until some other
// process writes to it, and a device such as /dev/zero never ends.
bool isRegularFile(const std::filesystem::path& file);

// The whole content of a regular file of at most maxBytes bytes. False, with nothing read, for a
// file that is missing, not a regular file (isRegularFile), larger than maxBytes or unreadable.
bool readRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& bytes);

// Well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF) with no
// NUL byte.
bool isValidUtf8(std::string_view bytes);

// The lines of a text ("\n", "\r\n" or "\r" ends a line), leaving out every line that is not
// valid UTF-8 (and then setting *leftOut, when given).
std::vector<std::string> splitValidLines(std::string_view text, bool* leftOut = nullptr);

// How much of a text file readValidLines could take.
enum class LinesRead
{
    whole,         // every line (also: an empty file)
    someLeftOut,   // lines that are not valid UTF-8 were left out
    missing,       // no such file
    notRegular,    // a folder, FIFO, device...: not opened
    tooLarge,      // above the size bound: not read
    unreadable,
};

// The lines of a text file of at most maxBytes bytes ("\n", "\r\n" or "\r" ends a line), leaving
// out every line that is not valid UTF-8. A file that is missing, not a regular file or larger
// than maxBytes gives no lines. `how` (when given) tells which of these happened.
std::vector<std::string> readValidLines(const std::filesystem::path& file, std::size_t maxBytes,
                                        LinesRead* how = nullptr);

enum class Entries
{
    files,             // everything that is not a folder (links are followed)
    folders,           // folders (or links to them)
    filesAndFolders,   // both
};

// The names of the files or folders directly inside a folder, in no particular order, leaving out
// names that are not valid UTF-8. A folder that cannot be read lists nothing.
std::vector<std::string> listNames(const std::filesystem::path& folder, Entries what);
} // namespace kleo::disk
