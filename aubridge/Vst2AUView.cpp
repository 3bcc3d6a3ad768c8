#include "Vst2AUView.h"

#include "AUComponent.h"
#include "BridgeGui.h"
#include "KleoMessageThread.h"
#include "Vst2AUEditorCompHolder.h"
#include "VstAU.h"
#include "VstInstrument.h"
#include "X11HostWindow.h"

#include <cstring>

namespace kleo::aubridge
{
AudioUnitUIView::KLEO_AU_CLASS(AudioUnitUIViewClass)(Vst2AUEditorCompHolder* holder) : mEditorComp(holder)
{
    mEditorComp->setVisible(true);
    if (!addToHostWindow(*mEditorComp, mEditorComp->hostWindow()))
    {
        deleteEditor();
        return;
    }
    mEditorComp->openEditor();
}

AudioUnitUIView::~KLEO_AU_CLASS(AudioUnitUIViewClass)()
{
    deleteEditor();
}

void AudioUnitUIView::deleteEditor()
{
    if (mEditorComp == nullptr)
        return;
    // The unit must not keep a pointer to a holder that is gone.
    if (VstAU* unit = mEditorComp->getUnit())
        unit->clearEditorHolder(mEditorComp);
    delete mEditorComp;
    mEditorComp = nullptr;
}

void* Vst2AUUICreation::uiViewForAudioUnit(AudioUnit unit, unsigned long parentWindow, int, int)
{
    // The unit behind the component instance, through the bridge's private property.
    VstAU* vstAU = nullptr;
    UInt32 size = 16;
    unsigned char room[16] = {};
    if (AudioUnitGetProperty(unit, VstAU::kVstAUProperty_Unit, kAudioUnitScope_Global, 0, room, &size) != noErr ||
        size < sizeof vstAU)
        return nullptr;
    std::memcpy(&vstAU, room, sizeof vstAU);
    if (vstAU == nullptr || vstAU->getVstInstrument() == nullptr || !vstAU->getVstInstrument()->hasEffect() ||
        parentWindow == 0)
        return nullptr;

    // The unit is live for the length of this call, so the GUI library runs.
    AudioUnitUIView* view = nullptr;
    KleoMessageThread::runOnMessageThread([&] {
        // A window id that names no window gets no view, rather than an X error in the host.
        if (!hostWindowExists(parentWindow))
            return;
        // One editor per unit: a newer view takes the plug-in over from an older one.
        if (Vst2AUEditorCompHolder* previous = vstAU->getEditorHolder())
            previous->releasePlugin();
        auto* holder = new Vst2AUEditorCompHolder(vstAU, vstAU->getVstInstrument(), parentWindow);
        vstAU->setEditorHolder(holder);
        addViewUnit(vstAU);
        view = new AudioUnitUIView(holder);
        if (view->holder() == nullptr)
        {
            delete view;
            view = nullptr;
        }
    });
    if (view != nullptr)
        registerView(view);
    return view;
}

void closeView(void* v)
{
    auto* view = static_cast<AudioUnitUIView*>(v);
    if (view == nullptr)
        return;
    KleoMessageThread::runOnMessageThread([view] { delete view; });
    unregisterView(view);
}

bool viewSize(void* v, int* width, int* height)
{
    auto* view = static_cast<AudioUnitUIView*>(v);
    if (view == nullptr || width == nullptr || height == nullptr)
        return false;
    bool answered = false;
    KleoMessageThread::runOnMessageThread([&] {
        if (Vst2AUEditorCompHolder* holder = view->holder())
        {
            *width = holder->getWidth();
            *height = holder->getHeight();
            answered = true;
        }
    });
    return answered;
}
} // namespace kleo::aubridge
