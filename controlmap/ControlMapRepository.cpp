#include "ControlMapRepository.h"

#include "ControlMapAlreadyExists.h"
#include "ControlMapInvalidName.h"
#include "ControlMapNotFound.h"
#include "ControlMapRepositoryListener.h"
#include "ControlMapXml.h"
#include "KleoDiskText.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include <system_error>

namespace xml = kleo::controlmap::xml;

namespace
{
// A name plus ".xml" must fit the 255 bytes most file systems allow for one file name.
constexpr int kMaxNameBytes = 255 - 4;
constexpr std::size_t kMaxIndexFileBytes = 1024 * 1024;

constexpr const char* kPropertiesTag = "PROPERTIES";
constexpr const char* kValueTag = "VALUE";
constexpr const char* kValueNameAttribute = "name";
constexpr const char* kValueAttribute = "val";

std::mutex& emptyMapMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<ControlMap>& emptyMapSlot()
{
    static std::shared_ptr<ControlMap> sEmptyMap;
    return sEmptyMap;
}

// Written as the storage's other files are: into a hidden file beside the target, whose name the
// loading never takes for a configuration (it does not end in ".xml"), flushed to the disk, then
// renamed over the target. A reader, or the next start after a crash at any point, finds the
// previous file or the new one whole; a failed write leaves the previous one.
bool replaceFile(const juce::File& target, const juce::XmlElement& document)
{
    const juce::File temporary =
        target.getSiblingFile("." + target.getFileName() + ".kleotmp").getNonexistentSibling(false);
    bool written = false;
    {
        juce::FileOutputStream out(temporary);
        if (!out.openedOk())
            return false;
        document.writeTo(out);
        out.flush(); // also syncs the file to the disk
        // A short write (a full disk) shows in the file's size only.
        written = out.getStatus().wasOk() && temporary.getSize() == out.getPosition();
    }
    std::error_code ec;
    if (written)
        std::filesystem::rename(temporary.getFullPathName().toStdString(), target.getFullPathName().toStdString(), ec);
    if (!written || ec)
    {
        temporary.deleteFile();
        return false;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parseSmallFile(const juce::File& f, std::size_t maxBytes)
{
    std::string data;
    if (!kleo::disk::readRegularFile(f.getFullPathName().toStdString(), maxBytes, data))
        return nullptr;
    return xml::parseDocument(juce::String::createStringFromData(data.data(), static_cast<int>(data.size())));
}
} // namespace

ControlMapRepository::ControlMapRepository() = default;

ControlMapRepository::~ControlMapRepository()
{
    saveAll();
    mMaps.clear();
    mDefault.clear();
    clearStaticData();
}

void ControlMapRepository::init(const juce::File& folder)
{
    {
        const juce::ScopedLock sl(mLock);
        if (mInitialised || folder == juce::File() || folder.existsAsFile())
            return;
        mSaveFolder = folder;
        mInitialised = true;
        if (!folder.isDirectory())
            return; // created by the first saveAll that has something to write
    }
    load();
}

bool ControlMapRepository::isInitialised() const
{
    const juce::ScopedLock sl(mLock);
    return mInitialised;
}

void ControlMapRepository::report(const juce::String& problem)
{
    mLoadProblems.add(problem);
    juce::Logger::writeToLog("MIDI control configurations: " + problem);
}

void ControlMapRepository::load()
{
    std::vector<std::shared_ptr<ControlMap>> removed;
    {
        const juce::ScopedLock sl(mLock);
        clearLocked(removed);
        mLoadProblems.clear();
        mOnDisk.clear();
        mUnreadable.clear();

        if (mSaveFolder != juce::File() && mSaveFolder.isDirectory())
        {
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
                const juce::String asRead = documentFor(map, document.get())->toString();
                // A clash with an id read before (or reserved) gets the smallest free id, which
                // counts as a change: the file is rewritten with it at the end.
                if (getBusyIds().count(map.getId()) != 0)
                    map.setId(takeAvailableId());
                try
                {
                    add(name, map);
                    mOnDisk[name] = OnDisk{document, asRead};
                }
                catch (const std::runtime_error& e)
                {
                    report(name + ": skipped, " + e.what());
                }
            }
        }

        const juce::String wanted = mSaveFolder == juce::File()
                                        ? juce::String()
                                        : readDefaultName(mSaveFolder.getChildFile(kMapRepositoryFile));
        if (mMaps.count(wanted) != 0)
            mDefault = wanted;
        else
            mDefault = mMaps.empty() ? juce::String() : mMaps.begin()->first;
        // A fallback is not written: the index file keeps naming what the user chose.
        mSavedDefault = mDefault;
    }
    notifyRemoved(removed);
}

bool ControlMapRepository::saveAll()
{
    const juce::ScopedLock sl(mLock);
    if (mSaveFolder == juce::File())
        return mMaps.empty(); // never initialised: there is nowhere to write

    bool ok = true;
    for (const juce::File& f : mPendingDeletions)
        if (f.existsAsFile() && !f.deleteFile())
            ok = false;
    // Done once: a configuration created later under the same name must not be deleted again.
    mPendingDeletions.clear();

    if (mMaps.empty())
        return ok;

    if (!mSaveFolder.isDirectory() && !mSaveFolder.createDirectory().wasOk())
        return false;

    for (const auto& [name, map] : mMaps)
        if (!writeLocked(name, *map))
            ok = false;

    // Without a default the index file keeps what it said.
    if (mDefault.isNotEmpty() && mDefault != mSavedDefault)
    {
        if (writeDefaultName(mSaveFolder.getChildFile(kMapRepositoryFile), mDefault))
            mSavedDefault = mDefault;
        else
            ok = false;
    }
    return ok;
}

bool ControlMapRepository::save(const ControlMap& configuration)
{
    const juce::ScopedLock sl(mLock);
    const auto stored = std::find_if(mMaps.begin(), mMaps.end(),
                                     [&](const auto& entry) { return entry.second.get() == &configuration; });
    if (stored == mMaps.end() || mSaveFolder == juce::File())
        return false;
    if (!mSaveFolder.isDirectory() && !mSaveFolder.createDirectory().wasOk())
        return false;
    return writeLocked(stored->first, configuration);
}

bool ControlMapRepository::writeLocked(const juce::String& name, const ControlMap& map)
{
    const auto disk = mOnDisk.find(name);
    const std::shared_ptr<const juce::XmlElement> read = disk != mOnDisk.end() ? disk->second.document : nullptr;
    const std::unique_ptr<juce::XmlElement> document = documentFor(map, read.get());
    const juce::String text = document->toString();
    if (disk != mOnDisk.end() && disk->second.text == text)
        return true; // unchanged: the file stays as it is
    const juce::File file = fileFor(name);
    if (file == juce::File() || !replaceFile(file, *document))
        return false;
    mOnDisk[name] = OnDisk{read, text};
    return true;
}

std::unique_ptr<juce::XmlElement> ControlMapRepository::documentFor(const ControlMap& map, const juce::XmlElement* read)
{
    std::unique_ptr<juce::XmlElement> document = map.createXml();
    if (read != nullptr)
        ControlMap::keepWhatWasNotRead(*read, *document);
    return document;
}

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

std::shared_ptr<ControlMap> ControlMapRepository::getDefault() const
{
    const juce::ScopedLock sl(mLock);
    const auto it = mMaps.find(mDefault);
    return mDefault.isEmpty() || it == mMaps.end() ? nullptr : it->second;
}

void ControlMapRepository::setDefault(const juce::String& name)
{
    const juce::ScopedLock sl(mLock);
    if (mMaps.count(name) != 0)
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

juce::String ControlMapRepository::getConfigName(int id) const
{
    const juce::ScopedLock sl(mLock);
    for (const auto& [name, map] : mMaps)
        if (map->getId() == id)
            return name;
    return {};
}

int ControlMapRepository::getConfigId(int index) const
{
    const juce::ScopedLock sl(mLock);
    if (index < 0 || index >= static_cast<int>(mMaps.size()))
        return -1;
    return std::next(mMaps.begin(), index)->second->getId();
}

std::set<int> ControlMapRepository::getBusyIds() const
{
    const juce::ScopedLock sl(mLock);
    std::set<int> ids = mReservedIds;
    for (const auto& [name, map] : mMaps)
        ids.insert(map->getId());
    return ids;
}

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

void ControlMapRepository::add(const juce::String& name, const ControlMap& configuration)
{
    const juce::ScopedLock sl(mLock);
    mReservedIds.erase(configuration.getId());
    if (mMaps.count(name) != 0 || mUnreadable.count(name) != 0)
        throw ControlMapAlreadyExists("could not add configuration, already exists");
    if (!isValidName(name))
        throw ControlMapInvalidName("could not add configuration, invalid name");
    mMaps.emplace(name, std::make_shared<ControlMap>(configuration));
}

void ControlMapRepository::add(ControlMap& configuration)
{
    const juce::ScopedLock sl(mLock);
    configuration.setId(takeAvailableId());
    add(configuration.getName(), configuration);
}

void ControlMapRepository::add(const std::map<juce::String, ControlMap>& configurations)
{
    const juce::ScopedLock sl(mLock);
    for (const auto& [name, configuration] : configurations)
        add(name, configuration);
}

void ControlMapRepository::update(const juce::String& name, const ControlMap& configuration)
{
    const juce::ScopedLock sl(mLock);
    const auto it = mMaps.find(name);
    if (it == mMaps.end())
        throw ControlMapNotFound("could not save configuration, does not exists");
    *it->second = configuration;
    mReservedIds.erase(configuration.getId());
}

void ControlMapRepository::remove(const juce::String& name)
{
    std::vector<std::shared_ptr<ControlMap>> removed;
    {
        const juce::ScopedLock sl(mLock);
        const auto it = mMaps.find(name);
        if (it == mMaps.end())
            throw ControlMapNotFound("could not remove configuration, does not exists");

        // The file is named by the repository's own key, never by whatever name the object
        // carries inside.
        if (const juce::File file = fileFor(name); file != juce::File())
            mPendingDeletions.addIfNotAlreadyThere(file);

        if (mDefault == name)
        {
            const auto next = std::next(it);
            if (next != mMaps.end())
                mDefault = next->first;
            else if (mMaps.begin() != it)
                mDefault = mMaps.begin()->first;
            else
                mDefault.clear();
        }
        removed.push_back(it->second);
        mMaps.erase(it);
        mOnDisk.erase(name);
    }
    notifyRemoved(removed);
}

juce::File ControlMapRepository::getSaveDirectory() const
{
    const juce::ScopedLock sl(mLock);
    return mSaveFolder;
}

void ControlMapRepository::setSaveDirectory(const juce::File& folder)
{
    const juce::ScopedLock sl(mLock);
    mSaveFolder = folder;
}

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

juce::File ControlMapRepository::fileFor(const juce::String& name) const
{
    if (mSaveFolder == juce::File() || !isValidName(name))
        return {};
    const juce::File file = mSaveFolder.getChildFile(name + kFileExtension);
    // Belt and braces: a checked name is one path component, so this always holds.
    return file.getParentDirectory() == mSaveFolder ? file : juce::File();
}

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

bool ControlMapRepository::writeDefaultName(const juce::File& props, const juce::String& name)
{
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
    return root->writeTo(props);
}
