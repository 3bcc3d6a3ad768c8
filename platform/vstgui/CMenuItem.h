#pragma once

#include <string>

class COptionMenu;

// One entry of an option menu: a title, flags, and optionally a sub-menu (held with a reference).
// The title "-" makes a separator.
class CMenuItem
{
public:
    enum Flags
    {
        kNoFlags = 0,
        kDisabled = 1 << 0,
        kChecked = 1 << 1,
        kSeparator = 1 << 2,
        kTitle = 1 << 3   // shown as a heading, not chosen
    };

    CMenuItem(const char* title, long flags = kNoFlags, COptionMenu* subMenu = nullptr);
    ~CMenuItem();
    CMenuItem(const CMenuItem&) = delete;
    CMenuItem& operator=(const CMenuItem&) = delete;

    const char* getTitle() const { return title.c_str(); }
    void setTitle(const char* newTitle);
    long getFlags() const { return flags; }
    void setFlags(long newFlags) { flags = newFlags; }
    bool isSeparator() const { return (flags & kSeparator) != 0; }
    bool isChecked() const { return (flags & kChecked) != 0; }
    void setChecked(bool state) { flags = state ? (flags | kChecked) : (flags & ~kChecked); }
    bool isEnabled() const { return (flags & kDisabled) == 0; }
    void setEnabled(bool state) { flags = state ? (flags & ~kDisabled) : (flags | kDisabled); }
    bool isTitle() const { return (flags & kTitle) != 0; }
    COptionMenu* getSubmenu() const { return subMenu; }

private:
    std::string title;
    long flags = kNoFlags;
    COptionMenu* subMenu = nullptr;
};
