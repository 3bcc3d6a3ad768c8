/*
 * Stands in for the program's user dialogs while a test runs, so no window opens and nothing waits
 * for a click. Constructing the object installs it through UserDialogs::set, and destroying it
 * puts back what that call returned. In between, each call appends one line to a shared list,
 * starting with the kind of dialog, and returns at once with values the test set beforehand.
 */
#pragma once

// Dialogs answered by a toolbar test: every box and question is recorded as
// "title|message[|buttons]", the answers come from the test.

#include "IUserDialogs.h"
#include "UserDialogs.h"

#include <string>
#include <vector>

namespace kleo::test
{
class ToolbarDialogs : public IUserDialogs
{
public:
    // The pointer set returns is kept for the destructor, so nested objects must be destroyed in
    // reverse order of construction.
    ToolbarDialogs() { previous = UserDialogs::set(this); }
    ~ToolbarDialogs() override { UserDialogs::set(previous); }
    // A copy's destructor would also call set, taking this object out while it is still in use.
    ToolbarDialogs(const ToolbarDialogs&) = delete;
    ToolbarDialogs& operator=(const ToolbarDialogs&) = delete;

    juce::File chooseFileToOpen(const juce::String& title, const juce::File&, const juce::String&) override
    {
        shown.push_back("open|" + title.toStdString());
        return toOpen;
    }
    juce::File chooseFileToSave(const juce::String& title, const juce::File& start, const juce::String&) override
    {
        // Only the file name of the suggested path is recorded, without its folder; the filter is
        // dropped.
        shown.push_back("save|" + title.toStdString() + "|" + start.getFileName().toStdString());
        return toSave;
    }
    bool askOkCancel(const juce::String& title, const juce::String& message, const juce::String& ok,
                     const juce::String& cancel) override
    {
        // Title "Save", message "Sure?" and buttons "Yes" and "No" give "ask|Save|Sure?|Yes|No".
        shown.push_back("ask|" + title.toStdString() + "|" + message.toStdString() + "|" + ok.toStdString() + "|"
                        + cancel.toStdString());
        return answer;
    }
    void showWarning(const juce::String& title, const juce::String& message) override
    {
        shown.push_back("warning|" + title.toStdString() + "|" + message.toStdString());
    }
    void showInfo(const juce::String& title, const juce::String& message) override
    {
        shown.push_back("info|" + title.toStdString() + "|" + message.toStdString());
    }
    bool askOkCancelInfo(const juce::String& title, const juce::String& message, const juce::String& ok,
                         const juce::String& cancel) override
    {
        shown.push_back("ask info|" + title.toStdString() + "|" + message.toStdString() + "|" + ok.toStdString() + "|"
                        + cancel.toStdString());
        return answer;
    }
    bool askOkCancelWithoutIcon(const juce::String& title, const juce::String& message, const juce::String& ok,
                                const juce::String& cancel) override
    {
        shown.push_back("ask plain|" + title.toStdString() + "|" + message.toStdString() + "|" + ok.toStdString()
                        + "|" + cancel.toStdString());
        return answer;
    }
    void showMessageWithoutIcon(const juce::String& title, const juce::String& message,
                                const juce::String& button) override
    {
        shown.push_back("plain|" + title.toStdString() + "|" + message.toStdString() + "|" + button.toStdString());
    }
    bool askText(const juce::String& title, const juce::String& message, const juce::String& label,
                 const juce::String& initialText, const juce::String& ok, const juce::String& cancel,
                 juce::String& text) override
    {
        shown.push_back("text|" + title.toStdString() + "|" + message.toStdString() + "|" + label.toStdString() + "|"
                        + initialText.toStdString() + "|" + ok.toStdString() + "|" + cancel.toStdString());
        // Written even when answer is false, so a cancelled question still changes the caller's
        // text.
        text = typed;
        return answer;
    }

    // In call order, and not cleared here between steps.
    std::vector<std::string> shown;
    juce::File toOpen, toSave;
    juce::String typed;
    // One value serves all four questions; set it before the call it is meant for.
    bool answer = true;

private:
    IUserDialogs* previous = nullptr;
};
}  // namespace kleo::test
