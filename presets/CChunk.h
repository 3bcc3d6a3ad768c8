#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CCPFileIO;

// One record of a chunk file: four ASCII characters, a 16-bit big-endian length and at most 512
// bytes of text data. One object is reused for every record of a file; it never owns the file.
class CChunk
{
public:
    static constexpr unsigned short kMaxData = 512;

    CChunk();
    ~CChunk() = default;
    CChunk(const CChunk&) = delete;
    CChunk& operator=(const CChunk&) = delete;

    int SetID(const char* id);
    // -6 for more than 512 bytes: the record then keeps its previous data and length.
    int SetDatas(const char* data, unsigned short length);
    int SetDatas(const std::string& data);
    int SetFile(CCPFileIO* file);
    // 0, -1 (no file), -2 (the file ends inside the record) or -6 (a stored length above 512,
    // refused without reading its data).
    int Read(const char* expectedId);
    bool IsIdCorrect() const { return idCorrect_; }
    int Write();
    // Copies the data and a closing zero byte into buffer, which holds bufferSize bytes; data that
    // does not fit is cut (the result is then -6).
    int GetStringValue(char* buffer, size_t bufferSize);
    std::string GetStringValue() const;
    int GetIntValue(int* value);
    void Flush();

    unsigned short GetLength() const { return length_; }
    const char* GetID() const { return id_; }
    const char* GetData() const { return data_; }

private:
    char id_[4];
    unsigned short length_ = 0;
    unsigned char work_[kMaxData];
    CCPFileIO* file_ = nullptr;
    bool idCorrect_ = false;
    char data_[kMaxData + 1];
};
