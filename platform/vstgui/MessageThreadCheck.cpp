#include "VSTGUIInternals.h"

#include <cstdio>
#include <cstdlib>

namespace vstgui_detail
{
void checkMessageThread(const char* what)
{
#ifndef NDEBUG
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && mm->isThisTheMessageThread())
        return;
    std::fprintf(stderr, "%s: used off the GUI library's message thread%s\n", what,
                 mm == nullptr ? " (the library is not started)" : "");
    std::abort();
#else
    (void) what;
#endif
}
} // namespace vstgui_detail
