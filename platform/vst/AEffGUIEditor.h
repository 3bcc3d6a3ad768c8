#pragma once

#include "AEffEditor.h"

// Base of a graphical editor: a fixed rectangle the host sizes its window to, the knob mode
// the host may set, and the editor-side forms of the parameter calls. A widget toolkit builds
// its frame on top of it.
class AEffGUIEditor : public AEffEditor
{
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    // The plug-in tells the editor of a parameter change so the widgets follow it.
    virtual void setParameter(VstInt32 index, float value) {}
    // Edit gestures forwarded to the plug-in, which tells the host.
    virtual void beginEdit(VstInt32 index);
    virtual void endEdit(VstInt32 index);

    bool getRect(ERect** rect) override;
    bool open(void* ptr) override;
    void idle() override {}

    bool setKnobMode(VstInt32 mode) override;
    VstInt32 getKnobMode() const { return knobMode; }

protected:
    ERect rect{};
    VstInt32 knobMode = 0;
};
