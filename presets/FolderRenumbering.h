#pragma once

#include <string>
#include <vector>

class PluginSpecific;

// Gives numbered folders new numbers in two passes so that no rename meets an existing name:
// first every folder to be moved goes to the bare number of its new position, then each bare
// number gets its letter. A second-pass rename that fails is undone (the folder gets its old name
// back), so a bare number, which the repair pass would delete with its content, is left behind
// only when even that fails; every failure is reported.
class FolderRenumbering
{
public:
    // names[i]: the current name of the folder that must become letter + i inside folder (relative
    // to the data folder); an empty name or one already equal to letter + i is left alone.
    // moved[i] tells whether that folder now has its new name. Answers 0 or the first failure.
    static int Apply(PluginSpecific* product, const std::string& folder, const std::string& letter,
                     const std::vector<std::string>& names, std::vector<bool>& moved);

    // Makes parent/<letter><number> a new, empty folder for a bank, sub-bank or preset about to
    // be written there. Something already under that name is a leftover the tree does not know
    // (a folder without its name file, past the end of what the tree counts): an empty one is
    // removed; one that holds any file is kept, moved to the first number past every numbered
    // folder of that letter, so nothing of it is lost or merged into the new folder. A symbolic
    // link there is removed (the link alone). Answers 0, or a failure status with nothing changed.
    static int Claim(PluginSpecific* product, const std::string& parent, const std::string& letter, int number);
};
