#include "BankAutoLoader.h"

#include "CBank.h"
#include "CCPFileIO.h"
#include "KleoDiskText.h"
#include "LibraryImport.h"
#include "PluginDataDirectory.h"
#include "PluginSpecific.h"
#include "PresetTree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileIOStatus;

namespace
{
namespace fs = std::filesystem;

// Folders beside the library: one an import is writing, and one given up, waiting to be removed.
constexpr const char* kWritingPrefix = "autoload-writing-";
constexpr const char* kAbandonedPrefix = "autoload-abandoned-";

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::int64_t nanoseconds(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::int64_t wallClockNow()
{
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

// What the process keeps across its instances (of one build): the files it imported while the
// record could not be written, the files an instance is importing in the background, and what
// the user is still to be told.
struct ProcessState
{
    std::mutex lock;
    std::set<std::string> remembered;
    std::set<std::string> underWay;
    std::vector<BankAutoLoader::Notice> notices;
    std::atomic<bool> anyNotice{false};
};

ProcessState& process()
{
    static ProcessState state;
    return state;
}

std::string refusal(int error)
{
    switch (error)
    {
    case ENOSPC:
    case EDQUOT:
        return "there is no room left on the disk";
    case EROFS:
        return "the disk is read-only";
    case EACCES:
    case EPERM:
        return "the library's folder may not be written";
    case 0:
    case -1:
        return "the library could not be written";
    default:
        return std::string("the library could not be written (") + std::strerror(error) + ")";
    }
}

// The open file is still the one the path names (a clean-up that took its lock first may have
// removed it meanwhile).
bool sameFile(int fd, const fs::path& path)
{
    struct stat open{}, named{};
    return ::fstat(fd, &open) == 0 && open.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0
        && open.st_ino == named.st_ino && open.st_dev == named.st_dev;
}

// Whether a work folder's writer has ended: its lock file's lock is free (then *held keeps it
// locked for the caller, when given), or it has no lock file and has not changed for a while (its
// writer ended before it made one). A folder whose lock file cannot be looked at is left alone.
bool leftOver(const fs::path& folder, int* held)
{
    const fs::path lockFile = folder / BankAutoLoader::kWriterLock;
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
    {
        struct stat st{};
        if (errno != ENOENT || ::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        const std::int64_t age = wallClockNow() - nanoseconds(st.st_mtim);
        return age >= std::chrono::duration_cast<std::chrono::nanoseconds>(BankAutoLoader::kUnlockedFolderAge).count();
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, lockFile))
    {
        ::close(fd);
        return false;
    }
    if (held != nullptr)
        *held = fd;
    else
        ::close(fd);
    return true;
}

// Lowers a flag at the end of a scope.
struct Lowered
{
    std::atomic<bool>& flag;
    ~Lowered() { flag.store(false); }
};

// A folder and everything in it, a file at a time, links never followed; false when the stop flag
// ended it first (what is left is removed next time).
bool removeFolder(const fs::path& folder, const std::atomic<bool>& stop)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        if (stop.load(std::memory_order_relaxed))
            return false;
        const fs::path child = it->path();
        if (it->is_directory(ec) && !it->is_symlink(ec))
        {
            if (!removeFolder(child, stop))
                return false;
        }
        else
            fs::remove(child, ec);
    }
    fs::remove(folder, ec);
    return true;
}
} // namespace

// ---- the pieces of a pass ---------------------------------------------------------------------

struct BankAutoLoader::File
{
    std::string path;  // absolute
    std::string name;  // without folder
    std::string stem;  // without folder and extension
    std::int64_t size = -1;
    std::int64_t modified = 0;  // ns

    // Size and time as they are now; false when it is no regular file (any more).
    bool look()
    {
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        size = static_cast<std::int64_t>(st.st_size);
        modified = nanoseconds(st.st_mtim);
        return true;
    }
};

