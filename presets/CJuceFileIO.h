#pragma once

#include "CCPFileIO.h"

#include <juce_core/juce_core.h>

#include <memory>

// The file access on the GUI library's files and streams. Reads go through a 4,096-byte buffer.
// A file opened for writing is written beside its target (a hidden temporary sibling, through a
// 32,768-byte buffer) and moved over the target only by a successful Close, so the old content is
// never lost to a failed or interrupted write.
class CJuceFileIO : public CCPFileIO
{
public:
    explicit CJuceFileIO(PluginSpecific* product);
    ~CJuceFileIO() override;

    int OpenWithFileDialog(void* owner, char*, char*, char*) override;
    int NewWithFileDialog(const char* proposedName, const char* extension, char*) override;
    int Open(const char* relativePath, const char* mode) override;
    int OpenAbsolute(const char* path, const char* mode) override;
    int Close() override;
    int Write(const void* data, int size, int count) override;
    int Read(void* buffer, int size, int count) override;
    bool IsEof() override;
    int Delete(const char* relativePath) override;
    int Mkdir(const char* relativeParent, const char* name) override;
    int Rmdir(const char* relativePath) override;
    int Rename(const char* relativeFolder, const char* oldName, const char* newName) override;
    int Copy(const char*, const char*) override { return 0; }
    int CopyDir(const char*, const char*) override { return 0; }
    int Gets(int maximum, char* buffer) override;
    int ScanInt(int* value) override;
    int ScanFloat(float* value) override;
    int ScanLong(long* value) override;
    int ScanString(char* buffer, size_t bufferSize) override;
    int GetPos(long* position) override;
    int SetPos(long position) override;
    int GetStatus() override { return state_; }
    void Flush() override;
    int GetNbFiles(const char* relativeFolder) override;
    int GetNbDir(const char* relativeFolder) override;
    int GetFileList(const char* relativeFolder, int maximum, char** names) override;
    int GetDirList(const char* relativeFolder, int maximum, char** names) override;
    int GetAllList(const char* relativeFolder, int maximum, char** names) override;
    void GetSavePath(std::string& out) override;
    int GetNameList(const char* relativeFolder, ListKind kind, std::vector<std::string>& names) override;
    bool IsSymbolicLink(const char* relativePath) override;
    int WriteNewFile(const std::string& relativePath, const std::string& bytes) override;
    int SyncFolder(const char* relativeFolder) override;
    // Resolves the folder once and reads each entry relative to it: a folder check, a type check,
    // an open and a read per entry, no path built through the GUI library's strings.
    int ReadNumberedNames(const std::string& relativeFolder, char letter, const char* nameFile, bool secondToken,
                          int maximum, std::vector<NumberedName>& names) override;

    // The wildcard of the open dialog for a bank-file extension.
    static juce::String makeOpenWildcard(const juce::String& extension);

    static constexpr int kOpen = 0;
    static constexpr int kClosed = 2;

private:
    juce::File dataFolder() const;
    // The file at a path relative to the data folder; false for a path that is absolute or holds
    // a ".." component, which would lead outside it.
    bool resolve(const char* relativePath, juce::File& out) const;
    // Reads the rest of the current line with its line end; keeps at most keep bytes of its text.
    std::string readLine(size_t keep);
    // 0: token stored; -27: the data ended (token or not); 1: a zero byte ended a scan with no token.
    int scanToken(char* buffer, size_t bufferSize);
    int listNames(const char* relativeFolder, int what, std::vector<std::string>& names);
    int copyList(const char* relativeFolder, int what, int maximum, char** names);
    void discardOutput();

    std::unique_ptr<juce::FileOutputStream> out_;
    std::unique_ptr<juce::InputStream> in_;
    juce::File target_;
    juce::File temporary_;
    bool writeFailed_ = false;
    int state_ = kClosed;
};
