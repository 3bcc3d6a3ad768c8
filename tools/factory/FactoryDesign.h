#pragma once

#include "ParamProgramme.h"

#include <string>
#include <vector>

// The factory library's sounds as recipes: each sound starts from the default record and sets
// what makes it that sound. kleo_factory_design turns them into the text files under
// resources/factory once; those files are the sounds' source from then on (edit them, not this).
namespace kleo::factory
{
struct SoundRecipe
{
    std::string subBank;  // a name of the plug-in's instrument-type table
    std::string name;     // one word (a preset name is read back as its first word)
    ParamProgramme record;
};

// Every sound, sub-bank by sub-bank, in the order of the library.
std::vector<SoundRecipe> designFactorySounds();
}  // namespace kleo::factory
