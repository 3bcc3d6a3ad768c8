#pragma once

#include "ThreadContract.h"

namespace vstgui_detail
{
// A broken thread contract (ThreadContract.h) unless the calling thread is the GUI library's
// message thread (which is also the case for no thread while the library is not started).
void checkMessageThread(const char* what);
} // namespace vstgui_detail

// The GUI side of the thread contracts: the entry point `where` is for the GUI library's message
// thread only (the host's GUI thread while an editor is open). Nothing in Release.
#if KLEO_THREAD_CHECKS
#define KLEO_EXPECT_GUI(where) ::vstgui_detail::checkMessageThread(where)
#else
#define KLEO_EXPECT_GUI(where) ((void) 0)
#endif
