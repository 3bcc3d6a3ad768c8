#pragma once

#include "Singleton.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// The user's settings of the plug-in, shared by every instance of the process: key and value
// texts (keys compared without regard to case), one "key:value" line each in a UTF-8 file.
// Changes are saved 300 ms after the last of them, through a sibling file moved over the old one,
// so a failed save never damages the file that was there. A preferences file that is a symbolic
// link (kept among the user's dotfiles) is written through the link: the sibling is made beside
// the file the link leads to and moved over that, and the link stays.
class juce_kleoPreferencesManagerImplementation : public juce::PropertySet,
                                                  public juce::ChangeBroadcaster,
                                                  public juce::Timer
{
public:
    juce_kleoPreferencesManagerImplementation();
    ~juce_kleoPreferencesManagerImplementation() override;

    void propertyChanged() override;
    void timerCallback() override;

    // Binds the store to its file (created empty, with its folders, when missing) and loads its
    // pairs over those held; loading is not a change. Lines that are not UTF-8 are left out,
    // and a file above kMaxFileBytes (or one that is not a regular file) loads nothing. A file
    // not read whole is the user's and is kept: saves then write only the keys set here
    // (setPrefValue) into it, leaving every other line as it is, and a log line says so.
    void setPreferenceFile(const juce::File& file);
    // Loads "key:value" lines (already checked as UTF-8) over the pairs held.
    void loadLines(const std::vector<std::string>& lines);
    const juce::File& getPreferenceFile() const { return file_; }

    void setPrefValue(const juce::String& key, const juce::String& value);
    void setPrefIntValue(const juce::String& key, int value);
    // An absent key first gets the default (a change, so the default reaches the file).
    juce::String getPrefValue(const juce::String& key, const juce::String& defaultValue);
    int getPrefIntValue(const juce::String& key, int defaultValue);
    juce::String getPrefValueIfExists(const juce::String& key, const juce::String& defaultValue);

    // Saves when a change is pending; true on success or when nothing needed saving.
    bool ensureWrittenToFile();
    bool isSavePending() const { return needsWriting_.load(); }

    static constexpr int kSaveDelayMs = 300;
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;
    // A file not read whole is rewritten line for line up to this size, and left alone above it.
    static constexpr std::size_t kMaxKeptFileBytes = 16 * 1024 * 1024;

protected:
    // Moves the written sibling over the preferences file in one step.
    virtual bool replaceFile(const juce::File& written, const juce::File& target);

private:
    // The save of a file not read whole: its lines, with the keys set here replaced or added.
    bool writeSetKeysInto();
    bool replaceWith(const juce::File& target, const std::string& bytes);
    // The file a save replaces: the preferences file, or where its links lead. Empty when the
    // links go round in a loop.
    juce::File writeTarget() const;

    juce::File file_;
    bool readWhole_ = true;
    // Keys given a new value through setPrefValue since the last save (under the pairs' lock).
    juce::StringArray setKeys_;
    int saveDelay_ = kSaveDelayMs;
    // Set under the pair list's lock (by propertyChanged), so it takes no lock of its own: the
    // save holds the save lock and then the list's lock, never the other way round.
    std::atomic<bool> needsWriting_{ false };
    juce::CriticalSection saveLock_;
};

// Forwards to the process's store.
void setPrefValue(const juce::String& key, const juce::String& value);
