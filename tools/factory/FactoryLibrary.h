#pragma once

#include "ParamProgramme.h"

#include <filesystem>
#include <string>
#include <vector>

// The factory library's source: one preset text file per sound (the format the plug-in reads and
// writes for every preset), under <folder>/<NN>_<sub-bank>/<NN>_<preset>.txt. The folder and
// file names only order the sounds; the names are those of the files' own header lines.
namespace kleo::factory
{
// The factory bank's name, also the author the sound map lists for its sounds, and its file.
inline constexpr const char* kBankName = "Trelline";
inline constexpr const char* kBankFile = "Trelline.kleobank";
inline constexpr const char* kAuthor = "Kleovarn_Trelline";
// The sub-bank of the sounds that play the host's audio input in place of the oscillators (silent
// without one, in the instrument as in the effect): its name says so where a user meets them.
inline constexpr const char* kInputSubBank = "Audio_Input";

struct FactorySound
{
    std::filesystem::path file;
    std::string subBank;
    std::string name;
    ParamProgramme record;  // the default record with the file's values
};

// A sound that takes the host's input in place of (or beside) its oscillators: the external input
// switched to the host's audio (not to the amplifier's own output) at a level above 0. The effect
// build is where it is played; without an input it sounds no more than its oscillators.
bool takesInput(const ParamProgramme& record);

// A sound whose matrix reads the velocity in a row that reaches a destination.
bool readsVelocity(const ParamProgramme& record);

// Every sound of the folder in library order; throws std::runtime_error naming a file that
// cannot be read or names no sub-bank or preset.
std::vector<FactorySound> readFactoryLibrary(const std::filesystem::path& folder);

// The text of one sound's file.
std::string formatFactorySound(const std::string& subBank, const std::string& name, const ParamProgramme& record);

// The sub-bank folders and the sound files of the library, in order.
std::vector<std::filesystem::path> factorySubBankFolders(const std::filesystem::path& folder);
std::vector<std::filesystem::path> factorySoundFiles(const std::filesystem::path& subBankFolder);
}  // namespace kleo::factory
