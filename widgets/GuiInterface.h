#pragma once

#include "AButtonStyle.h"
#include "ACableConnectorStyle.h"
#include "AChoiceStyle.h"
#include "ADisplayStyle.h"
#include "AKnobStyle.h"
#include "ASliderStyle.h"
#include "ASwitchStyle.h"

#include <cstddef>
#include <map>
#include <vector>

class AParameterReceptor;
class InstrumentInterface;

// The hub that the plug-in's parameter changes reach (through the editor): per parameter id, the
// widgets bound to it, called in the order they registered; and the seven style lists from which
// panels create controls. The product derives from it, fills the lists in its Create...Styles and
// translates ids around the fan-out.
//
// Fan-out and registration may meet: a receptor told of a value may add or remove registrations
// (a panel that builds or drops widgets from inside the walk, a widget deleted by its owner's
// reaction). A walk calls only the receptors that were registered when it began and are still
// registered when their turn comes; a removal during a walk takes effect at once for every walk
// and frees its slot when the outermost walk ends.
//
// Style lists are filled once, at the first lookup of that list; the addresses handed out stay
// valid for the facade's life. A style index outside its list answers null.
//
// Thread: the editor's thread. Changes made on other threads reach it through the editor's
// mailbox, never directly.
class GuiInterface
{
public:
    GuiInterface() = default;
    virtual ~GuiInterface() = default;

    GuiInterface(const GuiInterface&) = delete;
    GuiInterface& operator=(const GuiInterface&) = delete;

    // ---- the lists' fillers: nothing in the base ---------------------------------------------------
    virtual void CreateSliderStyles() {}
    virtual void CreateKnobStyles() {}
    virtual void CreateSwitchStyles() {}
    virtual void CreateConnectorStyles() {}
    virtual void CreateButtonStyles() {}
    virtual void CreateDisplayStyles() {}
    virtual void CreateChoiceStyles() {}

    virtual void setInstrumentInterface(InstrumentInterface* instrument) { instrumentInterface = instrument; }
    virtual InstrumentInterface* getInstrumentInterface() { return instrumentInterface; }

    // Fan-out to every receptor registered for the id, in registration order; a receptor registered
    // twice is called twice; an id nobody registered is ignored.
    virtual void setParameter(int id, float value);
    virtual void setIntParameter(int id, int value);
    virtual void setHighlight(int id, float level);

    virtual ASliderStyle* GetSliderStyle(int index);
    virtual AKnobStyle* GetKnobStyle(int index);
    virtual ASwitchStyle* GetSwitchStyle(int index);
    virtual ACableConnectorStyle* GetConnectorStyle(int index);
    virtual AButtonStyle* GetButtonStyle(int index);
    virtual ADisplayStyle* GetDisplayStyle(int index);
    virtual AChoiceStyle* GetChoiceStyle(int index);

    // Several receptors per id, duplicates too. Removing takes the first matching pair away and
    // does nothing when there is none.
    void addParameterListener(int id, AParameterReceptor* receptor);
    void removeParameterListener(int id, AParameterReceptor* receptor);
    // Removes every registration of the receptor, whatever its id (a widget going away).
    void removeParameterListener(AParameterReceptor* receptor);
    // Forgets every registration (the editor's widgets went while the facade stays).
    void removeAllParameterListeners();
    // Live registrations, of one id or of all.
    std::size_t getParameterListenerCount() const;
    std::size_t getParameterListenerCount(int id) const;

protected:
    // A removed registration is null until no walk runs any more.
    std::multimap<int, AParameterReceptor*> receptors;
    InstrumentInterface* instrumentInterface = nullptr;

    std::vector<ASliderStyle> sliderStyles;
    std::vector<AKnobStyle> knobStyles;
    std::vector<ASwitchStyle> switchStyles;
    std::vector<ACableConnectorStyle> connectorStyles;
    std::vector<AButtonStyle> buttonStyles;
    std::vector<ADisplayStyle> displayStyles;
    std::vector<AChoiceStyle> choiceStyles;

private:
    template <typename Receptor>
    void walk(int id, Receptor&& tell);
    void endWalk();
    template <typename Style>
    Style* lookup(std::vector<Style>& list, bool& created, void (GuiInterface::*create)(), int index);

    int walkDepth = 0;
    bool removedDuringWalk = false;
    bool sliderStylesCreated = false;
    bool knobStylesCreated = false;
    bool switchStylesCreated = false;
    bool connectorStylesCreated = false;
    bool buttonStylesCreated = false;
    bool displayStylesCreated = false;
    bool choiceStylesCreated = false;
};
