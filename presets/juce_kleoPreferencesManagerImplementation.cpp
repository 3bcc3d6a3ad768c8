#include "juce_kleoPreferencesManagerImplementation.h"

#include "KleoDiskText.h"

#include <filesystem>

juce_kleoPreferencesManagerImplementation::juce_kleoPreferencesManagerImplementation() : juce::PropertySet(true) {}

juce_kleoPreferencesManagerImplementation::~juce_kleoPreferencesManagerImplementation()
{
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

    loadLines(kleo::disk::readValidLines(file_.getFullPathName().toStdString(), kMaxFileBytes));
}

void juce_kleoPreferencesManagerImplementation::loadLines(const std::vector<std::string>& lines)
{
    const juce::ScopedLock pairs(getLock());
    auto& all = getAllProperties();
    for (const auto& bytes : lines)
    {
        const auto line = juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
        const int colon = line.indexOfChar(':');
        const auto key = colon < 0 ? line : line.substring(0, colon);
        if (key.isEmpty())
            continue;
        all.set(key, colon < 0 ? juce::String() : line.substring(colon + 1));
    }
}

void juce_kleoPreferencesManagerImplementation::setPrefValue(const juce::String& key, const juce::String& value)
{
    setValue(key, value);
}

void juce_kleoPreferencesManagerImplementation::setPrefIntValue(const juce::String& key, int value)
{
    setPrefValue(key, juce::String(value));
}

juce::String juce_kleoPreferencesManagerImplementation::getPrefValue(const juce::String& key,
                                                                     const juce::String& defaultValue)
{
    if (!containsKey(key))
        setValue(key, defaultValue);
    return getValue(key);
}

int juce_kleoPreferencesManagerImplementation::getPrefIntValue(const juce::String& key, int defaultValue)
{
    return getPrefValue(key, juce::String(defaultValue)).getIntValue();
}

juce::String juce_kleoPreferencesManagerImplementation::getPrefValueIfExists(const juce::String& key,
                                                                             const juce::String&)
{
    return containsKey(key) ? getValue(key) : juce::String();
}

bool juce_kleoPreferencesManagerImplementation::replaceFile(const juce::File& written, const juce::File& target)
{
    std::error_code ec;
    std::filesystem::rename(written.getFullPathName().toStdString(), target.getFullPathName().toStdString(), ec);
    return !ec;
}

bool juce_kleoPreferencesManagerImplementation::ensureWrittenToFile()
{
    const juce::ScopedLock save(saveLock_);
    if (!needsWriting_.exchange(false))
        return true;
    stopTimer();
    if (file_ == juce::File())
        return false;

    const auto temp = file_.getNonexistentSibling(false);
    {
        juce::FileOutputStream out(temp, 32768);
        if (!out.openedOk())
            return false;
        juce::String text;
        {
            const juce::ScopedLock pairs(getLock());
            const auto& all = getAllProperties();
            for (int i = 0; i < all.size(); ++i)
                text << all.getAllKeys()[i] << ":" << all.getAllValues()[i] << "\n";
        }
        out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.flush();
        if (!out.getStatus().wasOk())
        {
            temp.deleteFile();
            return false;
        }
    }
    if (!replaceFile(temp, file_))
    {
        temp.deleteFile();
        return false;
    }
    return true;
}

void setPrefValue(const juce::String& key, const juce::String& value)
{
    Singleton<juce_kleoPreferencesManagerImplementation>::getInstance()->setPrefValue(key, value);
}
