/*
 * Keeps a name and an owned list of parameters, where copying clones each parameter so that two
 * patches never share one.
 */
#include "CPatch.h"

CPatch::CPatch(const CPatch& other) : name_(other.name_)
{
    for (const auto& p : other.params_)
        params_.push_back(std::make_unique<CParam>(*p));
}

int CPatch::SetName(const char* name)
{
    if (name == nullptr)
        return -1;
    name_ = name;
    return 0;
}

void CPatch::AddParam(CParam* param)
{
    if (param != nullptr)
        params_.emplace_back(param);
}

CParam* CPatch::GetParamAt(int index) const
{
    return index >= 0 && index < GetNbParams() ? params_[size_t(index)].get() : nullptr;
}

std::unique_ptr<CParam> CPatch::RemoveParamAt(int index)
{
    if (index < 0 || index >= GetNbParams())
        return nullptr;
    auto p = std::move(params_[size_t(index)]);
    // The move above left this slot null, so erasing it destroys no parameter; later parameters
    // move down one position.
    params_.erase(params_.begin() + index);
    return p;
}
