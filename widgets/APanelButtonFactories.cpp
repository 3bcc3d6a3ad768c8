// The factory operations of APanel for buttons and choices.

#include "AButton.h"
#include "AChoice.h"
#include "APanel.h"
#include "GuiInterface.h"

AButton* APanel::CreateButton(int style, int px, int py)
{
    // Without a GUI facade or a matching style the method returns before creating anything, so
    // callers must check for null.
    AButtonStyle* s = guiInterface != nullptr ? guiInterface->GetButtonStyle(style) : nullptr;
    if (s == nullptr)
        return nullptr;
    auto* button = new AButton(s, instrumentInterface);
    button->setLocation(px, py);
    addComponent(button);
    return button;
}

AChoice* APanel::CreateChoice(int style, int parameterId, int px, int py, int w, int h)
{
    AChoiceStyle* s = guiInterface != nullptr ? guiInterface->GetChoiceStyle(style) : nullptr;
    if (s == nullptr)
        return nullptr;
    auto* choice = new AChoice(s, instrumentInterface, parameterId);
    // The sum decides, not each side: 0 and 20 make 20, so both are applied, zero width included.
    if (w + h < 1)
        choice->setLocation(px, py);
    else
        choice->setBounds(px, py, w, h);
    addComponent(choice);
    return choice;
}

AChoice* APanel::CreateChoice(int style, AChoiceListener* listener, int px, int py)
{
    AChoiceStyle* s = guiInterface != nullptr ? guiInterface->GetChoiceStyle(style) : nullptr;
    if (s == nullptr)
        return nullptr;
    // This choice gets neither the instrument facade nor a parameter id; the listener is its only
    // link outwards.
    auto* choice = new AChoice(s, listener);
    choice->setLocation(px, py);
    addComponent(choice);
    return choice;
}
