#pragma once

#include "COptionMenu.h"

// An option menu whose entries each carry an integer value (up to 256 entries; -1 for an entry
// without one), for menus bound to parameters that take the chosen entry's value.
class AOptionMenu : public COptionMenu
{
public:
    static constexpr int kMaxValues = 256;

    AOptionMenu(const CRect& size, long tag, CControlListener* listener, const char* name, int value);

    // Appends the entry; true when it got the value (entries past the 256th get none).
    bool addParamEntry(const char* text, int value);
    // The value of entry i, -1 when it has none.
    int getParameter(int i) const;
    const char* getName() const { return name; }
    int getIntValue() const { return intValue; }

private:
    const char* name = nullptr;
    int intValue = 0;
    int values[kMaxValues];
};
