#pragma once

// The component inside a unit's editor view: its X11 window is the parent the hosted plug-in opens
// its editor in. It keeps the editor idle with a timer, follows the editor's size and resizes the
// host's window when the plug-in asks for another size.
//
// Thread: the bridge's message thread (KleoMessageThread), which sends every editor request to the
// plug-in, and the only thread a holder is used on: a size request the plug-in makes on another
// thread reaches the holder through its unit (VstAU::requestViewSize), never by its address.
// The holder never outlives the plug-in's use: when its unit goes first, releasePlugin closes the
// editor and the holder forgets the plug-in.

#include "EditorCompHolder.h"

#include <atomic>

class VstInstrument;
class VstAU;

class Vst2AUEditorCompHolder : public EditorCompHolder, private juce::Timer
{
public:
    Vst2AUEditorCompHolder(VstAU* unit, VstInstrument* vst, unsigned long hostWindow);
    ~Vst2AUEditorCompHolder() override;

    void openEditor() override;
    void resizeToEditor();
    void resizeView(int width, int height);
    void broughtToFront() override;
    void timerCallback() override;
    // A plain dark ground under the editor, seen only where it does not cover the holder.
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff292b2a)); }

    // Message thread: closes the editor now and never touches the plug-in again (its unit is
    // being destroyed, or a newer view of the unit took over).
    void releasePlugin();
    VstAU* getUnit() const { return unit.load(std::memory_order_acquire); }

    // The holder's X11 window (0 before it is on the desktop).
    unsigned long nativeWindow() const;
    // The host's window the view lives in.
    unsigned long hostWindow() const { return host; }

    // Set while an editor idle call runs, for every editor of the process.
    static bool isIdling();
    // Idle calls made by all holders of the process, for tests.
    static int idleCalls();

private:
    void resizeNative(int width, int height);

    std::atomic<VstAU*> unit;
    std::atomic<VstInstrument*> vst;
    unsigned long host;
    bool editorOpen = false;
    juce::WeakReference<Vst2AUEditorCompHolder>::Master masterReference;
    friend class juce::WeakReference<Vst2AUEditorCompHolder>;
};
