#pragma once

#include "IUserDialogs.h"

// The GUI library's dialogs, run on its message thread. Without a display, or before the library
// runs, nothing is shown: a choice counts as cancelled and a message goes to the log. Messages
// (showWarning, showInfo, showMessageWithoutIcon) return at once and leave their box on screen
// until its button is pressed; questions and file choosers wait for their answer in a loop of
// their own.
class JuceUserDialogs : public IUserDialogs
{
public:
    juce::File chooseFileToOpen(const juce::String& title, const juce::File& startFolder,
                                const juce::String& wildcard) override;
    juce::File chooseFileToSave(const juce::String& title, const juce::File& startFolder,
                                const juce::String& wildcard) override;
    bool askOkCancel(const juce::String& title, const juce::String& message, const juce::String& okText,
                     const juce::String& cancelText) override;
    void showWarning(const juce::String& title, const juce::String& message) override;
    void showInfo(const juce::String& title, const juce::String& message) override;
    bool askOkCancelInfo(const juce::String& title, const juce::String& message, const juce::String& okText,
                         const juce::String& cancelText) override;
    bool askOkCancelWithoutIcon(const juce::String& title, const juce::String& message, const juce::String& okText,
                                const juce::String& cancelText) override;
    void showMessageWithoutIcon(const juce::String& title, const juce::String& message,
                                const juce::String& buttonText) override;
    bool askText(const juce::String& title, const juce::String& message, const juce::String& label,
                 const juce::String& initialText, const juce::String& okText, const juce::String& cancelText,
                 juce::String& text) override;

    static bool canShowWindows();
};
