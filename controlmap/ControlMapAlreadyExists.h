#pragma once

#include <stdexcept>

// A configuration name that the repository already holds (add, duplicate).
class ControlMapAlreadyExists : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
