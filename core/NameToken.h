#pragma once

#include "CCPFileIO.h"

#include <cstddef>

// One token of a name file from a byte source (next(c) false at the end of the data): bytes
// outside 33..122 are skipped, a zero byte ends the scan, and a token longer than bufferSize - 1
// bytes is cut, its rest skipped. kOk: token stored; kEndOfData: the data ended (token or not);
// 1: a zero byte ended a scan with no token. Every reader of the file interface scans this way.
template <typename NextByte>
int scanTokenFrom(NextByte&& next, char* buffer, std::size_t bufferSize)
{
    auto inToken = [](unsigned char b) { return b >= 33 && b <= 122; };
    std::size_t stored = 0;
    buffer[0] = '\0';
    unsigned char c = 0;
    for (;;)
    {
        if (!next(c))
            return FileIOStatus::kEndOfData;
        if (c == 0)
            return 1;
        if (inToken(c))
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
        if (!inToken(c))
            break;
    }
    buffer[stored] = '\0';
    return FileIOStatus::kOk;
}