struct BankAutoLoader::Import
{
    File file;
    std::unique_ptr<CBank> bank;  // the names written; the parameters are on disk only
    std::string folder;           // where it was written, relative to the data folder
    int folderLock = -1;          // the folder's lock file, locked while this import owns it
    int claim = -1;               // the bank file, locked against other processes' imports of it
    CBank::StreamOutcome outcome;
    bool left = false;            // nothing to settle: given up, not opened, or imported elsewhere
    bool underWay = false;        // counted among the process's imports under way
};

// The record of imported files as one pass read it. A line is a file name (line ends made '?'),
// or, for a file that ended early, its name, size and time joined by '/', which no file name holds.
// Read with the library held (its scope given), it may be written while that scope holds; read
// without, it is a glance that is never written.
class BankAutoLoader::Record
{
public:
    explicit Record(const BankAutoLoader& owner, const PresetTree::WriteScope* library = nullptr)
        : owner_(owner), library_(library)
    {
        if (owner.data_.empty())
            return;
        for (auto& line : kleo::disk::readValidLines(fs::path(owner.data_) / kRecord, kMaxRecordBytes))
            if (!line.empty())
                lines_.push_back(std::move(line));
    }

    // Imported or tried; or it ended early and has not changed since.
    bool lists(const File& file) const
    {
        const std::string name = line(file.name);
        const std::string early = earlyLine(file);
        return std::any_of(lines_.begin(), lines_.end(), [&](const auto& l) { return l == name || l == early; });
    }

    // Records the file as imported (or tried), or as ended early; false when the record could not
    // be written (an import is then remembered by the process), or is a glance (nothing happens:
    // the file stays new for a pass that holds the library).
    bool add(const File& file, bool endedEarly)
    {
        if (library_ == nullptr || !library_->ok())
            return false;
        const std::string name = line(file.name);
        const std::string ownLines = name + "/";
        lines_.erase(std::remove_if(lines_.begin(), lines_.end(),
                                    [&](const auto& l) { return l.compare(0, ownLines.size(), ownLines) == 0; }),
                     lines_.end());
        if (endedEarly)
            lines_.push_back(earlyLine(file));
        else if (std::find(lines_.begin(), lines_.end(), name) == lines_.end())
            lines_.push_back(name);
        std::string text;
        for (const auto& l : lines_)
            text += l + "\n";
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&owner_.product_));
        if (io->WriteWholeFile(kRecord, text, "wb") == 0)
            return true;
        if (!endedEarly)
        {
            ProcessState& p = process();
            std::lock_guard<std::mutex> hold(p.lock);
            p.remembered.insert(owner_.key(file.name));
        }
        return false;
    }

    // Whether the record can be written, asked without writing it: it is written beside itself and
    // renamed over, which needs a writable data folder and no folder in its place.
    bool writable() const
    {
        if (!writable_)
        {
            struct stat st{};
            const std::string path = owner_.data_ + "/" + kRecord;
            writable_ = !owner_.data_.empty() && ::access(owner_.data_.c_str(), W_OK) == 0
                     && !(::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        }
        return *writable_;
    }

private:
    static std::string line(std::string name)
    {
        std::replace_if(name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }, '?');
        return name;
    }
    static std::string earlyLine(const File& file)
    {
        return line(file.name) + "/" + std::to_string(file.size) + "/" + std::to_string(file.modified);
    }

    const BankAutoLoader& owner_;
    const PresetTree::WriteScope* library_;
    std::vector<std::string> lines_;
    mutable std::optional<bool> writable_;
};

// ---- life -------------------------------------------------------------------------------------

BankAutoLoader::BankAutoLoader(PresetTree& tree, PluginSpecific& product)
    : tree_(tree), product_(product), owner_(std::this_thread::get_id())
{
    const juce::File data = PluginDataDirectory::getDataFolder(juce::String::fromUTF8(product.productFolder.c_str()));
    if (data != juce::File())
    {
        data_ = data.getFullPathName().toStdString();
        libraryLock_ = data_ + "/" + PresetTree::kLockFileName;
    }
}

