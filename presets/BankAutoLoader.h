#pragma once

#include "CBank.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

class PluginSpecific;
class PresetTree;

// Imports each bank file of the auto-load folder ("autoload" in the data folder) into the library
// once. One per plug-in instance, started by its construction and finished at the host's calls.
//
// What is new. A file whose name (without extension) no bank bears, that the record of imported
// files ("autoload.imported" in the data folder, one file name a line) does not list, and that no
// instance of this process is importing. A file is recorded once its bank is in the library, or
// when it is no well-formed bank file (a file that is no bank at all is also told with the import
// alert). A bank file that ends early (caught while it is still being copied) is recorded with its
// size and time ("<name>/<bytes>/<ns>"), says nothing, and is new again once either changes. A
// bank that the disk refused (full, read-only) stays new and the user is told why (notices).
// Where the record cannot be written, the process remembers its imports, and a file whose bank the
// library already holds is taken as imported.
//
// How. start() (inside the host's construction of the instance) looks at the folder and the record
// without holding anything; only when a file is new does it wait for the library's lock, briefly
// and once (kLibraryWait), and import each small bank under it. A large bank (more than
// kBackgroundImportPresets presets, or a file over kBackgroundImportBytes), and every new bank when
// another process holds the library, is read and written by a thread of this object's own, a
// preset at a time, into a work folder beside the library; finish() (the host's calls on its main
// thread) takes each in under the library's lock when it is free, looking at the record again
// there. Every pass that decides reads the record once, under the library's lock. followLibrary()
// (also at the host's calls) shows this instance a bank that joined in another process.
//
// Claims and clean-up. A file being written is claimed by a lock on the bank file itself; its work
// folder "autoload-writing-<process id>-<n>" belongs to its writer through the lock the writer
// holds on the file "writer.lock" inside it. The kernel frees both locks when the writer ends,
// whatever PID namespace it ran in, so a folder whose lock is free is left over, and the thread
// removes it (before its imports, a file at a time, stopping with the object); a folder that is
// still locked is never touched. A written bank whose presets on disk fall short of its file's
// count is never recorded. A folder given up is renamed "autoload-abandoned-..." for the same
// removal. No host call removes anything.
//
// The record. Every write of the record happens under the library's lock, in the pass that read it
// there: a pass that cannot hold the library (a destructor off the host's main thread, or while
// another process holds it) writes nothing and leaves every file it did not take in new for the
// next pass, a bad or half-copied one included, which is then told and recorded.
//
// Threads. start(), finish() and the destructor run on the host's main thread (finish() also on
// the editor's GUI thread, which hosts make the same); the thread of this object touches only
// files, never the tree's live objects. Notices are the process's: any open editor takes them.
// The starts of all instances of the process run one at a time (the instances share the tree).
//
// Lock order: a pass takes the locks in this order, and never one while it holds a later one:
//   1. the pass lock, one start() of the process at a time;
//   2. the library's lock (PresetTree::WriteScope on the library's lock file; between processes
//      and between the builds' trees);
//   3. the process state (the files remembered and under way, the notices), held only to look at
//      or change those, with nothing taken under it;
//   4. the claim on the bank file (a lock on the file itself, between processes), files in name
//      order;
//   5. writer.lock (the lock on the lock file in a work folder, its writer's while it writes).
// The one exception: a written import keeps its claim until it is settled, and settling takes the
// library's lock. So under the library's lock a claim is only ever tried, never waited for, and the
// library is waited for only briefly (kLibraryWait, PresetTree's own limit); the thread waits for a
// claim holding neither the library nor the process state. The thread's hand-over (lock_) is held
// only to move imports in and out, with nothing taken under it.
class BankAutoLoader
{
public:
    static constexpr int kBackgroundImportPresets = 200;
    static constexpr std::int64_t kBackgroundImportBytes = std::int64_t{8} << 20;
    static constexpr const char* kRecord = "autoload.imported";
    static constexpr std::size_t kMaxRecordBytes = 4 * 1024 * 1024;
    // How long a start waits for a library that another process holds before it leaves the
    // imports to the background.
    static constexpr std::chrono::milliseconds kLibraryWait{500};
    // The lock file inside a work folder, and the age after which a work folder without one (left
    // by a writer that ended before it made it) counts as left over.
    static constexpr const char* kWriterLock = "writer.lock";
    static constexpr std::chrono::seconds kUnlockedFolderAge{60};

