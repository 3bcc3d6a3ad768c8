#include "JuceStartup.h"

#include "CMapLookAndFeel.h"
#include "JuceUserDialogs.h"
#include "KleoMessageThread.h"
#include "UserDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
// Both live on the message thread: created, used and deleted there only.
juce::TooltipWindow* tooltipWindow = nullptr;
// Made at the first start and freed at a full stop, once every window that used it is gone, so
// unloading the plug-in leaves nothing behind.
CMapLookAndFeel* lookAndFeel = nullptr;

// Storage and the windows reach the GUI library's dialogs through the slot storage declares; they
// are handed over at the first start and stay for the life of the process.
void handDialogsToStorage()
{
    static JuceUserDialogs dialogs;
    UserDialogs::setWindowDialogs(&dialogs);
}

// Whether the default look-and-feel is in place: it opens the library's connection to the display
// (its desktop). With no display named the library falls back to ":0", whatever server runs there,
// and a host without a display (a render from a terminal) would end when that server goes away; so
// without one it waits for the first editor.
bool windowing = false;

// Editors open in the process. The library's tooltip window asks the display where the pointer is
// eight times a second for as long as it exists (its own timer, and the desktop's for its pointer
// listener), which would keep a plug-in nobody looks at awake (some 80 wake-ups and over 1 % of a
// core a second), and an open editor too. The editor shows tooltips of its own; the library's are
// for the controls of its top-level windows (the sound map and its dialogs). So the tooltip window
// lives only while an editor is open and one of those windows is on the screen; the editors' idle
// looks (updateTooltipWindow).
int windowUsers = 0;

void startWindowing()
{
    if (windowing || lookAndFeel == nullptr)
        return;
    windowing = true;
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel);
}

void deleteTooltipWindow()
{
    if (tooltipWindow == nullptr)
        return;
    tooltipWindow->removeFromDesktop();
    delete tooltipWindow;
    tooltipWindow = nullptr;
}

bool anyTopLevelWindowShown()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = juce::TopLevelWindow::getTopLevelWindow(i); w != nullptr && w->isOnDesktop() && w->isVisible())
            return true;
    return false;
}

void updateTooltipWindow()
{
    if (windowing && windowUsers > 0 && anyTopLevelWindowShown())
    {
        if (tooltipWindow == nullptr)
            tooltipWindow = new juce::TooltipWindow(nullptr, 300);
    }
    else
        deleteTooltipWindow();
}

void beginWindowUse()
{
    startWindowing();
    if (!windowing)
        return;
    ++windowUsers;
    updateTooltipWindow();
}

void endWindowUse()
{
    if (windowUsers > 0)
        --windowUsers;
    updateTooltipWindow();
}

void startOnMessageThread()
{
    juce::Font::setFallbackFontName("Verdana");
    if (lookAndFeel == nullptr)
        lookAndFeel = new CMapLookAndFeel();
    if (juceDisplayNamed())
        startWindowing();
}

void runDeleteHandling()
{
    for (int i = 0; i < 3; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
}

void stopOnMessageThread(bool handleDeletes)
{
    deleteTooltipWindow();
    windowUsers = 0;
    const int n = juce::TopLevelWindow::getNumTopLevelWindows();
    for (int i = 0; i < n; ++i)
    {
        if (auto* w = juce::TopLevelWindow::getTopLevelWindow(0))
        {
            w->removeFromDesktop();
            delete w;
            if (handleDeletes)
                runDeleteHandling();
        }
    }
}
} // namespace

bool juceDisplayNamed()
{
    auto named = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
    return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

void juceInit()
{
    handDialogsToStorage();
    KleoMessageThread::start(&startOnMessageThread);
}

void juceTerminate()
{
    KleoMessageThread::stop([] {
        stopOnMessageThread(true);
        if (windowing)
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        windowing = false;
        delete lookAndFeel;
        lookAndFeel = nullptr;
    });
}

void kleovarnvInit()
{
    handDialogsToStorage();
    KleoMessageThread::start(&startOnMessageThread);
}

void kleovarnvTerminate()
{
    KleoMessageThread::stop([] { stopOnMessageThread(false); });
}

void juceStartWindowing()
{
    KleoMessageThread::runOnMessageThread(&beginWindowUse);
}

void juceEndWindowing()
{
    KleoMessageThread::runOnMessageThread(&endWindowUse);
}

void juceWindowingIdle()
{
    KleoMessageThread::runOnMessageThread(&updateTooltipWindow);
}

bool juceHasTooltipWindow()
{
    bool exists = false;
    KleoMessageThread::runOnMessageThread([&] { exists = tooltipWindow != nullptr; });
    return exists;
}

void jucePostDeletePeerHandling()
{
    KleoMessageThread::runOnMessageThread(&runDeleteHandling);
}

CMapLookAndFeel* getProcessLookAndFeel()
{
    return lookAndFeel;
}
