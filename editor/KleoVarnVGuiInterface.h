#pragma once

#include "GuiInterface.h"

// The product's GUI facade: the plug-in's parameter changes reach the editor's widgets through it.
// For now only the toolkit's fan-out; the product's styles, id translation, preset-modified mark
// and page switching join it with the panels that use them.
//
// Thread: the editor's thread.
class KleoVarnVGuiInterface : public GuiInterface
{
public:
    KleoVarnVGuiInterface() = default;

    // The editor's widgets went while this facade stays (the editor closed under a host that keeps
    // the facades for the next opening): nothing may reach them any more.
    virtual void forgetWidgets();
};
