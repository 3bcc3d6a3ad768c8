/*
 * Hangs tooltip text on a view as an attribute.
 */
#include "ToolbarViews.h"

#include "CView.h"
#include "VSTGUIDefs.h"

#include <cstring>

void setViewTooltip(CView* view, const char* text)
{
    // Size counts the terminating zero: "Play" gives 5.
    if (view != nullptr && text != nullptr)
        view->setAttribute(kCViewTooltipAttribute, static_cast<long>(std::strlen(text) + 1), text);
}
