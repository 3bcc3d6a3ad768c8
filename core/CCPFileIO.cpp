/*
 * Builds the stored number and string formats, and a few whole-file and folder helpers, on the
 * virtual open, read, write, scan and list calls. The number and string methods work at the
 * current position of a file the caller has already opened, so reads must follow the order of the
 * writes. The whole-file helpers open and close the file themselves, and the numbered-folder walk
 * goes through the token reader. The text-to-float function stands apart and uses no file.
 */
#include "CCPFileIO.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

int CCPFileIO::ReadNumberedNames(const std::string& relativeFolder, char letter, const char* nameFile,
                                 bool secondToken, int maximum, std::vector<NumberedName>& names)
{
    names.clear();
    if (nameFile == nullptr)
        return 0;
    // Stopping at the first gap keeps each index in names equal to its folder number: with folders
    // 0, 1 and 3 present, the result is 2 entries and folder 3 is not reached.
    for (int k = 0; k < maximum; ++k)
    {
        const std::string folder = relativeFolder + "/" + letter + std::to_string(k);
        NumberedName name;
        if (IsSymbolicLink(folder.c_str())
            || ReadTokens(folder + "/" + nameFile, name.first, secondToken ? &name.second : nullptr) != 0)
            break;
        names.push_back(std::move(name));
    }
    return static_cast<int>(names.size());
}

int CCPFileIO::WriteShort(short value)
{
    // Going through the unsigned type gives negative values a fixed byte pattern: -2 becomes
    // 0xFFFE, stored as FF FE.
    const auto v = static_cast<uint16_t>(value);
    const unsigned char bytes[2] = { static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v & 0xff) };
    return Write(bytes, 1, 2);
}

int CCPFileIO::ReadShort(short& value)
{
    unsigned char bytes[2];
    const int r = Read(bytes, 1, 2);
    if (r < 0)
        return r;
    value = static_cast<short>(static_cast<uint16_t>((bytes[0] << 8) | bytes[1]));
    return 0;
}

int CCPFileIO::WriteInt(int value)
{
    const auto v = static_cast<uint32_t>(value);
    const unsigned char bytes[4] = { static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                     static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v) };
    return Write(bytes, 1, 4);
}

int CCPFileIO::ReadInt(int& value)
{
    unsigned char bytes[4];
    const int r = Read(bytes, 1, 4);
    if (r < 0)
        return r;
    // Each byte is widened to unsigned before shifting, since a top byte of 128 or more would not
    // fit a signed int. Bytes 00 00 01 2C give 300.
    value = static_cast<int>((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8)
                             | uint32_t(bytes[3]));
    return 0;
}

int CCPFileIO::WriteString(const std::string& text)
{
    int r = WriteInt(static_cast<int>(text.size()));
    if (r != 0)
        return r;
    if (!text.empty())
        r = Write(text.data(), 1, static_cast<int>(text.size()));
    return r;
}

int CCPFileIO::ReadString(std::string& text)
{
    int length = 0;
    int r = ReadInt(length);
    if (r != 0)
        return r;
    // Checked before the buffer is allocated, so a damaged length cannot ask for a huge or
    // negative size.
    if (length < 0 || length > 255)
        return FileIOStatus::kBadStringLength;
    std::string buffer(static_cast<size_t>(length), '\0');
    if (length > 0)
    {
        r = Read(buffer.data(), 1, length);
        if (r < 0)
            return r;
    }
    // The caller's text is replaced only here, so a failed read leaves it unchanged.
    text = std::move(buffer);
    return 0;
}

bool CCPFileIO::FolderExists(const char* relativeParent, const char* name)
{
    if (relativeParent == nullptr || name == nullptr)
        return false;
    std::vector<std::string> folders;
    if (GetNameList(relativeParent, ListKind::folders, folders) < 0)
        return false;
    // The comparison is exact, so a name differing only in case does not match.
    for (const auto& f : folders)
        if (f == name)
            return true;
    return false;
}

int CCPFileIO::WriteWholeFile(const std::string& relativePath, const std::string& bytes, const char* mode)
{
    int r = Open(relativePath.c_str(), mode);
    if (r != 0)
        return r;
    r = bytes.empty() ? 0 : Write(bytes.data(), 1, static_cast<int>(bytes.size()));
    // The file is closed even after a failed write, leaving the object ready for another open; the
    // write's status takes precedence over the close's.
    const int c = Close();
    return r != 0 ? r : c;
}

int CCPFileIO::ReadTokens(const std::string& relativePath, std::string& first, std::string* second)
{
    int r = Open(relativePath.c_str(), "r");
    if (r != 0)
        return r;
    // Room for 512 bytes and the terminator.
    char token[513];
    first = ScanString(token, sizeof token) == 0 ? token : "";
    if (second != nullptr)
        *second = ScanString(token, sizeof token) == 0 ? token : "";
    Close();
    return 0;
}

// Text after the number is ignored, so "0.5x" gives 0.5; null gives 0.
float velmont_atof(const char* text)
{
    if (text == nullptr)
        return 0.0f;
    // A private "C" locale object: the conversion never touches the process locale, which host
    // threads may be using at the same moment.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (cLocale == static_cast<locale_t>(nullptr))
        return static_cast<float>(std::strtod(text, nullptr));
    return static_cast<float>(strtod_l(text, nullptr, cLocale));
}
