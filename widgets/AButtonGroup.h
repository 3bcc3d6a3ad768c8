#pragma once

#include "AButton.h"

#include <vector>

class AButtonGroup;

// Told when a group's selection changes through its buttons or select calls.
class AButtonGroupListener
{
public:
    virtual ~AButtonGroupListener() = default;
    // One button became the only one selected.
    virtual void groupSelection(AButtonGroup* group, AButton* button) = 0;
    // A Shift click added the button to the selection or took it out.
    virtual void groupSelectionChanged(AButtonGroup* group, AButton* button) = 0;
};

// Radio buttons: a press selects its button alone; with multiSelect, a Shift press adds it to the
// selection or takes it out, never leaving the group empty. The group listens to its buttons and
// owns none of them.
class AButtonGroup : public AButtonListener
{
public:
    AButtonGroup() = default;
    ~AButtonGroup() override = default;

    // An id other than -1 becomes the button's user id; the group becomes its listener.
    void addButton(AButton* button, int id = -1);
    // This button alone is on; the listener hears groupSelection.
    void select(AButton* button);
    // The button at index alone is on (none when index is outside the group); the listener hears
    // groupSelection only when notify is true and a button was selected.
    void selectButton(int index, bool notify);
    // Every button whose user id is id is on, the others off; nobody is told.
    void selectButtonId(int id);
    // Toggles the button within the selection (see the class comment).
    void addSelect(AButton* button);

    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton* button) override {}

    void setListener(AButtonGroupListener* l) { listener = l; }
    void setMultiSelect(bool value) { multiSelect = value; }
    bool isMultiSelect() const { return multiSelect; }
    const std::vector<AButton*>& getButtons() const { return buttons; }

protected:
    std::vector<AButton*> buttons;
    AButtonGroupListener* listener = nullptr;
    bool multiSelect = true;
};
