#pragma once

#include "IUserDialogs.h"

// The process's dialogs, as storage and everything above it reach them. Storage opens no window
// itself: the GUI layer hands it its dialogs (the plug-in's start of the GUI library does, see
// gui/JuceStartup.h), and until then nothing is shown: a choice counts as cancelled and a message
// goes to the log, as the GUI library's dialogs do without a display.
class UserDialogs
{
public:
    static IUserDialogs& get();
    // Replaces the dialogs (null restores the GUI layer's); answers the previous replacement or
    // null. The caller keeps ownership and must restore before the object goes.
    static IUserDialogs* set(IUserDialogs* dialogs);
    // The GUI layer's dialogs, used when nothing replaces them; the object must live for the rest
    // of the process.
    static void setWindowDialogs(IUserDialogs* dialogs);
};
