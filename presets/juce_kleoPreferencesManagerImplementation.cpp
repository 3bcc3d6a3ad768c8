/*
 * Keeps preferences as key and value pairs in memory and saves them as "key:value" lines a short
 * while after the last change. A change sets needsWriting_ and starts the timer, whose callback
 * calls ensureWrittenToFile. That writes all pairs afresh when the file was read whole, or else
 * merges only the keys in setKeys_ into the lines on disk. Both ways write a temporary file beside
 * the target and rename it over. saveLock_ is taken before the property lock, which is held only
 * while pairs are read or changed.
 */
#include "juce_kleoPreferencesManagerImplementation.h"

#include "KleoDiskText.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

// Key names ignore case here, which is why the key lists below are also searched with the
// ignore-case argument.
juce_kleoPreferencesManagerImplementation::juce_kleoPreferencesManagerImplementation() : juce::PropertySet(true) {}

juce_kleoPreferencesManagerImplementation::~juce_kleoPreferencesManagerImplementation()
{
    // An exception leaving a destructor would end the process, so whatever the last save throws
    // stops here.
    try
    {
        stopTimer();
        if (needsWriting_.load() && !ensureWrittenToFile())
            juce::Logger::writeToLog("Cannot save preferences file");
    }
    catch (...)
    {
    }
}

void juce_kleoPreferencesManagerImplementation::propertyChanged()
{
    sendChangeMessage();
    // The flag is set before the timer starts, so the callback finds it. Each further change
    // restarts the countdown, and a burst of changes ends in one save.
    needsWriting_.store(true);
    startTimer(saveDelay_);
}

void juce_kleoPreferencesManagerImplementation::timerCallback()
{
    if (!ensureWrittenToFile())
        juce::Logger::writeToLog("Cannot save preferences file");
}

void juce_kleoPreferencesManagerImplementation::setPreferenceFile(const juce::File& file)
{
    file_ = file;
    if (!file_.exists())
        file_.create();

    auto how = kleo::disk::LinesRead::whole;
    loadLines(kleo::disk::readValidLines(file_.getFullPathName().toStdString(), kMaxFileBytes, &how));
    // A missing file counts as whole, since a complete rewrite then loses nothing. In the other
    // cases readWhole_ stays false and steers ensureWrittenToFile to the merge.
    readWhole_ = how == kleo::disk::LinesRead::whole || how == kleo::disk::LinesRead::missing;
    if (readWhole_)
        return;
    const char* why = how == kleo::disk::LinesRead::someLeftOut ? "lines that are not UTF-8 were left out"
                    : how == kleo::disk::LinesRead::tooLarge    ? "it is larger than 1 MB"
                    : how == kleo::disk::LinesRead::notRegular  ? "it is not a regular file"
                                                                : "it could not be read";
    juce::Logger::writeToLog("Preferences file " + file_.getFullPathName() + " was not read whole (" + why
                             + "): it is kept, and only settings changed here are written into it");
}

void juce_kleoPreferencesManagerImplementation::loadLines(const std::vector<std::string>& lines)
{
    // The pairs go straight into the array rather than through setValue, so loading neither calls
    // propertyChanged nor schedules a save. A later line with the same key wins.
    const juce::ScopedLock pairs(getLock());
    auto& all = getAllProperties();
    for (const auto& bytes : lines)
    {
        const auto line = juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
        // Only the first colon separates: "a:b:c" gives key "a" and value "b:c". A line without a
        // colon is a key with an empty value, and one that starts with a colon is skipped.
        const int colon = line.indexOfChar(':');
        const auto key = colon < 0 ? line : line.substring(0, colon);
        if (key.isEmpty())
            continue;
        all.set(key, colon < 0 ? juce::String() : line.substring(colon + 1));
    }
}

void juce_kleoPreferencesManagerImplementation::setPrefValue(const juce::String& key, const juce::String& value)
{
    {
        const juce::ScopedLock pairs(getLock());
        // Only keys given a new value here enter setKeys_; defaults stored by getPrefValue do not,
        // so a merge never puts them over the user's lines. The key is noted before setValue,
        // whose change notice may lead to a save.
        if (!containsKey(key) || getValue(key) != value)
            setKeys_.addIfNotAlreadyThere(key, true);
    }
    setValue(key, value);
}

