#pragma once

#include "VstAbi.h"

class AudioEffect;

// The plug-in's editor as the host sees it: a window the host opens inside its own, sized by
// getRect, idled by the host, closed before the plug-in goes. Every operation has a do-nothing
// default; a product editor overrides what it needs.
class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect* effect = nullptr);
    virtual ~AEffEditor();

    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual AudioEffect* getEffect() { return effect; }

    // Sets *rect to the editor's size (or null) and answers whether it did.
    virtual bool getRect(ERect** rect);
    // `ptr` is the host's parent window; the default only remembers it.
    virtual bool open(void* ptr);
    virtual void close();
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}

    // Mouse request of old hosts: position in the editor. The alternative form, which also
    // carries the host's extra integer, is what the plug-in base routes to under the
    // product's own hosts; it must stay directly after the standard one.
    virtual VstInt32 mouse(VstInt32 x, VstInt32 y) { return 0; }
    virtual VstInt32 mouseAlt(VstInt32 x, VstInt32 y, VstInt32 extra) { return 0; }

    virtual bool onKeyDown(VstKeyCode& keyCode) { return false; }
    virtual bool onKeyUp(VstKeyCode& keyCode) { return false; }
    // Wheel distance in notches; false means not handled.
    virtual bool onWheel(float distance) { return false; }
    virtual bool setKnobMode(VstInt32 mode) { return false; }

protected:
    AudioEffect* effect = nullptr;
    void* systemWindow = nullptr;
};
