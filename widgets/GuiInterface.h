#pragma once

#include <map>

class AParameterReceptor;
class InstrumentInterface;

// The hub that the plug-in's parameter changes reach (through the editor): per parameter id, the
// widgets bound to it, called in the order they registered. The product derives from it; the
// style lists that panels create controls from join it with the controls.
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

    virtual void setInstrumentInterface(InstrumentInterface* instrument) { instrumentInterface = instrument; }
    virtual InstrumentInterface* getInstrumentInterface() { return instrumentInterface; }

    // Fan-out to every receptor registered for the id, in registration order; a receptor registered
    // twice is called twice; an id nobody registered is ignored.
    virtual void setParameter(int id, float value);
    virtual void setIntParameter(int id, int value);
    virtual void setHighlight(int id, float level);

    // Several receptors per id, duplicates too. Removing takes the first matching pair away.
    void addParameterListener(int id, AParameterReceptor* receptor);
    void removeParameterListener(int id, AParameterReceptor* receptor);
    // Forgets every registration (the editor's widgets went while the facade stays).
    void removeAllParameterListeners() { receptors.clear(); }
    std::size_t getParameterListenerCount() const { return receptors.size(); }

protected:
    std::multimap<int, AParameterReceptor*> receptors;
    InstrumentInterface* instrumentInterface = nullptr;
};