void juce_kleoPreferencesManagerImplementation::setPrefIntValue(const juce::String& key, int value)
{
    setPrefValue(key, juce::String(value));
}

juce::String juce_kleoPreferencesManagerImplementation::getPrefValue(const juce::String& key,
                                                                     const juce::String& defaultValue)
{
    // Asking for a missing key stores the default, which counts as a change and so reaches the
    // file at the next full write.
    if (!containsKey(key))
        setValue(key, defaultValue);
    return getValue(key);
}

int juce_kleoPreferencesManagerImplementation::getPrefIntValue(const juce::String& key, int defaultValue)
{
    // The number is kept as text. Text that does not start with a number reads as 0, not as the
    // default, which serves only a missing key.
    return getPrefValue(key, juce::String(defaultValue)).getIntValue();
}

juce::String juce_kleoPreferencesManagerImplementation::getPrefValueIfExists(const juce::String& key,
                                                                             const juce::String&)
{
    return containsKey(key) ? getValue(key) : juce::String();
}

// On POSIX systems a rename within one file system swaps the target in one step, so a reader sees
// either the old file or the new one. The error code form reports failure without throwing.
bool juce_kleoPreferencesManagerImplementation::replaceFile(const juce::File& written, const juce::File& target)
{
    std::error_code ec;
    std::filesystem::rename(written.getFullPathName().toStdString(), target.getFullPathName().toStdString(), ec);
    return !ec;
}

