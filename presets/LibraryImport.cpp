#include "LibraryImport.h"

#include "CBank.h"
#include "CCPFileIO.h"
#include "NameToken.h"
#include "PluginSpecific.h"
#include "PresetTree.h"

#include <algorithm>
#include <set>
#include <utility>

std::string LibraryImport::FirstToken(const std::string& text)
{
    return firstTokenOf(text);
}

std::string LibraryImport::UniqueBankName(const PresetTree& tree, const std::string& requested)
{
    // As the tree will read the name back at the next start (its first word), and short enough for
    // the name fields, so that the bank is found again by the name a save remembers.
    const std::string word = FirstToken(requested);
    auto taken = [&](const std::string& name) { return tree.SearchBankName(name.c_str()) >= 0; };
    if (!word.empty() && word.size() <= kMaxName && !taken(word))
        return word;
    const std::string base = word.empty() ? "Default" : word;
    // Every number gives another candidate, so among one more numbers than there are banks one
    // is free.
    const long banks = tree.GetNbBank();
    std::string candidate;
    for (long n = 0; n <= banks; ++n)
    {
        const std::string number = std::to_string(n);
        candidate = base.substr(0, kMaxName - number.size()) + number;
        if (!taken(candidate))
            break;
    }
    return candidate;
}

int LibraryImport::AddBank(PresetTree& tree, PluginSpecific* product, std::unique_ptr<CBank> bank,
                           const std::string* writtenFolder)
{
    if (bank == nullptr || product == nullptr)
        return 1;
    // The bank's folder is the first free number on disk, which is the tree's bank count only
    // while the tree is the library as it is now: the scope reads it again when another process
    // or build (or another program) changed it, and keeps others out until the bank is in place.
    PresetTree::WriteScope library(tree, PresetTree::Target{});
    if (!library.ok())
        return 1;
    if ((writtenFolder != nullptr ? bank->AdoptBankFolder(*writtenFolder) : bank->CreateBankDirectory()) != 0)
        return 1;

    const std::string name = UniqueBankName(tree, bank->GetName());
    bank->SetName(name.c_str());
    const int index = tree.GetNbBank();
    if (bank->GetIndex() != index)
    {
        // The folders hold what the tree does not (a gap it stopped at): the bank is written,
        // and the tree takes it from the folders as they are.
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(product));
        io->WriteWholeFile(CBank::BankPath(product, bank->GetIndex()) + "/NomPreset", name + std::string(1, '\0'));
        tree.FileSessionModified();
        tree.ReloadFromFolders();
        tree.Sort();
        return 0;
    }
    if (tree.AddBank(bank.release(), false) != 0)
        return 1;
    if (tree.SetBankFileName(name.c_str(), index) != 0)
    {
        // The folder would come back under the file's own name at the next start.
        tree.DeleteBank(index);
        return 1;
    }
    tree.Sort();
    tree.NotifyBankList();
    tree.FileSessionModified();
    return 0;
}

bool LibraryImport::Holds(const PresetTree& tree, const CBank& parsed)
{
    // Names as the tree reads them back from their files (the first word); sub-banks and presets
    // compared as sets of names, as later edits sort them.
    auto subBanksOf = [](auto&& count, auto&& subName, auto&& presetCount, auto&& presetName) {
        std::multiset<std::pair<std::string, std::multiset<std::string>>> out;
        for (long j = 0; j < count; ++j)
        {
            std::multiset<std::string> presets;
            for (long k = 0; k < presetCount(j); ++k)
                presets.insert(FirstToken(presetName(j, k)));
            out.emplace(FirstToken(subName(j)), std::move(presets));
        }
        return out;
    };
    const auto wanted = subBanksOf(
        parsed.GetNbSubBank(), [&](long j) { return std::string(parsed.GetSubBankAt(j)->GetName()); },
        [&](long j) { return static_cast<long>(parsed.GetSubBankAt(j)->GetNbPresets()); },
        [&](long j, long k) { return std::string(parsed.GetSubBankAt(j)->GetPresetAt(k)->GetName()); });
    // The names an import of it can have been given (UniqueBankName): its own first word, or that
    // word (or "Default") cut to fit with a number after it.
    const std::string word = FirstToken(parsed.GetName());
    const std::string base = word.empty() ? "Default" : word;
    const int banks = tree.GetNbBank();
    std::set<std::string> names;
    if (!word.empty() && word.size() <= kMaxName)
        names.insert(word);
    for (long n = 0; n <= banks; ++n)
    {
        const std::string number = std::to_string(n);
        names.insert(base.substr(0, kMaxName - number.size()) + number);
    }
    for (int i = 0; i < banks; ++i)
    {
        if (names.count(tree.GetBankName(i)) == 0)
            continue;
        const auto held = subBanksOf(
            static_cast<long>(tree.GetNbSubBank(i)),
            [&](long j) { return tree.GetSubBankName(i, static_cast<int>(j)); },
            [&](long j) { return static_cast<long>(tree.GetNbPresets(i, static_cast<int>(j))); },
            [&](long j, long k) { return tree.GetPresetName(i, static_cast<int>(j), static_cast<int>(k)); });
        if (held == wanted)
            return true;
    }
    return false;
}
