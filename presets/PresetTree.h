#pragma once

#include "CBank.h"
#include "CChunk.h"
#include "PresetTreeListener.h"
#include "PresetTreeSnapshot.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CCPFileIO;
class PluginSpecific;

// The in-memory picture of the preset library on disk, one per process, shared by every plug-in
// instance: real banks (factory banks first, then user banks, each group in byte-wise name order)
// and the synthetic "All" bank at the index after the last real bank, which merges the sub-banks
// of all banks by name. Every change goes to disk at once, keeps the list sorted, refills the
// "All" bank and tells the listeners.
//
// Threads. Edits, listener registration, GetBankAt and the session and repair operations belong
// to the host's main thread. The name and count queries, GetPresetOrigin and the two openers of a
// preset's parameter file may be called from any thread: they read the snapshot published after
// the last change, never the live lists, and take no lock that an edit holds.
class PresetTree
{
public:
    explicit PresetTree(PluginSpecific* product);
    ~PresetTree();
    PresetTree(const PresetTree&) = delete;
    PresetTree& operator=(const PresetTree&) = delete;

    // ---- listeners (main thread)
    void AddPresetTreeListener(PresetTreeListener* listener);
    void RemovePresetTreeListener(PresetTreeListener* listener);
    void NotifyBankList();
    void NotifySubBankList();
    void NotifyPresetList();
    void ClearAll();

    // ---- queries (any thread)
    int GetNbBank() const;
    int GetNbrFichiers() const;
    int SearchBankName(const char* name) const;
    int GetNbrBanque(int bank) const { return GetNbSubBank(bank); }
    int GetNbSubBank(int bank) const;
    int GetNbrInstrument(int bank, int subBank) const { return GetNbPresets(bank, subBank); }
    int GetNbPresets(int bank, int subBank) const;
    // Names as text: "All" for the "All" bank, "Error" when the target is missing.
    std::string lectureNomFichier(int bank) const { return GetBankName(bank); }
    std::string lectureNomBanque(int bank, int subBank) const { return GetSubBankName(bank, subBank); }
    std::string lectureNomInstrument(int bank, int subBank, int preset) const
    {
        return GetPresetName(bank, subBank, preset);
    }
    std::string GetBankName(int bank) const;
    std::string GetSubBankName(int bank, int subBank) const;
    std::string GetPresetName(int bank, int subBank, int preset) const;
    // The same names copied into a caller buffer of size bytes (cut to fit, always ended by a
    // zero byte); 0, or -1 when the target is missing (the buffer then holds "Error", cut to fit).
    int GetBankName(int bank, char* out, size_t size) const;
    int GetSubBankName(int bank, int subBank, char* out, size_t size) const;
    int GetPresetName(int bank, int subBank, int preset, char* out, size_t size) const;
    bool IsBankWritable(int bank) const;
    // Where a preset listed at these indices really lives (for a real bank, the same indices).
    bool GetPresetOrigin(int bank, int subBank, int preset, int& originBank, int& originSubBank,
                         int& originPreset) const;
    std::shared_ptr<const PresetTreeSnapshot> GetSnapshot() const;

    // ---- main-thread access to the live objects
    // The bank at an index (the "All" bank for index n); null for an index that addresses nothing.
    CBank* GetBankAt(int bank);

    // ---- edits (main thread). 0 on success, -1 when the target is missing or is the "All"
    // bank, otherwise the first failing status of the folder operations.
    int AddBank(CBank* bank, bool writeFiles);
    // The names are in-out buffers of nameSize bytes each: on return each holds the name actually
    // given, a requested name followed by a number when it was taken ("Default" and a number for
    // an empty request), always short enough to fit its buffer.
    int CreerRepertoireFichier(char* bankName, char* subBankName, char* presetName, size_t nameSize);
    int CreerRepertoireBanque(char* subBankName, char* presetName, int bank, size_t nameSize);
    int CreerRepertoireInstrument(char* presetName, int bank, int subBank, size_t nameSize);
    int EcritureNomFichier(const char* name, int bank);
    int EcritureNomBanque(const char* name, int bank, int subBank);
    int EcritureNomInstrument(const char* name, int bank, int subBank, int preset);
    int SuprimeRepertoireFichier(int bank) { return DeleteBank(bank); }
    int SuprimeRepertoireBanque(int bank, int subBank) { return DeleteSubBank(bank, subBank); }
    int SuprimeRepertoireInstrument(int bank, int subBank, int preset) { return DeletePreset(bank, subBank, preset); }
    int DeleteBank(int bank);
    int DeleteSubBank(int bank, int subBank);
    int DeletePreset(int bank, int subBank, int preset);
    int Sort();
    int RefreshBankAll();

    // ---- on-disk tree
    std::string getBankPath(int bank) const;
    int CreateBankFile(const char* name, int folder);
    int SetBankFileName(const char* name, int bank);
    int SetSubBankFileName(const char* name, int bank, int subBank);
    int SetPresetFileName(const char* name, int bank, int subBank, int preset);
    int DeleteBankFile(int bank);
    int SortFiles();
    int RenameFileTemp(int oldNumber, int newNumber);
    int RenameFile(int number);
    // A preset's parameter file opened for reading or writing, owned by the caller (who closes
    // and deletes it); null when it cannot be opened or the tree holds no such preset. Any thread.
    CCPFileIO* OuvrirFichierMultiPatchLecture(int bank, int subBank, int preset);
    CCPFileIO* OuvrirFichierMultiPatchEcriture(int bank, int subBank, int preset);

    // ---- tree cache and sessions (main thread)
    int BuildTreeFile(bool build);
    // Without a file: reads the cache, or builds from the folders when there is none or the
    // rebuild flag is set. With an open file: reads it as a cache.
    int BuildTreeCache(CCPFileIO* file = nullptr);
    void CheckSessionFileLaunch();
    void CheckSessionFileQuit();
    int GetNbSessions();
    void FileSessionModified();
    bool IsMSFExisting(int session);
    int CreateMSF(int session);
    int RemoveMSF(int session);
    void UpdateSessionTree();

    // ---- repair pass (main thread)
    int CheckRootDir();
    int CheckBankDir(int bank);
    int CheckSubBankDir(int bank, int subBank);
    int CheckPresetDir(int bank, int subBank, int preset);

    bool GetRebuildFlag() const { return rebuild_; }
    void SetRebuildFlag(bool rebuild) { rebuild_ = rebuild; }
    int GetSessionNumber() const { return sessionNumber_; }
    const char* GetVersionTag() const { return version_; }
    PluginSpecific* GetPluginSpecific() const { return product_; }

    static bool CompareBanks(const CBank* a, const CBank* b);

private:
    int FillBankAll();
    void publishSnapshot();
    CBank* realBank(int bank) const;
    CCPFileIO* openPresetFile(int bank, int subBank, int preset, const char* mode);
    int readCache(CCPFileIO* file);
    int checkLevel(const std::string& folder, const char* keptFile, const char* defaultName, char letter,
                   std::vector<std::string>& numbered);
    std::string root() const;

    std::vector<std::unique_ptr<CBank>> banks_;
    std::vector<PresetTreeListener*> listeners_;
    CBank all_;
    int sessionNumber_ = 1;
    char version_[5] = { '0', '0', '0', '0', '\0' };
    CChunk chunk_;
    bool rebuild_ = false;
    bool updating_ = false;
    PluginSpecific* product_;
    std::atomic<std::shared_ptr<const PresetTreeSnapshot>> snapshot_;
};
