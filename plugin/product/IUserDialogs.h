#pragma once

#include <juce_core/juce_core.h>

// Every modal question, message box and file chooser of the storage code goes through this
// interface, so that tests (and headless runs) can answer without a window.
class IUserDialogs
{
public:
    virtual ~IUserDialogs() = default;

    // The chosen file, or an empty File when the user cancelled.
    virtual juce::File chooseFileToOpen(const juce::String& title, const juce::File& startFolder,
                                        const juce::String& wildcard) = 0;
    // No overwrite warning of its own: the caller asks.
    virtual juce::File chooseFileToSave(const juce::String& title, const juce::File& startFolder,
                                        const juce::String& wildcard) = 0;

    // A question with the question icon; true for the OK button.
    virtual bool askOkCancel(const juce::String& title, const juce::String& message, const juce::String& okText,
                             const juce::String& cancelText) = 0;

    // A message with the warning icon and the single default button.
    virtual void showWarning(const juce::String& title, const juce::String& message) = 0;
};
