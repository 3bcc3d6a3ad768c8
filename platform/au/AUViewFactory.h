#pragma once

// How a host shows a unit's editor on X11. A unit names its view factory in its view property
// (kAudioUnitProperty_CocoaUI): the "file://" location of the shared object and a name. The host
// looks the name up in that object (dlsym) and calls it to get the factory, then asks the factory
// for a view of the unit inside an X11 window of its own. The view is the factory's until the host
// closes it. Every call is made on the host's GUI thread.

#include "AUTypes.h"

struct AUViewFactory
{
    UInt32 size;                                  // sizeof(AUViewFactory) of the unit's copy
    UInt32 (*interfaceVersion)();
    // A new string for the caller to release.
    PlistRef (*description)();
    // A view of the unit as a child of parentWindow, or null; the size asked for is a hint only.
    void* (*uiViewForAudioUnit)(AudioUnit unit, unsigned long parentWindow, int width, int height);
    // The host lets go of a view: the editor inside closes and the view goes.
    void (*closeView)(void* view);
    // The view's current size; false for no view.
    bool (*viewSize)(void* view, int* width, int* height);
};

extern "C" {
// The exported function a unit's view property names.
using AUViewFactoryFunction = const AUViewFactory* (*)();
}
