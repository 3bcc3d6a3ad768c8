#pragma once

// The editor view of a unit on X11, and the view factories the host finds by name.
//
// The host calls the factory on its GUI thread with an X11 window of its own; everything that
// touches the GUI library then runs on the bridge's message thread, where the view puts its editor
// holder into the host's window and the holder opens the plug-in's editor in its own window.

#include "AUViewFactory.h"
#include "PropertyList.h"
#include "VstAUSettings.h"

class Vst2AUEditorCompHolder;

namespace kleo::aubridge
{
// The view: owns its holder until it is deleted.
class KLEO_AU_CLASS(AudioUnitUIViewClass)
{
public:
    // Message thread: puts the holder into the host's window and opens the editor. A holder that
    // could not go into the window leaves the view without an editor (holder() is null).
    explicit KLEO_AU_CLASS(AudioUnitUIViewClass)(Vst2AUEditorCompHolder* holder);
    // Message thread.
    ~KLEO_AU_CLASS(AudioUnitUIViewClass)();

    void deleteEditor();
    void filterBeingDeleted() { deleteEditor(); }
    Vst2AUEditorCompHolder* holder() const { return mEditorComp; }

private:
    Vst2AUEditorCompHolder* mEditorComp = nullptr;
};
using AudioUnitUIView = KLEO_AU_CLASS(AudioUnitUIViewClass);

// The generic factory: no view, and a description that says so.
class KLEO_AU_CLASS(AudioUnitUICreationClass)
{
public:
    virtual ~KLEO_AU_CLASS(AudioUnitUICreationClass)() = default;
    virtual UInt32 interfaceVersion() { return 0; }
    virtual PlistRef description() { return plistNewString("invalid description (internal error)"); }
    virtual void* uiViewForAudioUnit(AudioUnit unit, unsigned long parentWindow, int width, int height)
    {
        return nullptr;
    }
};

// The bridge's factory: a view of the unit's hosted plug-in editor.
class KLEO_AU_CLASS(Vst2AUUICreationClass) : public KLEO_AU_CLASS(AudioUnitUICreationClass)
{
public:
    void* uiViewForAudioUnit(AudioUnit unit, unsigned long parentWindow, int width, int height) override;
};
using Vst2AUUICreation = KLEO_AU_CLASS(Vst2AUUICreationClass);

// Host thread: closes and deletes a view the factory made.
void closeView(void* view);
bool viewSize(void* view, int* width, int* height);

// The factory record of a product's factory class, for its exported look-up function.
template <class Factory>
const AUViewFactory* viewFactory()
{
    static Factory factory;
    static const AUViewFactory record{
        sizeof(AUViewFactory),
        [] { return factory.interfaceVersion(); },
        [] { return factory.description(); },
        [](AudioUnit unit, unsigned long parent, int width, int height) {
            return factory.uiViewForAudioUnit(unit, parent, width, height);
        },
        &closeView,
        &viewSize,
    };
    return &record;
}
} // namespace kleo::aubridge
