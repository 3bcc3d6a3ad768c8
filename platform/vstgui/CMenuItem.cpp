/*
 * Builds and releases a menu entry, taking a reference to its sub-menu on construction and
 * dropping it on destruction.
 */
#include "CMenuItem.h"

#include "COptionMenu.h"

CMenuItem::CMenuItem(const char* title, long flags, COptionMenu* subMenu)
    : title(title ? title : ""), flags(flags), subMenu(subMenu)
{
    if (this->title == "-")
        this->flags |= kSeparator;
    if (subMenu)
        subMenu->remember();
}

CMenuItem::~CMenuItem()
{
    if (subMenu)
        subMenu->forget();
}

void CMenuItem::setTitle(const char* newTitle)
{
    // The flags stay as they are: "-" makes a separator in the constructor, not here.
    title = newTitle ? newTitle : "";
}
