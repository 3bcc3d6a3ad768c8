#pragma once

// How a plug-in's editor shares the GUI library's message loop with the host.
//
// A Linux host calls the editor's opcodes on its own GUI thread and runs no loop of ours. While an
// editor is open the plug-in therefore hands the message-thread role to that thread: the dispatcher
// calls editorOpening before the editor's open, hostIdle at every editor idle (the pending GUI work
// runs there), and editorClosed after the close (or after an open that failed, or when an open
// editor is deleted). Each instance holds at most one opening at a time; the implementation counts
// them across the process.
class IEditorEventLoop
{
public:
    virtual void editorOpening() = 0;
    virtual void hostIdle() = 0;
    virtual void editorClosed() = 0;

protected:
    ~IEditorEventLoop() = default;
};
