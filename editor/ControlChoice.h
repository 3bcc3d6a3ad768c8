#pragma once

#include "AComponent.h"
#include "CControlListener.h"

class CBitmap;
class COptionMenu;
class ControlChoice;

// Fills the menu of a ControlChoice (called at construction and by updateMenu, on an empty menu).
class ControlMenuFactory
{
public:
    virtual ~ControlMenuFactory() = default;
    virtual void fillMenu(COptionMenu* menu) = 0;
};

// Told the entry picked in a ControlChoice's menu; answers the value the menu then takes.
class ControlChoiceListener
{
public:
    virtual ~ControlChoiceListener() = default;
    virtual float choiceSelected(ControlChoice* choice, int index, const char* text) = 0;
};

// A component that pops up a menu filled by a factory, on a press or, with the hover flag, as
// soon as the pointer moves over it. It draws its bitmap, or the panel's background without one.
// The editor builds none today. Thread: the editor's thread, as every widget.
class ControlChoice : public AComponent, public CControlListener
{
public:
    ControlChoice(ControlMenuFactory* factory, ControlChoiceListener* listener, CBitmap* bitmap,
                  CBitmap* secondBitmap, bool openOnHover);
    ~ControlChoice() override;

    ControlChoice(const ControlChoice&) = delete;
    ControlChoice& operator=(const ControlChoice&) = delete;

    void updateMenu();
    void openMenu();
    // 0 draws the first bitmap, anything else the second.
    void selectBitmap(int selector) { bitmapSelector = selector; }

    void paint(CDrawContext* context, int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseMoved(int x, int y) override { return mouseMoved(x, y, 0); }
    bool mouseMoved(int x, int y, int buttons);

    void valueChanged(CControl* control) override;
    long controlModifierClicked(CControl*, long) override { return 0; }

    COptionMenu* getMenu() const { return menu; }

private:
    ControlChoiceListener* listener = nullptr;
    ControlMenuFactory* factory = nullptr;
    int bitmapSelector = 0;
    COptionMenu* menu = nullptr;
    CBitmap* bitmap = nullptr;
    CBitmap* secondBitmap = nullptr;
    bool openOnHover = false;
};
