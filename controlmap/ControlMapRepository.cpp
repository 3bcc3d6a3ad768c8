/*
 * Holds named control configurations in memory and mirrors each one to its own XML file in a
 * folder, beside an index file that names the default. Loading fills mMaps and records in mOnDisk
 * what each file said, so later saves compare against that record and rewrite a file only when its
 * text would differ. Changes take mLock first, then the folder lock that keeps other processes
 * out, and go through replaceFile, which swaps in a whole file; removal unlinks the file instead.
 * While no folder is set, changes stay in memory. Listeners hear of removed configurations after
 * mLock is released, while the removed objects are still kept alive.
 */
#include "ControlMapRepository.h"

#include "ControlMapAlreadyExists.h"
#include "ControlMapInvalidName.h"
#include "ControlMapNotFound.h"
#include "ControlMapNotSaved.h"
#include "ControlMapRepositoryListener.h"
#include "ControlMapXml.h"
#include "KleoDiskText.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace xml = kleo::controlmap::xml;

namespace
{
// A name plus ".xml" must fit the 255 bytes most file systems allow for one file name.
constexpr int kMaxNameBytes = 255 - 4;
// An index file above 1048576 bytes is treated like a missing one: readDefaultName then yields no
// name.
constexpr std::size_t kMaxIndexFileBytes = 1024 * 1024;

// The form juce::PropertiesFile gives its XML: a PROPERTIES root with VALUE children, each holding
// a key in "name" and its value in "val". readDefaultName and writeDefaultLocked share these
// constants, so both have to change together.
constexpr const char* kPropertiesTag = "PROPERTIES";
constexpr const char* kValueTag = "VALUE";
constexpr const char* kValueNameAttribute = "name";
constexpr const char* kValueAttribute = "val";

// A function-local static is built on first use, and thread-safely, so the mutex is ready even for
// a caller that runs during static initialisation.
std::mutex& emptyMapMutex()
{
    static std::mutex m;
    return m;
}

// Touch the slot only with emptyMapMutex held; getEmptyMap fills it and clearStaticData empties
// it.
std::shared_ptr<ControlMap>& emptyMapSlot()
{
    static std::shared_ptr<ControlMap> sEmptyMap;
    return sEmptyMap;
}

// Takes the errno value as an argument because later calls such as close or unlink may overwrite
// errno before the text is built.
juce::String reason(int error)
{
    return juce::String(std::error_code(error, std::generic_category()).message());
}

// The temporary file of a write: hidden, and never taken for a configuration by the loading (it
// does not end in ".xml"). The process id keeps two writers apart where the folder cannot be
// locked.
std::string temporaryFor(const juce::File& target)
{
    return target.getSiblingFile("." + target.getFileName() + "." + juce::String(::getpid())
                                 + ControlMapRepository::kTemporarySuffix)
        .getFullPathName()
        .toStdString();
}

// write may accept fewer bytes than asked, so the loop moves on by what was taken: of 1000 bytes
// with 600 accepted, the next round offers the remaining 400. On false, errno holds the cause,
// which replaceFile reads at once.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        // A signal that arrives before anything was written is no failure; the same bytes are
        // offered again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A return of 0 sets no errno, so one is supplied here; otherwise the caller would
            // report a stale cause, or record 0 and take the write for a success.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Written as the storage's other files are: into a temporary file beside the target, synced to the
// disk, then renamed over the target. A reader, or the next start after a crash at any point, finds
// the previous file or the new one whole; a failed write (a full disk) leaves the previous one and
// says why. The caller holds the folder's lock, so a temporary file of the same name is one a
// killed writer left.
juce::Result replaceFile(const juce::File& target, const juce::XmlElement& document)
{
    juce::MemoryOutputStream text;
    document.writeTo(text);
    const std::string path = target.getFullPathName().toStdString();
    const std::string temporary = temporaryFor(target);
    const juce::String failed = "could not save configuration, " + target.getFileName() + ": ";

    ::unlink(temporary.c_str());
    // O_EXCL makes the open fail if the name exists again after the unlink, and O_NOFOLLOW refuses
    // a symbolic link, so the bytes go into a file created here.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return juce::Result::fail(failed + reason(errno));
    // Keeps the first error through the steps that follow; 0 means that each step so far
    // succeeded, and the rename depends on it.
    int error = 0;
    if (!writeAll(fd, static_cast<const char*>(text.getData()), text.getDataSize()) || ::fsync(fd) != 0)
        error = errno;
    // A full disk may show only at the close, on some file systems.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // The rename comes after fsync and close: renaming earlier could leave the target name
    // pointing at incomplete content after a crash.
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
    {
        ::unlink(temporary.c_str());
        return juce::Result::fail(failed + reason(error));
    }
    // The rename itself reaches the disk with the folder's entry.
    const int folder = ::open(target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The result of this sync is not reported, because the target has already been replaced by now
    // and a failure would tell the caller that the old file is still there.
    if (folder >= 0)
    {
        ::fsync(folder);
        ::close(folder);
    }
    return juce::Result::ok();
}

// Null stands both for a file that could not be read within maxBytes and for text that is no XML;
// callers treat the two alike.
std::unique_ptr<juce::XmlElement> parseSmallFile(const juce::File& f, std::size_t maxBytes)
{
    std::string data;
    if (!kleo::disk::readRegularFile(f.getFullPathName().toStdString(), maxBytes, data))
        return nullptr;
    return xml::parseDocument(juce::String::createStringFromData(data.data(), static_cast<int>(data.size())));
}
} // namespace

ControlMapRepository::ControlMapRepository() = default;

// Pending changes get a last attempt, whose result is dropped since a destructor has nobody to
// tell. The maps go without notifying listeners. Resetting the shared empty map leaves existing
// holders with their object, and the next getEmptyMap creates a fresh one.
ControlMapRepository::~ControlMapRepository()
{
    saveAll();
    mMaps.clear();
    mDefault.clear();
    clearStaticData();
}

// Takes effect once: later calls return early, as do an empty path and a path that is a regular
// file, and those two leave the repository uninitialised. The inner scope releases mLock before
// load, because the lock is re-entrant and would otherwise still be held while load notifies
// listeners.
void ControlMapRepository::init(const juce::File& folder)
{
    {
        const juce::ScopedLock sl(mLock);
        if (mInitialised || folder == juce::File() || folder.existsAsFile())
            return;
        mSaveFolder = folder;
        mInitialised = true;
        if (!folder.isDirectory())
            return; // created by the first write
    }
    load();
}

bool ControlMapRepository::isInitialised() const
{
    const juce::ScopedLock sl(mLock);
    return mInitialised;
}

// Called with mLock held, since it appends to the list that getLoadProblems copies.
void ControlMapRepository::report(const juce::String& problem)
{
    mLoadProblems.add(problem);
    juce::Logger::writeToLog("MIDI control configurations: " + problem);
}

// Replaces the whole memory state with what the folder holds. Unwritten changes are discarded, not
// saved first. A file that cannot be used is reported and skipped, so one bad file does not stop
// the others from loading.
void ControlMapRepository::load()
{
    // Declared outside the locked scope so that the old maps live until notifyRemoved has passed
    // their addresses to the listeners.
    std::vector<std::shared_ptr<ControlMap>> removed;
    {
        const juce::ScopedLock sl(mLock);
        clearLocked(removed);
        mLoadProblems.clear();
        mOnDisk.clear();
        mUnreadable.clear();
        mDefaultUnsaved = false;

        if (mSaveFolder != juce::File() && mSaveFolder.isDirectory())
        {
            // Without the lock (another process keeps it, or the file system has none) the files
            // are read all the same: each is whole, as every write renames a whole file into
            // place. Only the clearing away waits for a start that has it.
            const ControlFolderLock lock(mSaveFolder, kReadLockWait);
            if (lock.isHeld())
                removeAbandonedTemporaries();

            // Listed as bytes: a name that is not UTF-8 is left out before it becomes a string.
            std::vector<std::string> names =
                kleo::disk::listNames(mSaveFolder.getFullPathName().toStdString(), kleo::disk::Entries::files);
            // The listing order decides which of two files with the same id keeps it; sorted by
            // name it is the same on every machine.
            std::sort(names.begin(), names.end());

            const std::string_view extension = kFileExtension;
            for (const std::string& fileName : names)
            {
                if (!fileName.ends_with(extension))
                    continue;
                const juce::File file =
                    mSaveFolder.getChildFile(juce::String::fromUTF8(fileName.data(), static_cast<int>(fileName.size())));
                const juce::String name = file.getFileNameWithoutExtension();
                if (!isValidName(name))
                {
                    report(file.getFileName() + ": skipped, its name cannot name a configuration");
                    continue;
                }

                std::string bytes;
                std::unique_ptr<juce::XmlElement> root;
                if (kleo::disk::readRegularFile(file.getFullPathName().toStdString(), ControlMap::kMaxFileBytes, bytes))
                    root = xml::parseDocument(juce::String::createStringFromData(bytes.data(), static_cast<int>(bytes.size())));
                if (root == nullptr)
                {
                    report(name + ": skipped, the file could not be read as XML");
                    // Remembering the name makes a later add under it fail as already existing,
                    // which keeps the unreadable file from being overwritten.
                    mUnreadable.insert(name);
                    continue;
                }
                ControlMap map(-1, {});
                map.loadFromXml(*root);
                if (map.getRefusedEntryCount() > 0)
                    report(name + ": " + juce::String(map.getRefusedEntryCount())
                           + " mapping(s) ignored, their parameter index is out of range");

                map.setName(name); // the file name wins over the name written inside
                const std::shared_ptr<const juce::XmlElement> document(std::move(root));
                // Taken after setName and before any setId. A name inside the file that differs
                // from the file name therefore does not count as a change, while a newly given id
                // makes changedDocument see a difference.
                const juce::String asRead = documentFor(map, document.get())->toString();
                // A clash with an id read before (or reserved) gets the smallest free id, which
                // counts as a change: the file is rewritten with it at the end.
                if (getBusyIds().count(map.getId()) != 0)
                    map.setId(takeAvailableId());
                try
                {
                    insertLocked(name, map);
                    mOnDisk[name] = OnDisk{document, asRead};
                }
                catch (const std::runtime_error& e)
                {
                    report(name + ": skipped, " + e.what());
                }
            }
        }

        // Read after the configurations, because the name counts only if a map of that name was
        // loaded. Example: the index says "B" but only "A" and "C" loaded. mDefault becomes "A"
        // while mSavedDefault stays "B", so a later setDefault("A") sees a difference and writes
        // it.
        const juce::String wanted = mSaveFolder == juce::File()
                                        ? juce::String()
                                        : readDefaultName(mSaveFolder.getChildFile(kMapRepositoryFile));
        if (mMaps.count(wanted) != 0)
            mDefault = wanted;
        else
            mDefault = mMaps.empty() ? juce::String() : mMaps.begin()->first;
        // A fallback is not written: the index file keeps naming what the user chose.
        mSavedDefault = wanted;
    }
    notifyRemoved(removed);
}

// Call it only with the folder lock held; otherwise a temporary file that another process is still
// writing could be deleted. The pattern matches what temporaryFor builds, a leading dot and the
// suffix, and the size test demands at least one character between them.
void ControlMapRepository::removeAbandonedTemporaries() const
{
    const std::string folder = mSaveFolder.getFullPathName().toStdString();
    const std::string_view suffix = kTemporarySuffix;
    for (const std::string& name : kleo::disk::listNames(folder, kleo::disk::Entries::files))
        if (name.size() > suffix.size() + 1 && name.front() == '.' && name.ends_with(suffix))
            ::unlink((folder + "/" + name).c_str());
}

// Creates the folder when it is missing, then hands the lock to the caller, who keeps the folder
// locked for as long as the pointer lives. Only a busy lock is a failure; where the lock could not
// be had for another reason, writing goes on.
juce::Result ControlMapRepository::lockForWriting(std::unique_ptr<ControlFolderLock>& lock)
{
    if (!mSaveFolder.isDirectory())
        if (const juce::Result made = mSaveFolder.createDirectory(); made.failed())
            return juce::Result::fail("could not save configuration, " + mSaveFolder.getFullPathName() + ": "
                                      + made.getErrorMessage());
    lock = std::make_unique<ControlFolderLock>(mSaveFolder, kWriteLockWait);
    if (lock->wasBusy())
        return juce::Result::fail("could not save configuration, another program keeps the folder "
                                  + mSaveFolder.getFullPathName() + " locked");
    return juce::Result::ok();
}

// Returns true when nothing is left unwritten. A failed file does not stop the rest, and its
// change stays pending because mOnDisk is updated only after a successful write, so a later call
// tries again.
bool ControlMapRepository::saveAll()
{
    const juce::ScopedLock sl(mLock);
    if (mSaveFolder == juce::File())
        return mMaps.empty(); // never initialised: there is nowhere to write

    // Most changes are on disk already: the folder is locked (and made) only when one is not.
    bool pending = mDefaultUnsaved && mDefault.isNotEmpty();
    // Once one change is found, the short circuit spares building the XML of the remaining maps.
    for (const auto& [name, map] : mMaps)
        pending = pending || changedDocument(name, *map) != nullptr;
    if (!pending)
        return true;

    std::unique_ptr<ControlFolderLock> lock;
    if (lockForWriting(lock).failed())
        return false;
    bool ok = true;
    for (const auto& [name, map] : mMaps)
        if (writeLocked(name, *map).failed())
            ok = false;
    // Without a default the index file keeps what it said.
    if (mDefaultUnsaved && mDefault.isNotEmpty())
    {
        if (writeDefaultLocked(mDefault).failed())
            ok = false;
    }
    return ok;
}

juce::Result ControlMapRepository::save(const ControlMap& configuration)
{
    const juce::ScopedLock sl(mLock);
    // Matched by address, not by name or content: a copy of a stored configuration is refused as
    // not stored.
    const auto stored = std::find_if(mMaps.begin(), mMaps.end(),
                                     [&](const auto& entry) { return entry.second.get() == &configuration; });
    if (stored == mMaps.end())
        return juce::Result::fail("could not save configuration, it is not stored");
    if (mSaveFolder == juce::File())
        return juce::Result::fail("could not save configuration, there is no folder for it");
    if (changedDocument(stored->first, configuration) == nullptr)
        return juce::Result::ok();
    std::unique_ptr<ControlFolderLock> lock;
    if (const juce::Result locked = lockForWriting(lock); locked.failed())
        return locked;
    return writeLocked(stored->first, configuration);
}

// Builds the document that would be written now and returns null if the file already has that
// text. A map without a record in mOnDisk, such as one just added, yields a document.
std::unique_ptr<juce::XmlElement> ControlMapRepository::changedDocument(const juce::String& name,
                                                                         const ControlMap& map) const
{
    const auto disk = mOnDisk.find(name);
    std::unique_ptr<juce::XmlElement> document =
        documentFor(map, disk != mOnDisk.end() ? disk->second.document.get() : nullptr);
    if (disk != mOnDisk.end() && disk->second.text == document->toString())
        return nullptr;
    return document;
}

// The caller holds mLock and has been through lockForWriting. The comparison is repeated here so
// that saveAll can pass each map and still leave unchanged files alone.
juce::Result ControlMapRepository::writeLocked(const juce::String& name, const ControlMap& map)
{
    const std::unique_ptr<juce::XmlElement> document = changedDocument(name, map);
    if (document == nullptr)
        return juce::Result::ok(); // unchanged: the file stays as it is
    const juce::File file = fileFor(name);
    if (file == juce::File())
        return juce::Result::fail("could not save configuration, invalid name");
    if (const juce::Result written = replaceFile(file, *document); written.failed())
        return written;
    const auto disk = mOnDisk.find(name);
    const std::shared_ptr<const juce::XmlElement> read = disk != mOnDisk.end() ? disk->second.document : nullptr;
    // The document first read is kept, not the new one, so the parts of it that ControlMap does
    // not understand are merged into later writes too. Only the text moves on to what the disk now
    // holds.
    mOnDisk[name] = OnDisk{read, document->toString()};
    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> ControlMapRepository::documentFor(const ControlMap& map, const juce::XmlElement* read)
{
    std::unique_ptr<juce::XmlElement> document = map.createXml();
    if (read != nullptr)
        ControlMap::keepWhatWasNotRead(*read, *document);
    return document;
}

// Moves ownership into the caller's vector and leaves notifying to the caller, once mLock is
// released. The files and mSavedDefault are not touched.
void ControlMapRepository::clearLocked(std::vector<std::shared_ptr<ControlMap>>& removed)
{
    for (auto& [name, map] : mMaps)
        removed.push_back(map);
    mMaps.clear();
    mDefault.clear();
}

void ControlMapRepository::clear()
{
    std::vector<std::shared_ptr<ControlMap>> removed;
    {
        const juce::ScopedLock sl(mLock);
        clearLocked(removed);
    }
    notifyRemoved(removed);
}

// The listener list is copied under the lock, so a listener may add or remove listeners during the
// callback without disturbing the loop. The vector of shared pointers keeps each address valid for
// the duration of the call.
void ControlMapRepository::notifyRemoved(const std::vector<std::shared_ptr<ControlMap>>& removed)
{
    // Outside the repository lock: a listener takes its own lock, which ranks before this one.
    std::vector<ControlMapRepositoryListener*> listeners;
    {
        const juce::ScopedLock sl(mLock);
        listeners = mListeners;
    }
    for (const auto& map : removed)
        for (ControlMapRepositoryListener* l : listeners)
            l->configurationRemoved(map.get());
}

bool ControlMapRepository::exists(const juce::String& name) const
{
    const juce::ScopedLock sl(mLock);
    return mMaps.count(name) != 0;
}

// Compares addresses, as save does, so an equal copy does not count as stored.
bool ControlMapRepository::stores(const ControlMap& configuration) const
{
    const juce::ScopedLock sl(mLock);
    return std::any_of(mMaps.begin(), mMaps.end(), [&](const auto& entry) { return entry.second.get() == &configuration; });
}

// An unknown name gives the shared empty map with id -1 instead of null, so callers need no null
// check. Use exists to tell the two cases apart.
std::shared_ptr<ControlMap> ControlMapRepository::get(const juce::String& name) const
{
    {
        const juce::ScopedLock sl(mLock);
        const auto it = mMaps.find(name);
        if (it != mMaps.end())
            return it->second;
    }
    return getEmptyMap();
}

// Callers share one object until clearStaticData resets the slot.
std::shared_ptr<ControlMap> ControlMapRepository::getEmptyMap()
{
    const std::lock_guard<std::mutex> g(emptyMapMutex());
    auto& slot = emptyMapSlot();
    if (slot == nullptr)
        slot = std::make_shared<ControlMap>(-1, juce::String());
    return slot;
}

void ControlMapRepository::clearStaticData()
{
    const std::lock_guard<std::mutex> g(emptyMapMutex());
    emptyMapSlot().reset();
}

// Unlike get, this returns null when there is no default, so the result has to be checked.
std::shared_ptr<ControlMap> ControlMapRepository::getDefault() const
{
    const juce::ScopedLock sl(mLock);
    const auto it = mMaps.find(mDefault);
    return mDefault.isEmpty() || it == mMaps.end() ? nullptr : it->second;
}

// An unknown name is ignored without an error. With a folder set, the index file is written first
// and mDefault follows only on success, so a throw leaves the previous default in force.
void ControlMapRepository::setDefault(const juce::String& name)
{
    const juce::ScopedLock sl(mLock);
    if (mMaps.count(name) == 0)
        return;
    if (mSaveFolder == juce::File())
    {
        mDefault = name;
        // Going back to the saved name clears the flag: with "A" saved, choosing "B" sets it and
        // choosing "A" again resets it.
        mDefaultUnsaved = mDefault != mSavedDefault;
        return;
    }
    // If the index file already names this default and nothing is pending, neither the lock nor a
    // write is needed.
    if (name != mSavedDefault || mDefaultUnsaved)
    {
        std::unique_ptr<ControlFolderLock> lock;
        juce::Result written = lockForWriting(lock);
        if (written.wasOk())
            written = writeDefaultLocked(name);
        if (written.failed())
            throw ControlMapNotSaved(written.getErrorMessage().toStdString());
    }
    mDefault = name;
}

juce::StringArray ControlMapRepository::getConfigNames() const
{
    const juce::ScopedLock sl(mLock);
    juce::StringArray names;
    for (const auto& [name, map] : mMaps)
        names.add(name);
    return names;
}

int ControlMapRepository::getConfigCount() const
{
    const juce::ScopedLock sl(mLock);
    return static_cast<int>(mMaps.size());
}

// If several maps carried the id, the first in name order would be returned; an empty string means
// none does.
juce::String ControlMapRepository::getConfigName(int id) const
{
    const juce::ScopedLock sl(mLock);
    for (const auto& [name, map] : mMaps)
        if (map->getId() == id)
            return name;
    return {};
}

// The index counts in the map's name order, the same order getConfigNames uses, so it shifts when
// configurations are added or removed. Out of range gives -1.
int ControlMapRepository::getConfigId(int index) const
{
    const juce::ScopedLock sl(mLock);
    if (index < 0 || index >= static_cast<int>(mMaps.size()))
        return -1;
    return std::next(mMaps.begin(), index)->second->getId();
}

// Reserved ids count as busy, so an id handed out by takeAvailableId is not given out again before
// its configuration is stored.
std::set<int> ControlMapRepository::getBusyIds() const
{
    const juce::ScopedLock sl(mLock);
    std::set<int> ids = mReservedIds;
    for (const auto& [name, map] : mMaps)
        ids.insert(map->getId());
    return ids;
}

// Returns the smallest free id and reserves it: with 0, 1 and 3 busy the result is 2, and a second
// call gives 4 even if 2 has not been stored yet. The reservation ends when a configuration with
// that id is inserted, refused or passed to update.
int ControlMapRepository::takeAvailableId()
{
    const juce::ScopedLock sl(mLock);
    const std::set<int> busy = getBusyIds();
    int id = 0;
    while (busy.count(id) != 0)
        ++id; // ends: the set is finite
    mReservedIds.insert(id);
    return id;
}

// The reservation is dropped before the checks, so a refused insertion frees its id as well. The
// map stores its own copy; later changes to the caller's object do not reach it.
void ControlMapRepository::insertLocked(const juce::String& name, const ControlMap& configuration)
{
    mReservedIds.erase(configuration.getId());
    if (mMaps.count(name) != 0 || mUnreadable.count(name) != 0)
        throw ControlMapAlreadyExists("could not add configuration, already exists");
    if (!isValidName(name))
        throw ControlMapInvalidName("could not add configuration, invalid name");
    mMaps.emplace(name, std::make_shared<ControlMap>(configuration));
}

// Reads the files that have no counterpart in mMaps and collects their ids; files that do not load
// are passed over. Known names are found by cutting the extension, so "Live.xml" is looked up as
// "Live".
std::set<int> ControlMapRepository::idsOfOtherFiles() const
{
    std::set<int> ids;
    const std::string_view extension = kFileExtension;
    for (const std::string& fileName :
         kleo::disk::listNames(mSaveFolder.getFullPathName().toStdString(), kleo::disk::Entries::files))
    {
        const juce::String name = juce::String::fromUTF8(fileName.data(), static_cast<int>(fileName.size()));
        if (!fileName.ends_with(extension) || mMaps.count(name.dropLastCharacters(static_cast<int>(extension.size()))) != 0)
            continue;
        ControlMap other(-1, {});
        if (other.load(mSaveFolder.getChildFile(name)))
            ids.insert(other.getId());
    }
    return ids;
}

// Checks memory first, then the folder under its lock, then inserts and writes. Each refusal
// throws and leaves neither a new entry nor a reservation for the id behind.
void ControlMapRepository::add(const juce::String& name, const ControlMap& configuration)
{
    const juce::ScopedLock sl(mLock);
    if (mSaveFolder == juce::File())
    {
        insertLocked(name, configuration);
        return;
    }
    // Refused before anything reaches the disk.
    if (mMaps.count(name) != 0 || mUnreadable.count(name) != 0 || !isValidName(name))
    {
        insertLocked(name, configuration); // throws
        return;
    }
    std::unique_ptr<ControlFolderLock> lock;
    if (const juce::Result locked = lockForWriting(lock); locked.failed())
    {
        mReservedIds.erase(configuration.getId());
        throw ControlMapNotSaved(locked.getErrorMessage().toStdString());
    }

    // Another process may have written a configuration since this one read the folder: its
    // name is taken, and so is its id (a chunk that names the id must keep finding it).
    if (fileFor(name).exists())
    {
        mReservedIds.erase(configuration.getId());
        throw ControlMapAlreadyExists("could not add configuration, already exists");
    }
    ControlMap stored(configuration);
    std::set<int> taken = idsOfOtherFiles();
    if (taken.count(stored.getId()) != 0)
    {
        // The new id must be free in the folder and in memory. With 0 and 1 taken by files and 2
        // busy here, the copy gets 3. The caller's object is const and keeps the id it came with.
        const std::set<int> busy = getBusyIds();
        int id = 0;
        while (taken.count(id) != 0 || busy.count(id) != 0)
            ++id; // ends: both sets are finite
        stored.setId(id);
    }

    // The stored copy may have a new id by now, in which case insertLocked would release that one
    // and leave the original reservation in place.
    mReservedIds.erase(configuration.getId());
    insertLocked(name, stored);
    if (const juce::Result written = writeLocked(name, *mMaps.at(name)); written.failed())
    {
        // Takes the insertion back so that memory does not claim a configuration the disk lacks.
        // No listener needs telling, since additions are not announced.
        mMaps.erase(name);
        mOnDisk.erase(name);
        throw ControlMapNotSaved(written.getErrorMessage().toStdString());
    }
}

void ControlMapRepository::add(ControlMap& configuration)
{
    const juce::ScopedLock sl(mLock);
    configuration.setId(takeAvailableId());
    add(configuration.getName(), configuration);
}

// The map's keys are the names used, not the names inside the objects. mLock is held over the
// whole batch, while the folder lock is taken anew for each entry. A throw ends the loop, and
// entries added before it stay.
void ControlMapRepository::add(const std::map<juce::String, ControlMap>& configurations)
{
    const juce::ScopedLock sl(mLock);
    for (const auto& [name, configuration] : configurations)
        add(name, configuration);
}

// Assigns into the existing object instead of replacing the pointer, so holders of the shared
// pointer see the new content and address checks in save and stores still match. The copy taken
// beforehand is put back if the disk refuses the write.
void ControlMapRepository::update(const juce::String& name, const ControlMap& configuration)
{
    const juce::ScopedLock sl(mLock);
    const auto it = mMaps.find(name);
    if (it == mMaps.end())
        throw ControlMapNotFound("could not save configuration, does not exists");
    const ControlMap before(*it->second);
    *it->second = configuration;
    mReservedIds.erase(configuration.getId());
    if (mSaveFolder == juce::File() || changedDocument(name, *it->second) == nullptr)
        return;
    std::unique_ptr<ControlFolderLock> lock;
    juce::Result written = lockForWriting(lock);
    if (written.wasOk())
        written = writeLocked(name, *it->second);
    if (written.failed())
    {
        *it->second = before;
        throw ControlMapNotSaved(written.getErrorMessage().toStdString());
    }
}

// The file goes first: if it cannot be deleted, the throw comes before memory has changed. A file
// that is already gone counts as deleted.
void ControlMapRepository::remove(const juce::String& name)
{
    std::vector<std::shared_ptr<ControlMap>> removed;
    juce::String problem;
    {
        const juce::ScopedLock sl(mLock);
        const auto it = mMaps.find(name);
        if (it == mMaps.end())
            throw ControlMapNotFound("could not remove configuration, does not exists");

        std::unique_ptr<ControlFolderLock> lock;
        // The file is named by the repository's own key, never by whatever name the object
        // carries inside.
        if (const juce::File file = fileFor(name); file != juce::File() && mSaveFolder.isDirectory())
        {
            if (const juce::Result locked = lockForWriting(lock); locked.failed())
                throw ControlMapNotSaved(locked.getErrorMessage().toStdString());
            if (::unlink(file.getFullPathName().toRawUTF8()) != 0 && errno != ENOENT)
                throw ControlMapNotSaved(("could not remove configuration, " + file.getFileName() + ": " + reason(errno))
                                             .toStdString());
        }

        // The default passes to the next name, or to the first if the last was removed. Of A, B
        // and C, removing a default B selects C, and removing a default C selects A. This must
        // happen before the erase, which invalidates the iterator.
        if (mDefault == name)
        {
            const auto next = std::next(it);
            if (next != mMaps.end())
                mDefault = next->first;
            else if (mMaps.begin() != it)
                mDefault = mMaps.begin()->first;
            else
                mDefault.clear();
            // Without a default the index file keeps what it said.
            if (mDefault.isNotEmpty() && mDefault != mSavedDefault)
            {
                // Set before the write is tried: writeDefaultLocked clears it on success, and
                // after a failure, or with no folder lock taken, saveAll still finds the change
                // pending.
                mDefaultUnsaved = true;
                if (lock != nullptr)
                    if (const juce::Result written = writeDefaultLocked(mDefault); written.failed())
                        problem = written.getErrorMessage();
            }
        }
        removed.push_back(it->second);
        mMaps.erase(it);
        mOnDisk.erase(name);
    }
    notifyRemoved(removed);
    // Thrown last because only the index file failed: by now the configuration is gone from disk
    // and memory and the listeners have been told.
    if (problem.isNotEmpty())
        throw ControlMapNotSaved(problem.toStdString());
}

juce::File ControlMapRepository::getSaveDirectory() const
{
    const juce::ScopedLock sl(mLock);
    return mSaveFolder;
}

// Changes the path alone; nothing is loaded, moved or written here, and isInitialised is
// unaffected.
void ControlMapRepository::setSaveDirectory(const juce::File& folder)
{
    const juce::ScopedLock sl(mLock);
    mSaveFolder = folder;
}

// The repository does not own listeners, so one must be removed before it is destroyed. Null and
// repeated registrations are ignored, which gives a listener one call per removed map.
void ControlMapRepository::addListener(ControlMapRepositoryListener* listener)
{
    const juce::ScopedLock sl(mLock);
    if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void ControlMapRepository::removeListener(ControlMapRepositoryListener* listener)
{
    const juce::ScopedLock sl(mLock);
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

juce::StringArray ControlMapRepository::getLoadProblems() const
{
    const juce::ScopedLock sl(mLock);
    return mLoadProblems;
}

// The length is counted in UTF-8 bytes, not characters, with a limit of 251: 125 two-byte
// characters make 250 bytes and pass, 126 make 252 and are refused. Two dots in a row are refused
// anywhere in the name, so "a..b" fails too.
bool ControlMapRepository::isValidName(const juce::String& name)
{
    if (name.isEmpty() || name.contains("..") || name.getNumBytesAsUTF8() > static_cast<size_t>(kMaxNameBytes))
        return false;
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        // Separators of every platform, C0 and C1 control characters and DEL.
        if (c == '/' || c == '\\' || c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return false;
    }
    return name != ".";
}

// An empty File means there is no usable path, either because no folder is set or because the name
// is invalid. Callers that go on to write or delete compare against it first.
juce::File ControlMapRepository::fileFor(const juce::String& name) const
{
    if (mSaveFolder == juce::File() || !isValidName(name))
        return {};
    const juce::File file = mSaveFolder.getChildFile(name + kFileExtension);
    // Belt and braces: a checked name is one path component, so this always holds.
    return file.getParentDirectory() == mSaveFolder ? file : juce::File();
}

// Gives an empty string when the file is unreadable, has another root or lacks the key. The first
// matching key wins, as in writeDefaultLocked, so reading finds the entry that writing updates.
juce::String ControlMapRepository::readDefaultName(const juce::File& props)
{
    const std::unique_ptr<juce::XmlElement> root = parseSmallFile(props, kMaxIndexFileBytes);
    if (root == nullptr || !xml::hasTag(*root, kPropertiesTag))
        return {};
    // Keys are compared without regard to case, as the properties file has them.
    for (const auto* value : root->getChildIterator())
    {
        if (!xml::hasTag(*value, kValueTag))
            continue;
        const juce::String* key = xml::findAttribute(*value, kValueNameAttribute);
        if (key != nullptr && key->equalsIgnoreCase(kDefaultMapName))
        {
            const juce::String* v = xml::findAttribute(*value, kValueAttribute);
            return v == nullptr ? juce::String() : *v;
        }
    }
    return {};
}

// Reads, edits and replaces the index file, so the caller must have been through lockForWriting;
// otherwise a change another process makes in between could be lost. A file that is missing or
// unusable is replaced by a fresh document.
juce::Result ControlMapRepository::writeDefaultLocked(const juce::String& name)
{
    const juce::File props = mSaveFolder.getChildFile(kMapRepositoryFile);
    // Other keys someone left in the file are kept.
    std::unique_ptr<juce::XmlElement> root = parseSmallFile(props, kMaxIndexFileBytes);
    if (root == nullptr || !xml::hasTag(*root, kPropertiesTag))
        root = std::make_unique<juce::XmlElement>(kPropertiesTag);

    juce::XmlElement* slot = nullptr;
    for (auto* value : root->getChildIterator())
    {
        const juce::String* key = xml::hasTag(*value, kValueTag) ? xml::findAttribute(*value, kValueNameAttribute) : nullptr;
        if (key != nullptr && key->equalsIgnoreCase(kDefaultMapName))
        {
            slot = value;
            break;
        }
    }
    if (slot == nullptr)
    {
        slot = root->createNewChildElement(kValueTag);
        slot->setAttribute(kValueNameAttribute, kDefaultMapName);
    }
    // An attribute written as "VAL" by someone else is the one a reader finds first: update it.
    juce::String attribute = kValueAttribute;
    for (int i = 0; i < slot->getNumAttributes(); ++i)
        if (slot->getAttributeName(i).equalsIgnoreCase(kValueAttribute))
        {
            attribute = slot->getAttributeName(i);
            break;
        }
    slot->setAttribute(attribute, name);
    if (const juce::Result written = replaceFile(props, *root); written.failed())
        return written;
    // Reached only after a successful write, so a failure leaves the saved name and the pending
    // flag as they were.
    mSavedDefault = name;
    mDefaultUnsaved = false;
    return juce::Result::ok();
}
