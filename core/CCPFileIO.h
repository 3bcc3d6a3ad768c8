#pragma once

#include <cstddef>
#include <string>
#include <vector>

class PluginSpecific;

// Status codes of the file access. 0 is success.
namespace FileIOStatus
{
constexpr int kOk = 0;
constexpr int kBadArgument = -1;     // bad argument, or an open failed
constexpr int kShortRecord = -2;     // a chunk file ends inside a record
constexpr int kWriteRecord = -3;     // a chunk record could not be written
constexpr int kBadCount = -5;        // a count out of range in a chunk file
constexpr int kTooLong = -6;         // chunk data longer than 512 bytes
constexpr int kNotOpen = -8;         // a file handed over is not open
constexpr int kNoInput = -14;        // nothing open for reading, or no buffer
constexpr int kBadStringLength = -16; // a stored string length outside 0..255
constexpr int kNothingToClose = -20;
constexpr int kNotAllowed = -21;     // wrong state, failed file-system operation, cancelled dialog
constexpr int kEndOfData = -27;
constexpr int kWriteRefused = -29;
} // namespace FileIOStatus

// The file and folder interface behind all preset storage. Relative paths are taken inside the
// product's data folder; a relative path that is absolute or climbs out with ".." is refused.
// Fixed-width integers are big-endian. One object handles one open file at a time; every storage
// operation makes its own object with GetFileIO, opens, uses, closes and deletes it.
class CCPFileIO
{
public:
    explicit CCPFileIO(PluginSpecific* product) : product_(product) {}
    virtual ~CCPFileIO() = default;

    CCPFileIO(const CCPFileIO&) = delete;
    CCPFileIO& operator=(const CCPFileIO&) = delete;

    // A new file object bound to the product record, closed. The caller deletes it. Storage
    // (presets/), which makes the file objects, defines this and FileExists (a second object).
    static CCPFileIO* GetFileIO(PluginSpecific* product);

    virtual int OpenWithFileDialog(void* owner, char*, char*, char*) = 0;
    virtual int NewWithFileDialog(const char* proposedName, const char* extension, char*) = 0;
    virtual int Open(const char* relativePath, const char* mode) = 0;
    virtual int OpenAbsolute(const char* path, const char* mode) = 0;
    virtual int Close() = 0;
    virtual int Write(const void* data, int size, int count) = 0;
    virtual int Read(void* buffer, int size, int count) = 0;
    virtual bool IsEof() = 0;
    virtual int Delete(const char* relativePath) = 0;
    virtual int Mkdir(const char* relativeParent, const char* name) = 0;
    virtual int Rmdir(const char* relativePath) = 0;
    virtual int Rename(const char* relativeFolder, const char* oldName, const char* newName) = 0;
    virtual int Copy(const char*, const char*) = 0;
    virtual int CopyDir(const char*, const char*) = 0;
    virtual int Gets(int maximum, char* buffer) = 0;
    virtual int ScanInt(int* value) = 0;
    virtual int ScanFloat(float* value) = 0;
    virtual int ScanLong(long* value) = 0;
    // Scans the next token into buffer, which holds bufferSize bytes (at least 1): a longer token
    // is cut to bufferSize - 1 bytes and its rest skipped.
    virtual int ScanString(char* buffer, size_t bufferSize) = 0;
    virtual int GetPos(long* position) = 0;
    virtual int SetPos(long position) = 0;
    virtual int GetStatus() = 0;
    virtual void Flush() = 0;
    virtual int GetNbFiles(const char* relativeFolder) = 0;
    virtual int GetNbDir(const char* relativeFolder) = 0;
    // Fill up to maximum caller buffers of kNameBufferSize bytes (longer names are cut); answer
    // the number found, which may exceed maximum.
    virtual int GetFileList(const char* relativeFolder, int maximum, char** names) = 0;
    virtual int GetDirList(const char* relativeFolder, int maximum, char** names) = 0;
    virtual int GetAllList(const char* relativeFolder, int maximum, char** names) = 0;
    virtual void GetSavePath(std::string& out) = 0;

    // Whole names, without a count limit, for code that must act on exactly the entries found.
    enum class ListKind
    {
        files,
        folders
    };
    virtual int GetNameList(const char* relativeFolder, ListKind kind, std::vector<std::string>& names) = 0;
    // True when the relative path is a symbolic link (which folder walks never follow).
    virtual bool IsSymbolicLink(const char* relativePath) = 0;
    // Creates a file that does not exist yet with these bytes, without waiting for the disk (a
    // file in a folder just made, which replaces nothing); SyncFolder then flushes that folder's
    // entries once. Answers 0 or a failure status; an existing file is refused.
    virtual int WriteNewFile(const std::string& relativePath, const std::string& bytes)
    {
        return WriteWholeFile(relativePath, bytes, "wb");
    }
    virtual int SyncFolder(const char*) { return FileIOStatus::kOk; }

    static constexpr size_t kNameBufferSize = 256;

    int WriteShort(short value);
    int ReadShort(short& value);
    int WriteInt(int value);
    int ReadInt(int& value);
    int WriteString(const std::string& text);
    int ReadString(std::string& text);
    bool FolderExists(const char* relativeParent, const char* name);
    bool FileExists(const char* relativePath);

    // Whole-file helpers on this object (which must be closed): open, use, close. They answer
    // the first failing status.
    int WriteWholeFile(const std::string& relativePath, const std::string& bytes, const char* mode = "wb");
    // The first token of a file (and the second when asked), each at most 512 bytes; a missing
    // token gives an empty text.
    int ReadTokens(const std::string& relativePath, std::string& first, std::string* second = nullptr);

    // One level of a numbered folder tree at once: the folders <letter>0, <letter>1, ... inside
    // relativeFolder, in order, each as the tokens of its name file nameFile (ReadTokens; the
    // second token only when asked), up to the first one that is missing, is a symbolic link or
    // whose name file cannot be opened, and at most maximum of them. Answers the count, which is
    // names.size(). The preset tree reads the whole library this way at every start: a file
    // access may answer a level with far fewer steps than a folder check and an open per entry.
    struct NumberedName
    {
        std::string first;
        std::string second;
    };
    virtual int ReadNumberedNames(const std::string& relativeFolder, char letter, const char* nameFile,
                                  bool secondToken, int maximum, std::vector<NumberedName>& names);

    PluginSpecific* GetPluginSpecific() const { return product_; }

protected:
    PluginSpecific* product_;
};

// Text to float with "." as the decimal separator whatever the process locale (which it never
// changes); the usual atof syntax; 0 when the text holds no number.
float velmont_atof(const char* text);
