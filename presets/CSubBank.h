#pragma once

#include "CPreset.h"

#include <memory>
#include <string>
#include <vector>

class PluginSpecific;

// A sub-bank: a named list of presets, stored as folder B<j> of its bank folder, each preset as
// folder I<k> inside it. It carries the folder operations of its presets. Paths are relative to
// the data folder; the bank path is the bank's folder (for example "save/P3").
//
// A sub-bank owns its presets, except a listing sub-bank (the "All" bank's containers), which
// lists presets owned by real sub-banks and never deletes them.
class CSubBank
{
public:
    enum class Role
    {
        owner,
        listing
    };

    explicit CSubBank(PluginSpecific* product, Role role = Role::owner);
    // A deep copy, which owns its copies.
    CSubBank(const CSubBank& other);
    CSubBank& operator=(const CSubBank&) = delete;
    ~CSubBank();

    int SetName(const char* name);
    const char* GetName() const { return name_.c_str(); }
    int GetNbPresets() const { return static_cast<int>(presets_.size()); }
    CPreset* GetPresetAt(int index) const;
    int SearchPresetName(const char* name) const;
    int GetIndex() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    bool IsListing() const { return role_ == Role::listing; }

    // Appends the preset (taking ownership) with the index of its new position; with createFiles,
    // creates its folder and files and answers their status. A preset whose files could not be
    // created is taken out again and deleted, so memory and disk agree.
    int AddPreset(CPreset* preset, std::string bankPath, int j, bool createFiles);
    // Lists a preset owned elsewhere, keeping its index.
    void AddPresetAll(CPreset* preset, std::string bankPath, int j);
    // Takes the preset at position k out of the list and deletes its folder (answering that
    // status). The preset goes to *removed when given, else it is deleted (never for a listing).
    int RemovePresetAt(std::string bankPath, int j, int k, std::unique_ptr<CPreset>* removed = nullptr);
    void ClearPresets();
    // Stable sort by byte-wise name, then the folders are renumbered to the new positions.
    int Sort(std::string bankPath, int j);

    int CreatePresetFile(const char* name, std::string bankPath, int j, int k);
    int DeletePresetFile(std::string bankPath, int j, int k);
    static int RenameFileTemp(PluginSpecific* product, std::string bankPath, int j, int oldIndex, int newIndex);
    static int RenameFile(PluginSpecific* product, std::string bankPath, int j, int k);
    int SortFiles(std::string bankPath, int j);

    static std::string SubBankPath(const std::string& bankPath, int j) { return bankPath + "/B" + std::to_string(j); }
    static std::string PresetPath(const std::string& bankPath, int j, int k)
    {
        return SubBankPath(bankPath, j) + "/I" + std::to_string(k);
    }

    PluginSpecific* GetPluginSpecific() const { return product_; }

private:
    std::vector<CPreset*> presets_;
    int index_ = -1;
    PluginSpecific* product_;
    std::string name_ = "SubBank?";
    Role role_;
};
