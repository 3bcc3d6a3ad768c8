#pragma once

#include "CBank.h"
#include "CChunk.h"
#include "PresetTreeListener.h"
#include "PresetTreeSnapshot.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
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
// Other processes and builds. Every process that loads the plug-in, and each of the instrument
// and effect builds inside one process, holds a tree of its own over the same folders, which
// address banks, sub-banks and presets by number. Edits therefore run inside a WriteScope: it
// holds the library's lock file (an exclusive lock between processes and between the builds'
// trees) and, when the library's change stamp (kept in that file) differs from the one this tree
// last saw, first reads the tree again from the folders, telling the listeners, so no write lands
// on the folder numbers of an older tree. An edit addressed by index that had to re-read the tree
// is refused with kTargetMoved (its indices were chosen in the older tree); callers that follow
// their target by name open the scope themselves first, find it again, then edit. An edit that
// changed the folders gives the stamp a new value when its outermost scope ends.
//
// Other programs. A file manager, a backup restored with tar, a copy by hand change the folders
// without the lock or its stamp. The tree keeps what it saw of the folders it lists (the library
// folder, each bank and sub-bank folder: identity and change time, which no program can set), and
// the outermost scope looks at them all; a changed folder has its level's names read again, and
// a scope given a Target also reads the names of the levels it is about to write. When the disk
// no longer says what the tree says, the scope reads the tree again, as for another tree's
// change. The host's main-thread calls look at a few of those folders each (FollowFolders), so a
// listing follows such changes within a few calls without reading the library.
//
// Gaps. A walk counts each level up to the first missing number. A level whose numbering goes on
// after a gap (a preset folder removed by hand) has its gap closed under the lock: the folders
// after it take the next numbers, the walk is made again, and files that name presets by their
// places (the sound map's cache) follow the new numbers through the handler below.
//
// Threads. Edits, listener registration, GetBankAt and the session and repair operations belong
// to the host's main thread. The name and count queries, GetPresetOrigin and the two openers of a
// preset's parameter file may be called from any thread: they read the snapshot published after
// the last change, never the live lists, and take no lock that an edit holds.
class PresetTree
{
public:
    using PresetsMovedHandler = void (*)(PluginSpecific* product, const PresetTreeSnapshot& before,
                                         const PresetTreeSnapshot& after);

    // The handler is known from the start, as the first walk may already close gaps.
    explicit PresetTree(PluginSpecific* product, PresetsMovedHandler handler = nullptr);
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

    // ---- guard of the library against other trees (main thread)
    static constexpr int kLibraryBusy = -40;  // another process kept the library locked too long
    static constexpr int kTargetMoved = -41;  // the library changed since the caller chose its target
    // The lock file in the data folder; its bytes are the library's change stamp.
    static constexpr const char* kLockFileName = "library.lock";
    // What a command is about to write, in the tree's indices: the bank list, the sub-bank list of
    // bank (when not negative) and the preset list of its sub-bank subBank (when not negative).
    // The outermost scope reads those levels' names from the disk before the command goes on.
    struct Target
    {
        int bank = -1;
        int subBank = -1;
    };
    // Holds the library for the length of one command; scopes nest (only the outermost locks,
    // re-reads and stamps). wait false gives up at once when another tree holds the lock.
    class WriteScope
    {
    public:
        explicit WriteScope(PresetTree& tree, bool wait = true) : WriteScope(tree, nullptr, wait) {}
        WriteScope(PresetTree& tree, const Target& target, bool wait = true) : WriteScope(tree, &target, wait) {}
        ~WriteScope() { tree_.EndWrite(); }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;
        int status() const { return status_; }
        bool ok() const { return status_ == 0; }
        // This scope is the outermost and had to read the tree again (another tree changed the
        // library); an inner scope's caller chose its target after that.
        bool reloaded() const { return reloaded_; }

    private:
        WriteScope(PresetTree& tree, const Target* target, bool wait)
            : tree_(tree), outermost_(tree.writeDepth_ == 0), status_(tree.BeginWrite(wait, target)),
              reloaded_(outermost_ && tree.reloaded_)
        {
        }
        PresetTree& tree_;
        bool outermost_;
        int status_;
        bool reloaded_;
    };
    int BeginWrite(bool wait = true, const Target* target = nullptr);
    void EndWrite();
    // Whether another tree changed the library since this one last read or wrote it.
    bool LibraryChanged() const;
    // The library's change stamp as the lock file holds it now (empty before the first change);
    // false when the lock file is there but cannot be read, which says nothing.
    bool LibraryStamp(std::string& stamp) const;
    // Replaces the banks by what the folders hold now, refills the "All" bank and tells the
    // listeners (bank, sub-bank and preset lists); 0 or the status of the folder walk. Presets
    // found again in their folders under their names stay the same presets (CPreset::GetKey).
    // A gap the walk finds is closed (the library is held for it).
    int ReloadFromFolders();

