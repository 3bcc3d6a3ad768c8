/*
 * Keeps a preset's parameters, attributes and patches in memory, with the same bounds-checked
 * access to all three lists. The Add methods take over a raw pointer, and the Remove methods hand
 * ownership back. Attributes can arrive as one "name=value" text or as a separate name and value,
 * and the two ways treat a name already present differently.
 */
#include "CPreset.h"

#include <atomic>
#include <cstring>

namespace
{
template <typename T>
T* itemAt(const std::vector<std::unique_ptr<T>>& list, int index)
{
    return index >= 0 && index < static_cast<int>(list.size()) ? list[size_t(index)].get() : nullptr;
}

template <typename T>
std::unique_ptr<T> takeAt(std::vector<std::unique_ptr<T>>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    // Ownership leaves the list before the erase, so the caller receives a live object and the
    // erase drops only an empty slot.
    auto item = std::move(list[size_t(index)]);
    list.erase(list.begin() + index);
    return item;
}
} // namespace

std::uint64_t CPreset::nextKey()
{
    // The increment is atomic, so threads creating presets at the same time draw different keys.
    // The first key is 1.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// key_ is not in the initializer list, so its default initializer runs and the copy draws a key of
// its own.
CPreset::CPreset(const CPreset& other) : index_(other.index_), name_(other.name_)
{
    for (const auto& p : other.params_)
        params_.push_back(std::make_unique<CParam>(*p));
    for (const auto& a : other.attributs_)
        attributs_.push_back(std::make_unique<CAttribut>(*a));
}

int CPreset::SetName(const char* name)
{
    // A null name keeps the current one and still answers 0.
    if (name != nullptr)
        name_ = name;
    return 0;
}

void CPreset::AddParam(CParam* param)
{
    if (param != nullptr)
        params_.emplace_back(param);
}

CParam* CPreset::GetParamAt(int index) const
{
    return itemAt(params_, index);
}

std::unique_ptr<CParam> CPreset::RemoveParamAt(int index)
{
    return takeAt(params_, index);
}

void CPreset::AddAttribut(CAttribut* attribut)
{
    if (attribut != nullptr)
        attributs_.emplace_back(attribut);
}

CAttribut* CPreset::GetAttributAt(int index) const
{
    return itemAt(attributs_, index);
}

std::unique_ptr<CAttribut> CPreset::RemoveAttributAt(int index)
{
    return takeAt(attributs_, index);
}

bool CPreset::IsAttrExisting(const char* name) const
{
    if (name == nullptr)
        return false;
    for (const auto& a : attributs_)
        if (a->GetAttr() != nullptr && std::strcmp(a->GetAttr(), name) == 0)
            return true;
    return false;
}

int CPreset::ConsiderAttribut(const char* text)
{
    if (text == nullptr)
        return -1;
    const char* eq = std::strchr(text, '=');
    if (eq == nullptr)
        return -1;
    // Only the first "=" splits: "Tag=a=b" gives the name "Tag" and the value "a=b".
    const std::string name(text, size_t(eq - text));
    const std::string value(eq + 1);
    // This test precedes the duplicate test, so an over-long value answers -1 even when the name
    // already exists.
    if (name.size() > kMaxAttributePart || value.size() > kMaxAttributePart)
        return -1;
    // A repeated name answers 0 as a stored one does, so the result does not tell the caller which
    // happened.
    if (IsAttrExisting(name.c_str()))
        return 0;
    attributs_.push_back(std::make_unique<CAttribut>(name.c_str(), value.c_str()));
    return 0;
}

int CPreset::SetAttrValue(const char* name, const char* value)
{
    if (name == nullptr)
        return 0;
    for (auto& a : attributs_)
        if (a->GetAttr() != nullptr && std::strcmp(a->GetAttr(), name) == 0)
        {
            // Here the new value replaces the old one, unlike in ConsiderAttribut, and this method
            // does no length check.
            a->SetValue(value);
            return 0;
        }
    attributs_.push_back(std::make_unique<CAttribut>(name, value));
    return 0;
}

void CPreset::AddPatch(CPatch* patch)
{
    if (patch != nullptr)
        patches_.emplace_back(patch);
}

CPatch* CPreset::GetPatchAt(int index) const
{
    return itemAt(patches_, index);
}

std::unique_ptr<CPatch> CPreset::RemovePatchAt(int index)
{
    return takeAt(patches_, index);
}
