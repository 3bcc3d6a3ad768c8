#pragma once

#include "CCPFileIO.h"

#include <cstddef>
#include <string>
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

// The longest token a name file is read back with (the readers' buffers hold it and a zero byte).
constexpr std::size_t kNameTokenBytes = 512;

// The first token of a text as a reader scans the same bytes from a file: a zero byte ends the
// text, a token is cut at kNameTokenBytes; empty when there is none.
inline std::string firstTokenOf(std::string_view text)
{
    std::size_t at = 0;
    auto next = [&](unsigned char& c) {
        if (at >= text.size())
            return false;
        c = static_cast<unsigned char>(text[at++]);
        return true;
    };
    char token[kNameTokenBytes + 1];
    scanTokenFrom(next, token, sizeof token);
    return token;
}

// The lines of a preset's "Parametres" are a first token and what follows it. The readers of the
// file skip the rest of a line whose first token is "Nom" (the header's name lines) or begins with
// '#' (a comment): the plug-in's before the first parameter, the bank export's anywhere.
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
