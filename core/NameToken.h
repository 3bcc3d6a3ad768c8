#pragma once

#include "CCPFileIO.h"

#include <cstddef>
#include <string_view>

// The bytes a token of the text files is made of (names, and the lines of a preset's "Parametres").
constexpr bool isTokenByte(unsigned char b)
{
    return b >= 33 && b <= 122;
}

// One token of a name file from a byte source (next(c) false at the end of the data): bytes
// outside 33..122 are skipped, a zero byte ends the scan, and a token longer than bufferSize - 1
// bytes is cut, its rest skipped. kOk: token stored; kEndOfData: the data ended (token or not);
// 1: a zero byte ended a scan with no token. Every reader of the file interface scans this way.
template <typename NextByte>
int scanTokenFrom(NextByte&& next, char* buffer, std::size_t bufferSize)
{
    std::size_t stored = 0;
    buffer[0] = '\0';
    unsigned char c = 0;
    for (;;)
    {
        if (!next(c))
            return FileIOStatus::kEndOfData;
        if (c == 0)
            return 1;
        if (isTokenByte(c))
            break;
    }
    for (;;)
    {
        if (stored + 1 < bufferSize)
            buffer[stored++] = static_cast<char>(c);
        if (!next(c) || c == 0)
        {
            buffer[stored] = '\0';
            return FileIOStatus::kEndOfData;
        }
        if (!isTokenByte(c))
            break;
    }
    buffer[stored] = '\0';
    return FileIOStatus::kOk;
}

// The lines of a preset's "Parametres" are a first token and what follows it. Every reader of the
// file skips the rest of a line whose first token is "Nom" (the header's name lines) or begins
// with '#' (a comment).
inline bool isSkippedLineStart(std::string_view token)
{
    return token == "Nom" || (!token.empty() && token.front() == '#');
}

// What a writer may put as one token of such a line: 1 to maxBytes token bytes, so that it adds
// or shifts no token and no line.
inline bool isWholeToken(std::string_view text, std::size_t maxBytes)
{
    if (text.empty() || text.size() > maxBytes)
        return false;
    for (const char c : text)
        if (!isTokenByte(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// What a writer may put first on such a line: a whole token that no reader skips, so that what is
// written is read back.
inline bool isLineStartToken(std::string_view text, std::size_t maxBytes)
{
    return isWholeToken(text, maxBytes) && !isSkippedLineStart(text);
}
