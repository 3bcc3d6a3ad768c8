/*
 * Declares the shared in-memory tree and a file access whose open file lives in its own buffer.
 * MemoryDisk holds the tree in static storage, so it outlives the MemoryFileIO objects and stays
 * until clear empties it. An object goes from closed to open, for reading or for writing, and
 * back; reading_, writing_ and state_ change together in OpenAbsolute and Close.
 */
#pragma once

#include "CCPFileIO.h"

#include <map>
#include <set>
#include <string>

// A file access over an in-memory folder tree, for the fuzz targets: no disk, no GUI library,
// and a fresh tree for every input.
struct MemoryDisk
{
    // Full path to contents, with "/" between names. A file's folder need not be in folders().
    static std::map<std::string, std::string>& files();
    static std::set<std::string>& folders();
    static void clear();
};

class MemoryFileIO : public CCPFileIO
{
public:
    explicit MemoryFileIO(PluginSpecific* product) : CCPFileIO(product) {}
    // Destroying an object still open for writing stores its data, as Close does.
    ~MemoryFileIO() override
    {
        if (state_ == 0)
            Close();
    }

    int OpenWithFileDialog(void*, char*, char*, char*) override { return -21; }
    int NewWithFileDialog(const char*, const char*, char*) override { return -21; }
    int Open(const char* path, const char* mode) override { return OpenAbsolute(path, mode); }
    int OpenAbsolute(const char* path, const char* mode) override;
    int Close() override;
    int Write(const void* data, int size, int count) override;
    int Read(void* buffer, int size, int count) override;
    // True as well when nothing is open for reading.
    bool IsEof() override { return !reading_ || pos_ >= data_.size(); }
    int Delete(const char* path) override;
    int Mkdir(const char* parent, const char* name) override;
    int Rmdir(const char* path) override;
    int Rename(const char* folder, const char* oldName, const char* newName) override;
    int Copy(const char*, const char*) override { return 0; }
    int CopyDir(const char*, const char*) override { return 0; }
    int Gets(int, char* buffer) override;
    int ScanInt(int* value) override;
    int ScanFloat(float* value) override;
    int ScanLong(long* value) override;
    int ScanString(char* buffer, size_t size) override;
    int GetPos(long* position) override;
    int SetPos(long position) override;
    int GetStatus() override { return state_; }
    void Flush() override {}
    int GetNbFiles(const char* folder) override;
    int GetNbDir(const char* folder) override;
    int GetFileList(const char* folder, int maximum, char** names) override;
    int GetDirList(const char* folder, int maximum, char** names) override;
    int GetAllList(const char* folder, int maximum, char** names) override;
    void GetSavePath(std::string& out) override { out = "/memory"; }
    int GetNameList(const char* folder, ListKind kind, std::vector<std::string>& names) override;
    bool IsSymbolicLink(const char*) override { return false; }

private:
    int next(unsigned char& c);
    int scanToken(char* buffer, size_t size);
    std::string readLine();
    int copyList(const char* folder, ListKind kind, int maximum, char** names);

    std::string path_;
    std::string data_;
    // Next byte to read; at most data_.size() while reading.
    size_t pos_ = 0;
    // At most one of the two flags is set, and only while state_ is 0.
    bool reading_ = false;
    bool writing_ = false;
    // 0 while a file is open, 2 when closed.
    int state_ = 2;
};
