/*
 * Bytes from disk pass two gates here before a caller gets them: the file must be regular and
 * within a size bound, and its lines must be well-formed UTF-8. readValidLines runs the whole
 * path, from the kind and size checks through readRegularFile to splitValidLines, and reports the
 * first obstacle it meets. listNames puts directory entry names through the same text check. The
 * functions share no state, and file system queries take a std::error_code, so their failures
 * become results instead of exceptions.
 */
#include "KleoDiskText.h"

#include <fstream>
#include <system_error>

namespace kleo::disk
{
bool isRegularFile(const std::filesystem::path& file)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

bool readRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    if (!isRegularFile(file))
        return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > maxBytes)
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    // One byte beyond the size is asked for, so a file that grew past the bound since its size
    // was taken is refused rather than cut there.
    std::string all(static_cast<std::size_t>(size) + 1, '\0');
    // Reading a file of 10 bytes asks for 11, so a normal read ends at the end of the file with
    // failbit set. That is why gcount gives the length and only bad() counts as an error.
    in.read(all.data(), static_cast<std::streamsize>(all.size()));
    all.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad() || all.size() > maxBytes)
        return false;
    bytes = std::move(all);
    return true;
}

bool isValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end)
    {
        const unsigned char c = *p;
        if (c == 0)
            return false;
        if (c < 0x80)
        {
            ++p;
            continue;
        }
        int more = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (c >= 0xc2 && c <= 0xdf)
        {
            more = 1;
            code = c & 0x1f;
            least = 0x80;
        }
        else if (c >= 0xe0 && c <= 0xef)
        {
            more = 2;
            code = c & 0x0f;
            least = 0x800;
        }
        else if (c >= 0xf0 && c <= 0xf4)
        {
            more = 3;
            code = c & 0x07;
            least = 0x10000;
        }
        else
            return false;  // a continuation byte where a character starts, or a lead byte never used
        // The lead byte is part of end - p, so a two-byte character with only its lead left (1 <=
        // 1) is refused before p[1] is read.
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i)
        {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3f);
        }
        // Correct byte patterns can still carry a forbidden value: E0 80 AF decodes to 0x2F, below
        // the 0x800 a three-byte form must reach, and ED A0 80 gives the surrogate 0xD800.
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        p += more + 1;
    }
    return true;
}

std::vector<std::string> splitValidLines(std::string_view all, bool* leftOut)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < all.size())
    {
        std::size_t end = all.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = all.size();
        const std::string_view line = all.substr(start, end - start);
        if (isValidUtf8(line))
            lines.emplace_back(line);
        else if (leftOut != nullptr)
            *leftOut = true;
        start = end + 1;
        // In "a\r\nb" the break is at 1 and start moves to 2, then to 3 here; otherwise the pair
        // would yield an extra empty line. A break at the very end adds no line.
        if (end < all.size() && all[end] == '\r' && start < all.size() && all[start] == '\n')
            ++start;
    }
    return lines;
}

std::vector<std::string> readValidLines(const std::filesystem::path& file, std::size_t maxBytes, LinesRead* how)
{
    LinesRead result = LinesRead::whole;
    std::vector<std::string> lines;
    std::error_code ec;
    std::string all;
    // This comes first because isRegularFile is also false for a missing file.
    if (!std::filesystem::exists(file, ec))
        result = LinesRead::missing;
    else if (!isRegularFile(file))
        result = LinesRead::notRegular;
    else if (const auto size = std::filesystem::file_size(file, ec); !ec && size > maxBytes)
        result = LinesRead::tooLarge;
    else if (!readRegularFile(file, maxBytes, all))
        result = LinesRead::unreadable;
    else
    {
        bool leftOut = false;
        lines = splitValidLines(all, &leftOut);
        if (leftOut)
            result = LinesRead::someLeftOut;
    }
    if (how != nullptr)
        *how = result;
    return lines;
}

std::vector<std::string> listNames(const std::filesystem::path& folder, Entries what)
{
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    // An error in mid-listing ends the loop, and the names gathered so far are still returned.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    {
        // The name as the bytes on disk: never decoded before it is checked.
        std::string name = it->path().filename().native();
        if (!isValidUtf8(name))
            continue;
        std::error_code kindError;
        // A link whose target is gone answers false here, so it is listed among the files.
        const bool folder = it->is_directory(kindError);
        if (what == Entries::filesAndFolders || (what == Entries::folders) == folder)
            names.push_back(std::move(name));
    }
    return names;
}
} // namespace kleo::disk