    // ---- changes that no plug-in made (main thread)
    // How many of the listed folders one FollowFolders looks at, besides the library folder.
    static constexpr size_t kFoldersPerLook = 4;
    // Whether the library folder, or one of the next `budget` folders the tree lists (in turn from
    // call to call), is not as the tree last saw it: one stat each, no name read.
    bool FoldersMayHaveChanged(size_t budget);
    // Whether the folders of this preset (the library's, its bank's and its sub-bank's) are not as
    // the tree last saw them, or its name file no longer holds its name: a few stats and one read.
    bool PresetMayHaveMoved(int bank, int subBank, int preset);
    // At the host's main-thread calls: when FoldersMayHaveChanged (or a gap is still open) and the
    // library is free, reads the changed levels' names and, where the disk no longer says what the
    // tree says, the whole tree again (the listeners hear of it). Answers whether it was read again.
    bool FollowFolders(size_t budget = kFoldersPerLook);

    // Any thread (every instance that joins the tree sets it, maybe on a host thread of its own).
    void SetPresetsMovedHandler(PresetsMovedHandler handler) { movedHandler_.store(handler); }

    // ---- edits (main thread). 0 on success, -1 when the target is missing or is the "All"
    // bank, kLibraryBusy or kTargetMoved (above), otherwise the first failing status of the
    // folder operations.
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
    // Writes the cache from the folders (and with build, fills the tree from them on the way).
    int BuildTreeFile(bool build);
    // Whether the cache on disk is still the one this tree last wrote from the folders (or found
    // to describe them at its start), and nothing has changed the library since: no edit of any
    // tree (the library's change stamp is the one read before that walk), none of this tree's
    // own, no repair pass, and the file itself neither replaced nor touched. Also false when this
    // process is the only session, whose next start reads the cache without asking the folders.
    bool CacheIsCurrent();
    // Whether the cache (just read into the tree) still describes the folders without reading
    // them: it carries the date of the walk that wrote it, and nothing that walk read has changed
    // since (the change times of the numbered folders and name files, which no program can set).
    bool CacheDescribesFolders() const;
    // Without a file: reads the cache, or builds from the folders when there is none, the
    // rebuild flag is set, the cache is damaged, or (without the quit marker) it no longer
    // describes the folders. With an open file: reads it as a cache. A cache is believed only
    // when it is exactly what the writer writes for the tree it describes: each record under its
    // own identifier, counts as the writer spells them, and at its end the checksum record of
    // every record before it (kCacheDamaged otherwise).
    int BuildTreeCache(CCPFileIO* file = nullptr);
    static constexpr int kCacheDamaged = -42;
    // The cache's last record: the checksum of the records before it (their bytes as written:
    // identifier, length, data), as 16 hexadecimal digits. A reader that counts its records
    // (an older instance) stops before it.
    static constexpr const char* kChecksumRecord = "CSUM";
    // The checksum record for these records' bytes, as the writer appends it.
    static std::string CacheChecksumRecord(const std::string& records);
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

    // The check of a large cache against the folders (CacheDescribesFolders) runs on up to this
    // many threads, one for each this many presets.
    static constexpr size_t kLookupThreads = 4;
    static constexpr size_t kPresetsPerLookupThread = 1000;

private:
    // What the tree last saw of one folder it lists: the library folder (bank -1), a bank folder
    // (subBank -1) or a sub-bank folder, by their indices in the tree.
    struct FolderSeen
    {
        std::string path;  // absolute
        int bank = -1, subBank = -1;
        std::uint64_t device = 0, inode = 0;
        std::int64_t seconds = 0, nanoseconds = 0;
        std::uint64_t links = 0;  // the folder's link count (not compared)
        bool seen = false;        // the folder could be looked at
        template <typename Stat>
        static FolderSeen of(std::string path, int bank, int subBank, const Stat& st)
        {
            FolderSeen f;
            f.path = std::move(path);
            f.bank = bank;
            f.subBank = subBank;
            f.device = static_cast<std::uint64_t>(st.st_dev);
            f.inode = static_cast<std::uint64_t>(st.st_ino);
            f.seconds = static_cast<std::int64_t>(st.st_ctim.tv_sec);
            f.nanoseconds = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
            f.links = static_cast<std::uint64_t>(st.st_nlink);
            f.seen = true;
            return f;
        }
        bool same(const FolderSeen& o) const
        {
            return seen && o.seen && device == o.device && inode == o.inode && seconds == o.seconds
                && nanoseconds == o.nanoseconds;
        }
    };
    // A level whose numbering goes on after the walk's end: folders `letter` + n for n past `end`
    // (in folder, relative to the data folder) while `letter` + end is missing. bank and subBank
    // name the level's owner in the tree (-1 for none).
    struct Gap
    {
        std::string folder;
        char letter = 'P';
        int end = 0;
        int bank = -1, subBank = -1;
    };
    // One folder given another number to close a gap, by the tree's indices after the walk that
    // followed: level 0 a bank, 1 a sub-bank of bank, 2 a preset of bank's sub-bank subBank.
    struct FolderMove
    {
        int level = 0;
        int bank = -1, subBank = -1;
        int from = 0, to = 0;
    };

