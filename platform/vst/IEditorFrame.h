#pragma once

#include "VstAbi.h"

// The editor's window content as the editor base (AEffGUIEditor) sees it. The widget toolkit's
// frame implements it and attaches itself to its editor while it exists, so the editor base stays
// free of any GUI library.
class IEditorFrame
{
public:
    // The host's idle: redraw what changed and show it.
    virtual void idle() = 0;
    // Host key events; true when used.
    virtual bool editorKeyDown(VstKeyCode& keyCode) = 0;
    virtual bool editorKeyUp(VstKeyCode& keyCode) = 0;

protected:
    ~IEditorFrame() = default;
};
