// The factory operations of APanel, one per kind of control, apart from the tree's own code so
// that each kind of control joins them with its own file.

#include "ADisplay.h"
#include "AKnob.h"
#include "APanel.h"
#include "GuiInterface.h"

AKnob* APanel::CreateKnob(int style, int parameterId, int px, int py)
{
    AKnobStyle* s = guiInterface != nullptr ? guiInterface->GetKnobStyle(style) : nullptr;
    if (s == nullptr)
        return nullptr;
    auto* knob = new AKnob(s, instrumentInterface, parameterId, -1, true);
    knob->setLocation(px, py);
    addComponent(knob);
    return knob;
}

ADisplay* APanel::CreateDisplay(int style, const char* text, int px, int py)
{
    ADisplayStyle* s = guiInterface != nullptr ? guiInterface->GetDisplayStyle(style) : nullptr;
    if (s == nullptr)
        return nullptr;
    auto* display = new ADisplay(s, text, false);
    display->setLocation(px, py);
    addComponent(display);
    return display;
}
