#pragma once

#include "ControlFolderLock.h"
#include "ControlMap.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <vector>

class ControlMapRepositoryListener;

// Every named configuration of the process, read from one XML file each in the control folder
// plus an index file naming the default one. Reached through RefCountedSingleton: it lives from
// the first plug-in instance to the last.
//
// Every change made through the repository (add, update, remove, setDefault) and every learn
// (save) reaches the disk before the call returns, so another process reads it at once and a host
// that crashes later keeps it. A file is written into a hidden temporary file beside it, synced,
// and renamed over the old one, all under the control folder's lock (ControlFolderLock), which
// every process that uses the folder takes for each change. When the disk refuses (full,
// read-only, the folder locked by another program for too long), the old files stay, the change
// is taken back and ControlMapNotSaved says why; a learn answers the reason instead. A repository
// that has no save folder (never initialised, or a path that is a file) keeps its changes in
// memory only.
//
// Several processes share the folder. A name or an id that another process gave a configuration
// since this one read the folder is not given again: adding such a name is refused as taken.
// What killed writers left (their temporary files) is removed when the folder is read, under the
// lock, so never a file that a live writer is still filling.
//
// Configurations are held by shared pointers. Clients point at one of them as their current
// configuration; removing a configuration from the repository tells the listeners (the clients)
// and never frees an object a client still uses.
//
// Every file path is built from a name the repository has checked (isValidName), so no name
// that comes from a user or a file can lead outside the control folder.
class ControlMapRepository
{
public:
    static constexpr const char* kMapRepositoryFile = "configurations.props";
    static constexpr const char* kDefaultMapName = "default";
    static constexpr const char* kControlMapFileFilter = "*.xml";
    static constexpr const char* kFileExtension = ".xml";
    // Ends the name of a write's temporary file, which also starts with a dot.
    static constexpr const char* kTemporarySuffix = ".kleotmp";
    // How long a change waits for another process to let the control folder go, and how long
    // the reading of the folder waits before it reads without the lock (and clears nothing away).
    static constexpr std::chrono::milliseconds kWriteLockWait{5000};
    static constexpr std::chrono::milliseconds kReadLockWait{1000};

    ControlMapRepository();
    // Writes what is still unwritten (saveAll), then lets the configurations go and drops the
    // shared empty one.
    virtual ~ControlMapRepository();

    // Once per repository. An existing folder is read. A folder that does not exist yet is
    // remembered and created when there is first something to write, so configurations learnt
    // on a fresh data folder are not lost. A path that is a file is refused (nothing is read or
    // written).
    void init(const juce::File& folder);
    bool isInitialised() const;

    // Replaces the content with the configuration files of the save folder. Files that cannot
    // be read, are not XML, or whose name is refused are skipped and reported (getLoadProblems);
    // their files stay untouched on disk. Temporary files of writes that never finished (their
    // writer was killed) are removed first, when the folder's lock can be had.
    void load();
    // Writes every configuration that changed since it was read or written without going through
    // the repository (a client changing the object it holds), and a default that could not be
    // written when it moved. What a file held that the reading did not take (the name written
    // inside, refused entries, elements it does not know) is written back with it. False when
    // anything could not be written (the previous files then stay).
    bool saveAll();
    // Writes one stored configuration (the object a client holds, found by identity) when it
    // changed since it was read or written, creating the control folder when needed: what a learn
    // taught reaches the disk at once. Ok when the file holds the configuration afterwards; the
    // reason when it could not be written (the previous file then stays) or the repository does
    // not store this object (the shared empty configuration, which is never written).
    juce::Result save(const ControlMap& configuration);
    // Removes every configuration and the default from memory only (reserved ids stay).
    void clear();

    bool exists(const juce::String& name) const;
    // Whether this object (found by identity) is one of the stored configurations.
    bool stores(const ControlMap& configuration) const;
    // The configuration of that name, or the shared empty configuration (never a stored one).
    std::shared_ptr<ControlMap> get(const juce::String& name) const;
    // The process-wide empty configuration (id -1, no name), the fallback when a client asks for
    // something that does not exist. Never written to a file.
    static std::shared_ptr<ControlMap> getEmptyMap();
    static void clearStaticData();

    std::shared_ptr<ControlMap> getDefault() const; // nullptr when there is none
    // Makes that configuration the default (nothing for a name it does not hold) and writes the
    // index file. Throws ControlMapNotSaved, the default unchanged, when the disk refuses.
    void setDefault(const juce::String& name);