BankAutoLoader::~BankAutoLoader()
{
    // A bank still being written is given up between two presets (its file stays new for the
    // next start). One written already is taken in when the host closes the instance on its own
    // thread and the library is free; else it is given up the same way.
    stop_.store(true);
    finishing_.store(true);
    if (thread_.joinable())
        thread_.join();
    Work written;
    {
        std::lock_guard<std::mutex> hold(lock_);
        written.swap(written_);
    }
    if (written.empty())
        return;
    // Settled only under the library's lock, which only the owner's thread may take (the tree is
    // its) and only when the library is free now; otherwise everything waits for the next pass:
    // a bad or half-copied file as much as a written bank.
    std::optional<PresetTree::WriteScope> library;
    if (std::this_thread::get_id() == owner_
        && std::any_of(written.begin(), written.end(), [](const auto& i) { return !i->left; }))
        library.emplace(tree_, false);
    const bool held = library.has_value() && library->ok();
    Record record(*this, held ? &*library : nullptr);
    for (auto& import : written)
    {
        if (!held)
            import->left = true;
        settle(*import, record);
    }
}

std::mutex& BankAutoLoader::passLock()
{
    // Made at its first use, so that an instance built during the host's static initialisation
    // still finds it.
    static std::mutex lock;
    return lock;
}

std::string BankAutoLoader::folder(const PluginSpecific& product)
{
    const juce::File folder = PluginDataDirectory::getAutoLoadFolder(product);
    return folder == juce::File() ? std::string() : folder.getFullPathName().toStdString() + "/";
}

std::string BankAutoLoader::key(const std::string& fileName) const
{
    return data_ + "/" + fileName;
}

// ---- what is new ------------------------------------------------------------------------------

std::vector<BankAutoLoader::File> BankAutoLoader::listFolder() const
{
    std::vector<File> files;
    const std::string path = folder(product_);
    if (path.empty())
        return files;
    // Names that are not UTF-8 are left out; the extension matches in any case.
    const std::string extension = lowerAscii(product_.extension);
    std::vector<std::string> found;
    for (auto& name : kleo::disk::listNames(path, kleo::disk::Entries::files))
        if (name.size() >= extension.size() && lowerAscii(name.substr(name.size() - extension.size())) == extension)
            found.push_back(std::move(name));
    // One order on every machine (the file system lists in its own).
    std::sort(found.begin(), found.end());
    for (const auto& name : found)
    {
        const auto dot = name.rfind('.');
        File file{path + name, name, dot == std::string::npos ? name : name.substr(0, dot)};
        // A FIFO or a device is never opened.
        if (file.look())
            files.push_back(std::move(file));
    }
    return files;
}

bool BankAutoLoader::isNew(const File& file, const Record& record) const
{
    if (tree_.SearchBankName(file.stem.c_str()) >= 0)
        return false;
    {
        ProcessState& p = process();
        std::lock_guard<std::mutex> hold(p.lock);
        const std::string k = key(file.name);
        if (p.remembered.count(k) != 0 || p.underWay.count(k) != 0)
            return false;
    }
    return !record.lists(file);
}

bool BankAutoLoader::isNew(const std::string& fileName) const
{
    const auto dot = fileName.rfind('.');
    File file{folder(product_) + fileName, fileName, dot == std::string::npos ? fileName : fileName.substr(0, dot)};
    return file.look() && isNew(file, Record(*this));
}

BankAutoLoader::Size BankAutoLoader::measure(const File& file) const
{
    if (file.size > kBackgroundImportBytes)
        return Size::large;
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product_));
    if (io->OpenAbsolute(file.path.c_str(), "rb") != 0)
        return Size::unreadable;
    CBank probe(&product_);
    const int presets = probe.CountPresets(io.get(), kBackgroundImportPresets);
    io->Close();
    // A file that is no bank is taken as small: its import tells what is wrong with it at once.
    return presets > kBackgroundImportPresets ? Size::large : Size::small;
}