    BankAutoLoader(PresetTree& tree, PluginSpecific& product);
    // Stops the thread between two presets. What the thread wrote is settled (a bank taken in, a
    // bad or half-copied file recorded) when this runs on the main thread and the library is free;
    // otherwise all of it is given up, each file staying new.
    ~BankAutoLoader();
    BankAutoLoader(const BankAutoLoader&) = delete;
    BankAutoLoader& operator=(const BankAutoLoader&) = delete;

    // The pass at the instance's construction (see above).
    void start();
    // Takes in the banks the thread has written (wait: first lets the thread end, and waits for
    // the library's lock); without wait a library that another process holds leaves them for the
    // next call. Answers whether an import is still under way. Cheap when there is nothing to take
    // in (an atomic).
    bool finish(bool wait);
    // Reads the tree again (its listeners hear of it) when the library's lock file shows that
    // another process or build changed the library since the last look: a bank that joined there
    // is seen here. One stat when nothing changed.
    void followLibrary();
    // Whether written banks wait to be taken in (any thread).
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    // Whether the file (a name in the auto-load folder) would be imported by a pass now.
    bool isNew(const std::string& fileName) const;

    // The auto-load folder, with a trailing separator; empty without a data folder.
    static std::string folder(const PluginSpecific& product);

    // What the user is to be told (each text once), emptied by the call; any thread.
    struct Notice
    {
        std::string title;
        std::string text;
    };
    static std::vector<Notice> takeNotices();

private:
    struct File;
    struct Import;
    class Record;
    using Work = std::vector<std::unique_ptr<Import>>;

    std::vector<File> listFolder() const;
    bool isNew(const File& file, const Record& record) const;
    enum class Size
    {
        unreadable,
        small,
        large
    };
    Size measure(const File& file) const;
    // Without a record that can be written a file would look new to every process that starts:
    // one whose bank the library holds already counts as imported.
    bool importedBefore(const File& file) const;

    void launch(Work work);
    void run(Work work);
    // Locks the bank file against other processes' imports of it; wait: until they end.
    bool claim(Import& import, bool wait);
    // Streams the file into a work folder of its own; any thread.
    void write(Import& import);
    bool makeWorkFolder(Import& import, int& error);
    bool writtenWhole(const Import& import) const;
    // With the library held: takes the bank in and records it, records a bad file, or leaves the
    // file new (telling the user why the disk refused it).
    void settle(Import& import, Record& record);
    bool stillNew(Import& import, Record& record);
    void release(Import& import);
    void abandon(Import& import);
    // Work folders whose writers have ended, removed a file at a time until stop_ is set.
    bool anyLeftOver() const;
    void removeLeftOvers();
    std::string key(const std::string& fileName) const;
    static void tell(const std::string& fileName, int error);
    // The pass lock (see the lock order above).
    static std::mutex& passLock();

    PresetTree& tree_;
    PluginSpecific& product_;
    std::string data_;  // the data folder's path; empty without one
    std::string libraryLock_;
    std::thread::id owner_;

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;  // the thread's hand-over
    Work written_;
    std::atomic<bool> done_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> finishing_{false};
    std::atomic<bool> cleanUp_{false};  // something was given up: a clean-up removes it

    // The library's lock file as last looked at (followLibrary), to notice another process's change.
    struct Seen
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        std::int64_t modified = 0;
        bool operator==(const Seen&) const = default;
    };
    Seen seen_;
};
