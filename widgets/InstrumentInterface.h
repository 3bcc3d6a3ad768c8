#pragma once

#include "CPoint.h"
#include "ControlMapInterface.h"

class AAssignableComponent;
class APanel;
class CableConnectionManager;
class GuiInterface;
class VstInstInterface;

// The facade through which widgets reach the plug-in (VstInstInterface): parameters with their
// edit gestures, notes of the on-screen keyboard, display texts, MIDI learn, the host's identity
// and the behaviour choices of the controls. The product derives from it and supplies the learn
// operations. It owns none of the objects it points to.
//
// Thread: the editor's thread.
class InstrumentInterface
{
public:
    using Type = ControlMapInterface::Type;

    explicit InstrumentInterface(VstInstInterface* plugin) : plugin(plugin) {}
    virtual ~InstrumentInterface() = default;

    InstrumentInterface(const InstrumentInterface&) = delete;
    InstrumentInterface& operator=(const InstrumentInterface&) = delete;

    virtual void setGuiInterface(GuiInterface* gui) { guiInterface = gui; }
    virtual GuiInterface* getGuiInterface() { return guiInterface; }
    // Only stored and returned.
    virtual void setConnectionManager(CableConnectionManager* manager) { connectionManager = manager; }
    virtual CableConnectionManager* getConnectionManager() { return connectionManager; }

    // ---- parameters and notes, forwarded to the plug-in -----------------------------------------
    virtual void setParameter(int id, float value);
    virtual void setIntParameter(int id, int value);
    virtual float getParameter(int id);
    virtual int getIntParameter(int id);
    // Several widgets may show one value; the base always reports a single one.
    virtual void getMultiParameter(int id, float& value, bool& several);
    virtual int getEtatLed(int id);
    virtual void sendNoteOn(int note, int velocity, int channel);
    virtual void sendNoteOff(int note, int channel);
    virtual const char* ParamName(long id);
    virtual const char* ParamToValue(long id);
    // Asks the host to resize its window.
    virtual bool setFrameSize(int width, int height);

    // ---- MIDI learn ---------------------------------------------------------------------------------
    virtual bool isMidiControlable(int id);
    virtual void startMidiLearn(int id);
    virtual void stopMidiLearn(int id);
    virtual void assignControl(Type type, int number, int id) = 0;
    virtual void clearControl(int id) = 0;
    virtual Type getControlType(int id) = 0;
    virtual int getControlId(int id) = 0;
    virtual void setControlMin(float value) = 0;
    virtual void setControlMax(float value) = 0;
    virtual float getControlMin(Type type, int number, int id) = 0;
    virtual float getControlMax(Type type, int number, int id) = 0;
    virtual bool isLearningControl() = 0;
    virtual void startLearningControl(int id) = 0;
    virtual void stopLearningControl(int id) = 0;
    virtual void openLearnWindow(AAssignableComponent* control, int id) = 0;
    virtual void openLearnWindow(APanel* panel, CPoint where, int id) = 0;
    virtual void closeLearnWindow() = 0;

    // ---- host and behaviour ----------------------------------------------------------------------------
    // Host code from the host's vendor string: 1 the maker's Audio Unit bridge, 2 ProTools,
    // 3 Image-Line, 4 FXpansion, 5 Digital Performer, 6 Logic, 7 the maker's Soundfolio, else 0.
    virtual int getHost();
    // 2: knobs are dragged linearly.
    virtual int getKnobMode();
    virtual bool isParameterAutomatable(int id) { return false; }
    virtual void beginParameterAutomated(int id);
    virtual void endParameterAutomated(int id);
    virtual bool isHoverPopupEnabled() { return true; }
    virtual bool isPressPopupEnabled() { return true; }

    VstInstInterface* getPlugin() const { return plugin; }
    // The motion-recorder curve (0 to 3) that the curve editor shows.
    int currentCurve = 0;

protected:
    GuiInterface* guiInterface = nullptr;
    VstInstInterface* plugin = nullptr;
    CableConnectionManager* connectionManager = nullptr;
};
