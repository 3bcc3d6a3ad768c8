#pragma once

#include <stdexcept>

// A change to the configurations that the disk refused (full, read-only, the control folder
// locked by another program for too long). The change is taken back where it can be, the files
// stay as they were, and the text says what could not be written and why.
class ControlMapNotSaved : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
