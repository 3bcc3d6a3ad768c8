/*
 * Reports a GUI call made off the message thread, and does nothing without KLEO_THREAD_CHECKS.
 */
#include "MessageThreadCheck.h"

#include "VSTGUIInternals.h"

namespace vstgui_detail
{
void checkMessageThread(const char* what)
{
#if KLEO_THREAD_CHECKS
    // Looked up without creating it, so that a check never starts the library.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && mm->isThisTheMessageThread())
        return;
    kleo::threads::violated(mm == nullptr ? "the GUI library's message thread only (the library is not started)"
                                          : kleo::threads::kGuiOnly,
                            what);
#else
    (void) what;
#endif
}
} // namespace vstgui_detail
