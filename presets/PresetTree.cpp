#include "PresetTree.h"

#include "CCPFileIO.h"
#include "FolderRenumbering.h"
#include "NameToken.h"
#include "PluginSpecific.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <functional>
#include <thread>

#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileIOStatus;

namespace
{
constexpr const char* kLockFile = PresetTree::kLockFileName;
// How long an edit waits for another process's edit (an import of a large bank) to end.
constexpr auto kLockWait = std::chrono::seconds(10);

// The lock file opened without waiting, and kept only when it is a regular file: a FIFO under its
// name would block the open until some other program wrote into it, and the stamp is written
// into it, so a device or a link to one has no place here either.
int openLockFile(const std::string& path, int flags)
{
    if (path.empty())
        return -1;
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::unique_ptr<CCPFileIO> newIO(PluginSpecific* product)
{
    return std::unique_ptr<CCPFileIO>(CCPFileIO::GetFileIO(product));
}

std::string twoDigits(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", n);
    return text;
}

// A free name: the request when it is free, else the request (or "Default" for an empty one)
// followed by 0, 1, 2 and so on. The base is cut so that the candidate fits limit bytes (0: no
// limit), so the name handed back is exactly the name stored.
bool makeUniqueName(const std::string& requested, size_t limit, const std::function<bool(const std::string&)>& taken,
                    std::string& out)
{
    if (!requested.empty() && !taken(requested))
    {
        out = requested;
        return true;
    }
    const std::string base = requested.empty() ? "Default" : requested;
    for (long n = 0; n < 1000000; ++n)
    {
        const std::string number = std::to_string(n);
        if (limit != 0 && number.size() > limit)
            return false;
        std::string candidate = base;
        if (limit != 0 && candidate.size() + number.size() > limit)
            candidate.resize(limit - number.size());
        candidate += number;
        if (!taken(candidate))
        {
            out = candidate;
            return true;
        }
    }
    return false;
}

std::string requestIn(const char* buffer, size_t size)
{
    if (buffer == nullptr)
        return {};
    return size == 0 ? std::string(buffer) : std::string(buffer, strnlen(buffer, size));
}

void copyOut(const std::string& name, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    const size_t n = std::min(name.size(), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
}

int firstFailure(std::initializer_list<int> results)
{
    for (int r : results)
        if (r != 0)
            return r;
    return 0;
}

// "<letter><optional minus><digits>" and nothing else; the value saturates.
bool numberedFolder(const std::string& name, char letter, long long& value)
{
    if (name.size() < 2 || name[0] != letter)
        return false;
    size_t i = 1;
    const bool negative = name[i] == '-';
    if (negative)
        ++i;
    if (i >= name.size())
        return false;
    long long v = 0;
    for (; i < name.size(); ++i)
    {
        if (name[i] < '0' || name[i] > '9')
            return false;
        v = std::min(v * 10 + (name[i] - '0'), 1000000000000LL);
    }
    value = negative ? -v : v;
    return true;
}

// FNV-1a over the cache's records as they stand in the file: a damage that keeps the file's
// size and date (a copy that keeps times, bit rot) changes it.
class CacheChecksum
{
public:
    void bytes(const char* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
        {
            hash_ ^= static_cast<unsigned char>(data[i]);
            hash_ *= 1099511628211ull;
        }
    }
    // One record: its identifier as four bytes (a shorter one padded with zero bytes, as a record
    // stores it), its length in two bytes, big-endian, then its data.
    void add(const char* id, const std::string& data)
    {
        char head[6] = {};
        for (size_t i = 0; i < 4 && id[i] != '\0'; ++i)
            head[i] = id[i];
        head[4] = static_cast<char>((data.size() >> 8) & 0xff);
        head[5] = static_cast<char>(data.size() & 0xff);
        bytes(head, sizeof head);
        bytes(data.data(), data.size());
    }
    std::string text() const
    {
        char out[17];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash_));
        return out;
    }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

// A name as the tree reads it back from its name file: its first token (a name given with a
// blank reads back as its first word).
std::string readBack(const std::string& name)
{
    char token[513];
    size_t at = 0;
    scanTokenFrom(
        [&](unsigned char& c) {
            if (at >= name.size())
                return false;
            c = static_cast<unsigned char>(name[at++]);
            return true;
        },
        token, sizeof token);
    return token;
}

// Whether the name file of a numbered folder opens as the walk opens it (CCPFileIO::
// ReadNumberedNames): followed when a link, a regular file, readable.
bool nameFileOpens(int dir, const std::string& path)
{
    struct stat st{};
    if (::fstatat(dir, path.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = ::openat(dir, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// "<letter><digits>" as the tree names its folders: no sign, no leading zero.
bool canonicalFolder(const char* name, char letter, long long& value)
{
    if (name[0] != letter || name[1] == '\0' || (name[1] == '0' && name[2] != '\0'))
        return false;
    long long v = 0;
    for (const char* c = name + 1; *c != '\0'; ++c)
    {
        if (*c < '0' || *c > '9' || v >= CBank::kMaxFolders)
            return false;
        v = v * 10 + (*c - '0');
    }
    value = v;
    return v < CBank::kMaxFolders;
}

bool startsWithPatch(const std::string& name)
{
    if (name.size() < 5)
        return false;
    return std::equal(name.begin(), name.begin() + 5, "Patch",
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(b); });
}
} // namespace

PresetTree::PresetTree(PluginSpecific* product, PresetsMovedHandler handler) : all_(product), product_(product)
{
    movedHandler_.store(handler);
    // Taken before the folders are read: a change that another tree makes meanwhile gives a
    // newer stamp, so this tree reads the folders again before its first edit.
    LibraryStamp(stamp_);
    sessionNumber_ = GetNbSessions() + 1;
    CheckSessionFileLaunch();
    if (BuildTreeCache() != 0)
    {
        banks_.clear();
        rebuild_ = true;
        BuildTreeCache();
    }
    // A cache taken on the quit marker's word: the folders as they are now.
    if (folders_.empty())
        noteFolders();
    RefreshBankAll();
    closeGaps();
}

PresetTree::~PresetTree()
{
    // The cache is written again from the folders unless it already describes them: the walk
    // costs seconds on a large library, and a host waits for it each time it closes the last
    // instance of a process.
    if (!CacheIsCurrent())
        BuildTreeFile(false);
    CheckSessionFileQuit();
}

std::string PresetTree::root() const
{
    return product_ != nullptr ? product_->presetRoot : "save";
}

// ---- guard of the library ---------------------------------------------------------------

std::string PresetTree::lockPath() const
{
    if (product_ == nullptr)
        return {};
    std::string data;
    newIO(product_)->GetSavePath(data);
    return data.empty() ? std::string() : data + "/" + kLockFile;
}

std::string PresetTree::readStamp(int fd) const
{
    if (fd < 0)
        return {};
    char bytes[64];
    const ssize_t n = ::pread(fd, bytes, sizeof bytes, 0);
    return n > 0 ? std::string(bytes, static_cast<size_t>(n)) : std::string();
}

bool PresetTree::LibraryStamp(std::string& stamp) const
{
    stamp.clear();
    const std::string path = lockPath();
    if (path.empty())
        return false;
    const int fd = openLockFile(path, O_RDONLY);
    if (fd < 0)
    {
        // No lock file yet: no tree has changed this library since it was made. One that cannot
        // be read (not a regular file) says nothing.
        struct stat st{};
        return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
    }
    stamp = readStamp(fd);
    ::close(fd);
    return true;
}

bool PresetTree::LibraryChanged() const
{
    std::string now;
    LibraryStamp(now);
    return now != stamp_;
}

// ---- tree cache freshness -----------------------------------------------------------------

std::string PresetTree::cachePath() const
{
    if (product_ == nullptr)
        return {};
    std::string data;
    newIO(product_)->GetSavePath(data);
    return data.empty() ? std::string() : data + "/" + product_->treeCache;
}

bool PresetTree::dateCache(std::chrono::steady_clock::duration walk) const
{
    // The file system's own clock, which sets every change time (a shared folder's server may
    // be ahead of or behind this machine's): the moment the cache was put in place, less the
    // walk's length. Whole seconds, less a margin for the coarse clock of file times and for file
    // systems that keep them in steps of up to two seconds, so a change made after the walk
    // began always has a later change time; whole seconds also tell a cache dated this way from
    // one that is not.
    const std::string path = cachePath();
    struct stat st{};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const auto walkSeconds = std::chrono::ceil<std::chrono::seconds>(walk).count();
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = st.st_ctim.tv_sec - static_cast<time_t>(walkSeconds) - kCacheDateMargin;
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool PresetTree::CacheDescribesFolders() const
{
    return cacheDescribesFolders(nullptr);
}

bool PresetTree::cacheDescribesFolders(std::vector<FolderSeen>* seen) const
{
    const std::string path = cachePath();
    std::string data;
    if (path.empty() || product_ == nullptr || (newIO(product_)->GetSavePath(data), data.empty()))
        return false;
    struct stat cache{};
    if (::lstat(path.c_str(), &cache) != 0 || !S_ISREG(cache.st_mode) || cache.st_mtim.tv_nsec != 0)
        return false;
    const time_t since = cache.st_mtim.tv_sec;
    // A cache dated after now says the clock went back: its date tells nothing.
    if (since > std::time(nullptr))
        return false;
    // The numbered folders and the name files the walk read (name files followed as the walk
    // follows them): each changed before the cache's date. A folder entry added, removed or
    // renamed changes its folder; a name file written, replaced or removed changes itself or
    // fails the look-up. The first folder past each level's end must be absent or unchanged too:
    // a name file given to it would lengthen the level.
    auto unchanged = [since](int dir, const char* name, int flags) {
        struct stat st{};
        return ::fstatat(dir, name, &st, flags) == 0 && st.st_ctim.tv_sec < since;
    };
    // The walk ended at a folder that was missing, or that was there but not read: a link, or
    // one whose name file did not open. Such a folder must still be missing, unchanged, and its
    // name file still not open: a name file mended later (its mode, the file a link leads to)
    // changes neither the folder nor, always, its own change time.
    auto endFree = [since](int dir, const std::string& name, const char* nameFile) {
        struct stat st{};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        return st.st_ctim.tv_sec < since && (S_ISLNK(st.st_mode) || !nameFileOpens(dir, name + "/" + nameFile));
    };
    // The library folder and each bank and sub-bank folder as the check found them: what the
    // tree then saw of them.
    auto record = [&](const std::string& path, int bank, int subBank, const struct stat& st) {
        if (seen != nullptr)
            seen->push_back(FolderSeen::of(path, bank, subBank, st));
    };
    const int library = ::open((data + "/" + root()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (library < 0)
        return false;
    const std::string libraryPath = data + "/" + root();
    struct stat st{};
    bool ok = ::fstat(library, &st) == 0 && st.st_ctim.tv_sec < since;
    if (ok)
        record(libraryPath, -1, -1, st);
    // A folder unchanged since the cache's date, as the tree then saw it.
    auto folderUnchanged = [&](const std::string& name, int bank, int subBank) {
        struct stat folder{};
        if (::fstatat(library, name.c_str(), &folder, AT_SYMLINK_NOFOLLOW) != 0 || folder.st_ctim.tv_sec >= since)
            return false;
        record(libraryPath + "/" + name, bank, subBank, folder);
        return true;
    };
    // The banks and sub-banks here; the presets, one look-up each, by sub-bank below.
    std::vector<std::pair<std::string, int>> subBanks;
    for (size_t i = 0; ok && i < banks_.size(); ++i)
    {
        const std::string bank = "P" + std::to_string(i);
        ok = folderUnchanged(bank, static_cast<int>(i), -1) && unchanged(library, (bank + "/NomPreset").c_str(), 0);
        const CBank& b = *banks_[i];
        for (int j = 0; ok && j < b.GetNbSubBank(); ++j)
        {
            const std::string sub = bank + "/B" + std::to_string(j);
            ok = folderUnchanged(sub, static_cast<int>(i), j) && unchanged(library, (sub + "/NomBanque").c_str(), 0);
            subBanks.emplace_back(sub, b.GetSubBankAt(j)->GetNbPresets());
        }
        ok = ok && endFree(library, bank + "/B" + std::to_string(b.GetNbSubBank()), "NomBanque");
    }
    ok = ok && endFree(library, "P" + std::to_string(banks_.size()), "NomPreset");

    std::atomic<bool> allUnchanged{ok};
    std::atomic<size_t> next{0};
    auto checkSubBanks = [&]() {
        std::string name;
        for (size_t n; allUnchanged.load(std::memory_order_relaxed) && (n = next.fetch_add(1)) < subBanks.size();)
        {
            const auto& [sub, presets] = subBanks[n];
            const int folder = ::openat(library, sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            bool same = folder >= 0;
            for (int k = 0; same && k < presets; ++k)
            {
                name.assign("I").append(std::to_string(k)).append("/NomInstrument");
                same = unchanged(folder, name.c_str(), 0);
            }
            same = same && endFree(folder, "I" + std::to_string(presets), "NomInstrument");
            if (folder >= 0)
                ::close(folder);
            if (!same)
                allUnchanged.store(false, std::memory_order_relaxed);
        }
    };
    // Each look-up is a system call, which costs microseconds: a large library's are shared out
    // among a few threads.
    size_t presets = 0;
    for (const auto& sub : subBanks)
        presets += static_cast<size_t>(sub.second);
    const size_t helpers = ok && presets >= kPresetsPerLookupThread
                               ? std::min<size_t>({ kLookupThreads - 1, presets / kPresetsPerLookupThread,
                                                    std::max(1u, std::thread::hardware_concurrency()) - 1 })
                               : 0;
    std::vector<std::thread> threads;
    try
    {
        for (size_t t = 0; t < helpers; ++t)
            threads.emplace_back(checkSubBanks);
    }
    catch (...)
    {
        // No thread to be had: this one does the whole check.
    }
    checkSubBanks();
    for (auto& t : threads)
        t.join();
    ::close(library);
    return allUnchanged.load();
}

void PresetTree::noteCacheCurrent(const std::string& stamp)
{
    cacheCurrent_ = false;
    struct stat st{};
    const std::string path = cachePath();
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    cacheFile_ = CacheFile::of(st);
    cacheStamp_ = stamp;
    cacheCurrent_ = true;
}

bool PresetTree::CacheIsCurrent()
{
    if (!cacheCurrent_)
        return false;
    // The only session: the next start reads the cache instead of the folders (the quit marker),
    // so it is taken from the folders as they are now, whoever changed them.
    if (GetNbSessions() == 1)
        return false;
    std::string stamp;
    if (!LibraryStamp(stamp) || stamp != cacheStamp_)
        return false;
    struct stat st{};
    const std::string path = cachePath();
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return CacheFile::of(st) == cacheFile_;
}

int PresetTree::BeginWrite(bool wait, const Target* target)
{
    if (writeDepth_++ > 0)
        return writeStatus_;
    reloaded_ = false;
    changed_ = false;
    writeStatus_ = 0;
    // Another program may have changed the folders without the lock (which it does not know):
    // the tree is read again when they no longer say what it says.
    auto followOthers = [&] {
        if (!libraryAsListed(target))
        {
            ReloadFromFolders();
            reloaded_ = true;
        }
    };
    const std::string path = lockPath();
    // Without a data folder, or one where the lock file cannot be made (read-only) or is not a
    // regular file, there is nothing another tree could be writing either: the edit goes ahead
    // and meets the same refusal on disk.
    lockFd_ = openLockFile(path, O_RDWR | O_CREAT);
    if (lockFd_ < 0)
    {
        followOthers();
        idsBasis_ = GetSnapshot();
        return 0;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno == EINTR)
            continue;
        if (!wait || std::chrono::steady_clock::now() >= deadline)
        {
            ::close(lockFd_);
            lockFd_ = -1;
            writeStatus_ = kLibraryBusy;
            return writeStatus_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::string now = readStamp(lockFd_);
    if (now != stamp_)
    {
        stamp_ = now;
        ReloadFromFolders();
        reloaded_ = true;
    }
    else
    {
        followOthers();
    }
    // The tree is the library as it is on disk now, and so are the files that follow it.
    idsBasis_ = GetSnapshot();
    return 0;
}

void PresetTree::EndWrite()
{
    if (writeDepth_ == 0 || --writeDepth_ > 0)
        return;
    idsBasis_.reset();
    // This tree's own changes are no sign of another program's.
    if (changed_)
        noteFolders();
    if (lockFd_ < 0)
        return;
    if (changed_)
    {
        // Unique between processes (the process id), within one (a counter shared by the trees
        // of this process) and across restarts (the clock).
        static std::atomic<unsigned long long> counter{0};
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count()
                       ^ std::chrono::system_clock::now().time_since_epoch().count();
        const std::string stamp = std::to_string(::getpid()) + "-" + std::to_string(now) + "-"
                                + std::to_string(counter.fetch_add(1));
        if (::pwrite(lockFd_, stamp.data(), stamp.size(), 0) == static_cast<ssize_t>(stamp.size())
            && ::ftruncate(lockFd_, static_cast<off_t>(stamp.size())) == 0)
            stamp_ = stamp;
        else
            stamp_.clear(); // whatever the file holds now, the next edit reads the folders again
        changed_ = false;
    }
    ::flock(lockFd_, LOCK_UN);
    ::close(lockFd_);
    lockFd_ = -1;
}

int PresetTree::ReloadFromFolders()
{
    // The "All" bank lists the old presets and the listeners may still look at the old banks
    // while they find their places again: both go only after the new tree is in place.
    auto old = std::move(banks_);
    banks_.clear();
    const int r = BuildTreeFile(true);
    // A preset in the folder it was read from before, under the same names all the way up, is
    // the same preset (the folders count from 0, so a folder number is also the place read).
    for (const auto& ob : old)
        for (int j = 0; j < ob->GetNbSubBank(); ++j)
        {
            const CSubBank* os = ob->GetSubBankAt(j);
            for (int k = 0; k < os->GetNbPresets(); ++k)
            {
                const CPreset* op = os->GetPresetAt(k);
                CBank* nb = realBank(ob->GetIndex());
                CSubBank* ns = nb != nullptr ? nb->GetSubBankAt(os->GetIndex()) : nullptr;
                CPreset* np = ns != nullptr ? ns->GetPresetAt(op->GetIndex()) : nullptr;
                if (np != nullptr && std::strcmp(nb->GetName(), ob->GetName()) == 0
                    && std::strcmp(ns->GetName(), os->GetName()) == 0 && std::strcmp(np->GetName(), op->GetName()) == 0)
                    np->SetKey(op->GetKey());
            }
        }
    RefreshBankAll();
    NotifyBankList();
    NotifySubBankList();
    NotifyPresetList();
    old.clear();
    closeGaps();
    return r;
}

// ---- changes behind the tree ------------------------------------------------------------

std::string PresetTree::dataPath() const
{
    std::string data;
    if (product_ != nullptr)
        newIO(product_)->GetSavePath(data);
    return data;
}

PresetTree::FolderSeen PresetTree::lookAt(const std::string& path, int bank, int subBank)
{
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        FolderSeen missing;
        missing.path = path;
        missing.bank = bank;
        missing.subBank = subBank;
        return missing;
    }
    return FolderSeen::of(path, bank, subBank, st);
}

void PresetTree::noteFolders()
{
    folders_.clear();
    folderCursor_ = 0;
    const std::string data = dataPath();
    if (data.empty())
        return;
    folders_.push_back(lookAt(data + "/" + root(), -1, -1));
    for (size_t i = 0; i < banks_.size(); ++i)
    {
        const CBank& bank = *banks_[i];
        const std::string bankPath = CBank::BankPath(product_, bank.GetIndex());
        folders_.push_back(lookAt(data + "/" + bankPath, static_cast<int>(i), -1));
        for (int j = 0; j < bank.GetNbSubBank(); ++j)
            folders_.push_back(lookAt(data + "/" + CSubBank::SubBankPath(bankPath, bank.GetSubBankAt(j)->GetIndex()),
                                      static_cast<int>(i), j));
    }
}

bool PresetTree::levelAsListed(int bank, int subBank) const
{
    if (product_ == nullptr)
        return true;
    std::string folder;
    char letter = 'P';
    const char* nameFile = "NomPreset";
    // The tree's names of the level, and for banks their kinds.
    std::vector<std::pair<std::string, bool>> listed;
    if (bank < 0)
    {
        folder = root();
        for (const auto& b : banks_)
            listed.emplace_back(b->GetName(), !b->IsUser());
    }
    else
    {
        const CBank* b = realBank(bank);
        if (b == nullptr)
            return true;
        const std::string bankPath = CBank::BankPath(product_, b->GetIndex());
        if (subBank < 0)
        {
            folder = bankPath;
            letter = 'B';
            nameFile = "NomBanque";
            for (int j = 0; j < b->GetNbSubBank(); ++j)
                listed.emplace_back(b->GetSubBankAt(j)->GetName(), false);
        }
        else
        {
            const CSubBank* sub = b->GetSubBankAt(subBank);
            if (sub == nullptr)
                return true;
            folder = CSubBank::SubBankPath(bankPath, sub->GetIndex());
            letter = 'I';
            nameFile = "NomInstrument";
            for (int k = 0; k < sub->GetNbPresets(); ++k)
                listed.emplace_back(sub->GetPresetAt(k)->GetName(), false);
        }
    }
    std::vector<CCPFileIO::NumberedName> names;
    const int count = newIO(product_)->ReadNumberedNames(folder, letter, nameFile, bank < 0, CBank::kMaxFolders, names);
    if (count != static_cast<int>(listed.size()))
        return false;
    for (size_t n = 0; n < listed.size(); ++n)
        if (names[n].first != readBack(listed[n].first)
            || (bank < 0 && (names[n].second == CBank::kFactoryMark) != listed[n].second))
            return false;
    const std::string data = dataPath();
    return data.empty() || !gapAfter(data + "/" + folder, letter, count, 0, nullptr);
}

bool PresetTree::libraryAsListed(const Target* target)
{
    if (product_ == nullptr)
        return true;
    // A folder whose entries changed has its level's names read; where they are the tree's, the
    // folder is taken as it is now.
    std::vector<std::pair<size_t, FolderSeen>> renewed;
    for (size_t n = 0; n < folders_.size(); ++n)
    {
        const FolderSeen& was = folders_[n];
        FolderSeen now = lookAt(was.path, was.bank, was.subBank);
        if (now.same(was))
            continue;
        if (!levelAsListed(was.bank, was.subBank))
            return false;
        renewed.emplace_back(n, std::move(now));
    }
    // The levels a command writes: a name file written again in place changes no folder.
    if (target != nullptr)
    {
        if (!levelAsListed(-1, -1))
            return false;
        const CBank* b = realBank(target->bank);
        if (b != nullptr && !levelAsListed(target->bank, -1))
            return false;
        if (b != nullptr && b->GetSubBankAt(target->subBank) != nullptr && !levelAsListed(target->bank, target->subBank))
            return false;
    }
    for (auto& [n, now] : renewed)
        folders_[n] = std::move(now);
    return true;
}

bool PresetTree::gapAfter(const std::string& path, char letter, int count, std::uint64_t links,
                          std::vector<long long>* beyond)
{
    // A folder's link count is 2 and one for each folder in it on most file systems: no folder
    // beyond the ones read, no gap, and no listing of a large sub-bank.
    if (links >= 2 && links - 2 <= static_cast<std::uint64_t>(count))
        return false;
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    // The walk ended at something that is there (a link, a folder whose name file did not open):
    // that is no gap, and nothing is moved over it.
    struct stat st{};
    const std::string end = letter + std::to_string(count);
    if (::fstatat(dir, end.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
    {
        ::close(dir);
        return false;
    }
    DIR* listing = ::fdopendir(dir);
    if (listing == nullptr)
    {
        ::close(dir);
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(listing))
    {
        long long number = 0;
        if (!canonicalFolder(entry->d_name, letter, number) || number <= count)
            continue;
        // A folder, never a link to one (which the walk does not follow either).
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN)
            folder = ::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        if (!folder)
            continue;
        found = true;
        if (beyond == nullptr)
            break;
        beyond->push_back(number);
    }
    ::closedir(listing);
    if (beyond != nullptr)
        std::sort(beyond->begin(), beyond->end());
    return found;
}

bool PresetTree::closeGaps()
{
    if (gaps_.empty() || gapsStuck_ || closingGaps_ || product_ == nullptr)
        return false;
    closingGaps_ = true;
    bool closed = false;
    {
        // Another tree may be renumbering the same folders: the gaps wait while it holds them.
        WriteScope scope(*this, false);
        std::vector<FolderMove> moves;
        // The walk read nothing past a gap: a folder moved into it may hold gaps of its own,
        // which the next walk finds (a level deeper each round).
        std::vector<std::vector<std::unique_ptr<CBank>>> retired;
        for (int round = 0; scope.ok() && round < 3 && !gaps_.empty(); ++round)
        {
            const size_t before = moves.size();
            for (const Gap& gap : gaps_)
            {
                std::vector<long long> beyond;
                const std::string data = dataPath();
                if (data.empty() || !gapAfter(data + "/" + gap.folder, gap.letter, gap.end, 0, &beyond))
                    continue;
                // The folders after the gap take the numbers that follow the last one read, in
                // their order.
                std::vector<std::string> names(static_cast<size_t>(gap.end) + beyond.size());
                for (size_t n = 0; n < beyond.size(); ++n)
                    names[static_cast<size_t>(gap.end) + n] = gap.letter + std::to_string(beyond[n]);
                std::vector<bool> moved;
                FolderRenumbering::Apply(product_, gap.folder, std::string(1, gap.letter), names, moved);
                const int level = gap.letter == 'P' ? 0 : (gap.letter == 'B' ? 1 : 2);
                for (size_t n = 0; n < beyond.size(); ++n)
                    if (moved[static_cast<size_t>(gap.end) + n])
                        moves.push_back({ level, gap.bank, gap.subBank, static_cast<int>(beyond[n]),
                                          gap.end + static_cast<int>(n) });
            }
            if (moves.size() == before)
            {
                gapsStuck_ = true;
                break;
            }
            markChanged();
            retired.push_back(std::move(banks_));
            banks_.clear();
            BuildTreeFile(true);
        }
        if (!moves.empty())
        {
            closed = true;
            // The files that name presets by place named them by the folders' old numbers.
            idsBasis_.reset();
            RefreshBankAll();
            const auto after = GetSnapshot();
            if (const PresetsMovedHandler handler = movedHandler_.load())
                handler(product_, beforeMoves(*after, moves), *after);
            idsBasis_ = after;
            NotifyBankList();
            NotifySubBankList();
            NotifyPresetList();
        }
    }
    closingGaps_ = false;
    return closed;
}

PresetTreeSnapshot PresetTree::beforeMoves(const PresetTreeSnapshot& after, const std::vector<FolderMove>& moves)
{
    // Each list of a level back to its old places: an item moved goes back where it came from,
    // the others stay, and a place nothing had (the missing folder) gets an empty item, a preset
    // whose key no preset has.
    auto unmove = [](auto& list, const std::vector<std::pair<int, int>>& fromTo) {
        using Item = typename std::decay_t<decltype(list)>::value_type;
        size_t size = list.size();
        std::map<int, int> origin;
        for (const auto& [from, to] : fromTo)
        {
            origin[to] = from;
            size = std::max(size, static_cast<size_t>(from) + 1);
        }
        std::decay_t<decltype(list)> old(size, Item{});
        for (size_t n = 0; n < list.size(); ++n)
        {
            const auto it = origin.find(static_cast<int>(n));
            old[it != origin.end() ? static_cast<size_t>(it->second) : n] = std::move(list[n]);
        }
        list = std::move(old);
    };
    PresetTreeSnapshot before = after;
    // The deepest level first: each move names its owner by the indices after every move.
    for (int level = 2; level >= 0; --level)
    {
        std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> byOwner;
        for (const FolderMove& m : moves)
            if (m.level == level)
                byOwner[{ m.bank, m.subBank }].emplace_back(m.from, m.to);
        for (const auto& [owner, fromTo] : byOwner)
        {
            const auto [bank, subBank] = owner;
            if (level == 0)
                unmove(before.banks, fromTo);
            else if (bank >= 0 && bank < static_cast<int>(before.banks.size()))
            {
                auto& subs = before.banks[size_t(bank)].subBanks;
                if (level == 1)
                    unmove(subs, fromTo);
                else if (subBank >= 0 && subBank < static_cast<int>(subs.size()))
                    unmove(subs[size_t(subBank)].presets, fromTo);
            }
        }
    }
    return before;
}

bool PresetTree::FoldersMayHaveChanged(size_t budget)
{
    if (folders_.empty())
        return false;
    auto changed = [this](size_t n) {
        const FolderSeen& was = folders_[n];
        return !lookAt(was.path, was.bank, was.subBank).same(was);
    };
    if (changed(0))
        return true;
    const size_t others = folders_.size() - 1;
    for (size_t n = 0; n < std::min(budget, others); ++n)
        if (changed(1 + folderCursor_++ % others))
            return true;
    return false;
}

bool PresetTree::PresetMayHaveMoved(int bank, int subBank, int preset)
{
    const CBank* b = realBank(bank);
    const CSubBank* sub = b != nullptr ? b->GetSubBankAt(subBank) : nullptr;
    const CPreset* p = sub != nullptr ? sub->GetPresetAt(preset) : nullptr;
    if (p == nullptr || folders_.empty())
        return false;
    for (const FolderSeen& was : folders_)
        if ((was.bank == -1 || (was.bank == bank && (was.subBank == -1 || was.subBank == subBank)))
            && !lookAt(was.path, was.bank, was.subBank).same(was))
            return true;
    std::string name;
    const std::string path =
        CSubBank::PresetPath(CBank::BankPath(product_, b->GetIndex()), sub->GetIndex(), p->GetIndex()) + "/NomInstrument";
    return newIO(product_)->ReadTokens(path, name) != 0 || name != readBack(p->GetName());
}

bool PresetTree::FollowFolders(size_t budget)
{
    if (writeDepth_ > 0 || updating_ || closingGaps_)
        return false;
    const bool gapsOpen = !gaps_.empty() && !gapsStuck_;
    if (!gapsOpen && !FoldersMayHaveChanged(budget))
        return false;
    // A library another tree holds is looked at again at a later call.
    WriteScope scope(*this, false);
    const bool closed = scope.ok() && closeGaps();
    return scope.reloaded() || closed;
}

// ---- listeners ----------------------------------------------------------------------------

void PresetTree::AddPresetTreeListener(PresetTreeListener* listener)
{
    if (listener != nullptr)
        listeners_.push_back(listener);
}

void PresetTree::RemovePresetTreeListener(PresetTreeListener* listener)
{
    const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end())
        listeners_.erase(it);
}

// A listener that registers or removes listeners while being told changes the list for the next
// notification only: each one walks a copy.
void PresetTree::NotifyBankList()
{
    const auto copy = listeners_;
    for (auto* l : copy)
        l->BankListChanged();
}

void PresetTree::NotifySubBankList()
{
    const auto copy = listeners_;
    for (auto* l : copy)
        l->SubBankListChanged();
}

void PresetTree::NotifyPresetList()
{
    const auto copy = listeners_;
    for (auto* l : copy)
        l->PresetListChanged();
}

void PresetTree::ClearAll()
{
    all_.RemoveAllSubBank();
    banks_.clear();
    listeners_.clear();
    publishSnapshot();
}

// ---- snapshot and queries -----------------------------------------------------------------

void PresetTree::publishSnapshot()
{
    auto snap = std::make_shared<PresetTreeSnapshot>();
    auto copyBank = [](const CBank& bank, PresetTreeSnapshot::Bank& out) {
        out.name = bank.GetName();
        out.user = bank.IsUser();
        out.folder = bank.GetIndex();
        for (int j = 0; j < bank.GetNbSubBank(); ++j)
        {
            const CSubBank* sub = bank.GetSubBankAt(j);
            PresetTreeSnapshot::SubBank s;
            s.name = sub->GetName();
            s.folder = sub->GetIndex();
            for (int k = 0; k < sub->GetNbPresets(); ++k)
            {
                const CPreset* p = sub->GetPresetAt(k);
                s.presets.push_back({ p->GetName(), p->GetIndex(), p->GetOriginBank(), p->GetOriginSubBank(),
                                      p->GetOriginPreset(), p->GetKey() });
            }
            out.subBanks.push_back(std::move(s));
        }
    };
    for (const auto& b : banks_)
        copyBank(*b, snap->banks.emplace_back());
    copyBank(all_, snap->all);
    snap->all.name = "All";
    snap->all.user = false;
    snap->generation = ++generation_;
    std::shared_ptr<const PresetTreeSnapshot> published = std::move(snap);
    snapshot_.store(published);
    if (idsBasis_ != nullptr)
    {
        const PresetsMovedHandler handler = movedHandler_.load();
        if (handler != nullptr && presetsMoved(*idsBasis_, *published))
            handler(product_, *idsBasis_, *published);
        idsBasis_ = published;
    }
}

// Whether a preset of the real banks is at another place in after than in before, or gone.
bool PresetTree::presetsMoved(const PresetTreeSnapshot& before, const PresetTreeSnapshot& after)
{
    for (size_t i = 0; i < before.banks.size(); ++i)
        for (size_t j = 0; j < before.banks[i].subBanks.size(); ++j)
        {
            const auto& presets = before.banks[i].subBanks[j].presets;
            for (size_t k = 0; k < presets.size(); ++k)
            {
                if (i >= after.banks.size() || j >= after.banks[i].subBanks.size()
                    || k >= after.banks[i].subBanks[j].presets.size()
                    || after.banks[i].subBanks[j].presets[k].key != presets[k].key)
                    return true;
            }
        }
    return false;
}

std::shared_ptr<const PresetTreeSnapshot> PresetTree::GetSnapshot() const
{
    auto snap = snapshot_.load();
    return snap != nullptr ? snap : std::make_shared<const PresetTreeSnapshot>();
}

int PresetTree::GetNbBank() const
{
    return static_cast<int>(GetSnapshot()->banks.size());
}

int PresetTree::GetNbrFichiers() const
{
    return GetNbBank() + 1;
}

int PresetTree::SearchBankName(const char* name) const
{
    if (name == nullptr)
        return -1;
    const auto snap = GetSnapshot();
    for (size_t i = 0; i < snap->banks.size(); ++i)
        if (snap->banks[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int PresetTree::GetNbSubBank(int bank) const
{
    const auto snap = GetSnapshot();
    const auto* b = snap->bankAt(bank);
    return b != nullptr ? static_cast<int>(b->subBanks.size()) : 0;
}

int PresetTree::GetNbPresets(int bank, int subBank) const
{
    const auto snap = GetSnapshot();
    const auto* b = snap->bankAt(bank);
    if (b == nullptr)
        return -1;
    if (subBank < 0 || subBank >= static_cast<int>(b->subBanks.size()))
        return b == &snap->all ? 0 : -1;
    return static_cast<int>(b->subBanks[size_t(subBank)].presets.size());
}

std::string PresetTree::GetBankName(int bank) const
{
    const auto snap = GetSnapshot();
    const auto* b = snap->bankAt(bank);
    return b != nullptr ? b->name : "Error";
}

std::string PresetTree::GetSubBankName(int bank, int subBank) const
{
    const auto snap = GetSnapshot();
    const auto* b = snap->bankAt(bank);
    if (b == nullptr || subBank < 0 || subBank >= static_cast<int>(b->subBanks.size()))
        return "Error";
    return b->subBanks[size_t(subBank)].name;
}

std::string PresetTree::GetPresetName(int bank, int subBank, int preset) const
{
    const auto snap = GetSnapshot();
    const auto* b = snap->bankAt(bank);
    if (b == nullptr || subBank < 0 || subBank >= static_cast<int>(b->subBanks.size()))
        return "Error";
    const auto& presets = b->subBanks[size_t(subBank)].presets;
    if (preset < 0 || preset >= static_cast<int>(presets.size()))
        return "Error";
    return presets[size_t(preset)].name;
}

int PresetTree::GetBankName(int bank, char* out, size_t size) const
{
    const auto snap = GetSnapshot();
    copyOut(GetBankName(bank), out, size);
    return snap->bankAt(bank) != nullptr ? 0 : -1;
}

int PresetTree::GetSubBankName(int bank, int subBank, char* out, size_t size) const
{
    const auto name = GetSubBankName(bank, subBank);
    copyOut(name, out, size);
    return GetNbPresets(bank, subBank) >= 0 && subBank >= 0 && subBank < GetNbSubBank(bank) ? 0 : -1;
}

int PresetTree::GetPresetName(int bank, int subBank, int preset, char* out, size_t size) const
{
    int ob, os, op;
    copyOut(GetPresetName(bank, subBank, preset), out, size);
    return GetPresetOrigin(bank, subBank, preset, ob, os, op) ? 0 : -1;
}

bool PresetTree::IsBankWritable(int bank) const
{
    const auto snap = GetSnapshot();
    return bank >= 0 && bank < static_cast<int>(snap->banks.size()) && snap->banks[size_t(bank)].user;
}

bool PresetTree::GetPresetOrigin(int bank, int subBank, int preset, int& originBank, int& originSubBank,
                                 int& originPreset) const
{
    const auto snap = GetSnapshot();
    const auto* b = snap->bankAt(bank);
    if (b == nullptr || subBank < 0 || subBank >= static_cast<int>(b->subBanks.size()))
        return false;
    const auto& presets = b->subBanks[size_t(subBank)].presets;
    if (preset < 0 || preset >= static_cast<int>(presets.size()))
        return false;
    if (b == &snap->all)
    {
        originBank = presets[size_t(preset)].originBank;
        originSubBank = presets[size_t(preset)].originSubBank;
        originPreset = presets[size_t(preset)].originPreset;
    }
    else
    {
        originBank = bank;
        originSubBank = subBank;
        originPreset = preset;
    }
    return true;
}

CBank* PresetTree::GetBankAt(int bank)
{
    if (bank >= 0 && bank < static_cast<int>(banks_.size()))
        return banks_[size_t(bank)].get();
    return bank == static_cast<int>(banks_.size()) ? &all_ : nullptr;
}

CBank* PresetTree::realBank(int bank) const
{
    return bank >= 0 && bank < static_cast<int>(banks_.size()) ? banks_[size_t(bank)].get() : nullptr;
}

// ---- All bank and sorting -----------------------------------------------------------------

int PresetTree::FillBankAll()
{
    for (size_t i = 0; i < banks_.size(); ++i)
    {
        CBank& bank = *banks_[i];
        for (int j = 0; j < bank.GetNbSubBank(); ++j)
        {
            CSubBank* sub = bank.GetSubBankAt(j);
            if (sub == nullptr)
                return -1;
            int target = all_.SearchSubBankName(sub->GetName());
            if (target < 0)
            {
                auto* listing = new CSubBank(product_, CSubBank::Role::listing);
                listing->SetName(sub->GetName());
                all_.AddSubBank(listing, "", false);
                target = all_.GetNbSubBank() - 1;
            }
            for (int k = 0; k < sub->GetNbPresets(); ++k)
            {
                CPreset* p = sub->GetPresetAt(k);
                p->SetOrigin(static_cast<int>(i), j, k);
                all_.GetSubBankAt(target)->AddPresetAll(p, "", target);
            }
        }
    }
    return 0;
}

int PresetTree::RefreshBankAll()
{
    all_.RemoveAllSubBank();
    const int r = FillBankAll();
    publishSnapshot();
    return r;
}

bool PresetTree::CompareBanks(const CBank* a, const CBank* b)
{
    if (a->IsUser() != b->IsUser())
        return !a->IsUser();
    return std::strcmp(a->GetName(), b->GetName()) < 0;
}

int PresetTree::Sort()
{
    WriteScope scope(*this, Target{});
    if (!scope.ok())
        return scope.status();
    std::stable_sort(banks_.begin(), banks_.end(),
                     [](const auto& a, const auto& b) { return CompareBanks(a.get(), b.get()); });
    const int r = SortFiles();
    RefreshBankAll();
    return r;
}

int PresetTree::SortFiles()
{
    std::vector<std::string> names(banks_.size());
    for (size_t i = 0; i < banks_.size(); ++i)
        if (banks_[i]->GetIndex() != static_cast<int>(i))
            names[i] = "P" + std::to_string(banks_[i]->GetIndex());
    std::vector<bool> moved;
    const int r = FolderRenumbering::Apply(product_, root(), "P", names, moved);
    for (size_t i = 0; i < banks_.size(); ++i)
        if (moved[i])
            banks_[i]->SetIndex(static_cast<int>(i));
    if (r != 0 || std::find(moved.begin(), moved.end(), true) != moved.end())
        markChanged();
    return r;
}

int PresetTree::RenameFileTemp(int oldNumber, int newNumber)
{
    return newIO(product_)->Rename(root().c_str(), ("P" + std::to_string(oldNumber)).c_str(),
                                   std::to_string(newNumber).c_str());
}

int PresetTree::RenameFile(int number)
{
    return newIO(product_)->Rename(root().c_str(), std::to_string(number).c_str(), ("P" + std::to_string(number)).c_str());
}

// ---- edits --------------------------------------------------------------------------------

int PresetTree::AddBank(CBank* bank, bool writeFiles)
{
    if (bank == nullptr)
        return -1;
    if (!writeFiles)
    {
        bank->SetIndex(static_cast<int>(banks_.size()));
        banks_.emplace_back(bank);
        return 0;
    }
    WriteScope scope(*this, Target{});
    const int n = static_cast<int>(banks_.size());
    bank->SetIndex(n);
    banks_.emplace_back(bank);
    if (!scope.ok())
        return scope.status();
    markChanged();
    return CreateBankFile(bank->GetName(), n);
}

int PresetTree::CreerRepertoireInstrument(char* presetName, int bank, int subBank, size_t nameSize)
{
    WriteScope scope(*this, Target{ bank, subBank });
    if (!scope.ok() || scope.reloaded())
        return scope.ok() ? kTargetMoved : scope.status();
    CBank* b = realBank(bank);
    CSubBank* sub = b != nullptr ? b->GetSubBankAt(subBank) : nullptr;
    if (sub == nullptr)
        return -1;
    std::string name;
    if (!makeUniqueName(requestIn(presetName, nameSize), nameSize > 0 ? nameSize - 1 : 0,
                        [sub](const std::string& n) { return sub->SearchPresetName(n.c_str()) >= 0; }, name))
        return -1;
    auto* preset = new CPreset(true);
    preset->SetName(name.c_str());
    const std::string bankPath = getBankPath(bank);
    const int created = sub->AddPreset(preset, bankPath, sub->GetIndex(), true);
    if (created != 0)
        return created;
    copyOut(name, presetName, nameSize);
    const int sorted = sub->Sort(bankPath, sub->GetIndex());
    RefreshBankAll();
    NotifyPresetList();
    FileSessionModified();
    return sorted;
}

int PresetTree::CreerRepertoireBanque(char* subBankName, char* presetName, int bank, size_t nameSize)
{
    WriteScope scope(*this, Target{ bank, -1 });
    if (!scope.ok() || scope.reloaded())
        return scope.ok() ? kTargetMoved : scope.status();
    CBank* b = realBank(bank);
    if (b == nullptr)
        return -1;
    std::string name;
    if (!makeUniqueName(requestIn(subBankName, nameSize), nameSize > 0 ? nameSize - 1 : 0,
                        [b](const std::string& n) { return b->SearchSubBankName(n.c_str()) >= 0; }, name))
        return -1;
    auto* sub = new CSubBank(product_);
    sub->SetName(name.c_str());
    const std::string bankPath = getBankPath(bank);
    const int created = b->AddSubBank(sub, bankPath, true);
    if (created != 0)
        return created;
    copyOut(name, subBankName, nameSize);
    const int sorted = b->Sort(bankPath);
    const int preset = CreerRepertoireInstrument(presetName, bank, b->SearchSubBankName(name.c_str()), nameSize);
    RefreshBankAll();
    NotifySubBankList();
    FileSessionModified();
    return firstFailure({ sorted, preset });
}

int PresetTree::CreerRepertoireFichier(char* bankName, char* subBankName, char* presetName, size_t nameSize)
{
    WriteScope scope(*this, Target{});
    if (!scope.ok())
        return scope.status();
    std::string name;
    if (!makeUniqueName(requestIn(bankName, nameSize), nameSize > 0 ? nameSize - 1 : 0,
                        [this](const std::string& n) {
                            return std::any_of(banks_.begin(), banks_.end(),
                                               [&n](const auto& b) { return n == b->GetName(); });
                        },
                        name))
        return -1;
    auto* bank = new CBank(product_);
    bank->SetName(name.c_str());
    bank->SetUser(true);
    const int created = AddBank(bank, true);
    if (created != 0)
    {
        banks_.pop_back();
        return created;
    }
    copyOut(name, bankName, nameSize);
    const int sorted = Sort();
    int found = -1;
    for (size_t i = 0; i < banks_.size(); ++i)
        if (name == banks_[i]->GetName())
            found = static_cast<int>(i);
    const int sub = CreerRepertoireBanque(subBankName, presetName, found, nameSize);
    RefreshBankAll();
    NotifyBankList();
    FileSessionModified();
    return firstFailure({ sorted, sub });
}

int PresetTree::EcritureNomFichier(const char* name, int bank)
{
    WriteScope scope(*this, Target{});
    if (!scope.ok() || scope.reloaded())
        return scope.ok() ? kTargetMoved : scope.status();
    CBank* b = realBank(bank);
    if (b == nullptr || name == nullptr)
        return -1;
    const int written = SetBankFileName(name, bank);
    if (written != 0)
        return written;
    b->SetName(name);
    const int sorted = Sort();
    NotifyBankList();
    FileSessionModified();
    return sorted;
}

int PresetTree::EcritureNomBanque(const char* name, int bank, int subBank)
{
    WriteScope scope(*this, Target{ bank, -1 });
    if (!scope.ok() || scope.reloaded())
        return scope.ok() ? kTargetMoved : scope.status();
    CBank* b = realBank(bank);
    CSubBank* sub = b != nullptr ? b->GetSubBankAt(subBank) : nullptr;
    if (sub == nullptr || name == nullptr)
        return -1;
    const int written = SetSubBankFileName(name, bank, subBank);
    if (written != 0)
        return written;
    sub->SetName(name);
    const int sorted = b->Sort(getBankPath(bank));
    RefreshBankAll();
    NotifySubBankList();
    FileSessionModified();
    return sorted;
}

int PresetTree::EcritureNomInstrument(const char* name, int bank, int subBank, int preset)
{
    WriteScope scope(*this, Target{ bank, subBank });
    if (!scope.ok() || scope.reloaded())
        return scope.ok() ? kTargetMoved : scope.status();
    CBank* b = realBank(bank);
    CSubBank* sub = b != nullptr ? b->GetSubBankAt(subBank) : nullptr;
    CPreset* p = sub != nullptr ? sub->GetPresetAt(preset) : nullptr;
    if (p == nullptr || name == nullptr)
        return -1;
    const int written = SetPresetFileName(name, bank, subBank, preset);
    if (written != 0)
        return written;
    p->SetName(name);
    const int sorted = sub->Sort(getBankPath(bank), sub->GetIndex());
    RefreshBankAll();
    NotifyPresetList();
    FileSessionModified();
    return sorted;
}

int PresetTree::DeleteBank(int bank)
{
    WriteScope scope(*this, Target{});
    if (!scope.ok() || scope.reloaded())
        return scope.ok() ? kTargetMoved : scope.status();
    if (realBank(bank) == nullptr)
        return -1;
    const int deleted = DeleteBankFile(bank);
    // The bank leaves memory whatever the disk said: the "All" bank still lists its presets until
    // the refill below, so it is destroyed only after that.
    auto removed = std::move(banks_[size_t(bank)]);
    banks_.erase(banks_.begin() + bank);
    const int sorted = Sort();
    removed.reset();
    NotifyBankList();
    FileSessionModified();
    return firstFailure({ deleted, sorted });
}

int PresetTree::DeleteSubBank(int bank, int subBank)
{
    WriteScope scope(*this, Target{ bank, -1 });
    if (!scope.ok() || scope.reloaded())
        return scope.ok() ? kTargetMoved : scope.status();
    CBank* b = realBank(bank);
    if (b == nullptr || b->GetSubBankAt(subBank) == nullptr)
        return -1;
    const std::string bankPath = getBankPath(bank);
    std::unique_ptr<CSubBank> removed;
    const int deleted = b->RemoveSubBankAt(bankPath, subBank, &removed);
    const int sorted = b->Sort(bankPath);
    RefreshBankAll();
    removed.reset();
    NotifySubBankList();
    FileSessionModified();
    return firstFailure({ deleted, sorted });
}

int PresetTree::DeletePreset(int bank, int subBank, int preset)
{
    WriteScope scope(*this, Target{ bank, subBank });
    if (!scope.ok() || scope.reloaded())
        return scope.ok() ? kTargetMoved : scope.status();
    CBank* b = realBank(bank);
    CSubBank* sub = b != nullptr ? b->GetSubBankAt(subBank) : nullptr;
    if (sub == nullptr || sub->GetPresetAt(preset) == nullptr)
        return -1;
    const std::string bankPath = getBankPath(bank);
    std::unique_ptr<CPreset> removed;
    const int deleted = sub->RemovePresetAt(bankPath, sub->GetIndex(), preset, &removed);
    const int sorted = sub->Sort(bankPath, sub->GetIndex());
    RefreshBankAll();
    removed.reset();
    NotifyPresetList();
    FileSessionModified();
    return firstFailure({ deleted, sorted });
}

// ---- on-disk tree -------------------------------------------------------------------------

std::string PresetTree::getBankPath(int bank) const
{
    const CBank* b = realBank(bank);
    return CBank::BankPath(product_, b != nullptr ? b->GetIndex() : bank);
}

int PresetTree::CreateBankFile(const char* name, int folder)
{
    auto io = newIO(product_);
    const int r = FolderRenumbering::Claim(product_, root(), "P", folder);
    if (r != 0)
        return r;
    const int written =
        io->WriteWholeFile(CBank::BankPath(product_, folder) + "/NomPreset", name != nullptr ? name : "", "w");
    // The folder is the new one: without its name file it goes again.
    if (written != 0)
        io->Rmdir(CBank::BankPath(product_, folder).c_str());
    return written;
}

int PresetTree::SetBankFileName(const char* name, int bank)
{
    if (name == nullptr)
        return -1;
    std::string content = name;
    const CBank* b = realBank(bank);
    if (b != nullptr && !b->IsUser())
        content += " FACTORY";
    content.push_back('\0');
    return newIO(product_)->WriteWholeFile(getBankPath(bank) + "/NomPreset", content, "wb");
}

int PresetTree::SetSubBankFileName(const char* name, int bank, int subBank)
{
    const CBank* b = realBank(bank);
    const CSubBank* sub = b != nullptr ? b->GetSubBankAt(subBank) : nullptr;
    if (name == nullptr)
        return -1;
    std::string content = name;
    content.push_back('\0');
    const int j = sub != nullptr ? sub->GetIndex() : subBank;
    return newIO(product_)->WriteWholeFile(CSubBank::SubBankPath(getBankPath(bank), j) + "/NomBanque", content, "wb");
}

int PresetTree::SetPresetFileName(const char* name, int bank, int subBank, int preset)
{
    const CBank* b = realBank(bank);
    const CSubBank* sub = b != nullptr ? b->GetSubBankAt(subBank) : nullptr;
    const CPreset* p = sub != nullptr ? sub->GetPresetAt(preset) : nullptr;
    if (name == nullptr)
        return -1;
    std::string content = name;
    content.push_back('\0');
    const int j = sub != nullptr ? sub->GetIndex() : subBank;
    const int k = p != nullptr ? p->GetIndex() : preset;
    return newIO(product_)->WriteWholeFile(CSubBank::PresetPath(getBankPath(bank), j, k) + "/NomInstrument", content,
                                           "wb");
}

int PresetTree::DeleteBankFile(int bank)
{
    CBank* b = realBank(bank);
    if (b == nullptr)
        return kNotAllowed;
    const std::string bankPath = getBankPath(bank);
    for (int j = 0; j < b->GetNbSubBank(); ++j)
    {
        const int r = b->DeleteSubBankFile(bankPath, j);
        if (r != 0)
            return r;
    }
    auto io = newIO(product_);
    io->Delete((bankPath + "/NomPreset").c_str());
    return io->Rmdir(bankPath.c_str());
}

CCPFileIO* PresetTree::openPresetFile(int bank, int subBank, int preset, const char* mode)
{
    const auto snap = GetSnapshot();
    if (bank < 0 || bank >= static_cast<int>(snap->banks.size()))
        return nullptr;
    const auto& b = snap->banks[size_t(bank)];
    if (subBank < 0 || subBank >= static_cast<int>(b.subBanks.size()))
        return nullptr;
    const auto& s = b.subBanks[size_t(subBank)];
    if (preset < 0 || preset >= static_cast<int>(s.presets.size()))
        return nullptr;
    const std::string bankPath = CBank::BankPath(product_, b.folder);
    const std::string subPath = CSubBank::SubBankPath(bankPath, s.folder);
    const std::string folder = CSubBank::PresetPath(bankPath, s.folder, s.presets[size_t(preset)].folder);
    auto io = newIO(product_);
    // A write replaces a preset's sound: only into the folders that still hold the bank,
    // sub-bank and preset the picture names (another program may have put others there).
    if (mode[0] != 'r')
    {
        std::string name;
        auto holds = [&io, &name](const std::string& nameFile, const std::string& expected) {
            return io->ReadTokens(nameFile, name) == 0 && name == readBack(expected);
        };
        if (!holds(bankPath + "/NomPreset", b.name) || !holds(subPath + "/NomBanque", s.name)
            || !holds(folder + "/NomInstrument", s.presets[size_t(preset)].name))
            return nullptr;
    }
    if (io->Open((folder + "/Parametres").c_str(), mode) != 0)
        return nullptr;
    return io.release();
}

CCPFileIO* PresetTree::OuvrirFichierMultiPatchLecture(int bank, int subBank, int preset)
{
    return openPresetFile(bank, subBank, preset, "rt");
}

CCPFileIO* PresetTree::OuvrirFichierMultiPatchEcriture(int bank, int subBank, int preset)
{
    return openPresetFile(bank, subBank, preset, "wb");
}

// ---- tree cache ---------------------------------------------------------------------------

int PresetTree::BuildTreeFile(bool build)
{
    auto file = newIO(product_);
    // Read before the folders: a change another tree makes meanwhile gives a newer stamp, so a
    // cache taken from the folders is never thought newer than it is.
    std::string stamp;
    const bool stampKnown = LibraryStamp(stamp);
    const auto walkStart = std::chrono::steady_clock::now();
    // The cache only saves the next start a walk: a library where it cannot be written (a
    // read-only folder, a full disk) is still read whole when the tree is built from it.
    int cacheStatus = file->Open(product_ != nullptr ? product_->treeCache.c_str() : "ambt.dat", "wb");
    if (cacheStatus != 0 && !build)
        return cacheStatus;
    auto names = newIO(product_);
    CacheChecksum checksum;
    auto writeRecord = [&](const char* id, const std::string& data) {
        if (cacheStatus != 0)
            return 0;
        chunk_.SetID(id);
        const int set = chunk_.SetDatas(data);
        cacheStatus = set != 0 ? set : chunk_.Write();
        checksum.add(id, data);
        return build ? 0 : cacheStatus;
    };
    // Each folder is looked at before its level is read: a change made after that look shows
    // as a change of the folder later.
    const std::string data = dataPath();
    std::vector<FolderSeen> seen;
    std::vector<Gap> gaps;
    auto lookAtLevel = [&](const std::string& folder, int bank, int subBank) -> const FolderSeen& {
        seen.push_back(lookAt(data.empty() ? std::string() : data + "/" + folder, bank, subBank));
        return seen.back();
    };
    auto noteGap = [&](const std::string& folder, const FolderSeen& look, char letter, int count, int bank,
                       int subBank) {
        if (!data.empty() && look.seen && gapAfter(look.path, letter, count, look.links, nullptr))
            gaps.push_back({ folder, letter, count, bank, subBank });
    };
    // A level of the library is read whole, name files and all, before its count is written:
    // the count is the number of consecutive folders whose name file opens.
    auto run = [&]() -> int {
        int s;
        if (cacheStatus == 0 && (cacheStatus = chunk_.SetFile(file.get())) != 0 && !build)
            return cacheStatus;
        std::vector<CCPFileIO::NumberedName> bankNames, subNames, presetNames;
        const FolderSeen& library = lookAtLevel(root(), -1, -1);
        const int nbBanks = names->ReadNumberedNames(root(), 'P', "NomPreset", true, CBank::kMaxFolders, bankNames);
        noteGap(root(), library, 'P', nbBanks, -1, -1);
        if ((s = writeRecord(product_->typeTag.c_str(), std::string(version_, 4))) != 0
            || (s = writeRecord("NBBK", twoDigits(nbBanks))) != 0)
            return s;
        for (int i = 0; i < nbBanks; ++i)
        {
            const std::string bankPath = CBank::BankPath(product_, i);
            const std::string& bankName = bankNames[size_t(i)].first;
            const bool factory = bankNames[size_t(i)].second == "FACTORY";
            if ((s = writeRecord("BANK", bankName)) != 0 || (s = writeRecord("TYPE", factory ? "FACTORY" : "USER")) != 0)
                return s;
            auto bank = std::make_unique<CBank>(product_);
            bank->SetName(bankName.c_str());
            bank->SetUser(!factory);
            const FolderSeen& bankFolder = lookAtLevel(bankPath, i, -1);
            const int nbSubs = names->ReadNumberedNames(bankPath, 'B', "NomBanque", false, CBank::kMaxFolders, subNames);
            noteGap(bankPath, bankFolder, 'B', nbSubs, i, -1);
            if ((s = writeRecord("NBSB", twoDigits(nbSubs))) != 0)
                return s;
            for (int j = 0; j < nbSubs; ++j)
            {
                const std::string& subName = subNames[size_t(j)].first;
                if ((s = writeRecord("SBNK", subName)) != 0)
                    return s;
                auto sub = std::make_unique<CSubBank>(product_);
                sub->SetName(subName.c_str());
                const std::string subPath = CSubBank::SubBankPath(bankPath, j);
                const FolderSeen& subFolder = lookAtLevel(subPath, i, j);
                const int nbPresets =
                    names->ReadNumberedNames(subPath, 'I', "NomInstrument", false, CBank::kMaxFolders, presetNames);
                noteGap(subPath, subFolder, 'I', nbPresets, i, j);
                if ((s = writeRecord("NBPR", twoDigits(nbPresets))) != 0)
                    return s;
                for (int k = 0; k < nbPresets; ++k)
                {
                    const std::string& presetName = presetNames[size_t(k)].first;
                    if ((s = writeRecord("PRST", presetName)) != 0)
                        return s;
                    auto preset = std::make_unique<CPreset>(true);
                    preset->SetName(presetName.c_str());
                    sub->AddPreset(preset.release(), bankPath, j, false);
                }
                bank->AddSubBank(sub.release(), bankPath, false);
            }
            if (build)
                AddBank(bank.release(), false);
        }
        if (cacheStatus == 0)
        {
            chunk_.SetID(kChecksumRecord);
            const int set = chunk_.SetDatas(checksum.text());
            cacheStatus = set != 0 ? set : chunk_.Write();
            if (!build)
                return cacheStatus;
        }
        return 0;
    };
    const int r = product_ != nullptr ? run() : kBadArgument;
    // A cache cut short is not put in place (the file access keeps the old one).
    const int closed = file->Close();
    // A level that goes on after a gap is not what a later start may take from the cache: that
    // start walks the folders again (and closes the gap, when it can).
    if (r == 0 && cacheStatus == 0 && closed == 0 && gaps.empty()
        && dateCache(std::chrono::steady_clock::now() - walkStart) && stampKnown)
        noteCacheCurrent(stamp);
    else
        cacheCurrent_ = false;
    if (build)
    {
        folders_ = std::move(seen);
        folderCursor_ = 0;
        gaps_ = std::move(gaps);
        gapsStuck_ = false;
        return r;
    }
    return r != 0 ? r : closed;
}

int PresetTree::readCache(CCPFileIO* file)
{
    // Each record under its own identifier and hashed as the writer hashed it; the banks join the
    // tree only once the checksum at the end says the file is the writer's.
    CacheChecksum checksum;
    int r;
    auto next = [&](const char* id) -> int {
        const int status = chunk_.Read(id);
        if (status != 0)
            return status;
        if (!chunk_.IsIdCorrect())
            return kCacheDamaged;
        checksum.add(id, chunk_.GetStringValue());
        return 0;
    };
    auto count = [&](const char* id, int& value) -> int {
        if (const int status = next(id); status != 0)
            return status;
        value = 0;
        chunk_.GetIntValue(&value);
        if (value < 1)
            return kBadCount;
        return chunk_.GetStringValue() == twoDigits(value) ? 0 : kCacheDamaged;
    };
    // A name the writer wrote is one token: never a zero byte, which would cut it short here.
    auto name = [&](const char* id, std::string& value) -> int {
        if (const int status = next(id); status != 0)
            return status;
        value = chunk_.GetStringValue();
        return value.find('\0') == std::string::npos ? 0 : kCacheDamaged;
    };
    if ((r = chunk_.SetFile(file)) != 0 || (r = next(product_->typeTag.c_str())) != 0)
        return r;
    const std::string version = chunk_.GetStringValue();
    if (version.size() != 4)
        return kCacheDamaged;
    int nbBanks = 0;
    if ((r = count("NBBK", nbBanks)) != 0)
        return r;
    std::vector<std::unique_ptr<CBank>> read;
    std::string text;
    for (int i = 0; i < nbBanks; ++i)
    {
        auto bank = std::make_unique<CBank>(product_);
        if ((r = name("BANK", text)) != 0)
            return r;
        bank->SetName(text.c_str());
        // An unreadable kind would leave the rest of the file out of step: it fails the read.
        if ((r = next("TYPE")) != 0)
            return r;
        text = chunk_.GetStringValue();
        if (text != "FACTORY" && text != "USER")
            return kCacheDamaged;
        bank->SetUser(text != "FACTORY");
        int nbSubs = 0;
        if ((r = count("NBSB", nbSubs)) != 0)
            return r;
        for (int j = 0; j < nbSubs; ++j)
        {
            auto sub = std::make_unique<CSubBank>(product_);
            if ((r = name("SBNK", text)) != 0)
                return r;
            sub->SetName(text.c_str());
            int nbPresets = 0;
            if ((r = count("NBPR", nbPresets)) != 0)
                return r;
            for (int k = 0; k < nbPresets; ++k)
            {
                if ((r = name("PRST", text)) != 0)
                    return r;
                auto* preset = new CPreset(true);
                preset->SetName(text.c_str());
                sub->AddPreset(preset, "", j, false);
            }
            bank->AddSubBank(sub.release(), "", false);
        }
        read.push_back(std::move(bank));
    }
    if ((r = chunk_.Read(kChecksumRecord)) != 0)
        return r;
    if (!chunk_.IsIdCorrect() || chunk_.GetStringValue() != checksum.text())
        return kCacheDamaged;
    char after = 0;
    if (file->Read(&after, 1, 1) > 0)
        return kCacheDamaged;
    for (size_t i = 0; i < 4; ++i)
        version_[i] = version[i];
    for (auto& bank : read)
        AddBank(bank.release(), false);
    return 0;
}

std::string PresetTree::CacheChecksumRecord(const std::string& records)
{
    CacheChecksum checksum;
    checksum.bytes(records.data(), records.size());
    const std::string text = checksum.text();
    std::string record = kChecksumRecord;
    record.push_back(static_cast<char>(text.size() >> 8));
    record.push_back(static_cast<char>(text.size() & 0xff));
    return record + text;
}

int PresetTree::BuildTreeCache(CCPFileIO* file)
{
    if (file != nullptr)
        return readCache(file);
    if (product_ == nullptr)
        return kBadArgument;
    auto io = newIO(product_);
    if (rebuild_ || io->Open(product_->treeCache.c_str(), "rb") != 0)
        return BuildTreeFile(true);
    const int r = readCache(io.get());
    io->Close();
    if (r != 0 || cacheTrusted_)
        return r;
    // Without the quit marker the cache stands in for the folders only while it still describes
    // them; otherwise the tree is built from the folders, which also writes the cache anew.
    std::string stamp;
    const bool stampKnown = LibraryStamp(stamp);
    std::vector<FolderSeen> seen;
    if (cacheDescribesFolders(&seen))
    {
        if (stampKnown)
            noteCacheCurrent(stamp);
        folders_ = std::move(seen);
        folderCursor_ = 0;
        return 0;
    }
    banks_.clear();
    return BuildTreeFile(true);
}

// ---- sessions -----------------------------------------------------------------------------

int PresetTree::GetNbSessions()
{
    if (product_ == nullptr)
        return 0;
    std::vector<std::string> files;
    if (newIO(product_)->GetNameList(product_->productFolder.c_str(), CCPFileIO::ListKind::files, files) < 0)
        return 0;
    const auto& marker = product_->runningMarker;
    return static_cast<int>(std::count_if(files.begin(), files.end(), [&marker](const std::string& f) {
        return f.compare(0, marker.size(), marker) == 0;
    }));
}

void PresetTree::CheckSessionFileLaunch()
{
    // With the quit marker, the cache was written by the last session as it ended and is read as
    // it stands. Without it, the cache is kept only when it proves to describe the folders once
    // read (BuildTreeCache); a walk of the folders replaces it otherwise.
    cacheTrusted_ = false;
    if (product_ == nullptr)
        return;
    auto io = newIO(product_);
    if (io->FileExists(product_->sessionFile.c_str()))
    {
        io->Delete(product_->sessionFile.c_str());
        cacheTrusted_ = true;
    }
}

void PresetTree::CheckSessionFileQuit()
{
    if (product_ != nullptr && GetNbSessions() == 1)
        newIO(product_)->WriteWholeFile(product_->sessionFile, "", "wb");
}

void PresetTree::FileSessionModified()
{
    markChanged();
    const int count = GetNbSessions();
    if (count == 1)
        return;
    for (int s = 1; s <= count; ++s)
        if (s != sessionNumber_)
            CreateMSF(s);
}

bool PresetTree::IsMSFExisting(int session)
{
    return product_ != nullptr && newIO(product_)->FileExists((product_->modifiedMarker + std::to_string(session)).c_str());
}

int PresetTree::CreateMSF(int session)
{
    if (product_ == nullptr)
        return -1;
    return newIO(product_)->WriteWholeFile(product_->modifiedMarker + std::to_string(session), "", "w");
}

int PresetTree::RemoveMSF(int session)
{
    if (product_ == nullptr)
        return -1;
    return newIO(product_)->Delete((product_->modifiedMarker + std::to_string(session)).c_str());
}

void PresetTree::UpdateSessionTree()
{
    // Another process or build changed the library: an empty scope reads it again (and tells the
    // listeners). A library held by another tree is looked at again at the next poll.
    if (!updating_ && writeDepth_ == 0 && LibraryChanged())
    {
        WriteScope scope(*this, false);
        return;
    }
    if (GetNbSessions() <= 1)
        return;
    if (!IsMSFExisting(sessionNumber_) || updating_)
        return;
    updating_ = true;
    auto io = newIO(product_);
    if (!io->FileExists(product_->treeCache.c_str()))
    {
        updating_ = false;
        return;
    }
    io->Delete(product_->treeCache.c_str());
    BuildTreeFile(false);
    auto old = std::move(banks_);
    banks_.clear();
    if (io->Open(product_->treeCache.c_str(), "rb") == 0)
    {
        readCache(io.get());
        io->Close();
    }
    RemoveMSF(sessionNumber_);
    noteFolders();
    RefreshBankAll();
    NotifyBankList();
    NotifySubBankList();
    NotifyPresetList();
    old.clear();
    updating_ = false;
}

// ---- repair pass --------------------------------------------------------------------------

// The common steps of the library, bank and sub-bank levels: stray files go, the kept name file
// or the first numbered folder is created when missing, and every folder that is not numbered
// (or is a symbolic link, which the pass never follows) is removed. Answers the numbered folders,
// sorted by number, in numbered.
int PresetTree::checkLevel(const std::string& folder, const char* keptFile, const char* defaultName, char letter,
                           std::vector<std::string>& numbered)
{
    auto io = newIO(product_);
    std::vector<std::string> files, folders;
    io->GetNameList(folder.c_str(), CCPFileIO::ListKind::files, files);
    io->GetNameList(folder.c_str(), CCPFileIO::ListKind::folders, folders);

    const bool isRoot = keptFile == nullptr;
    int left = 0;
    for (const auto& f : files)
    {
        const bool keep = isRoot ? (f == "controlMidi" || f == "presetCache.dat" || f == "mapBackground.png")
                                 : f == keptFile;
        if (keep)
            ++left;
        else
            io->Delete((folder + "/" + f).c_str());
    }
    if (left == 0)
    {
        if (isRoot)
            io->WriteWholeFile(folder + "/controlMidi", "", "wb");
        else
        {
            io->WriteWholeFile(folder + "/" + keptFile, defaultName, "wb");
            rebuild_ = true;
        }
    }
    if (folders.empty())
    {
        io->Mkdir(folder.c_str(), (std::string(1, letter) + "0").c_str());
        rebuild_ = true;
        io->GetNameList(folder.c_str(), CCPFileIO::ListKind::folders, folders);
    }

    std::vector<std::pair<long long, std::string>> found;
    for (const auto& d : folders)
    {
        long long number = 0;
        const std::string path = folder + "/" + d;
        if (io->IsSymbolicLink(path.c_str()) || !numberedFolder(d, letter, number))
        {
            io->Rmdir(path.c_str());
            rebuild_ = true;
            continue;
        }
        found.push_back({ number, d });
    }
    std::stable_sort(found.begin(), found.end());

    std::vector<std::string> names(found.size());
    bool renumber = false;
    for (size_t k = 0; k < found.size(); ++k)
        if (found[k].second != std::string(1, letter) + std::to_string(k))
        {
            names[k] = found[k].second;
            renumber = true;
        }
    if (renumber)
    {
        std::vector<bool> moved;
        FolderRenumbering::Apply(product_, folder, std::string(1, letter), names, moved);
        rebuild_ = true;
    }
    numbered.clear();
    for (size_t k = 0; k < found.size(); ++k)
        numbered.push_back(std::string(1, letter) + std::to_string(k));
    return 0;
}

int PresetTree::CheckRootDir()
{
    // The pass may change the folders in ways the tree in memory does not follow.
    cacheCurrent_ = false;
    if (product_ == nullptr)
        return 0;
    auto io = newIO(product_);
    // A library folder that is itself a link leads out of the data folder: leave it alone.
    if (io->IsSymbolicLink(root().c_str()))
        return 0;
    io->Mkdir("", root().c_str());
    std::vector<std::string> banks;
    checkLevel(root(), nullptr, nullptr, 'P', banks);
    for (size_t i = 0; i < banks.size(); ++i)
        CheckBankDir(static_cast<int>(i));
    return 0;
}

int PresetTree::CheckBankDir(int bank)
{
    std::vector<std::string> subs;
    checkLevel(CBank::BankPath(product_, bank), "NomPreset", "Default_Bank", 'B', subs);
    for (size_t j = 0; j < subs.size(); ++j)
        CheckSubBankDir(bank, static_cast<int>(j));
    return 0;
}

int PresetTree::CheckSubBankDir(int bank, int subBank)
{
    std::vector<std::string> presets;
    checkLevel(CSubBank::SubBankPath(CBank::BankPath(product_, bank), subBank), "NomBanque", "Default_SubBank", 'I',
               presets);
    for (size_t k = 0; k < presets.size(); ++k)
        CheckPresetDir(bank, subBank, static_cast<int>(k));
    return 0;
}

int PresetTree::CheckPresetDir(int bank, int subBank, int preset)
{
    const std::string folder = CSubBank::PresetPath(CBank::BankPath(product_, bank), subBank, preset);
    auto io = newIO(product_);
    if (io->IsSymbolicLink(folder.c_str()))
        return 0;
    std::vector<std::string> files, folders;
    io->GetNameList(folder.c_str(), CCPFileIO::ListKind::folders, folders);
    for (const auto& d : folders)
        io->Rmdir((folder + "/" + d).c_str());
    io->GetNameList(folder.c_str(), CCPFileIO::ListKind::files, files);
    int left = 0;
    for (const auto& f : files)
    {
        if (f == "NomInstrument" || f == "Parametres" || startsWithPatch(f))
            ++left;
        else
            io->Delete((folder + "/" + f).c_str());
    }
    if (left <= 1)
    {
        io->WriteWholeFile(folder + "/NomInstrument", "Default_Preset", "wb");
        io->WriteWholeFile(folder + "/Parametres", "", "wb");
        rebuild_ = true;
    }
    return 0;
}
