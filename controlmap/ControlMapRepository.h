#pragma once

#include "ControlMap.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

class ControlMapRepositoryListener;

// Every named configuration of the process, read from one XML file each in the control folder
// plus an index file naming the default one. Reached through RefCountedSingleton: it lives from
// the first plug-in instance to the last, and writes every configuration when it goes.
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

    ControlMapRepository();
    // Writes every configuration (saveAll), then lets them go and drops the shared empty one.
    virtual ~ControlMapRepository();

    // Once per repository. An existing folder is read. A folder that does not exist yet is
    // remembered and created when there is first something to write, so configurations learnt
    // on a fresh data folder are not lost. A path that is a file is refused (nothing is read or
    // written).
    void init(const juce::File& folder);
    bool isInitialised() const;

    // Replaces the content with the configuration files of the save folder. Files that cannot
    // be read, are not XML, or whose name is refused are skipped and reported (getLoadProblems);
    // their files stay untouched on disk.
    void load();
    // Deletes the files of removed configurations, writes every configuration that changed since
    // it was read or written, and the default's name when it changed. What a file held that the
    // reading did not take (the name written inside, refused entries, elements it does not know)
    // is written back with it. False when anything could not be written (the previous files then
    // stay).
    bool saveAll();
    // Writes one stored configuration (the object a client holds, found by identity) when it
    // changed since it was read or written, creating the control folder when needed: what a learn
    // taught reaches the disk at once, so a host that crashes later keeps it. True when the file
    // holds the configuration afterwards; false when it could not be written (the previous file
    // then stays) or the repository does not store this object (the shared empty configuration).
    bool save(const ControlMap& configuration);
    // Removes every configuration and the default (reserved ids and pending deletions stay).
    void clear();

    bool exists(const juce::String& name) const;
    // The configuration of that name, or the shared empty configuration (never a stored one).
    std::shared_ptr<ControlMap> get(const juce::String& name) const;
    // The process-wide empty configuration (id -1, no name), the fallback when a client asks for
    // something that does not exist. Never written to a file.
    static std::shared_ptr<ControlMap> getEmptyMap();
    static void clearStaticData();

    std::shared_ptr<ControlMap> getDefault() const; // nullptr when there is none
    void setDefault(const juce::String& name);

    juce::StringArray getConfigNames() const;
    int getConfigCount() const;
    juce::String getConfigName(int id) const; // empty when no configuration has that id
    int getConfigId(int index) const;         // -1 when out of range
    std::set<int> getBusyIds() const;
    // The smallest id >= 0 that no configuration has and nobody reserved; it stays reserved
    // until a configuration with that id is added.
    int takeAvailableId();

    // Throws ControlMapAlreadyExists when the name is taken (also by a file the last load could
    // not read, which is never overwritten) and ControlMapInvalidName when it cannot name a file;
    // the configuration's id is released from the reserved ids either way.
    void add(const juce::String& name, const ControlMap& configuration);
    // Gives the configuration a new id and adds it under its own name.
    void add(ControlMap& configuration);
    void add(const std::map<juce::String, ControlMap>& configurations);
    // Throws ControlMapNotFound when no configuration has that name.
    void update(const juce::String& name, const ControlMap& configuration);
    // Throws ControlMapNotFound when no configuration has that name. A removed default moves to
    // the next name, or the first when it was the last; its file goes at the next saveAll.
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
    // Writes the configuration stored under `name` when its document changed. Caller holds mLock
    // and has made the save folder.
    bool writeLocked(const juce::String& name, const ControlMap& map);
    void clearLocked(std::vector<std::shared_ptr<ControlMap>>& removed);
    void notifyRemoved(const std::vector<std::shared_ptr<ControlMap>>& removed);
    void report(const juce::String& problem);

    static juce::String readDefaultName(const juce::File& props);
    static bool writeDefaultName(const juce::File& props, const juce::String& name);

    juce::File mSaveFolder;
    Maps mMaps;
    juce::String mDefault; // empty: no default
    juce::Array<juce::File> mPendingDeletions;
    std::set<int> mReservedIds;
    juce::CriticalSection mLock;
    bool mInitialised = false;

    std::vector<ControlMapRepositoryListener*> mListeners;
    juce::StringArray mLoadProblems;

    std::map<juce::String, OnDisk> mOnDisk;
    std::set<juce::String> mUnreadable; // names of files the last load could not read
    juce::String mSavedDefault;         // the default the index file names
};