bool BankAutoLoader::importedBefore(const File& file) const
{
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product_));
    if (io->OpenAbsolute(file.path.c_str(), "rb") != 0)
        return false;
    CBank parsed(&product_);
    const bool held = parsed.ReadExchangeFile(io.get()) == 0 && LibraryImport::Holds(tree_, parsed);
    io->Close();
    return held;
}

// ---- the pass at construction -----------------------------------------------------------------

void BankAutoLoader::start()
{
    if (data_.empty())
        return;
    const std::lock_guard<std::mutex> pass(passLock());
    // One thread at a time: an earlier pass ends (and its banks are taken in) first.
    if (thread_.joinable())
    {
        finish(true);
        if (thread_.joinable())
            thread_.join();
    }
    // Taking a bank in tells the tree's listeners, and through them maybe the host, which may call
    // finish() meanwhile: it leaves everything to this pass.
    finishing_.store(true);
    const Lowered done{finishing_};
    const bool leftOvers = anyLeftOver();
    Work background;
    std::vector<File> now;
    {
        // Read without the library's lock: it only tells whether there is anything to decide.
        const Record glance(*this);
        for (auto& file : listFolder())
        {
            if (!isNew(file, glance))
                continue;
            switch (measure(file))
            {
            case Size::unreadable:
                break;
            case Size::small:
                now.push_back(std::move(file));
                break;
            case Size::large:
                background.push_back(std::make_unique<Import>());
                background.back()->file = std::move(file);
                break;
            }
        }
    }
    if (!now.empty())
    {
        // Decided and written under the library's lock: a process that started at the same moment
        // waits here, then finds the file recorded and leaves it. A library that another process
        // keeps (stopped in a debugger in the middle of an edit) is waited for once, briefly.
        std::optional<PresetTree::WriteScope> library;
        const auto deadline = std::chrono::steady_clock::now() + kLibraryWait;
        for (;;)
        {
            library.emplace(tree_, false);
            if (library->ok() || std::chrono::steady_clock::now() >= deadline)
                break;
            library.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::optional<Record> record;
        if (library->ok())
            record.emplace(*this, &*library);
        for (auto& file : now)
        {
            auto import = std::make_unique<Import>();
            import->file = std::move(file);
            // Under way elsewhere (another process writes it): the thread waits for that one.
            if (!library->ok() || !claim(*import, false))
            {
                background.push_back(std::move(import));
                continue;
            }
            if (!isNew(import->file, *record))
            {
                release(*import);
                continue;
            }
            if (!record->writable() && importedBefore(import->file))
            {
                record->add(import->file, false);
                release(*import);
                continue;
            }
            write(*import);
            settle(*import, *record);
        }
    }
    {
        ProcessState& p = process();
        std::lock_guard<std::mutex> hold(p.lock);
        for (const auto& import : background)
        {
            p.underWay.insert(key(import->file.name));
            import->underWay = true;
        }
    }
    if (!background.empty() || leftOvers || cleanUp_.load())
        launch(std::move(background));
}

// ---- the thread -------------------------------------------------------------------------------

void BankAutoLoader::launch(Work work)
{
    cleanUp_.store(false);
    stop_.store(false);
    done_.store(false);
    thread_ = std::thread([this, work = std::move(work)]() mutable { run(std::move(work)); });
}

void BankAutoLoader::run(Work work)
{
    // What imports given up, or cut short by the end of their process, left beside the library
    // goes first: it may hold the room the new banks need.
    removeLeftOvers();
    for (auto& import : work)
    {
        if (stop_.load() || !claim(*import, true))
            import->left = true;
        else
        {
            // A file another process or build took in while this one waited for it is left alone.
            const Record record(*this);
            bool remembered = false;
            {
                ProcessState& p = process();
                std::lock_guard<std::mutex> hold(p.lock);
                remembered = p.remembered.count(key(import->file.name)) != 0;
            }
            if (remembered || (import->file.look() && record.lists(import->file)))
                import->left = true;
            else
                write(*import);
        }
        std::lock_guard<std::mutex> hold(lock_);
        written_.push_back(std::move(import));
        ready_.store(true, std::memory_order_release);
    }
    if (cleanUp_.exchange(false))
        removeLeftOvers();
    std::lock_guard<std::mutex> hold(lock_);
    done_.store(true);
    ready_.store(true, std::memory_order_release);
}

bool BankAutoLoader::claim(Import& import, bool wait)
{
    // The bank file itself carries the claim (an advisory lock, which ends with the process that
    // holds it): another process or build that imports it meanwhile is waited for, and once it
    // has taken the bank in, the record says so.
    const int fd = ::open(import.file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    for (;;)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            break;  // a file system without locks: the library's lock still keeps the record right
        if (!wait || stop_.load())
        {
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    import.claim = fd;
    return true;
}

bool BankAutoLoader::makeWorkFolder(Import& import, int& error)
{
    // Beside the library, not in it: no tree counts it, and the library's repair pass never walks
    // it. Its name is new (made, not found), and it is this import's while the lock on its lock
    // file holds: a clean-up that took the lock of a folder just made removes it, and the next
    // name is tried.
    static std::atomic<unsigned> serial{0};
    error = 0;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string name = kWritingPrefix + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        const fs::path folder = fs::path(data_) / name;
        if (::mkdir(folder.c_str(), 0755) != 0)
        {
            if (errno == EEXIST)
                continue;
            error = errno;
            return false;
        }
        const fs::path lockFile = folder / kWriterLock;
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
        {
            error = errno;
            if (error == ENOENT || error == EEXIST)
                continue;
            ::rmdir(folder.c_str());
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, lockFile))
        {
            import.folder = name;
            import.folderLock = fd;
            return true;
        }
        ::close(fd);
    }
    if (error == 0)
        error = -1;
    return false;
}

void BankAutoLoader::write(Import& import)
{
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product_));
    // Its size and time as read: a file that ends early is tried again once they change.
    if (!import.file.look() || io->OpenAbsolute(import.file.path.c_str(), "rb") != 0)
    {
        import.left = true;  // left for the next start
        return;
    }
    int error = 0;
    if (!makeWorkFolder(import, error))
    {
        io->Close();
        import.outcome.status = kNotAllowed;
        import.outcome.writeError = error;
        return;
    }
    import.bank = std::make_unique<CBank>(&product_);
    import.bank->SetStopFlag(&stop_);
    import.outcome = import.bank->StreamImport(io.get(), import.folder);
    import.bank->SetStopFlag(nullptr);
    io->Close();
    if (import.outcome.status == 0 && !writtenWhole(import))
    {
        import.outcome.status = kNotAllowed;
        import.outcome.writeError = -1;
    }
    if (import.outcome.status == 0)
        return;
    import.bank.reset();
    if (import.outcome.stopped)
        import.left = true;
    abandon(import);
}

