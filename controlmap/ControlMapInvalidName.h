#pragma once

#include <stdexcept>

// A configuration name that cannot become a file name inside the control folder (empty, a
// path separator, "..", a control character, too long). Like the other two repository errors
// it derives from std::runtime_error and carries the text to show.
class ControlMapInvalidName : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
