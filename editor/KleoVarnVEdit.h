#pragma once

#include "AEffGUIEditor.h"
#include "CControlListener.h"
#include "EditorMailbox.h"
#include "IKleoVarnVEdit.h"
#include "IParameterEditor.h"
#include "ParamRegistry.h"

#include <atomic>
#include <cstdint>
#include <thread>

class AFrame;
class AudioEffect;
class CFrame;
class KleoVarnV;
class KleoVarnVBar;
class KleoVarnVGuiInterface;
class KleoVarnVInterface;
class KleoVarnVpanel;

// The instrument's editor: one per plug-in instance, made by the plug-in's constructor and deleted
// with it. The host opens, idles and closes it; while open it owns the window content: the frame
// (1016 × 605: a 31-pixel toolbar strip on top, the widget frame host below), the frame host's
// root panel and the two facades between the widgets and the plug-in.
//
// Threads. The editor lives on the GUI library's message thread, which is the host's GUI thread
// while an editor is open (the plug-in's dispatcher hands the role over around open, idle and
// close). The plug-in also calls it from other threads: notes, MIDI program changes and the
// fan-out of automated or MIDI-mapped parameters on the audio thread, closeSoundMap from the
// map builder, a skin change from anywhere. Such a call never touches a widget: it goes into a
// lock-free, allocation-free mailbox that the next idle applies. On the message thread a call
// applies at once (after anything still in the mailbox). While the editor is closed, or closing,
// every such call does nothing.
//
// Under the Digital Performer host the facades survive a close and serve the next opening, as
// that host expects; their registrations of the released widgets are dropped at the close, and
// the frame of the closed window is taken out of the host's window at once and freed at the next
// opening or at the editor's end.
class KleoVarnVEdit : public AEffGUIEditor,
                      public CControlListener,
                      public IKleoVarnVEdit,
                      public IParameterEditor,
                      private EditorMailbox::Sink
{
public:
    static constexpr int kWidth = 1016;
    static constexpr int kHeight = 605;
    static constexpr int kToolbarHeight = 31;
    // Ids from here on are highlight requests for id - kHighlightBase.
    static constexpr int kHighlightBase = kParamHighlightBase;

    explicit KleoVarnVEdit(AudioEffect* plugin);
    ~KleoVarnVEdit() override;

    // ---- the host's calls ------------------------------------------------------------------------
    // Opening, and every call to an open editor, on the message thread (the dispatcher hands the
    // role to the host's GUI thread first); checked in debug builds. A closed editor's idle, keys
    // and close may come from any of the host's threads and do nothing.
    // parentWindow is the host's X11 window id. False, with nothing left behind, when there is none
    // or the frame cannot become its child.
    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    bool onKeyDown(VstKeyCode& key) override;

    // ---- the plug-in's calls (any thread) -----------------------------------------------------------
    void setParameter(int id, float value) override;
    long sendNoteOn(int note) override;
    long sendNoteOff(int note) override;
    void programChanged() override;
    void closeSoundMap() override;
    void skinChanged() override;

    // The widget frame host's listener: builds missing content again and attaches it.
    void valueChanged(CControl* control) override;

    // ---- tests --------------------------------------------------------------------------------------
    // Opens with an off-screen frame: everything draws, takes the mouse and renders to PNG, with
    // no window.
    bool openOffscreen();
    bool isEditorOpen() const { return editorOpen.load(std::memory_order_acquire); }
    CFrame* getCFrame() const { return frame; }
    AFrame* getWidgetFrame() const { return widgetFrame; }
    KleoVarnVpanel* getMainPanel() const { return mainPanel; }
    KleoVarnVBar* getToolbar() const { return toolbar; }
    KleoVarnVInterface* getInstrumentFacade() const { return instrumentFacade; }
    KleoVarnVGuiInterface* getGuiFacade() const { return guiFacade; }
    // The frame a Digital Performer close left, until it is freed.
    CFrame* getSurvivingFrame() const { return survivingFrame; }

protected:
    // The shared preset tree looks for changes other processes made (every 42nd idle).
    virtual void updateSessionTree();

private:
    bool openIn(void* parentWindow, bool needWindow);
    // What the auto-load has to tell the user (a bank the disk refused), in a box of its own: at an
    // opening with a window, and at the idles of an open editor.
    void tellAutoLoadNotices();
    // Builds the widget frame host, the main panel and the toolbar at (x, y);
    // nothing while a widget frame exists.
    void secureOpen(int x, int y);
    void releaseContent();
    void releaseSurvivingFrame();
    bool keepsFacades();
    bool onEditorThread() const;
    bool accepting() const;
    void drainMailbox();

    void applyParameter(int id, float value);
    void applyNote(int note, bool on);

    // EditorMailbox::Sink
    void mailParameter(int id, float value) override;
    void mailHighlight(int id, float level) override;
    void mailNote(int note, bool on) override;
    void mailSignal(EditorMailbox::Signal signal) override;

    KleoVarnV* kleo = nullptr;
    CFrame* frame = nullptr;
    AFrame* widgetFrame = nullptr;
    KleoVarnVInterface* instrumentFacade = nullptr;
    KleoVarnVGuiInterface* guiFacade = nullptr;
    KleoVarnVpanel* mainPanel = nullptr;
    KleoVarnVBar* toolbar = nullptr;
    CFrame* survivingFrame = nullptr;
    std::atomic<bool> closing{false};
    std::atomic<bool> editorOpen{false};
    // Between an opening and its close the editor counts among the GUI library's window users
    // (juceStartWindowing). Message thread only.
    bool holdsWindowing = false;
    // The thread that opens and idles the editor (the message thread while it is open). Compared
    // without a lock: the GUI library's own check takes one, which the audio thread must not.
    std::atomic<std::thread::id> editorThread{};
    std::int32_t treeCountdown = 0;
    EditorMailbox mailbox;
};

// The plug-in's editor factory: what the instrument's shared object gives the plug-in core.
AEffEditor* createKleoVarnVEdit(KleoVarnV& plugin);
