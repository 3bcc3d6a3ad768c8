/*
 * Keeps a list of presets in step with their numbered folders on disk. A preset's index is the
 * number of its folder, while its position is its place in the list; the two can differ after a
 * removal or a sort until SortFiles renumbers the folders. Adding and removing go through
 * CreatePresetFile and DeletePresetFile. The role decides whether presets are deleted and whether
 * removal and sorting touch the disk.
 */
#include "CSubBank.h"

#include "CCPFileIO.h"
#include "FolderRenumbering.h"

#include <algorithm>
#include <cstring>

CSubBank::CSubBank(PluginSpecific* product, Role role) : product_(product), role_(role) {}

CSubBank::CSubBank(const CSubBank& other) : product_(other.product_), role_(Role::owner)
{
    // Without createFiles nothing is written, and each copy gets its position as index, even where
    // the source's indexes had gaps. The copy is an owner even when the source is a listing.
    for (const auto* p : other.presets_)
        AddPreset(new CPreset(*p), "", 0, false);
    name_ = other.name_;
    index_ = other.index_;
}

CSubBank::~CSubBank()
{
    ClearPresets();
}

int CSubBank::SetName(const char* name)
{
    if (name != nullptr)
        name_ = name;
    return 0;
}

CPreset* CSubBank::GetPresetAt(int index) const
{
    return index >= 0 && index < GetNbPresets() ? presets_[size_t(index)] : nullptr;
}

int CSubBank::SearchPresetName(const char* name) const
{
    if (name == nullptr)
        return -1;
    // The answer is a position, not a folder number; with duplicate names the first one wins.
    for (size_t i = 0; i < presets_.size(); ++i)
        if (std::strcmp(presets_[i]->GetName(), name) == 0)
            return static_cast<int>(i);
    return -1;
}

int CSubBank::AddPreset(CPreset* preset, std::string bankPath, int j, bool createFiles)
{
    if (preset == nullptr)
        return 0;
    // The count serves as the new folder number. After removing position 0 of three, the count is
    // 2 while the last preset still sits in I2, so SortFiles has to run before a preset is added
    // with files.
    const int k = GetNbPresets();
    preset->SetIndex(k);
    presets_.push_back(preset);
    if (!createFiles)
        return 0;
    const int r = CreatePresetFile(preset->GetName(), bankPath, j, k);
    if (r != 0)
    {
        // For an owner, the caller's pointer is no longer valid after a non-zero result.
        presets_.pop_back();
        if (role_ == Role::owner)
            delete preset;
    }
    return r;
}

void CSubBank::AddPresetAll(CPreset* preset, std::string, int)
{
    if (preset != nullptr)
        presets_.push_back(preset);
}

int CSubBank::RemovePresetAt(std::string bankPath, int j, int k, std::unique_ptr<CPreset>* removed)
{
    if (k < 0 || k >= GetNbPresets())
        return -1;
    CPreset* preset = presets_[size_t(k)];
    presets_.erase(presets_.begin() + k);
    // The folder is found by the preset's index, since k is only its position. The preset has left
    // the list even if this deletion fails.
    const int r = role_ == Role::owner ? DeletePresetFile(bankPath, j, preset->GetIndex()) : 0;
    if (role_ == Role::owner)
    {
        if (removed != nullptr)
            removed->reset(preset);
        else
            delete preset;
    }
    return r;
}

void CSubBank::ClearPresets()
{
    // A listing only forgets its pointers, because other sub-banks own the presets.
    if (role_ == Role::owner)
        for (auto* p : presets_)
            delete p;
    presets_.clear();
}

int CSubBank::Sort(std::string bankPath, int j)
{
    // The order is by bytes, so "Zoo" comes before "apple"; equal names keep their relative order.
    std::stable_sort(presets_.begin(), presets_.end(),
                     [](const CPreset* a, const CPreset* b) { return std::strcmp(a->GetName(), b->GetName()) < 0; });
    return SortFiles(bankPath, j);
}

int CSubBank::CreatePresetFile(const char* name, std::string bankPath, int j, int k)
{
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(product_));
    int r = FolderRenumbering::Claim(product_, SubBankPath(bankPath, j), "I", k);
    // Returning here skips the cleanup below, which is meant only for a folder this call has
    // claimed.
    if (r != 0)
        return r;
    const std::string folder = PresetPath(bankPath, j, k);
    r = io->WriteWholeFile(folder + "/NomInstrument", name != nullptr ? name : "");
    if (r == 0)
        r = io->WriteWholeFile(folder + "/Parametres", "");
    // A half-made preset folder would be counted on disk; take it away again (it is the new
    // folder: a leftover under that number was moved aside).
    if (r != 0)
        io->Rmdir(folder.c_str());
    return r;
}

int CSubBank::DeletePresetFile(std::string bankPath, int j, int k)
{
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(product_));
    const std::string folder = PresetPath(bankPath, j, k);
    // All three deletions are tried even if an earlier one fails, and the first non-zero status is
    // answered.
    const int a = io->Delete((folder + "/NomInstrument").c_str());
    const int b = io->Delete((folder + "/Parametres").c_str());
    const int c = io->Rmdir(folder.c_str());
    return a != 0 ? a : (b != 0 ? b : c);
}

int CSubBank::RenameFileTemp(PluginSpecific* product, std::string bankPath, int j, int oldIndex, int newIndex)
{
    // First half of a two-step rename: I5 becomes plain "2", a name that cannot clash with an I2
    // still waiting to move. RenameFile then turns "2" into "I2".
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(product));
    return io->Rename(SubBankPath(bankPath, j).c_str(), ("I" + std::to_string(oldIndex)).c_str(),
                      std::to_string(newIndex).c_str());
}

int CSubBank::RenameFile(PluginSpecific* product, std::string bankPath, int j, int k)
{
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(product));
    return io->Rename(SubBankPath(bankPath, j).c_str(), std::to_string(k).c_str(), ("I" + std::to_string(k)).c_str());
}

int CSubBank::SortFiles(std::string bankPath, int j)
{
    // Presets in a listing carry the indexes of their own sub-banks, so renumbering from here
    // would be wrong.
    if (role_ == Role::listing)
        return 0;
    // Entry i names the folder that has to become I<i>, and stays empty where the number already
    // fits. Indexes 0, 2, 1 give an empty entry, "I2" and "I1".
    std::vector<std::string> names(presets_.size());
    for (size_t i = 0; i < presets_.size(); ++i)
        if (presets_[i]->GetIndex() != static_cast<int>(i))
            names[i] = "I" + std::to_string(presets_[i]->GetIndex());
    std::vector<bool> moved;
    const int r = FolderRenumbering::Apply(product_, SubBankPath(bankPath, j), "I", names, moved);
    // Only presets whose folder did move take the new index, so after a partial failure each index
    // still names the real folder.
    for (size_t i = 0; i < presets_.size(); ++i)
        if (moved[i])
            presets_[i]->SetIndex(static_cast<int>(i));
    return r;
}
