#pragma once

#include "AComponent.h"
#include "AParameterReceptor.h"
#include "CControlListener.h"
#include "ParameterRegistrations.h"

class AChoice;
class AChoiceStyle;
class COptionMenu;
class InstrumentInterface;

// Told of the item picked in a listener choice's menu.
class AChoiceListener
{
public:
    virtual ~AChoiceListener() = default;
    virtual void choiceChanged(AChoice* choice, int index) = 0;
};

// A menu choice showing its selected item's text centred. A press pops its style's items up as a
// menu through the frame host. A bound choice writes the picked item's own integer value (not a
// value scaled to 0..1) to its parameter, without an edit gesture, and follows the parameter's
// values through the GUI facade; a listener choice tells its listener the picked index.
//
// An empty item list selects nothing and shows no text. A bound choice removes its registration
// with the GUI facade when it goes. Thread: the editor's thread only.
class AChoice : public AComponent, public CControlListener, public AParameterReceptor
{
public:
    static constexpr long kItemsPerColumn = 24;

    AChoice(AChoiceStyle* style, AChoiceListener* listener);
    AChoice(AChoiceStyle* style, InstrumentInterface* instrumentInterface, int parameterId);
    ~AChoice() override;

    // The selected index.
    int getValue() const { return value; }
    // The text of the selected item; empty when there is none.
    const char* getStringValue() const;
    // Selects the item whose value is v (see the class comment for values no item has).
    void setValue(int v);
    // Reads the parameter again (bound choices).
    void refresh();
    // Registers for parameterId and selects the item of its current value, without a repaint.
    void changeParameterIndex();
    // Binds the choice to another parameter.
    void setParameterIndex(int id);
    void setStyle(AChoiceStyle* style);
    AChoiceStyle* getStyle() const { return style; }
    int getParameterId() const { return parameterId; }
    COptionMenu* getMenu() const { return menu; }

    // ---- AComponent -------------------------------------------------------------------------------
    void paint(CDrawContext* context, int x, int y) override;
    void paint(CDrawContext* context, int x, int y, CRect& area) override;
    bool mousePressed(int x, int y, int buttons) override;

    // ---- CControlListener: the menu's pick ---------------------------------------------------------
    void valueChanged(CControl* control) override;

    // ---- AParameterReceptor ------------------------------------------------------------------------
    // The value truncated to an int is an item value; the id is not compared.
    void setParameter(int id, float value) override;
    void setHighlight(float) override {}

protected:
    // Empties the menu and adds one entry per item of the style.
    void styleChanged();
    int itemCount() const;
    // v limited to 0 .. itemCount - 1; 0 without items.
    int limitIndex(int v) const;

    InstrumentInterface* instrumentInterface = nullptr;
    int parameterId = 0;
    AChoiceListener* listener = nullptr;
    AChoiceStyle* style = nullptr;
    int value = 0;
    COptionMenu* menu = nullptr;
    // The frame host that showed the menu last.
    AFrame* menuHost = nullptr;
    ParameterRegistrations registrations;
};
