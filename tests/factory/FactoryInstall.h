#pragma once

// The install step's part of the factory bank, as a user gets it: the built bank file put into
// the data folder's auto-load folder (KLEO_HOME), for the next instance to import.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kleo::test
{
inline void installFactoryBank()
{
    const std::string command = std::string("\"") + KLEO_FACTORY_INSTALL + "\" \"" + KLEO_FACTORY_BANK + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}
} // namespace kleo::test
