#pragma once

#include <string>

// Appends one record of a bank exchange file: its four-letter id, the length of its data in two
// bytes (high byte first) and the data. Tests build whole bank files from these.
inline void appendBankRecord(std::string& out, const char* id, const std::string& data)
{
    out.append(id, 4);
    out.push_back(static_cast<char>(data.size() >> 8));
    out.push_back(static_cast<char>(data.size() & 0xFF));
    out += data;
}
