#include "FolderRenumbering.h"

#include "CCPFileIO.h"

#include <algorithm>
#include <memory>

namespace
{
// True when the folder holds a file (or a link, which a walk never follows) at any depth.
bool holdsFiles(CCPFileIO& io, const std::string& folder)
{
    std::vector<std::string> files, folders;
    if (io.GetNameList(folder.c_str(), CCPFileIO::ListKind::files, files) < 0
        || io.GetNameList(folder.c_str(), CCPFileIO::ListKind::folders, folders) < 0)
        return true; // what cannot be listed is kept
    if (!files.empty())
        return true;
    for (const auto& f : folders)
    {
        const std::string path = folder + "/" + f;
        if (io.IsSymbolicLink(path.c_str()) || holdsFiles(io, path))
            return true;
    }
    return false;
}
} // namespace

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

int FolderRenumbering::Claim(PluginSpecific* product, const std::string& parent, const std::string& letter, int number)
{
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(product));
    const std::string name = letter + std::to_string(number);
    const std::string path = parent + "/" + name;
    // A link under the name is none of the tree's (it makes none): moved aside, it would lead
    // from its new number to whatever it names, the folder made here included, and list that
    // twice. It is removed, never followed; what it leads to stays as it is.
    if (io->IsSymbolicLink(path.c_str()))
    {
        if (io->Delete(path.c_str()) != 0)
            return FileIOStatus::kNotAllowed;
        return io->Mkdir(parent.c_str(), name.c_str());
    }
    std::vector<std::string> entries, files;
    io->GetNameList(parent.c_str(), CCPFileIO::ListKind::folders, entries);
    io->GetNameList(parent.c_str(), CCPFileIO::ListKind::files, files);
    const bool folderThere = std::find(entries.begin(), entries.end(), name) != entries.end();
    if (std::find(files.begin(), files.end(), name) != files.end())
    {
        // A plain file under the folder's name: moved aside like a leftover folder.
        entries.insert(entries.end(), files.begin(), files.end());
    }
    else if (!folderThere || !holdsFiles(*io, path))
    {
        if (folderThere && io->Rmdir(path.c_str()) != 0)
            return FileIOStatus::kNotAllowed;
        return io->Mkdir(parent.c_str(), name.c_str());
    }
    long long last = number;
    for (const auto& e : entries)
    {
        if (e.size() < 2 || e.compare(0, letter.size(), letter) != 0 || e.size() > letter.size() + 9)
            continue;
        const std::string digits = e.substr(letter.size());
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            last = std::max(last, std::stoll(digits));
    }
    bool moved = false;
    for (long long n = last + 1; n < last + 1000 && !moved; ++n)
        moved = io->Rename(parent.c_str(), name.c_str(), (letter + std::to_string(n)).c_str()) == 0;
    if (!moved)
        return FileIOStatus::kNotAllowed;
    return io->Mkdir(parent.c_str(), name.c_str());
}
