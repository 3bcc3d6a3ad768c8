#include "JuceUserDialogs.h"
#include "JuceStartup.h"
#include "KleoMessageThread.h"
#include "OneLineInput.h"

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

// A question with one text field. The field takes the keys from the start, its text selected so
// that typing replaces it; Return answers with the first button, Escape with the second. The window
// itself never takes the keyboard: keys it got reach only its buttons' shortcuts, so a name typed at
// once was lost and Return answered with the text proposed. Two ways in:
//  - the field is first in the window's focus order, so where the library picks what to focus (a
//    window manager giving the window the focus) it picks the field, not a button;
//  - when the window comes to the front with nothing of its own focused, the field asks for the
//    focus. The X server gives it only to a window it has mapped, which happens after the window is
//    shown: on a server without a window manager, nobody else would move the focus there and the
//    keys would go on reaching the host's window (held in this dialog's loop until it closes).
class TextQuestion final : public juce::AlertWindow
{
public:
    TextQuestion(const juce::String& title, const juce::String& message, const juce::String& label,
                 const juce::String& initialText)
        : juce::AlertWindow(title, message, juce::MessageBoxIconType::QuestionIcon)
    {
        addTextEditor(kField, initialText, label);
        field = getTextEditor(kField);
        if (field != nullptr)
        {
            field->setExplicitFocusOrder(1);
            // A pasted name keeps its first line, as the toolbar's name fields do.
            field->setInputFilter(new OneLineInput(), true);
        }
    }

    juce::String text() const { return getTextEditorContents(kField); }

    void focusField()
    {
        if (field != nullptr && isShowing() && !hasKeyboardFocus(true))
            field->grabKeyboardFocus();
    }

private:
    void broughtToFront() override { focusField(); }

    static constexpr const char* kField = "text";
    juce::TextEditor* field = nullptr;
};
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
        TextQuestion window(title, message, label, initialText);
        window.addButton(okText, 1, juce::KeyPress(juce::KeyPress::returnKey));
        window.addButton(cancelText, 0, juce::KeyPress(juce::KeyPress::escapeKey));
        window.setAlwaysOnTop(true);
        window.enterModalState(true);
        window.focusField();
        ok = window.runModalLoop() == 1;
        text = window.text();
    });
    return ok;
}
