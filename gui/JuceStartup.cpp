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

// Whether the tooltip window and the default look-and-feel are in place: both open the library's
// connection to the display (its desktop). With no display named the library falls back to ":0",
// whatever server runs there, and a host without a display (a render from a terminal) would end
// when that server goes away; so without one they wait for the first editor.
bool windowing = false;

void startWindowing()
{
    if (windowing || lookAndFeel == nullptr)
        return;
    windowing = true;
    if (tooltipWindow == nullptr)
        tooltipWindow = new juce::TooltipWindow(nullptr, 300);
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel);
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
    if (tooltipWindow != nullptr)
    {
        tooltipWindow->removeFromDesktop();
        delete tooltipWindow;
        tooltipWindow = nullptr;
    }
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
    KleoMessageThread::runOnMessageThread(&startWindowing);
}

void jucePostDeletePeerHandling()
{
    KleoMessageThread::runOnMessageThread(&runDeleteHandling);
}

CMapLookAndFeel* getProcessLookAndFeel()
{
    return lookAndFeel;
}
