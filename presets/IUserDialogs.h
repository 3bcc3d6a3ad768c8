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
    // No overwrite warning of its own: the caller asks. A start that names a file inside a folder
    // (one that does not exist as a folder) opens that folder with the file's name proposed.
    virtual juce::File chooseFileToSave(const juce::String& title, const juce::File& startFolder,
                                        const juce::String& wildcard) = 0;

    // A question with the question icon; true for the OK button.
    virtual bool askOkCancel(const juce::String& title, const juce::String& message, const juce::String& okText,
                             const juce::String& cancelText) = 0;

    // A message with the warning icon and the single default button.
    virtual void showWarning(const juce::String& title, const juce::String& message) = 0;

    // The editor's own boxes. Without a window to show them in, the information goes to the log
    // and every question is answered as cancelled.

    // A message with the information icon and the single default button.
    virtual void showInfo(const juce::String& title, const juce::String& message);
    // A question with the information icon and the given button texts; true for the first.
    virtual bool askOkCancelInfo(const juce::String& title, const juce::String& message, const juce::String& okText,
                                 const juce::String& cancelText);
    // The sound map's boxes, which carry no icon: a question with the given button texts (true for
    // the first), and a message with one button of the given text.
    virtual bool askOkCancelWithoutIcon(const juce::String& title, const juce::String& message,
                                        const juce::String& okText, const juce::String& cancelText);
    virtual void showMessageWithoutIcon(const juce::String& title, const juce::String& message,
                                        const juce::String& buttonText);
    // A one-field text entry with the question icon: title, message, the field's label and its
    // initial text, the two buttons (the first on Return, the second on Escape). The field has the
    // keys from the start, its text selected, so what is typed replaces it. The text comes back
    // whatever the answer; true for the first button.
    virtual bool askText(const juce::String& title, const juce::String& message, const juce::String& label,
                         const juce::String& initialText, const juce::String& okText, const juce::String& cancelText,
                         juce::String& text);
};