    juce::StringArray getConfigNames() const;
    int getConfigCount() const;
    juce::String getConfigName(int id) const; // empty when no configuration has that id
    int getConfigId(int index) const;         // -1 when out of range
    std::set<int> getBusyIds() const;
    // The smallest id >= 0 that no configuration has and nobody reserved; it stays reserved
    // until a configuration with that id is added.
    int takeAvailableId();

    // Stores a copy and writes its file. Throws ControlMapAlreadyExists when the name is taken
    // (also by a file the last load could not read, or one another process wrote since, neither
    // ever overwritten) and ControlMapInvalidName when it cannot name a file; the configuration's
    // id is released from the reserved ids either way. An id that a file of another process
    // holds is replaced by a free one. Throws ControlMapNotSaved, nothing added, when the disk
    // refuses.
    void add(const juce::String& name, const ControlMap& configuration);
    // Gives the configuration a new id and adds it under its own name.
    void add(ControlMap& configuration);
    void add(const std::map<juce::String, ControlMap>& configurations);
    // Throws ControlMapNotFound when no configuration has that name, and ControlMapNotSaved, the
    // stored configuration as it was, when the disk refuses.
    void update(const juce::String& name, const ControlMap& configuration);
    // Removes the configuration and deletes its file. Throws ControlMapNotFound when no
    // configuration has that name, and ControlMapNotSaved, nothing removed, when the file cannot
    // be deleted. A removed default moves to the next name, or the first when it was the last,
    // and the index file names it; when only that write fails the removal stands, the listeners
    // are told, and ControlMapNotSaved follows (saveAll tries the index file again).
    void remove(const juce::String& name);

    juce::File getSaveDirectory() const;
    void setSaveDirectory(const juce::File& folder);

    void addListener(ControlMapRepositoryListener* listener);
    void removeListener(ControlMapRepositoryListener* listener);

    // One line per file the last load skipped or trimmed, starting with the file's name.
    juce::StringArray getLoadProblems() const;

    // Whether a configuration name may become a file name in the control folder.
    static bool isValidName(const juce::String& name);

private:
    using Maps = std::map<juce::String, std::shared_ptr<ControlMap>>;

    // What a configuration's file holds (or held when it was read or last written), to tell
    // whether the configuration changed since, and what its reading did not take.
    struct OnDisk
    {
        std::shared_ptr<const juce::XmlElement> document; // as read; nullptr for a file we wrote
        juce::String text;                                // the document we would write for it
    };
    static std::unique_ptr<juce::XmlElement> documentFor(const ControlMap& map, const juce::XmlElement* read);

    juce::File fileFor(const juce::String& name) const;
    // The document of the configuration stored under `name`, or nullptr when its file already
    // holds it. Caller holds mLock.
    std::unique_ptr<juce::XmlElement> changedDocument(const juce::String& name, const ControlMap& map) const;
    // Writes the configuration stored under `name` when its document changed. Caller holds mLock
    // and the folder's lock (lockForWriting).
    juce::Result writeLocked(const juce::String& name, const ControlMap& map);
    // Writes the default's name into the index file. Same locks.
    juce::Result writeDefaultLocked(const juce::String& name);
    // Makes the save folder when it is missing and takes its lock for one change; the reason
    // when the change must not go ahead (the folder cannot be made, or it stays locked).
    juce::Result lockForWriting(std::unique_ptr<ControlFolderLock>& lock);
    // Stores a copy under the name, with the checks of add, in memory only. Caller holds mLock.
    void insertLocked(const juce::String& name, const ControlMap& configuration);
    // The ids in the files of the save folder that name no configuration held here (written by
    // another process since the folder was read). Caller holds mLock and the folder's lock.
    std::set<int> idsOfOtherFiles() const;
    void removeAbandonedTemporaries() const;
    void clearLocked(std::vector<std::shared_ptr<ControlMap>>& removed);
    void notifyRemoved(const std::vector<std::shared_ptr<ControlMap>>& removed);
    void report(const juce::String& problem);

    static juce::String readDefaultName(const juce::File& props);

    juce::File mSaveFolder;
    Maps mMaps;
    juce::String mDefault; // empty: no default
    std::set<int> mReservedIds;
    juce::CriticalSection mLock;
    bool mInitialised = false;

    std::vector<ControlMapRepositoryListener*> mListeners;
    juce::StringArray mLoadProblems;

    std::map<juce::String, OnDisk> mOnDisk;
    std::set<juce::String> mUnreadable; // names of files the last load could not read
    juce::String mSavedDefault;         // the default the index file names
    bool mDefaultUnsaved = false;       // the default moved and the index file could not follow
};
