// The factory operations of APanel, one per kind of control, apart from the tree's own code so
// that each kind of control joins them with its own file.

#include "ADisplay.h"
#include "AKnob.h"
#include "ALamp.h"
#include "APanel.h"
#include "ASlider.h"
#include "ASwitch.h"
#include "GuiInterface.h"

// Like the other factories here, it treats a missing GUI facade as an unknown style and returns
// null before anything is created or added.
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
    // A display gets no instrument facade and no parameter id, unlike the other controls made
    // here.
    auto* display = new ADisplay(s, text, false);
    display->setLocation(px, py);
    addComponent(display);
    return display;
}

namespace
{
// Places a control made by a factory and adds it to the panel.
template <class Control>
Control* placed(APanel* panel, Control* control, int x, int y)
{
    // Returns the control under its own type, so the factories need no cast. The control must not
    // be null.
    control->setLocation(x, y);
    panel->addComponent(control);
    return control;
}
} // namespace

ASlider* APanel::CreateSlider(int style, int parameterId, int px, int py)
{
    ASliderStyle* s = guiInterface != nullptr ? guiInterface->GetSliderStyle(style) : nullptr;
    // The conditional also guards the allocation: `new` runs only once a style was found, so
    // placed never receives null.
    return s != nullptr ? placed(this, new ASlider(s, instrumentInterface, parameterId, true), px, py) : nullptr;
}

ASwitch* APanel::CreateSwitch(int style, int parameterId, int px, int py)
{
    ASwitchStyle* s = guiInterface != nullptr ? guiInterface->GetSwitchStyle(style) : nullptr;
    return s != nullptr ? placed(this, new ASwitch(s, instrumentInterface, parameterId, true), px, py) : nullptr;
}

AKickButton* APanel::CreateKickButton(int style, int parameterId, int px, int py)
{
    // Kick buttons and lamps share the switch styles: style 2 here, in CreateSwitch and in
    // CreateLamp is looked up by the same call with the same index.
    ASwitchStyle* s = guiInterface != nullptr ? guiInterface->GetSwitchStyle(style) : nullptr;
    return s != nullptr ? placed(this, new AKickButton(s, instrumentInterface, parameterId), px, py) : nullptr;
}

ALamp* APanel::CreateLamp(int style, int parameterId, int px, int py)
{
    ASwitchStyle* s = guiInterface != nullptr ? guiInterface->GetSwitchStyle(style) : nullptr;
    // A lamp takes its number through the argument that carries the parameter id for the other
    // controls.
    return s != nullptr ? placed(this, new ALamp(s, instrumentInterface, parameterId), px, py) : nullptr;
}
