#include "FolderRenumbering.h"

#include "CCPFileIO.h"

#include <memory>

int FolderRenumbering::Apply(PluginSpecific* product, const std::string& folder, const std::string& letter,
                             const std::vector<std::string>& names, std::vector<bool>& moved)
{
    moved.assign(names.size(), false);
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(product));
    int firstFailure = 0;
    auto note = [&firstFailure](int r) {
        if (r != 0 && firstFailure == 0)
            firstFailure = r;
    };

    std::vector<bool> bare(names.size(), false);
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (names[i].empty() || names[i] == letter + std::to_string(i))
            continue;
        const int r = io->Rename(folder.c_str(), names[i].c_str(), std::to_string(i).c_str());
        note(r);
        bare[i] = r == 0;
    }

    std::vector<size_t> stuck;
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (!bare[i])
            continue;
        const int r = io->Rename(folder.c_str(), std::to_string(i).c_str(), (letter + std::to_string(i)).c_str());
        note(r);
        if (r == 0)
            moved[i] = true;
        else
            stuck.push_back(i);
    }
    // Undo after every other folder has settled, so the old names are as free as they can be.
    // When the old name has been taken meanwhile, a numbered name past the end keeps the folder in a
    // form the repair pass renumbers instead of deleting.
    for (size_t i : stuck)
    {
        if (io->Rename(folder.c_str(), std::to_string(i).c_str(), names[i].c_str()) == 0)
            continue;
        for (size_t k = names.size() + i; k < names.size() + i + 100; ++k)
            if (io->Rename(folder.c_str(), std::to_string(i).c_str(), (letter + std::to_string(k)).c_str()) == 0)
                break;
    }
    return firstFailure;
}
