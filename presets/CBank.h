#pragma once

#include "CChunk.h"
#include "CSubBank.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CCPFileIO;
class PluginSpecific;

// A bank: a named list of sub-banks, stored as folder P<i> of the preset root ("save"). It carries
// the folder operations of its sub-banks and both directions of the bank exchange file.
class CBank
{
public:
    // The word after a factory bank's name, in its name file and in a whole bank's exchange file.
    static constexpr const char* kFactoryMark = "FACTORY";

    explicit CBank(PluginSpecific* product);
    CBank(const CBank&) = delete;
    CBank& operator=(const CBank&) = delete;
    ~CBank() = default;

    int SetName(const char* name);
    const char* GetName() const { return name_.c_str(); }
    int GetNbSubBank() const { return static_cast<int>(subBanks_.size()); }
    CSubBank* GetSubBankAt(int index) const;
    int SearchSubBankName(const char* name) const;
    int GetIndex() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    bool IsUser() const { return user_; }
    void SetUser(bool user) { user_ = user; }
    const char* GetVersion() const { return version_; }
    PluginSpecific* GetPluginSpecific() const { return product_; }

    // Appends the sub-bank (taking ownership) with the index of its new position; with
    // createFiles, creates its folder and name file and answers their status. A sub-bank whose
    // folder could not be made is taken out again and deleted.
    int AddSubBank(CSubBank* subBank, std::string bankPath, bool createFiles);
    // Deletes the folder of the sub-bank at position j, then takes it out of the list; it goes to
    // *removed when given, else it is deleted. Answers the folder deletion's status.
    int RemoveSubBankAt(std::string bankPath, int j, std::unique_ptr<CSubBank>* removed = nullptr);
    // Empties the list; the sub-banks go to *removed when given, else they are deleted (a listing
    // sub-bank never deletes the presets it lists).
    int RemoveAllSubBank(std::vector<std::unique_ptr<CSubBank>>* removed = nullptr);
    int Sort(std::string bankPath);

    int CreateSubBankFile(const char* name, std::string bankPath, int j);
    // j is a list position; the folder deleted is that sub-bank's own.
    int DeleteSubBankFile(std::string bankPath, int j);
    int SortFiles(std::string bankPath);
    static int RenameFileTemp(PluginSpecific* product, std::string bankPath, int oldIndex, int newIndex);
    static int RenameFile(PluginSpecific* product, std::string bankPath, int j);

    // Counting on disk stops at the first gap; this only bounds a walk over a pathological folder.
    static constexpr int kMaxFolders = 1000000;
    static int IsBankExisting(PluginSpecific* product, int i);
    static int GetNbBank(PluginSpecific* product);
    static int IsSubBankExisting(PluginSpecific* product, std::string bankPath, int j);
    static int GetNbSubBankFile(PluginSpecific* product, std::string bankPath);
    static int IsPresetExisting(PluginSpecific* product, std::string bankPath, int j, int k);
    static int GetNbPrstFile(PluginSpecific* product, std::string bankPath, int j);

    // Exchange file. ExportBank writes bank i of the folder root into the open file: type 0 the
    // whole bank, 1 its sub-bank j, 2 preset k of sub-bank j. ImportBank reads an exchange file
    // into this new bank and writes it as a new bank folder. Both answer 0 or a failure status.
    // A whole factory bank is exported, and imported again, as a factory bank.
    int ExportBank(CCPFileIO* file, int type, std::string root, int i, int j, int k);
    int ImportBank(std::string root, CCPFileIO* file);
    // The reading half of ImportBank: the file into this new bank, nothing written to disk.
    int ReadExchangeFile(CCPFileIO* file);

    // What StreamImport came to.
    struct StreamOutcome
    {
        int status = 0;          // 0: the whole bank is written
        bool fileFault = false;  // the exchange file is unreadable or not a well-formed bank file
        bool notABank = false;   // its second record is not "BANK" (the import alert's case)
        int writeError = 0;      // the errno of the write that failed; -1 when the system gave none
        bool stopped = false;    // the stop flag ended it
    };
    // An import whose memory does not grow with the file: reads the exchange file record by record
    // and writes each preset into bankPath (an existing empty folder, relative to the data folder)
    // as soon as it is read; this new bank keeps the names only, no parameters. Sub-banks and
    // presets first, then the folder is synced and the name file written last, as WriteBankFolder
    // does. Shows no alert (it may run on any thread) and removes nothing: after a failure the
    // caller disposes of the folder. Stops between two presets once the stop flag is set.
    StreamOutcome StreamImport(CCPFileIO* file, const std::string& bankPath);
    // The number of presets of an exchange file, read without keeping them, counting no further
    // than limit + 1; a negative status when the file is not a well-formed bank file.
    int CountPresets(CCPFileIO* file, int limit);
    void ErrImportMsg();

    int CreateExportFile();
    int ExportSubBanks(int j);
    int ExportPresets(int j, int k);
    int ExportParams(int j, int k, int n);
    // Reads sub-bank folder j (only its preset k when k >= 0) into a new sub-bank of this bank.
    int FillSubBankFromPresets(const std::string& bankPath, int j, int k);
    // Reads preset folder k of sub-bank folder j into preset.
    int FillPresetsFromPresets(CPreset* preset, const std::string& bankPath, int j, int k);
    int FillBank(int count);
    int FillSubBanks(CSubBank* subBank, int j, int count);
    int FillPresets(CPreset* preset, int j, int k, int count);
    int CreateBankDirectory();
    // The writing half of CreateBankDirectory into an existing empty folder (relative to the data
    // folder): sub-banks and presets, then the name file; a failure removes the folder.
    int WriteBankFolder(const std::string& bankPath);
    // Moves a folder that WriteBankFolder wrote elsewhere in the data folder into the library,
    // as its next free bank number (CreateBankDirectory's number), in one rename.
    int AdoptBankFolder(const std::string& writtenPath);
    // A write under way stops between two presets once this flag is set (failing).
    void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
    int WriteSubBank(const std::string& bankPath, int j);
    int WritePresets(const std::string& bankPath, int j, int k);

    static std::string BankPath(PluginSpecific* product, int i);

private:
    int writeRecord(const char* id, const std::string& data);
    int readRecord(const char* expectedId);
    // The exchange file's first three records: version, name (and factory mark), sub-bank count.
    int readHeader(CCPFileIO* file, int& subBanks, bool& notABank);
    // One preset's records after its name: its "Parametres" text, one line per parameter.
    int readPresetLines(std::string& lines);
    // One parameter's two records, its id and its value, each a single token.
    int readParam(std::string& id, std::string& value);

    std::vector<std::unique_ptr<CSubBank>> subBanks_;
    char version_[5] = { '0', '0', '0', '0', '\0' };
    CChunk chunk_;
    int index_ = -1;
    bool user_ = true;
    PluginSpecific* product_;
    const std::atomic<bool>* stop_ = nullptr;
    std::string name_ = "Bank?";
};
