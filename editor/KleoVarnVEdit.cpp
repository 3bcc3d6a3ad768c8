#include "KleoVarnVEdit.h"

#include "AFrame.h"
#include "BankAutoLoader.h"
#include "BitmapManager.h"
#include "CFrame.h"
#include "ControlMapClient.h"
#include "JuceStartup.h"
#include "KleoBitmapResources.h"
#include "KleoMessageThread.h"
#include "KleoVarnV.h"
#include "KleoVarnVBar.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVpanel.h"
#include "MessageThreadCheck.h"
#include "PresetTree.h"
#include "UserDialogs.h"

namespace
{
// The frame host's root panel: taller than the host by the 5 rows it starts above its top edge.
constexpr int kPanelHeight = 579;
constexpr int kPanelTop = -5;
// After the first refresh at the second idle, the tree is looked at every 42nd idle.
constexpr std::int32_t kTreeRefreshCountdown = 40;
constexpr const char* kLearnNotSavedTitle = "MIDI configuration not saved";
constexpr const char* kLearnNotSavedText =
    "The assignment is in use, but it is not on disk yet. It is written again with the next change of "
    "this configuration, and when the host closes.";
} // namespace

KleoVarnVEdit::KleoVarnVEdit(AudioEffect* plugin)
    : AEffGUIEditor(plugin), kleo(dynamic_cast<KleoVarnV*>(plugin))
{
    // Our artwork, compiled into this shared object, is what every bitmap number loads.
    kleo::resources::installCompiledBitmaps();
    BitmapManager::regist();
    rect.top = 0;
    rect.left = 0;
    rect.bottom = kHeight;
    rect.right = kWidth;
}

KleoVarnVEdit::~KleoVarnVEdit()
{
    // Whatever is left of the window content belongs to the message thread; this destructor may run
    // on the host's thread after the hand-over ended.
    auto end = [this] {
        if (frame != nullptr || widgetFrame != nullptr || isEditorOpen())
            close();
        releaseSurvivingFrame();
        releaseContent();
        if (frame != nullptr)
        {
            frame->forget();
            frame = nullptr;
        }
        delete instrumentFacade;
        instrumentFacade = nullptr;
        delete guiFacade;
        guiFacade = nullptr;
        BitmapManager::unregist();
    };
    if (!KleoMessageThread::runOnMessageThread(end))
        end();
}

AEffEditor* createKleoVarnVEdit(KleoVarnV& plugin)
{
    return new KleoVarnVEdit(&plugin);
}

// ---- threads ------------------------------------------------------------------------------------------------