    int FillBankAll();
    void publishSnapshot();
    static bool presetsMoved(const PresetTreeSnapshot& before, const PresetTreeSnapshot& after);
    CBank* realBank(int bank) const;
    CCPFileIO* openPresetFile(int bank, int subBank, int preset, const char* mode);
    int readCache(CCPFileIO* file);
    int checkLevel(const std::string& folder, const char* keptFile, const char* defaultName, char letter,
                   std::vector<std::string>& numbered);
    std::string root() const;
    std::string lockPath() const;
    std::string readStamp(int fd) const;
    std::string cachePath() const;
    // The cache on disk describes the folders as they were at this stamp of the library.
    void noteCacheCurrent(const std::string& stamp);
    // Dates the cache just written, after a walk of this length, at the moment the walk began,
    // less a margin; false when the date could not be set (the cache then never counts as
    // describing the folders).
    bool dateCache(std::chrono::steady_clock::duration walk) const;
    static constexpr int kCacheDateMargin = 2;
    bool cacheDescribesFolders(std::vector<FolderSeen>* seen) const;

    std::string dataPath() const;
    static FolderSeen lookAt(const std::string& path, int bank, int subBank);
    // The folders of the tree's banks and sub-banks as they are now.
    void noteFolders();
    // Reads the names of one level from the disk and compares them with the tree's; also false
    // when the level's numbering goes on after a gap.
    bool levelAsListed(int bank, int subBank) const;
    // Whether the folders the tree lists, and the levels of the target, are as the tree says;
    // a folder changed without a change of names is taken as it is now.
    bool libraryAsListed(const Target* target);
    // The gap after the `count` numbered folders of a level (see Gap), and the numbers that come
    // after it, ascending; `links` is the folder's link count (a folder's own count of
    // sub-folders on most file systems, which spares the listing), 0 when unknown.
    static bool gapAfter(const std::string& path, char letter, int count, std::uint64_t links,
                         std::vector<long long>* beyond);
    // Closes the gaps the last walk found, under the lock, walking again after each round; the
    // files that name presets by place follow. Nothing when the library is held elsewhere (the
    // gaps wait for a later look).
    bool closeGaps();
    // The picture before the moves, from the picture after them: every item at the place it had,
    // an empty one where a folder was missing.
    static PresetTreeSnapshot beforeMoves(const PresetTreeSnapshot& after, const std::vector<FolderMove>& moves);
    void markChanged()
    {
        changed_ = true;
        cacheCurrent_ = false;
    }

    friend class WriteScope;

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
    // The library guard: the open lock file while an outermost scope holds it, the nesting depth,
    // that scope's status, whether it re-read the tree or changed the folders, and the change
    // stamp this tree last saw.
    int lockFd_ = -1;
    // The picture that files naming presets by index agree with, while an outermost scope lasts.
    std::shared_ptr<const PresetTreeSnapshot> idsBasis_;
    std::atomic<PresetsMovedHandler> movedHandler_{nullptr};
    std::uint64_t generation_ = 0;
    int writeDepth_ = 0;
    int writeStatus_ = 0;
    bool reloaded_ = false;
    bool changed_ = false;
    std::string stamp_;
    // The cache file as this tree last wrote it, and the library's stamp read before that walk.
    struct CacheFile
    {
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, seconds = 0, nanoseconds = 0;
        bool operator==(const CacheFile&) const = default;
        template <typename Stat>
        static CacheFile of(const Stat& st)
        {
            return { static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec) };
        }
    };
    CacheFile cacheFile_;
    std::string cacheStamp_;
    bool cacheCurrent_ = false;
    // The folders as the tree last saw them ([0] the library folder), and where the next look
    // goes on.
    std::vector<FolderSeen> folders_;
    size_t folderCursor_ = 0;
    // Gaps the last walk found and left open; stuck: the last try moved nothing (a folder that
    // cannot be renamed), so only the next walk tries again.
    std::vector<Gap> gaps_;
    bool gapsStuck_ = false;
    bool closingGaps_ = false;
    // The quit marker was there at the start: the cache is read without asking the folders.
    bool cacheTrusted_ = false;
};
