#pragma once

#include "AEffEditor.h"

class IEditorFrame;

// Base of a graphical editor: a fixed rectangle the host sizes its window to, the knob mode
// the host may set, and the editor-side forms of the parameter calls. A widget toolkit builds
// its frame on top of it: the frame attaches itself (IEditorFrame) while it exists, and the idle
// and key calls reach it from here.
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
    // Remembers the parent window; answers whether there is one.
    bool open(void* ptr) override;
    // Idles the attached frame.
    void idle() override;
    // Hand the key to the attached frame; false without one.
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;

    bool setKnobMode(VstInt32 mode) override;
    VstInt32 getKnobMode() const { return knobMode; }

    // The frame's side: a frame attaches at construction and detaches when it goes (detaching
    // another frame than the attached one changes nothing). The last attached frame is the one
    // idled.
    void attachFrame(IEditorFrame* frame) { editorFrame = frame; }
    void detachFrame(IEditorFrame* frame)
    {
        if (editorFrame == frame)
            editorFrame = nullptr;
    }
    IEditorFrame* getEditorFrame() const { return editorFrame; }

protected:
    ERect rect{};
    VstInt32 knobMode = 0;

private:
    IEditorFrame* editorFrame = nullptr;
};
