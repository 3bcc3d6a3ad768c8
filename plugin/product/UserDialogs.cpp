/*
 * Chooses between a replacement held in an atomic pointer and the library's own dialogs, and gives
 * the interface defaults that log or decline without a window.
 */
#include "UserDialogs.h"

#include "JuceUserDialogs.h"

#include <atomic>

namespace
{
std::atomic<IUserDialogs*> replacement{ nullptr };
}

IUserDialogs& UserDialogs::get()
{
    if (auto* d = replacement.load())
        return *d;
    // Built at the first call that finds no replacement, and kept for later ones.
    static JuceUserDialogs library;
    return library;
}

IUserDialogs* UserDialogs::set(IUserDialogs* dialogs)
{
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

bool IUserDialogs::askText(const juce::String&, const juce::String&, const juce::String&,
                           const juce::String& initialText, const juce::String&, const juce::String&,
                           juce::String& text)
{
    // Written even though the answer is false, so the caller's text does not keep its earlier
    // content.
    text = initialText;
    return false;
}