bool KleoVarnVEdit::onEditorThread() const
{
    return editorThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

bool KleoVarnVEdit::accepting() const
{
    return editorOpen.load(std::memory_order_acquire) && !closing.load(std::memory_order_acquire);
}

void KleoVarnVEdit::drainMailbox()
{
    if (accepting())
        mailbox.drain(*this);
}

// ---- open and close ----------------------------------------------------------------------------------------------

bool KleoVarnVEdit::open(void* parentWindow)
{
    if (parentWindow == nullptr)
        return false;
    if (!openIn(parentWindow, true))
        return false;
    tellAutoLoadNotices();
    return true;
}

void KleoVarnVEdit::tellAutoLoadNotices()
{
    for (const auto& notice : BankAutoLoader::takeNotices())
        UserDialogs::get().showWarning(juce::String::fromUTF8(notice.title.c_str()),
                                       juce::String::fromUTF8(notice.text.c_str()));
}

bool KleoVarnVEdit::openOffscreen()
{
    return openIn(nullptr, false);
}

bool KleoVarnVEdit::openIn(void* parentWindow, bool needWindow)
{
    KLEO_EXPECT_GUI("KleoVarnVEdit::open");
    if (isEditorOpen())
        return true;
    editorThread.store(std::this_thread::get_id(), std::memory_order_release);
    if (!holdsWindowing)
    {
        juceStartWindowing();
        holdsWindowing = true;
    }
    releaseSurvivingFrame();
    mailbox.discard();

    if (instrumentFacade == nullptr)
        instrumentFacade = new KleoVarnVInterface(kleo);
    if (guiFacade == nullptr)
        guiFacade = new KleoVarnVGuiInterface();
    instrumentFacade->setGuiInterface(guiFacade);
    guiFacade->setInstrumentInterface(instrumentFacade);

    AEffGUIEditor::open(parentWindow);
    long x = 0;
    long y = 0;
    if (kleo != nullptr)
        kleo->getViewPosition(x, y);
    frame = new CFrame(CRect(x, y, x + kWidth, y + kHeight), parentWindow, this);
    if (needWindow && !frame->isOpen())
    {
        // No display, or the host's id names no window: nothing stays behind.
        close();
        releaseSurvivingFrame();
        return false;
    }

    secureOpen(static_cast<int>(x), static_cast<int>(y));
    if (widgetFrame != nullptr)
        frame->addView(widgetFrame);
    if (toolbar != nullptr)
        frame->addView(toolbar);
    treeCountdown = 0;
    editorOpen.store(true, std::memory_order_release);
    return true;
}

void KleoVarnVEdit::secureOpen(int x, int y)
{
    if (widgetFrame != nullptr || frame == nullptr)
        return;
    widgetFrame = new AFrame(CRect(x, y + kToolbarHeight, x + kWidth, y + kHeight), this, 0, nullptr, CPoint(x, y),
                             frame, instrumentFacade, guiFacade);
    widgetFrame->setFrame(frame);
    mainPanel = new KleoVarnVpanel(widgetFrame, instrumentFacade, guiFacade);
    mainPanel->setBounds(0, kPanelTop, kWidth, kPanelHeight);
    widgetFrame->setContentPanel(mainPanel);
    toolbar = new KleoVarnVBar(CRect(x, y, x + kWidth, y + kToolbarHeight), frame, nullptr, instrumentFacade, guiFacade);
}

void KleoVarnVEdit::valueChanged(CControl*)
{
    if (frame == nullptr)
        return;
    long x = 0;
    long y = 0;
    if (kleo != nullptr)
        kleo->getViewPosition(x, y);
    secureOpen(static_cast<int>(x), static_cast<int>(y));
    if (widgetFrame != nullptr && !frame->isChild(widgetFrame))
        frame->addView(widgetFrame);
    if (toolbar != nullptr && !frame->isChild(toolbar))
        frame->addView(toolbar);
}

bool KleoVarnVEdit::keepsFacades()
{
    return kleo != nullptr && kleo->isRunningMAS();
}

void KleoVarnVEdit::releaseContent()
{
    if (widgetFrame == nullptr)
        return;
    // The sound-map and learn windows never outlive the editor's content.
    if (toolbar != nullptr)
        toolbar->deleteSoundMapComponents();
    if (instrumentFacade != nullptr)
        instrumentFacade->closeLearnWindow();
    widgetFrame->close();
    if (toolbar != nullptr)
    {
        if (frame != nullptr && frame->isChild(toolbar))
            frame->removeView(toolbar, true);
        else
            toolbar->forget();
        toolbar = nullptr;
    }
    // The frame releases the widget frame host, which deletes the main panel with it.
    if (frame != nullptr && frame->isChild(widgetFrame))
        frame->removeView(widgetFrame, true);
    else
        widgetFrame->forget();
    widgetFrame = nullptr;
    mainPanel = nullptr;
}

void KleoVarnVEdit::close()
{
    // A host may close a closed editor from any of its threads (a bridge does before it lets the
    // plug-in go); an open one is closed on the message thread.
    if (frame != nullptr || isEditorOpen())
        KLEO_EXPECT_GUI("KleoVarnVEdit::close");
    closing.store(true, std::memory_order_release);
    editorOpen.store(false, std::memory_order_release);
    AEffEditor::close();
    // Posts made until now belong to the window that goes.
    mailbox.discard();

    releaseContent();
    if (frame != nullptr)
    {
        if (keepsFacades())
        {
            // The host keeps the editor's objects for its next opening: the facades stay, without
            // the registrations of the widgets just released. The frame leaves the host's window,
            // which the host destroys, and waits to be freed.
            frame->close();
            detachFrame(frame);
            survivingFrame = frame;
            if (guiFacade != nullptr)
                guiFacade->forgetWidgets();
        }
        else
        {
            frame->forget();
            delete instrumentFacade;
            instrumentFacade = nullptr;
            delete guiFacade;
            guiFacade = nullptr;
        }
        frame = nullptr;
    }
    if (holdsWindowing)
    {
        holdsWindowing = false;
        juceEndWindowing();
    }
    closing.store(false, std::memory_order_release);
}

void KleoVarnVEdit::releaseSurvivingFrame()
{
    if (survivingFrame == nullptr)
        return;
    survivingFrame->forget();
    survivingFrame = nullptr;
}

// ---- idle and keys ---------------------------------------------------------------------------------------------------

void KleoVarnVEdit::idle()
{
    // Hosts idle a closed editor from their GUI thread too, which is not the message thread then.
    if (isEditorOpen())
        KLEO_EXPECT_GUI("KleoVarnVEdit::idle");
    // The host's idle runs on its GUI thread, which is the message thread from now on.
    editorThread.store(std::this_thread::get_id(), std::memory_order_release);
    drainMailbox();
    if (widgetFrame != nullptr)
    {
        const CPoint pointer = widgetFrame->getLastMovePoint();
        CCoord fx = 0;
        CCoord fy = 0;
        if (frame != nullptr && frame->getPosition(fx, fy))
            widgetFrame->setCurrentPosition(static_cast<int>(fx), static_cast<int>(fy));
        widgetFrame->idle(static_cast<int>(pointer.x), static_cast<int>(pointer.y));
    }
    if (toolbar != nullptr)
        toolbar->idle();
    if (holdsWindowing)
        juceWindowingIdle();
    if (isEditorOpen() && frame != nullptr && frame->isOpen())
        tellAutoLoadNotices();

    const std::int32_t countdown = treeCountdown--;
    if (countdown < 0)
    {
        updateSessionTree();
        treeCountdown = kTreeRefreshCountdown;
    }

    AEffGUIEditor::idle();

    if (instrumentFacade != nullptr)
        if (ControlMapClient* client = instrumentFacade->getControlMapClient())
        {
            client->handleAssignmentRequest();
            // A learn the disk refused stays in use; the user hears of it once, not at every learn.
            if (const juce::String problem = client->takeWriteProblem(); problem.isNotEmpty())
                UserDialogs::get().showWarning(kLearnNotSavedTitle,
                                               problem + "\n\n" + kLearnNotSavedText);
        }
}

void KleoVarnVEdit::updateSessionTree()
{
    if (kleo == nullptr)
        return;
    kleo->finishAutoLoad();
    if (PresetTree* tree = kleo->GetPresetTree())
        tree->UpdateSessionTree();
}

bool KleoVarnVEdit::onKeyDown(VstKeyCode& key)
{
    if (isEditorOpen())
        KLEO_EXPECT_GUI("KleoVarnVEdit::onKeyDown");
    if (closing.load(std::memory_order_acquire))
        return false;
    return AEffGUIEditor::onKeyDown(key);
}

// ---- notifications from the plug-in ------------------------------------------------------------------------------------

void KleoVarnVEdit::setParameter(int id, float value)
{
    if (!accepting())
        return;
    if (!onEditorThread())
    {
        if (id >= kHighlightBase)
            mailbox.postHighlight(id - kHighlightBase, value);
        else
            mailbox.postParameter(id, value);
        return;
    }
    drainMailbox();
    applyParameter(id, value);
}

void KleoVarnVEdit::applyParameter(int id, float value)
{
    if (guiFacade == nullptr)
        return;
    if (id >= kHighlightBase)
        guiFacade->setHighlight(id - kHighlightBase, value);
    else
        guiFacade->setParameter(id, value);
}

long KleoVarnVEdit::sendNoteOn(int note)
{
    if (!accepting())
        return 0;
    if (!onEditorThread())
    {
        mailbox.postNote(note, true);
        return 0;
    }
    drainMailbox();
    applyNote(note, true);
    return 0;
}

long KleoVarnVEdit::sendNoteOff(int note)
{
    if (!accepting())
        return 0;
    if (!onEditorThread())
    {
        mailbox.postNote(note, false);
        return 0;
    }
    drainMailbox();
    applyNote(note, false);
    return 0;
}

void KleoVarnVEdit::applyNote(int note, bool on)
{
    if (mainPanel == nullptr)
        return;
    if (on)
        mainPanel->sendNoteOn(note);
    else
        mainPanel->sendNoteOff(note);
}

void KleoVarnVEdit::programChanged()
{
    if (!accepting())
        return;
    if (!onEditorThread())
    {
        mailbox.postSignal(EditorMailbox::Signal::programChanged);
        return;
    }
    drainMailbox();
    if (toolbar != nullptr)
        toolbar->programChanged();
}

void KleoVarnVEdit::closeSoundMap()
{
    if (!accepting())
        return;
    if (!onEditorThread())
    {
        mailbox.postSignal(EditorMailbox::Signal::closeSoundMap);
        return;
    }
    drainMailbox();
    if (toolbar != nullptr)
        toolbar->removePresetBrowser();
}

void KleoVarnVEdit::skinChanged()
{
    if (!accepting())
        return;
    if (!onEditorThread())
    {
        mailbox.postSignal(EditorMailbox::Signal::skinChanged);
        return;
    }
    drainMailbox();
    if (mainPanel != nullptr)
        mainPanel->skinChanged();
}

// ---- the mailbox, drained on the editor's thread ---------------------------------------------------------------------------

void KleoVarnVEdit::mailParameter(int id, float value)
{
    applyParameter(id, value);
}

void KleoVarnVEdit::mailHighlight(int id, float level)
{
    applyParameter(id + kHighlightBase, level);
}

void KleoVarnVEdit::mailNote(int note, bool on)
{
    applyNote(note, on);
}

void KleoVarnVEdit::mailSignal(EditorMailbox::Signal signal)
{
    switch (signal)
    {
    case EditorMailbox::Signal::programChanged:
        if (toolbar != nullptr)
            toolbar->programChanged();
        break;
    case EditorMailbox::Signal::closeSoundMap:
        if (toolbar != nullptr)
            toolbar->removePresetBrowser();
        break;
    case EditorMailbox::Signal::skinChanged:
        if (mainPanel != nullptr)
            mainPanel->skinChanged();
        break;
    }
}
