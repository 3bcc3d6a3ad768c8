#include "JuceStartup.h"

#include "CMapLookAndFeel.h"
#include "JuceUserDialogs.h"
#include "KleoMessageThread.h"
#include "UserDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

void startOnMessageThread()
{
    if (tooltipWindow == nullptr)
        tooltipWindow = new juce::TooltipWindow(nullptr, 300);
    juce::Font::setFallbackFontName("Verdana");
    if (lookAndFeel == nullptr)
        lookAndFeel = new CMapLookAndFeel();
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel);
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

void juceInit()
{
    handDialogsToStorage();
    KleoMessageThread::start(&startOnMessageThread);
}

void juceTerminate()
{
    KleoMessageThread::stop([] {
        stopOnMessageThread(true);
        if (lookAndFeel != nullptr)
        {
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
            delete lookAndFeel;
            lookAndFeel = nullptr;
        }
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

void jucePostDeletePeerHandling()
{
    KleoMessageThread::runOnMessageThread(&runDeleteHandling);
}

CMapLookAndFeel* getProcessLookAndFeel()
{
    return lookAndFeel;
}
