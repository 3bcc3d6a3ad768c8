#include "SoundMapDialogs.h"

#include "MapBuilderSettings.h"

namespace
{
class LibraryDialogs final : public ISoundMapDialogs
{
public:
    int showMenu(const std::vector<std::pair<int, juce::String>>& items) override
    {
        juce::PopupMenu menu;
        for (const auto& [id, text] : items)
            menu.addItem(id, text);
        return menu.show();
    }
    // A box that answers nothing needs no loop of its own: the host's GUI thread goes on, and the
    // box stays until its button is pressed.
    void showMessage(const juce::String& title, const juce::String& message, const juce::String& button) override
    {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, title, message, button);
    }
    void copyToClipboard(const juce::String& text) override { juce::SystemClipboard::copyTextToClipboard(text); }
    int editWeights(juce::Component* centreAround) override { return MapBuilderSettings::editWeights(centreAround); }
};

LibraryDialogs& library()
{
    static LibraryDialogs dialogs;
    return dialogs;
}

ISoundMapDialogs* replacement = nullptr;
}  // namespace

ISoundMapDialogs& SoundMapDialogs::get()
{
    return replacement != nullptr ? *replacement : library();
}

ISoundMapDialogs* SoundMapDialogs::set(ISoundMapDialogs* dialogs)
{
    ISoundMapDialogs* previous = replacement;
    replacement = dialogs;
    return previous;
}