bool BankAutoLoader::writtenWhole(const Import& import) const
{
    // Every preset the file holds has its two files in the folder: a folder that lost some (another
    // program removed it while it was being filled) never joins the library.
    const fs::path folder = fs::path(data_) / import.folder;
    struct stat st{};
    for (int j = 0; j < import.bank->GetNbSubBank(); ++j)
        for (int k = 0; k < import.bank->GetSubBankAt(j)->GetNbPresets(); ++k)
        {
            const fs::path preset = folder / ("B" + std::to_string(j)) / ("I" + std::to_string(k));
            if (::lstat((preset / "NomInstrument").c_str(), &st) != 0 || !S_ISREG(st.st_mode)
                || ::lstat((preset / "Parametres").c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                return false;
        }
    return ::lstat((folder / "NomPreset").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---- settling (main thread) -------------------------------------------------------------------

bool BankAutoLoader::stillNew(Import& import, Record& record)
{
    {
        ProcessState& p = process();
        std::lock_guard<std::mutex> hold(p.lock);
        if (p.remembered.count(key(import.file.name)) != 0)
            return false;
    }
    if (tree_.SearchBankName(import.file.stem.c_str()) >= 0 || record.lists(import.file))
        return false;
    if (!record.writable() && LibraryImport::Holds(tree_, *import.bank))
    {
        record.add(import.file, false);
        return false;
    }
    return true;
}

void BankAutoLoader::settle(Import& import, Record& record)
{
    const std::string& name = import.file.name;
    if (import.left)
    {
        release(import);
        return;
    }
    if (import.outcome.fileFault && import.outcome.endedEarly)
        record.add(import.file, true);  // still being copied, most likely: not a word until it is whole
    else if (import.outcome.fileFault)
    {
        // Recorded as tried: a broken bank would else be tried again, and its alert shown again,
        // by every new instance.
        if (import.outcome.notABank)
            CBank(&product_).ErrImportMsg();
        record.add(import.file, false);
    }
    else if (import.outcome.status != 0)
        tell(name, import.outcome.writeError);  // not recorded: it comes once the disk takes it
    else if (!stillNew(import, record))
        abandon(import);  // another process or build took it in meanwhile
    else
    {
        // The lock file goes before the folder joins the library; meanwhile a clean-up finds the
        // folder just changed and leaves it.
        ::unlink((fs::path(data_) / import.folder / kWriterLock).c_str());
        if (LibraryImport::AddBank(tree_, &product_, std::move(import.bank), &import.folder) != 0)
        {
            abandon(import);
            tell(name, -1);
        }
        else
        {
            import.folder.clear();
            record.add(import.file, false);
        }
    }
    release(import);
}

void BankAutoLoader::release(Import& import)
{
    if (import.claim >= 0)
        ::close(import.claim);
    import.claim = -1;
    abandon(import);
    if (!import.underWay)
        return;
    import.underWay = false;
    ProcessState& p = process();
    std::lock_guard<std::mutex> hold(p.lock);
    p.underWay.erase(key(import.file.name));
}

void BankAutoLoader::abandon(Import& import)
{
    if (!import.folder.empty())
    {
        // Removing a large bank's folder takes seconds: here it is only renamed, at once, and the
        // next clean-up (of this process or another) removes it. A folder that keeps its name is
        // removed all the same once its lock is free.
        const fs::path data(data_);
        std::string rest = import.folder.substr(std::min(import.folder.size(), std::strlen(kWritingPrefix)));
        std::error_code ec;
        fs::path to = data / (kAbandonedPrefix + rest);
        for (int n = 0; fs::exists(fs::symlink_status(to, ec)) && n < 100; ++n)
            to = data / (kAbandonedPrefix + rest + "-" + std::to_string(n));
        fs::rename(data / import.folder, to, ec);
        import.folder.clear();
        cleanUp_.store(true);
    }
    if (import.folderLock >= 0)
        ::close(import.folderLock);
    import.folderLock = -1;
}

// ---- the host's calls -------------------------------------------------------------------------

bool BankAutoLoader::finish(bool wait)
{
    // One at a time, never re-entered: taking a bank in tells the tree's listeners, which may end
    // up here again.
    if (finishing_.exchange(true))
        return true;
    const Lowered done{finishing_};

    bool ended = !thread_.joinable();
    if (!ended && (wait || done_.load()))
    {
        thread_.join();
        ended = true;
    }
    Work written;
    if (ready_.load(std::memory_order_acquire) || ended)
    {
        std::lock_guard<std::mutex> hold(lock_);
        written.swap(written_);
        ready_.store(false, std::memory_order_release);
    }
    if (!written.empty())
    {
        // The banks go in under the library's lock, each looked at again there. A host's call does
        // not wait for another process's edit: the banks wait for the next call instead.
        const bool anyToTakeIn = std::any_of(written.begin(), written.end(), [](const auto& i) { return !i->left; });
        std::optional<PresetTree::WriteScope> library;
        if (anyToTakeIn)
        {
            library.emplace(tree_, wait);
            if (!library->ok())
            {
                std::lock_guard<std::mutex> hold(lock_);
                for (auto& import : written_)
                    written.push_back(std::move(import));
                written_ = std::move(written);
                ready_.store(true, std::memory_order_release);
                return true;
            }
        }
        Record record(*this, library.has_value() ? &*library : nullptr);
        for (auto& import : written)
            settle(*import, record);
    }
    if (ended && cleanUp_.load() && !stop_.load())
        launch({});  // removes what the settling gave up, in the background
    return !ended;
}

void BankAutoLoader::followLibrary()
{
    // Another process or build that changed the library (a bank joined there) wrote a new stamp
    // into the lock file. One stat tells whether that may have happened since the last look; a
    // change within the file system's time step of the last look shows no new time, so a file
    // changed lately is read again at every call.
    if (data_.empty() || finishing_.exchange(true))
        return;
    const Lowered done{finishing_};
    struct stat st{};
    if (::stat(libraryLock_.c_str(), &st) != 0)
        return;
    const Seen now{st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim)};
    const bool lately = wallClockNow() - now.modified < std::int64_t{2000000000};
    if (now == seen_ && !lately)
        return;
    if (tree_.LibraryChanged())
    {
        // Reads the tree again (the listeners hear of it); a library held elsewhere is looked at
        // again at the next call.
        PresetTree::WriteScope scope(tree_, false);
        if (!scope.ok())
            return;
    }
    seen_ = now;
}

// ---- clean-up ---------------------------------------------------------------------------------

bool BankAutoLoader::anyLeftOver() const
{
    if (data_.empty())
        return false;
    for (const auto& name : kleo::disk::listNames(data_, kleo::disk::Entries::folders))
        if ((startsWith(name, kWritingPrefix) || startsWith(name, kAbandonedPrefix))
            && leftOver(fs::path(data_) / name, nullptr))
            return true;
    return false;
}

void BankAutoLoader::removeLeftOvers()
{
    if (data_.empty())
        return;
    for (const auto& name : kleo::disk::listNames(data_, kleo::disk::Entries::folders))
    {
        if (stop_.load())
            return;
        if (!startsWith(name, kWritingPrefix) && !startsWith(name, kAbandonedPrefix))
            continue;
        // Held while it goes, so that another clean-up leaves it to this one.
        int held = -1;
        if (!leftOver(fs::path(data_) / name, &held))
            continue;
        const bool whole = removeFolder(fs::path(data_) / name, stop_);
        if (held >= 0)
            ::close(held);
        if (!whole)
            return;
    }
}

// ---- notices ----------------------------------------------------------------------------------

void BankAutoLoader::tell(const std::string& fileName, int error)
{
    Notice notice{"Import failed", "The bank file \"" + fileName
                                       + "\" of the auto-load folder could not be added to the library: "
                                       + refusal(error) + ". It will be imported at the next start."};
    ProcessState& p = process();
    std::lock_guard<std::mutex> hold(p.lock);
    for (const auto& n : p.notices)
        if (n.text == notice.text)
            return;
    p.notices.push_back(std::move(notice));
    p.anyNotice.store(true, std::memory_order_release);
}

std::vector<BankAutoLoader::Notice> BankAutoLoader::takeNotices()
{
    ProcessState& p = process();
    std::vector<Notice> out;
    if (!p.anyNotice.load(std::memory_order_acquire))
        return out;
    std::lock_guard<std::mutex> hold(p.lock);
    out.swap(p.notices);
    p.anyNotice.store(false, std::memory_order_release);
    return out;
}
