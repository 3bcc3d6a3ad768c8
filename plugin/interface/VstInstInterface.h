#pragma once

class PluginSpecific;

// What the instrument's widget toolkit and editor need of the plug-in, in a fixed slot order:
// parameter set and get, note events from the on-screen keyboard, display texts and names, the
// learn hooks of the control map, host edit gestures and window sizing, the vendor texts and the
// product record. All of it runs on the editor's thread.
class VstInstInterface
{
public:
    virtual ~VstInstInterface() = default;

    virtual void setParameter(int id, float value) = 0;
    // Ids below 48 also tell the host of the change; internal ids never reach it.
    virtual void setParameterAutomated(int id, float value) = 0;
    virtual float getParameter(int id) = 0;
    virtual void setIntParameter(int id, int value) = 0;
    virtual int getIntParameter(int id) = 0;
    virtual void TraitEvenement(int note, int velocity, int channel) = 0;
    // Texts valid until the next call on the same thread.
    virtual const char* ParamToValue(int id) = 0;
    virtual const char* ParamName(int id) = 0;
    virtual void setLearntParameter(int id) = 0;
    // Ends MIDI learn of the id.
    virtual void stopMidiLearn(int id) = 0;
    virtual bool isMidiAutomated(int id) = 0;
    // State of a lamp; nothing in the plug-in has lamps of its own.
    virtual int getEtatLed(int id) { return 0; }
    virtual bool beginEdit(int id) = 0;
    virtual bool endEdit(int id) = 0;
    virtual bool sizeWindow(int width, int height) = 0;
    // Both texts hold at least 64 bytes.
    virtual bool getVendorString(char* text) = 0;
    virtual bool getHostVendorString(char* text) = 0;
    virtual PluginSpecific* getPluginSpecific() = 0;
    // Reserved for the toolkit; nothing calls it.
    virtual long getReservedValue() { return 0; }
};
