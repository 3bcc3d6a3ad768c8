/*
 * Keeps one integer beside each menu entry: addParamEntry stores it for the entry just appended,
 * and getParameter reads it back by entry index.
 */
#include "AOptionMenu.h"

AOptionMenu::AOptionMenu(const CRect& size, long tag, CControlListener* listener, const char* name, int value)
    : COptionMenu(size, listener, tag, nullptr, nullptr, 0), name(name), intValue(value)
{
    for (int& v : values)
        v = -1;
}

bool AOptionMenu::addParamEntry(const char* text, int value)
{
    if (!addEntry(text))
        return false;
    // The new entry is last: with 3 entries, slot 2.
    const long n = getNbEntries();
    if (n < 1 || n > kMaxValues)
        return false;
    values[n - 1] = value;
    return true;
}

int AOptionMenu::getParameter(int i) const
{
    return i >= 0 && i < kMaxValues ? values[i] : -1;
}
