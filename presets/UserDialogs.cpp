/*
 * Chooses which dialogs object the rest of the process talks to. UserDialogs::get looks first at a
 * replacement, then at the GUI layer's object, and otherwise falls back to one that shows nothing.
 * Below that stand the IUserDialogs defaults, which answer as if the user had cancelled or write
 * the message to the log.
 */
#include "UserDialogs.h"

#include <atomic>

namespace
{
// Both pointers are atomic, so get may run on one thread while another sets them; neither owns its
// object.
std::atomic<IUserDialogs*> replacement{ nullptr };
std::atomic<IUserDialogs*> windowDialogs{ nullptr };

// Before the GUI layer has given its dialogs: no window, every choice cancelled, messages logged.
class NoWindowDialogs : public IUserDialogs
{
public:
    juce::File chooseFileToOpen(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
    juce::File chooseFileToSave(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
    bool askOkCancel(const juce::String&, const juce::String&, const juce::String&, const juce::String&) override
    {
        return false;
    }
    void showWarning(const juce::String& title, const juce::String& message) override
    {
        juce::Logger::writeToLog(title + ": " + message);
    }
};
} // namespace

IUserDialogs& UserDialogs::get()
{
    if (auto* d = replacement.load())
        return *d;
    if (auto* d = windowDialogs.load())
        return *d;
    // Built at the first call that finds neither pointer set, so the reference returned is valid
    // even before any GUI exists.
    static NoWindowDialogs none;
    return none;
}

void UserDialogs::setWindowDialogs(IUserDialogs* dialogs)
{
    windowDialogs.store(dialogs);
}

IUserDialogs* UserDialogs::set(IUserDialogs* dialogs)
{
    // The exchange hands back the old pointer in one step, so a caller can pass it to set again to
    // restore it.
    return replacement.exchange(dialogs);
}

// ---- the defaults of the editor's boxes: no window, nothing asked --------------------------------

void IUserDialogs::showInfo(const juce::String& title, const juce::String& message)
{
    juce::Logger::writeToLog(title + ": " + message);
}

bool IUserDialogs::askOkCancelInfo(const juce::String&, const juce::String&, const juce::String&,
                                   const juce::String&)
{
    return false;
}

bool IUserDialogs::askOkCancelWithoutIcon(const juce::String&, const juce::String&, const juce::String&,
                                          const juce::String&)
{
    return false;
}

void IUserDialogs::showMessageWithoutIcon(const juce::String& title, const juce::String& message, const juce::String&)
{
    juce::Logger::writeToLog(title + ": " + message);
}

bool IUserDialogs::askText(const juce::String&, const juce::String&, const juce::String&,
                           const juce::String& initialText, const juce::String&, const juce::String&,
                           juce::String& text)
{
    // The caller's text is filled even though the answer is a cancel, so it never keeps an older
    // value.
    text = initialText;
    return false;
}
