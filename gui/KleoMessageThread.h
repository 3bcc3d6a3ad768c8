#pragma once

#include <functional>

class IEditorEventLoop;

// The GUI library's message loop for the plug-in. On Linux no host runs that loop inside a
// plug-in, yet timers (the preferences' delayed save), asynchronous broadcasts and modal dialogs
// need one: the first start creates a thread of ours that becomes the library's message thread,
// and the matching stop ends it. Between messages that thread sleeps until one comes (a posted
// call, a timer, an event of the display): a plug-in nobody plays or looks at costs no wake-up. When the process already has a message thread (a test or a
// standalone tool that started the library itself), that one is used and left running.
//
// Editors: a host calls the editor's opcodes on its own GUI thread and runs none of our loop, so
// while at least one editor of the process is open the host's thread is the message thread (the
// editor loop below, which the plug-in gives its dispatcher):
//  - the first opening stops our thread (the library keeps running) and makes the calling thread
//    the message thread; every component is then made, painted and deleted there;
//  - every editor idle makes the calling thread the message thread again and runs every pending
//    message of the library (window events, timers, posted calls) before the editor's idle;
//  - after the last close our thread starts again and takes the role back. The library itself is
//    never stopped or restarted by this.
// Other threads keep posting to the message thread; their calls then run at the host's next idle.
// A stop while editors are still open ends the hand-over first, so the library always stops on
// our own thread. When the message thread is not ours, openings and idles change nothing.
class KleoMessageThread
{
public:
    // Starts the library and runs onMessageThread on its message thread before returning.
    // A second start without a stop only runs onMessageThread.
    static void start(const std::function<void()>& onMessageThread);

    // Runs onMessageThread on the message thread, then ends the loop and the library when this
    // class started them.
    static void stop(const std::function<void()>& onMessageThread);

    // True between a start and its stop.
    static bool isStarted();

    // True while the library runs on a thread that this class started (also while that thread is
    // handed over to a host).
    static bool ownsMessageThread();

    // True while a host thread has the message-thread role.
    static bool isHandedOver();

    // Runs fn on the message thread and waits for it (directly when called there). False, without
    // running fn, when the library has no message thread. While the loop is handed over, fn runs
    // at the host's next editor idle.
    static bool runOnMessageThread(const std::function<void()>& fn);

    // The editor loop of the process (see the class comment).
    static IEditorEventLoop& editorEventLoop();
};
