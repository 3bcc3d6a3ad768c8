#pragma once

#include <functional>

// The GUI library's message loop for the plug-in. On Linux no host runs that loop inside a
// plug-in, yet timers (the preferences' delayed save), asynchronous broadcasts and modal dialogs
// need one: the first start creates a thread of ours that becomes the library's message thread,
// and the matching stop ends it. When the process already has a message thread (a test or a
// standalone tool that started the library itself), that one is used and left running.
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

    // True while the library runs on a thread that this class started.
    static bool ownsMessageThread();

    // Runs fn on the message thread and waits for it (directly when called there). False, without
    // running fn, when the library has no message thread.
    static bool runOnMessageThread(const std::function<void()>& fn);
};
