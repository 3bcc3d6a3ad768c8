/*
 * Moves one record at a time between memory and a borrowed file: four id bytes, two length bytes,
 * then the data. SetFile comes first; to write, SetID and SetDatas fill the record and Write sends
 * it, while Read fetches the next record and IsIdCorrect tells whether its id matched. Both
 * directions share one data buffer and length, so a Read overwrites what SetDatas stored, but it
 * leaves the id set for writing alone.
 */
#include "CChunk.h"

#include "CCPFileIO.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace FileIOStatus;

CChunk::CChunk()
{
    std::memset(id_, 0, sizeof id_);
    std::memset(work_, 0, sizeof work_);
    std::memset(data_, 0, sizeof data_);
}

int CChunk::SetID(const char* id)
{
    if (id == nullptr)
        return kBadArgument;
    // Copies up to four characters; a shorter text leaves zero bytes behind it.
    std::memset(id_, 0, sizeof id_);
    for (int i = 0; i < 4 && id[i] != '\0'; ++i)
        id_[i] = id[i];
    return kOk;
}

int CChunk::SetDatas(const char* data, unsigned short length)
{
    if (data == nullptr)
        return kBadArgument;
    if (length > kMaxData)
        return kTooLong;
    std::memcpy(data_, data, length);
    length_ = length;
    return kOk;
}

int CChunk::SetDatas(const std::string& data)
{
    // Compared before the cast to 16 bits: a text of 65537 bytes would otherwise shrink to a
    // length of 1 and pass.
    if (data.size() > kMaxData)
        return kTooLong;
    return SetDatas(data.data(), static_cast<unsigned short>(data.size()));
}

int CChunk::SetFile(CCPFileIO* file)
{
    if (file == nullptr)
        return kBadArgument;
    // The pointer is kept even when the answer is kNotOpen.
    file_ = file;
    return file->GetStatus() != 0 ? kNotOpen : kOk;
}

int CChunk::Read(const char* expectedId)
{
    if (file_ == nullptr || expectedId == nullptr)
        return kBadArgument;
    if (file_->Read(work_, 1, 4) <= 0)
        return kShortRecord;
    char expected[4] = { 0, 0, 0, 0 };
    for (int i = 0; i < 4 && expectedId[i] != '\0'; ++i)
        expected[i] = expectedId[i];
    // A wrong id is no failure: the record is still read to its end, so the file stands at the
    // next one.
    idCorrect_ = std::memcmp(work_, expected, 4) == 0;
    if (file_->Read(work_, 1, 2) <= 0)
        return kShortRecord;
    const unsigned length = unsigned(work_[0]) * 256u + unsigned(work_[1]);
    // No record the system writes holds more; a larger one cannot be held and is refused whole.
    if (length > kMaxData)
        return kTooLong;
    // An empty record skips this read, since a count of 0 would be answered with 0 and taken for a
    // short record.
    if (length > 0 && file_->Read(data_, 1, static_cast<int>(length)) <= 0)
        return kShortRecord;
    length_ = static_cast<unsigned short>(length);
    return kOk;
}

int CChunk::Write()
{
    if (file_ == nullptr)
        return kBadArgument;
    if (file_->Write(id_, 1, 4) != 0)
        return kWriteRecord;
    // High byte first: a length of 300 is stored as 1 and 44.
    const unsigned char len[2] = { static_cast<unsigned char>(length_ >> 8), static_cast<unsigned char>(length_ & 0xff) };
    if (file_->Write(len, 1, 2) != 0)
        return kWriteRecord;
    if (length_ > 0 && file_->Write(data_, 1, length_) != 0)
        return kWriteRecord;
    return kOk;
}

int CChunk::GetStringValue(char* buffer, size_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0)
        return kBadArgument;
    const size_t n = length_ < bufferSize ? length_ : bufferSize - 1;
    std::memcpy(buffer, data_, n);
    buffer[n] = '\0';
    return n == length_ ? kOk : kTooLong;
}

std::string CChunk::GetStringValue() const
{
    return std::string(data_, length_);
}

int CChunk::GetIntValue(int* value)
{
    if (value == nullptr)
        return kBadArgument;
    // Fits even after 512 bytes, as data_ has one byte more than kMaxData.
    data_[length_] = '\0';
    // "%d" syntax (white space, optional sign, digits), without the overflow of sscanf.
    char* end = nullptr;
    const long v = std::strtol(data_, &end, 10);
    // Text without a leading number leaves *value as it was, still with kOk, so callers preset it.
    if (end != data_)
        *value = static_cast<int>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
    return kOk;
}

void CChunk::Flush()
{
    if (file_ != nullptr)
        file_->Flush();
}