// Follows symbolic links by hand to the file they end at, since a rename onto the link itself
// would replace the link and leave the real file unchanged. The last path need not exist. An empty
// File means that no target was found.
juce::File juce_kleoPreferencesManagerImplementation::writeTarget() const
{
    // A relative link is read from the link's own folder. The system gives up on a path after 40
    // links; so does this.
    std::filesystem::path path = file_.getFullPathName().toStdString();
    for (int links = 0; links <= 40; ++links)
    {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
        {
            // Its folder as the system finds it, so a ".." in a link's text climbs from where the
            // link really lies.
            const auto folder = std::filesystem::weakly_canonical(path.parent_path(), ec);
            return juce::File(juce::String::fromUTF8((ec ? path : folder / path.filename()).c_str()));
        }
        const auto next = std::filesystem::read_symlink(path, ec);
        if (ec)
            return {};
        // For example, a link /a/p holding "../b/p" becomes /a/../b/p, which the next round looks
        // at.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    juce::Logger::writeToLog("Preferences file " + file_.getFullPathName() + " is a link that leads nowhere");
    return {};
}

bool juce_kleoPreferencesManagerImplementation::ensureWrittenToFile()
{
    const juce::ScopedLock save(saveLock_);
    // The flag is cleared before the pairs are read: a change that comes during the write sets it
    // again and gets a save of its own.
    if (!needsWriting_.exchange(false))
        return true;
    stopTimer();
    if (file_ == juce::File())
        return false;
    // If the partly read file has gone since, there is nothing left to keep and the full write
    // below is used.
    if (!readWhole_ && file_.exists())
        return writeSetKeysInto();

    const juce::File target = writeTarget();
    if (target == juce::File())
        return false;
    // A sibling lies in the target's own folder, so the rename does not cross file systems.
    const auto temp = target.getNonexistentSibling(false);
    {
        juce::FileOutputStream out(temp, 32768);
        if (!out.openedOk())
            return false;
        juce::String text;
        {
            // The lock covers only the building of the text, so other threads can use the settings
            // during the disk write.
            const juce::ScopedLock pairs(getLock());
            const auto& all = getAllProperties();
            for (int i = 0; i < all.size(); ++i)
                text << all.getAllKeys()[i] << ":" << all.getAllValues()[i] << "\n";
        }
        out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.flush();
        // A full disk shows up here, after the flush, while the old file is still untouched.
        if (!out.getStatus().wasOk())
        {
            temp.deleteFile();
            return false;
        }
    }
    if (!replaceFile(temp, target))
    {
        temp.deleteFile();
        return false;
    }
    {
        const juce::ScopedLock pairs(getLock());
        setKeys_.clear();
    }
    return true;
}

bool juce_kleoPreferencesManagerImplementation::replaceWith(const juce::File& target, const std::string& bytes)
{
    // The inner block closes the stream before the rename. If writing or renaming fails, the
    // temporary file is removed and the target keeps its old content.
    const auto temp = target.getNonexistentSibling(false);
    bool written = false;
    {
        juce::FileOutputStream out(temp, 32768);
        if (!out.openedOk())
            return false;
        out.write(bytes.data(), bytes.size());
        out.flush();
        written = out.getStatus().wasOk();
    }
    if (!written || !replaceFile(temp, target))
    {
        temp.deleteFile();
        return false;
    }
    return true;
}

// Merges the keys set in this process into the file as it is on disk now, read again as raw bytes,
// so lines that could not be loaded survive unchanged.
bool juce_kleoPreferencesManagerImplementation::writeSetKeysInto()
{
    // Keys and values are copied under the lock, so the slow file work runs without it and the end
    // can tell which values were really written.
    juce::StringPairArray changes;
    {
        const juce::ScopedLock pairs(getLock());
        for (const auto& key : setKeys_)
            if (containsKey(key))
                changes.set(key, getValue(key));
    }
    if (changes.size() == 0)
        return true; // only defaults were stored: the user's file says better

    std::string old;
    if (!kleo::disk::readRegularFile(file_.getFullPathName().toStdString(), kMaxKeptFileBytes, old))
    {
        juce::Logger::writeToLog("Preferences file " + file_.getFullPathName()
                                 + " is left as it is: it is not a regular file of at most 16 MB");
        return false;
    }

    // Line for line, each with its own line end; a line whose key is set here gets the new value
    // (its later repeats, which a reader would take instead, are dropped), every other line stays.
    std::string text;
    juce::StringArray written;
    std::size_t start = 0;
    while (start < old.size())
    {
        // For "a:1\r\nb", the first round finds end 3 and next 5, giving line "a:1" and ending
        // "\r\n". The last line "b" has an empty ending.
        std::size_t end = old.find_first_of("\r\n", start);
        std::size_t next = end == std::string::npos ? old.size() : end + 1;
        if (end != std::string::npos && old[end] == '\r' && next < old.size() && old[next] == '\n')
            ++next;
        const std::string_view line(old.data() + start, (end == std::string::npos ? old.size() : end) - start);
        const std::string_view ending(old.data() + start + line.size(), next - start - line.size());
        const std::string_view keyBytes = line.substr(0, std::min(line.find(':'), line.size()));
        // A key that is not valid UTF-8 becomes empty, and the test below then copies its line
        // byte for byte.
        const juce::String key = kleo::disk::isValidUtf8(keyBytes)
                                     ? juce::String::fromUTF8(keyBytes.data(), static_cast<int>(keyBytes.size()))
                                     : juce::String();
        start = next;
        if (key.isEmpty() || !changes.containsKey(key))
        {
            text.append(line).append(ending);
            continue;
        }
        if (written.contains(key, true))
            continue;
        written.add(key);
        // The key keeps the spelling it has in the file, even where the case differs from the one
        // set here.
        text.append(keyBytes).append(":").append(changes[key].toStdString()).append(ending.empty() ? "\n" : ending);
    }
    // Keys that the file did not hold go at the end. An unfinished last line is closed first, or
    // the new pair would become part of it.
    for (int i = 0; i < changes.size(); ++i)
    {
        const juce::String key = changes.getAllKeys()[i];
        if (written.contains(key, true))
            continue;
        if (!text.empty() && text.back() != '\n' && text.back() != '\r')
            text.push_back('\n');
        text.append(key.toStdString()).append(":").append(changes.getAllValues()[i].toStdString()).append("\n");
    }

    const juce::File target = writeTarget();
    if (target == juce::File() || !replaceWith(target, text))
        return false;
    // A key set again while this was written stays to be written next time.
    const juce::ScopedLock pairs(getLock());
    // Only a key whose value is still the one written leaves setKeys_. After a failed write the
    // return above keeps them all for the next merge.
    for (int i = 0; i < changes.size(); ++i)
        if (getValue(changes.getAllKeys()[i]) == changes.getAllValues()[i])
            setKeys_.removeString(changes.getAllKeys()[i], true);
    return true;
}

// A shortcut for callers without the manager at hand; the first use creates the process-wide
// object.
void setPrefValue(const juce::String& key, const juce::String& value)
{
    Singleton<juce_kleoPreferencesManagerImplementation>::getInstance()->setPrefValue(key, value);
}
