#include "JuceUserDialogs.h"
#include "JuceStartup.h"
#include "KleoMessageThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
// A box with one button answers nothing: it is shown without a loop of its own, so the thread that
// asked (the host's GUI thread in its editor idle) goes on at once, and the box lives on with the
// windows the host's idles serve. Asked from another thread, it is shown by the message thread.
void showAlertWithoutWaiting(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                             const juce::String& buttonText = {})
{
    auto show = [icon, title, message, buttonText] {
        juce::AlertWindow::showMessageBoxAsync(icon, title, message, buttonText);
    };
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && mm->isThisTheMessageThread())
        show();
    else
        juce::MessageManager::callAsync(show);
}
} // namespace

bool JuceUserDialogs::canShowWindows()
{
    return juceDisplayNamed() && juce::MessageManager::getInstanceWithoutCreating() != nullptr;
}

juce::File JuceUserDialogs::chooseFileToOpen(const juce::String& title, const juce::File& startFolder,
                                             const juce::String& wildcard)
{
    juce::File chosen;
    if (!canShowWindows())
        return chosen;
    KleoMessageThread::runOnMessageThread([&] {
        juce::FileChooser chooser(title, startFolder, wildcard, true);
        if (chooser.browseForFileToOpen())
            chosen = chooser.getResult();
    });
    return chosen;
}

juce::File JuceUserDialogs::chooseFileToSave(const juce::String& title, const juce::File& startFolder,
                                             const juce::String& wildcard)
{
    juce::File chosen;
    if (!canShowWindows())
        return chosen;
    KleoMessageThread::runOnMessageThread([&] {
        juce::FileChooser chooser(title, startFolder, wildcard, true);
        if (chooser.browseForFileToSave(false))
            chosen = chooser.getResult();
    });
    return chosen;
}

bool JuceUserDialogs::askOkCancel(const juce::String& title, const juce::String& message, const juce::String& okText,
                                  const juce::String& cancelText)
{
    bool ok = false;
    if (!canShowWindows())
        return ok;
    KleoMessageThread::runOnMessageThread([&] {
        ok = juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, title, message, okText,
                                                cancelText, nullptr, nullptr);
    });
    return ok;
}

void JuceUserDialogs::showWarning(const juce::String& title, const juce::String& message)
{
    if (!canShowWindows())
    {
        juce::Logger::writeToLog(title + ": " + message);
        return;
    }
    showAlertWithoutWaiting(juce::MessageBoxIconType::WarningIcon, title, message);
}

void JuceUserDialogs::showInfo(const juce::String& title, const juce::String& message)
{
    if (!canShowWindows())
    {
        IUserDialogs::showInfo(title, message);
        return;
    }
    showAlertWithoutWaiting(juce::MessageBoxIconType::InfoIcon, title, message);
}

bool JuceUserDialogs::askOkCancelInfo(const juce::String& title, const juce::String& message,
                                      const juce::String& okText, const juce::String& cancelText)
{
    bool ok = false;
    if (!canShowWindows())
        return ok;
    KleoMessageThread::runOnMessageThread([&] {
        ok = juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::InfoIcon, title, message, okText, cancelText,
                                                nullptr, nullptr);
    });
    return ok;
}

bool JuceUserDialogs::askOkCancelWithoutIcon(const juce::String& title, const juce::String& message,
                                             const juce::String& okText, const juce::String& cancelText)
{
    bool ok = false;
    if (!canShowWindows())
        return ok;
    KleoMessageThread::runOnMessageThread([&] {
        ok = juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::NoIcon, title, message, okText, cancelText,
                                                nullptr, nullptr);
    });
    return ok;
}

void JuceUserDialogs::showMessageWithoutIcon(const juce::String& title, const juce::String& message,
                                             const juce::String& buttonText)
{
    if (!canShowWindows())
    {
        IUserDialogs::showMessageWithoutIcon(title, message, buttonText);
        return;
    }
    showAlertWithoutWaiting(juce::MessageBoxIconType::NoIcon, title, message, buttonText);
}

bool JuceUserDialogs::askText(const juce::String& title, const juce::String& message, const juce::String& label,
                              const juce::String& initialText, const juce::String& okText,
                              const juce::String& cancelText, juce::String& text)
{
    text = initialText;
    if (!canShowWindows())
        return false;
    bool ok = false;
    KleoMessageThread::runOnMessageThread([&] {
        juce::AlertWindow window(title, message, juce::MessageBoxIconType::QuestionIcon);
        window.addTextEditor("text", initialText, label);
        window.addButton(okText, 1, juce::KeyPress(juce::KeyPress::returnKey));
        window.addButton(cancelText, 0, juce::KeyPress(juce::KeyPress::escapeKey));
        window.setWantsKeyboardFocus(true);
        window.setAlwaysOnTop(true);
        ok = window.runModalLoop() == 1;
        text = window.getTextEditorContents("text");
    });
    return ok;
}
