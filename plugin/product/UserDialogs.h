#pragma once

#include "IUserDialogs.h"

// The process's dialogs: the GUI library's (JuceUserDialogs) unless replaced.
class UserDialogs
{
public:
    static IUserDialogs& get();
    // Replaces the dialogs (null restores the library's); answers the previous replacement or null.
    // The caller keeps ownership and must restore before the object goes.
    static IUserDialogs* set(IUserDialogs* dialogs);
};
