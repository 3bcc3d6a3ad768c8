#pragma once

#include "AComponent.h"

class ACheckBox;

// Told when the user ticks or unticks a check box.
class ACheckBoxListener
{
public:
    virtual ~ACheckBoxListener() = default;
    virtual void checkBoxChanged(ACheckBox* checkBox, bool ticked) = 0;
};

// A white box, framed black, with a black cross while ticked. A press toggles it and tells the
// listener; its owner sets its size.
//
// Thread: the editor's thread only.
class ACheckBox : public AComponent
{
public:
    explicit ACheckBox(ACheckBoxListener* listener) : listener(listener) {}

    void paint(CDrawContext* context, int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;

    bool getValue() const { return ticked; }
    // Repaints when the state changes; the listener is not told.
    void setValue(bool value);

private:
    ACheckBoxListener* listener = nullptr;
    bool ticked = false;
};
