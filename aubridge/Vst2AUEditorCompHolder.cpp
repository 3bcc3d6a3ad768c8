/*
 * Hosts a plug-in's editor inside a component with its own native window. openEditor hands that
 * window to the plug-in, takes over the editor's size and starts the timer that sends idle calls.
 * The plug-in pointer is exchanged for null on release or destruction, so the editor is closed
 * once and later calls return early. One idling flag is shared by the editors of the process, so
 * their idle calls do not nest.
 */
#include "Vst2AUEditorCompHolder.h"

#include "VstAU.h"
#include "VstInstrument.h"

#include "X11HostWindow.h"

namespace
{
// Message thread only.
bool idling = false;
// Atomic so that it can be read off the message thread.
std::atomic<int> idleCount{0};

} // namespace

Vst2AUEditorCompHolder::Vst2AUEditorCompHolder(VstAU* owner, VstInstrument* instrument, unsigned long hostWindow)
    : unit(owner), vst(instrument), host(hostWindow)
{
    // Holds because paint fills the whole area.
    setOpaque(true);
}

Vst2AUEditorCompHolder::~Vst2AUEditorCompHolder()
{
    // Stopped first, so that no idle call follows the close.
    stopTimer();
    if (VstInstrument* v = vst.exchange(nullptr); v != nullptr && editorOpen)
        v->dispatch(effEditClose);
    deleteAllChildren();
    masterReference.clear();
}

unsigned long Vst2AUEditorCompHolder::nativeWindow() const
{
    if (juce::ComponentPeer* peer = getPeer())
        return reinterpret_cast<unsigned long>(peer->getNativeHandle());
    return 0;
}

void Vst2AUEditorCompHolder::openEditor()
{
    if (VstInstrument* v = vst.load())
    {
        // The holder must already be on the desktop, or the plug-in is given window 0 as its
        // parent. The timer started below fires every 18 to 22 ms, as nextInt(5) gives 0 to 4.
        v->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(nativeWindow()));
        editorOpen = true;
        v->dispatch(effGetProgram);
    }
    resizeToEditor();
    // Editors of several units must not idle in step.
    startTimer(18 + juce::Random::getSystemRandom().nextInt(5));
    repaint();
}

void Vst2AUEditorCompHolder::resizeToEditor()
{
    VstInstrument* v = vst.load();
    if (v == nullptr)
        return;
    ERect* rect = nullptr;
    v->dispatch(effEditGetRect, 0, 0, &rect);
    if (rect == nullptr)
        return;
    // A rect with left 0, right 900, top 0 and bottom 600 gives 900 by 600. A missing or empty
    // rect leaves the size alone.
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0)
        return;
    setSize(width, height);
    resizeNative(width, height);
}

void Vst2AUEditorCompHolder::resizeView(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    jassert(juce::MessageManager::existsAndIsCurrentThread());
    resizeNative(width, height);
}

void Vst2AUEditorCompHolder::resizeNative(int width, int height)
{
    // The host's window keeps its place and takes the new size; the holder fills it from its corner.
    kleo::aubridge::resizeHostWindow(host, width, height);
    setBounds(0, 0, width, height);
    repaint();
}

void Vst2AUEditorCompHolder::broughtToFront()
{
    if (VstInstrument* v = vst.load(); v != nullptr && editorOpen)
        v->dispatch(effEditTop);
}

void Vst2AUEditorCompHolder::timerCallback()
{
    VstInstrument* v = vst.load();
    // An idle call that runs a nested message loop can let another timer fire, and that tick is
    // skipped.
    if (v == nullptr || idling)
        return;
    idling = true;
    ++idleCount;
    try
    {
        v->dispatch(effEditIdle);
    }
    catch (...)
    {
    }
    // Cleared whatever happened: a flag left set would stop every editor of the process.
    idling = false;
}

void Vst2AUEditorCompHolder::releasePlugin()
{
    stopTimer();
    if (VstInstrument* v = vst.exchange(nullptr); v != nullptr && editorOpen)
        v->dispatch(effEditClose);
    editorOpen = false;
    // The view that owns this holder may delete it later, and with no unit here it leaves the unit
    // alone.
    unit.store(nullptr);
}

bool Vst2AUEditorCompHolder::isIdling()
{
    return idling;
}

int Vst2AUEditorCompHolder::idleCalls()
{
    return idleCount.load();
}
