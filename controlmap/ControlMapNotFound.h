#pragma once

#include <stdexcept>

// A configuration name that the repository does not hold (update, remove).
class ControlMapNotFound : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
