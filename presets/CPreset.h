#pragma once

#include "CAttribut.h"
#include "CParam.h"
#include "CPatch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A preset: its name, its parameters as text pairs in file order and its attributes in the order
// first seen. It owns all three lists.
class CPreset
{
public:
    // The longest name or value part that ConsiderAttribut accepts.
    static constexpr size_t kMaxAttributePart = 135;

    CPreset() = default;
    explicit CPreset(bool) {}
    CPreset(const CPreset& other);
    CPreset& operator=(const CPreset&) = delete;
    ~CPreset() = default;

    int SetName(const char* name);
    const char* GetName() const { return name_.c_str(); }
    int SetFileName(const char*) { return 0; }

    void AddParam(CParam* param);
    int GetNbParams() const { return static_cast<int>(params_.size()); }
    CParam* GetParamAt(int index) const;
    std::unique_ptr<CParam> RemoveParamAt(int index);

    void AddAttribut(CAttribut* attribut);
    int GetNbAttributs() const { return static_cast<int>(attributs_.size()); }
    CAttribut* GetAttributAt(int index) const;
    std::unique_ptr<CAttribut> RemoveAttributAt(int index);
    bool IsAttrExisting(const char* name) const;
    // Takes the text after "@ATTR": name before the first "=", value after it. -1 without "=",
    // or when the name or the value part is longer than 135 bytes; nothing is added then. An
    // existing name keeps its first value.
    int ConsiderAttribut(const char* text);
    int SetAttrValue(const char* name, const char* value);
    void CleanAttributs() { attributs_.clear(); }

    void AddPatch(CPatch* patch);
    int GetNbPatchs() const { return static_cast<int>(patches_.size()); }
    CPatch* GetPatchAt(int index) const;
    std::unique_ptr<CPatch> RemovePatchAt(int index);

    int GetIndex() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    // This preset among every preset object of the process, whatever its place: a new object
    // (a copy too) gets a number no other has had. The tree gives a preset read again from its
    // unchanged folder the number of the object it replaces.
    std::uint64_t GetKey() const { return key_; }
    void SetKey(std::uint64_t key) { key_ = key; }
    int GetOriginBank() const { return originBank_; }
    int GetOriginSubBank() const { return originSubBank_; }
    int GetOriginPreset() const { return originPreset_; }
    void SetOrigin(int bank, int subBank, int preset)
    {
        originBank_ = bank;
        originSubBank_ = subBank;
        originPreset_ = preset;
    }

private:
    std::vector<std::unique_ptr<CParam>> params_;
    std::vector<std::unique_ptr<CAttribut>> attributs_;
    std::vector<std::unique_ptr<CPatch>> patches_;
    static std::uint64_t nextKey();

    std::uint64_t key_ = nextKey();
    int index_ = -1;
    int originBank_ = -1;
    int originSubBank_ = -1;
    int originPreset_ = -1;
    std::string name_ = "Preset?";
};
